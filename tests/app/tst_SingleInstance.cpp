#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Role = SingleInstance::Role;

namespace {

// What a crashed run leaves behind: a socket file that nobody listens on.
bool leaveDeadSocket(const QString &path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (descriptor < 0 || encoded.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    const bool bound =
        ::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound && QFileInfo::exists(path);
}

} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void laterStartsBringTheOwnerForward();
    void nextStartOwnsAfterTheOwnerEnds();
    void deadSocketIsTakenOver();
    void eachDataDirectoryIsItsOwnInstance();
    void socketIsPrivateToTheUser();
    void lockHolderThatDoesNotServe();
    void strangeRequestsAreIgnored();
    void needsAPrivateDirectory_data();
    void needsAPrivateDirectory();
    void directoryAtTheSocketPathIsNamed();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_key;
};

void tst_SingleInstance::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    m_key = SingleInstance::keyFor(m_runtime->filePath(QStringLiteral("data")));
}

void tst_SingleInstance::laterStartsBringTheOwnerForward()
{
    SingleInstance first(m_key, m_runtime->path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), Role::owner);

    SingleInstance second(m_key, m_runtime->path());
    QCOMPARE(second.claim(), Role::secondStart);
    QTRY_COMPARE(activations.size(), 1);

    SingleInstance third(m_key, m_runtime->path());
    QCOMPARE(third.claim(), Role::secondStart);
    QTRY_COMPARE(activations.size(), 2);
}

void tst_SingleInstance::nextStartOwnsAfterTheOwnerEnds()
{
    QString socketPath;
    {
        SingleInstance first(m_key, m_runtime->path());
        QCOMPARE(first.claim(), Role::owner);
        socketPath = first.socketPath();
        QVERIFY(QFileInfo::exists(socketPath));
    }
    QVERIFY(!QFileInfo::exists(socketPath));

    SingleInstance next(m_key, m_runtime->path());
    QCOMPARE(next.claim(), Role::owner);
}

void tst_SingleInstance::deadSocketIsTakenOver()
{
    QVERIFY(leaveDeadSocket(QDir(m_runtime->path()).filePath(m_key)));

    SingleInstance first(m_key, m_runtime->path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(500ms), Role::owner);

    // It serves the socket now: a later start reaches it.
    SingleInstance second(m_key, m_runtime->path());
    QCOMPARE(second.claim(), Role::secondStart);
    QTRY_COMPARE(activations.size(), 1);
}

void tst_SingleInstance::eachDataDirectoryIsItsOwnInstance()
{
    const QString otherKey = SingleInstance::keyFor(m_runtime->filePath(QStringLiteral("other")));
    QVERIFY(otherKey != m_key);
    QCOMPARE(SingleInstance::keyFor(m_runtime->filePath(QStringLiteral("data/"))), m_key);
    QCOMPARE(SingleInstance::keyFor(m_runtime->filePath(QStringLiteral("x/../data"))), m_key);

    SingleInstance first(m_key, m_runtime->path());
    SingleInstance other(otherKey, m_runtime->path());
    QCOMPARE(first.claim(), Role::owner);
    QCOMPARE(other.claim(), Role::owner);
}

void tst_SingleInstance::socketIsPrivateToTheUser()
{
    SingleInstance first(m_key, m_runtime->path());
    QCOMPARE(first.claim(), Role::owner);
    const QFileInfo socket(first.socketPath());
    QCOMPARE(socket.ownerId(), ::getuid());
    QCOMPARE(socket.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                     QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void tst_SingleInstance::lockHolderThatDoesNotServe()
{
    // A process that holds the instance but never serves it is waited for, not replaced.
    QLockFile holder(QDir(m_runtime->path()).filePath(m_key + QStringLiteral(".lock")));
    QVERIFY(holder.tryLock(0));

    SingleInstance late(m_key, m_runtime->path());
    QCOMPARE(late.claim(300ms), Role::ownerNotAnswering);
    QVERIFY(!late.errorString().isEmpty());
    QVERIFY(!QFileInfo::exists(late.socketPath()));
}

void tst_SingleInstance::strangeRequestsAreIgnored()
{
    SingleInstance first(m_key, m_runtime->path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    QCOMPARE(first.claim(), Role::owner);

    for (const QByteArray &request : {QByteArray("quit\n"), QByteArray(4096, 'a')}) {
        QLocalSocket client;
        client.connectToServer(first.socketPath());
        QVERIFY(client.waitForConnected(1000));
        client.write(request);
        QVERIFY(client.waitForBytesWritten(1000));
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
    }
    QCOMPARE(activations.size(), 0);

    // And it still serves.
    SingleInstance second(m_key, m_runtime->path());
    QCOMPARE(second.claim(), Role::secondStart);
    QTRY_COMPARE(activations.size(), 1);
}

void tst_SingleInstance::needsAPrivateDirectory_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QFileDevice::Permissions>("permissions");
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QTest::newRow("none") << QString() << ownerOnly;
    QTest::newRow("missing") << "missing" << ownerOnly;
    QTest::newRow("others may enter")
        << "shared" << (ownerOnly | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void tst_SingleInstance::needsAPrivateDirectory()
{
    QFETCH(QString, directory);
    QFETCH(QFileDevice::Permissions, permissions);
    QString path;
    if (!directory.isEmpty()) {
        path = m_runtime->filePath(directory);
        if (directory != QLatin1String("missing")) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::setPermissions(path, permissions));
        }
    }

    SingleInstance instance(m_key, path);
    QCOMPARE(instance.claim(), Role::unguarded);
    QVERIFY(!instance.errorString().isEmpty());
}

void tst_SingleInstance::directoryAtTheSocketPathIsNamed()
{
    SingleInstance instance(m_key, m_runtime->path());
    QVERIFY(QDir().mkdir(instance.socketPath()));

    QCOMPARE(instance.claim(), Role::unguarded);
    QCOMPARE(instance.errorString(),
             "Cannot listen on the instance socket " + instance.socketPath() +
                 " (a directory is in the way), so a later start cannot bring this one forward.");
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
