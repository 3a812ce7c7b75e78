#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

class DatabaseConnection;

// One writer connection, used by one caller at a time. The program reads inside write
// transactions too, so the pool opens no reader connections.
class DatabasePool
{
public:
    // Opens the writer: foreign keys on, write-ahead log, synchronous NORMAL.
    explicit DatabasePool(const QString &path);
    ~DatabasePool();
    Q_DISABLE_COPY_MOVE(DatabasePool)

    // Closes the writer once no one uses it. A lease taken afterwards fails to hand out a
    // connection.
    void close();

    // How long a write waits for another program's lock on the file: another program's
    // quick write is waited for, a lock held for long fails the write.
    static constexpr std::chrono::milliseconds busyTimeout{3000};
    // The next write waits for another program's lock again, although an earlier wait ran out:
    // for a try that the user asks for.
    void waitForLockAgain() { m_lockOutlastedWait = false; }

    // Exclusive use of the writer for the lifetime of the lease.
    class WriterLease
    {
    public:
        explicit WriterLease(DatabasePool &pool);
        ~WriterLease();
        Q_DISABLE_COPY_MOVE(WriterLease)
        DatabaseConnection &connection() const;

        // What the transaction's BEGIN met: the file's write lock taken, or another program
        // holding it.
        void lockTaken();
        void lockHeldElsewhere();

    private:
        DatabasePool &m_pool;
        std::unique_lock<std::mutex> m_lock;
        bool m_waits = false;
    };

private:
    QString m_path;
    std::unique_ptr<DatabaseConnection> m_writer;
    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writerOwner;
    // A wait for another program's lock ran out and no write has taken the lock since: it is
    // held for long, and writes fail at once rather than freeze the window again. The retries
    // find out when it has gone.
    std::atomic<bool> m_lockOutlastedWait = false;
};
