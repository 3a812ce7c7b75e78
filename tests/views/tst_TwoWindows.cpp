/*
 * A Qt Test suite that opens two ContentView windows over one temporary database and checks that
 * what one window stores shows up in the other. Each test inserts its panels and lamels through
 * StoredRows, shows both windows, acts in one through the helpers in the anonymous namespace, then
 * compares the stored rows and the other window's widgets. The lamel tests check stored text and
 * pending saves, and can count writes with a WriteLog. The panel test covers rename, delete and
 * add, and ends by checking that neither window shows its error banner.
 */
#include "ContentViewTesting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "WriteLog.h"
#include "models/LamelListViewModel.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace ContentViewTesting;

namespace {

// Makes the view's window the active one, as a click into it would.
void activate(ContentView &view)
{
    view.activateWindow();
    // A window that never becomes active only triggers a warning, not a failure; the checks that
    // follow are what fail the test.
    if (!QTest::qWaitForWindowActive(&view))
        qWarning("the window did not become active");
}

ResizableLamelView *shownCell(ContentView &view, qint64 lamelId)
{
    // Null means either no detail pane or a lamel whose cell has not been built yet, for example
    // one scrolled out of view; the scrolling test relies on that null.
    return view.detail() ? view.detail()->cellForLamel(lamelId) : nullptr;
}

// Types at the end of the lamel's text in that window.
void typeInto(ContentView &view, qint64 lamelId, const QString &keys)
{
    activate(view);
    // The cell must already be built in this window, since the result of shownCell is dereferenced
    // unchecked.
    QPlainTextEdit *editor = shownCell(view, lamelId)->textEditor();
    editor->setFocus(Qt::MouseFocusReason);
    // Moving to the end makes the keys append, so "draft" plus ", second" becomes "draft, second".
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, keys);
}

QString toolbarTitle(const ContentView &view)
{
    // The title is read from the first QLabel found among the toolbar items.
    return view.detail()->toolbarItems()->findChild<QLabel *>()->text();
}

void scrollToTheEnd(ContentView &view)
{
    QScrollBar *scrollBar = view.detail()->scrollArea()->horizontalScrollBar();
    // Scrolling the horizontal bar to its maximum brings the last lamels into view, which is what
    // builds their cells.
    scrollBar->setValue(scrollBar->maximum());
}

} // namespace

// Two windows of the program over one notes file: each shows what the other stored, and
// neither ever stores a copy older than what the other stored after it.
class tst_TwoWindows : public QObject
{
    Q_OBJECT

private slots:
    void typingBuildsOnWhatTheOtherWindowStored_data();
    void typingBuildsOnWhatTheOtherWindowStored();
    void scrollingToAnEditedLamelWritesNothing();
    void panelChangesAppearInTheOtherWindow_data();
    void panelChangesAppearInTheOtherWindow();
};

void tst_TwoWindows::typingBuildsOnWhatTheOtherWindowStored_data()
{
    // When true, the typing window is destroyed before its pending save is flushed.
    QTest::addColumn<bool>("closeOtherWindow");

    QTest::newRow("the other window stays") << false;
    QTest::newRow("the other window is closed with the text waiting") << true;
}

void tst_TwoWindows::typingBuildsOnWhatTheOtherWindowStored()
{
    QFETCH(bool, closeOtherWindow);

    TemporaryDatabase database;
    const QList<qint64> panels = StoredRows::insertPanels(database.raw(), {"Work"});
    const qint64 lamelId =
        StoredRows::insertLamels(database.raw(), panels.at(0), {QStringLiteral("draft")}).first();
    auto first = showContentView(database);
    auto second = showContentView(database);

    typeInto(*second, lamelId, QStringLiteral(", second"));
    if (closeOtherWindow)
        second.reset();
    else
        shownCell(*second, lamelId)->flushPendingSave();
    // The first window must show the stored text without any action of its own.
    QCOMPARE(StoredRows::lamel(database.raw(), lamelId)->text, QStringLiteral("draft, second"));
    QCOMPARE(shownCell(*first, lamelId)->textEditor()->toPlainText(),
             QStringLiteral("draft, second"));

    // The first window appends to the text it received, so the expected result is "draft, second,
    // first" and not "draft, first".
    typeInto(*first, lamelId, QStringLiteral(", first"));
    shownCell(*first, lamelId)->flushPendingSave();
    QCOMPARE(StoredRows::lamel(database.raw(), lamelId)->text,
             QStringLiteral("draft, second, first"));
    // The second window is only checked in the row where it was not closed.
    if (second)
        QCOMPARE(shownCell(*second, lamelId)->textEditor()->toPlainText(),
                 QStringLiteral("draft, second, first"));
}

// A lamel edited in one window and then built in the other, by scrolling it into view, is
// shown there as stored and written by nobody but the window that edited it.
void tst_TwoWindows::scrollingToAnEditedLamelWritesNothing()
{
    TemporaryDatabase database;
    const QList<qint64> panels = StoredRows::insertPanels(database.raw(), {"Work"});
    QStringList texts;
    for (int index = 1; index <= 12; ++index)
        texts.append(QStringLiteral("lamel %1").arg(index));
    const QList<qint64> lamels = StoredRows::insertLamels(database.raw(), panels.at(0), texts);
    // Index 9 is the tenth of twelve lamels, far enough along that neither window builds its cell
    // until scrolled.
    const qint64 tenth = lamels.at(9);
    auto first = showContentView(database);
    auto second = showContentView(database);
    QVERIFY(!shownCell(*first, tenth));
    QVERIFY(!shownCell(*second, tenth));
    // The log starts after setup, so inserting rows and opening both windows are not counted as
    // writes.
    WriteLog writes(database.raw());

    scrollToTheEnd(*first);
    typeInto(*first, tenth, QStringLiteral(" edited"));
    shownCell(*first, tenth)->flushPendingSave();
    QCOMPARE(
        writes.entries(),
        QStringList{QStringLiteral("update lamel %1 of panel %2").arg(tenth).arg(panels.at(0))});

    scrollToTheEnd(*second);
    ResizableLamelView *built = shownCell(*second, tenth);
    QVERIFY(built);
    QCOMPARE(built->textEditor()->toPlainText(), QStringLiteral("lamel 10 edited"));
    // A cell built from the stored text must have nothing waiting, or flushing it would write that
    // copy again.
    QVERIFY(!built->hasPendingSave());

    // Whatever either window has waiting is written now, as quitting writes it.
    second->flushPendingSaves();
    first->flushPendingSaves();
    // After both windows flush, the only write is still the single update made by the first
    // window.
    QCOMPARE(writes.entries().size(), 1);
    QCOMPARE(StoredRows::lamel(database.raw(), tenth)->text, QStringLiteral("lamel 10 edited"));
}

void tst_TwoWindows::panelChangesAppearInTheOtherWindow_data()
{
    QTest::addColumn<QString>("change");

    QTest::newRow("renamed") << QStringLiteral("rename");
    QTest::newRow("renamed while being renamed there") << QStringLiteral("rename, renaming there");
    QTest::newRow("deleted") << QStringLiteral("delete");
    QTest::newRow("added") << QStringLiteral("add");
}

void tst_TwoWindows::panelChangesAppearInTheOtherWindow()
{
    QFETCH(QString, change);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto first = showContentView(database);
    auto second = showContentView(database);
    QVERIFY(clickRow(*second, ids.at(1)));
    QCOMPARE(toolbarTitle(*second), QStringLiteral("Home"));
    const bool renamingThere = change == QLatin1String("rename, renaming there");
    if (renamingThere) {
        QLineEdit *field = startRename(*second, ids.at(1));
        QVERIFY(field);
        // No Return is pressed here, so the second window's rename stays open with "Typed there".
        typeOver(field, QStringLiteral("Typed there"));
    }

    activate(*first);
    if (change.startsWith(QLatin1String("rename"))) {
        QLineEdit *field = startRename(*first, ids.at(1));
        QVERIFY(field);
        typeOver(field, QStringLiteral("House"));
        // Return commits the rename in the first window only.
        QTest::keyClick(field, Qt::Key_Return);

        // The title changes there too; the rename itself was this window's alone, and one
        // going on there goes on with what was typed.
        QCOMPARE(rowOf(*second, ids.at(1)).data().toString(), QStringLiteral("House"));
        // The second window is in rename mode only in the row where it started its own rename.
        QCOMPARE(isInRenameMode(*second, ids.at(1)), renamingThere);
        if (renamingThere)
            QCOMPARE(renameField(*second, ids.at(1))->text(), QStringLiteral("Typed there"));
        QCOMPARE(toolbarTitle(*second), QStringLiteral("House"));
        QVERIFY(isRowSelected(*second, ids.at(1)));
    } else if (change == QLatin1String("delete")) {
        QAction *deleteItem = menuItem(*first, ids.at(1), QStringLiteral("Delete"));
        QVERIFY(deleteItem);
        // The confirmation dialog is answered by clicking "Delete", and asked shows that the
        // dialog actually appeared.
        QVERIFY(QuestionAnswerer::clicking(QStringLiteral("Delete"))
                    .answer([deleteItem] { deleteItem->trigger(); })
                    .asked);

        // Gone there too; the window that showed it shows the first panel.
        QTRY_VERIFY(!rowOf(*second, ids.at(1)).isValid());
        QCOMPARE(second->sidebarList()->model()->rowCount(), 1);
        QCOMPARE(second->viewModel()->selected()->id, ids.at(0));
        QCOMPARE(second->detail()->viewModel()->panel().id, ids.at(0));
        QVERIFY(isRowSelected(*second, ids.at(0)));
    } else {
        first->newPanelAction();
        // The new panel is taken to be the last id that StoredRows lists.
        const qint64 added = StoredRows::panelIds(database.raw()).last();

        QVERIFY(rowOf(*second, added).isValid());
        QVERIFY(!isInRenameMode(*second, added));
        QVERIFY(isInRenameMode(*first, added));
        // Adding a panel elsewhere leaves the second window's selection on "Home".
        QCOMPARE(second->viewModel()->selected()->id, ids.at(1));
    }
    // In every row, neither window shows an error.
    QVERIFY(first->errorBanner()->isHidden());
    QVERIFY(second->errorBanner()->isHidden());
}

QTEST_MAIN(tst_TwoWindows)
#include "tst_TwoWindows.moc"
