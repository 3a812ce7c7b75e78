#pragma once

#include "RawConnection.h"
#include "WriteLock.h"

#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

// Makes the program's writes to one table fail, in a chosen way, for as long as the object
// exists. Set up from a connection of its own, so the program under test runs unchanged.
class FailingWrites
{
public:
    enum class Way {
        writeLockHeld, // another connection holds the write lock: the transaction cannot begin
        insertRefused, // an insert into the table fails inside the transaction body
        commitRefused, // the body succeeds, the commit fails (a deferred foreign key breaks)
    };
    static constexpr std::array<Way, 3> everyWay{Way::writeLockHeld, Way::insertRefused,
                                                 Way::commitRefused};

    // What the program meets, as a name for a row of test data.
    static const char *describe(Way way)
    {
        switch (way) {
        case Way::writeLockHeld:
            return "database locked by another connection";
        case Way::insertRefused:
            return "insert fails";
        case Way::commitRefused:
            return "commit fails";
        }
        return "";
    }

    FailingWrites(const QString &path, Way way, const QString &table) : m_raw(path), m_way(way)
    {
        switch (way) {
        case Way::writeLockHeld:
            m_lock.emplace(path);
            break;
        case Way::insertRefused:
            m_raw.execute(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'insert refused'); END")
                              .arg(table));
            break;
        case Way::commitRefused:
            m_raw.execute(QStringLiteral("CREATE TABLE commitBlocker (panelRef INTEGER "
                                         "REFERENCES panel(id) DEFERRABLE INITIALLY DEFERRED)"));
            m_raw.execute(QStringLiteral("CREATE TRIGGER refuseCommit AFTER INSERT ON %1 "
                                         "BEGIN INSERT INTO commitBlocker VALUES (-1); END")
                              .arg(table));
            break;
        }
    }

    ~FailingWrites()
    {
        // Best effort: the temporary database goes away with the test anyway.
        try {
            release();
        } catch (...) {
        }
    }
    Q_DISABLE_COPY_MOVE(FailingWrites)

private:
    void release()
    {
        switch (m_way) {
        case Way::writeLockHeld:
            m_lock.reset();
            break;
        case Way::insertRefused:
            m_raw.execute(QStringLiteral("DROP TRIGGER refuseInsert"));
            break;
        case Way::commitRefused:
            m_raw.execute(QStringLiteral("DROP TRIGGER refuseCommit; DROP TABLE commitBlocker"));
            break;
        }
    }

    RawConnection m_raw;
    std::optional<WriteLock> m_lock;
    Way m_way;
};

Q_DECLARE_METATYPE(FailingWrites::Way)
