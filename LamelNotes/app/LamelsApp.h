#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class AboutDialog;
class CheckForUpdatesViewModel;
class MainWindow;
class QSessionManager;
class TerminationSignalHandler;
class UpdaterController;

// The application: its one updater controller and update model, and its windows. Every way
// of quitting writes what is still pending and folds the write-ahead log into the database
// file before the process ends.
class LamelsApp : public QObject
{
    Q_OBJECT

public:
    // Needs the QApplication; makes the updater controller and starts its updater.
    explicit LamelsApp(const QUrl &updateFeedUrl = buildUpdateFeedUrl(), QObject *parent = nullptr);
    ~LamelsApp() override;
    Q_DISABLE_COPY_MOVE(LamelsApp)

    // Names the program to Qt and the desktop: its name (and with it the data directory), its
    // version, its desktop entry and its windows' icon. Needs the QApplication.
    static void setUpIdentity();
    static QString version();
    // What the program is, in one line.
    static QString description();
    // The feed address this program was built with; empty when its updates come from the
    // system's package manager.
    static QUrl buildUpdateFeedUrl();
    // Shows a fatal start-up message in a dialog where there is a screen to show it on.
    static void reportFatalError(const QString &message,
                                 TerminationSignalHandler *terminationSignals);
    // The dialog of reportFatalError, on any platform. A termination signal closes it as
    // the user would: logging out must not wait for someone to answer it.
    static void showFatalErrorDialog(const QString &message,
                                     TerminationSignalHandler *terminationSignals);

    UpdaterController &updaterController() const { return *m_updaterController; }
    CheckForUpdatesViewModel &checkForUpdatesViewModel() const
    {
        return *m_checkForUpdatesViewModel;
    }

    QList<MainWindow *> windows() const;
    MainWindow *openWindow();
    // Raises the most recently used window, opening one when there is none.
    void bringForward();
    void showAbout();
    AboutDialog *aboutDialog() const;

    // Writes every window's pending text.
    void flushPendingSaves();
    // flushPendingSaves, then the write-ahead log into the database file.
    void saveEverything();
    void quit();

private:
    void commitData(QSessionManager &manager);

    UpdaterController *m_updaterController;
    CheckForUpdatesViewModel *m_checkForUpdatesViewModel;
    QList<QPointer<MainWindow>> m_windows;
    QPointer<AboutDialog> m_aboutDialog;
};
