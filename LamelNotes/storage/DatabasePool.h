#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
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

    // Exclusive use of the writer for the lifetime of the lease.
    class WriterLease
    {
    public:
        explicit WriterLease(DatabasePool &pool);
        ~WriterLease();
        Q_DISABLE_COPY_MOVE(WriterLease)
        DatabaseConnection &connection() const;

    private:
        DatabasePool &m_pool;
        std::unique_lock<std::mutex> m_lock;
    };

private:
    QString m_path;
    std::unique_ptr<DatabaseConnection> m_writer;
    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writerOwner;
};
