#pragma once

#include "storage/DatabasePool.h"

#include <QtGlobal>

class DatabaseConnection;

// BEGIN IMMEDIATE on construction; COMMIT on commit(); ROLLBACK on destruction unless
// committed, so an exception out of the body leaves nothing of it in the file.
class WriteTransaction
{
public:
    explicit WriteTransaction(DatabaseConnection &connection);
    // On the writer of the lease, which learns whether another program held the lock.
    explicit WriteTransaction(DatabasePool::WriterLease &writer);
    ~WriteTransaction();
    Q_DISABLE_COPY_MOVE(WriteTransaction)

    void commit();

private:
    DatabaseConnection &m_connection;
    bool m_finished = false;
};
