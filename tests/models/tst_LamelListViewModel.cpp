#include "models/LamelListViewModel.h"

#include "FailingWrites.h"
#include "RecordIds.h"
#include "RecordPrinting.h"
#include "StoredRows.h"
#include "TemporaryDatabase.h"
#include "ThrownModelError.h"
#include "WriteLock.h"
#include "models/PanelListViewModel.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(Lamel)
Q_DECLARE_METATYPE(ModelError::Kind)

namespace {
constexpr qint64 panelId = 1;
constexpr qint64 otherPanelId = 2;

Panel storedPanel(qint64 id)
{
    Panel panel;
    panel.id = id;
    panel.title = QStringLiteral("Panel %1").arg(id);
    panel.created = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    return panel;
}

// A lamel as the tests seed it: fixed values, so a _data row can name it before the
// database exists.
Lamel lamelValue(std::optional<qint64> id, const QString &text = QString(),
                 qint64 ofPanel = panelId)
{
    Lamel lamel(ofPanel);
    lamel.id = id;
    lamel.text = text.isNull() ? QStringLiteral("text %1").arg(id.value_or(0)) : text;
    lamel.width = 280 + id.value_or(0);
    lamel.background = 0x102030 + id.value_or(0);
    lamel.created = QDateTime(QDate(2024, 5, 1), QTime(10, 0, int(id.value_or(0) % 60)), Qt::UTC);
    return lamel;
}

Lamel changed(Lamel lamel, const QString &text, double width, quint64 background)
{
    lamel.text = text;
    lamel.width = width;
    lamel.background = background;
    return lamel;
}

// Two panels, the second with one lamel of its own that no test of the first may touch.
struct Fixture
{
    Fixture()
    {
        StoredRows::insertPanel(database.raw(), storedPanel(panelId));
        StoredRows::insertPanel(database.raw(), storedPanel(otherPanelId));
        StoredRows::insertLamel(database.raw(),
                                lamelValue(1000, QStringLiteral("elsewhere"), otherPanelId));
    }

    void seed(const QList<Lamel> &lamels)
    {
        for (const Lamel &lamel : lamels)
            StoredRows::insertLamel(database.raw(), lamel);
    }

    QList<Lamel> storedLamels() { return StoredRows::lamels(database.raw()); }
    QList<Lamel> storedLamelsOfPanel() { return StoredRows::lamels(database.raw(), panelId); }
    QList<Lamel> storedLamelsOfOtherPanel()
    {
        return StoredRows::lamels(database.raw(), otherPanelId);
    }

    TemporaryDatabase database;
};

void checkIsFreshDefaultLamel(const Lamel &lamel)
{
    QVERIFY(lamel.id.has_value());
    QCOMPARE(lamel.panelId, panelId);
    QCOMPARE(lamel.text, QString());
    QCOMPARE(lamel.width, 300.0);
    QCOMPARE(lamel.background, quint64(0xFFFFFF));
    QVERIFY(qAbs(lamel.created.secsTo(QDateTime::currentDateTimeUtc())) < 60);
}
} // namespace

class tst_LamelListViewModel : public QObject
{
    Q_OBJECT

private slots:
    void construction_data();
    void construction();
    void panelWhoseLamelsWereAllDeletedGetsAFreshOne();
    void constructionFailure_data();
    void constructionFailure();
    void failedLoadIsTriedAgainUntilItSucceeds_data();
    void failedLoadIsTriedAgainUntilItSucceeds();
    void unreadableValuesShowDefaults();
    void panelWithoutId();

    void addLamel();
    void addLamelFailure_data();
    void addLamelFailure();

    void updateOrDeleteLamel_data();
    void updateOrDeleteLamel();
    void updateLamelFailure_data();
    void updateLamelFailure();
    void deleteLamelRefusedByTheFileIsStoredLater();
    void unstoredChangeOutlivesItsModels();

    void receiversMayStartTheirOwnTransaction_data();
    void receiversMayStartTheirOwnTransaction();
    void modelsOfOnePanelShareOneList();
    void listWritesNotify_data();
    void listWritesNotify();
};

void tst_LamelListViewModel::construction_data()
{
    QTest::addColumn<QList<Lamel>>("seeded");

    QTest::newRow("panel without lamels") << QList<Lamel>{};
    // Inserted out of id order: the list follows the ids, as the table returns them.
    QTest::newRow("panel with lamels")
        << QList<Lamel>{lamelValue(30), lamelValue(10), lamelValue(20)};
}

void tst_LamelListViewModel::construction()
{
    QFETCH(QList<Lamel>, seeded);
    Fixture fixture;
    fixture.seed(seeded);

    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(model.loadError(), QString());
    QCOMPARE(model.panel(), storedPanel(panelId));

    if (seeded.isEmpty()) {
        QCOMPARE(model.lamels().size(), 1);
        checkIsFreshDefaultLamel(model.lamels().first());
    } else {
        QList<Lamel> inIdOrder = seeded;
        std::sort(inIdOrder.begin(), inIdOrder.end(),
                  [](const Lamel &a, const Lamel &b) { return *a.id < *b.id; });
        QCOMPARE(model.lamels(), inIdOrder);
    }
    QCOMPARE(fixture.storedLamelsOfPanel(), model.lamels());
    QCOMPARE(fixture.storedLamelsOfOtherPanel().size(), 1);

    // A second model right afterwards reads the same lamels and inserts nothing.
    LamelListViewModel second(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(second.lamels(), model.lamels());
    QCOMPARE(fixture.storedLamelsOfPanel(), model.lamels());
}

void tst_LamelListViewModel::panelWhoseLamelsWereAllDeletedGetsAFreshOne()
{
    Fixture fixture;
    qint64 firstId = 0;
    {
        LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
        firstId = *model.lamels().first().id;
        model.deleteLamel(model.lamels().first());
        QVERIFY(fixture.storedLamelsOfPanel().isEmpty());
    }

    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(model.lamels().size(), 1);
    checkIsFreshDefaultLamel(model.lamels().first());
    QVERIFY(*model.lamels().first().id != firstId);
    QCOMPARE(fixture.storedLamelsOfPanel(), model.lamels());
}

void tst_LamelListViewModel::constructionFailure_data()
{
    QTest::addColumn<std::optional<FailingWrites::Way>>("failure");
    QTest::addColumn<qint64>("panel");
    QTest::addColumn<QList<Lamel>>("seeded");
    QTest::addColumn<int>("listed");

    using Way = FailingWrites::Way;
    // As for any add: the lamel was appended inside the transaction before the commit failed.
    for (const Way way : FailingWrites::everyWay)
        QTest::addRow("first lamel: %s", FailingWrites::describe(way))
            << std::optional(way) << panelId << QList<Lamel>{} << int(way == Way::commitRefused);
    QTest::newRow("panel deleted elsewhere")
        << std::optional<Way>() << qint64(99) << QList<Lamel>{} << 0;
}

void tst_LamelListViewModel::constructionFailure()
{
    QFETCH(std::optional<FailingWrites::Way>, failure);
    QFETCH(qint64, panel);
    QFETCH(QList<Lamel>, seeded);
    QFETCH(int, listed);

    Fixture fixture;
    fixture.seed(seeded);
    const QList<Lamel> storedBefore = fixture.storedLamels();
    {
        std::optional<FailingWrites> failing;
        if (failure)
            failing.emplace(fixture.database.filePath(), *failure, QStringLiteral("lamel"));

        LamelListViewModel model(storedPanel(panel), fixture.database.handle());
        QVERIFY2(readsPlainly(model.loadError()), qPrintable(model.loadError()));
        QCOMPARE(model.lamels().size(), listed);
    }
    // Nothing was lost and nothing half-made was left behind.
    QCOMPARE(fixture.storedLamels().size(), storedBefore.size());
}

void tst_LamelListViewModel::failedLoadIsTriedAgainUntilItSucceeds_data()
{
    QTest::addColumn<QList<Lamel>>("seeded");
    QTest::addColumn<bool>("byItself"); // or when asked, as the window does when turned to

    const QList<Lamel> two{lamelValue(1), lamelValue(2)};
    QTest::newRow("panel with lamels, tried again by itself") << two << true;
    QTest::newRow("panel with lamels, tried again when asked") << two << false;
    // The try that loads also makes the first lamel.
    QTest::newRow("panel without lamels, tried again by itself") << QList<Lamel>{} << true;
    QTest::newRow("panel without lamels, tried again when asked") << QList<Lamel>{} << false;
}

// A panel switched to while another program holds the file does not look empty until the
// user switches away and back: its lamels come once a try succeeds, in every detail showing
// it.
void tst_LamelListViewModel::failedLoadIsTriedAgainUntilItSucceeds()
{
    QFETCH(QList<Lamel>, seeded);
    QFETCH(bool, byItself);

    Fixture fixture;
    fixture.seed(seeded);
    std::optional<WriteLock> lock(std::in_place, fixture.database.filePath());
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    LamelListViewModel otherWindow(storedPanel(panelId), fixture.database.handle());
    QVERIFY2(readsPlainly(model.loadError()), qPrintable(model.loadError()));
    QVERIFY(!otherWindow.loadError().isEmpty());
    QSignalSpy loaded(&model, &LamelListViewModel::loaded);
    QSignalSpy otherLoaded(&otherWindow, &LamelListViewModel::loaded);
    QSignalSpy reset(&otherWindow, &LamelListViewModel::lamelsReset);
    model.retryLoad();
    QVERIFY(model.lamels().isEmpty());
    QCOMPARE(loaded.size(), 0);
    lock.reset();

    if (byItself)
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 10000);
    else
        model.retryLoad();
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(model.loadError(), QString());
    const QList<Lamel> stored = fixture.storedLamelsOfPanel();
    QCOMPARE(stored.size(), seeded.isEmpty() ? 1 : seeded.size());
    if (seeded.isEmpty())
        checkIsFreshDefaultLamel(stored.first());
    else
        QCOMPARE(stored, seeded);
    QCOMPARE(model.lamels(), stored);

    QCOMPARE(otherLoaded.size(), 1);
    QVERIFY(reset.size() >= 1);
    QCOMPARE(otherWindow.loadError(), QString());
    QCOMPARE(otherWindow.lamels(), stored);
    otherWindow.retryLoad();
    QCOMPARE(fixture.storedLamelsOfPanel(), stored);
}

void tst_LamelListViewModel::unreadableValuesShowDefaults()
{
    Fixture fixture;
    fixture.seed({lamelValue(1)});
    // One lamel with a negative colour and a width of text, one whose text is no text.
    fixture.database.raw().execute(
        "INSERT INTO lamel (id, panelId, text, width, background, created) VALUES "
        "(2, 1, 'kept', 'wide', -1, '2024-05-01 10:00:02.000'),"
        "(3, 1, X'FF00', 290, 255, '2024-05-01 10:00:03.000')");
    const QStringList storedBefore = fixture.database.raw().lines("SELECT * FROM lamel");

    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(model.loadError(), QString());
    QVERIFY(model.hasUnreadableValues());
    QCOMPARE(idsOf(model.lamels()), (QList<qint64>{1, 2, 3}));
    const Lamel oddColour = model.lamels().at(1);
    QCOMPARE(oddColour.text, QStringLiteral("kept"));
    QCOMPARE(oddColour.width, 300.0);
    QCOMPARE(oddColour.background, quint64(0xFFFFFF));
    QCOMPARE(model.lamels().at(2).text, QString());
    QCOMPARE(model.lamels().at(2).width, 290.0);
    QCOMPARE(fixture.database.raw().lines("SELECT * FROM lamel"), storedBefore); // none added

    // The next change of a lamel stores the defaults that were shown, and a text only when
    // the user has typed one.
    model.updateLamel(changed(oddColour, oddColour.text, oddColour.width, 0xFFEEDD));
    Lamel untyped = model.lamels().at(2);
    untyped.background = 0xFFEEDD;
    model.updateLamel(untyped);
    QCOMPARE(fixture.database.raw().lines(
                 "SELECT id, quote(text), width, background FROM lamel WHERE id IN (2, 3)"),
             QStringList({"2|'kept'|300|16772829", "3|X'FF00'|290|16772829"}));
}

void tst_LamelListViewModel::panelWithoutId()
{
    Fixture fixture;
    const qsizetype storedBefore = fixture.storedLamels().size();

    LamelListViewModel model(Panel(), fixture.database.handle());
    QVERIFY(model.lamels().isEmpty());
    QVERIFY(!model.loadError().isEmpty());
    QVERIFY_THROWS_EXCEPTION(std::exception, model.addLamel());
    QVERIFY(model.lamels().isEmpty());
    QCOMPARE(fixture.storedLamels().size(), storedBefore);
}

void tst_LamelListViewModel::addLamel()
{
    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    QSignalSpy lamelsChanged(&model, &LamelListViewModel::lamelsChanged);

    model.addLamel();
    QCOMPARE(lamelsChanged.size(), 1);
    QCOMPARE(model.lamels().size(), 3);
    QCOMPARE(idsOf(model.lamels()).mid(0, 2), (QList<qint64>{1, 2}));
    checkIsFreshDefaultLamel(model.lamels().last());
    QCOMPARE(fixture.storedLamelsOfPanel(), model.lamels());

    // A model made afterwards lists the same lamels in the same order.
    LamelListViewModel later(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(later.lamels(), model.lamels());
}

void tst_LamelListViewModel::addLamelFailure_data()
{
    QTest::addColumn<FailingWrites::Way>("failure");
    QTest::addColumn<bool>("appended");

    // The lamel was appended inside the transaction before the commit failed.
    for (const FailingWrites::Way way : FailingWrites::everyWay)
        QTest::newRow(FailingWrites::describe(way))
            << way << (way == FailingWrites::Way::commitRefused);
}

void tst_LamelListViewModel::addLamelFailure()
{
    QFETCH(FailingWrites::Way, failure);
    QFETCH(bool, appended);

    Fixture fixture;
    fixture.seed({lamelValue(1)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    const QList<Lamel> before = model.lamels();
    QSignalSpy lamelsChanged(&model, &LamelListViewModel::lamelsChanged);
    {
        FailingWrites failing(fixture.database.filePath(), failure, QStringLiteral("lamel"));
        QVERIFY_THROWS_EXCEPTION(std::exception, model.addLamel());
    }

    if (appended) {
        QCOMPARE(model.lamels().size(), before.size() + 1);
        QCOMPARE(model.lamels().mid(0, before.size()), before);
        QCOMPARE(lamelsChanged.size(), 1);
    } else {
        QCOMPARE(model.lamels(), before);
        QCOMPARE(lamelsChanged.size(), 0);
    }
    QCOMPARE(fixture.storedLamelsOfPanel(), before);

    // The model stays usable once the database is.
    model.addLamel();
    QCOMPARE(fixture.storedLamelsOfPanel().size(), before.size() + 1);
}

// One write of a lamel, given to a model whose list may differ from the rows.
void tst_LamelListViewModel::updateOrDeleteLamel_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QList<Lamel>>("stored");
    QTest::addColumn<QList<Lamel>>("listed");
    QTest::addColumn<Lamel>("given");
    QTest::addColumn<QList<Lamel>>("expectedList");
    QTest::addColumn<int>("notifications");

    const QString update = QStringLiteral("updateLamel");
    const QString remove = QStringLiteral("deleteLamel");
    const QList<Lamel> three{lamelValue(1), lamelValue(2), lamelValue(3)};
    const Lamel duplicate = lamelValue(2, QStringLiteral("duplicate"));

    // Text, width and colour at once: a width changed only in the list goes out with the
    // next save of the lamel.
    const Lamel second = changed(lamelValue(2), QStringLiteral("new text"), 420.5, 0xABCDEF);
    QTest::newRow("update listed lamel") << update << three << three << second
                                         << QList<Lamel>{lamelValue(1), second, lamelValue(3)} << 1;
    QTest::newRow("update to an equal value still notifies")
        << update << three << three << lamelValue(2) << three << 1;
    const Lamel unlisted = changed(lamelValue(9), QStringLiteral("saved elsewhere"), 300, 0);
    QTest::newRow("update unlisted lamel: list unchanged, row still rewritten")
        << update << (three + QList<Lamel>{lamelValue(9)}) << three << unlisted << three << 0;
    QTest::newRow("update duplicate ids: only the first is replaced")
        << update << three << QList<Lamel>{lamelValue(1), lamelValue(2), duplicate} << second
        << QList<Lamel>{lamelValue(1), second, duplicate} << 1;

    QTest::newRow("delete listed lamel") << remove << three << three << lamelValue(2)
                                         << QList<Lamel>{lamelValue(1), lamelValue(3)} << 1;
    QTest::newRow("delete unlisted lamel: row still deleted")
        << remove << (three + QList<Lamel>{lamelValue(9)}) << three << lamelValue(9) << three << 0;
    QTest::newRow("delete from an empty list: row still deleted")
        << remove << QList<Lamel>{lamelValue(1)} << QList<Lamel>{} << lamelValue(1)
        << QList<Lamel>{} << 0;
    QTest::newRow("deleted twice: nothing left to remove, no error")
        << remove << QList<Lamel>{lamelValue(1)} << QList<Lamel>{lamelValue(1)} << lamelValue(2)
        << QList<Lamel>{lamelValue(1)} << 0;
    QTest::newRow("delete of a row already gone: removed from the list, no error")
        << remove << QList<Lamel>{lamelValue(1)} << QList<Lamel>{lamelValue(1), lamelValue(2)}
        << lamelValue(2) << QList<Lamel>{lamelValue(1)} << 1;
    QTest::newRow("delete duplicate ids: only the first is removed")
        << remove << three << QList<Lamel>{lamelValue(1), lamelValue(2), duplicate} << lamelValue(2)
        << QList<Lamel>{lamelValue(1), duplicate} << 1;
    const Lamel unsaved = lamelValue(std::nullopt);
    QTest::newRow("delete lamel without id: removed from the list, no row touched")
        << remove << three << QList<Lamel>{lamelValue(1), unsaved} << unsaved
        << QList<Lamel>{lamelValue(1)} << 1;
}

void tst_LamelListViewModel::updateOrDeleteLamel()
{
    QFETCH(QString, write);
    QFETCH(QList<Lamel>, stored);
    QFETCH(QList<Lamel>, listed);
    QFETCH(Lamel, given);
    QFETCH(QList<Lamel>, expectedList);
    QFETCH(int, notifications);

    Fixture fixture;
    fixture.seed(stored);
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    model.setLamels(listed);
    QSignalSpy lamelsChanged(&model, &LamelListViewModel::lamelsChanged);

    const bool update = write == QLatin1String("updateLamel");
    if (update)
        model.updateLamel(given);
    else
        model.deleteLamel(given);
    QCOMPARE(model.lamels(), expectedList);
    QCOMPARE(lamelsChanged.size(), notifications);

    // The given lamel's row is rewritten or gone; a lamel without an id touches no row.
    QList<Lamel> expectedRows = stored;
    if (update) {
        for (Lamel &row : expectedRows) {
            if (row.id == given.id)
                row = given;
        }
    } else {
        expectedRows.removeIf(
            [&given](const Lamel &row) { return given.id && row.id == given.id; });
    }
    QCOMPARE(fixture.storedLamelsOfPanel(), expectedRows);
    QCOMPARE(fixture.storedLamelsOfOtherPanel().size(), 1);
}

void tst_LamelListViewModel::updateLamelFailure_data()
{
    QTest::addColumn<QList<Lamel>>("listed");
    QTest::addColumn<Lamel>("given");
    QTest::addColumn<bool>("rowDeletedElsewhere");
    QTest::addColumn<bool>("writeLockHeld");
    QTest::addColumn<QList<Lamel>>("expectedList");
    QTest::addColumn<ModelError::Kind>("kind");

    const Lamel second = changed(lamelValue(2), QStringLiteral("typed"), 512, 0x00FF00);
    // The window follows the file: a lamel whose row is gone leaves the list.
    QTest::newRow("row deleted elsewhere")
        << QList<Lamel>{lamelValue(1), lamelValue(2)} << second << true << false
        << QList<Lamel>{lamelValue(1)} << ModelError::Kind::gone;
    // The list keeps what the user typed; the row gets it once the file allows.
    QTest::newRow("database locked by another connection")
        << QList<Lamel>{lamelValue(1), lamelValue(2)} << second << false << true
        << QList<Lamel>{lamelValue(1), second} << ModelError::Kind::busy;

    const Lamel unsaved = lamelValue(std::nullopt, QStringLiteral("never saved"));
    const Lamel unsavedTyped = lamelValue(std::nullopt, QStringLiteral("typed"));
    QTest::newRow("lamel without id")
        << QList<Lamel>{lamelValue(1), unsaved} << unsavedTyped << false << false
        << QList<Lamel>{lamelValue(1)} << ModelError::Kind::gone;
}

void tst_LamelListViewModel::updateLamelFailure()
{
    QFETCH(QList<Lamel>, listed);
    QFETCH(Lamel, given);
    QFETCH(bool, rowDeletedElsewhere);
    QFETCH(bool, writeLockHeld);
    QFETCH(QList<Lamel>, expectedList);
    QFETCH(ModelError::Kind, kind);

    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    model.setLamels(listed);
    if (rowDeletedElsewhere)
        fixture.database.raw().execute("DELETE FROM lamel WHERE id = ?", {*given.id});
    const QList<Lamel> storedBefore = fixture.storedLamelsOfPanel();
    QSignalSpy stored(&model, &LamelListViewModel::unstoredChangesStored);

    std::optional<WriteLock> lock;
    if (writeLockHeld)
        lock.emplace(fixture.database.filePath());
    const auto error = thrownModelError([&] { model.updateLamel(given); });
    lock.reset();
    QVERIFY(error);
    QCOMPARE(error->kind(), kind);
    QCOMPARE(error->changeKept(), kind == ModelError::Kind::busy);
    QVERIFY2(readsPlainly(error->message()), qPrintable(error->message()));
    QCOMPARE(model.lamels(), expectedList);
    QCOMPARE(fixture.storedLamelsOfPanel(), storedBefore);
    QCOMPARE(model.hasUnstoredChange(given.id), error->changeKept());

    model.storeUnstoredChanges();
    QVERIFY(!model.hasUnstoredChanges());
    if (error->changeKept()) {
        QCOMPARE(fixture.storedLamelsOfPanel(), expectedList);
        QCOMPARE(stored.size(), 1);
    } else {
        QCOMPARE(fixture.storedLamelsOfPanel(), storedBefore);
        QCOMPARE(stored.size(), 0);
    }
}

// A deletion the file refuses is kept: the lamel stays out of the list, and its row goes once
// the file allows.
void tst_LamelListViewModel::deleteLamelRefusedByTheFileIsStoredLater()
{
    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    {
        WriteLock lock(fixture.database.filePath());
        const auto error = thrownModelError([&] { model.deleteLamel(lamelValue(2)); });
        QVERIFY(error);
        QCOMPARE(error->kind(), ModelError::Kind::busy);
        QVERIFY(error->changeKept());
    }
    QCOMPARE(model.lamels(), QList<Lamel>{lamelValue(1)});
    QCOMPARE(fixture.storedLamelsOfPanel(), (QList<Lamel>{lamelValue(1), lamelValue(2)}));

    PanelListViewModel::storeUnstoredChanges();
    QCOMPARE(fixture.storedLamelsOfPanel(), QList<Lamel>{lamelValue(1)});
    QVERIFY(!model.hasUnstoredChanges());
}

// A change the file refused stays with the panel's list when the last detail showing it goes:
// the next detail shows it, and it is stored when the file allows, by the retry that runs
// every few seconds or by a flush.
void tst_LamelListViewModel::unstoredChangeOutlivesItsModels()
{
    Fixture fixture;
    fixture.seed({lamelValue(1)});
    const Lamel typed = changed(lamelValue(1), QStringLiteral("typed while locked"), 300, 0);
    {
        LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
        WriteLock lock(fixture.database.filePath());
        QVERIFY(thrownModelError([&] { model.updateLamel(typed); }));
    }

    LamelListViewModel shownAgain(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(shownAgain.lamels(), QList<Lamel>{typed});
    QVERIFY(shownAgain.hasUnstoredChange(typed.id));
    QTRY_COMPARE_WITH_TIMEOUT(fixture.storedLamelsOfPanel(), QList<Lamel>{typed}, 10000);
    QVERIFY(!shownAgain.hasUnstoredChanges());
}

void tst_LamelListViewModel::receiversMayStartTheirOwnTransaction_data()
{
    QTest::addColumn<QString>("operation");

    QTest::newRow("addLamel") << QStringLiteral("addLamel");
    QTest::newRow("updateLamel") << QStringLiteral("updateLamel");
    QTest::newRow("deleteLamel") << QStringLiteral("deleteLamel");
}

void tst_LamelListViewModel::receiversMayStartTheirOwnTransaction()
{
    QFETCH(QString, operation);

    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());

    // A view that reacts to the change by reading the database (for instance by making
    // another model) must not run into the model's own transaction.
    QStringList errors;
    QList<qint64> rowCountsSeen;
    connect(&model, &LamelListViewModel::lamelsChanged, this, [&] {
        try {
            rowCountsSeen.append(fixture.database.handle().write([](DatabaseConnection &db) {
                return std::get<qint64>(db.scalar("SELECT count(*) FROM lamel WHERE panelId = 1"));
            }));
        } catch (const std::exception &error) {
            errors.append(QString::fromUtf8(error.what()));
        }
    });

    if (operation == QLatin1String("addLamel"))
        model.addLamel();
    else if (operation == QLatin1String("updateLamel"))
        model.updateLamel(changed(lamelValue(2), QStringLiteral("x"), 300, 0));
    else
        model.deleteLamel(lamelValue(2));

    QCOMPARE(errors, QStringList());
    QCOMPARE(rowCountsSeen.size(), 1);
    // An added lamel is announced once it has been committed.
    if (operation == QLatin1String("addLamel"))
        QCOMPARE(rowCountsSeen.first(), 3);
}

// Every detail of one panel, in whatever window, shows one list: a change made through one
// model is in the others at once.
void tst_LamelListViewModel::modelsOfOnePanelShareOneList()
{
    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    auto first =
        std::make_unique<LamelListViewModel>(storedPanel(panelId), fixture.database.handle());
    auto second =
        std::make_unique<LamelListViewModel>(storedPanel(panelId), fixture.database.handle());
    // Rows written behind the program's back are not read while a detail shows the panel.
    fixture.seed({lamelValue(3)});
    auto third =
        std::make_unique<LamelListViewModel>(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(third->lamels(), (QList<Lamel>{lamelValue(1), lamelValue(2)}));

    first->addLamel();
    first->deleteLamel(lamelValue(1));
    const Lamel edited = changed(lamelValue(2), QStringLiteral("edited"), 400, 0xFFE3E3);
    first->updateLamel(edited);
    QCOMPARE(second->lamels(), first->lamels());
    QCOMPARE(third->lamels(), first->lamels());
    QCOMPARE(second->lamels().first(), edited);

    // The list goes with the last detail; the next one reads the file again.
    first.reset();
    second.reset();
    third.reset();
    LamelListViewModel next(storedPanel(panelId), fixture.database.handle());
    QCOMPARE(next.lamels(), fixture.storedLamelsOfPanel());
    QCOMPARE(next.lamels().size(), 3);
}

void tst_LamelListViewModel::listWritesNotify_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<int>("notifications");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<qsizetype>("index");

    QTest::newRow("whole list, equal value")
        << QStringLiteral("setLamels") << 1 << QStringLiteral("reset") << qsizetype(-1);
    QTest::newRow("one element, equal value")
        << QStringLiteral("replaceListed") << 1 << QStringLiteral("replaced") << qsizetype(1);
    QTest::newRow("one element that is not listed")
        << QStringLiteral("replaceUnlisted") << 0 << QString() << qsizetype(-1);
    QTest::newRow("added") << QStringLiteral("addLamel") << 1 << QStringLiteral("inserted")
                           << qsizetype(2);
    QTest::newRow("updated") << QStringLiteral("updateLamel") << 1 << QStringLiteral("replaced")
                             << qsizetype(0);
    QTest::newRow("deleted") << QStringLiteral("deleteLamel") << 1 << QStringLiteral("removed")
                             << qsizetype(0);
}

// Every write notifies as a write of the whole list, and says what it was, so that a view can
// follow one element instead of the whole list.
void tst_LamelListViewModel::listWritesNotify()
{
    QFETCH(QString, write);
    QFETCH(int, notifications);
    QFETCH(QString, announced);
    QFETCH(qsizetype, index);

    Fixture fixture;
    fixture.seed({lamelValue(1), lamelValue(2)});
    LamelListViewModel model(storedPanel(panelId), fixture.database.handle());
    const QList<Lamel> before = model.lamels();
    QSignalSpy lamelsChanged(&model, &LamelListViewModel::lamelsChanged);
    QSignalSpy reset(&model, &LamelListViewModel::lamelsReset);
    QSignalSpy inserted(&model, &LamelListViewModel::lamelInserted);
    QSignalSpy replaced(&model, &LamelListViewModel::lamelReplaced);
    QSignalSpy removed(&model, &LamelListViewModel::lamelRemoved);

    if (write == QLatin1String("setLamels"))
        model.setLamels(before);
    else if (write == QLatin1String("replaceListed"))
        QVERIFY(model.replaceLamelInList(lamelValue(2)));
    else if (write == QLatin1String("replaceUnlisted"))
        QVERIFY(!model.replaceLamelInList(lamelValue(7)));
    else if (write == QLatin1String("addLamel"))
        model.addLamel();
    else if (write == QLatin1String("updateLamel"))
        model.updateLamel(lamelValue(1));
    else
        model.deleteLamel(lamelValue(1));

    QCOMPARE(lamelsChanged.size(), notifications);
    QCOMPARE(reset.size(), int(announced == QLatin1String("reset")));
    const QList<std::pair<QString, QSignalSpy *>> oneElement{
        {QStringLiteral("inserted"), &inserted},
        {QStringLiteral("replaced"), &replaced},
        {QStringLiteral("removed"), &removed}};
    for (const auto &[name, spy] : oneElement) {
        QCOMPARE(spy->size(), int(announced == name));
        if (announced == name)
            QCOMPARE(spy->first().first().value<qsizetype>(), index);
    }
    // A write into the list is not a save.
    if (write.startsWith(QLatin1String("set")) || write.startsWith(QLatin1String("replace")))
        QCOMPARE(fixture.storedLamelsOfPanel(), before);
}

QTEST_GUILESS_MAIN(tst_LamelListViewModel)
#include "tst_LamelListViewModel.moc"
