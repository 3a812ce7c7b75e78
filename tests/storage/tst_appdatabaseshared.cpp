#include "PermissionBits.h"
#include "RawConnection.h"
#include "WriteLock.h"
#include "storage/AppDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString hashOf(const QString &path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(contentsOf(path), QCryptographicHash::Sha256).toHex());
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// A start of the application's database on dataHome, as its own process.
struct Start
{
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString standardOutput;
    QString standardError;
};

// The bytes of an SQLite file that sql makes from nothing, closed cleanly.
QByteArray sqliteFileMadeBy(const QString &sql)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath("made.sqlite");
    QFile(path).open(QIODevice::WriteOnly);
    {
        RawConnection raw(path);
        raw.execute(sql);
    }
    return contentsOf(path);
}

// The bytes of an SQLite file in write-ahead-log mode and of its log, as a run that sql made and
// that ended without closing the file leaves them.
QPair<QByteArray, QByteArray> sqliteFileAndLogLeftOpenBy(const QString &sql)
{
    QTemporaryDir scratch;
    const QString path = scratch.filePath("made.sqlite");
    QFile(path).open(QIODevice::WriteOnly);
    RawConnection raw(path);
    raw.execute("PRAGMA journal_mode = WAL; " + sql);
    return {contentsOf(path), contentsOf(path + "-wal")};
}

// The bytes of a notes file with a few lamels whose page at byteOffset of pageOf's page
// (page 1 holds the schema) is overwritten, closed cleanly.
QByteArray damagedNotesFile(const QString &pageOf, int byteOffset)
{
    QTemporaryDir scratch;
    const QString path = AppDatabase::databaseFilePath(scratch.path());
    {
        AppDatabase database(scratch.path());
    }
    qint64 page = 1;
    {
        RawConnection raw(path);
        raw.execute("INSERT INTO panel (title, created) VALUES ('p', '2025-03-05 14:07:09.042')");
        for (int index = 0; index < 200; ++index)
            raw.execute("INSERT INTO lamel (text, width, background, created, panelId)"
                        " VALUES (?, 300, 16777215, '2025-03-05 14:07:09.042', 1)",
                        {QString(500, QChar('a' + index % 26))});
        if (!pageOf.isEmpty())
            page = raw.count("SELECT rootpage FROM sqlite_master WHERE name = ?", {pageOf});
    }
    QByteArray contents = contentsOf(path);
    contents.replace((page - 1) * 4096 + byteOffset, 8, QByteArray(8, '\xff'));
    return contents;
}

Start startOn(const QString &dataHome)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", dataHome);
    probe.setProcessEnvironment(environment);
    probe.start(OPEN_DATABASE_PROBE, QStringList());
    Start start;
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished();
        return start;
    }
    start.exitCode = probe.exitCode();
    start.exitStatus = probe.exitStatus();
    start.standardOutput = QString::fromLocal8Bit(probe.readAllStandardOutput());
    start.standardError = QString::fromLocal8Bit(probe.readAllStandardError());
    return start;
}
} // namespace

class TestAppDatabaseShared : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesThePrivateFile();
    void laterStartKeepsTheNotes_data();
    void laterStartKeepsTheNotes();
    void refusedFileIsLeftUnchanged_data();
    void refusedFileIsLeftUnchanged();
    void acceptedFileIsOpened_data();
    void acceptedFileIsOpened();
    void linksAboveTheFileAreFollowed_data();
    void linksAboveTheFileAreFollowed();
    void linkAtTheFileIsRefused();
    void filesAreOwnerOnlyInWiderDirectories();
    void lockHeldByALiveProgramStopsTheStartUnchanged();
    void lockOfAnEndedRunIsTakenOver();
};

void TestAppDatabaseShared::firstStartCreatesThePrivateFile()
{
    QTemporaryDir dataHome;
    const Start start = startOn(dataHome.path());
    QCOMPARE(start.exitStatus, QProcess::NormalExit);
    QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));

    const QString file = dataHome.filePath("Lamels/Database/db.sqlite");
    QCOMPARE(start.standardOutput.trimmed(), file);
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(permissionBits(dataHome.filePath("Lamels")), 0700);
    QCOMPARE(permissionBits(dataHome.filePath("Lamels/Database")), 0700);
    RawConnection raw(file);
    QCOMPARE(
        raw.lines("SELECT name FROM sqlite_master WHERE name IN ('panel', 'lamel') ORDER BY name"),
        QStringList({"lamel", "panel"}));
}

void TestAppDatabaseShared::laterStartKeepsTheNotes_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("file free") << false;
    // A start only reads a migrated file, so another program's write lock does not stop it.
    QTest::newRow("another program holds the write lock") << true;
}

void TestAppDatabaseShared::laterStartKeepsTheNotes()
{
    QFETCH(bool, locked);
    QTemporaryDir dataHome;
    QCOMPARE(startOn(dataHome.path()).exitCode, 0);
    const QString file = dataHome.filePath("Lamels/Database/db.sqlite");
    {
        RawConnection raw(file);
        raw.execute(
            "INSERT INTO panel (title, created) VALUES ('kept', '2025-03-05 14:07:09.042')");
    }
    {
        std::optional<WriteLock> lock;
        if (locked)
            lock.emplace(file);
        const Start start = startOn(dataHome.path());
        QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));
    }
    RawConnection raw(file);
    QCOMPARE(raw.lines("SELECT * FROM panel"), QStringList{"1|kept|2025-03-05 14:07:09.042"});
}

void TestAppDatabaseShared::refusedFileIsLeftUnchanged_data()
{
    QTest::addColumn<QString>("place"); // relative to the data home
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("log"); // of a run that did not close the file; none when empty
    QTest::addColumn<QString>("reason"); // a pattern the message matches

    QByteArray randomBytes(8192, Qt::Uninitialized);
    QRandomGenerator generator(20250305);
    for (char &byte : randomBytes)
        byte = char(generator.bounded(256));
    QByteArray damagedHeader = QByteArray("SQLite format 3", 16) + randomBytes.left(4080);
    const QString notesFile = "Lamels/Database/db.sqlite";
    const QString notOurs = "is not a Lamels notes file: it holds another program's tables\\. "
                            "It has not been changed";
    const QString damaged = "is damaged\\. It has not been changed";

    QTest::newRow("plain file named Database") << "Lamels/Database" << QByteArray("my notes\n")
                                               << QByteArray() << "exists and is not a directory";
    QTest::newRow("db.sqlite of text")
        << notesFile << QByteArray("Shopping list\n- milk\n- bread\n").repeated(40) << QByteArray()
        << "is not an SQLite database\\. It has not been changed";
    QTest::newRow("db.sqlite of random bytes")
        << notesFile << randomBytes << QByteArray()
        << "is not an SQLite database\\. It has not been changed";
    QTest::newRow("db.sqlite with a damaged header")
        << notesFile << damagedHeader << QByteArray()
        << "(is damaged|is not an SQLite database)\\. It has not";
    QTest::newRow("another program's database")
        << notesFile
        << sqliteFileMadeBy("CREATE TABLE recipe (name TEXT); INSERT INTO recipe VALUES ('bread')")
        << QByteArray() << notOurs;
    QTest::newRow("another program's database with a panel table")
        << notesFile
        << sqliteFileMadeBy("CREATE TABLE panel (id INTEGER PRIMARY KEY, title TEXT);"
                            " INSERT INTO panel (title) VALUES ('mine')")
        << QByteArray() << notOurs;
    QTest::newRow("another program's database in write-ahead-log mode")
        << notesFile
        << sqliteFileMadeBy("PRAGMA journal_mode = WAL; CREATE TABLE recipe (name TEXT);"
                            " INSERT INTO recipe VALUES ('bread')")
        << QByteArray() << notOurs;
    const auto [foreignFile, foreignLog] =
        sqliteFileAndLogLeftOpenBy("CREATE TABLE recipe (name TEXT)");
    QTest::newRow("another program's database with the log of a crashed run")
        << notesFile << foreignFile << foreignLog << notOurs;
    QTest::newRow("notes file with a damaged page of lamels")
        << notesFile << damagedNotesFile("lamel", 0) << QByteArray() << damaged;
    QTest::newRow("notes file with a damaged schema")
        << notesFile << damagedNotesFile(QString(), 100) << QByteArray() << damaged;
}

void TestAppDatabaseShared::refusedFileIsLeftUnchanged()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, log);
    QFETCH(QString, reason);
    QTemporaryDir dataHome;
    const QString path = dataHome.filePath(place);
    writeFile(path, contents);
    if (!log.isEmpty())
        writeFile(path + "-wal", log);
    const QString hashBefore = hashOf(path);
    const QString logHashBefore = hashOf(path + "-wal");
    const QStringList filesBefore = QDir(QFileInfo(path).path()).entryList(QDir::Files);

    const Start start = startOn(dataHome.path());
    QCOMPARE(start.exitStatus, QProcess::NormalExit);
    QVERIFY(start.exitCode != 0);
    QVERIFY2(start.standardError.startsWith("Unresolved error: "), qPrintable(start.standardError));
    QVERIFY2(start.standardError.contains(path), qPrintable(start.standardError));
    QVERIFY2(start.standardError.contains(QRegularExpression(reason)),
             qPrintable(start.standardError));

    QCOMPARE(hashOf(path), hashBefore);
    QCOMPARE(hashOf(path + "-wal"), logHashBefore);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), filesBefore); // no -wal, -shm
}

void TestAppDatabaseShared::acceptedFileIsOpened_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("leftByACrashedRun"); // a start that ended without closing it

    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("SQLite database without tables")
        << sqliteFileMadeBy("PRAGMA user_version = 1") << false;
    QTest::newRow("notes file with the log of a crashed run") << QByteArray() << true;
}

void TestAppDatabaseShared::acceptedFileIsOpened()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, leftByACrashedRun);
    QTemporaryDir dataHome;
    const QString file = dataHome.filePath("Lamels/Database/db.sqlite");
    writeFile(file, contents);
    if (leftByACrashedRun) {
        QCOMPARE(startOn(dataHome.path()).exitCode, 0);
        // The probe ends without closing the file: the tables are still in the log only.
        QVERIFY(QFileInfo(file + "-wal").size() > 0);
    }

    const Start start = startOn(dataHome.path());
    QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));
    RawConnection raw(file);
    QCOMPARE(
        raw.lines("SELECT name FROM sqlite_master WHERE name IN ('panel', 'lamel') ORDER BY name"),
        QStringList({"lamel", "panel"}));
    QCOMPARE(raw.lines("PRAGMA quick_check"), QStringList{"ok"});
}

void TestAppDatabaseShared::linksAboveTheFileAreFollowed_data()
{
    QTest::addColumn<QString>("link"); // relative to the data home; its target is a directory

    QTest::newRow("data home") << QString();
    QTest::newRow("application data directory") << "Lamels";
    QTest::newRow("Database directory") << "Lamels/Database";
}

void TestAppDatabaseShared::linksAboveTheFileAreFollowed()
{
    QFETCH(QString, link);
    QTemporaryDir root;
    const QString target = root.filePath("elsewhere");
    QVERIFY(QDir().mkpath(target));
    QString dataHome = root.filePath("home");
    QVERIFY(QDir().mkpath(QFileInfo(QDir(dataHome).filePath(link)).path()));
    QVERIFY(QFile::link(target, QDir::cleanPath(QDir(dataHome).filePath(link))));

    const Start start = startOn(dataHome);
    QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));
    RawConnection raw(dataHome + "/Lamels/Database/db.sqlite");
    QCOMPARE(
        raw.lines("SELECT name FROM sqlite_master WHERE name IN ('panel', 'lamel') ORDER BY name"),
        QStringList({"lamel", "panel"}));
    QVERIFY(!QDir(target).isEmpty());
}

void TestAppDatabaseShared::linkAtTheFileIsRefused()
{
    QTemporaryDir dataHome;
    QTemporaryDir elsewhere;
    {
        AppDatabase notes(elsewhere.path()); // a good notes file, but reached through a link
    }
    const QString target = AppDatabase::databaseFilePath(elsewhere.path());
    const QString link = dataHome.filePath("Lamels/Database/db.sqlite");
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(target, link));
    const QString hashBefore = hashOf(target);
    const QStringList targetFilesBefore = QDir(QFileInfo(target).path()).entryList(QDir::Files);

    const Start start = startOn(dataHome.path());
    QVERIFY(start.exitCode != 0);
    QVERIFY2(start.standardError.contains("Unresolved error: Cannot open the notes file " + link +
                                          ": it is a symbolic link"),
             qPrintable(start.standardError));
    QCOMPARE(hashOf(target), hashBefore);
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(QDir(QFileInfo(link).path()).entryList(QDir::Files | QDir::System),
             QStringList{"db.sqlite"});
    QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files), targetFilesBefore);
}

void TestAppDatabaseShared::filesAreOwnerOnlyInWiderDirectories()
{
    QTemporaryDir dataHome;
    const QString directory = dataHome.filePath("Lamels/Database");
    QVERIFY(QDir().mkpath(directory));
    const auto wide = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(dataHome.filePath("Lamels"), wide));
    QVERIFY(QFile::setPermissions(directory, wide));

    const Start start = startOn(dataHome.path());
    QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));
    // The probe ends without closing the file, so its companions are still there to look at.
    for (const char *name : {"db.sqlite", "db.sqlite-wal", "db.sqlite-shm"})
        QVERIFY2(permissionBits(directory + "/" + name) == 0600, name);
}

void TestAppDatabaseShared::lockHeldByALiveProgramStopsTheStartUnchanged()
{
    QTemporaryDir dataHome;
    QCOMPARE(startOn(dataHome.path()).exitCode, 0);
    const QString applicationData = dataHome.filePath("Lamels");
    const QString file = AppDatabase::databaseFilePath(applicationData);
    // This test holds it, as another Lamels on a machine sharing the home would.
    QLockFile held(AppDatabase::lockFilePath(applicationData));
    QVERIFY(held.tryLock(0));
    const QStringList hashesBefore{hashOf(file), hashOf(file + "-wal"), hashOf(file + "-shm")};
    const QStringList filesBefore = QDir(QFileInfo(file).path()).entryList(QDir::Files);

    const Start start = startOn(dataHome.path());
    QCOMPARE(start.exitStatus, QProcess::NormalExit);
    QVERIFY(start.exitCode != 0);
    QVERIFY2(start.standardError.startsWith(
                 "Unresolved error: The notes file " + file + " is in use by " +
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName() + ", process " +
                 QString::number(QCoreApplication::applicationPid()) + " on host " +
                 QSysInfo::machineHostName() + ". It has not been changed."),
             qPrintable(start.standardError));
    QCOMPARE(QStringList({hashOf(file), hashOf(file + "-wal"), hashOf(file + "-shm")}),
             hashesBefore);
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), filesBefore);

    held.unlock();
    QCOMPARE(startOn(dataHome.path()).exitCode, 0);
}

void TestAppDatabaseShared::lockOfAnEndedRunIsTakenOver()
{
    QTemporaryDir dataHome;
    const QString lock = AppDatabase::lockFilePath(dataHome.filePath("Lamels"));
    QCOMPARE(startOn(dataHome.path()).exitCode, 0);
    // The probe ends without closing the file, as a crashed run would: its lock stays.
    QVERIFY(QFileInfo::exists(lock));

    const Start start = startOn(dataHome.path());
    QVERIFY2(start.exitCode == 0, qPrintable(start.standardError));
}

QTEST_GUILESS_MAIN(TestAppDatabaseShared)
#include "tst_appdatabaseshared.moc"
