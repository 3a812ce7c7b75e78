#include "RawConnection.h"
#include "TemporaryDatabase.h"
#include "WriteLock.h"
#include "storage/DatabaseHandle.h"
#include "storage/ImpatientWrites.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QElapsedTimer>
#include <QtTest>

#include <SQLiteCpp/Exception.h>

#include <future>
#include <optional>
#include <thread>

namespace {
struct BodyFailure
{
    int code;
};

qint64 panelCount(const QString &path)
{
    RawConnection raw(path);
    return raw.count("SELECT count(*) FROM panel");
}

void insertPanel(DatabaseConnection &connection, const QString &title = "Untitiled")
{
    Panel panel;
    panel.title = title;
    insertRecord(connection, panel);
}

// Runs work on a thread of its own and waits at most timeout for it; a hang stays on that
// thread (detached) instead of stopping the whole test run.
template<typename Work> bool finishesWithin(std::chrono::seconds timeout, Work work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([done, work]() mutable {
        try {
            work();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    }).detach();
    if (finished.wait_for(timeout) != std::future_status::ready)
        return false;
    finished.get();
    return true;
}
} // namespace

class TestDatabaseHandle : public QObject
{
    Q_OBJECT

private slots:
    void commitReturnsTheBodysValue();
    void voidBodyCommits();
    void throwingBodyRollsBack_data();
    void throwingBodyRollsBack();
    void lockedDatabaseIsWaitedForBriefly();
    void impatientWritesDoNotWait();
    void nestedWriteThrowsInsteadOfDeadlocking();
    void writesFromSeveralThreadsAreSerialized();
};

void TestDatabaseHandle::commitReturnsTheBodysValue()
{
    TemporaryDatabase test;
    const QString title = test.handle().write([](DatabaseConnection &connection) {
        insertPanel(connection, "returned");
        return std::get<QString>(connection.scalar("SELECT title FROM panel"));
    });
    QCOMPARE(title, QString("returned"));
    QCOMPARE(panelCount(test.filePath()), 1);
}

void TestDatabaseHandle::voidBodyCommits()
{
    TemporaryDatabase test;
    test.handle().write([](DatabaseConnection &connection) { insertPanel(connection); });
    QCOMPARE(panelCount(test.filePath()), 1);
}

void TestDatabaseHandle::throwingBodyRollsBack_data()
{
    QTest::addColumn<bool>("sqliteFailure");
    QTest::newRow("the body's own error") << false;
    QTest::newRow("an SQLite error") << true;
}

void TestDatabaseHandle::throwingBodyRollsBack()
{
    QFETCH(bool, sqliteFailure);
    TemporaryDatabase test;
    test.handle().write([](DatabaseConnection &connection) { insertPanel(connection, "before"); });

    try {
        test.handle().write([&](DatabaseConnection &connection) {
            insertPanel(connection, "inside");
            if (sqliteFailure)
                connection.execute("INSERT INTO panel (title, created) VALUES ('no date', NULL)",
                                   {});
            throw BodyFailure{42};
        });
        QFAIL("the write did not fail");
    } catch (const BodyFailure &failure) {
        QVERIFY(!sqliteFailure);
        QCOMPARE(failure.code, 42);
    } catch (const SQLite::Exception &error) {
        QVERIFY(sqliteFailure);
        QCOMPARE(error.getErrorCode(), SQLITE_CONSTRAINT);
    }

    RawConnection raw(test.filePath());
    QCOMPARE(raw.lines("SELECT title FROM panel"), QStringList{"before"});
    // and the writer is free and usable again
    test.handle().write([](DatabaseConnection &connection) { insertPanel(connection, "after"); });
    QCOMPARE(raw.lines("SELECT title FROM panel ORDER BY id"), QStringList({"before", "after"}));
}

// Another program's quick write is waited for; a lock held for long fails the write after
// the wait, and later writes at once, until one gets through.
void TestDatabaseHandle::lockedDatabaseIsWaitedForBriefly()
{
    using namespace std::chrono_literals;
    TemporaryDatabase test;
    const auto busyTimeout = qint64(DatabasePool::busyTimeout.count());
    // Elapsed milliseconds, or -1 when the write failed with the busy error.
    const auto timedWrite = [&test](qint64 &elapsed) {
        QElapsedTimer timer;
        timer.start();
        bool bodyRan = false;
        try {
            test.handle().write([&bodyRan](DatabaseConnection &connection) {
                bodyRan = true;
                insertPanel(connection);
            });
        } catch (const SQLite::Exception &error) {
            elapsed = timer.elapsed();
            return error.getErrorCode() == SQLITE_BUSY && !bodyRan ? -1 : -2;
        }
        elapsed = timer.elapsed();
        return bodyRan ? 1 : -2;
    };
    qint64 elapsed = 0;

    {
        // A quick write of another program, over before the wait runs out.
        std::promise<void> locked;
        std::thread other([&test, &locked] {
            WriteLock lock(test.filePath());
            locked.set_value();
            std::this_thread::sleep_for(300ms);
        });
        locked.get_future().wait();
        const int outcome = timedWrite(elapsed);
        other.join();
        QCOMPARE(outcome, 1);
    }
    QCOMPARE(panelCount(test.filePath()), 1);

    std::optional<WriteLock> otherProcess(std::in_place, test.filePath());
    QCOMPARE(timedWrite(elapsed), -1);
    QVERIFY2(elapsed >= busyTimeout - 100, qPrintable(QString::number(elapsed)));
    // Held for long: the next write does not freeze its caller again.
    QCOMPARE(timedWrite(elapsed), -1);
    QVERIFY2(elapsed < busyTimeout / 2, qPrintable(QString::number(elapsed)));
    // Unless a try the user asked for.
    test.handle().waitForLockAgain();
    QCOMPARE(timedWrite(elapsed), -1);
    QVERIFY2(elapsed >= busyTimeout - 100, qPrintable(QString::number(elapsed)));

    otherProcess.reset();
    QCOMPARE(timedWrite(elapsed), 1);
    // Got through: a lock taken again is waited for again.
    otherProcess.emplace(test.filePath());
    QCOMPARE(timedWrite(elapsed), -1);
    QVERIFY2(elapsed >= busyTimeout - 100, qPrintable(QString::number(elapsed)));
    otherProcess.reset();
    QCOMPARE(panelCount(test.filePath()), 2);
}

// A try that runs by itself must not freeze the window while another program holds the lock.
void TestDatabaseHandle::impatientWritesDoNotWait()
{
    TemporaryDatabase test;
    WriteLock otherProcess(test.filePath());
    QElapsedTimer timer;
    timer.start();
    {
        const ImpatientWrites impatient;
        {
            const ImpatientWrites nested;
        }
        QVERIFY(ImpatientWrites::inEffect());
        try {
            test.handle().write([](DatabaseConnection &connection) { insertPanel(connection); });
            QFAIL("the write did not fail");
        } catch (const SQLite::Exception &error) {
            QCOMPARE(error.getErrorCode(), SQLITE_BUSY);
        }
    }
    QVERIFY2(timer.elapsed() < DatabasePool::busyTimeout.count() / 2,
             qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!ImpatientWrites::inEffect());
}

void TestDatabaseHandle::nestedWriteThrowsInsteadOfDeadlocking()
{
    TemporaryDatabase test;
    const DatabaseHandle handle = test.handle();
    bool nestedFailed = false;
    bool nestedBodyRan = false;
    QVERIFY2(finishesWithin(std::chrono::seconds(10),
                            [&] {
                                handle.write([&](DatabaseConnection &connection) {
                                    insertPanel(connection, "outer");
                                    try {
                                        handle.write(
                                            [&](DatabaseConnection &) { nestedBodyRan = true; });
                                    } catch (const std::exception &) {
                                        nestedFailed = true;
                                    }
                                });
                            }),
             "a nested write deadlocked");
    QVERIFY(nestedFailed);
    QVERIFY(!nestedBodyRan);
    // the outer transaction is intact and committed
    RawConnection raw(test.filePath());
    QCOMPARE(raw.lines("SELECT title FROM panel"), QStringList{"outer"});
}

void TestDatabaseHandle::writesFromSeveralThreadsAreSerialized()
{
    TemporaryDatabase test;
    const DatabaseHandle handle = test.handle();
    handle.write([](DatabaseConnection &connection) {
        connection.execute("CREATE TABLE counter (value INTEGER NOT NULL)");
        connection.execute("INSERT INTO counter (value) VALUES (0)");
    });
    constexpr int threadCount = 4;
    constexpr int incrementsPerThread = 100;
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&] {
            for (int step = 0; step < incrementsPerThread; ++step) {
                try {
                    handle.write([](DatabaseConnection &connection) {
                        const qint64 value =
                            std::get<qint64>(connection.scalar("SELECT value FROM counter"));
                        connection.execute("UPDATE counter SET value = ?", {value + 1});
                    });
                } catch (const std::exception &) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    RawConnection raw(test.filePath());
    QCOMPARE(raw.count("SELECT value FROM counter"), threadCount * incrementsPerThread);
}

QTEST_GUILESS_MAIN(TestDatabaseHandle)
#include "tst_databasehandle.moc"
