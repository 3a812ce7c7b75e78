/*
 * Sidebar panel rows under test: their context menu, renaming through an in-row field, deletion
 * behind a question, the error banner when the database refuses, the keyboard menu, ellipsis and
 * tooltip on long titles, names for screen readers and readable colours. Each test writes rows
 * straight into a TemporaryDatabase with StoredRows, shows a ContentView over it, drives it
 * through the ContentViewTesting helpers and then checks both the widgets and the stored rows. A
 * rename is either committed by Return or dropped, and the stored titles show which. Deletion asks
 * first, with Cancel as the default, and afterwards the first remaining panel is selected.
 */
#include "ContentViewTesting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "models/LamelListViewModel.h"
#include "models/PanelListViewModel.h"
#include "views/ColorContrast.h"
#include "views/ContentView.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/PanelListItem.h"
#include "views/PanelListView.h"
#include "views/SidebarRowColors.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

using namespace ContentViewTesting;

namespace {

// A palette whose own selection colours read poorly: white on a light blue.
QPalette lightPalette()
{
    // The palette is derived from one button colour and given a fixed highlight pair, so the test
    // does not rest on the platform's theme.
    QPalette palette(QColor(0xEF, 0xEF, 0xEF));
    palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The colour in the middle of the row's right end, where no title is drawn.
QColor rowBackground(const ContentView &view, qint64 panelId)
{
    // The sample point is 2 points inside the row's right edge and at its middle height, in
    // viewport coordinates, where the title text is not drawn.
    PanelListView *list = view.sidebarList();
    const QRect rect = list->visualRect(rowOf(view, panelId));
    return list->viewport()->grab().toImage().pixelColor(rect.right() - 2, rect.center().y());
}

// The shown tooltip's text, one entry per paragraph (or table cell) that holds any.
QStringList tooltipParagraphs()
{
    QTextDocument document;
    // The tooltip can be rich text; parsing it as HTML lets a long title that wraps still come out
    // as one block, while empty blocks from the markup are dropped.
    document.setHtml(QToolTip::text());
    QStringList paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            paragraphs.append(block.text());
    }
    return paragraphs;
}

} // namespace

class tst_PanelListItem : public QObject
{
    Q_OBJECT

private slots:
    void menuFollowsPanelCount_data();
    void menuFollowsPanelCount();
    void renamingRowOffersNoMenu();
    void returnCommitsTitleAsTyped_data();
    void returnCommitsTitleAsTyped();
    void renameLeftUnfinishedStoresNothing_data();
    void renameLeftUnfinishedStoresNothing();
    void renameOnUnselectedRowSelectsIt();
    void newPanelRowOpensInRenameMode();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void renameOfPanelDeletedElsewhereIsReported();
    void failedDeleteIsReported();
    void f2RenamesTheSelectedPanel();
    void keyboardOpensTheFocusedRowsMenu_data();
    void keyboardOpensTheFocusedRowsMenu();
    void longTitlesEndWithAnEllipsis_data();
    void longTitlesEndWithAnEllipsis();
    void rowsAreNamedForScreenReaders();
    void renameFieldSelectionIsReadable_data();
    void renameFieldSelectionIsReadable();
    void selectionShowsWhetherTheListHasFocus();
};

// A single panel offers only Rename, since the last panel is never deleted; two or more also offer
// Delete.
void tst_PanelListItem::menuFollowsPanelCount_data()
{
    QTest::addColumn<int>("panelCount");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one panel") << 1 << QStringList{"Rename"};
    QTest::newRow("two panels") << 2 << QStringList{"Rename", "Delete"};
    QTest::newRow("three panels") << 3 << QStringList{"Rename", "Delete"};
}

void tst_PanelListItem::menuFollowsPanelCount()
{
    QFETCH(int, panelCount);
    QFETCH(QStringList, expected);

    TemporaryDatabase database;
    QStringList titles;
    for (int index = 0; index < panelCount; ++index)
        titles.append(QStringLiteral("Panel %1").arg(index + 1));
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), titles);
    auto view = showContentView(database);
    // A QPointer to the detail turns null if the detail is destroyed, so comparing it afterwards
    // shows the detail was not rebuilt.
    const QPointer<LamelListView> detailBefore = view->detail();

    for (qint64 id : ids) {
        // What the right click opens, through the real event path; the list's own menu
        // must not answer for a row, and the click selects nothing.
        QCOMPARE(contextMenuTexts(view->sidebarList()->viewport(), rowCenter(*view, id)), expected);
        // A right click must leave the first panel, selected when the view opens, as the
        // selection.
        QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
        QCOMPARE(view->detail(), detailBefore.data());
    }
}

void tst_PanelListItem::renamingRowOffersNoMenu()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"First", "Second"});
    auto view = showContentView(database);

    QVERIFY(triggerRename(*view, ids.at(1)));
    QVERIFY(isInRenameMode(*view, ids.at(1)));
    // While a row is being renamed its delegate offers no menu items at all.
    QVERIFY(view->sidebarList()->rowDelegate()->menuItems(rowOf(*view, ids.at(1))).isEmpty());

    // The row's own area answers with nothing: no Rename, no Delete, and not the list's
    // New Panel either.
    QCOMPARE(contextMenuTexts(view->sidebarList()->viewport(), rowCenter(*view, ids.at(1))),
             QStringList());
    QVERIFY(isInRenameMode(*view, ids.at(1)));
}

void tst_PanelListItem::returnCommitsTitleAsTyped_data()
{
    QTest::addColumn<QString>("typed");

    // Each title must be stored exactly as typed: empty, not trimmed, not escaped, and not taken
    // for a menu command.
    QTest::newRow("plain") << QStringLiteral("Groceries");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces around") << QStringLiteral("  spaced out  ");
    QTest::newRow("a menu label") << QStringLiteral("Rename");
    QTest::newRow("markup") << QStringLiteral("<b>not bold</b>");
    QTest::newRow("non-ASCII") << QStringLiteral("Ideen für später ✓");
}

void tst_PanelListItem::returnCommitsTitleAsTyped()
{
    QFETCH(QString, typed);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    const qint64 id = ids.at(0);
    QPointer<LamelListView> detailBefore = view->detail();
    QVERIFY(detailBefore);

    QLineEdit *field = startRename(*view, id);
    QVERIFY(field);
    typeOver(field, typed);
    // The spies start after typing, so only what Return causes is counted.
    QSignalSpy rowsChanged(view->viewModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy selectedChanged(view->viewModel(), &PanelListViewModel::selectedChanged);
    QTest::keyClick(field, Qt::Key_Return);

    // Only the first panel changes; the second keeps "Home".
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({typed, QStringLiteral("Home")}));
    QVERIFY(!isInRenameMode(*view, id));
    QVERIFY(!renameField(*view, id));
    QCOMPARE(rowOf(*view, id).data().toString(), typed);
    // One change, told once: the row, and the selection that holds it.
    QCOMPARE(rowsChanged.size(), 1);
    QCOMPARE(selectedChanged.size(), 1);
    // The keyboard carries on from the list.
    QVERIFY(view->sidebarList()->hasFocus());

    // The selection holds the renamed value, so the row still shows as selected.
    const auto selected = view->viewModel()->selected();
    QVERIFY(selected);
    QCOMPARE(selected->title, typed);
    QVERIFY(!selected->isEditing);
    // The selection equals the listed panel, not an older copy with the previous title.
    QCOMPARE(*selected, *listedPanel(*view, id));
    QCOMPARE(view->sidebarList()->currentIndex().row(), 0);
    QVERIFY(isRowSelected(*view, id));

    // Same id: the detail and its model stay, and its toolbar title follows.
    QCOMPARE(view->detail(), detailBefore.data());
    bool titleShown = false;
    for (QLabel *label : view->detail()->toolbarItems()->findChildren<QLabel *>())
        titleShown = titleShown || label->text() == typed;
    QVERIFY(titleShown);
    QVERIFY(view->errorBanner()->isHidden());
}

// "reason" is used only when "how" is "focus"; it is the reason the list takes the focus with.
void tst_PanelListItem::renameLeftUnfinishedStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("endsRename");

    QTest::newRow("click on another row") << "click" << Qt::NoFocusReason << true;
    QTest::newRow("Escape") << "escape" << Qt::NoFocusReason << true;
    QTest::newRow("Tab") << "tab" << Qt::NoFocusReason << true;
    QTest::newRow("the list takes the focus") << "focus" << Qt::OtherFocusReason << true;
    QTest::newRow("a click elsewhere") << "focus" << Qt::MouseFocusReason << true;
    // The user who glances at another window, or opens the field's own edit menu, comes back
    // to the rename as it was.
    QTest::newRow("a popup opens") << "focus" << Qt::PopupFocusReason << false;
    QTest::newRow("another window becomes active")
        << "focus" << Qt::ActiveWindowFocusReason << false;
}

void tst_PanelListItem::renameLeftUnfinishedStoresNothing()
{
    QFETCH(QString, how);
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, endsRename);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    const qint64 id = ids.at(0);

    QLineEdit *field = startRename(*view, id);
    QVERIFY(field);
    typeOver(field, QStringLiteral("Never stored"));

    // Whatever takeFocus puts here lives until the test returns, so a focus taker stays in place
    // during the checks.
    std::unique_ptr<QWidget> focusTaker;
    if (how == QLatin1String("click"))
        QVERIFY(clickRow(*view, ids.at(1)));
    else if (how == QLatin1String("escape"))
        QTest::keyClick(field, Qt::Key_Escape);
    else if (how == QLatin1String("tab"))
        QTest::keyClick(field, Qt::Key_Tab);
    else
        QVERIFY(takeFocus(reason, view->sidebarList(), focusTaker));

    // However the rename is left, nothing is written: both stored titles stay as they were.
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({"Work", "Home"}));
    if (!endsRename) {
        QVERIFY(isInRenameMode(*view, id));
        // The same field object is still there, holding the unfinished text.
        QCOMPARE(renameField(*view, id), field);
        QCOMPARE(field->text(), QStringLiteral("Never stored"));
        return;
    }
    QVERIFY(!isInRenameMode(*view, id));
    QVERIFY(!renameField(*view, id));
    QCOMPARE(rowOf(*view, id).data().toString(), QStringLiteral("Work"));
    QCOMPARE(listedPanel(*view, id)->title, QStringLiteral("Work"));
    // A click on the other row moves the selection there; every other way keeps it on the renamed
    // panel.
    if (how == QLatin1String("click"))
        QCOMPARE(view->viewModel()->selected()->id, ids.at(1));
    else
        QCOMPARE(view->viewModel()->selected()->id, id);
    if (how == QLatin1String("escape"))
        QVERIFY(view->sidebarList()->hasFocus());

    // The next rename starts again from the stored title.
    QVERIFY(triggerRename(*view, id));
    QCOMPARE(renameField(*view, id)->text(), QStringLiteral("Work"));
    QVERIFY(renameField(*view, id)->hasFocus());
}

// Renaming a row that is not selected first selects it, which builds a new detail for that panel.
void tst_PanelListItem::renameOnUnselectedRowSelectsIt()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
    QPointer<LamelListView> firstDetail = view->detail();

    QLineEdit *field = startRename(*view, ids.at(1));
    QVERIFY(field);
    QVERIFY(isInRenameMode(*view, ids.at(1)));
    QCOMPARE(field->text(), QStringLiteral("Home"));
    // The whole title is selected, so typing replaces it.
    QCOMPARE(field->selectedText(), QStringLiteral("Home"));
    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, ids.at(1)));
    QVERIFY(isRowSelected(*view, ids.at(1)));
    QVERIFY(view->detail());
    QVERIFY(view->detail() != firstDetail);
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(1));
}

void tst_PanelListItem::newPanelRowOpensInRenameMode()
{
    TemporaryDatabase database;
    StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);

    // The sidebar menu's first action adds a panel; afterwards two panels must be stored.
    view->sidebarMenu()->actions().constFirst()->trigger();

    const QList<qint64> stored = StoredRows::panelIds(database.raw());
    QCOMPARE(stored.size(), 2);
    QVERIFY(isInRenameMode(*view, stored.at(1)));
    QLineEdit *field = renameField(*view, stored.at(1));
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), QStringLiteral("Untitiled"));
    // The default title is selected in full, so typing replaces it and Return keeps it.
    QCOMPARE(field->selectedText(), QStringLiteral("Untitiled"));

    // Return without typing stores the same title and leaves the panel selected.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({"Work", "Untitiled"}));
    QVERIFY(!isInRenameMode(*view, stored.at(1)));
    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, stored.at(1)));
    QVERIFY(isRowSelected(*view, stored.at(1)));
}

// "how" is the menu item or the Delete key, "answer" a button text or a key, "question" the
// expected text (empty when nothing may be asked), and the indexes pick the selected and the
// deleted panel among the first panelCount of A, B and C.
void tst_PanelListItem::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("lamelCount");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<int>("deletedIndex");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("panelCount");

    const QString three = QStringLiteral("Delete this panel and its 3 lamels?");
    QTest::newRow("menu, Delete, the selected one")
        << "menu"
        << "Delete" << 3 << 0 << 0 << three << true << 3;
    QTest::newRow("menu, Delete, another: first stays selected")
        << "menu"
        << "Delete" << 3 << 0 << 1 << three << true << 3;
    // C is selected and B is deleted: afterwards A, the first remaining panel, is selected instead
    // of C.
    QTest::newRow("menu, Delete, another: last was selected")
        << "menu"
        << "Delete" << 3 << 2 << 1 << three << true << 3;
    QTest::newRow("menu, Cancel") << "menu"
                                  << "Cancel" << 3 << 0 << 1 << three << false << 3;
    // One stray key must not delete: Cancel is what Return chooses.
    QTest::newRow("menu, Return") << "menu"
                                  << "Return" << 3 << 0 << 1 << three << false << 3;
    QTest::newRow("menu, Escape") << "menu"
                                  << "Escape" << 3 << 0 << 1 << three << false << 3;
    QTest::newRow("Delete key, Delete") << "key"
                                        << "Delete" << 3 << 1 << 1 << three << true << 3;
    QTest::newRow("Delete key, Return") << "key"
                                        << "Return" << 3 << 1 << 1 << three << false << 3;
    QTest::newRow("one lamel") << "menu"
                               << "Delete" << 1 << 0 << 1 << "Delete this panel and its 1 lamel?"
                               << true << 3;
    QTest::newRow("no lamel") << "menu"
                              << "Delete" << 0 << 0 << 1 << "Delete this empty panel?" << true << 3;
    // The count is formatted with the locale's group separator, so 1234 shows as "1,234".
    QTest::newRow("1,234 lamels") << "menu"
                                  << "Cancel" << 1234 << 0 << 1
                                  << "Delete this panel and its 1,234 lamels?" << false << 3;
    // The last panel is never deleted: the key does nothing, and asks nothing.
    QTest::newRow("Delete key, the only panel")
        << "key"
        << "Escape" << 3 << 0 << 0 << QString() << false << 1;
}

void tst_PanelListItem::deleteAsksFirst()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(int, lamelCount);
    QFETCH(int, selectedIndex);
    QFETCH(int, deletedIndex);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    QFETCH(int, panelCount);

    // The US English locale makes that separator a comma, whatever the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TemporaryDatabase database;
    const QList<qint64> ids =
        StoredRows::insertPanels(database.raw(), QStringList({"A", "B", "C"}).first(panelCount));
    QStringList texts;
    for (int index = 0; index < lamelCount; ++index)
        texts.append(QStringLiteral("lamel %1").arg(index));
    StoredRows::insertLamels(database.raw(), ids.at(deletedIndex), texts);
    // Another panel's lamels are not counted.
    if (panelCount > 1)
        StoredRows::insertLamels(database.raw(), ids.at((deletedIndex + 1) % panelCount),
                                 {"elsewhere"});
    auto view = showContentView(database);
    QVERIFY(clickRow(*view, ids.at(selectedIndex)));
    const qint64 panelId = ids.at(deletedIndex);

    // Return and Escape are sent as keys to the question; any other answer clicks the button with
    // that text.
    QuestionAnswerer answerer =
        answer == QLatin1String("Return")   ? QuestionAnswerer::pressing(Qt::Key_Return)
        : answer == QLatin1String("Escape") ? QuestionAnswerer::pressing(Qt::Key_Escape)
                                            : QuestionAnswerer::clicking(answer);
    // The action runs inside answer(), which handles any question it raises and reports whether
    // one came, with its text and buttons.
    const Question asked = answerer.answer([&] {
        if (how == QLatin1String("menu")) {
            QAction *deleteItem = menuItem(*view, panelId, QStringLiteral("Delete"));
            QVERIFY(deleteItem);
            deleteItem->trigger();
        } else {
            view->sidebarList()->setFocus();
            QTest::keyClick(view->sidebarList(), Qt::Key_Delete);
        }
    });

    // A question that should not come is answered with Escape, so the test goes on to fail.
    QCOMPARE(asked.asked, !question.isEmpty());
    if (asked.asked) {
        QCOMPARE(asked.text, question);
        QCOMPARE(asked.buttons.size(), 2);
        QVERIFY(asked.buttons.contains(QStringLiteral("Delete")));
        // The default button is not Delete, so Return cancels, as the Return rows expect.
        QVERIFY(asked.defaultButton != QLatin1String("Delete"));
    }
    QVERIFY(view->errorBanner()->isHidden());
    if (!deleted) {
        QCOMPARE(StoredRows::panelIds(database.raw()), ids);
        QCOMPARE(StoredRows::lamels(database.raw(), panelId).size(), lamelCount);
        QCOMPARE(view->viewModel()->selected()->id, ids.at(selectedIndex));
        return;
    }
    QList<qint64> remaining = ids;
    remaining.removeAt(deletedIndex);
    QCOMPARE(StoredRows::panelIds(database.raw()), remaining);
    QCOMPARE(StoredRows::lamels(database.raw(), panelId).size(), 0);
    QVERIFY(!rowOf(*view, panelId).isValid());
    // Every row that deletes starts with three panels, so two remain.
    QCOMPARE(view->sidebarList()->model()->rowCount(), 2);
    // The first panel is selected, whichever was before.
    QCOMPARE(view->viewModel()->selected()->id, remaining.at(0));
    QVERIFY(isRowSelected(*view, remaining.at(0)));
}

void tst_PanelListItem::renameOfPanelDeletedElsewhereIsReported()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);

    // Another program deletes the panel; this window still lists it.
    database.raw().execute(QStringLiteral("DELETE FROM panel WHERE id = ?"), {ids.at(1)});
    QLineEdit *field = startRename(*view, ids.at(1));
    QVERIFY(field);
    typeOver(field, QStringLiteral("Renamed"));
    QTest::keyClick(field, Qt::Key_Return);

    QVERIFY(view->errorBanner()->isVisible());
    QCOMPARE(view->errorBanner()->message(),
             QStringLiteral("Could not rename the panel: the panel is no longer in the notes "
                            "file; another program may have deleted it."));
    // The failed rename does not bring the panel back.
    QCOMPARE(StoredRows::panelIds(database.raw()), QList<qint64>{ids.at(0)});

    // The window follows the file: the panel leaves the sidebar and the first one is shown.
    QTRY_VERIFY(!rowOf(*view, ids.at(1)).isValid());
    QCOMPARE(view->sidebarList()->model()->rowCount(), 1);
    QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(0));
    QVERIFY(triggerRename(*view, ids.at(0)));
}

void tst_PanelListItem::failedDeleteIsReported()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    // The trigger aborts every delete on panel with its own message, so the deletion fails inside
    // the database after the question has been answered.
    database.raw().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON panel "
                                          "BEGIN SELECT RAISE(ABORT, 'deleting refused'); END"));

    QAction *deleteItem = menuItem(*view, ids.at(1), QStringLiteral("Delete"));
    QVERIFY(deleteItem);
    QVERIFY(QuestionAnswerer::clicking(QStringLiteral("Delete"))
                .answer([deleteItem] { deleteItem->trigger(); })
                .asked);

    QVERIFY(view->errorBanner()->isVisible());
    // The database's message reaches the banner.
    QVERIFY2(view->errorBanner()->message().contains(QStringLiteral("deleting refused")),
             qPrintable(view->errorBanner()->message()));
    // No panel is removed.
    QCOMPARE(StoredRows::panelIds(database.raw()), ids);
    // The window keeps working.
    QVERIFY(triggerRename(*view, ids.at(0)));
    QVERIFY(isInRenameMode(*view, ids.at(0)));
}

void tst_PanelListItem::f2RenamesTheSelectedPanel()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QVERIFY(clickRow(*view, ids.at(1)));
    // The click leaves the focus in the list, where F2 is handled.
    QVERIFY(view->sidebarList()->hasFocus());

    QTest::keyClick(view->sidebarList(), Qt::Key_F2);

    QVERIFY(isInRenameMode(*view, ids.at(1)));
    QLineEdit *field = renameField(*view, ids.at(1));
    QVERIFY(field->hasFocus());
    // The title is selected in full, so typing "House" replaces "Home".
    QCOMPARE(field->selectedText(), QStringLiteral("Home"));
    QTest::keyClicks(field, QStringLiteral("House"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({"Work", "House"}));
}

void tst_PanelListItem::keyboardOpensTheFocusedRowsMenu_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("renaming");
    QTest::addColumn<QStringList>("expected");

    // With three panels the row menu holds both items.
    const QStringList rowMenu{"Rename", "Delete"};
    QTest::newRow("Menu key") << QStringLiteral("menu key") << false << rowMenu;
    QTest::newRow("Shift+F10") << QStringLiteral("shift+f10") << false << rowMenu;
    QTest::newRow("the platform's keyboard menu request")
        << QStringLiteral("event") << false << rowMenu;
    // The menu request is sent to the list while the field holds the focus, and must open nothing.
    QTest::newRow("a row being renamed: nothing")
        << QStringLiteral("event") << true << QStringList();
}

void tst_PanelListItem::keyboardOpensTheFocusedRowsMenu()
{
    QFETCH(QString, how);
    QFETCH(bool, renaming);
    QFETCH(QStringList, expected);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home", "Away"});
    auto view = showContentView(database);
    PanelListView *list = view->sidebarList();
    list->setFocus();
    // The focus is on the last row, the selection on the first.
    list->selectionModel()->setCurrentIndex(rowOf(*view, ids.at(2)), QItemSelectionModel::NoUpdate);
    QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
    // Renaming takes the focus into the row's field; the request reaches the list all the same.
    if (renaming)
        QVERIFY(startRename(*view, ids.at(2)));

    const QStringList texts = openedMenuTexts([&] {
        if (how == QLatin1String("menu key")) {
            QTest::keyClick(list, Qt::Key_Menu);
        } else if (how == QLatin1String("shift+f10")) {
            QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            // A keyboard context menu event is what the platform sends for its own menu key.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    list->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(list, &event);
        }
    });
    QCOMPARE(texts, expected);
    if (expected.isEmpty())
        return;
    // The items act on that row.
    QVERIFY(triggerRename(*view, ids.at(2)));
    QCOMPARE(view->viewModel()->selected()->id, ids.at(2));
}

// "elided" says whether the row may show the title only in part.
void tst_PanelListItem::longTitlesEndWithAnEllipsis_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("elided");

    QTest::newRow("short") << QStringLiteral("Work") << false;
    QTest::newRow("too long for the row")
        << QStringLiteral("A title far too long to fit in the sidebar of any ordinary window")
        << true;
    QTest::newRow("long, with markup") << QStringLiteral("<b>Not bold</b> and far too long to fit "
                                                         "in the sidebar of any ordinary window")
                                       << true;
    // Wider than a tooltip is: wrapped there, still whole.
    QTest::newRow("longer than a tooltip is wide")
        << QStringLiteral("A title far too long to fit in the sidebar of any ordinary window. ")
               .repeated(6)
        << true;
}

void tst_PanelListItem::longTitlesEndWithAnEllipsis()
{
    QFETCH(QString, title);
    QFETCH(bool, elided);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", title});
    auto view = showContentView(database);
    PanelListView *list = view->sidebarList();
    const QModelIndex row = rowOf(*view, ids.at(1));

    // The style option is set up as for painting that row, so shownTitle elides against the row's
    // real width and font.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(row);
    const QString shown = list->rowDelegate()->shownTitle(option, row);
    // An elided title ends in "…", U+2026; a title that fits is shown unchanged.
    QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
    QCOMPARE(shown == title, !elided);
    // The shown text fits between the padding on both sides of the title.
    QVERIFY(option.fontMetrics.horizontalAdvance(shown) <=
            option.rect.width() - 2 * PanelListItem::titleHorizontalPadding);
    // A long title does not widen the sidebar.
    QCOMPARE(view->sidebar()->width(), ContentView::sidebarIdealWidth);

    // The whole title, verbatim, as the tooltip of an ended one; none for one that fits.
    QToolTip::hideText();
    const QPoint at = list->visualRect(row).center();
    // A tooltip help event at the row's centre is what hovering sends to the viewport.
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    QCOMPARE(QToolTip::isVisible(), elided);
    if (elided)
        QCOMPARE(tooltipParagraphs(), QStringList{title});
    QToolTip::hideText();
}

// A screen reader reads each row as its panel's title, and the list as "Panels".
void tst_PanelListItem::rowsAreNamedForScreenReaders()
{
    TemporaryDatabase database;
    // The third panel has an empty title, which must be read as a fixed name.
    const QStringList titles{"Work", "Reading list", QString()};
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), titles);
    auto view = showContentView(database);

    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view->sidebarList());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Panels"));
    QStringList names;
    for (int child = 0; child < list->childCount(); ++child) {
        QAccessibleInterface *row = list->child(child);
        // Only list-item children count, so any other child the list reports is left out.
        if (row && row->role() == QAccessible::ListItem)
            names.append(row->text(QAccessible::Name));
    }
    QCOMPARE(names, (QStringList{"Work", "Reading list", "Panel without a title"}));

    // The rename field says what it is for.
    QLineEdit *field = startRename(*view, ids.at(1));
    QVERIFY(field);
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name),
             QStringLiteral("Panel title"));
}

void tst_PanelListItem::renameFieldSelectionIsReadable_data()
{
    QTest::addColumn<QPalette>("palette");

    QTest::newRow("light, white on light blue") << lightPalette();
    QTest::newRow("dark") << darkPalette();
    // Grey text on a slightly lighter grey reads poorly; the view must replace the pair with
    // readable colours.
    QPalette middle = lightPalette();
    middle.setColor(QPalette::Highlight, QColor(0x80, 0x80, 0x80));
    middle.setColor(QPalette::HighlightedText, QColor(0x90, 0x90, 0x90));
    QTest::newRow("grey on grey") << middle;
}

// The field's text, its selected text, and the titles on selected rows all read at 4.5:1 or
// better, whatever the theme's own highlight.
void tst_PanelListItem::renameFieldSelectionIsReadable()
{
    QFETCH(QPalette, palette);
    // The palette is in place before the view is built, for the whole test.
    const PaletteInUse inUse(palette);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QLineEdit *field = startRename(*view, ids.at(1));
    QVERIFY(field);
    QVERIFY(field->hasSelectedText());

    const QPalette shown = field->palette();
    QVERIFY(contrastRatio(shown.color(QPalette::Highlight),
                          shown.color(QPalette::HighlightedText)) >= 4.5);
    // The text outside the selection, on the row's selection colour behind the field.
    QCOMPARE(shown.color(QPalette::Base).alpha(), 0);
    const QColor behind = rowBackground(*view, ids.at(1));
    QVERIFY(contrastRatio(behind, shown.color(QPalette::Text)) >= 4.5);

    const SidebarRowColors colors = SidebarRowColors::from(view->sidebarList()->palette());
    QVERIFY(contrastRatio(colors.selection, colors.selectedText) >= 4.5);
    QVERIFY(contrastRatio(colors.unfocusedSelection, colors.unfocusedSelectedText) >= 4.5);
    // The focus ring is not text, so 3:1 against the window colour is the bar for it.
    QVERIFY(contrastRatio(colors.focusRing,
                          view->sidebarList()->palette().color(QPalette::Window)) >= 3);
}

// The selected row is drawn in the full selection colour while the keyboard is in the list,
// and as a tint of it otherwise.
void tst_PanelListItem::selectionShowsWhetherTheListHasFocus()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    const SidebarRowColors colors = SidebarRowColors::from(view->sidebarList()->palette());

    view->sidebarList()->setFocus();
    QTRY_VERIFY(view->sidebarList()->hasFocus());
    QCOMPARE(rowBackground(*view, ids.at(0)), colors.selection);

    // The focus is moved to the detail and taken from the list; QTRY waits until the list has lost
    // it before the row is sampled.
    view->detail()->setFocus();
    view->sidebarList()->clearFocus();
    QTRY_VERIFY(!view->sidebarList()->hasFocus());
    QCOMPARE(rowBackground(*view, ids.at(0)), colors.unfocusedSelection);
    QVERIFY(colors.unfocusedSelection != colors.selection);
}

QTEST_MAIN(tst_PanelListItem)
#include "tst_PanelListItem.moc"
