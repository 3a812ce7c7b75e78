#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/DatabaseMigrator.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// Owns the open notes database: <application data>/Database/db.sqlite, migrated to the
// current schema, and the lock beside it that keeps every other program of ours out of it.
class AppDatabase
{
public:
    // Creates <applicationDataDirectory>/Database (owner-only), takes its lock and opens and
    // migrates db.sqlite in it (created owner-only). Throws on any failure, and when a live
    // program, on this machine or another, holds the lock. A file that is neither new nor ours
    // (it has our bookkeeping table), or that is damaged, is refused before anything is
    // written to it.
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
    static QString lockFilePath(const QString &applicationDataDirectory);
    static QList<DatabaseMigration> schemaMigrations();

    // Folds the write-ahead log into the database file and empties it, so the notes are all
    // in the one file. Throws on failure.
    void checkpoint() const;

    // Closes the file, which folds the write-ahead log into it and removes the -wal and
    // -shm, then gives up the lock. Writes through dbWriter or a copy of it fail from then on.
    void close();

private:
    // Taken before the file is opened, given up after it is closed.
    std::unique_ptr<QLockFile> m_lock;

public:
    const DatabaseHandle dbWriter;
};
