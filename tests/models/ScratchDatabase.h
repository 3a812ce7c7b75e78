#pragma once

#include "AppDatabase.h"

#include <QTemporaryDir>

// A migrated notes database in a temporary directory that goes away with the object, so a
// test never reaches the user's real data.
class ScratchDatabase
{
public:
    ScratchDatabase() : m_database(m_directory.path()) {}
    Q_DISABLE_COPY_MOVE(ScratchDatabase)

    const DatabaseHandle &handle() const { return m_database.dbWriter; }
    QString filePath() const { return AppDatabase::databaseFilePath(m_directory.path()); }

private:
    QTemporaryDir m_directory;
    AppDatabase m_database;
};
