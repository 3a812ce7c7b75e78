#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The file's mode bits as stat() gives them (0700 for a private directory), or -1 when they
// cannot be read.
inline int permissionBits(const QString &path)
{
    struct stat status
    {
    };
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}
