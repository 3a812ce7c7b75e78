#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

const QByteArray activationRequest = "activate\n";
constexpr int socketWaitMilliseconds = 1000;

} // namespace

SingleInstance::SingleInstance(const QString &key, const QString &directory, QObject *parent)
    : QObject(parent)
{
    if (!directory.isEmpty()) {
        m_socketPath = QDir(directory).filePath(key);
        m_lockPath = m_socketPath + QStringLiteral(".lock");
    }
}

SingleInstance::~SingleInstance()
{
    // The server removes its socket file when it closes; the lock goes last.
    delete m_server;
    m_lock.reset();
}

QString SingleInstance::keyFor(const QString &dataDirectory)
{
    const QString identity = QStringLiteral("%1\n%2").arg(
        QString::number(::getuid()), QDir::cleanPath(QFileInfo(dataDirectory).absoluteFilePath()));
    const QByteArray digest =
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("lamels-") + QString::fromLatin1(digest.left(16));
}

QString SingleInstance::runtimeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Role SingleInstance::claim(std::chrono::milliseconds ownerStartupGrace)
{
    const QFileInfo directory(QFileInfo(m_socketPath).path());
    constexpr auto othersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                  QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (m_socketPath.isEmpty() || !directory.isDir() || directory.ownerId() != ::getuid() ||
        (directory.permissions() & othersAccess)) {
        m_errorString = tr("No private runtime directory for the instance socket (%1).")
                            .arg(directory.filePath());
        return Role::unguarded;
    }

    const QDeadlineTimer deadline(ownerStartupGrace);
    for (;;) {
        if (askOwnerToComeForward())
            return Role::secondStart;

        // Nobody answered. Whoever holds the lock owns the instance; a lock left by a crashed
        // run is stale and taken over together with its socket.
        if (!m_lock) {
            m_lock = std::make_unique<QLockFile>(m_lockPath);
            // Only a dead holder makes the lock stale, however long the owner has run.
            m_lock->setStaleLockTime(0);
        }
        if (m_lock->tryLock(0))
            return serve() ? Role::owner : Role::unguarded;
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_errorString = tr("Cannot create the instance lock %1.").arg(m_lockPath);
            return Role::unguarded;
        }
        if (deadline.hasExpired()) {
            m_errorString = tr("Lamels is already running but does not answer.");
            return Role::ownerNotAnswering;
        }
        // The owner may be between taking the lock and listening.
        QThread::msleep(50);
    }
}

bool SingleInstance::askOwnerToComeForward()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(socketWaitMilliseconds))
        return false;
    socket.write(activationRequest);
    const bool sent = socket.waitForBytesWritten(socketWaitMilliseconds);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::serve()
{
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A stale socket or file was removed above; a directory cannot be.
        const QString reason = QFileInfo(m_socketPath).isDir() ? tr("a directory is in the way")
                                                               : m_server->errorString();
        m_errorString = tr("Cannot listen on the instance socket %1 (%2), so a later start "
                           "cannot bring this one forward.")
                            .arg(m_socketPath, reason);
        delete m_server;
        m_server = nullptr;
        m_lock->unlock();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this,
                    [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
    return true;
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // A request is one short line; anything longer is not ours.
        if (socket->bytesAvailable() > activationRequest.size())
            socket->abort();
        return;
    }
    if (socket->readLine(activationRequest.size() + 1) == activationRequest)
        emit activationRequested();
    socket->disconnectFromServer();
}
