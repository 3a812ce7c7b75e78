#include "RawConnection.h"
#include "RecordIds.h"
#include "RecordPrinting.h"
#include "TemporaryDatabase.h"
#include "storage/AppDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QtTest>

#include <SQLiteCpp/Exception.h>

namespace {
const QDateTime march5 = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 42), Qt::UTC);

Panel makePanel(const QString &title, const QDateTime &created = march5)
{
    Panel panel;
    panel.title = title;
    panel.created = created;
    return panel;
}

Panel inserted(const DatabaseHandle &handle, Panel panel)
{
    handle.write([&](DatabaseConnection &connection) { insertRecord(connection, panel); });
    return panel;
}

Lamel insertedLamel(const DatabaseHandle &handle, qint64 panelId, const QString &text)
{
    Lamel lamel(panelId);
    lamel.text = text;
    handle.write([&](DatabaseConnection &connection) { insertRecord(connection, lamel); });
    return lamel;
}

QList<Panel> allPanels(const DatabaseHandle &handle)
{
    return handle.write(
        [](DatabaseConnection &connection) { return fetchAllRecords<Panel>(connection); });
}

QList<Lamel> lamelsOf(const DatabaseHandle &handle, qint64 panelId)
{
    return handle.write([panelId](DatabaseConnection &connection) {
        return Panel::lamels().fetchAll(connection, panelId);
    });
}
} // namespace

Q_DECLARE_METATYPE(Panel)

class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void newPanelHasTheDefaults();
    void insertTakesTheNewRowIDAndIDsAreNeverReused();
    void storedForm();
    void titleIsKeptExactly_data();
    void titleIsKeptExactly();
    void isEditingIsNeverStored();
    void readAllInCreationOrder();
    void equalityAndHashing_data();
    void equalityAndHashing();
    void lamelsOfOnePanelInAscendingID();
    void deletingAPanelDeletesItsLamels();
    void missingCreatedIsRefused();
};

void TestPanel::newPanelHasTheDefaults()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Panel panel;
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QCOMPARE(panel.title, QString("Untitiled"));
    QVERIFY(!panel.id);
    QVERIFY(!panel.isEditing);
    QVERIFY(before <= panel.created && panel.created <= after);
}

void TestPanel::insertTakesTheNewRowIDAndIDsAreNeverReused()
{
    QTemporaryDir directory;
    {
        AppDatabase database(directory.path());
        const Panel first = inserted(database.dbWriter, makePanel("first"));
        QCOMPARE(first.id.value_or(-1), 1);
        QCOMPARE(first.title, QString("first")); // the rest is as it was
        QCOMPARE(first.created, march5);
        QVERIFY(!first.isEditing);

        const Panel second = inserted(database.dbWriter, makePanel("second"));
        QCOMPARE(second.id.value_or(-1), 2);
        QVERIFY(database.dbWriter.write(
            [&](DatabaseConnection &connection) { return deleteRecordRow(connection, second); }));
        const Panel third = inserted(database.dbWriter, makePanel("third"));
        QCOMPARE(third.id.value_or(-1), 3);
        QVERIFY(database.dbWriter.write(
            [&](DatabaseConnection &connection) { return deleteRecordRow(connection, third); }));
    }
    AppDatabase reopened(directory.path());
    QCOMPARE(inserted(reopened.dbWriter, makePanel("fourth")).id.value_or(-1), 4);
}

void TestPanel::storedForm()
{
    TemporaryDatabase test;
    inserted(test.handle(), makePanel("Groceries"));
    RawConnection raw(test.filePath());
    QCOMPARE(
        raw.lines(
            "SELECT typeof(id), id, typeof(title), title, typeof(created), created FROM panel"),
        QStringList{"integer|1|text|Groceries|text|2025-03-05 14:07:09.042"});
}

void TestPanel::titleIsKeptExactly_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks around") << "  Ideas \t";
    QTest::newRow("lines") << "first\nsecond\r\nthird";
    QTest::newRow("not Latin") << QString::fromUtf8("Einkäufe · 買い物 🛒");
    QTest::newRow("quotes and SQL") << "Robert'); DROP TABLE panel; -- \"x\" ?1 :a";
    QTest::newRow("long") << QString(100000, QChar(u'ä'));
}

void TestPanel::titleIsKeptExactly()
{
    QFETCH(QString, title);
    TemporaryDatabase test;
    const Panel panel = inserted(test.handle(), makePanel(title));
    RawConnection raw(test.filePath());
    QCOMPARE(raw.value("SELECT title FROM panel").toString(), title);
    QCOMPARE(allPanels(test.handle()), QList<Panel>{panel});
}

void TestPanel::isEditingIsNeverStored()
{
    TemporaryDatabase test;
    Panel panel = makePanel("renaming");
    panel.isEditing = true;
    panel = inserted(test.handle(), panel);
    QVERIFY(panel.isEditing);

    const QList<Panel> read = allPanels(test.handle());
    QCOMPARE(read.size(), 1);
    QVERIFY(!read.first().isEditing);
    QVERIFY(read.first() != panel);
    panel.isEditing = false;
    QCOMPARE(read.first(), panel);
}

void TestPanel::readAllInCreationOrder()
{
    TemporaryDatabase test;
    QList<Panel> panels;
    for (const QString title : {"b", "c", "a"})
        panels.append(inserted(test.handle(), makePanel(title, march5.addMSecs(panels.size()))));
    QCOMPARE(allPanels(test.handle()), panels);
}

void TestPanel::equalityAndHashing_data()
{
    QTest::addColumn<Panel>("left");
    QTest::addColumn<Panel>("right");
    QTest::addColumn<bool>("equal");

    Panel base = makePanel("Ideas");
    base.id = 4;
    Panel other = base;
    QTest::newRow("same fields") << base << other << true;
    other.created = march5.toOffsetFromUtc(5 * 3600 + 45 * 60);
    QTest::newRow("same moment, other zone") << base << other << true;
    other = base;
    other.created = march5.addMSecs(1);
    QTest::newRow("created a millisecond later") << base << other << false;
    other = base;
    other.title = "ideas";
    QTest::newRow("title") << base << other << false;
    other = base;
    other.isEditing = true;
    QTest::newRow("isEditing") << base << other << false;
    other = base;
    other.id = 5;
    QTest::newRow("id") << base << other << false;
    other.id.reset();
    QTest::newRow("id absent on one side") << base << other << false;
    Panel withoutID = other;
    QTest::newRow("both without id") << withoutID << other << true;
}

void TestPanel::equalityAndHashing()
{
    QFETCH(Panel, left);
    QFETCH(Panel, right);
    QFETCH(bool, equal);
    QCOMPARE(left == right, equal);
    QCOMPARE(left != right, !equal);
    if (equal) {
        QCOMPARE(qHash(left), qHash(right));
        QCOMPARE(qHash(left, 7), qHash(right, 7));
        QCOMPARE(std::hash<Panel>()(left), std::hash<Panel>()(right));
        QCOMPARE(QSet<Panel>({left, right}).size(), 1);
    } else {
        QCOMPARE(QSet<Panel>({left, right}).size(), 2);
    }
}

void TestPanel::lamelsOfOnePanelInAscendingID()
{
    TemporaryDatabase test;
    const Panel first = inserted(test.handle(), makePanel("first"));
    const Panel second = inserted(test.handle(), makePanel("second"));
    const Panel empty = inserted(test.handle(), makePanel("empty"));
    QList<Lamel> ofFirst;
    for (int index = 0; index < 3; ++index) {
        ofFirst.append(insertedLamel(test.handle(), *first.id, QString("first %1").arg(index)));
        insertedLamel(test.handle(), *second.id, QString("second %1").arg(index));
    }
    QCOMPARE(idsOf(ofFirst), QList<qint64>({1, 3, 5}));
    QCOMPARE(lamelsOf(test.handle(), *first.id), ofFirst);
    QCOMPARE(idsOf(lamelsOf(test.handle(), *second.id)), QList<qint64>({2, 4, 6}));
    QCOMPARE(lamelsOf(test.handle(), *empty.id), QList<Lamel>());
    QCOMPARE(lamelsOf(test.handle(), 99), QList<Lamel>());
}

void TestPanel::deletingAPanelDeletesItsLamels()
{
    TemporaryDatabase test;
    const Panel doomed = inserted(test.handle(), makePanel("doomed"));
    const Panel kept = inserted(test.handle(), makePanel("kept"));
    for (int index = 0; index < 2; ++index) {
        insertedLamel(test.handle(), *doomed.id, "goes");
        insertedLamel(test.handle(), *kept.id, "stays");
    }
    test.handle().write(
        [&](DatabaseConnection &connection) { deleteRecordRow(connection, doomed); });

    RawConnection raw(test.filePath());
    QCOMPARE(raw.lines("SELECT title FROM panel"), QStringList{"kept"});
    QCOMPARE(raw.lines("SELECT panelId, text FROM lamel ORDER BY id"),
             QStringList({"2|stays", "2|stays"}));
    QCOMPARE(lamelsOf(test.handle(), *doomed.id), QList<Lamel>());
}

void TestPanel::missingCreatedIsRefused()
{
    TemporaryDatabase test;
    Panel panel = makePanel("no date", QDateTime());
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             test.handle().write([&](DatabaseConnection &connection) {
                                 insertRecord(connection, panel);
                             }));
    QVERIFY(!panel.id);

    // and the table refuses NULL from anyone
    try {
        test.handle().write([](DatabaseConnection &connection) {
            connection.execute("INSERT INTO panel (title, created) VALUES (?, ?)",
                               {QString("no date"), std::monostate()});
        });
        QFAIL("NULL created was stored");
    } catch (const SQLite::Exception &error) {
        QCOMPARE(error.getExtendedErrorCode(), SQLITE_CONSTRAINT_NOTNULL);
    }
    RawConnection raw(test.filePath());
    QCOMPARE(raw.count("SELECT count(*) FROM panel"), 0);
}

QTEST_GUILESS_MAIN(TestPanel)
#include "tst_panel.moc"
