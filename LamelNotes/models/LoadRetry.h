#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// A load that failed: told in plain words, and tried again every few seconds, without waiting
// for another program's lock, until it succeeds.
class LoadRetry : public QObject
{
    Q_OBJECT

public:
    LoadRetry(std::function<void()> tryAgain, QObject *parent);

    // What to tell the user; empty while nothing failed.
    QString error() const { return m_error; }
    // A failure whose reason may pass.
    void failed(const QString &reason);
    // A failure that no later try can mend: told, not tried again.
    void failedForGood(const QString &message);
    // The load succeeded: a failure told before is over, and loaded() says so.
    void succeeded();
    // Tries again at once, if a failure is pending.
    void tryNow();

signals:
    void loaded();

private:
    std::function<void()> m_tryAgain;
    QString m_error;
    QTimer m_timer;
};
