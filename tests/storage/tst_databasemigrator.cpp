#include "RawConnection.h"
#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/DatabaseMigrator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {
const QString bookkeeping = QString::fromLatin1(DatabaseMigrator::bookkeepingTableName);

DatabaseMigration creating(const QString &table, QStringList *ranBodies = nullptr)
{
    return {"create" + table, [table, ranBodies](DatabaseConnection &connection) {
                if (ranBodies)
                    ranBodies->append("create" + table);
                connection.execute(
                    ("CREATE TABLE \"" + table + "\" (id INTEGER PRIMARY KEY)").toStdString());
            }};
}

struct MigrationFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace

class TestDatabaseMigrator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void appliesEachMigrationOnceInOrder();
    void failingMigrationLeavesNothingAndStopsTheRest_data();
    void failingMigrationLeavesNothingAndStopsTheRest();
    void failedMigrationRunsAgainNextTime();
    void unknownIdentifiersAreLeftAlone();

private:
    QString filePath() const { return m_directory->filePath("db.sqlite"); }
    QStringList tables();
    QStringList applied();

    QTemporaryDir *m_directory = nullptr;
    DatabaseConnection *m_connection = nullptr;
};

void TestDatabaseMigrator::init()
{
    m_directory = new QTemporaryDir;
    m_connection = new DatabaseConnection(filePath());
}

void TestDatabaseMigrator::cleanup()
{
    delete m_connection;
    delete m_directory;
}

QStringList TestDatabaseMigrator::tables()
{
    RawConnection raw(filePath());
    return raw.lines(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> ? ORDER BY name",
        {bookkeeping});
}

QStringList TestDatabaseMigrator::applied()
{
    RawConnection raw(filePath());
    return raw.lines("SELECT identifier FROM \"" + bookkeeping + "\" ORDER BY rowid");
}

void TestDatabaseMigrator::appliesEachMigrationOnceInOrder()
{
    QStringList ranBodies;
    const DatabaseMigrator migrator({creating("B", &ranBodies), creating("A", &ranBodies)});
    migrator.migrate(*m_connection);
    migrator.migrate(*m_connection);

    QCOMPARE(ranBodies, QStringList({"createB", "createA"}));
    QCOMPARE(applied(), QStringList({"createB", "createA"}));
    QCOMPARE(DatabaseMigrator::appliedIdentifiers(*m_connection),
             QStringList({"createB", "createA"}));
    QCOMPARE(tables(), QStringList({"A", "B"}));
    QCOMPARE(std::get<qint64>(m_connection->scalar("PRAGMA foreign_keys")), 1);
}

void TestDatabaseMigrator::failingMigrationLeavesNothingAndStopsTheRest_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("body throws") << "throw";
    QTest::newRow("foreign key check reports a row") << "foreignKey";
    QTest::newRow("statement fails") << "sql";
}

void TestDatabaseMigrator::failingMigrationLeavesNothingAndStopsTheRest()
{
    QFETCH(QString, failure);
    QStringList ranBodies;
    const DatabaseMigration failing{
        "createBroken", [failure](DatabaseConnection &connection) {
            connection.execute("CREATE TABLE broken (id INTEGER PRIMARY KEY,"
                               " parentId INTEGER REFERENCES \"first\"(id))");
            connection.execute("INSERT INTO broken (id, parentId) VALUES (1, NULL)");
            if (failure == "throw")
                throw MigrationFailure("no room for this");
            if (failure == "foreignKey") // foreign keys are off inside, so only the check sees it
                connection.execute("INSERT INTO broken (id, parentId) VALUES (2, 99)");
            if (failure == "sql")
                connection.execute("CREATE TABLE \"first\" (id INTEGER PRIMARY KEY)");
        }};
    const DatabaseMigrator migrator(
        {creating("first", &ranBodies), failing, creating("last", &ranBodies)});

    try {
        migrator.migrate(*m_connection);
        QFAIL("the migration did not fail");
    } catch (const ForeignKeyViolation &error) {
        QCOMPARE(failure, QString("foreignKey"));
        QVERIFY2(error.description().startsWith("FOREIGN KEY constraint violation - from "),
                 qPrintable(error.description()));
    } catch (const MigrationFailure &error) {
        QCOMPARE(failure, QString("throw"));
        QCOMPARE(error.what(), "no room for this"); // the body's own error, unchanged
    } catch (const std::exception &error) {
        QCOMPARE(failure, QString("sql"));
        QVERIFY2(QString(error.what()).contains("already exists"), error.what());
    }

    QCOMPARE(ranBodies, QStringList{"createfirst"});
    QCOMPARE(tables(), QStringList{"first"});
    QCOMPARE(applied(), QStringList{"createfirst"});
    QCOMPARE(std::get<qint64>(m_connection->scalar("PRAGMA foreign_keys")), 1);
    QVERIFY(!m_connection->isInTransaction());
}

void TestDatabaseMigrator::failedMigrationRunsAgainNextTime()
{
    bool fail = true;
    const DatabaseMigration flaky{"createFlaky", [&fail](DatabaseConnection &connection) {
                                      connection.execute(
                                          "CREATE TABLE flaky (id INTEGER PRIMARY KEY)");
                                      if (fail)
                                          throw MigrationFailure("not today");
                                  }};
    const DatabaseMigrator migrator({flaky, creating("after")});
    QVERIFY_THROWS_EXCEPTION(MigrationFailure, migrator.migrate(*m_connection));
    fail = false;
    migrator.migrate(*m_connection);
    QCOMPARE(applied(), QStringList({"createFlaky", "createafter"}));
    QCOMPARE(tables(), QStringList({"after", "flaky"}));
}

void TestDatabaseMigrator::unknownIdentifiersAreLeftAlone()
{
    DatabaseMigrator({creating("old")}).migrate(*m_connection);
    {
        RawConnection raw(filePath());
        raw.execute("INSERT INTO \"" + bookkeeping +
                    "\" (identifier) VALUES ('fromANewerVersion')");
    }
    QStringList ranBodies;
    DatabaseMigrator({creating("old", &ranBodies), creating("new", &ranBodies)})
        .migrate(*m_connection);
    QCOMPARE(ranBodies, QStringList{"createnew"});
    QCOMPARE(applied(), QStringList({"createold", "fromANewerVersion", "createnew"}));
}

QTEST_GUILESS_MAIN(TestDatabaseMigrator)
#include "tst_databasemigrator.moc"
