#include "TemporaryDatabase.h"
#include "WriteLock.h"
#include "storage/DatabaseErrors.h"
#include "storage/DatabaseHandle.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QtTest>

#include <functional>
#include <stdexcept>

Q_DECLARE_METATYPE(DatabaseFailureKind)

// The layers above tell the user what went wrong from the kind of a failure alone.
class TestDatabaseErrors : public QObject
{
    Q_OBJECT

private slots:
    void failuresAreToldByKind_data();
    void failuresAreToldByKind();
    void copiesOfAHandleShareOneIdentity();
};

void TestDatabaseErrors::failuresAreToldByKind_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<DatabaseFailureKind>("kind");

    QTest::newRow("row gone") << QStringLiteral("rewrite of a deleted row")
                              << DatabaseFailureKind::recordNotFound;
    QTest::newRow("a lamel of a panel that is gone")
        << QStringLiteral("insert into a deleted panel") << DatabaseFailureKind::missingReference;
    QTest::newRow("another program holds the lock")
        << QStringLiteral("write lock held") << DatabaseFailureKind::busy;
    QTest::newRow("a row that cannot be read")
        << QStringLiteral("undecodable row") << DatabaseFailureKind::damaged;
    QTest::newRow("a trigger refuses the change")
        << QStringLiteral("refused by a trigger") << DatabaseFailureKind::other;
    QTest::newRow("not a database error") << QStringLiteral("plain") << DatabaseFailureKind::other;
}

void TestDatabaseErrors::failuresAreToldByKind()
{
    QFETCH(QString, failure);
    QFETCH(DatabaseFailureKind, kind);

    TemporaryDatabase database;
    std::optional<WriteLock> lock;
    std::function<void(DatabaseConnection &)> body = [](DatabaseConnection &connection) {
        Panel panel;
        insertRecord(connection, panel);
    };
    if (failure == QLatin1String("rewrite of a deleted row")) {
        body = [](DatabaseConnection &connection) {
            Panel panel;
            panel.id = 42;
            rewriteRecordRow(connection, panel);
        };
    } else if (failure == QLatin1String("insert into a deleted panel")) {
        body = [](DatabaseConnection &connection) {
            Lamel lamel(42);
            insertRecord(connection, lamel);
        };
    } else if (failure == QLatin1String("undecodable row")) {
        body = [](DatabaseConnection &) {
            throw RecordDecodingError(QStringLiteral("Could not read column id of table panel"));
        };
    } else if (failure == QLatin1String("write lock held")) {
        lock.emplace(database.filePath());
    } else if (failure == QLatin1String("refused by a trigger")) {
        database.raw().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON panel "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        body = [](DatabaseConnection &) { throw std::runtime_error("plain"); };
    }

    try {
        database.handle().write(body);
        QFAIL("the write did not fail");
    } catch (const std::exception &error) {
        QCOMPARE(databaseFailureKind(error), kind);
    }
}

void TestDatabaseErrors::copiesOfAHandleShareOneIdentity()
{
    TemporaryDatabase database;
    const DatabaseHandle copy = database.handle();
    QCOMPARE(copy.identity(), database.handle().identity());
    // Another pool on the same file is another database connection altogether.
    const DatabaseHandle other = DatabaseHandle::open(database.filePath());
    QVERIFY(other.identity() != copy.identity());
}

QTEST_GUILESS_MAIN(TestDatabaseErrors)
#include "tst_databaseerrors.moc"
