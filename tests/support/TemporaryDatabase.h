#pragma once

#include "RawConnection.h"
#include "storage/AppDatabase.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <stdexcept>

// A freshly created and migrated notes database in a temporary directory that goes away with
// the object, so a test never reaches the user's real data.
class TemporaryDatabase
{
public:
    TemporaryDatabase() : m_database(existingPath(m_directory)) {}
    Q_DISABLE_COPY_MOVE(TemporaryDatabase)

    const DatabaseHandle &handle() const { return m_database.dbWriter; }
    QString filePath() const { return AppDatabase::databaseFilePath(m_directory.path()); }

    // The test's own connection to the file, opened on first use and kept, with foreign keys
    // on as the program has them: rows seeded or deleted through it cascade as the program's
    // do.
    RawConnection &raw()
    {
        if (!m_raw) {
            m_raw.emplace(filePath());
            m_raw->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        }
        return *m_raw;
    }

private:
    static QString existingPath(const QTemporaryDir &directory)
    {
        if (!directory.isValid())
            throw std::runtime_error("no temporary directory for the test database");
        return directory.path();
    }

    QTemporaryDir m_directory;
    AppDatabase m_database;
    std::optional<RawConnection> m_raw;
};
