#include "app/LamelsApp.h"

#include "app/AboutDialog.h"
#include "app/CheckForUpdatesViewModel.h"
#include "app/MainWindow.h"
#include "app/TerminationSignalHandler.h"
#include "app/UpdaterController.h"
#include "models/PanelListViewModel.h"
#include "models/UnstoredChangeRetries.h"
#include "models/UnstoredNotes.h"
#include "storage/AppDatabase.h"
#include "storage/ImpatientWrites.h"
#include "storage/LamelsLog.h"
#include "storage/UnsavedTextCopy.h"
#include "views/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

QString notesFile()
{
    return AppDatabase::databaseFilePath(AppDatabase::defaultApplicationDataDirectory());
}

QString notesFolder()
{
    return QDir::toNativeSeparators(QFileInfo(notesFile()).absolutePath());
}

} // namespace

LamelsApp::LamelsApp(const QUrl &updateFeedUrl, QObject *parent)
    : QObject(parent), m_updaterController(new UpdaterController(updateFeedUrl, version(), this)),
      m_checkForUpdatesViewModel(
          new CheckForUpdatesViewModel(*m_updaterController->updater(), this)),
      m_askQuestion([](QMessageBox &question) {
          question.exec();
          return question.clickedButton();
      }),
      m_unsavedCopy(std::make_unique<UnsavedTextCopy>(notesFile()))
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
    // Closing the last window quits: the question comes before, while it can still be shown.
    window->installEventFilter(this);
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    tellOfEarlierCopies(window);
    window->show();
    return window;
}

void LamelsApp::tellOfEarlierCopies(MainWindow *window)
{
    if (std::exchange(m_toldOfEarlierCopies, true))
        return;
    QStringList copies = UnsavedTextCopy::existingCopies(notesFile());
    if (copies.isEmpty())
        return;
    for (QString &copy : copies)
        copy = QDir::toNativeSeparators(copy);
    window->contentView()->showNotice(
        copies.size() == 1
            ? tr("Text that Lamels could not save when it ended is in %1. Copy back what you "
                 "need, then delete the file.")
                  .arg(copies.constFirst())
            : tr("Text that Lamels could not save when it ended is in %1 files: %2. Copy back "
                 "what you need, then delete them.")
                  .arg(QString::number(copies.size()), copies.join(QStringLiteral(", "))));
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
        m_aboutDialog = new AboutDialog(dialogParent());
        m_aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_aboutDialog->open();
    m_aboutDialog->raise();
}

QWidget *LamelsApp::dialogParent() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QList<MainWindow *> open = windows();
    return open.isEmpty() ? nullptr : open.constLast();
}

AboutDialog *LamelsApp::aboutDialog() const
{
    return m_aboutDialog;
}

void LamelsApp::flushPendingSaves()
{
    const QList<MainWindow *> open = windows();
    for (MainWindow *window : open)
        window->flushPendingSaves();
    // Each window also tries again what the file refused, whichever window it came from; with
    // none open, that is left to do here.
    if (open.isEmpty())
        PanelListViewModel::storeUnstoredChanges();
}

void LamelsApp::saveEverything()
{
    flushPendingSaves();
    // The windows are gone by now: a copy left while they were there names the panels as
    // they were shown.
    settleUnsaved(CopyWriting::whenNoneYet);
    foldLogIntoFile();
}

void LamelsApp::foldLogIntoFile()
{
    try {
        // The notes are in the one file once the program has ended; a file still held by
        // another program gets the log folded in by the next start instead.
        const ImpatientWrites impatient;
        AppDatabase::shared().checkpoint();
    } catch (const std::exception &error) {
        qCWarning(lamelsLog, "Could not checkpoint the database: %s", error.what());
    }
}

void LamelsApp::makeLastTry()
{
    if (!m_quitWithoutSavingChosen)
        AppDatabase::shared().dbWriter.waitForLockAgain();
    flushPendingSaves();
    settleUnsaved(CopyWriting::always);
}

void LamelsApp::settleUnsaved(CopyWriting writing)
{
    const UnstoredNotes unsaved = UnstoredChangeRetries::unstoredNotes();
    if (unsaved.isEmpty()) {
        // Stored after all: a copy left earlier in this run would only mislead.
        m_unsavedCopy->remove();
        m_exitStatus = 0;
        return;
    }
    // The user chose to quit without it: a copy was left, or its loss accepted.
    if (m_quitWithoutSavingChosen)
        return;
    m_exitStatus = EXIT_FAILURE;
    if (writing == CopyWriting::whenNoneYet && !m_unsavedCopy->path().isEmpty())
        return;
    try {
        leaveCopy(unsaved);
    } catch (const std::exception &error) {
        qCCritical(lamelsLog).noquote()
            << tr("%1 No copy of their text could be left: %2")
                   .arg(unsaved.summary(), QString::fromUtf8(error.what()));
    }
}

void LamelsApp::leaveCopy(const UnstoredNotes &unsaved)
{
    const QDateTime now = QDateTime::currentDateTime();
    m_unsavedCopy->write(unsaved.plainText(QDir::toNativeSeparators(notesFile()), now), now);
    qCCritical(lamelsLog).noquote()
        << tr("%1 A copy of their text is in %2")
               .arg(unsaved.summary(), QDir::toNativeSeparators(m_unsavedCopy->path()));
}

bool LamelsApp::mayQuit(QWidget *questionParent)
{
    QString copyFailure;
    for (;;) {
        // The user is quitting: a short lock is waited for once more, whatever came before.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        AppDatabase::shared().dbWriter.waitForLockAgain();
        flushPendingSaves();
        QGuiApplication::restoreOverrideCursor();
        const UnstoredNotes unsaved = UnstoredChangeRetries::unstoredNotes();
        if (unsaved.isEmpty())
            return true;

        QMessageBox question(QMessageBox::Warning, QCoreApplication::applicationName(),
                             unsaved.summary(), QMessageBox::NoButton, questionParent);
        question.setInformativeText(
            copyFailure.isEmpty()
                ? tr("Quit Without Saving leaves a copy of the unsaved text in the folder %1.")
                      .arg(notesFolder())
                : tr("No copy of the unsaved text could be left: %1 Quit Without Saving loses "
                     "it.")
                      .arg(copyFailure));
        QPushButton *tryAgain = question.addButton(tr("Try Again"), QMessageBox::AcceptRole);
        QPushButton *quitWithoutSaving =
            question.addButton(tr("Quit Without Saving"), QMessageBox::DestructiveRole);
        QPushButton *cancel = question.addButton(QMessageBox::Cancel);
        question.setDefaultButton(tryAgain);
        question.setEscapeButton(cancel);
        m_openQuestion = &question;
        QAbstractButton *answer = m_askQuestion(question);
        m_openQuestion = nullptr;

        if (m_endingWithoutAsking) {
            makeLastTry();
            return true;
        }
        if (answer == tryAgain)
            continue;
        if (answer != quitWithoutSaving)
            return false;
        if (!copyFailure.isEmpty()) {
            // Chosen again, knowing that the text is lost.
            m_quitWithoutSavingChosen = true;
            return true;
        }
        try {
            leaveCopy(unsaved);
        } catch (const std::exception &error) {
            copyFailure = QString::fromUtf8(error.what()) + QLatin1Char('.');
            continue;
        }
        m_quitWithoutSavingChosen = true;
        return true;
    }
}

void LamelsApp::quit()
{
    if (!mayQuit(dialogParent()))
        return;
    m_quitConfirmed = true;
    QCoreApplication::quit();
}

void LamelsApp::quitWithoutAsking()
{
    m_endingWithoutAsking = true;
    // Its answer is not waited for: the asking makes the last try and goes on to end.
    if (m_openQuestion) {
        m_openQuestion->reject();
        return;
    }
    makeLastTry();
    QCoreApplication::quit();
}

void LamelsApp::setQuestionAsker(QuestionAsker asker)
{
    m_askQuestion = std::move(asker);
}

bool LamelsApp::isLastWindow(const QWidget *window) const
{
    const QList<MainWindow *> open = windows();
    return std::none_of(open.cbegin(), open.cend(), [window](const MainWindow *other) {
        return other != window && other->isVisible();
    });
}

bool LamelsApp::eventFilter(QObject *watched, QEvent *event)
{
    // Quitting closes every window, too: the question has been asked by then, or is not to
    // be asked.
    const bool quitDecided = m_quitConfirmed || m_endingWithoutAsking;
    if (event->type() == QEvent::Close && !quitDecided) {
        auto *window = qobject_cast<MainWindow *>(watched);
        if (window && isLastWindow(window)) {
            if (!mayQuit(window)) {
                event->ignore();
                return true;
            }
            m_quitConfirmed = true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LamelsApp::commitData(QSessionManager &)
{
    // The program may be ended right after this, without quitting.
    makeLastTry();
    foldLogIntoFile();
}
