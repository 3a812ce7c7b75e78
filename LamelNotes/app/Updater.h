#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// What one update check found.
struct UpdateCheckResult
{
    enum class Outcome { updateAvailable, upToDate, failed, notConfigured };

    Outcome outcome = Outcome::failed;
    QString latestVersion;    // as the feed states it
    QUrl pageUrl;             // where the newer version can be had
    QString errorDescription; // why the check failed
};

// Looks for a newer release in a small JSON feed, {"version": "x.y.z", "url": "https://..."},
// read from an address fixed when the program was built. It only reads the feed and reports
// what it found; it never downloads or runs anything.
class Updater : public QObject
{
    Q_OBJECT

public:
    // However the server behaves, a check ends within this time.
    static constexpr std::chrono::milliseconds defaultCheckDeadline = std::chrono::seconds(30);

    // An empty feedUrl makes a build whose updates come from the system's package manager.
    Updater(const QUrl &feedUrl, const QString &currentVersion,
            std::chrono::milliseconds checkDeadline = defaultCheckDeadline,
            QObject *parent = nullptr);
    ~Updater() override;
    Q_DISABLE_COPY_MOVE(Updater)

    QString currentVersion() const { return m_currentVersion; }

    // True once started and while no check runs.
    bool canCheckForUpdates() const;
    void start();
    // Starts a check; its result arrives through checkFinished. Ignored while one runs.
    void checkForUpdates();

    // https anywhere; plain http only to this machine, which is what tests serve.
    static bool isAllowedFeedUrl(const QUrl &url);

signals:
    void canCheckForUpdatesChanged(bool canCheckForUpdates);
    void checkFinished(const UpdateCheckResult &result);

private:
    void setChecking(bool checking);
    void finish(const UpdateCheckResult &result);
    void onReplyFinished();
    UpdateCheckResult resultForFeed(const QByteArray &feed) const;

    QUrl m_feedUrl;
    QString m_currentVersion;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline;
    bool m_started = false;
    bool m_checking = false;
};
