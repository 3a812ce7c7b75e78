#include "RawConnection.h"
#include "TemporaryDatabase.h"
#include "storage/DatabaseErrors.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QtTest>

// Rows that something else wrote into the file: each is read as a whole or not at all.
class TestRecordDecoding : public QObject
{
    Q_OBJECT

private slots:
    void unreadableRowFailsTheWholeRead_data();
    void unreadableRowFailsTheWholeRead();
    void acceptedStoredForms_data();
    void acceptedStoredForms();
};

void TestRecordDecoding::unreadableRowFailsTheWholeRead_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value"); // an SQL literal
    QTest::newRow("NULL title") << "panel"
                                << "title"
                                << "NULL";
    QTest::newRow("blob title") << "panel"
                                << "title"
                                << "X'00FF'";
    QTest::newRow("created not a date") << "panel"
                                        << "created"
                                        << "'yesterday'";
    QTest::newRow("created impossible date") << "panel"
                                             << "created"
                                             << "'2025-02-30 10:00:00.000'";
    QTest::newRow("created with trailing text") << "panel"
                                                << "created"
                                                << "'2025-03-05 14:07:09.042 x'";
    QTest::newRow("lamel created not a date") << "lamel"
                                              << "created"
                                              << "'5 March 2025'";
    QTest::newRow("NULL text") << "lamel"
                               << "text"
                               << "NULL";
    QTest::newRow("NULL width") << "lamel"
                                << "width"
                                << "NULL";
    QTest::newRow("text width") << "lamel"
                                << "width"
                                << "'wide'";
    QTest::newRow("NULL background") << "lamel"
                                     << "background"
                                     << "NULL";
    QTest::newRow("text background") << "lamel"
                                     << "background"
                                     << "'white'";
    QTest::newRow("negative background") << "lamel"
                                         << "background"
                                         << "-1";
    QTest::newRow("fractional background") << "lamel"
                                           << "background"
                                           << "1.5";
}

void TestRecordDecoding::unreadableRowFailsTheWholeRead()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);

    TemporaryDatabase test;
    test.handle().write([](DatabaseConnection &connection) {
        Panel first;
        insertRecord(connection, first);
        Panel second;
        insertRecord(connection, second);
        Lamel good(1);
        insertRecord(connection, good);
        Lamel bad(1);
        insertRecord(connection, bad);
    });
    {
        RawConnection raw(test.filePath()); // foreign keys off, as in another program
        raw.execute("UPDATE \"" + table + "\" SET \"" + column + "\" = " + value + " WHERE id = 2");
    }

    try {
        test.handle().write([&](DatabaseConnection &connection) {
            if (table == "panel")
                fetchAllRecords<Panel>(connection);
            else
                Panel::lamels().fetchAll(connection, 1);
        });
        QFAIL("the row was read");
    } catch (const RecordDecodingError &error) {
        QVERIFY2(error.description().contains(column), qPrintable(error.description()));
    }
}

void TestRecordDecoding::acceptedStoredForms_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("background");
    QTest::addColumn<double>("expectedWidth");
    QTest::addColumn<quint64>("expectedBackground");
    QTest::newRow("integer width") << "300"
                                   << "0" << 300.0 << quint64(0);
    QTest::newRow("real width") << "312.25"
                                << "16777215" << 312.25 << quint64(0xFFFFFF);
    QTest::newRow("large background") << "250"
                                      << "4294967296" << 250.0 << quint64(4294967296);
}

void TestRecordDecoding::acceptedStoredForms()
{
    QFETCH(QString, width);
    QFETCH(QString, background);
    QFETCH(double, expectedWidth);
    QFETCH(quint64, expectedBackground);

    TemporaryDatabase test;
    {
        RawConnection raw(test.filePath());
        raw.execute("INSERT INTO panel (title, created) VALUES ('p', '2025-03-05 14:07:09.042');"
                    "INSERT INTO lamel (text, width, background, created, panelId) VALUES ('t', " +
                    width + ", " + background + ", '2025-03-05 14:07:09.042', 1)");
    }
    const QList<Lamel> lamels = test.handle().write(
        [](DatabaseConnection &connection) { return Panel::lamels().fetchAll(connection, 1); });
    QCOMPARE(lamels.size(), 1);
    QCOMPARE(lamels.first().width, expectedWidth);
    QCOMPARE(lamels.first().background, expectedBackground);
    QCOMPARE(lamels.first().created, QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 42), Qt::UTC));
    QCOMPARE(lamels.first().text, QString("t"));
}

QTEST_GUILESS_MAIN(TestRecordDecoding)
#include "tst_recorddecoding.moc"
