#include "ContentViewTesting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "models/LamelListViewModel.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/PanelListItem.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

using namespace ContentViewTesting;

class tst_PanelListItem : public QObject
{
    Q_OBJECT

private slots:
    void menuFollowsPanelCount_data();
    void menuFollowsPanelCount();
    void renamingRowOffersNoMenu();
    void returnCommitsTitleAsTyped_data();
    void returnCommitsTitleAsTyped();
    void abandonedRenameStoresNothing_data();
    void abandonedRenameStoresNothing();
    void renameOnUnselectedRowSelectsIt();
    void newPanelRowOpensInRenameMode();
    void deleteRemovesPanelAtOnce_data();
    void deleteRemovesPanelAtOnce();
    void renameOfPanelDeletedElsewhereIsReported();
    void failedDeleteIsReported();
};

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

    for (qint64 id : ids) {
        PanelListItem *row = view->rowForPanel(id);
        QVERIFY(row);
        // What the right click opens, through the real event path; the list's own menu
        // must not answer for a row.
        QLabel *title = row->titleLabel();
        QCOMPARE(contextMenuTexts(title, title->rect().center()), expected);
    }
}

void tst_PanelListItem::renamingRowOffersNoMenu()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"First", "Second"});
    auto view = showContentView(database);

    QVERIFY(triggerRename(*view, ids.at(1)));
    PanelListItem *row = view->rowForPanel(ids.at(1));
    QVERIFY(row->isInRenameMode());
    QVERIFY(row->menuItems().isEmpty());

    // The row's own area answers with nothing: no Rename, no Delete, and not the list's
    // New Panel either.
    QCOMPARE(contextMenuTexts(row, QPoint(1, 1)), QStringList());
    QVERIFY(row->isInRenameMode());
}

void tst_PanelListItem::returnCommitsTitleAsTyped_data()
{
    QTest::addColumn<QString>("typed");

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

    PanelListItem *row = startRename(*view, id);
    QVERIFY(row);
    typeOver(row->renameField(), typed);
    QTest::keyClick(row->renameField(), Qt::Key_Return);

    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({typed, QStringLiteral("Home")}));
    QVERIFY(!row->isInRenameMode());
    QCOMPARE(row->titleLabel()->text(), typed);
    QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText);

    // The selection holds the renamed value, so the row still shows as selected.
    const auto selected = view->viewModel()->selected();
    QVERIFY(selected);
    QCOMPARE(selected->title, typed);
    QVERIFY(!selected->isEditing);
    QCOMPARE(*selected, *listedPanel(*view, id));
    QCOMPARE(view->sidebarList()->currentRow(), 0);
    QVERIFY(view->sidebarList()->item(0)->isSelected());

    // Same id: the detail and its model stay, and its toolbar title follows.
    QCOMPARE(view->detail(), detailBefore.data());
    bool titleShown = false;
    for (QLabel *label : view->detail()->toolbarItems()->findChildren<QLabel *>())
        titleShown = titleShown || label->text() == typed;
    QVERIFY(titleShown);
    QVERIFY(view->errorBanner()->isHidden());
}

void tst_PanelListItem::abandonedRenameStoresNothing_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("click on another row") << QStringLiteral("click");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

void tst_PanelListItem::abandonedRenameStoresNothing()
{
    QFETCH(QString, how);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    const qint64 id = ids.at(0);

    PanelListItem *row = startRename(*view, id);
    QVERIFY(row);
    typeOver(row->renameField(), QStringLiteral("Never stored"));

    if (how == QLatin1String("click"))
        QVERIFY(clickRow(*view, ids.at(1)));
    else
        QTest::keyClick(row->renameField(), Qt::Key_Escape);

    QVERIFY(!row->isInRenameMode());
    QVERIFY(!row->editingTextField());
    QCOMPARE(row->titleLabel()->text(), QStringLiteral("Work"));
    QCOMPARE(listedPanel(*view, id)->title, QStringLiteral("Work"));
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({"Work", "Home"}));
    if (how == QLatin1String("click"))
        QCOMPARE(view->viewModel()->selected()->id, ids.at(1));
    else
        QCOMPARE(view->viewModel()->selected()->id, id);

    // The next rename starts again from the stored title.
    QVERIFY(triggerRename(*view, id));
    QCOMPARE(row->renameField()->text(), QStringLiteral("Work"));
    QVERIFY(row->renameField()->hasFocus());
}

void tst_PanelListItem::renameOnUnselectedRowSelectsIt()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
    QPointer<LamelListView> firstDetail = view->detail();

    PanelListItem *row = startRename(*view, ids.at(1));
    QVERIFY(row);
    QVERIFY(row->isInRenameMode());
    QCOMPARE(row->renameField()->text(), QStringLiteral("Home"));
    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, ids.at(1)));
    QVERIFY(view->sidebarList()->item(1)->isSelected());
    QVERIFY(view->detail());
    QVERIFY(view->detail() != firstDetail);
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(1));
}

void tst_PanelListItem::newPanelRowOpensInRenameMode()
{
    TemporaryDatabase database;
    StoredRows::insertPanels(database.raw(), {"Work"});
    auto view = showContentView(database);

    view->sidebarMenu()->actions().constFirst()->trigger();

    const QList<qint64> stored = StoredRows::panelIds(database.raw());
    QCOMPARE(stored.size(), 2);
    PanelListItem *row = view->rowForPanel(stored.at(1));
    QVERIFY(row);
    QVERIFY(row->isInRenameMode());
    QVERIFY(row->renameField()->hasFocus());
    QCOMPARE(row->renameField()->text(), QStringLiteral("Untitiled"));
    QCOMPARE(row->renameField()->selectedText(), QStringLiteral("Untitiled"));

    // Return without typing stores the same title and leaves the panel selected.
    QTest::keyClick(row->renameField(), Qt::Key_Return);
    QCOMPARE(StoredRows::panelTitles(database.raw()), QStringList({"Work", "Untitiled"}));
    QVERIFY(!row->isInRenameMode());
    QCOMPARE(view->viewModel()->selected(), listedPanel(*view, stored.at(1)));
    QVERIFY(view->sidebarList()->item(1)->isSelected());
}

void tst_PanelListItem::deleteRemovesPanelAtOnce_data()
{
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<int>("deletedIndex");

    QTest::newRow("the selected one") << 0 << 0;
    QTest::newRow("another, first stays selected") << 0 << 1;
    QTest::newRow("another, last was selected") << 2 << 1;
}

void tst_PanelListItem::deleteRemovesPanelAtOnce()
{
    QFETCH(int, selectedIndex);
    QFETCH(int, deletedIndex);

    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"A", "B", "C"});
    StoredRows::insertLamels(database.raw(), ids.at(deletedIndex),
                             {QStringLiteral("goes with its panel")});
    auto view = showContentView(database);
    QVERIFY(clickRow(*view, ids.at(selectedIndex)));

    PanelListItem *row = view->rowForPanel(ids.at(deletedIndex));
    QAction *deleteItem = menuItem(row, QStringLiteral("Delete"));
    QVERIFY(deleteItem);
    deleteItem->trigger();

    QList<qint64> remaining = ids;
    remaining.removeAt(deletedIndex);
    QCOMPARE(StoredRows::panelIds(database.raw()), remaining);
    QCOMPARE(StoredRows::lamels(database.raw(), ids.at(deletedIndex)).size(), 0);
    QVERIFY(!view->rowForPanel(ids.at(deletedIndex)));
    QCOMPARE(view->sidebarList()->count(), 2);
    QCOMPARE(view->viewModel()->selected()->id, remaining.at(0));
    QVERIFY(view->sidebarList()->item(0)->isSelected());
    QVERIFY(view->errorBanner()->isHidden());
}

void tst_PanelListItem::renameOfPanelDeletedElsewhereIsReported()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);

    // Another program deletes the panel; this window still lists it.
    database.raw().execute(QStringLiteral("DELETE FROM panel WHERE id = ?"), {ids.at(1)});
    QVERIFY(triggerRename(*view, ids.at(1)));
    PanelListItem *row = view->rowForPanel(ids.at(1));
    typeOver(row->renameField(), QStringLiteral("Renamed"));
    QTest::keyClick(row->renameField(), Qt::Key_Return);

    QVERIFY(view->errorBanner()->isVisible());
    QCOMPARE(view->errorBanner()->message(),
             QStringLiteral("Could not rename the panel: the panel is no longer in the notes "
                            "file; another program may have deleted it."));
    QCOMPARE(StoredRows::panelIds(database.raw()), QList<qint64>{ids.at(0)});

    // The window follows the file: the panel leaves the sidebar and the first one is shown.
    QTRY_VERIFY(!view->rowForPanel(ids.at(1)));
    QCOMPARE(view->sidebarList()->count(), 1);
    QCOMPARE(view->viewModel()->selected()->id, ids.at(0));
    QCOMPARE(view->detail()->viewModel()->panel().id, ids.at(0));
    QVERIFY(triggerRename(*view, ids.at(0)));
}

void tst_PanelListItem::failedDeleteIsReported()
{
    TemporaryDatabase database;
    const QList<qint64> ids = StoredRows::insertPanels(database.raw(), {"Work", "Home"});
    auto view = showContentView(database);
    database.raw().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON panel "
                                          "BEGIN SELECT RAISE(ABORT, 'deleting refused'); END"));

    QAction *deleteItem = menuItem(view->rowForPanel(ids.at(1)), QStringLiteral("Delete"));
    QVERIFY(deleteItem);
    deleteItem->trigger();

    QVERIFY(view->errorBanner()->isVisible());
    QVERIFY2(view->errorBanner()->message().contains(QStringLiteral("deleting refused")),
             qPrintable(view->errorBanner()->message()));
    QCOMPARE(StoredRows::panelIds(database.raw()), ids);
    // The window keeps working.
    QVERIFY(triggerRename(*view, ids.at(0)));
    QVERIFY(view->rowForPanel(ids.at(0))->isInRenameMode());
}

QTEST_MAIN(tst_PanelListItem)
#include "tst_PanelListItem.moc"
