#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class AboutDialog;
class CheckForUpdatesViewModel;
class MainWindow;
class QAbstractButton;
class QMessageBox;
class QSessionManager;
class TerminationSignalHandler;
class UnsavedTextCopy;
class UnstoredNotes;
class UpdaterController;

// The application: its one updater controller and update model, and its windows. Every way
// of quitting writes what is still pending and folds the write-ahead log into the database
// file before the process ends. Text that the file refuses is not dropped: quitting asks the
// user first, and an end that cannot wait for anyone leaves a copy of it beside the notes
// file, which the next start tells of.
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
    // As the program ends: writes what is pending, removes a copy that the end no longer
    // needs (or leaves one when there is none yet), and folds the write-ahead log into the
    // database file.
    void saveEverything();
    // Quit from the menu: asks first when something cannot be stored (mayQuit).
    void quit();
    // A termination signal: there is nobody to ask, or no time. Makes the last try (closing
    // a question that is open), then ends.
    void quitWithoutAsking();
    // What the program ends with: 0, or a failure status when it ended without asking anyone
    // and left text that it could not store.
    int exitStatus() const { return m_exitStatus; }

    // How a question is put to the user: shows it and returns the button chosen, or null when
    // it was closed another way. Tests answer in place of a person.
    using QuestionAsker = std::function<QAbstractButton *(QMessageBox &question)>;
    void setQuestionAsker(QuestionAsker asker);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitData(QSessionManager &manager);
    // Stores what is pending and tries again what the file refused, waiting a few seconds for
    // another program's lock. When something still cannot be stored, asks whether to try
    // again, quit without saving (a copy of the text is left) or cancel. True when the program
    // may end.
    bool mayQuit(QWidget *questionParent);
    bool isLastWindow(const QWidget *window) const;
    // The active window, or else the last one opened; null when there is none.
    QWidget *dialogParent() const;
    // Stores what is pending, waiting a few seconds for another program's lock; what is still
    // refused is left as a copy, unless the user has chosen to quit without it (which left
    // one already), and the exit status says so.
    void makeLastTry();
    enum class CopyWriting { always, whenNoneYet };
    // Folds the write-ahead log into the notes file, unless another program holds it.
    void foldLogIntoFile();
    // A copy of what is still unstored, or none when all is stored, and the exit status.
    void settleUnsaved(CopyWriting writing);
    // Throws when the copy cannot be written.
    void leaveCopy(const UnstoredNotes &unsaved);
    // The copies that earlier runs left, told in the first window.
    void tellOfEarlierCopies(MainWindow *window);

    UpdaterController *m_updaterController;
    CheckForUpdatesViewModel *m_checkForUpdatesViewModel;
    QList<QPointer<MainWindow>> m_windows;
    QPointer<AboutDialog> m_aboutDialog;

    QuestionAsker m_askQuestion;
    QPointer<QMessageBox> m_openQuestion;
    std::unique_ptr<UnsavedTextCopy> m_unsavedCopy;
    bool m_quitConfirmed = false;
    bool m_quitWithoutSavingChosen = false;
    bool m_endingWithoutAsking = false;
    bool m_toldOfEarlierCopies = false;
    int m_exitStatus = 0;
};
