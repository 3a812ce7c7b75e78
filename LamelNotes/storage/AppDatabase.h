#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/DatabaseMigrator.h"

#include <QList>
#include <QString>

#include <functional>

// Owns the open notes database: <application data>/Database/db.sqlite, migrated to the
// current schema.
class AppDatabase
{
public:
    // Creates <applicationDataDirectory>/Database (owner-only) and opens and migrates
    // db.sqlite in it (created owner-only). Throws on any failure. A file that is neither new
    // nor ours (it has our bookkeeping table), or that is damaged, is refused before anything
    // is written to it.
    explicit AppDatabase(const QString &applicationDataDirectory);
    // Closes the file.
    ~AppDatabase();
    Q_DISABLE_COPY_MOVE(AppDatabase)

    // The one instance of this run, on the user's data directory; made on first use. A
    // failure ends the program: "Unresolved error: <description>" on stderr (and through
    // the reporter, when one is set), then exit with a failure status.
    static AppDatabase &shared();

    // Lets the application show the fatal message too (a dialog) before the program exits.
    static void setFatalErrorReporter(std::function<void(const QString &message)> reporter);

    static QString defaultApplicationDataDirectory();
    static QString databaseFilePath(const QString &applicationDataDirectory);
    static QList<DatabaseMigration> schemaMigrations();

    // Closes the file, which folds the write-ahead log into it and removes the -wal and
    // -shm. Writes through dbWriter or a copy of it fail from then on.
    void close();

    const DatabaseHandle dbWriter;
};
