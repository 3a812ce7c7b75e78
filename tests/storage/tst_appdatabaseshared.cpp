#include "PermissionBits.h"
#include "RawConnection.h"
#include "WriteLock.h"
#include "storage/AppDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    void foreignFileStopsTheStartUnchanged_data();
    void foreignFileStopsTheStartUnchanged();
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

void TestAppDatabaseShared::foreignFileStopsTheStartUnchanged_data()
{
    QTest::addColumn<QString>("foreignFile"); // relative to the data home
    QTest::addColumn<QByteArray>("contents");

    QByteArray randomBytes(8192, Qt::Uninitialized);
    QRandomGenerator generator(20250305);
    for (char &byte : randomBytes)
        byte = char(generator.bounded(256));
    QByteArray damagedHeader = QByteArray("SQLite format 3", 16) + randomBytes.left(4080);

    QTest::newRow("plain file named Database") << "Lamels/Database" << QByteArray("my notes\n");
    QTest::newRow("db.sqlite of text")
        << "Lamels/Database/db.sqlite"
        << QByteArray("Shopping list\n- milk\n- bread\n").repeated(40);
    QTest::newRow("db.sqlite of random bytes") << "Lamels/Database/db.sqlite" << randomBytes;
    QTest::newRow("db.sqlite with a damaged header")
        << "Lamels/Database/db.sqlite" << damagedHeader;
}

void TestAppDatabaseShared::foreignFileStopsTheStartUnchanged()
{
    QFETCH(QString, foreignFile);
    QFETCH(QByteArray, contents);
    QTemporaryDir dataHome;
    const QString path = dataHome.filePath(foreignFile);
    writeFile(path, contents);
    const QStringList filesBefore = QDir(QFileInfo(path).path()).entryList(QDir::Files);

    const Start start = startOn(dataHome.path());
    QCOMPARE(start.exitStatus, QProcess::NormalExit);
    QVERIFY(start.exitCode != 0);
    QVERIFY2(start.standardError.startsWith("Unresolved error: "), qPrintable(start.standardError));
    QVERIFY2(start.standardError.trimmed().size() > QString("Unresolved error: ").size(),
             "the error has no description");

    QCOMPARE(contentsOf(path), contents);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), filesBefore); // no -wal, -shm
}

QTEST_GUILESS_MAIN(TestAppDatabaseShared)
#include "tst_appdatabaseshared.moc"
