#include "storage/UnsavedTextCopy.h"

#include "storage/DatabaseErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String namePrefix("unsaved-");
const QLatin1String nameSuffix(".txt");

bool pathIsTaken(const QString &path)
{
    struct stat status
    {
    };
    // A dangling link takes its name too.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// 0, or the errno of the failure.
int writeAll(int file, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno != EINTR)
            return errno;
        if (count > 0)
            written += count;
    }
    return ::fsync(file) == 0 ? 0 : errno;
}

// Written under a name of its own, made lasting, then renamed into place: whoever looks finds
// the whole text or none. 0, or the errno of the failure.
int writeWhole(const QString &path, const QByteArray &bytes)
{
    const QByteArray partial = QFile::encodeName(path + QStringLiteral(".partial"));
    ::unlink(partial.constData());
    const int file =
        ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return errno;
    int error = writeAll(file, bytes);
    if (::close(file) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(partial.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(partial.constData());
        return error;
    }
    const int directory =
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return 0;
}

} // namespace

UnsavedTextCopy::UnsavedTextCopy(const QString &notesFile)
    : m_directory(QFileInfo(notesFile).absolutePath())
{
}

void UnsavedTextCopy::write(const QString &text, const QDateTime &moment)
{
    QString path = m_path;
    if (path.isEmpty()) {
        const QString stem =
            QDir(m_directory)
                .filePath(namePrefix + moment.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")));
        path = stem + nameSuffix;
        for (int number = 2; pathIsTaken(path); ++number)
            path = QStringLiteral("%1-%2%3").arg(stem).arg(number).arg(nameSuffix);
    }
    if (const int error = writeWhole(path, text.toUtf8()))
        throw DatabaseError(QStringLiteral("could not write %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    m_path = path;
}

void UnsavedTextCopy::remove()
{
    if (m_path.isEmpty())
        return;
    QFile::remove(m_path);
    m_path.clear();
}

QStringList UnsavedTextCopy::existingCopies(const QString &notesFile)
{
    const QDir directory(QFileInfo(notesFile).absolutePath());
    // The date and time in the name sort as the moments do (two of one second in either order).
    const QStringList names = directory.entryList({namePrefix + QLatin1Char('*') + nameSuffix},
                                                  QDir::Files | QDir::Hidden, QDir::Name);
    QStringList paths;
    for (const QString &name : names)
        paths.append(directory.filePath(name));
    return paths;
}
