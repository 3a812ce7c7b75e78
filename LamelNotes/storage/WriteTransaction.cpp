#include "storage/WriteTransaction.h"

#include "storage/DatabaseConnection.h"

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

// The three statements go through the connection's prepared-statement cache: parsed once,
// they cost a fraction of what parsing them for every transaction would.

WriteTransaction::WriteTransaction(DatabaseConnection &connection) : m_connection(connection)
{
    m_connection.execute("BEGIN IMMEDIATE TRANSACTION", {});
}

WriteTransaction::WriteTransaction(DatabasePool::WriterLease &writer)
    : m_connection(writer.connection())
{
    try {
        m_connection.execute("BEGIN IMMEDIATE TRANSACTION", {});
    } catch (const SQLite::Exception &error) {
        if ((error.getErrorCode() & 0xff) == SQLITE_BUSY)
            writer.lockHeldElsewhere();
        throw;
    }
    writer.lockTaken();
}

WriteTransaction::~WriteTransaction()
{
    // SQLite may already have rolled back on its own (after some errors); then there is
    // nothing left to undo.
    if (m_finished || !m_connection.isInTransaction())
        return;
    try {
        m_connection.execute("ROLLBACK TRANSACTION", {});
    } catch (...) {
        // A failed rollback leaves SQLite to roll back when the connection is next used.
    }
}

void WriteTransaction::commit()
{
    m_connection.execute("COMMIT TRANSACTION", {});
    m_finished = true;
}
