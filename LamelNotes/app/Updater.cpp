#include "app/Updater.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVersionNumber>

namespace {

// A feed is two short strings; anything much larger is not one.
constexpr qint64 maximumFeedSize = 64 * 1024;
constexpr int maximumRedirects = 5;

} // namespace

Updater::Updater(const QUrl &feedUrl, const QString &currentVersion,
                 std::chrono::milliseconds checkDeadline, QObject *parent)
    : QObject(parent), m_feedUrl(feedUrl), m_currentVersion(currentVersion),
      m_network(new QNetworkAccessManager(this)), m_deadline(new QTimer(this))
{
    // Over the whole check: a server that trickles a byte now and then keeps a transfer
    // timeout from ever firing.
    m_deadline->setSingleShot(true);
    m_deadline->setInterval(checkDeadline);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_reply->setProperty("refusal",
                             tr("The update server did not answer in time. Try again later."));
        m_reply->abort();
    });
}

Updater::~Updater()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool Updater::canCheckForUpdates() const
{
    return m_started && !m_checking;
}

void Updater::start()
{
    if (m_started)
        return;
    m_started = true;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
}

bool Updater::isAllowedFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    // Only a literal loopback address: a name could resolve anywhere.
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void Updater::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    setChecking(true);

    // Results always arrive from the event loop, so a caller sees the flag go false first.
    auto finishLater = [this](UpdateCheckResult result) {
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    };
    if (m_feedUrl.isEmpty()) {
        finishLater({UpdateCheckResult::Outcome::notConfigured, {}, {}, {}});
        return;
    }
    if (!isAllowedFeedUrl(m_feedUrl)) {
        finishLater({UpdateCheckResult::Outcome::failed,
                     {},
                     {},
                     tr("The update address %1 is not a secure (https) address.")
                         .arg(m_feedUrl.toDisplayString())});
        return;
    }

    QNetworkRequest request(m_feedUrl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Lamels/%1").arg(m_currentVersion));

    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl &target) {
        if (isAllowedFeedUrl(target)) {
            emit reply->redirectAllowed();
        } else {
            reply->setProperty("refusal", tr("The update server redirected to an address that "
                                             "is not secure: %1")
                                              .arg(target.toDisplayString()));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maximumFeedSize || total > maximumFeedSize) {
            reply->setProperty("refusal", tr("The update feed is too large."));
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &Updater::onReplyFinished);
    m_deadline->start();
}

void Updater::onReplyFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    m_deadline->stop();
    reply->deleteLater();

    const QString refusal = reply->property("refusal").toString();
    if (!refusal.isEmpty())
        finish({UpdateCheckResult::Outcome::failed, {}, {}, refusal});
    else if (reply->error() != QNetworkReply::NoError)
        finish({UpdateCheckResult::Outcome::failed, {}, {}, reply->errorString()});
    else
        finish(resultForFeed(reply->read(maximumFeedSize + 1)));
}

UpdateCheckResult Updater::resultForFeed(const QByteArray &feed) const
{
    auto failure = [](const QString &description) {
        return UpdateCheckResult{UpdateCheckResult::Outcome::failed, {}, {}, description};
    };
    if (feed.size() > maximumFeedSize)
        return failure(tr("The update feed is too large."));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(tr("The update feed could not be read: %1").arg(parseError.errorString()));
    if (!document.isObject())
        return failure(tr("The update feed could not be read: it holds no object."));

    const QJsonObject object = document.object();
    const QString versionText = object.value(QLatin1String("version")).toString().trimmed();
    qsizetype suffixIndex = 0;
    const QVersionNumber latest = QVersionNumber::fromString(versionText, &suffixIndex);
    if (latest.isNull() || suffixIndex != versionText.size())
        return failure(tr("The update feed names no valid version."));

    const QUrl pageUrl(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    if (!pageUrl.isValid() || pageUrl.scheme() != QLatin1String("https") ||
        pageUrl.host().isEmpty())
        return failure(tr("The update feed gives no secure (https) download page."));

    const QVersionNumber current = QVersionNumber::fromString(m_currentVersion).normalized();
    const auto outcome = latest.normalized() > current ? UpdateCheckResult::Outcome::updateAvailable
                                                       : UpdateCheckResult::Outcome::upToDate;
    return {outcome, versionText, pageUrl, {}};
}

void Updater::setChecking(bool checking)
{
    m_checking = checking;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void Updater::finish(const UpdateCheckResult &result)
{
    setChecking(false);
    emit checkFinished(result);
}
