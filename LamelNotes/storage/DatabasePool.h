#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DatabaseConnection;

// One writer connection, used by one caller at a time, and up to five read-only
// connections opened when a reader is first asked for.
class DatabasePool
{
public:
    static constexpr int maximumReaderCount = 5;

    // Opens the writer: foreign keys on, write-ahead log, synchronous NORMAL.
    explicit DatabasePool(const QString &path);
    ~DatabasePool();
    Q_DISABLE_COPY_MOVE(DatabasePool)

    QString path() const { return m_path; }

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

    // Use of one reader for the lifetime of the lease; waits while all five are busy.
    class ReaderLease
    {
    public:
        explicit ReaderLease(DatabasePool &pool);
        ~ReaderLease();
        Q_DISABLE_COPY_MOVE(ReaderLease)
        DatabaseConnection &connection() const { return *m_connection; }

    private:
        void release();

        DatabasePool &m_pool;
        DatabaseConnection *m_connection;
    };

private:
    QString m_path;
    std::unique_ptr<DatabaseConnection> m_writer;
    std::mutex m_writerMutex;
    std::atomic<std::thread::id> m_writerOwner;

    std::mutex m_readersMutex;
    std::condition_variable m_readerReleased;
    std::vector<std::unique_ptr<DatabaseConnection>> m_readers;
    std::vector<DatabaseConnection *> m_idleReaders;
};
