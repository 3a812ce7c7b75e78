#include "StoredDate.h"

#include <QtTest>

class TestStoredDate : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
};

void TestStoredDate::format_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC") << QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 42), Qt::UTC)
                         << "2025-03-05 14:07:09.042";
    QTest::newRow("east of UTC, across midnight")
        << QDateTime(QDate(2025, 1, 1), QTime(1, 0, 0, 5), Qt::OffsetFromUTC, 2 * 3600)
        << "2024-12-31 23:00:00.005";
    QTest::newRow("last millisecond of a leap day")
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC)
        << "2024-02-29 23:59:59.999";
    QTest::newRow("early year") << QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1), Qt::UTC)
                                << "0987-06-05 04:03:02.001";
}

void TestStoredDate::format()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(StoredDate::format(moment), text);
    const std::optional<QDateTime> parsed = StoredDate::parse(text);
    QVERIFY(parsed);
    QCOMPARE(*parsed, moment);
    QCOMPARE(parsed->timeSpec(), Qt::UTC);
}

void TestStoredDate::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday";
    QTest::newRow("impossible day") << "2025-02-30 10:00:00.000";
    QTest::newRow("impossible hour") << "2025-03-05 24:00:00.000";
    QTest::newRow("trailing text") << "2025-03-05 14:07:09.042Z";
    QTest::newRow("leading blank") << " 2025-03-05 14:07:09.042";
    QTest::newRow("two-digit year") << "25-03-05 14:07:09.042";
}

void TestStoredDate::parse()
{
    QFETCH(QString, text);
    QVERIFY(!StoredDate::parse(text));
}

QTEST_GUILESS_MAIN(TestStoredDate)
#include "tst_storeddate.moc"
