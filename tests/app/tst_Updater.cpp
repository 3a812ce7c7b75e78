#include "app/Updater.h"
#include "app/UpdaterController.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

Q_DECLARE_METATYPE(UpdateCheckResult::Outcome)

// How a feed server lets a check down.
enum class ServerFault { gone, dropsTheConnection, neverAnswers, tricklesForever };
Q_DECLARE_METATYPE(ServerFault)

namespace {

// An HTTP server on 127.0.0.1 that answers each path with a canned response. While held,
// it keeps requests waiting until released; a dropping server closes without answering; a
// trickling one sends a header and then one byte of the body now and then.
class LocalFeedServer
{
public:
    LocalFeedServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QUrl url(const QString &path = QStringLiteral("/feed.json")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void answer(const QString &path, int status, const QByteArray &body,
                const QByteArray &extraHeaders = {})
    {
        m_responses.insert(path, QByteArray("HTTP/1.1 ") + QByteArray::number(status) +
                                     " Canned\r\nContent-Type: application/json\r\n" +
                                     extraHeaders +
                                     "Content-Length: " + QByteArray::number(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body);
    }
    void answerFeed(const QByteArray &body) { answer(QStringLiteral("/feed.json"), 200, body); }

    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        for (const auto &[socket, path] : std::as_const(m_waiting))
            if (socket)
                respond(socket, path);
        m_waiting.clear();
    }
    void dropConnections() { m_dropping = true; }
    void trickle() { m_trickling = true; }
    int requestCount() const { return m_requestCount; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->property("request").isNull())
                    return;
                QByteArray request = socket->property("buffer").toByteArray() + socket->readAll();
                socket->setProperty("buffer", request);
                if (!request.contains("\r\n\r\n"))
                    return;
                const QString path = QString::fromLatin1(request.split(' ').value(1));
                socket->setProperty("request", path);
                ++m_requestCount;
                if (m_dropping)
                    socket->abort();
                else if (m_trickling)
                    startTrickle(socket);
                else if (m_holding)
                    m_waiting.append({socket, path});
                else
                    respond(socket, path);
            });
        }
    }

    void respond(QTcpSocket *socket, const QString &path)
    {
        socket->write(m_responses.value(
            path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        socket->disconnectFromHost();
    }

    // A byte every 200 ms of a body that would take 200 s; ended by the test long before.
    void startTrickle(QTcpSocket *socket)
    {
        constexpr int bodySize = 1000;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(bodySize) + "\r\n\r\n");
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent = 0]() mutable {
            socket->write(" ");
            if (++sent == bodySize - 1)
                drip->stop();
        });
        drip->start(200);
    }

    QTcpServer m_server;
    QHash<QString, QByteArray> m_responses;
    QList<std::pair<QPointer<QTcpSocket>, QString>> m_waiting;
    bool m_holding = false;
    bool m_dropping = false;
    bool m_trickling = false;
    int m_requestCount = 0;
};

QList<bool> flagValues(const QSignalSpy &spy)
{
    QList<bool> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toBool());
    return values;
}

UpdateCheckResult waitForResult(QSignalSpy &finished)
{
    if (finished.isEmpty() && !finished.wait(20000))
        return {UpdateCheckResult::Outcome::failed, {}, {}, QStringLiteral("no result")};
    return finished.constFirst().at(0).value<UpdateCheckResult>();
}

const QByteArray newerFeed = R"({"version": "2.0.0", "url": "https://example.org/lamels"})";

} // namespace

class tst_Updater : public QObject
{
    Q_OBJECT

private slots:
    void feedAddresses_data();
    void feedAddresses();
    void startingAllowsChecks();
    void checkResult_data();
    void checkResult();
    void serverFails_data();
    void serverFails();
    void redirects_data();
    void redirects();
    void oneCheckAtATime();
    void buildWithoutFeed();
    void resultDialog_data();
    void resultDialog();
    void downloadPageOpensFromDialog();
};

void tst_Updater::feedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://example.org/lamels/feed.json" << true;
    QTest::newRow("http elsewhere") << "http://example.org/feed.json" << false;
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080/feed.json" << true;
    QTest::newRow("http to IPv6 loopback") << "http://[::1]:8080/feed.json" << true;
    QTest::newRow("http to a name") << "http://localhost/feed.json" << false;
    QTest::newRow("http to a private address") << "http://192.168.1.1/feed.json" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://example.org/feed.json" << false;
    QTest::newRow("no host") << "https:///feed.json" << false;
}

void tst_Updater::feedAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(Updater::isAllowedFeedUrl(QUrl(address)), allowed);
}

void tst_Updater::startingAllowsChecks()
{
    LocalFeedServer server;
    Updater updater(server.url(), QStringLiteral("1.0.0"));
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    QVERIFY(!updater.canCheckForUpdates());

    // Before it is started, asking for a check does nothing.
    updater.checkForUpdates();
    QTest::qWait(50);
    QCOMPARE(server.requestCount(), 0);

    updater.start();
    QVERIFY(updater.canCheckForUpdates());
    QCOMPARE(flagValues(flag), QList<bool>{true});
}

void tst_Updater::checkResult_data()
{
    QTest::addColumn<QString>("currentVersion");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<UpdateCheckResult::Outcome>("outcome");

    using Outcome = UpdateCheckResult::Outcome;
    QTest::newRow("newer version") << "1.4.2" << 200 << newerFeed << Outcome::updateAvailable;
    QTest::newRow("same version") << "2.0.0" << 200 << newerFeed << Outcome::upToDate;
    QTest::newRow("same version, fewer digits") << "2" << 200 << newerFeed << Outcome::upToDate;
    QTest::newRow("older version") << "2.1.0" << 200 << newerFeed << Outcome::upToDate;
    QTest::newRow("numbers, not text")
        << "1.9.0" << 200 << QByteArray(R"({"version": "1.10.0", "url": "https://e.org/"})")
        << Outcome::updateAvailable;
    QTest::newRow("not JSON") << "1.0.0" << 200 << QByteArray("<html>moved</html>")
                              << Outcome::failed;
    QTest::newRow("empty body") << "1.0.0" << 200 << QByteArray() << Outcome::failed;
    QTest::newRow("array") << "1.0.0" << 200 << QByteArray(R"(["2.0.0"])") << Outcome::failed;
    QTest::newRow("no version") << "1.0.0" << 200 << QByteArray(R"({"url": "https://e.org/"})")
                                << Outcome::failed;
    QTest::newRow("version as number")
        << "1.0.0" << 200 << QByteArray(R"({"version": 2, "url": "https://e.org/"})")
        << Outcome::failed;
    QTest::newRow("version with suffix")
        << "1.0.0" << 200 << QByteArray(R"({"version": "2.0.0-rc1", "url": "https://e.org/"})")
        << Outcome::failed;
    QTest::newRow("no page") << "1.0.0" << 200 << QByteArray(R"({"version": "2.0.0"})")
                             << Outcome::failed;
    QTest::newRow("page not https")
        << "1.0.0" << 200 << QByteArray(R"({"version": "2.0.0", "url": "http://e.org/"})")
        << Outcome::failed;
    QTest::newRow("page to run") << "1.0.0" << 200
                                 << QByteArray(R"({"version": "2.0.0", "url": "file:///bin/sh"})")
                                 << Outcome::failed;
    QTest::newRow("too large") << "1.0.0" << 200
                               << QByteArray(
                                      R"({"version": "2.0.0", "url": "https://e.org/", "x": ")") +
                                      QByteArray(200 * 1024, 'x') + "\"}"
                               << Outcome::failed;
    QTest::newRow("not found") << "1.0.0" << 404 << newerFeed << Outcome::failed;
    QTest::newRow("server error") << "1.0.0" << 500 << newerFeed << Outcome::failed;
}

void tst_Updater::checkResult()
{
    QFETCH(QString, currentVersion);
    QFETCH(int, status);
    QFETCH(QByteArray, feed);
    QFETCH(UpdateCheckResult::Outcome, outcome);

    LocalFeedServer server;
    server.answer(QStringLiteral("/feed.json"), status, feed);
    Updater updater(server.url(), currentVersion);
    updater.start();
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates());
    const UpdateCheckResult result = waitForResult(finished);

    QCOMPARE(result.outcome, outcome);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(flagValues(flag), (QList<bool>{false, true}));
    QVERIFY(updater.canCheckForUpdates());
    if (outcome == UpdateCheckResult::Outcome::failed) {
        QVERIFY(!result.errorDescription.isEmpty());
        QVERIFY(result.latestVersion.isEmpty());
    } else {
        QVERIFY(result.errorDescription.isEmpty());
        QVERIFY(result.pageUrl.scheme() == QLatin1String("https"));
    }
}

void tst_Updater::serverFails_data()
{
    QTest::addColumn<ServerFault>("fault");
    QTest::addColumn<QString>("description");
    QTest::newRow("gone") << ServerFault::gone << "refused";
    QTest::newRow("drops the connection") << ServerFault::dropsTheConnection << "closed";
    QTest::newRow("never answers") << ServerFault::neverAnswers << "did not answer in time";
    QTest::newRow("sends a byte now and then, never the end")
        << ServerFault::tricklesForever << "did not answer in time";
}

// However the server fails, the check ends (by its deadline at the latest) with a message,
// and the next check may start.
void tst_Updater::serverFails()
{
    QFETCH(ServerFault, fault);
    QFETCH(QString, description);

    std::optional<LocalFeedServer> server(std::in_place);
    server->answerFeed(newerFeed);
    const QUrl address = server->url();
    switch (fault) {
    case ServerFault::gone:
        server.reset();
        break;
    case ServerFault::dropsTheConnection:
        server->dropConnections();
        break;
    case ServerFault::neverAnswers:
        server->hold();
        break;
    case ServerFault::tricklesForever:
        server->trickle();
        break;
    }
    Updater updater(address, QStringLiteral("1.0.0"), std::chrono::milliseconds(1000));
    updater.start();
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkForUpdates();
    const UpdateCheckResult result = waitForResult(finished);

    QCOMPARE(result.outcome, UpdateCheckResult::Outcome::failed);
    QVERIFY2(result.errorDescription.contains(description, Qt::CaseInsensitive),
             qPrintable(result.errorDescription));
    QCOMPARE(flagValues(flag), (QList<bool>{false, true}));
    QVERIFY(updater.canCheckForUpdates());
}

void tst_Updater::redirects_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<UpdateCheckResult::Outcome>("outcome");
    // {port} stands for the test server's port.
    QTest::newRow("to loopback") << "http://127.0.0.1:{port}/moved.json"
                                 << UpdateCheckResult::Outcome::updateAvailable;
    QTest::newRow("to plain http elsewhere")
        << "http://192.0.2.1:{port}/moved.json" << UpdateCheckResult::Outcome::failed;
}

void tst_Updater::redirects()
{
    QFETCH(QString, target);
    QFETCH(UpdateCheckResult::Outcome, outcome);

    LocalFeedServer server;
    target.replace(QLatin1String("{port}"), QString::number(server.url().port()));
    server.answer(QStringLiteral("/feed.json"), 302, {}, "Location: " + target.toLatin1() + "\r\n");
    server.answer(QStringLiteral("/moved.json"), 200, newerFeed);
    Updater updater(server.url(), QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkForUpdates();
    const UpdateCheckResult result = waitForResult(finished);

    QCOMPARE(result.outcome, outcome);
    if (outcome == UpdateCheckResult::Outcome::failed)
        QVERIFY2(result.errorDescription.contains(QLatin1String("not secure")),
                 qPrintable(result.errorDescription));
}

void tst_Updater::oneCheckAtATime()
{
    LocalFeedServer server;
    server.answerFeed(newerFeed);
    server.hold();
    Updater updater(server.url(), QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkForUpdates();
    QTRY_COMPARE(server.requestCount(), 1);
    updater.checkForUpdates();
    QTest::qWait(100);
    QVERIFY(!updater.canCheckForUpdates());
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(finished.size(), 0);

    server.release();
    QCOMPARE(waitForResult(finished).outcome, UpdateCheckResult::Outcome::updateAvailable);
    QCOMPARE(flagValues(flag), (QList<bool>{false, true}));

    // And the next one runs again.
    updater.checkForUpdates();
    QTRY_COMPARE(server.requestCount(), 2);
    server.release();
    QTRY_COMPARE(finished.size(), 2);
}

void tst_Updater::buildWithoutFeed()
{
    Updater updater(QUrl(), QStringLiteral("1.0.0"));
    updater.start();
    QSignalSpy flag(&updater, &Updater::canCheckForUpdatesChanged);
    QSignalSpy finished(&updater, &Updater::checkFinished);

    updater.checkForUpdates();
    QVERIFY(!updater.canCheckForUpdates());
    QCOMPARE(waitForResult(finished).outcome, UpdateCheckResult::Outcome::notConfigured);
    QCOMPARE(flagValues(flag), (QList<bool>{false, true}));
}

void tst_Updater::resultDialog_data()
{
    QTest::addColumn<bool>("withFeed");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("informativeText");

    QTest::newRow("newer version") << true << newerFeed << "Lamels 2.0.0 is available."
                                   << "You have version 1.0.0";
    QTest::newRow("up to date") << true
                                << QByteArray(R"({"version": "1.0.0", "url": "https://e.org/"})")
                                << "You're up to date."
                                << "Lamels 1.0.0 is the newest version.";
    QTest::newRow("malformed feed")
        << true << QByteArray("{") << "Lamels could not check for updates."
        << "The update feed could not be read";
    QTest::newRow("no feed in this build")
        << false << QByteArray() << "Updates come from your system's package manager."
        << "package manager installs new versions";
}

void tst_Updater::resultDialog()
{
    QFETCH(bool, withFeed);
    QFETCH(QByteArray, feed);
    QFETCH(QString, text);
    QFETCH(QString, informativeText);

    LocalFeedServer server;
    server.answerFeed(feed);
    UpdaterController controller(withFeed ? server.url() : QUrl(), QStringLiteral("1.0.0"));
    controller.setUrlOpener([](const QUrl &) {});
    QVERIFY(controller.updater()->canCheckForUpdates());
    QVERIFY(!controller.resultDialog());

    controller.updater()->checkForUpdates();
    QTRY_VERIFY(controller.resultDialog());
    QMessageBox *dialog = controller.resultDialog();
    QCOMPARE(dialog->text(), text);
    QVERIFY2(dialog->informativeText().contains(informativeText),
             qPrintable(dialog->informativeText()));
    QTRY_VERIFY(dialog->isVisible());

    // Answering it closes it; the next check may start.
    dialog->buttons().constLast()->click();
    QTRY_VERIFY(!controller.resultDialog());
    QVERIFY(controller.updater()->canCheckForUpdates());
}

void tst_Updater::downloadPageOpensFromDialog()
{
    LocalFeedServer server;
    server.answerFeed(newerFeed);
    UpdaterController controller(server.url(), QStringLiteral("1.0.0"));
    QList<QUrl> opened;
    controller.setUrlOpener([&opened](const QUrl &url) { opened.append(url); });

    controller.updater()->checkForUpdates();
    QTRY_VERIFY(controller.resultDialog());
    QAbstractButton *openButton = nullptr;
    for (QAbstractButton *button : controller.resultDialog()->buttons())
        if (button->text() == QLatin1String("Open Download Page"))
            openButton = button;
    QVERIFY(openButton);
    openButton->click();

    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/lamels"))});
    QTRY_VERIFY(!controller.resultDialog());
}

QTEST_MAIN(tst_Updater)
#include "tst_Updater.moc"
