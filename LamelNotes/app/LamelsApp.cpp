#include "app/LamelsApp.h"

#include "app/AboutDialog.h"
#include "app/CheckForUpdatesViewModel.h"
#include "app/MainWindow.h"
#include "app/TerminationSignalHandler.h"
#include "app/UpdaterController.h"
#include "models/PanelListViewModel.h"
#include "storage/AppDatabase.h"
#include "storage/LamelsLog.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>
#include <QWindow>

#include <exception>

LamelsApp::LamelsApp(const QUrl &updateFeedUrl, QObject *parent)
    : QObject(parent), m_updaterController(new UpdaterController(updateFeedUrl, version(), this)),
      m_checkForUpdatesViewModel(
          new CheckForUpdatesViewModel(*m_updaterController->updater(), this))
{
    // Whatever ends the event loop (Quit, the last window closed, a termination signal)
    // passes here before the process ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LamelsApp::saveEverything);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &LamelsApp::commitData);
    // Every window shows the same lists, but text still waiting for its second is only in the
    // editor it was typed into: it is stored as the user turns to another window, so that
    // window shows it and the user goes on from it, never from the text before.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &LamelsApp::flushPendingSaves);
}

LamelsApp::~LamelsApp()
{
    for (const QPointer<MainWindow> &window : std::as_const(m_windows))
        delete window.data();
}

void LamelsApp::setUpIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Lamels"));
    QApplication::setApplicationVersion(version());
    // The desktop matches windows to the desktop entry (and so to its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(LAMELS_APPLICATION_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" LAMELS_APPLICATION_ID ".svg")));
}

QString LamelsApp::version()
{
    return QStringLiteral(LAMELS_VERSION);
}

QString LamelsApp::description()
{
    return tr("Plain-text notes in side-by-side columns.");
}

QUrl LamelsApp::buildUpdateFeedUrl()
{
    return QUrl(QStringLiteral(LAMELS_UPDATE_FEED_URL));
}

void LamelsApp::reportFatalError(const QString &message,
                                 TerminationSignalHandler *terminationSignals)
{
    // Without a screen there is nobody to answer a dialog; stderr has the message already.
    const QString platform = QGuiApplication::platformName();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    showFatalErrorDialog(message, terminationSignals);
}

void LamelsApp::showFatalErrorDialog(const QString &message,
                                     TerminationSignalHandler *terminationSignals)
{
    QMessageBox dialog(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                       QMessageBox::Ok);
    if (terminationSignals)
        connect(terminationSignals, &TerminationSignalHandler::terminationRequested, &dialog,
                &QMessageBox::reject);
    dialog.exec();
}

QList<MainWindow *> LamelsApp::windows() const
{
    QList<MainWindow *> open;
    for (const QPointer<MainWindow> &window : m_windows)
        if (window)
            open.append(window);
    return open;
}

MainWindow *LamelsApp::openWindow()
{
    // The new window reads what has been typed so far, as the open ones show it.
    flushPendingSaves();
    auto *window = new MainWindow(*m_checkForUpdatesViewModel, *m_updaterController->updater());
    connect(window, &MainWindow::newWindowRequested, this, &LamelsApp::openWindow);
    connect(window, &MainWindow::quitRequested, this, &LamelsApp::quit);
    connect(window, &MainWindow::aboutRequested, this, &LamelsApp::showAbout);
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    window->show();
    return window;
}

void LamelsApp::bringForward()
{
    MainWindow *window = qobject_cast<MainWindow *>(QApplication::activeWindow());
    if (!window) {
        const QList<MainWindow *> open = windows();
        window = open.isEmpty() ? openWindow() : open.constLast();
    }
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void LamelsApp::showAbout()
{
    if (!m_aboutDialog) {
        QWidget *parent = QApplication::activeWindow();
        if (!parent && !windows().isEmpty())
            parent = windows().constLast();
        m_aboutDialog = new AboutDialog(parent);
        m_aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_aboutDialog->open();
    m_aboutDialog->raise();
}

AboutDialog *LamelsApp::aboutDialog() const
{
    return m_aboutDialog;
}

void LamelsApp::flushPendingSaves()
{
    for (MainWindow *window : windows())
        window->flushPendingSaves();
    // Also what the file refused in windows closed since.
    PanelListViewModel::storeUnstoredChanges();
}

void LamelsApp::saveEverything()
{
    flushPendingSaves();
    try {
        // The notes are in the one file once the program has ended.
        AppDatabase::shared().checkpoint();
    } catch (const std::exception &error) {
        qCWarning(lamelsLog, "Could not checkpoint the database: %s", error.what());
    }
}

void LamelsApp::quit()
{
    flushPendingSaves();
    QCoreApplication::quit();
}

void LamelsApp::commitData(QSessionManager &)
{
    saveEverything();
}
