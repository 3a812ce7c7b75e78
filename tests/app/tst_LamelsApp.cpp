#include "PermissionBits.h"
#include "RawConnection.h"
#include "StoredRows.h"
#include "WriteLock.h"
#include "app/AboutDialog.h"
#include "app/CheckForUpdatesViewModel.h"
#include "app/LamelsApp.h"
#include "app/MainWindow.h"
#include "app/TerminationSignalHandler.h"
#include "app/UpdaterController.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString notesFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/Database/db.sqlite");
}

// The plain-text copies of unsaved text beside the notes file.
QStringList unsavedCopies()
{
    const QDir folder = QFileInfo(notesFilePath()).dir();
    QStringList paths;
    for (const QString &name :
         folder.entryList({QStringLiteral("unsaved-*")}, QDir::Files | QDir::Hidden))
        paths.append(folder.filePath(name));
    return paths;
}

// Runs the application's loop until the program quits by itself, or stops it after a
// generous while: false then. The stopping timer goes with the call, so it never fires into
// a later test.
bool runUntilItQuits(int &status)
{
    bool quitByItself = true;
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, [&quitByItself] {
        quitByItself = false;
        QCoreApplication::quit();
    });
    failSafe.start(30000);
    status = QApplication::exec();
    return quitByItself;
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of every lamel, read through a connection of its own. Read-only: closing a
// writable connection would fold a log the program left behind into the file.
QStringList storedLamelTexts()
{
    RawConnection raw(notesFilePath(), RawConnection::Access::readOnly);
    return StoredRows::lamelTexts(raw);
}

QPlainTextEdit *firstLamelEditor(MainWindow *window)
{
    auto *lamel = window->contentView()->findChild<ResizableLamelView *>();
    return lamel ? lamel->textEditor() : nullptr;
}

// The first lamel's editor in the detail the window shows now (an old detail may linger a
// moment before it is deleted).
QPlainTextEdit *shownLamelEditor(MainWindow *window)
{
    LamelListView *detail = window->contentView()->detail();
    if (!detail || detail->builtCells().isEmpty())
        return nullptr;
    return detail->builtCells().constFirst()->textEditor();
}

// One row for each signal that asks the program to end, the signal named in lower case.
void addTerminationSignalRows()
{
    for (const char *name : {"SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT"})
        QTest::newRow(name) << QString::fromLatin1(name).toLower();
}

int signalNamed(const QString &name)
{
    static const QHash<QString, int> numbers{{QStringLiteral("sigterm"), SIGTERM},
                                             {QStringLiteral("sigint"), SIGINT},
                                             {QStringLiteral("sighup"), SIGHUP},
                                             {QStringLiteral("sigquit"), SIGQUIT}};
    return numbers.value(name);
}

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}

} // namespace

class tst_LamelsApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void windowHasItsMenusAndToolbar();
    void noTwoActionsShareAShortcut();
    void newPanelFromTheMenu();
    void windowsShowTheProgramsIcon();
    void aboutBoxFitsItsText();
    void contentKeepsItsMinimumSize();
    void everyWindowShowsTheSamePanels();
    void oneUpdateItemModelForAllWindows();
    void bringingForwardOpensAWindowWhenThereIsNone();
    void typedTextSurvivesAnImmediateQuit_data();
    void typedTextSurvivesAnImmediateQuit();
    void brokenPipeDoesNotEndTheProgram();
    void terminationSignalClosesTheFatalDialog();
    void typedTextSurvivesAnotherWindowShowingItsPanel_data();
    void typedTextSurvivesAnotherWindowShowingItsPanel();
    void quitWhileTextCannotBeStoredAsks_data();
    void quitWhileTextCannotBeStoredAsks();
    void terminationSignalWhileTextCannotBeStoredLeavesACopy_data();
    void terminationSignalWhileTextCannotBeStoredLeavesACopy();

private:
    // A new application that ends on a termination signal as the program does.
    void startApp(TerminationSignalHandler &terminationSignals);
    // Types into the first lamel of the window, replacing its text.
    bool typeIntoFirstLamel(MainWindow *window, const QString &text);
    // The copy holds the text under its panel's title, the next start tells of it, and
    // nothing else is left behind.
    void checkCopyIsLeftAndTold(const QString &text);
    // Nothing can be created beside the notes file until the folder's mode is given back.
    // False when the mode does not stop this process (root writes anyway).
    bool makeNotesFolderReadOnly();
    void giveBackNotesFolderMode();

    int m_notesFolderMode = -1;
    QTemporaryDir m_dataHome;
    std::unique_ptr<LamelsApp> m_app;
};

void tst_LamelsApp::initTestCase()
{
    // Also when run outside CTest, the notes go to a directory of this test's own.
    QVERIFY(m_dataHome.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
    LamelsApp::setUpIdentity();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
             m_dataHome.filePath(QStringLiteral("Lamels")));
}

void tst_LamelsApp::cleanup()
{
    giveBackNotesFolderMode();
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &copy : unsavedCopies())
        QFile::remove(copy);
}

void tst_LamelsApp::windowHasItsMenusAndToolbar()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();

    const QList<QAction *> menus = window->menuBar()->actions();
    QCOMPARE(actionTexts(menus), (QStringList{"&File", "&Help"}));
    QCOMPARE(actionTexts(menus.at(0)->menu()->actions()),
             (QStringList{"New Panel", "New Window", "--", "Close Window", "Quit"}));
    QCOMPARE(actionTexts(menus.at(1)->menu()->actions()),
             (QStringList{"About Lamels", "Check for Updates\u2026"}));
    QCOMPARE(window->newPanelAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    // The desktop's own keys first (what a KDE user chose, say), and Ctrl+N, Ctrl+W and Ctrl+Q
    // whatever the key scheme: this test's offscreen platform follows one that gives Quit none.
    const struct
    {
        QAction *action;
        QKeySequence::StandardKey standardKey;
        QKeySequence usual;
    } standardActions[] = {
        {window->newWindowAction(), QKeySequence::New, QKeySequence(QStringLiteral("Ctrl+N"))},
        {window->closeWindowAction(), QKeySequence::Close, QKeySequence(QStringLiteral("Ctrl+W"))},
        {window->quitAction(), QKeySequence::Quit, QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
    for (const auto &[action, standardKey, usual] : standardActions) {
        const QList<QKeySequence> shortcuts = action->shortcuts();
        QVERIFY2(shortcuts.contains(usual), qPrintable(action->text()));
        QCOMPARE(shortcuts.first(), QKeySequence::keyBindings(standardKey).value(0, usual));
    }

    QToolBar *toolBar = window->toolBar();
    QVERIFY(!toolBar->isMovable());
    QVERIFY(!toolBar->toggleViewAction()->isVisible());
    QVERIFY(window->contentView()->toolbarContent());
    QCOMPARE(window->contentView()->toolbarContent()->parentWidget(), toolBar);
}

// A shortcut held by two actions triggers neither: Qt reports it as ambiguous.
void tst_LamelsApp::noTwoActionsShareAShortcut()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();
    QTRY_VERIFY(window->contentView()->detail());

    QHash<QKeySequence, QString> holders;
    for (const QAction *action : window->findChildren<QAction *>()) {
        for (const QKeySequence &shortcut : action->shortcuts()) {
            QVERIFY2(
                !holders.contains(shortcut),
                qPrintable(QStringLiteral("%1 is held by \"%2\" and \"%3\"")
                               .arg(shortcut.toString(), holders.value(shortcut), action->text())));
            holders.insert(shortcut, action->text());
        }
    }
    QVERIFY(holders.contains(QKeySequence(QStringLiteral("Ctrl+Shift+N"))));
}

void tst_LamelsApp::newPanelFromTheMenu()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();
    PanelListViewModel *panels = window->contentView()->viewModel();
    const qsizetype before = panels->panels().size();

    QVERIFY(window->newPanelAction()->isEnabled());
    window->newPanelAction()->trigger();
    QCOMPARE(panels->panels().size(), before + 1);
    // The sidebar keeps its own menu with the same item.
    QCOMPARE(actionTexts(window->contentView()->sidebarMenu()->actions()),
             QStringList{"New Panel"});
}

void tst_LamelsApp::windowsShowTheProgramsIcon()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();
    const QIcon icon = window->windowIcon();
    QVERIFY(!icon.isNull());
    // Drawn, not just named: the resource is there and an SVG reader read it.
    const QImage image = icon.pixmap(QSize(48, 48)).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    QVERIFY(image.pixelColor(24, 24).alpha() > 0);
}

void tst_LamelsApp::aboutBoxFitsItsText()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();
    QVERIFY(window->aboutAction()->isEnabled());
    window->aboutAction()->trigger();
    AboutDialog *about = m_app->aboutDialog();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));

    QCOMPARE(about->windowTitle(), QStringLiteral("About Lamels"));
    QCOMPARE(about->nameLabel()->text(), QStringLiteral("Lamels"));
    QVERIFY(about->versionLabel()->text().contains(LamelsApp::version()));
    QCOMPARE(about->descriptionLabel()->text(), LamelsApp::description());
    QVERIFY(!about->iconLabel()->pixmap().isNull());

    // Every line whole on one line, and the box no larger than they need.
    for (const QLabel *label : about->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        QVERIFY(!label->wordWrap());
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
    }
    QCOMPARE(about->size(), about->sizeHint());

    // Asking again raises the open box instead of stacking another.
    window->aboutAction()->trigger();
    QCOMPARE(m_app->aboutDialog(), about);
    about->close();
    QTRY_VERIFY(!m_app->aboutDialog());
}

void tst_LamelsApp::contentKeepsItsMinimumSize()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *window = m_app->openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    window->resize(200, 100);
    QTRY_VERIFY(window->contentView()->width() >= 600);
    QVERIFY(window->contentView()->height() >= 400);
}

void tst_LamelsApp::everyWindowShowsTheSamePanels()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *first = m_app->openWindow();
    MainWindow *second = m_app->openWindow();
    const qsizetype before = first->contentView()->viewModel()->panels().size();
    QCOMPARE(second->contentView()->viewModel()->panels().size(), before);

    // Added in one window, listed in the other at once; renamed only where it was added.
    first->contentView()->viewModel()->addPanel();
    QCOMPARE(first->contentView()->viewModel()->panels().size(), before + 1);
    QCOMPARE(second->contentView()->viewModel()->panels().size(), before + 1);
    QVERIFY(first->contentView()->viewModel()->panels().constLast().isEditing);
    QVERIFY(!second->contentView()->viewModel()->panels().constLast().isEditing);

    QVERIFY(first->newWindowAction()->isEnabled());
    first->newWindowAction()->trigger();
    QCOMPARE(m_app->windows().size(), 3);
    MainWindow *third = m_app->windows().constLast();
    QVERIFY(third != first && third != second);
    QCOMPARE(third->contentView()->viewModel()->panels().size(), before + 1);

    // Close Window closes only its own window.
    third->closeWindowAction()->trigger();
    QTRY_COMPARE(m_app->windows().size(), 2);
}

void tst_LamelsApp::oneUpdateItemModelForAllWindows()
{
    // A build without a feed: its check finishes at once and says where updates come from.
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *first = m_app->openWindow();
    MainWindow *second = m_app->openWindow();
    QVERIFY(first->checkForUpdatesAction() != second->checkForUpdatesAction());
    QVERIFY(first->checkForUpdatesAction()->isEnabled());
    QVERIFY(second->checkForUpdatesAction()->isEnabled());

    m_app->checkForUpdatesViewModel().setCanCheckForUpdates(false);
    QVERIFY(!first->checkForUpdatesAction()->isEnabled());
    QVERIFY(!second->checkForUpdatesAction()->isEnabled());
    m_app->checkForUpdatesViewModel().setCanCheckForUpdates(true);

    second->checkForUpdatesAction()->trigger();
    QVERIFY(!first->checkForUpdatesAction()->isEnabled());
    QTRY_VERIFY(m_app->updaterController().resultDialog());
    QVERIFY(first->checkForUpdatesAction()->isEnabled());
    QVERIFY(m_app->updaterController().resultDialog()->text().contains(
        QLatin1String("package manager")));
    m_app->updaterController().resultDialog()->close();
}

void tst_LamelsApp::bringingForwardOpensAWindowWhenThereIsNone()
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    m_app->bringForward();
    QCOMPARE(m_app->windows().size(), 1);
    m_app->bringForward();
    QCOMPARE(m_app->windows().size(), 1);
    QVERIFY(m_app->windows().constFirst()->isVisible());
}

void tst_LamelsApp::typedTextSurvivesAnImmediateQuit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Quit") << "quit";
    QTest::newRow("closing the last window") << "close";
    addTerminationSignalRows();
}

void tst_LamelsApp::typedTextSurvivesAnImmediateQuit()
{
    QFETCH(QString, how);
    TerminationSignalHandler terminationSignals;
    startApp(terminationSignals);
    MainWindow *window = m_app->openWindow();
    const QString text = QStringLiteral("Written just before %1").arg(how);
    QVERIFY(typeIntoFirstLamel(window, text));

    QTimer::singleShot(0, this, [&] {
        if (how == QLatin1String("quit"))
            window->quitAction()->trigger();
        else if (how == QLatin1String("close"))
            window->closeWindowAction()->trigger();
        else
            ::raise(signalNamed(how));
    });
    int status = -1;
    QVERIFY(runUntilItQuits(status));
    QCOMPARE(status, 0);

    QVERIFY(storedLamelTexts().contains(text));
    const QFileInfo log(notesFilePath() + QStringLiteral("-wal"));
    QCOMPARE(log.size(), 0);
}

void tst_LamelsApp::brokenPipeDoesNotEndTheProgram()
{
    TerminationSignalHandler terminationSignals;
    QSignalSpy termination(&terminationSignals, &TerminationSignalHandler::terminationRequested);
    // Without the handler ignoring it, this ends the test program here.
    QCOMPARE(::raise(SIGPIPE), 0);
    QTest::qWait(100);
    QCOMPARE(termination.size(), 0);
}

void tst_LamelsApp::terminationSignalClosesTheFatalDialog()
{
    TerminationSignalHandler terminationSignals;
    QSignalSpy termination(&terminationSignals, &TerminationSignalHandler::terminationRequested);
    bool closedByHand = false;
    QTimer::singleShot(200, this, [] {
        if (QApplication::activeModalWidget())
            ::raise(SIGTERM);
    });
    // Should the signal not close it, the test closes it itself, and fails. The timer goes
    // with the test, so it never fires into a later one.
    QTimer closeByHand;
    closeByHand.setSingleShot(true);
    connect(&closeByHand, &QTimer::timeout, this, [&closedByHand] {
        if (auto *dialog = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            closedByHand = true;
            dialog->reject();
        }
    });
    closeByHand.start(10000);
    // From inside the application's loop: once an earlier test has quit it, a dialog's own
    // loop would return at once.
    QTimer::singleShot(0, this, [&terminationSignals] {
        LamelsApp::showFatalErrorDialog(QStringLiteral("Unresolved error: test"),
                                        &terminationSignals);
        QCoreApplication::quit();
    });
    QApplication::exec();
    QCOMPARE(termination.size(), 1);
    QVERIFY(!closedByHand);
}

void tst_LamelsApp::typedTextSurvivesAnotherWindowShowingItsPanel_data()
{
    QTest::addColumn<bool>("newWindow");
    QTest::newRow("a new window") << true;
    QTest::newRow("an open window that turns to the panel") << false;
}

// Text typed a moment before in this window, still waiting for its second, is stored as the
// user turns to another window, so that window shows it and the user goes on from it there.
void tst_LamelsApp::typedTextSurvivesAnotherWindowShowingItsPanel()
{
    QFETCH(bool, newWindow);
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *first = m_app->openWindow();
    QVERIFY(QTest::qWaitForWindowActive(first));
    ContentView *firstContent = first->contentView();
    const Panel shownPanel = *firstContent->viewModel()->selected();
    MainWindow *second = nullptr;
    if (!newWindow) {
        // The other window shows a panel of its own, to come back to this one later.
        firstContent->viewModel()->addPanel();
        firstContent->viewModel()->setSelected(shownPanel);
        second = m_app->openWindow();
        second->contentView()->viewModel()->setSelected(
            second->contentView()->viewModel()->panels().constLast());
        first->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first));
    }
    QTRY_VERIFY(shownLamelEditor(first));
    QPlainTextEdit *editor = shownLamelEditor(first);
    const QString text = QStringLiteral("Typed just before %1 looked")
                             .arg(QString::fromUtf8(QTest::currentDataTag()));
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);

    if (newWindow) {
        first->newWindowAction()->trigger();
        second = m_app->windows().constLast();
    } else {
        second->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(second));
        second->contentView()->viewModel()->setSelected(shownPanel);
    }
    QVERIFY(second != first);
    QTRY_VERIFY(shownLamelEditor(second));
    QCOMPARE(shownLamelEditor(second)->toPlainText(), text);
    // Past both windows' saves.
    QTest::qWait(2500);
    QVERIFY(storedLamelTexts().contains(text));
}

void tst_LamelsApp::startApp(TerminationSignalHandler &terminationSignals)
{
    m_app = std::make_unique<LamelsApp>(QUrl());
    connect(&terminationSignals, &TerminationSignalHandler::terminationRequested, m_app.get(),
            &LamelsApp::quitWithoutAsking);
}

bool tst_LamelsApp::typeIntoFirstLamel(MainWindow *window, const QString &text)
{
    if (!QTest::qWaitForWindowExposed(window) ||
        !QTest::qWaitFor([window] { return firstLamelEditor(window) != nullptr; }))
        return false;
    QPlainTextEdit *editor = firstLamelEditor(window);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, text);
    return editor->toPlainText() == text;
}

void tst_LamelsApp::checkCopyIsLeftAndTold(const QString &text)
{
    const QStringList copies = unsavedCopies();
    QCOMPARE(copies.size(), 1);
    const QString copy = copies.constFirst();
    QVERIFY2(QRegularExpression(
                 QStringLiteral("/unsaved-\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d\\.txt$"))
                 .match(copy)
                 .hasMatch(),
             qPrintable(copy));
    QCOMPARE(permissionBits(copy), 0600);
    const QString written = fileText(copy);
    QVERIFY2(written.contains(QStringLiteral("== Lamel 1 of the panel \"Untitiled\" ==\n") + text +
                              QLatin1Char('\n')),
             qPrintable(written));
    QVERIFY2(written.contains(notesFilePath()), qPrintable(written));
    QVERIFY(!storedLamelTexts().contains(text));

    // The next start tells of it, in its first window.
    m_app = std::make_unique<LamelsApp>(QUrl());
    MainWindow *first = m_app->openWindow();
    QVERIFY(!first->contentView()->noticeBanner()->isHidden());
    const QString notice = first->contentView()->noticeBanner()->message();
    QVERIFY2(notice.contains(copy), qPrintable(notice));
    MainWindow *second = m_app->openWindow();
    QVERIFY(second->contentView()->noticeBanner()->isHidden());
}

bool tst_LamelsApp::makeNotesFolderReadOnly()
{
    const QString folder = QFileInfo(notesFilePath()).absolutePath();
    m_notesFolderMode = permissionBits(folder);
    const QByteArray path = QFile::encodeName(folder);
    return ::chmod(path.constData(), 0500) == 0 && ::access(path.constData(), W_OK) != 0;
}

void tst_LamelsApp::giveBackNotesFolderMode()
{
    if (m_notesFolderMode < 0)
        return;
    ::chmod(QFile::encodeName(QFileInfo(notesFilePath()).absolutePath()).constData(),
            mode_t(m_notesFolderMode));
    m_notesFolderMode = -1;
}

void tst_LamelsApp::quitWhileTextCannotBeStoredAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");

    for (const char *how : {"Quit", "closing the last window"}) {
        for (const char *answer : {"Cancel", "Quit Without Saving", "Try Again"})
            QTest::addRow("%s, %s", how, answer) << how << answer;
    }
    QTest::newRow("closing the last window, nothing typed") << "closing the last window"
                                                            << "nothing typed";
    // Nor can a copy be written: the question comes again, and the same answer loses the text.
    QTest::newRow("Quit, no copy can be left, Quit Without Saving twice")
        << "Quit"
        << "Quit Without Saving, no copy";
    // The session ends, say, while the question waits for an answer.
    QTest::newRow("Quit, a termination signal while asking") << "Quit"
                                                             << "SIGTERM";
}

// Another program holds the notes file while the user quits: the typed text must not silently
// go with the program.
void tst_LamelsApp::quitWhileTextCannotBeStoredAsks()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    TerminationSignalHandler terminationSignals;
    startApp(terminationSignals);
    MainWindow *window = m_app->openWindow();
    const QString text = QStringLiteral("Typed while another program held the file (%1)")
                             .arg(QString::fromUtf8(QTest::currentDataTag()));
    const bool typed = answer != QLatin1String("nothing typed");
    if (typed)
        QVERIFY(typeIntoFirstLamel(window, text));
    std::optional<WriteLock> lock(std::in_place, notesFilePath());
    const bool noCopy = answer == QLatin1String("Quit Without Saving, no copy");
    if (noCopy && !makeNotesFolderReadOnly())
        QSKIP("The folder's mode does not stop this user from writing there.");

    struct Question
    {
        QString text;
        QString informativeText;
        QString tryAgain;
        QString quitWithoutSaving;
        bool defaultIsTryAgain = false;
        bool escapeCancels = false;
    };
    QList<Question> questions;
    bool stillOpenAfterCancel = false;
    m_app->setQuestionAsker([&](QMessageBox &question) -> QAbstractButton * {
        QAbstractButton *tryAgain = nullptr;
        QAbstractButton *quitWithoutSaving = nullptr;
        QAbstractButton *cancel = nullptr;
        for (QAbstractButton *button : question.buttons()) {
            switch (question.buttonRole(button)) {
            case QMessageBox::AcceptRole:
                tryAgain = button;
                break;
            case QMessageBox::DestructiveRole:
                quitWithoutSaving = button;
                break;
            case QMessageBox::RejectRole:
                cancel = button;
                break;
            default:
                break;
            }
        }
        Question asked;
        asked.text = question.text();
        asked.informativeText = question.informativeText();
        asked.tryAgain = tryAgain ? tryAgain->text() : QString();
        asked.quitWithoutSaving = quitWithoutSaving ? quitWithoutSaving->text() : QString();
        asked.defaultIsTryAgain = tryAgain && question.defaultButton() == tryAgain;
        asked.escapeCancels = cancel && question.escapeButton() == cancel;
        questions.append(asked);
        if (answer == QLatin1String("Try Again")) {
            lock.reset();
            return tryAgain;
        }
        if (answer == QLatin1String("Quit Without Saving") || noCopy)
            return quitWithoutSaving;
        if (answer == QLatin1String("SIGTERM")) {
            // The box is shown for real: only the program can close it once the signal came.
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            question.exec();
            return question.clickedButton();
        }
        // Once the question is gone: the window is still there, and a later Quit, with the
        // file free again, stores the text.
        QTimer::singleShot(0, this, [&] {
            stillOpenAfterCancel =
                m_app->windows() == QList<MainWindow *>{window} && window->isVisible();
            lock.reset();
            window->quitAction()->trigger();
        });
        return cancel;
    });

    const bool copyLeft =
        answer == QLatin1String("Quit Without Saving") || answer == QLatin1String("SIGTERM");
    if (copyLeft)
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral(
                                 "^1 lamel in 1 panel has changes that could not be saved: .* A "
                                 "copy of their text is in .*/unsaved-.*\\.txt$")));
    QTimer::singleShot(0, this, [&] {
        if (how == QLatin1String("Quit"))
            window->quitAction()->trigger();
        else
            window->closeWindowAction()->trigger();
    });
    int status = -1;
    QVERIFY(runUntilItQuits(status));
    QCOMPARE(status, 0);
    lock.reset();
    giveBackNotesFolderMode();

    QCOMPARE(questions.size(), noCopy ? 2 : typed ? 1 : 0);
    if (typed) {
        const Question &asked = questions.constFirst();
        QCOMPARE(asked.text, QStringLiteral("1 lamel in 1 panel has changes that could not be "
                                            "saved: the notes file is in use by another "
                                            "program."));
        QVERIFY2(asked.informativeText.contains(QFileInfo(notesFilePath()).absolutePath()),
                 qPrintable(asked.informativeText));
        QCOMPARE(asked.tryAgain, QStringLiteral("Try Again"));
        QCOMPARE(asked.quitWithoutSaving, QStringLiteral("Quit Without Saving"));
        QVERIFY(asked.defaultIsTryAgain);
        QVERIFY(asked.escapeCancels);
    }
    if (noCopy) {
        const QString again = questions.constLast().informativeText;
        QVERIFY2(again.startsWith(QStringLiteral("No copy of the unsaved text could be left: ")),
                 qPrintable(again));
        // Why, and where it was tried.
        QVERIFY2(again.contains(QFileInfo(notesFilePath()).absolutePath()), qPrintable(again));
        QVERIFY2(again.endsWith(QStringLiteral("Quit Without Saving loses it.")),
                 qPrintable(again));
        QCOMPARE(questions.constLast().quitWithoutSaving, QStringLiteral("Quit Without Saving"));
    }
    if (answer == QLatin1String("Cancel"))
        QVERIFY(stillOpenAfterCancel);
    // Nobody was there to choose: the status says that something was not stored.
    QCOMPARE(m_app->exitStatus(), answer == QLatin1String("SIGTERM") ? 1 : 0);
    if (copyLeft) {
        checkCopyIsLeftAndTold(text);
    } else {
        QCOMPARE(unsavedCopies(), QStringList());
        if (typed)
            QCOMPARE(storedLamelTexts().contains(text), !noCopy);
    }
}

void tst_LamelsApp::terminationSignalWhileTextCannotBeStoredLeavesACopy_data()
{
    QTest::addColumn<QString>("signalName");
    addTerminationSignalRows();
}

// Logging out, or kill, cannot wait for anyone: the program tries for a few seconds, then
// leaves the text it could not store where the user finds it, and says where.
void tst_LamelsApp::terminationSignalWhileTextCannotBeStoredLeavesACopy()
{
    QFETCH(QString, signalName);
    TerminationSignalHandler terminationSignals;
    startApp(terminationSignals);
    int questions = 0;
    m_app->setQuestionAsker([&questions](QMessageBox &) -> QAbstractButton * {
        ++questions;
        return nullptr;
    });
    MainWindow *window = m_app->openWindow();
    const QString text = QStringLiteral("Typed just before %1, the file locked").arg(signalName);
    QVERIFY(typeIntoFirstLamel(window, text));
    std::optional<WriteLock> lock(std::in_place, notesFilePath());

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             "^1 lamel in 1 panel has changes that could not be saved: the notes "
                             "file is in use by another program\\. A copy of their text is in .*/"
                             "unsaved-.*\\.txt$")));
    QTimer::singleShot(0, this, [&signalName] { ::raise(signalNamed(signalName)); });
    int status = -1;
    QVERIFY(runUntilItQuits(status));
    QCOMPARE(status, 0);
    lock.reset();

    QCOMPARE(questions, 0);
    QCOMPARE(m_app->exitStatus(), 1);
    checkCopyIsLeftAndTold(text);
}

QTEST_MAIN(tst_LamelsApp)
#include "tst_LamelsApp.moc"
