/*
 * Tests the panel list item model against a temporary database. Each test seeds rows with
 * StoredRows, builds one or more PanelListViewModel instances over the same database handle, and
 * drives them through add, update, delete and the list and selection setters. It then compares the
 * model's list, its selection, the signals it emitted and the rows left in the file. Failures come
 * from FailingWrites (a chosen way of failing writes to the panel table) or WriteLock (the file
 * held by another connection), and thrownModelError catches the resulting error so its kind and
 * whether the change was kept can be checked. PanelsNotifications and the spies are built after
 * setup writes, so they count only the write under test.
 */
#include "models/PanelListViewModel.h"

#include "FailingWrites.h"
#include "RecordIds.h"
#include "RecordPrinting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "ThrownModelError.h"
#include "WriteLock.h"
#include "models/LamelListViewModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// These declarations let Panel and ModelError::Kind be used as QTest data columns and read back
// with QFETCH, which both go through QVariant.
Q_DECLARE_METATYPE(Panel)
Q_DECLARE_METATYPE(ModelError::Kind)

namespace {
// A panel as the tests seed it: fixed values, so a _data row can name it before the
// database exists.
Panel panelValue(qint64 id, const QString &title = QString())
{
    // Every field the tests compare is set below, so two calls with the same id and title give
    // equal panels. That is why a loaded panel compares equal to the value it was seeded from.
    Panel panel;
    panel.id = id;
    // Only a null title picks the default, so panelValue(5) is titled "Panel 5". An empty but
    // non-null title would be kept as it is.
    panel.title = title.isNull() ? QStringLiteral("Panel %1").arg(id) : title;
    // The seconds come from the id, so panels differ in creation time: id 7 gives 09:00:07, and
    // ids 1 and 61 would share 09:00:01.
    panel.created = QDateTime(QDate(2024, 5, 1), QTime(9, 0, int(id % 60)), Qt::UTC);
    return panel;
}

// The panel is taken by value, so the caller's copy is untouched. Id and creation time stay as
// they were, so updatePanel still finds the same row.
Panel renamed(Panel panel, const QString &title)
{
    panel.title = title;
    return panel;
}

// -1 for no selection.
qint64 selectedId(const PanelListViewModel &model)
{
    // A selected panel without an id also gives -1, the same as no selection at all.
    return model.selected() ? model.selected()->id.value_or(-1) : -1;
}

// Models in a test are declared after the fixture, so they are destroyed before its database.
// raw() writes and reads the file behind the models' back, and handle() is what the models are
// given.
struct Fixture
{
    // Each seeded panel gets one lamel, to see it go with its panel.
    void seed(const QList<Panel> &panels)
    {
        // Each panel must carry an id, since the lamel row is keyed by it; panelValue always sets
        // one.
        for (const Panel &panel : panels) {
            StoredRows::insertPanel(database.raw(), panel);
            // The lamel text is the panel's title, and its panel id is what panelIdsOfStoredLamels
            // later collects.
            StoredRows::insertLamels(database.raw(), *panel.id, {panel.title});
        }
    }

    // Compared directly with model.panels(), so both must list the panels in the same order.
    QList<Panel> storedPanels() { return StoredRows::panels(database.raw()); }
    QList<qint64> panelIdsOfStoredLamels()
    {
        // Holds one entry per stored lamel, so a panel with two lamels would appear twice.
        QList<qint64> ids;
        for (const Lamel &lamel : StoredRows::lamels(database.raw()))
            ids.append(lamel.panelId);
        // Sorted so the result can be compared with idsOf of a list in ascending id order,
        // whatever order the table returns.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TemporaryDatabase database;
};

// Every write of the panels as the item model tells it, one signal for each: rows inserted,
// changed or removed, or the whole list reset. Also checks that the model keeps the rules of
// an item model while it changes.
class PanelsNotifications
{
public:
    // The spies connect here, so signals emitted before construction are not counted. QtTest
    // reporting makes any broken item-model rule fail the running test.
    explicit PanelsNotifications(PanelListViewModel &model)
        : m_tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          m_inserted(&model, &QAbstractItemModel::rowsInserted),
          m_changed(&model, &QAbstractItemModel::dataChanged),
          m_removed(&model, &QAbstractItemModel::rowsRemoved),
          m_reset(&model, &QAbstractItemModel::modelReset)
    {
    }

    qsizetype size() const
    {
        // Each of the four signals counts once, so a size of 1 means exactly one insert, change,
        // remove or reset, whichever kind it was.
        return m_inserted.size() + m_changed.size() + m_removed.size() + m_reset.size();
    }
    // The rows told as changed, one entry per signal.
    QList<int> changedRows() const
    {
        QList<int> rows;
        for (const QList<QVariant> &arguments : m_changed) {
            const auto first = arguments.at(0).value<QModelIndex>();
            const auto last = arguments.at(1).value<QModelIndex>();
            // dataChanged carries the top-left and bottom-right indexes. A change of rows 1..1
            // gives 1, while a range such as 0..2 gives -1.
            rows.append(first.row() == last.row() ? first.row() : -1);
        }
        return rows;
    }

private:
    // Declared first, so the tester is constructed before the spies and destroyed after them.
    QAbstractItemModelTester m_tester;
    QSignalSpy m_inserted;
    QSignalSpy m_changed;
    QSignalSpy m_removed;
    QSignalSpy m_reset;
};

bool isRecent(const QDateTime &moment)
{
    // qAbs accepts a time up to 60 seconds on either side of now. It is used for creation times
    // the model stamps itself.
    return qAbs(moment.secsTo(QDateTime::currentDateTimeUtc())) < 60;
}
} // namespace

// Each private slot is one test. For a slot with a matching _data slot, QTest runs the test once
// per data row.
class tst_PanelListViewModel : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void constructionFailure_data();
    void constructionFailure();
    void failedLoadIsTriedAgainUntilItSucceeds_data();
    void failedLoadIsTriedAgainUntilItSucceeds();
    void unreadableValuesShowDefaults();

    void addPanel();
    void addPanelFailure_data();
    void addPanelFailure();

    void deletePanel_data();
    void deletePanel();
    void deletePanelRefusedByTheFileIsStoredLater();

    void updatePanel_data();
    void updatePanel();
    void updatePanelFailure_data();
    void updatePanelFailure();

    void receiversMayStartTheirOwnTransaction_data();
    void receiversMayStartTheirOwnTransaction();
    void windowsFollowEachOther_data();
    void windowsFollowEachOther();
    void laterWindowsShareTheListUntilAllAreGone();
    void writesNotify_data();
    void writesNotify();
    void storedLamelCount_data();
    void storedLamelCount();
    void firstOfPanelsSharingAnIdIsTheOneFound_data();
    void firstOfPanelsSharingAnIdIsTheOneFound();
};

void tst_PanelListViewModel::construction_data()
{
    QTest::addColumn<QList<Panel>>("seeded");

    // An empty table makes the model create its own first panel on load.
    QTest::newRow("empty table") << QList<Panel>{};
    // Inserted out of id order: the list follows the ids, as the table returns them.
    QTest::newRow("table with panels") << QList<Panel>{panelValue(5), panelValue(2), panelValue(9)};
}

// Loads the model over a seeded or empty table and checks the list, the selection and that the
// file holds exactly what is listed.
void tst_PanelListViewModel::construction()
{
    QFETCH(QList<Panel>, seeded);
    Fixture fixture;
    fixture.seed(seeded);

    PanelListViewModel model(fixture.database.handle());
    QCOMPARE(model.loadError(), QString());
    QVERIFY(!model.hasUnreadableValues());

    if (seeded.isEmpty()) {
        // The one panel made on load is stored, as the final comparison with the file shows.
        QCOMPARE(model.panels().size(), 1);
        const Panel &first = model.panels().first();
        QVERIFY(first.id.has_value());
        QCOMPARE(first.title, QStringLiteral("Untitiled"));
        QVERIFY(isRecent(first.created));
        QVERIFY(!first.isEditing); // read back from the table, which does not store it
    } else {
        QCOMPARE(idsOf(model.panels()), (QList<qint64>{2, 5, 9}));
    }
    // In both cases the first listed panel is selected after loading.
    QCOMPARE(model.selected(), std::optional(model.panels().first()));
    QCOMPARE(fixture.storedPanels(), model.panels());
}

void tst_PanelListViewModel::constructionFailure_data()
{
    // The column is optional, but every row below sets a way of failing.
    QTest::addColumn<std::optional<FailingWrites::Way>>("failure");
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("storedAfterwards");

    using Way = FailingWrites::Way;
    // As for any add: the panel was appended inside the transaction before the commit failed.
    for (const Way way : FailingWrites::everyWay)
        QTest::addRow("first panel: %s", FailingWrites::describe(way))
            << std::optional(way) << int(way == Way::commitRefused) << 0;
}

// For commitRefused the panel is listed (listed 1) but never stored. Every other way lists
// nothing, and all ways leave the file empty.
void tst_PanelListViewModel::constructionFailure()
{
    QFETCH(std::optional<FailingWrites::Way>, failure);
    QFETCH(int, listed);
    QFETCH(int, storedAfterwards);

    Fixture fixture;
    {
        // Kept in a std::optional so the failure lasts only for this inner scope and is gone,
        // together with the model, before the file is read.
        std::optional<FailingWrites> failing;
        if (failure)
            failing.emplace(fixture.database.filePath(), *failure, QStringLiteral("panel"));

        PanelListViewModel model(fixture.database.handle());
        // A failing first load leaves its message in loadError; the constructor does not throw it.
        QVERIFY(!model.loadError().isEmpty());
        QCOMPARE(model.panels().size(), listed);
        if (listed == 0) {
            QVERIFY(!model.selected());
        } else {
            // The new panel as the add left it: selected and in rename mode.
            QCOMPARE(model.selected(), std::optional(model.panels().first()));
            QVERIFY(model.selected()->isEditing);
        }
    }
    // Read after the model and FailingWrites are destroyed, so the file shows what was left once
    // both are gone.
    QCOMPARE(fixture.storedPanels().size(), storedAfterwards);
}

void tst_PanelListViewModel::failedLoadIsTriedAgainUntilItSucceeds_data()
{
    QTest::addColumn<FailingWrites::Way>("failure");
    QTest::addColumn<bool>("byItself"); // or when asked, as the window does when turned to

    for (const FailingWrites::Way way : FailingWrites::everyWay) {
        QTest::addRow("%s, tried again by itself", FailingWrites::describe(way)) << way << true;
        QTest::addRow("%s, tried again when asked", FailingWrites::describe(way)) << way << false;
    }
}

// Panels that could not be loaded (the first one could not even be made) do not look gone
// until a restart: every window of the list gets them once a try succeeds.
void tst_PanelListViewModel::failedLoadIsTriedAgainUntilItSucceeds()
{
    // Both windows fail to load while the failure holds. Once it is lifted, a single successful
    // load serves both: each emits loaded once, and a further retry stores nothing more.
    QFETCH(FailingWrites::Way, failure);
    QFETCH(bool, byItself);

    Fixture fixture;
    // Built in place so it exists from the start, yet can be reset further down while both models
    // stay alive.
    std::optional<FailingWrites> failing(std::in_place, fixture.database.filePath(), failure,
                                         QStringLiteral("panel"));
    PanelListViewModel model(fixture.database.handle());
    PanelListViewModel otherWindow(fixture.database.handle());
    // QVERIFY2 prints the message when readsPlainly rejects it.
    QVERIFY2(readsPlainly(model.loadError()), qPrintable(model.loadError()));
    QVERIFY(!otherWindow.loadError().isEmpty());
    // Spies made after construction see only loads that succeed on a later try.
    QSignalSpy loaded(&model, &PanelListViewModel::loaded);
    QSignalSpy otherLoaded(&otherWindow, &PanelListViewModel::loaded);

    // Tries that fail again leave no more than the one panel a failed commit appends.
    for (int attempt = 0; attempt < 3; ++attempt) {
        model.retryLoad();
        otherWindow.retryLoad();
    }
    // At most 1 covers both cases: commitRefused may leave its appended panel, and other ways
    // leave none.
    QVERIFY(model.panels().size() <= 1);
    QCOMPARE(loaded.size(), 0);
    QVERIFY(!model.loadError().isEmpty());
    // Destroying FailingWrites lets writes succeed from here on.
    failing.reset();

    // When the model retries by itself it may take a while, so the wait allows up to ten seconds.
    if (byItself)
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
    else
        model.retryLoad();
    // Exactly one loaded signal, whether the retry came by itself or was asked for.
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(model.loadError(), QString());
    QCOMPARE(model.panels().size(), 1);
    QCOMPARE(model.panels().first().title, QStringLiteral("Untitiled"));
    // A panel made by a successful load is not in rename mode, unlike the one a refused commit
    // leaves (see constructionFailure).
    QVERIFY(!model.panels().first().isEditing);
    QCOMPARE(model.selected(), std::optional(model.panels().first()));
    QCOMPARE(fixture.storedPanels(), model.panels());

    // The other window shares the list: loaded with it, with nothing more to try.
    QCOMPARE(otherLoaded.size(), 1);
    QCOMPARE(otherWindow.loadError(), QString());
    QCOMPARE(otherWindow.panels(), model.panels());
    QCOMPARE(otherWindow.selected(), model.selected());
    // A retry after success must not make a second panel; the stored count below stays at 1.
    otherWindow.retryLoad();
    QCOMPARE(fixture.storedPanels().size(), 1);
}

// Rows with a NULL title and an unreadable creation time load without a load error, but set
// hasUnreadableValues. Loading does not rewrite them, and a later rename writes only the title.
void tst_PanelListViewModel::unreadableValuesShowDefaults()
{
    Fixture fixture;
    fixture.seed({panelValue(1)});
    fixture.database.raw().execute(
        "INSERT INTO panel (id, title, created) VALUES (2, NULL, '2024-05-01 09:00:02.000');"
        "INSERT INTO panel (id, title, created) VALUES (3, 'dated oddly', 'yesterday')");
    // The rows as text, taken before the model exists, to show below that loading wrote nothing.
    const QStringList storedBefore = fixture.database.raw().lines("SELECT * FROM panel");

    PanelListViewModel model(fixture.database.handle());
    QCOMPARE(model.loadError(), QString());
    QVERIFY(model.hasUnreadableValues());
    QCOMPARE(idsOf(model.panels()), (QList<qint64>{1, 2, 3}));
    // A NULL title is shown as the same default title a newly made panel gets.
    QCOMPARE(model.panels().at(1).title, QStringLiteral("Untitiled"));
    QCOMPARE(model.panels().at(2).title, QStringLiteral("dated oddly"));
    QCOMPARE(fixture.database.raw().lines("SELECT * FROM panel"), storedBefore);

    // A rename stores what the user typed, and the creation moment as it was.
    model.updatePanel(renamed(model.panels().at(1), QStringLiteral("typed")));
    model.updatePanel(renamed(model.panels().at(2), QStringLiteral("typed too")));
    // Row 3 keeps 'yesterday' as stored, though the model could not read it as a time.
    QCOMPARE(fixture.database.raw().lines("SELECT * FROM panel WHERE id > 1"),
             QStringList({"2|typed|2024-05-01 09:00:02.000", "3|typed too|yesterday"}));
}

// With panel 2 selected beforehand, one add gives exactly one list notification and one selection
// change. The new panel is appended after the others, selected and in rename mode.
void tst_PanelListViewModel::addPanel()
{
    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    // panelValue(2) equals the loaded panel 2, since seeding used the same value.
    model.setSelected(panelValue(2));
    PanelsNotifications panelsChanged(model);
    QSignalSpy selectedChanged(&model, &PanelListViewModel::selectedChanged);

    model.addPanel();
    QCOMPARE(panelsChanged.size(), 1);
    QCOMPARE(selectedChanged.size(), 1);
    QCOMPARE(model.panels().size(), 3);
    QCOMPARE(model.panels().mid(0, 2), (QList<Panel>{panelValue(1), panelValue(2)}));
    const Panel added = model.panels().last();
    QVERIFY(added.id.has_value());
    // The new id is above both seeded ids; its exact value is not fixed here.
    QVERIFY(*added.id > 2);
    QCOMPARE(added.title, QStringLiteral("Untitiled"));
    QVERIFY(added.isEditing);
    QVERIFY(isRecent(added.created));
    QCOMPARE(model.selected(), std::optional(added));

    // The file does not store rename mode, so the stored row equals the new panel with isEditing
    // cleared.
    Panel storedForm = added;
    storedForm.isEditing = false;
    QCOMPARE(fixture.storedPanels().last(), storedForm);
}

void tst_PanelListViewModel::addPanelFailure_data()
{
    QTest::addColumn<FailingWrites::Way>("failure");
    QTest::addColumn<bool>("appended");

    // The panel was appended inside the transaction before the commit failed.
    for (const FailingWrites::Way way : FailingWrites::everyWay)
        QTest::newRow(FailingWrites::describe(way))
            << way << (way == FailingWrites::Way::commitRefused);
}

// Every way of failing makes addPanel throw. Only commitRefused leaves the panel appended and
// selected with one notification each, and no way of failing leaves it in the file.
void tst_PanelListViewModel::addPanelFailure()
{
    QFETCH(FailingWrites::Way, failure);
    QFETCH(bool, appended);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    model.setSelected(panelValue(2));
    const QList<Panel> before = model.panels();
    PanelsNotifications panelsChanged(model);
    QSignalSpy selectedChanged(&model, &PanelListViewModel::selectedChanged);
    {
        FailingWrites failing(fixture.database.filePath(), failure, QStringLiteral("panel"));
        // FailingWrites is scoped so the failure is gone before the file is read at the end.
        QVERIFY_THROWS_EXCEPTION(std::exception, model.addPanel());
    }

    if (appended) {
        QCOMPARE(model.panels().size(), 3);
        QCOMPARE(model.selected(), std::optional(model.panels().last()));
        QCOMPARE(panelsChanged.size(), 1);
        QCOMPARE(selectedChanged.size(), 1);
    } else {
        QCOMPARE(model.panels(), before);
        QCOMPARE(model.selected(), std::optional(panelValue(2)));
        QCOMPARE(panelsChanged.size(), 0);
        QCOMPARE(selectedChanged.size(), 0);
    }
    QCOMPARE(fixture.storedPanels(), before);
}

void tst_PanelListViewModel::deletePanel_data()
{
    // stored and listed may differ, so a panel can be in the file but not in the list, or in
    // neither. expectedSelected is -1 when nothing is left to select.
    QTest::addColumn<QList<Panel>>("stored");
    QTest::addColumn<QList<Panel>>("listed");
    QTest::addColumn<qint64>("selectedBefore");
    QTest::addColumn<Panel>("given");
    QTest::addColumn<QList<qint64>>("expectedIds");
    QTest::addColumn<qint64>("expectedSelected");
    QTest::addColumn<int>("panelsNotifications");

    // x, id 7, is the panel that is either stored but not listed, or not stored at all.
    const Panel a = panelValue(1), b = panelValue(2), c = panelValue(3), x = panelValue(7);
    QTest::newRow("selected A of [A, B]") << QList<Panel>{a, b} << QList<Panel>{a, b} << qint64(1)
                                          << a << QList<qint64>{2} << qint64(2) << 1;
    // A delete selects the first remaining panel even when the deleted one was not selected: with
    // C selected, deleting B selects A.
    QTest::newRow("B of [A, B, C] with C selected selects A")
        << QList<Panel>{a, b, c} << QList<Panel>{a, b, c} << qint64(3) << b << QList<qint64>{1, 3}
        << qint64(1) << 1;
    QTest::newRow("B of [A, B] with A selected")
        << QList<Panel>{a, b} << QList<Panel>{a, b} << qint64(1) << b << QList<qint64>{1}
        << qint64(1) << 1;
    // The list is untouched, so no list notification is sent, yet the selection still moves from B
    // to A, the first listed.
    QTest::newRow("unlisted panel: list unchanged, row still deleted")
        << QList<Panel>{a, b, x} << QList<Panel>{a, b} << qint64(2) << x << QList<qint64>{1, 2}
        << qint64(1) << 0;
    // x has no row, so the delete removes nothing from the file and throws no error.
    QTest::newRow("panel without a row: no error")
        << QList<Panel>{a, b} << QList<Panel>{a, b} << qint64(2) << x << QList<qint64>{1, 2}
        << qint64(1) << 0;
    QTest::newRow("only panel: nothing left to select")
        << QList<Panel>{a} << QList<Panel>{a} << qint64(1) << a << QList<qint64>{} << qint64(-1)
        << 1;
}

// The loaded list is replaced by the row's list, so the model can list panels the file lacks and
// miss panels it has.
void tst_PanelListViewModel::deletePanel()
{
    QFETCH(QList<Panel>, stored);
    QFETCH(QList<Panel>, listed);
    QFETCH(qint64, selectedBefore);
    QFETCH(Panel, given);
    QFETCH(QList<qint64>, expectedIds);
    QFETCH(qint64, expectedSelected);
    QFETCH(int, panelsNotifications);

    Fixture fixture;
    fixture.seed(stored);
    PanelListViewModel model(fixture.database.handle());
    model.setPanels(listed);
    model.setSelected(model.panelWithId(selectedBefore));
    PanelsNotifications panelsChanged(model);
    QSignalSpy selectedChanged(&model, &PanelListViewModel::selectedChanged);

    model.deletePanel(given);
    QCOMPARE(idsOf(model.panels()), expectedIds);
    QCOMPARE(selectedId(model), expectedSelected);
    // Whenever a selection remains after a delete, it is the first listed panel.
    if (model.selected())
        QCOMPARE(*model.selected(), model.panels().first());
    QCOMPARE(panelsChanged.size(), panelsNotifications);
    // Always written, also when the selection stays the same.
    QCOMPARE(selectedChanged.size(), 1);

    // The row goes, and its lamels with it; nothing else does.
    QList<Panel> remaining = stored;
    // Removing by id from the seeded list gives exactly what the file should keep; for a panel
    // without a row nothing is removed.
    remaining.removeIf([&given](const Panel &panel) { return panel.id == given.id; });
    QCOMPARE(fixture.storedPanels(), remaining);
    // This holds because each seeded panel has one lamel and every row seeds its panels in
    // ascending id order.
    QCOMPARE(fixture.panelIdsOfStoredLamels(), idsOf(remaining));
}

// A deletion the file refuses is kept: the panel stays out of every list, and its row goes
// once the file allows.
void tst_PanelListViewModel::deletePanelRefusedByTheFileIsStoredLater()
{
    // While the file is locked, the delete throws busy with the change kept, and panel 1 already
    // leaves the list. The static storeUnstoredChanges writes the kept delete, lamels included,
    // only once the lock is gone, and then the model emits unstoredChangesStored once.
    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    QSignalSpy stored(&model, &PanelListViewModel::unstoredChangesStored);
    {
        WriteLock lock(fixture.database.filePath());
        const auto error = thrownModelError([&] { model.deletePanel(panelValue(1)); });
        QVERIFY(error);
        // busy is the kind thrown when another connection holds the write lock.
        QCOMPARE(error->kind(), ModelError::Kind::busy);
        QVERIFY(error->changeKept());
        QVERIFY2(readsPlainly(error->message()), qPrintable(error->message()));
        PanelListViewModel::storeUnstoredChanges(); // still locked: kept
    }
    QCOMPARE(idsOf(model.panels()), QList<qint64>{2});
    QCOMPARE(selectedId(model), 2);
    QCOMPARE(fixture.storedPanels(), (QList<Panel>{panelValue(1), panelValue(2)}));
    // Nothing is reported while the delete is still pending.
    QCOMPARE(stored.size(), 0);

    PanelListViewModel::storeUnstoredChanges();
    QCOMPARE(fixture.storedPanels(), QList<Panel>{panelValue(2)});
    QCOMPARE(fixture.panelIdsOfStoredLamels(), QList<qint64>{2});
    // One signal for the one pending delete now written.
    QCOMPARE(stored.size(), 1);
}

void tst_PanelListViewModel::updatePanel_data()
{
    QTest::addColumn<QList<Panel>>("stored");
    QTest::addColumn<QList<Panel>>("listed");
    QTest::addColumn<Panel>("given");
    QTest::addColumn<QList<Panel>>("expectedList");
    QTest::addColumn<Panel>("expectedSelected");
    QTest::addColumn<int>("panelsNotifications");
    QTest::addColumn<int>("selectedNotifications");

    // A is selected in every row.
    const Panel a = panelValue(1), b = panelValue(2), c = panelValue(3), x = panelValue(7);
    // A is first and so gets selected before each update.
    const QList<Panel> abc{a, b, c};
    const Panel newA = renamed(a, QStringLiteral("Groceries"));
    const Panel newB = renamed(b, QStringLiteral("Work"));
    QTest::newRow("selected panel")
        << abc << abc << newA << QList<Panel>{newA, b, c} << newA << 1 << 1;
    QTest::newRow("listed panel that is not selected")
        << abc << abc << newB << QList<Panel>{a, newB, c} << a << 1 << 0;
    QTest::newRow("unlisted panel: row still rewritten")
        << (abc + QList<Panel>{x}) << abc << renamed(x, QStringLiteral("Elsewhere")) << abc << a
        << 0 << 0;
    // Writing a panel equal to the current one still sends both notifications, since A is
    // selected.
    QTest::newRow("unchanged value still notifies") << abc << abc << a << abc << a << 1 << 1;
}

// Selects the first listed panel, updates one panel, then compares list, selection, signal counts
// and the file.
void tst_PanelListViewModel::updatePanel()
{
    QFETCH(QList<Panel>, stored);
    QFETCH(QList<Panel>, listed);
    QFETCH(Panel, given);
    QFETCH(QList<Panel>, expectedList);
    QFETCH(Panel, expectedSelected);
    QFETCH(int, panelsNotifications);
    QFETCH(int, selectedNotifications);

    Fixture fixture;
    fixture.seed(stored);
    PanelListViewModel model(fixture.database.handle());
    model.setPanels(listed);
    model.setSelected(listed.first());
    PanelsNotifications panelsChanged(model);
    QSignalSpy selectedChanged(&model, &PanelListViewModel::selectedChanged);

    model.updatePanel(given);
    QCOMPARE(model.panels(), expectedList);
    QCOMPARE(model.selected(), std::optional(expectedSelected));
    QCOMPARE(panelsChanged.size(), panelsNotifications);
    // Told as the one row that changed.
    for (const int row : panelsChanged.changedRows())
        QCOMPARE(model.panels().at(row).id, given.id);
    QCOMPARE(selectedChanged.size(), selectedNotifications);

    // The file should equal the seeded rows with every row of the given id replaced, whether or
    // not that panel is listed.
    QList<Panel> expectedRows = stored;
    for (Panel &row : expectedRows) {
        if (row.id == given.id)
            row = given;
    }
    QCOMPARE(fixture.storedPanels(), expectedRows);
}

void tst_PanelListViewModel::updatePanelFailure_data()
{
    QTest::addColumn<bool>("rowDeletedElsewhere");
    QTest::addColumn<ModelError::Kind>("kind");

    QTest::newRow("row deleted elsewhere") << true << ModelError::Kind::gone;
    QTest::newRow("database locked by another connection") << false << ModelError::Kind::busy;
}

// A row deleted directly gives gone, with the change not kept and the panel dropped from the list.
// A lock gives busy, with the change kept in the list and written later. In both cases the file is
// unchanged when the error is thrown.
void tst_PanelListViewModel::updatePanelFailure()
{
    QFETCH(bool, rowDeletedElsewhere);
    QFETCH(ModelError::Kind, kind);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    const Panel given = renamed(panelValue(1), QStringLiteral("Renamed"));
    if (rowDeletedElsewhere)
        fixture.database.raw().execute("DELETE FROM panel WHERE id = 1");
    // Taken after the direct delete, so it is the file the update meets.
    const QList<Panel> storedBefore = fixture.storedPanels();

    std::optional<WriteLock> lock;
    if (!rowDeletedElsewhere)
        lock.emplace(fixture.database.filePath());
    const auto error = thrownModelError([&] { model.updatePanel(given); });
    // The lock is released before the checks, so the later storeUnstoredChanges can write.
    lock.reset();
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    QVERIFY2(readsPlainly(error->message()), qPrintable(error->message()));
    QCOMPARE(fixture.storedPanels(), storedBefore);

    if (rowDeletedElsewhere) {
        // The window follows the file: the panel leaves the list, and the first is selected.
        QVERIFY(!error->changeKept());
        QCOMPARE(model.panels(), QList<Panel>{panelValue(2)});
        // panelValue(2) is now first, so it becomes the selection.
        QCOMPARE(model.selected(), std::optional(panelValue(2)));
    } else {
        // The list and the selection keep the new title, and the row gets it once it can.
        QVERIFY(error->changeKept());
        QCOMPARE(model.panels(), (QList<Panel>{given, panelValue(2)}));
        QCOMPARE(model.selected(), std::optional(given));
        PanelListViewModel::storeUnstoredChanges();
        QCOMPARE(fixture.storedPanels(), (QList<Panel>{given, panelValue(2)}));
    }
}

void tst_PanelListViewModel::receiversMayStartTheirOwnTransaction_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("addPanel") << QStringLiteral("addPanel");
    QTest::newRow("updatePanel") << QStringLiteral("updatePanel");
    QTest::newRow("deletePanel") << QStringLiteral("deletePanel");
}

// Each receiver builds a LamelListViewModel over the same handle while the signal is being
// emitted, and must load without error.
void tst_PanelListViewModel::receiversMayStartTheirOwnTransaction()
{
    QFETCH(QString, operation);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());

    // As the detail does: a new selection gets a lamel model of its own, which reads the
    // database and may insert a first lamel.
    QStringList errors;
    int detailsMade = 0;
    // With nothing selected no detail is made; otherwise one is built and destroyed before the
    // lambda returns.
    auto showSelected = [&] {
        if (!model.selected())
            return;
        LamelListViewModel detail(*model.selected(), fixture.database.handle());
        ++detailsMade;
        if (!detail.loadError().isEmpty())
            errors.append(detail.loadError());
    };
    // Sender and receiver share a thread, so the lambda runs at once, inside the emit.
    connect(&model, &PanelListViewModel::selectedChanged, this, showSelected);
    connect(&model, &QAbstractItemModel::rowsInserted, this, showSelected);
    connect(&model, &QAbstractItemModel::dataChanged, this, showSelected);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, showSelected);

    if (operation == QLatin1String("addPanel"))
        model.addPanel();
    else if (operation == QLatin1String("updatePanel"))
        model.updatePanel(renamed(panelValue(1), QStringLiteral("Renamed")));
    else
        model.deletePanel(panelValue(1));

    QCOMPARE(errors, QStringList());
    // Two per operation: add gives rowsInserted and selectedChanged, update of the selected panel
    // 1 gives dataChanged and selectedChanged, and delete gives rowsRemoved and selectedChanged.
    QCOMPARE(detailsMade, 2);
}

void tst_PanelListViewModel::windowsFollowEachOther_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint64>("selectedInOther");
    QTest::addColumn<QList<Panel>>("expectedInOther");
    QTest::addColumn<qint64>("expectedSelectedInOther");

    const Panel a = panelValue(1), b = panelValue(2), c = panelValue(3);
    const Panel newB = renamed(b, QStringLiteral("Renamed"));
    // selectedInOther is the selection set in the second window before the change.
    QTest::newRow("rename of the other window's selected panel")
        << QStringLiteral("rename B") << qint64(2) << QList<Panel>{a, newB, c} << qint64(2);
    QTest::newRow("rename of another panel")
        << QStringLiteral("rename B") << qint64(3) << QList<Panel>{a, newB, c} << qint64(3);
    QTest::newRow("deletion of the other window's selected panel selects the first")
        << QStringLiteral("delete C") << qint64(3) << QList<Panel>{a, b} << qint64(1);
    QTest::newRow("deletion of another panel keeps the selection")
        << QStringLiteral("delete A") << qint64(3) << QList<Panel>{b, c} << qint64(3);
    // The new panel is renamed in the window that added it, not here.
    QTest::newRow("new panel") << QStringLiteral("add") << qint64(2)
                               << QList<Panel>{a, b, c, panelValue(4, QStringLiteral("Untitiled"))}
                               << qint64(2);
}

// Two windows over one file: what one stores, the other shows at once, each keeping its own
// selection and rename mode.
void tst_PanelListViewModel::windowsFollowEachOther()
{
    // One window writes and the other is checked: its list, its own selection and exactly one
    // notification for the change.
    QFETCH(QString, change);
    QFETCH(qint64, selectedInOther);
    QFETCH(QList<Panel>, expectedInOther);
    QFETCH(qint64, expectedSelectedInOther);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2), panelValue(3)});
    PanelListViewModel window(fixture.database.handle());
    PanelListViewModel other(fixture.database.handle());
    other.setSelected(other.panelWithId(selectedInOther));
    PanelsNotifications otherPanelsChanged(other);

    if (change == QLatin1String("rename B")) {
        // replacePanelInList writes only this window's list, not the file.
        window.replacePanelInList(renamed(panelValue(2), QStringLiteral("typed, not stored")));
        QCOMPARE(other.panels().at(1), panelValue(2)); // a rename in progress stays its own
        window.updatePanel(renamed(panelValue(2), QStringLiteral("Renamed")));
    } else if (change == QLatin1String("delete C")) {
        window.deletePanel(panelValue(3));
    } else if (change == QLatin1String("delete A")) {
        window.deletePanel(panelValue(1));
    } else {
        window.addPanel();
        QVERIFY(window.panels().last().isEditing);
    }

    QList<Panel> expected = expectedInOther;
    // The added panel's moment of creation is the file's.
    if (expected.size() == 4)
        expected.last().created = fixture.storedPanels().last().created;
    QCOMPARE(other.panels(), expected);
    QCOMPARE(selectedId(other), expectedSelectedInOther);
    QCOMPARE(other.selected(), other.panelWithId(expectedSelectedInOther));
    QCOMPARE(otherPanelsChanged.size(), 1);
    // After each change both windows list the same ids.
    QCOMPARE(idsOf(window.panels()), idsOf(other.panels()));
}

// Models open at the same time share one list, so a row inserted directly is not seen by a later
// window. Once every model is gone, the next one reads the file again.
void tst_PanelListViewModel::laterWindowsShareTheListUntilAllAreGone()
{
    Fixture fixture;
    fixture.seed({panelValue(1)});
    auto first = std::make_unique<PanelListViewModel>(fixture.database.handle());
    // Written behind the program's back: the windows of a running program do not read again.
    fixture.database.raw().execute("INSERT INTO panel (id, title, created) VALUES "
                                   "(2, 'elsewhere', '2024-05-01 09:00:02.000')");
    auto later = std::make_unique<PanelListViewModel>(fixture.database.handle());
    QCOMPARE(idsOf(later->panels()), QList<qint64>{1});
    QCOMPARE(selectedId(*later), 1);

    // The first window is gone, but the later one keeps the shared list alive.
    first.reset();
    later->addPanel();
    // The new panel gets id 3, not 2, because row 2 is in the file though it is not listed.
    QCOMPARE(idsOf(later->panels()), (QList<qint64>{1, 3}));

    // Once no window is left, the next one reads the file again.
    later.reset();
    PanelListViewModel next(fixture.database.handle());
    // With no window left, this one reads the file afresh and sees the direct insert too.
    QCOMPARE(idsOf(next.panels()), (QList<qint64>{1, 2, 3}));
}

void tst_PanelListViewModel::writesNotify_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("panelsNotifications");
    QTest::addColumn<int>("selectedNotifications");

    // Writing the whole list, even with an equal value, sends one list notification and leaves the
    // selection alone.
    QTest::newRow("whole list, equal value") << QStringLiteral("setPanels") << 1 << 0;
    // Writing the selection with an equal value still sends selectedChanged.
    QTest::newRow("selection, equal value") << QStringLiteral("setSelected") << 0 << 1;
    // Renaming the selected panel in the list does not change the selection, which keeps its old
    // title.
    QTest::newRow("selected element renamed in the list")
        << QStringLiteral("replaceListed") << 1 << 0;
    // replacePanelInList returns false for an id not listed, and sends nothing.
    QTest::newRow("element that is not listed") << QStringLiteral("replaceUnlisted") << 0 << 0;
}

void tst_PanelListViewModel::writesNotify()
{
    QFETCH(QString, write);
    QFETCH(int, panelsNotifications);
    QFETCH(int, selectedNotifications);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    const QList<Panel> before = model.panels();
    PanelsNotifications panelsChanged(model);
    QSignalSpy selectedChanged(&model, &PanelListViewModel::selectedChanged);

    if (write == QLatin1String("setPanels")) {
        model.setPanels(before);
    } else if (write == QLatin1String("setSelected")) {
        model.setSelected(before.first());
    } else if (write == QLatin1String("replaceListed")) {
        QVERIFY(model.replacePanelInList(renamed(panelValue(1), QStringLiteral("Typed"))));
        QCOMPARE(model.panels().first().title, QStringLiteral("Typed"));
    } else {
        QVERIFY(!model.replacePanelInList(panelValue(7)));
    }

    QCOMPARE(panelsChanged.size(), panelsNotifications);
    QCOMPARE(selectedChanged.size(), selectedNotifications);
    // A write into the list leaves the selection, and the file, as they were.
    QCOMPARE(model.selected(), std::optional(panelValue(1)));
    QCOMPARE(fixture.storedPanels(), before);
}

void tst_PanelListViewModel::storedLamelCount_data()
{
    QTest::addColumn<int>("lamelCount");
    QTest::addColumn<bool>("locked");

    QTest::newRow("none") << 0 << false;
    QTest::newRow("one") << 1 << false;
    QTest::newRow("several") << 3 << false;
    QTest::newRow("file locked by another program") << 3 << true;
}

// What the question before deleting a panel counts: the lamels stored for that panel alone.
void tst_PanelListViewModel::storedLamelCount()
{
    // Panels 1 and 2 have one lamel each and panel 3 has lamelCount, so a count that took in other
    // panels' lamels would be too high. Id 7 has no rows and counts 0.
    QFETCH(int, lamelCount);
    QFETCH(bool, locked);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)}); // one lamel each
    QStringList texts;
    for (int index = 0; index < lamelCount; ++index)
        texts.append(QStringLiteral("lamel %1").arg(index));
    StoredRows::insertPanel(fixture.database.raw(), panelValue(3));
    StoredRows::insertLamels(fixture.database.raw(), 3, texts);
    PanelListViewModel model(fixture.database.handle());

    if (locked) {
        WriteLock lock(fixture.database.filePath());
        const auto error = thrownModelError([&] { model.storedLamelCount(panelValue(3)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), ModelError::Kind::busy);
        // Counting changes nothing, so a busy failure has no change to keep.
        QVERIFY(!error->changeKept());
    } else {
        QCOMPARE(model.storedLamelCount(panelValue(3)), qint64(lamelCount));
        QCOMPARE(model.storedLamelCount(panelValue(7)), qint64(0));
    }
}

// The list holds id 1 twice, titled first and second, with other (id 2) between them.
void tst_PanelListViewModel::firstOfPanelsSharingAnIdIsTheOneFound_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expectedTitles");
    QTest::addColumn<QString>("expectedFound");

    QTest::newRow("nothing changed")
        << QString() << QStringList{"first", "other", "second"} << QStringLiteral("first");
    QTest::newRow("renamed in the list")
        << QStringLiteral("replace") << QStringList{"typed", "other", "second"}
        << QStringLiteral("typed");
    QTest::newRow("updated") << QStringLiteral("update") << QStringList{"typed", "other", "second"}
                             << QStringLiteral("typed");
    // The one further on is found from then on.
    QTest::newRow("deleted") << QStringLiteral("delete") << QStringList{"other", "second"}
                             << QStringLiteral("second");
    QTest::newRow("a panel added")
        << QStringLiteral("add") << QStringList{"first", "other", "second", "Untitiled"}
        << QStringLiteral("first");
}

// Ids are unique in the file, but a list may be written whole with any panels: a search by id
// finds the first from the front, and so does the index that stands in for the search.
void tst_PanelListViewModel::firstOfPanelsSharingAnIdIsTheOneFound()
{
    // Writes a list with a duplicate id, applies one change, and checks that panelWithId and
    // indexOfPanel agree on the first match from the front.
    QFETCH(QString, change);
    QFETCH(QStringList, expectedTitles);
    QFETCH(QString, expectedFound);

    Fixture fixture;
    fixture.seed({panelValue(1), panelValue(2)});
    PanelListViewModel model(fixture.database.handle());
    PanelsNotifications notifications(model);
    // Rows 0 and 2 both carry id 1.
    model.setPanels({panelValue(1, QStringLiteral("first")), panelValue(2, QStringLiteral("other")),
                     panelValue(1, QStringLiteral("second"))});

    if (change == QLatin1String("replace"))
        QVERIFY(model.replacePanelInList(panelValue(1, QStringLiteral("typed"))));
    else if (change == QLatin1String("update"))
        model.updatePanel(panelValue(1, QStringLiteral("typed")));
    else if (change == QLatin1String("delete"))
        model.deletePanel(panelValue(1));
    else if (change == QLatin1String("add"))
        model.addPanel();

    QStringList titles;
    for (const Panel &panel : model.panels())
        titles.append(panel.title);
    QCOMPARE(titles, expectedTitles);
    QCOMPARE(model.panelWithId(1)->title, expectedFound);
    // The index's default display data is the title, as the expected values show.
    QCOMPARE(model.indexOfPanel(1).data().toString(), expectedFound);
    QCOMPARE(model.panelWithId(2)->title, QStringLiteral("other"));
    // After the delete, other moves from row 1 to row 0, and the index follows it.
    QCOMPARE(model.indexOfPanel(2).row(), titles.indexOf(QStringLiteral("other")));
    QVERIFY(!model.panelWithId(7));
    // An id that is not listed gives no panel and an invalid index.
    QVERIFY(!model.indexOfPanel(7).isValid());
}

// Runs the tests under a QCoreApplication, whose event loop lets QTRY_COMPARE_WITH_TIMEOUT wait
// for retries that happen by themselves.
QTEST_GUILESS_MAIN(tst_PanelListViewModel)
#include "tst_PanelListViewModel.moc"
