#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabasePool.h"
#include "storage/WriteTransaction.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

// The handle of an open pool; copies share the same pool, which stays open while any
// copy exists.
class DatabaseHandle
{
public:
    // Opens the file (created when missing) as a pool. Throws on failure.
    static DatabaseHandle open(const QString &path);

    // The same for every copy of this handle and different for any other open pool: a key
    // for what is kept once per open database.
    const void *identity() const { return m_pool.get(); }

    // Closes the pool's writer for every copy of the handle; later writes fail.
    void close() const { m_pool->close(); }

    // A write waits up to DatabasePool::busyTimeout for another program's lock on the file,
    // unless such a wait ran out before and no write has taken the lock since, or the thread
    // is in an ImpatientWrites scope: then it fails at once. This makes the next write wait
    // again, as a try that the user asks for should.
    void waitForLockAgain() const { m_pool->waitForLockAgain(); }

    // Runs body in one IMMEDIATE transaction on the writer and returns what it returns.
    // Commits when body returns; rolls back and rethrows when it throws. The calling thread
    // waits. A body must not start another transaction on the same handle.
    template<typename Body>
    std::invoke_result_t<Body, DatabaseConnection &> write(Body &&body) const
    {
        DatabasePool::WriterLease writer(*m_pool);
        WriteTransaction transaction(writer);
        if constexpr (std::is_void_v<std::invoke_result_t<Body, DatabaseConnection &>>) {
            std::invoke(std::forward<Body>(body), writer.connection());
            transaction.commit();
        } else {
            auto result = std::invoke(std::forward<Body>(body), writer.connection());
            transaction.commit();
            return result;
        }
    }

    // Runs body on the writer outside of any transaction, for work that manages its own
    // transactions or must not run inside one (migrations, checkpoints).
    template<typename Body>
    std::invoke_result_t<Body, DatabaseConnection &> writeOutsideTransaction(Body &&body) const
    {
        DatabasePool::WriterLease writer(*m_pool);
        return std::invoke(std::forward<Body>(body), writer.connection());
    }

private:
    explicit DatabaseHandle(std::shared_ptr<DatabasePool> pool) : m_pool(std::move(pool)) {}

    std::shared_ptr<DatabasePool> m_pool;
};
