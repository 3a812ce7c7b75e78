#include "RawConnection.h"
#include "RecordPrinting.h"
#include "TemporaryDatabase.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QLocale>
#include <QtTest>

#include <SQLiteCpp/Exception.h>

#include <cstdlib>
#include <ctime>

namespace {
const QDateTime march5 = QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 42), Qt::UTC);

// Switches the process's time zone and default locale, and back when it goes.
class ZoneAndLocale
{
public:
    ZoneAndLocale(const QByteArray &zone, const QLocale &locale)
        : m_zone(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        if (!zone.isEmpty())
            setZone(zone);
        QLocale::setDefault(locale);
    }
    ~ZoneAndLocale()
    {
        if (m_hadZone) {
            setZone(m_zone);
        } else {
            qunsetenv("TZ");
            tzset();
        }
        QLocale::setDefault(QLocale::c());
    }

private:
    static void setZone(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

    QByteArray m_zone;
    bool m_hadZone;
};

qint64 insertedPanelID(const DatabaseHandle &handle)
{
    return handle.write([](DatabaseConnection &connection) {
        Panel panel;
        insertRecord(connection, panel);
        return *panel.id;
    });
}

QList<Lamel> lamelsOf(const DatabaseHandle &handle, qint64 panelId)
{
    return handle.write([panelId](DatabaseConnection &connection) {
        return Panel::lamels().fetchAll(connection, panelId);
    });
}
} // namespace

Q_DECLARE_METATYPE(Lamel)

class TestLamel : public QObject
{
    Q_OBJECT

private slots:
    void newLamelHasTheDefaults();
    void storedForm_data();
    void storedForm();
    void lamelOfAMissingPanelIsRefused();
    void missingCreatedIsRefused();
    void equalityAndHashing_data();
    void equalityAndHashing();
};

void TestLamel::newLamelHasTheDefaults()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Lamel lamel(7);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY(!lamel.id);
    QCOMPARE(lamel.panelId, 7);
    QCOMPARE(lamel.text, QString());
    QCOMPARE(lamel.width, 300.0);
    QCOMPARE(lamel.background, 0xFFFFFFu);
    QVERIFY(before <= lamel.created && lamel.created <= after);
}

void TestLamel::storedForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<quint64>("background");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<bool>("asLocalTime"); // created held in local time
    QTest::addColumn<QByteArray>("zone");  // TZ while writing and reading; empty: as it is
    QTest::addColumn<QLocale>("locale");
    // typeof and value of every column, as another program reads them
    QTest::addColumn<QString>("stored");

    const QLocale c = QLocale::c();
    QTest::newRow("defaults") << "" << 300.0 << quint64(0xFFFFFF) << march5 << false << QByteArray()
                              << c
                              << "integer|1|text||integer|300|integer|16777215|text|2025-03-05 "
                                 "14:07:09.042";
    QTest::newRow("fractional width")
        << "x" << 312.5 << quint64(0) << march5 << false << QByteArray() << c
        << "integer|1|text|x|real|312.5|integer|0|text|2025-03-05 "
           "14:07:09.042";
    QTest::newRow("whole width") << "x" << 250.0 << quint64(0x123456) << march5 << false
                                 << QByteArray() << c
                                 << "integer|1|text|x|integer|250|integer|1193046|text|2025-03-05 "
                                    "14:07:09.042";
    QTest::newRow("midnight, no milliseconds")
        << "x" << 300.0 << quint64(0xFFFFFF) << QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
        << false << QByteArray() << c
        << "integer|1|text|x|integer|300|integer|16777215|text|2024-01-01 00:00:00.000";
    // The same moment, held in local time east of UTC with a locale of other digits.
    QTest::newRow("local time, Arabic locale")
        << QString::fromUtf8("نص") << 300.0 << quint64(0xFFFFFF) << march5 << true
        << QByteArray("<+0545>-5:45") << QLocale(QLocale::Arabic, QLocale::Egypt)
        << QString::fromUtf8("integer|1|text|نص|integer|300|integer|16777215|text|2025-03-05 "
                             "14:07:09.042");
    QTest::newRow("offset west of UTC, across midnight")
        << "x" << 300.0 << quint64(0xFFFFFF)
        << QDateTime(QDate(2025, 3, 4), QTime(22, 30), Qt::OffsetFromUTC, -3 * 3600) << false
        << QByteArray("<-03>3") << QLocale(QLocale::German, QLocale::Germany)
        << "integer|1|text|x|integer|300|integer|16777215|text|2025-03-05 01:30:00.000";
    QTest::newRow("now") << "x" << 300.0 << quint64(0xFFFFFF) << QDateTime::currentDateTimeUtc()
                         << false << QByteArray() << c << "";
}

void TestLamel::storedForm()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(quint64, background);
    QFETCH(QDateTime, created);
    QFETCH(bool, asLocalTime);
    QFETCH(QByteArray, zone);
    QFETCH(QLocale, locale);
    QFETCH(QString, stored);

    const ZoneAndLocale settings(zone, locale);
    if (asLocalTime) {
        created = created.toLocalTime();
        QCOMPARE(created.offsetFromUtc(), 5 * 3600 + 45 * 60); // the zone did change
    }
    TemporaryDatabase test;
    const qint64 panelId = insertedPanelID(test.handle());
    Lamel lamel(panelId);
    lamel.text = text;
    lamel.width = width;
    lamel.background = background;
    lamel.created = created;
    test.handle().write([&](DatabaseConnection &connection) { insertRecord(connection, lamel); });
    QCOMPARE(lamel.id.value_or(-1), 1);

    RawConnection raw(test.filePath());
    const QStringList rows =
        raw.lines("SELECT typeof(panelId), panelId, typeof(text), text, typeof(width), width,"
                  " typeof(background), background, typeof(created), created FROM lamel");
    QCOMPARE(rows.size(), 1);
    if (!stored.isEmpty())
        QCOMPARE(rows.first(), stored);
    // read back whole, to the millisecond
    QCOMPARE(lamelsOf(test.handle(), panelId), QList<Lamel>{lamel});
}

void TestLamel::lamelOfAMissingPanelIsRefused()
{
    TemporaryDatabase test;
    Lamel lamel(99);
    bool insertReturned = false;
    try {
        test.handle().write([&](DatabaseConnection &connection) {
            insertRecord(connection, lamel);
            insertReturned = true;
        });
        QFAIL("a lamel without a panel was stored");
    } catch (const SQLite::Exception &error) {
        QCOMPARE(error.getExtendedErrorCode(), SQLITE_CONSTRAINT_FOREIGNKEY);
    }
    QVERIFY(!insertReturned); // refused by the statement itself, not at commit
    QVERIFY(!lamel.id);
    RawConnection raw(test.filePath());
    QCOMPARE(raw.count("SELECT count(*) FROM lamel"), 0);
}

void TestLamel::missingCreatedIsRefused()
{
    TemporaryDatabase test;
    Lamel lamel(insertedPanelID(test.handle()));
    lamel.created = QDateTime();
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             test.handle().write([&](DatabaseConnection &connection) {
                                 insertRecord(connection, lamel);
                             }));
    QVERIFY(!lamel.id);
    RawConnection raw(test.filePath());
    QCOMPARE(raw.count("SELECT count(*) FROM lamel"), 0);
}

void TestLamel::equalityAndHashing_data()
{
    QTest::addColumn<Lamel>("left");
    QTest::addColumn<Lamel>("right");
    QTest::addColumn<bool>("equal");

    Lamel base(1);
    base.id = 4;
    base.created = march5;
    Lamel other = base;
    QTest::newRow("same fields") << base << other << true;
    base.width = 0.0;
    other.width = -0.0;
    QTest::newRow("width +0.0 and -0.0") << base << other << true;
    other = base;
    other.created = march5.toOffsetFromUtc(-3600);
    QTest::newRow("same moment, other zone") << base << other << true;
    other = base;
    other.text = "other text";
    QTest::newRow("same id, other text: same entry, not equal") << base << other << false;
    other = base;
    other.width = 300.5;
    QTest::newRow("width") << base << other << false;
    other = base;
    other.background = 0xFFFFFE;
    QTest::newRow("background") << base << other << false;
    other = base;
    other.panelId = 2;
    QTest::newRow("panelId") << base << other << false;
    other = base;
    other.created = march5.addMSecs(1);
    QTest::newRow("created") << base << other << false;
    other = base;
    other.id.reset();
    QTest::newRow("id absent on one side") << base << other << false;
}

void TestLamel::equalityAndHashing()
{
    QFETCH(Lamel, left);
    QFETCH(Lamel, right);
    QFETCH(bool, equal);
    QCOMPARE(left == right, equal);
    if (equal) {
        QCOMPARE(qHash(left), qHash(right));
        QCOMPARE(qHash(left, 7), qHash(right, 7));
        QCOMPARE(std::hash<Lamel>()(left), std::hash<Lamel>()(right));
        QCOMPARE(QSet<Lamel>({left, right}).size(), 1);
    } else {
        QCOMPARE(QSet<Lamel>({left, right}).size(), 2);
    }
}

QTEST_GUILESS_MAIN(TestLamel)
#include "tst_lamel.moc"
