#pragma once

#include "RawConnection.h"

#include <QString>

// Holds the database's write lock from a connection of its own for as long as it exists, as
// another program might: every write of the program fails meanwhile.
class WriteLock
{
public:
    explicit WriteLock(const QString &path) : m_raw(path)
    {
        m_raw.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~WriteLock()
    {
        // Best effort: closing the connection ends the transaction anyway.
        try {
            m_raw.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    Q_DISABLE_COPY_MOVE(WriteLock)

private:
    RawConnection m_raw;
};
