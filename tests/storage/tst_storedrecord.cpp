#include "RawConnection.h"
#include "RecordPrinting.h"
#include "TemporaryDatabase.h"
#include "storage/DatabaseErrors.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QtTest>

namespace {
const QDateTime march5 = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 42), Qt::UTC);

// Two panels, and one lamel in the first.
struct Fixture
{
    Fixture()
    {
        first.title = "first";
        first.created = march5;
        second.title = "second";
        second.created = march5;
        lamel.text = "text";
        lamel.created = march5;
        test.handle().write([this](DatabaseConnection &connection) {
            insertRecord(connection, first);
            insertRecord(connection, second);
            insertRecord(connection, lamel);
        });
    }

    QStringList rows() const
    {
        RawConnection raw(test.filePath());
        return raw.lines("SELECT * FROM panel ORDER BY id") +
               raw.lines("SELECT * FROM lamel ORDER BY id");
    }

    TemporaryDatabase test;
    Panel first;
    Panel second;
    Lamel lamel{1};
};

template<typename Record> void rewrite(const DatabaseHandle &handle, const Record &record)
{
    handle.write([&](DatabaseConnection &connection) { rewriteRecordRow(connection, record); });
}

template<typename Record> bool remove(const DatabaseHandle &handle, const Record &record)
{
    return handle.write(
        [&](DatabaseConnection &connection) { return deleteRecordRow(connection, record); });
}
} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestStoredRecord : public QObject
{
    Q_OBJECT

private slots:
    void rewriteWritesEveryStoredColumn();
    void rewriteWithUnchangedValuesSucceeds();
    void rewriteWithoutARowFails_data();
    void rewriteWithoutARowFails();
    void failedRewriteRollsBackTheWholeBody();
    void deleteByID_data();
    void deleteByID();
    void recordWithoutIDRunsNoStatement();
};

void TestStoredRecord::rewriteWritesEveryStoredColumn()
{
    Fixture fixture;
    Lamel changed = fixture.lamel;
    changed.panelId = *fixture.second.id;
    changed.text = "changed\nтекст";
    changed.width = 312.5;
    changed.background = 0x00FF7F;
    changed.created = march5.addDays(-400).addMSecs(1);
    rewrite(fixture.test.handle(), changed);

    Panel renamed = fixture.first;
    renamed.title = "renamed";
    renamed.created = march5.addMSecs(-1);
    renamed.isEditing = true;
    rewrite(fixture.test.handle(), renamed);

    QCOMPARE(
        fixture.rows(),
        QStringList({"1|renamed|2025-03-05 14:07:09.041", "2|second|2025-03-05 14:07:09.042",
                     QString::fromUtf8("1|changed\nтекст|312.5|65407|2024-01-30 14:07:09.043|2")}));
    const QList<Lamel> read = fixture.test.handle().write([&](DatabaseConnection &connection) {
        return Panel::lamels().fetchAll(connection, *fixture.second.id);
    });
    QCOMPARE(read, QList<Lamel>{changed});
}

void TestStoredRecord::rewriteWithUnchangedValuesSucceeds()
{
    Fixture fixture;
    const QStringList before = fixture.rows();
    rewrite(fixture.test.handle(), fixture.lamel);
    rewrite(fixture.test.handle(), fixture.first);
    QCOMPARE(fixture.rows(), before);
}

void TestStoredRecord::rewriteWithoutARowFails_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::addColumn<QString>("message"); // empty: only its beginning is fixed

    QTest::newRow("lamel 5") << "lamel" << std::optional<qint64>(5)
                             << "Key not found in table lamel: [id:5]";
    QTest::newRow("lamel whose row was deleted")
        << "lamel" << std::optional<qint64>(1) << "Key not found in table lamel: [id:1]";
    QTest::newRow("lamel without id") << "lamel" << std::optional<qint64>() << "";
    QTest::newRow("panel 5") << "panel" << std::optional<qint64>(5)
                             << "Key not found in table panel: [id:5]";
    QTest::newRow("panel without id") << "panel" << std::optional<qint64>() << "";
}

void TestStoredRecord::rewriteWithoutARowFails()
{
    QFETCH(QString, table);
    QFETCH(std::optional<qint64>, id);
    QFETCH(QString, message);

    Fixture fixture;
    if (id == 1)
        QVERIFY(remove(fixture.test.handle(), fixture.lamel));
    const QStringList before = fixture.rows();
    Panel panel = fixture.first;
    panel.id = id;
    panel.title = "changed";
    Lamel lamel = fixture.lamel;
    lamel.id = id;
    lamel.text = "changed";

    try {
        if (table == "panel")
            rewrite(fixture.test.handle(), panel);
        else
            rewrite(fixture.test.handle(), lamel);
        QFAIL("the rewrite did not fail");
    } catch (const RecordNotFound &error) {
        const QString prefix = "Key not found in table " + table + ": ";
        QVERIFY2(error.description().startsWith(prefix), qPrintable(error.description()));
        QCOMPARE(QString::fromUtf8(error.what()), error.description());
        if (!message.isEmpty())
            QCOMPARE(error.description(), message);
    }
    QCOMPARE(fixture.rows(), before);
}

void TestStoredRecord::failedRewriteRollsBackTheWholeBody()
{
    Fixture fixture;
    const QStringList before = fixture.rows();
    Panel renamed = fixture.first;
    renamed.title = "renamed";
    Lamel gone = fixture.lamel;
    gone.id = 5;
    QVERIFY_THROWS_EXCEPTION(RecordNotFound,
                             fixture.test.handle().write([&](DatabaseConnection &connection) {
                                 rewriteRecordRow(connection, renamed);
                                 rewriteRecordRow(connection, gone);
                             }));
    QCOMPARE(fixture.rows(), before);
}

void TestStoredRecord::deleteByID_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("panelsLeft");
    QTest::addColumn<int>("lamelsLeft");

    QTest::newRow("lamel") << "lamel" << std::optional<qint64>(1) << true << 2 << 0;
    QTest::newRow("missing lamel") << "lamel" << std::optional<qint64>(5) << false << 2 << 1;
    QTest::newRow("lamel without id") << "lamel" << std::optional<qint64>() << false << 2 << 1;
    QTest::newRow("panel and its lamel") << "panel" << std::optional<qint64>(1) << true << 1 << 0;
    QTest::newRow("panel without lamels") << "panel" << std::optional<qint64>(2) << true << 1 << 1;
    QTest::newRow("missing panel") << "panel" << std::optional<qint64>(5) << false << 2 << 1;
    QTest::newRow("panel without id") << "panel" << std::optional<qint64>() << false << 2 << 1;
}

void TestStoredRecord::deleteByID()
{
    QFETCH(QString, table);
    QFETCH(std::optional<qint64>, id);
    QFETCH(bool, deleted);
    QFETCH(int, panelsLeft);
    QFETCH(int, lamelsLeft);

    Fixture fixture;
    Panel panel;
    panel.id = id;
    Lamel lamel(1);
    lamel.id = id;
    QCOMPARE(table == "panel" ? remove(fixture.test.handle(), panel)
                              : remove(fixture.test.handle(), lamel),
             deleted);
    RawConnection raw(fixture.test.filePath());
    QCOMPARE(raw.count("SELECT count(*) FROM panel"), panelsLeft);
    QCOMPARE(raw.count("SELECT count(*) FROM lamel"), lamelsLeft);
}

void TestStoredRecord::recordWithoutIDRunsNoStatement()
{
    // A file without tables: any statement on panel or lamel would fail with "no such table".
    QTemporaryDir directory;
    DatabaseConnection connection(directory.filePath("empty.sqlite"));
    QVERIFY_THROWS_EXCEPTION(RecordNotFound, rewriteRecordRow(connection, Lamel(1)));
    QVERIFY_THROWS_EXCEPTION(RecordNotFound, rewriteRecordRow(connection, Panel()));
    QVERIFY(!deleteRecordRow(connection, Lamel(1)));
    QVERIFY(!deleteRecordRow(connection, Panel()));
}

QTEST_GUILESS_MAIN(TestStoredRecord)
#include "tst_storedrecord.moc"
