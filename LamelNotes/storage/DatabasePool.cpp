#include "storage/DatabasePool.h"

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/ImpatientWrites.h"

#include <stdexcept>

DatabasePool::DatabasePool(const QString &path)
    : m_path(path), m_writer(std::make_unique<DatabaseConnection>(path))
{
    const DatabaseValue journalMode = m_writer->scalar("PRAGMA journal_mode = WAL");
    if (!std::holds_alternative<QString>(journalMode) ||
        std::get<QString>(journalMode).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("could not activate WAL Mode at path: %1").arg(path));
    m_writer->execute("PRAGMA synchronous = NORMAL");
}

DatabasePool::~DatabasePool() = default;

void DatabasePool::close()
{
    const std::lock_guard lock(m_writerMutex);
    m_writer.reset();
}

DatabasePool::WriterLease::WriterLease(DatabasePool &pool) : m_pool(pool)
{
    // A body that starts another write on the same thread would wait for itself forever.
    if (m_pool.m_writerOwner.load() == std::this_thread::get_id())
        throw std::logic_error("A write transaction was started inside another one");
    m_lock = std::unique_lock(m_pool.m_writerMutex);
    m_pool.m_writerOwner = std::this_thread::get_id();
    m_waits = !ImpatientWrites::inEffect() && !m_pool.m_lockOutlastedWait;
    if (m_pool.m_writer)
        m_pool.m_writer->setBusyTimeout(m_waits ? busyTimeout : std::chrono::milliseconds(0));
}

DatabasePool::WriterLease::~WriterLease()
{
    m_pool.m_writerOwner = std::thread::id();
}

DatabaseConnection &DatabasePool::WriterLease::connection() const
{
    if (!m_pool.m_writer)
        throw DatabaseError(QStringLiteral("The notes file %1 has been closed").arg(m_pool.m_path));
    return *m_pool.m_writer;
}

void DatabasePool::WriterLease::lockTaken()
{
    m_pool.m_lockOutlastedWait = false;
}

void DatabasePool::WriterLease::lockHeldElsewhere()
{
    if (m_waits)
        m_pool.m_lockOutlastedWait = true;
}
