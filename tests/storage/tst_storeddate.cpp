#include "storage/StoredDate.h"

#include <QRandomGenerator>
#include <QtTest>

class TestStoredDate : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void parse_data();
    void parse();
    void agreesWithQtAcrossTheCalendar();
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
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                                 << "1969-12-31 23:59:59.999";
    QTest::newRow("first moment of year 1")
        << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC) << "0001-01-01 00:00:00.000";
    QTest::newRow("last moment of year 9999")
        << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
        << "9999-12-31 23:59:59.999";
    QTest::newRow("early year") << QDateTime(QDate(987, 6, 5), QTime(4, 3, 2, 1), Qt::UTC)
                                << "0987-06-05 04:03:02.001";
}

void TestStoredDate::format()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(StoredDate::format(moment), text);
    const std::optional<QDateTime> parsed = StoredDate::parse(QUtf8StringView(text.toUtf8()));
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
    QTest::newRow("year 0") << "0000-01-01 00:00:00.000";
    QTest::newRow("not a leap year") << "2100-02-29 00:00:00.000";
    QTest::newRow("minute 60") << "2025-03-05 14:60:09.042";
    QTest::newRow("second 60") << "2025-03-05 14:07:60.042";
    QTest::newRow("other separators") << "2025/03/05 14.07.09,042";
    QTest::newRow("letter among the digits") << "2025-03-05 14:0a:09.042";
    QTest::newRow("sign in the year") << "+025-03-05 14:07:09.042";
    QTest::newRow("other digits") << QString::fromUtf8("٢٠٢٥-03-05 14:07:09.042");
}

void TestStoredDate::parse()
{
    QFETCH(QString, text);
    QVERIFY(!StoredDate::parse(QUtf8StringView(text.toUtf8())));
}

// The hand-written conversion against Qt's own calendar, at moments spread over every year
// that the stored form can hold.
void TestStoredDate::agreesWithQtAcrossTheCalendar()
{
    const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 last =
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    QRandomGenerator generator(1741183629);
    for (int round = 0; round < 20000; ++round) {
        const QDateTime moment = QDateTime::fromMSecsSinceEpoch(
            first + qint64(generator.bounded(double(last - first))), Qt::UTC);
        const QString text = moment.toString(u"yyyy-MM-dd HH:mm:ss.zzz");
        QCOMPARE(StoredDate::format(moment), text);
        QCOMPARE(StoredDate::parse(QUtf8StringView(text.toUtf8())),
                 std::optional<QDateTime>(moment));
    }
}

QTEST_GUILESS_MAIN(TestStoredDate)
#include "tst_storeddate.moc"
