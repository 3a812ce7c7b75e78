#include "ContentViewTesting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "WriteLock.h"
#include "WriteLog.h"
#include "models/LamelListViewModel.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/PanelListView.h"
#include "views/ResizableLamelView.h"

#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace ContentViewTesting;

class tst_ContentView : public QObject
{
    Q_OBJECT

private slots:
    void sidebarStartsAt250AndStopsAt200();
    void sidebarCanBeHiddenAndShown();
    void listMenuOffersNewPanel();
    void newPanelAppendsSelectsAndShowsDefaultLamel();
    void clickingAnotherPanelReadsItsLamelsAfresh();
    void onlyThePrimaryButtonSelectsARow_data();
    void onlyThePrimaryButtonSelectsARow();
    void deletingSwitchesDetailOnlyWhenIdChanges_data();
    void deletingSwitchesDetailOnlyWhenIdChanges();
    void deletingTheSelectedPanelWritesNothingElse_data();
    void deletingTheSelectedPanelWritesNothingElse();
    void textTypedJustBeforeSwitchingIsStored_data();
    void textTypedJustBeforeSwitchingIsStored();
    void textThatCannotBeStoredOnSwitchingIsReported_data();
    void textThatCannotBeStoredOnSwitchingIsReported();
    void textThatCannotBeStoredOnSwitchingIsStoredOnceTheFileAllows_data();
    void textThatCannotBeStoredOnSwitchingIsStoredOnceTheFileAllows();
    void textLeftWaitingForTheFileIsThereWhenComingBack_data();
    void textLeftWaitingForTheFileIsThereWhenComingBack();
    void noSelectionShowsEmptyDetail();
    void failedNewPanelIsReported();
    void failedFirstLoadIsShown();
    void notesThatCouldNotBeLoadedComeOnceTheFileAllows_data();
    void notesThatCouldNotBeLoadedComeOnceTheFileAllows();
    void unreadableValuesAreToldOnce();
    void toolbarContentMayGoFirstOrLast_data();
    void toolbarContentMayGoFirstOrLast();
};

void tst_ContentView::sidebarStartsAt250AndStopsAt200()
{
    TemporaryDatabase database;
    StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);

    QCOMPARE(view->sidebar()->width(), 250);
    // Ten points of padding around the list on every side.
    const QRect list = view->sidebarList()->geometry();
    QCOMPARE(list.topLeft(), QPoint(10, 10));
    QCOMPARE(view->sidebar()->width() - list.right() - 1, 10);
    QCOMPARE(view->sidebar()->height() - list.bottom() - 1, 10);

    // Drag the divider far to the left: the sidebar stops at 200 and never collapses.
    QSplitterHandle *handle = view->splitter()->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(180, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(180, 0));
    QCOMPARE(view->sidebar()->width(), 200);

    // Growing the window widens the detail, not the sidebar.
    view->resize(1200, 600);
    QTRY_COMPARE(view->sidebar()->width(), 200);
}

void tst_ContentView::sidebarCanBeHiddenAndShown()
{
    TemporaryDatabase database;
    StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);
    QAction *toggle = view->sidebarToggleAction();
    QVERIFY(toggle->isCheckable());
    QVERIFY(toggle->isChecked());
    QToolButton *toggleButton = nullptr;
    for (QToolButton *button : view->toolbarContent()->findChildren<QToolButton *>()) {
        if (button->defaultAction() == toggle)
            toggleButton = button;
    }
    QVERIFY(toggleButton);
    // An icon alone: named for screen readers, and told by a tooltip.
    QCOMPARE(QAccessible::queryAccessibleInterface(toggleButton)->text(QAccessible::Name),
             QStringLiteral("Toggle Sidebar"));
    QCOMPARE(toggleButton->toolTip(), QStringLiteral("Toggle Sidebar"));
    QCOMPARE(view->columnVisibility(), ContentView::ColumnVisibility::Automatic);

    toggle->trigger();
    QVERIFY(!view->sidebar()->isVisible());
    QCOMPARE(view->columnVisibility(), ContentView::ColumnVisibility::DetailOnly);
    QVERIFY(view->detail()->isVisible());

    toggle->trigger();
    QVERIFY(view->sidebar()->isVisible());
    QCOMPARE(view->columnVisibility(), ContentView::ColumnVisibility::All);
    QCOMPARE(view->sidebar()->width(), 250);
}

void tst_ContentView::listMenuOffersNewPanel()
{
    TemporaryDatabase database;
    StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);

    QStringList texts;
    for (QAction *action : view->sidebarMenu()->actions())
        texts.append(action->text());
    QCOMPARE(texts, QStringList{"New Panel"});

    // Right click on the list's empty space, below the rows.
    QWidget *viewport = view->sidebarList()->viewport();
    QCOMPARE(contextMenuTexts(viewport, QPoint(20, viewport->height() - 5)),
             QStringList{"New Panel"});
}

void tst_ContentView::newPanelAppendsSelectsAndShowsDefaultLamel()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QPointer<LamelListView> firstDetail = view->detail();

    view->newPanelAction();

    const QList<qint64> stored = StoredRows::panelIds(database.raw());
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored.mid(0, 2), ids);
    const qint64 newId = stored.at(2);
    QCOMPARE(StoredRows::panelTitles(database.raw()).at(2), QStringLiteral("Untitiled"));
    QCOMPARE(view->sidebarList()->model()->rowCount(), 3);
    QCOMPARE(rowOf(*view, newId).row(), 2);
    QCOMPARE(view->viewModel()->selected()->id, newId);
    QVERIFY(isRowSelected(*view, newId));

    LamelListView *detail = view->detail();
    QVERIFY(detail);
    QVERIFY(detail != firstDetail);
    QCOMPARE(detail->viewModel()->panel().id, newId);
    QCOMPARE(detail->viewModel()->lamels().size(), 1);
    const Lamel &lamel = detail->viewModel()->lamels().constFirst();
    QCOMPARE(lamel.text, QString());
    QCOMPARE(lamel.width, 300.0);
    QCOMPARE(lamel.background, quint64(0xFFFFFF));
    QCOMPARE(StoredRows::lamels(database.raw(), newId).size(), 1);
    QCOMPARE(view->detail()->toolbarItems()->parentWidget()->window(),
             view->toolbarContent()->window());
}

void tst_ContentView::clickingAnotherPanelReadsItsLamelsAfresh()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), ids.at(1), {QStringLiteral("first")});
    auto view = showContentView(database);
    QPointer<LamelListView> workDetail = view->detail();
    QCOMPARE(workDetail->viewModel()->panel().id, ids.at(0));

    // Clicking the selected row again keeps its detail.
    QVERIFY(clickRow(*view, ids.at(0)));
    QCOMPARE(view->detail(), workDetail.data());

    // Rows added behind this window's back show up in a detail made afterwards.
    StoredRows::insertLamels(database.raw(), ids.at(1), {QStringLiteral("second")});
    QVERIFY(clickRow(*view, ids.at(1)));

    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, ids.at(1)));
    LamelListView *homeDetail = view->detail();
    QVERIFY(homeDetail);
    QVERIFY(homeDetail != workDetail);
    QCOMPARE(homeDetail->viewModel()->panel().id, ids.at(1));
    QCOMPARE(homeDetail->viewModel()->lamels().size(), 2);
    QCOMPARE(homeDetail->viewModel()->lamels().at(1).text, QStringLiteral("second"));
    // The old detail and its model are gone.
    QTRY_VERIFY(workDetail.isNull());
}

void tst_ContentView::onlyThePrimaryButtonSelectsARow_data()
{
    QTest::addColumn<Qt::MouseButton>("button");

    QTest::newRow("secondary, which opens the row's menu") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void tst_ContentView::onlyThePrimaryButtonSelectsARow()
{
    QFETCH(Qt::MouseButton, button);
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QPointer<LamelListView> workDetail = view->detail();

    QVERIFY(clickRow(*view, ids.at(1), {}, button));

    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, ids.at(0)));
    QCOMPARE(view->detail(), workDetail.data());
    QCOMPARE(view->sidebarList()->currentIndex().row(), 0);
    QVERIFY(isRowSelected(*view, ids.at(0)));
}

void tst_ContentView::deletingSwitchesDetailOnlyWhenIdChanges_data()
{
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<int>("deletedIndex");
    QTest::addColumn<bool>("detailKept");

    QTest::newRow("first selected, another deleted") << 0 << 2 << true;
    QTest::newRow("last selected, middle deleted") << 2 << 1 << false;
    QTest::newRow("first selected and deleted") << 0 << 0 << false;
}

void tst_ContentView::deletingSwitchesDetailOnlyWhenIdChanges()
{
    QFETCH(int, selectedIndex);
    QFETCH(int, deletedIndex);
    QFETCH(bool, detailKept);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"A", "B", "C"});
    auto view = showContentView(database);
    QVERIFY(clickRow(*view, ids.at(selectedIndex)));
    QPointer<LamelListView> detailBefore = view->detail();

    view->viewModel()->deletePanel(*listedPanel(*view, ids.at(deletedIndex)));

    QList<qint64> remaining = ids;
    remaining.removeAt(deletedIndex);
    QVERIFY(view->detail());
    QCOMPARE(view->detail()->viewModel()->panel().id, remaining.at(0));
    QCOMPARE(view->detail() == detailBefore.data(), detailKept);
}

void tst_ContentView::deletingTheSelectedPanelWritesNothingElse_data()
{
    QTest::addColumn<int>("selectedIndex");

    // The row after the deleted one is a panel without lamels, which nobody opened.
    QTest::newRow("middle panel selected") << 1;
    QTest::newRow("first panel selected") << 0;
}

// The selection goes straight to the first panel: no other panel is shown on the way, and so
// no lamel is added to a panel that had none, nor any other row written.
void tst_ContentView::deletingTheSelectedPanelWritesNothingElse()
{
    QFETCH(int, selectedIndex);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"A", "B", "C", "D"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {QStringLiteral("first panel")});
    StoredRows::insertLamels(database.raw(), ids.at(1), {QStringLiteral("second panel")});
    auto view = showContentView(database);
    QVERIFY(clickRow(*view, ids.at(selectedIndex)));
    const qint64 deleted = ids.at(selectedIndex);
    const QList<Lamel> lamelsBefore = StoredRows::lamels(database.raw());
    WriteLog writes(database.raw());

    QAction *deleteItem = menuItem(*view, deleted, QStringLiteral("Delete"));
    QVERIFY(deleteItem);
    QVERIFY(QuestionAnswerer::clicking(QStringLiteral("Delete"))
                .answer([deleteItem] { deleteItem->trigger(); })
                .asked);
    // Whatever a shown detail has scheduled, or writes as it goes, is written now.
    view->flushPendingSaves();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The panel's lamels go with it, by the cascading key, before the panel's own row.
    QStringList expected;
    for (const Lamel &lamel : lamelsBefore) {
        if (lamel.panelId == deleted)
            expected.append(
                QStringLiteral("delete lamel %1 of panel %2").arg(*lamel.id).arg(deleted));
    }
    expected.append(QStringLiteral("delete panel %1").arg(deleted));
    QCOMPARE(writes.entries(), expected);
    const qint64 first = selectedIndex == 0 ? ids.at(1) : ids.at(0);
    QCOMPARE(view->viewModel()->selected()->id, first);
    QCOMPARE(view->detail()->viewModel()->panel().id, first);
}

void tst_ContentView::textTypedJustBeforeSwitchingIsStored_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("another row clicked") << QStringLiteral("click");
    QTest::newRow("New Panel") << QStringLiteral("new panel");
    QTest::newRow("Rename on another row") << QStringLiteral("rename");
}

void tst_ContentView::textTypedJustBeforeSwitchingIsStored()
{
    QFETCH(QString, how);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {QStringLiteral("draft")});
    auto view = showContentView(database);
    const qint64 lamelId = *view->detail()->viewModel()->lamels().constFirst().id;
    ResizableLamelView *cell = view->detail()->cellForLamel(lamelId);
    QVERIFY(cell);

    QPlainTextEdit *editor = cell->textEditor();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" and more"));
    QVERIFY(cell->hasPendingSave());

    if (how == QLatin1String("click"))
        QVERIFY(clickRow(*view, ids.at(1)));
    else if (how == QLatin1String("new panel"))
        view->newPanelAction();
    else
        QVERIFY(triggerRename(*view, ids.at(1)));

    // Stored at once, not a second later.
    QVERIFY(view->detail()->viewModel()->panel().id != ids.at(0));
    QCOMPARE(StoredRows::lamelTexts(database.raw(), ids.at(0)), QStringList{"draft and more"});
}

void tst_ContentView::textThatCannotBeStoredOnSwitchingIsReported_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("reported");

    QTest::newRow("another row clicked while the file is locked")
        << QStringLiteral("locked") << true;
    // Its lamels went with it: there is nothing left to store the text in, nor to tell.
    QTest::newRow("the panel deleted") << QStringLiteral("deleted") << false;
}

// The detail that held the text goes away with its own banner, so the window tells.
void tst_ContentView::textThatCannotBeStoredOnSwitchingIsReported()
{
    QFETCH(QString, how);
    QFETCH(bool, reported);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {QString()});
    auto view = showContentView(database);
    ResizableLamelView *cell =
        view->detail()->cellForLamel(*view->detail()->viewModel()->lamels().constFirst().id);
    QVERIFY(cell);
    cell->textEditor()->setFocus();
    QTest::keyClicks(cell->textEditor(), QStringLiteral("typed"));
    QVERIFY(cell->hasPendingSave());

    if (how == QLatin1String("locked")) {
        WriteLock lock(database.filePath());
        QVERIFY(clickRow(*view, ids.at(1)));
    } else {
        view->viewModel()->deletePanel(*listedPanel(*view, ids.at(0)));
    }

    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(1));
    QCOMPARE(view->errorBanner()->isVisible(), reported);
    if (reported) {
        const QString message = view->errorBanner()->message();
        QVERIFY2(message.startsWith(QStringLiteral("The text could not be saved: the notes file "
                                                   "is in use by another program")),
                 qPrintable(message));
    }
}

void tst_ContentView::textThatCannotBeStoredOnSwitchingIsStoredOnceTheFileAllows_data()
{
    QTest::addColumn<bool>("byFlush"); // or by the view's own retry

    QTest::newRow("window flushes (closing, quitting)") << true;
    QTest::newRow("the view tries again by itself") << false;
}

// Leaving a panel while another program holds the file's lock must not lose what was typed.
void tst_ContentView::textThatCannotBeStoredOnSwitchingIsStoredOnceTheFileAllows()
{
    QFETCH(bool, byFlush);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {QString()});
    auto view = showContentView(database);
    const qint64 lamelId = *view->detail()->viewModel()->lamels().constFirst().id;
    ResizableLamelView *cell = view->detail()->cellForLamel(lamelId);
    QVERIFY(cell);
    cell->textEditor()->setFocus();
    QTest::keyClicks(cell->textEditor(), QStringLiteral("kept"));

    {
        WriteLock lock(database.filePath());
        QVERIFY(clickRow(*view, ids.at(1)));
        QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(1));
        view->flushPendingSaves(); // still locked: tried, refused, kept
        // A left detail that was simply deleted would make its last try now, still locked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const auto storedText = [&database, lamelId] {
        return database.raw()
            .value(QStringLiteral("SELECT text FROM lamel WHERE id = ?"), {lamelId})
            .toString();
    };
    QCOMPARE(storedText(), QString());

    if (byFlush)
        view->flushPendingSaves();
    QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("kept"), 15000);
}

void tst_ContentView::textLeftWaitingForTheFileIsThereWhenComingBack_data()
{
    QTest::addColumn<QString>("when");

    QTest::newRow("at once") << QStringLiteral("at once");
    QTest::newRow("before the next try") << QStringLiteral("before the next try");
    QTest::newRow("after the next try has stored it") << QStringLiteral("after");
}

// Text that could not be stored when the user left its panel (another program held the file)
// is there when the user comes back, whenever that is, and what is typed next builds on it.
void tst_ContentView::textLeftWaitingForTheFileIsThereWhenComingBack()
{
    QFETCH(QString, when);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    const qint64 lamelId =
        StoredRows::insertLamels(database.raw(), ids.at(0), {QStringLiteral("stored")}).first();
    auto view = showContentView(database);
    ResizableLamelView *cell = view->detail()->cellForLamel(lamelId);
    cell->textEditor()->setFocus();
    cell->textEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(cell->textEditor(), QStringLiteral(" and typed"));
    const auto storedText = [&database, lamelId] {
        return StoredRows::lamel(database.raw(), lamelId)->text;
    };
    {
        WriteLock lock(database.filePath());
        QVERIFY(clickRow(*view, ids.at(1)));
        QVERIFY(view->errorBanner()->isVisible());
    }
    if (when == QLatin1String("before the next try"))
        QTest::qWait(1500);
    else if (when == QLatin1String("after"))
        QTRY_COMPARE_WITH_TIMEOUT(storedText(), QStringLiteral("stored and typed"), 10000);

    QVERIFY(clickRow(*view, ids.at(0)));
    QPlainTextEdit *editor = view->detail()->cellForLamel(lamelId)->textEditor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("stored and typed"));
    QCOMPARE(storedText(), QStringLiteral("stored and typed"));
    // Stored after all: the failure is no longer news.
    QVERIFY(view->errorBanner()->isHidden());

    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("!"));
    view->flushPendingSaves();
    QCOMPARE(storedText(), QStringLiteral("stored and typed!"));
}

void tst_ContentView::noSelectionShowsEmptyDetail()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);

    // Ctrl-click takes the selection away from the only selected row.
    QVERIFY(clickRow(*view, ids.at(0), Qt::ControlModifier));
    QVERIFY(!view->viewModel()->selected());
    QVERIFY(!view->detail());
    auto *detailArea = view->splitter()->widget(1)->findChild<QStackedWidget *>();
    QVERIFY(detailArea);
    QVERIFY(detailArea->currentWidget()->isVisible());
    QCOMPARE(view->sidebarList()->selectionModel()->selectedRows().size(), 0);

    QVERIFY(clickRow(*view, ids.at(1)));
    QVERIFY(view->detail());
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(1));
}

void tst_ContentView::failedNewPanelIsReported()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);
    QPointer<LamelListView> detailBefore = view->detail();
    database.raw().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON panel "
                                          "BEGIN SELECT RAISE(ABORT, 'adding refused'); END"));

    view->sidebarMenu()->actions().constFirst()->trigger();

    QVERIFY(view->errorBanner()->isVisible());
    QVERIFY2(view->errorBanner()->message().contains(QStringLiteral("adding refused")),
             qPrintable(view->errorBanner()->message()));
    QCOMPARE(StoredRows::panelIds(database.raw()), ids);
    QCOMPARE(view->sidebarList()->model()->rowCount(), 1);
    QCOMPARE(view->detail(), detailBefore.data());
}

void tst_ContentView::failedFirstLoadIsShown()
{
    TemporaryDatabase database;
    database.raw().execute(QStringLiteral("PRAGMA foreign_keys = OFF; DROP TABLE panel"));
    auto view = showContentView(database);

    QVERIFY(view->errorBanner()->isVisible());
    QVERIFY2(view->errorBanner()->message().contains(QStringLiteral("panel")),
             qPrintable(view->errorBanner()->message()));
    QCOMPARE(view->sidebarList()->model()->rowCount(), 0);
    QVERIFY(!view->detail());

    // Still usable: New Panel tells its own failure.
    view->newPanelAction();
    QVERIFY(view->errorBanner()->message().contains(QStringLiteral("add")));
}

void tst_ContentView::notesThatCouldNotBeLoadedComeOnceTheFileAllows_data()
{
    QTest::addColumn<bool>("atStart");  // the panels at start, or the lamels on switching
    QTest::addColumn<bool>("byItself"); // or as the user turns to the window

    QTest::newRow("panels at start, by itself") << true << true;
    QTest::newRow("panels at start, as the window is turned to") << true << false;
    QTest::newRow("lamels on switching, by itself") << false << true;
    QTest::newRow("lamels on switching, as the window is turned to") << false << false;
}

// Another program held the file when the notes were to be read: they must not look gone
// until a restart, or until the user switches away and back.
void tst_ContentView::notesThatCouldNotBeLoadedComeOnceTheFileAllows()
{
    QFETCH(bool, atStart);
    QFETCH(bool, byItself);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {"at work"});
    StoredRows::insertLamels(database.raw(), ids.at(1), {"at home", "and more"});
    std::optional<WriteLock> lock;
    std::unique_ptr<ContentView> view;
    ErrorBanner *banner = nullptr;
    QString expected;
    if (atStart) {
        lock.emplace(database.filePath());
        view = showContentView(database);
        QCOMPARE(view->sidebarList()->model()->rowCount(), 0);
        QVERIFY(!view->detail());
        banner = view->errorBanner();
        expected = QStringLiteral("Could not load the panels: the notes file is in use by "
                                  "another program. Lamels keeps trying");
    } else {
        view = showContentView(database);
        lock.emplace(database.filePath());
        QVERIFY(clickRow(*view, ids.at(1)));
        QVERIFY(view->detail()->builtCells().isEmpty());
        banner = view->detail()->errorBanner();
        expected = QStringLiteral("The lamels could not be loaded: the notes file is in use by "
                                  "another program. Lamels keeps trying");
    }
    QVERIFY(banner->isVisible());
    QVERIFY2(banner->message().startsWith(expected), qPrintable(banner->message()));
    lock.reset();

    if (byItself) {
        QTRY_VERIFY_WITH_TIMEOUT(banner->isHidden(), 10000);
    } else {
        QWidget otherWindow;
        otherWindow.show();
        otherWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Then and there, not at the next try of its own.
        QVERIFY(banner->isHidden());
    }
    QCOMPARE(view->sidebarList()->model()->rowCount(), 2);
    QVERIFY(view->detail());
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(atStart ? 0 : 1));
    QTRY_COMPARE(view->detail()->builtCells().size(), atStart ? 1 : 2);
    QVERIFY(view->errorBanner()->isHidden());
    QVERIFY(view->detail()->errorBanner()->isHidden());
}

// One title and one colour that cannot be read: every panel and lamel is shown, and each
// banner says so once.
void tst_ContentView::unreadableValuesAreToldOnce()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home", "Away"});
    StoredRows::insertLamels(database.raw(), ids.at(0), {"first", "second"});
    database.raw().execute(QStringLiteral("UPDATE panel SET title = NULL WHERE id = ?"),
                           {ids.at(1)});
    database.raw().execute(QStringLiteral("UPDATE panel SET created = 'soon' WHERE id = ?"),
                           {ids.at(2)});
    database.raw().execute(QStringLiteral("UPDATE lamel SET background = -1, width = 'wide'"));
    auto view = showContentView(database);

    QCOMPARE(view->sidebarList()->model()->rowCount(), 3);
    QVERIFY(view->errorBanner()->isVisible());
    QCOMPARE(view->errorBanner()->message(),
             QStringLiteral("Some stored values of the panels could not be read and are shown "
                            "as defaults. They are replaced only when you rename that panel."));
    QCOMPARE(view->detail()->viewModel()->lamels().size(), 2);
    QVERIFY(view->detail()->errorBanner()->isVisible());
    QCOMPARE(view->detail()->errorBanner()->message(),
             QStringLiteral("Some stored values of these lamels could not be read and are shown "
                            "as defaults. They are replaced only when you change that lamel."));
}

void tst_ContentView::toolbarContentMayGoFirstOrLast_data()
{
    QTest::addColumn<bool>("toolbarGoesFirst");

    QTest::newRow("toolbar deleted first") << true;
    QTest::newRow("view deleted first") << false;
}

// A window deletes its toolbar and its content in either order; neither may delete the
// detail's toolbar items twice.
void tst_ContentView::toolbarContentMayGoFirstOrLast()
{
    QFETCH(bool, toolbarGoesFirst);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    auto toolbar = std::make_unique<QWidget>();
    auto *toolbarLayout = new QHBoxLayout(toolbar.get());
    toolbarLayout->addWidget(view->toolbarContent());
    QPointer<QWidget> detailItems = view->detail()->toolbarItems();
    QVERIFY(toolbar->isAncestorOf(detailItems));

    // Switching panels swaps the detail's items in the toolbar.
    QVERIFY(clickRow(*view, ids.at(1)));
    QTRY_VERIFY(detailItems.isNull());
    QVERIFY(toolbar->isAncestorOf(view->detail()->toolbarItems()));

    QPointer<QWidget> content = view->toolbarContent();
    if (toolbarGoesFirst) {
        toolbar.reset();
        QVERIFY(content.isNull());
        view.reset();
    } else {
        view.reset();
        QVERIFY(content.isNull());
        toolbar.reset();
    }
}

QTEST_MAIN(tst_ContentView)
#include "tst_ContentView.moc"
