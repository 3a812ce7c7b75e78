#pragma once

#include "AppDatabase.h"

#include <QTemporaryDir>

// A freshly created and migrated notes database in a temporary directory of its own.
class TestDatabase
{
public:
    QString filePath() const { return AppDatabase::databaseFilePath(directory.path()); }
    const DatabaseHandle &handle() const { return database.dbWriter; }

    QTemporaryDir directory;
    AppDatabase database{directory.path()};
};
