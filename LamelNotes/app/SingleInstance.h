#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps one process per user and data directory running the application. The first start
// owns the instance and serves a local socket in the user's private runtime directory; a
// later start finds it there and asks the owner to come forward.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        owner,             // this process runs the application
        secondStart,       // the owner was asked to come forward; this process may end
        ownerNotAnswering, // another process holds the instance but does not serve it
        unguarded,         // no private place for the socket: runs without the guard
    };

    // key names the instance (keyFor); directory holds its socket and lock file and must be
    // private to the user.
    explicit SingleInstance(const QString &key, const QString &directory = runtimeDirectory(),
                            QObject *parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // Derived from the user and the data directory, so each pair is an instance of its own.
    static QString keyFor(const QString &dataDirectory);
    // The user's runtime directory (XDG_RUNTIME_DIR), owner-only; empty when there is none.
    static QString runtimeDirectory();

    // Asks a running owner to come forward, or else becomes the owner, taking over a socket
    // that a crashed run left behind. A process that holds the instance but is still starting
    // gets ownerStartupGrace to begin serving.
    Role claim(std::chrono::milliseconds ownerStartupGrace = std::chrono::seconds(5));

    QString socketPath() const { return m_socketPath; }
    QString errorString() const { return m_errorString; }

signals:
    // A later start asked this owner to show a window.
    void activationRequested();

private:
    bool askOwnerToComeForward();
    bool serve();
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    QString m_errorString;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
