#include "PermissionBits.h"
#include "RawConnection.h"
#include "WriteLock.h"
#include "storage/AppDatabase.h"

#include <QCryptographicHash>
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
    void linksAboveTheFileAreFollowed_data();
    void linksAboveTheFileAreFollowed();
    void linkAtTheFileIsRefused();
    void filesAreOwnerOnlyInWiderDirectories();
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

QTEST_GUILESS_MAIN(TestAppDatabaseShared)
#include "tst_appdatabaseshared.moc"
