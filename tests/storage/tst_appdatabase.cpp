#include "OpenedFile.h"
#include "PermissionBits.h"
#include "RawConnection.h"
#include "TemporaryDatabase.h"
#include "ThrownError.h"
#include "storage/AppDatabase.h"
#include "storage/DatabaseConnection.h"
#include "storage/DatabaseMigrator.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString bookkeeping = QString::fromLatin1(DatabaseMigrator::bookkeepingTableName);

// The schema's migrations with every body counted, to see which of them run.
QList<DatabaseMigration> countedSchemaMigrations(QStringList &ranBodies)
{
    QList<DatabaseMigration> migrations = AppDatabase::schemaMigrations();
    for (DatabaseMigration &migration : migrations) {
        migration.body = [body = migration.body, identifier = migration.identifier,
                          &ranBodies](DatabaseConnection &connection) {
            ranBodies.append(identifier);
            body(connection);
        };
    }
    return migrations;
}

// Everything a later start must leave as it was: the schema, the bookkeeping and the rows.
QStringList contents(const QString &path)
{
    RawConnection raw(path);
    return raw.lines("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name") +
           raw.lines("SELECT identifier FROM \"" + bookkeeping + "\" ORDER BY rowid") +
           raw.lines("SELECT * FROM panel ORDER BY id") +
           raw.lines("SELECT * FROM lamel ORDER BY id") +
           raw.lines("SELECT * FROM sqlite_sequence ORDER BY name");
}

void insertSampleRows(const QString &path)
{
    RawConnection raw(path);
    raw.execute(
        "INSERT INTO panel (title, created) VALUES ('Groceries', '2024-01-02 03:04:05.006');"
        "INSERT INTO lamel (text, width, background, created, panelId)"
        " VALUES ('milk', 312.5, 255, '2024-01-02 03:04:06.007', 1)");
}

// A panel with one lamel holding text, stored through the program and folded into the file,
// so that the log starts empty.
Lamel storedLamel(AppDatabase &database, const QString &text)
{
    Lamel lamel = database.dbWriter.write([&](DatabaseConnection &connection) {
        Panel panel;
        insertRecord(connection, panel);
        Lamel inserted(*panel.id);
        inserted.text = text;
        insertRecord(connection, inserted);
        return inserted;
    });
    database.checkpoint();
    return lamel;
}
} // namespace

class TestAppDatabase : public QObject
{
    Q_OBJECT

private slots:
    void filePlace();
    void createsOwnerOnlyDirectories();
    void tablesAndIndexes();
    void tableColumns_data();
    void tableColumns();
    void tableKinds();
    void foreignKeys();
    void indexes();
    void connectionSettings();
    void firstStartRecordsBothMigrations();
    void laterStartRunsNoMigrationBody();
    void laterStartLeavesDataUntouched();
    void fileWithOnlyCreatePanelGetsCreateLamel();
    void unknownIdentifiersAreLeftAlone();
    void fileInUseIsRefused();
    void fileInUseOnAnotherMachineIsRefused();
    void closeRemovesCompanionFilesAndLock();
    void checkpointEmptiesTheLog();
    void checkpointBesideAReaderFails();
    void savingALargeTextLogsItOnce();
    void replacedTextLeavesTheFile_data();
    void replacedTextLeavesTheFile();
};

void TestAppDatabase::filePlace()
{
    QCOMPARE(AppDatabase::databaseFilePath("/some/where"),
             QString("/some/where/Database/db.sqlite"));
}

void TestAppDatabase::createsOwnerOnlyDirectories()
{
    QTemporaryDir parent;
    const QString applicationData = parent.filePath("not/yet/there");
    AppDatabase database(applicationData);

    QVERIFY(QFileInfo(applicationData + "/Database").isDir());
    QCOMPARE(permissionBits(applicationData + "/Database"), 0700);
    QVERIFY(QFileInfo(AppDatabase::databaseFilePath(applicationData)).isFile());
    QCOMPARE(openedFile(database.dbWriter), AppDatabase::databaseFilePath(applicationData));
}

void TestAppDatabase::tablesAndIndexes()
{
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    // Automatic indexes of primary keys are SQLite's business; everything declared is ours.
    QStringList expected{
        "index|index_lamel_on_panelId|lamel",
        "table|" + bookkeeping + "|" + bookkeeping,
        "table|lamel|lamel",
        "table|panel|panel",
        "table|sqlite_sequence|sqlite_sequence",
    };
    expected.sort();
    QCOMPARE(raw.lines("SELECT type, name, tbl_name FROM sqlite_master"
                       " WHERE name NOT LIKE 'sqlite_autoindex_%' ORDER BY type, name"),
             expected);
}

void TestAppDatabase::tableColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns"); // cid|name|type|notnull|dflt_value|pk

    QTest::newRow("panel") << "panel"
                           << QStringList{"0|id|INTEGER|0|NULL|1", "1|title|TEXT|0|NULL|0",
                                          "2|created|TEXT|1|NULL|0"};
    QTest::newRow("lamel") << "lamel"
                           << QStringList{
                                  "0|id|INTEGER|0|NULL|1",    "1|text|TEXT|0|NULL|0",
                                  "2|width|INTEGER|0|NULL|0", "3|background|INTEGER|0|NULL|0",
                                  "4|created|TEXT|1|NULL|0",  "5|panelId|INTEGER|1|NULL|0"};
    QTest::newRow("bookkeeping") << bookkeeping << QStringList{"0|identifier|TEXT|1|NULL|1"};
}

void TestAppDatabase::tableColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    QCOMPARE(
        raw.lines("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)",
                  {table}),
        columns);
}

void TestAppDatabase::tableKinds()
{
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    // Neither temporary, strict nor without row id; both keep an AUTOINCREMENT sequence.
    QCOMPARE(raw.lines("SELECT schema, name, type, wr, strict FROM pragma_table_list"
                       " WHERE name IN ('panel', 'lamel') ORDER BY name"),
             QStringList({"main|lamel|table|0|0", "main|panel|table|0|0"}));
    raw.execute("INSERT INTO panel (title, created) VALUES ('a', '2024-01-01 00:00:00.000');"
                "INSERT INTO lamel (text, width, background, created, panelId)"
                " VALUES ('', 300, 0, '2024-01-01 00:00:00.000', 1)");
    QCOMPARE(raw.lines("SELECT name, seq FROM sqlite_sequence ORDER BY name"),
             QStringList({"lamel|1", "panel|1"}));
}

void TestAppDatabase::foreignKeys()
{
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    const QString query = "SELECT id, seq, \"table\", \"from\", \"to\", on_update, on_delete, match"
                          " FROM pragma_foreign_key_list(?)";
    QCOMPARE(raw.lines(query, {"lamel"}),
             QStringList{"0|0|panel|panelId|id|NO ACTION|CASCADE|NONE"});
    QCOMPARE(raw.lines(query, {"panel"}), QStringList());
    QCOMPARE(raw.lines(query, {bookkeeping}), QStringList());
}

void TestAppDatabase::indexes()
{
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    const QString query = "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)";
    QCOMPARE(raw.lines(query, {"lamel"}), QStringList{"index_lamel_on_panelId|0|c|0"});
    QCOMPARE(raw.lines(query, {"panel"}), QStringList());
    QCOMPARE(raw.lines("SELECT seqno, name FROM pragma_index_info('index_lamel_on_panelId')"),
             QStringList{"0|panelId"});
}

void TestAppDatabase::connectionSettings()
{
    TemporaryDatabase test;
    {
        RawConnection raw(test.filePath());
        QCOMPARE(raw.value("PRAGMA journal_mode").toString(), QString("wal"));
    }
    const auto setting = [](const char *pragma) {
        return [pragma](DatabaseConnection &connection) {
            return std::get<qint64>(connection.scalar(pragma));
        };
    };
    QCOMPARE(test.handle().write(setting("PRAGMA foreign_keys")), 1);
    QCOMPARE(test.handle().write(setting("PRAGMA synchronous")), 1); // NORMAL
    // Another program's quick write is waited for.
    QCOMPARE(test.handle().write(setting("PRAGMA busy_timeout")),
             qint64(DatabasePool::busyTimeout.count()));
    QCOMPARE(test.handle().write(setting("PRAGMA secure_delete")), 2); // FAST
    QCOMPARE(test.handle().write(setting("PRAGMA temp_store")), 2);    // MEMORY
}

void TestAppDatabase::firstStartRecordsBothMigrations()
{
    TemporaryDatabase test;
    RawConnection raw(test.filePath());
    QCOMPARE(raw.lines("SELECT identifier FROM \"" + bookkeeping + "\" ORDER BY rowid"),
             QStringList({"createPanel", "createLamel"}));
    QCOMPARE(raw.count("SELECT count(*) FROM panel"), 0);
    QCOMPARE(raw.count("SELECT count(*) FROM lamel"), 0);
}

void TestAppDatabase::laterStartRunsNoMigrationBody()
{
    QTemporaryDir directory;
    {
        AppDatabase first(directory.path());
    }
    QStringList ranBodies;
    DatabaseConnection connection(AppDatabase::databaseFilePath(directory.path()));
    DatabaseMigrator(countedSchemaMigrations(ranBodies)).migrate(connection);
    QCOMPARE(ranBodies, QStringList());
}

void TestAppDatabase::laterStartLeavesDataUntouched()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    {
        AppDatabase first(directory.path());
    }
    insertSampleRows(path);
    const QStringList before = contents(path);

    AppDatabase database(directory.path());
    QCOMPARE(contents(path), before);
}

void TestAppDatabase::fileWithOnlyCreatePanelGetsCreateLamel()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QStringList ranBodies;
    {
        DatabaseConnection connection(path);
        DatabaseMigrator(AppDatabase::schemaMigrations().mid(0, 1)).migrate(connection);
        RawConnection raw(path);
        raw.execute(
            "INSERT INTO panel (title, created) VALUES ('kept', '2024-01-02 03:04:05.006')");
        QCOMPARE(raw.lines("SELECT name FROM sqlite_master WHERE name = 'lamel'"), QStringList());

        DatabaseMigrator(countedSchemaMigrations(ranBodies)).migrate(connection);
    }
    QCOMPARE(ranBodies, QStringList{"createLamel"});

    AppDatabase database(directory.path()); // and a full start on top of it changes nothing more
    RawConnection raw(path);
    QCOMPARE(raw.lines("SELECT identifier FROM \"" + bookkeeping + "\" ORDER BY rowid"),
             QStringList({"createPanel", "createLamel"}));
    QCOMPARE(raw.lines("SELECT id, title, created FROM panel"),
             QStringList{"1|kept|2024-01-02 03:04:05.006"});
    QCOMPARE(raw.lines("SELECT name FROM pragma_index_list('lamel')"),
             QStringList{"index_lamel_on_panelId"});
}

void TestAppDatabase::unknownIdentifiersAreLeftAlone()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    {
        AppDatabase first(directory.path());
    }
    {
        RawConnection raw(path);
        raw.execute("INSERT INTO \"" + bookkeeping + "\" (identifier) VALUES ('createTag')");
    }
    AppDatabase database(directory.path());
    RawConnection raw(path);
    QCOMPARE(raw.lines("SELECT identifier FROM \"" + bookkeeping + "\" ORDER BY rowid"),
             QStringList({"createPanel", "createLamel", "createTag"}));
}

void TestAppDatabase::fileInUseIsRefused()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase first(directory.path());
    QVERIFY(QFileInfo::exists(AppDatabase::lockFilePath(directory.path())));

    const QString error = thrownError([&] { AppDatabase second(directory.path()); });
    QVERIFY2(error.contains("The notes file " + path + " is in use by " +
                            QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                            ", process " + QString::number(QCoreApplication::applicationPid()) +
                            " on host " + QSysInfo::machineHostName() +
                            ". It has not been changed."),
             qPrintable(error));

    first.close();
    AppDatabase third(directory.path());
}

void TestAppDatabase::fileInUseOnAnotherMachineIsRefused()
{
    QTemporaryDir directory;
    {
        AppDatabase first(directory.path());
    }
    const QString lock = AppDatabase::lockFilePath(directory.path());
    {
        QFile file(lock); // as QLockFile writes it there: process, program, host, machine, boot
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("4242\nlamels\nfar.example\n0123456789abcdef\nboot\n");
    }

    QCOMPARE(thrownError([&] { AppDatabase second(directory.path()); }),
             "other error: The notes file " + AppDatabase::databaseFilePath(directory.path()) +
                 " is in use by lamels, process 4242 on host far.example. It has not been "
                 "changed. If that program has ended there, remove " +
                 lock + " and start again.");
}

void TestAppDatabase::closeRemovesCompanionFilesAndLock()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase database(directory.path());
    const DatabaseHandle copy = database.dbWriter;
    copy.write([](DatabaseConnection &connection) {
        Panel panel;
        insertRecord(connection, panel);
    });
    QVERIFY(QFileInfo::exists(path + "-wal"));

    database.close();
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"db.sqlite"});
    QCOMPARE(thrownError([&] { copy.write([](DatabaseConnection &) {}); }),
             "other error: The notes file " + path + " has been closed");
    RawConnection raw(path);
    QCOMPARE(raw.count("SELECT count(*) FROM panel"), 1); // the log was folded into the file
}

void TestAppDatabase::checkpointEmptiesTheLog()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase database(directory.path());
    insertSampleRows(path);
    QVERIFY(QFileInfo(path + "-wal").size() > 0);

    database.checkpoint();
    QCOMPARE(QFileInfo(path + "-wal").size(), 0);
    RawConnection raw(path);
    QCOMPARE(raw.lines("SELECT title FROM panel"), QStringList{"Groceries"});
}

// A reader in the middle of its snapshot keeps the log from being emptied: that is a failure
// to tell, not a success, and nothing of the log is lost.
void TestAppDatabase::checkpointBesideAReaderFails()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase database(directory.path());
    insertSampleRows(path);
    RawConnection reader(path);
    reader.execute("BEGIN; SELECT count(*) FROM panel");

    QVERIFY_THROWS_EXCEPTION(std::exception, database.checkpoint());
    QVERIFY(QFileInfo(path + "-wal").size() > 0);
    reader.execute("COMMIT");
    database.checkpoint();
    QCOMPARE(QFileInfo(path + "-wal").size(), 0);
    QCOMPARE(reader.lines("SELECT title FROM panel"), QStringList{"Groceries"});
}

// A save writes the new text once: the pages a long text leaves behind are not zeroed too.
void TestAppDatabase::savingALargeTextLogsItOnce()
{
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase database(directory.path());
    const QString largeText(1000 * 1000, u'a');
    Lamel lamel = storedLamel(database, largeText);
    QCOMPARE(QFileInfo(path + "-wal").size(), 0);

    lamel.text = largeText + "typed";
    database.dbWriter.write(
        [&](DatabaseConnection &connection) { rewriteRecordRow(connection, lamel); });
    const qint64 logged = QFileInfo(path + "-wal").size();
    QVERIFY2(logged < largeText.size() * 5 / 4, qPrintable(QString::number(logged)));
    RawConnection raw(path);
    QCOMPARE(raw.value("SELECT length(text) FROM lamel").toLongLong(), largeText.size() + 5);
}

// Text that the user replaced or deleted is not left behind in the free space of the page that
// held it, once the log is folded into the file.
void TestAppDatabase::replacedTextLeavesTheFile_data()
{
    QTest::addColumn<bool>("deleteLamel");
    QTest::newRow("text replaced by a save") << false;
    QTest::newRow("lamel deleted") << true;
}

void TestAppDatabase::replacedTextLeavesTheFile()
{
    QFETCH(bool, deleteLamel);
    QTemporaryDir directory;
    const QString path = AppDatabase::databaseFilePath(directory.path());
    AppDatabase database(directory.path());
    const QByteArrayList sentences{"The door code is 4711.", " The bank card PIN is 0815.",
                                   " The spare key lies under the third flower pot."};
    Lamel lamel = storedLamel(database, QString::fromUtf8(sentences.join()));
    database.dbWriter.write([&](DatabaseConnection &connection) {
        if (deleteLamel) {
            deleteRecordRow(connection, lamel);
        } else {
            lamel.text = QStringLiteral("milk");
            rewriteRecordRow(connection, lamel);
        }
    });
    database.checkpoint();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    for (const QByteArray &sentence : sentences)
        QVERIFY2(!contents.contains(sentence), sentence.constData());
}

QTEST_GUILESS_MAIN(TestAppDatabase)
#include "tst_appdatabase.moc"
