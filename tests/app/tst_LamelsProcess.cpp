// Runs the built program as a user would: each test with its own data and runtime
// directories, on the offscreen platform.
#include "RawConnection.h"
#include "WriteLock.h"
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

constexpr int startTimeout = 15000;

// Every row of a query as its columns joined by '|', read through a connection of its own;
// what went wrong instead when the file cannot be read yet.
QStringList queryLines(const QString &path, const QString &sql)
{
    try {
        RawConnection raw(path);
        return raw.lines(sql);
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what())};
    }
}

// Sends the signal and waits for the program to end: its exit code when it ended by itself in
// time, -1 otherwise.
int exitCodeAfter(QProcess *process, int signalNumber)
{
    if (::kill(pid_t(process->processId()), signalNumber) != 0 ||
        !process->waitForFinished(startTimeout) || process->exitStatus() != QProcess::NormalExit)
        return -1;
    return process->exitCode();
}

QString hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file)");
    return QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

} // namespace

class tst_LamelsProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartCreatesTheDatabaseAndKeepsRunning();
    void secondStartEndsAndLeavesOne();
    void terminationSignalEndsCleanly_data();
    void terminationSignalEndsCleanly();
    void startWhileAnotherProgramHoldsTheNotes_data();
    void startWhileAnotherProgramHoldsTheNotes();
    void crashedRunIsTakenOver();
    void foreignFileEndsTheStart();
    void commandLineAnswersWithoutStarting_data();
    void commandLineAnswersWithoutStarting();
    void qtOptionsStillStartTheProgram_data();
    void qtOptionsStillStartTheProgram();
    void startFromAnotherSessionEndsWhileTheNotesAreInUse();
    void directoryAtTheSocketPathKeepsTheNotesLocked();

private:
    enum class Screen { offscreen, none };
    // runtime: the XDG_RUNTIME_DIR, inside the test's home; each session has its own.
    QProcess *start(const QStringList &arguments = {}, Screen screen = Screen::offscreen,
                    const QString &runtime = QStringLiteral("runtime"));
    QString databasePath() const;
    QStringList databaseFileHashes() const;
    qint64 instanceLockHolder() const;
    bool databaseIsReady() const;

    std::unique_ptr<QTemporaryDir> m_home;
    QList<QProcess *> m_processes;
};

void tst_LamelsProcess::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const QString &runtime : {QStringLiteral("runtime"), QStringLiteral("other-runtime")}) {
        QVERIFY(QDir(m_home->path()).mkpath(runtime));
        QVERIFY(QFile::setPermissions(m_home->filePath(runtime), QFileDevice::ReadOwner |
                                                                     QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner));
    }
}

void tst_LamelsProcess::cleanup()
{
    for (QProcess *process : std::as_const(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
        delete process;
    }
    m_processes.clear();
}

QProcess *tst_LamelsProcess::start(const QStringList &arguments, Screen screen,
                                   const QString &runtime)
{
    auto *process = new QProcess;
    m_processes.append(process);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (screen == Screen::none) {
        // As over ssh or on a console: Qt would look for a display and find none.
        for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(variable));
    }
    for (const char *variable : {"DATA", "CONFIG", "CACHE"})
        environment.insert(QStringLiteral("XDG_%1_HOME").arg(QLatin1String(variable)),
                           m_home->filePath(QString::fromLatin1(variable).toLower()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(runtime));
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(LAMELS_EXECUTABLE), arguments);
    return process;
}

QString tst_LamelsProcess::databasePath() const
{
    return m_home->filePath(QStringLiteral("data/Lamels/Database/db.sqlite"));
}

QStringList tst_LamelsProcess::databaseFileHashes() const
{
    return {hashOf(databasePath()), hashOf(databasePath() + QStringLiteral("-wal")),
            hashOf(databasePath() + QStringLiteral("-shm"))};
}

// The process id written into the instance's lock file, 0 when there is none.
qint64 tst_LamelsProcess::instanceLockHolder() const
{
    const QDir runtime(m_home->filePath(QStringLiteral("runtime")));
    const QStringList locks = runtime.entryList({QStringLiteral("*.lock")}, QDir::Files);
    QFile lock(runtime.filePath(locks.value(0)));
    if (locks.size() != 1 || !lock.open(QIODevice::ReadOnly))
        return 0;
    return lock.readLine().trimmed().toLongLong();
}

bool tst_LamelsProcess::databaseIsReady() const
{
    // Opened only once it is in write-ahead-log mode (the log exists), where a reader never
    // stands in the writer's way: a reader of the bare new file would.
    return QFileInfo::exists(databasePath() + QStringLiteral("-wal")) &&
           queryLines(databasePath(), "SELECT count(*) FROM lamel") == QStringList{"1"};
}

void tst_LamelsProcess::firstStartCreatesTheDatabaseAndKeepsRunning()
{
    QProcess *first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(databaseIsReady(), first->readAllStandardError().constData(),
                              startTimeout);

    QCOMPARE(queryLines(databasePath(), "SELECT title FROM panel"), QStringList{"Untitiled"});
    QCOMPARE(queryLines(databasePath(),
                        "SELECT quote(text) || ' ' || width || ' ' || background || ' ' || "
                        "(panelId = (SELECT id FROM panel)) FROM lamel"),
             QStringList{"'' 300 16777215 1"});
    QTest::qWait(300);
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_LamelsProcess::secondStartEndsAndLeavesOne()
{
    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);

    QProcess *second = start();
    QVERIFY(second->waitForFinished(startTimeout));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(queryLines(databasePath(), "SELECT count(*) FROM panel"), QStringList{"1"});
}

void tst_LamelsProcess::terminationSignalEndsCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGQUIT") << SIGQUIT;
}

void tst_LamelsProcess::terminationSignalEndsCleanly()
{
    QFETCH(int, signalNumber);
    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);

    QCOMPARE(exitCodeAfter(first, signalNumber), 0);

    // Everything is in the database file itself: the file was closed, so its -wal and -shm
    // went, and then its lock.
    QCOMPARE(QFileInfo(databasePath()).dir().entryList(QDir::Files | QDir::System),
             QStringList{QStringLiteral("db.sqlite")});
    QCOMPARE(queryLines(databasePath(), "PRAGMA integrity_check"), QStringList{"ok"});
    QCOMPARE(queryLines(databasePath(), "SELECT title FROM panel"), QStringList{"Untitiled"});
}

void tst_LamelsProcess::startWhileAnotherProgramHoldsTheNotes_data()
{
    QTest::addColumn<bool>("released"); // while the program runs, or only after it has ended

    QTest::newRow("the lock goes while the program runs") << true;
    QTest::newRow("SIGTERM while the lock is still held") << false;
}

// The notes do not look gone until a restart: the program loads them once the other program
// lets go. Ending meanwhile, with nothing typed, waits for nothing and leaves nothing behind.
void tst_LamelsProcess::startWhileAnotherProgramHoldsTheNotes()
{
    QFETCH(bool, released);
    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);
    QCOMPARE(exitCodeAfter(first, SIGTERM), 0);
    // No panels: the start makes the first one, as soon as the file lets it.
    {
        RawConnection raw(databasePath());
        raw.execute("DELETE FROM lamel; DELETE FROM panel");
    }

    std::optional<WriteLock> lock(std::in_place, databasePath());
    QProcess *process = start();
    QTRY_COMPARE_WITH_TIMEOUT(instanceLockHolder(), process->processId(), startTimeout);
    // Past the wait of its first load.
    QTest::qWait(4000);
    QCOMPARE(process->state(), QProcess::Running);
    QCOMPARE(queryLines(databasePath(), "SELECT count(*) FROM panel"), QStringList{"0"});
    if (released) {
        lock.reset();
        QTRY_COMPARE_WITH_TIMEOUT(queryLines(databasePath(), "SELECT title FROM panel"),
                                  QStringList{"Untitiled"}, startTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(queryLines(databasePath(), "SELECT count(*) FROM lamel"),
                                  QStringList{"1"}, startTimeout);
    }

    QElapsedTimer ending;
    ending.start();
    QCOMPARE(exitCodeAfter(process, SIGTERM), 0);
    QVERIFY2(ending.elapsed() < 10000, qPrintable(QString::number(ending.elapsed())));
    lock.reset();
    QCOMPARE(QFileInfo(databasePath()).dir().entryList({QStringLiteral("unsaved-*")}),
             QStringList());
    QCOMPARE(queryLines(databasePath(), "PRAGMA integrity_check"), QStringList{"ok"});
}

void tst_LamelsProcess::crashedRunIsTakenOver()
{
    QProcess *crashed = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);
    crashed->kill();
    QVERIFY(crashed->waitForFinished());

    // Its socket and lock are left behind; the next start takes them over and serves.
    QProcess *next = start();
    QVERIFY(next->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(instanceLockHolder(), next->processId(), startTimeout);
    QVERIFY(!next->waitForFinished(500));
    QProcess *later = start();
    QVERIFY(later->waitForFinished(startTimeout));
    QCOMPARE(later->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
}

void tst_LamelsProcess::foreignFileEndsTheStart()
{
    QVERIFY(QDir().mkpath(QFileInfo(databasePath()).path()));
    QByteArray letter;
    for (int line = 0; line < 200; ++line)
        letter += "Dear reader, this is a letter and not a database.\n";
    {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(letter);
    }

    QProcess *process = start();
    QVERIFY(process->waitForFinished(startTimeout));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QVERIFY(process->exitCode() != 0);
    const QString errors = QString::fromUtf8(process->readAllStandardError());
    QVERIFY2(errors.contains(QLatin1String("Unresolved error: ")), qPrintable(errors));

    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), letter);
}

void tst_LamelsProcess::commandLineAnswersWithoutStarting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withoutDisplay");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");

    const QString version = QStringLiteral("Lamels " LAMELS_VERSION "\n");
    const QString tryHelp = QStringLiteral("Try 'lamels --help' for more information.\n");
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "--version"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << "Usage: "
                        << "";
    QTest::newRow("--help-all lists Qt's options too")
        << QStringList{"--help-all"} << false << 0 << "--platform"
        << "";
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << "";
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << "";
    QTest::newRow("after one of Qt's options")
        << QStringList{"-platform", "offscreen", "-v"} << false << 0 << version << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << false << 2 << ""
                                    << "lamels: Unknown option 'frobnicate'.\n" + tryHelp;
    QTest::newRow("unknown option beside --version")
        << QStringList{"--version", "-x"} << false << 2 << ""
        << "lamels: Unknown option 'x'.\n" + tryHelp;
    QTest::newRow("value for an option that takes none")
        << QStringList{"--version=2"} << false << 2 << ""
        << "lamels: Unexpected value after '--version'.\n" + tryHelp;
    QTest::newRow("file name") << QStringList{"notes.txt"} << false << 2 << ""
                               << "lamels: Unexpected argument 'notes.txt'.\n" + tryHelp;
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << true << 0 << version << "";
    QTest::newRow("--help without a display") << QStringList{"--help"} << true << 0 << "--version"
                                              << "";
}

// Answers and ends at once, without a window, the notes or the one-instance guard.
void tst_LamelsProcess::commandLineAnswersWithoutStarting()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withoutDisplay);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    QProcess *process = start(arguments, withoutDisplay ? Screen::none : Screen::offscreen);
    QVERIFY2(process->waitForFinished(startTimeout), "still running");
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), exitCode);
    const QString printed = QString::fromUtf8(process->readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        QCOMPARE(printed, output);
    else
        QVERIFY2(printed.contains(output), qPrintable(printed));
    QCOMPARE(QString::fromUtf8(process->readAllStandardError()), errors);

    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral("data"))));
    QCOMPARE(QDir(m_home->filePath(QStringLiteral("runtime")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
}

void tst_LamelsProcess::qtOptionsStillStartTheProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-reverse") << QStringList{"-reverse"};
    QTest::newRow("--platform offscreen") << QStringList{"--platform", "offscreen"};
    QTest::newRow("-style Fusion") << QStringList{"-style", "Fusion"};
}

void tst_LamelsProcess::qtOptionsStillStartTheProgram()
{
    QFETCH(QStringList, arguments);
    QProcess *process = start(arguments);
    QTRY_VERIFY2_WITH_TIMEOUT(databaseIsReady(), process->readAllStandardError().constData(),
                              startTimeout);
    QCOMPARE(process->state(), QProcess::Running);
}

void tst_LamelsProcess::startFromAnotherSessionEndsWhileTheNotesAreInUse()
{
    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);
    QTest::qWait(300);
    const QStringList hashesBefore = databaseFileHashes();

    // Another runtime directory, as on another machine sharing the home: no socket to find.
    QProcess *second = start({}, Screen::offscreen, QStringLiteral("other-runtime"));
    QVERIFY(second->waitForFinished(startTimeout));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY(second->exitCode() != 0);
    const QString errors = QString::fromUtf8(second->readAllStandardError());
    QCOMPARE(errors.trimmed(), QStringLiteral("Unresolved error: The notes file %1 is in use by "
                                              "lamels, process %2 on host %3. It has not been "
                                              "changed.")
                                   .arg(databasePath(), QString::number(first->processId()),
                                        QSysInfo::machineHostName()));
    QCOMPARE(databaseFileHashes(), hashesBefore);
    QCOMPARE(first->state(), QProcess::Running);
}

void tst_LamelsProcess::directoryAtTheSocketPathKeepsTheNotesLocked()
{
    const QString socketPath =
        QDir(m_home->filePath(QStringLiteral("runtime")))
            .filePath(SingleInstance::keyFor(m_home->filePath(QStringLiteral("data/Lamels"))));
    QVERIFY(QDir().mkpath(socketPath));

    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(databaseIsReady(), startTimeout);
    QByteArray errors;
    QTRY_VERIFY2((errors += first->readAllStandardError())
                     .contains(QStringLiteral("Cannot listen on the instance socket %1 (a "
                                              "directory is in the way)")
                                   .arg(socketPath)
                                   .toUtf8()),
                 errors.constData());
    QTest::qWait(300);
    const QStringList hashesBefore = databaseFileHashes();

    QProcess *second = start();
    QVERIFY(second->waitForFinished(startTimeout));
    QVERIFY(second->exitCode() != 0);
    QVERIFY(second->readAllStandardError().contains("is in use by lamels, process " +
                                                    QByteArray::number(first->processId())));
    QCOMPARE(databaseFileHashes(), hashesBefore);
    QCOMPARE(first->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(tst_LamelsProcess)
#include "tst_LamelsProcess.moc"
