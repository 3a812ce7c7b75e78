#include "RawConnection.h"
#include "TemporaryDatabase.h"
#include "storage/DatabaseErrors.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"
#include "storage/UnreadableValues.h"

#include <QtTest>

namespace {
// The field as the record holds it, for the column of that name; "now" for a creation moment
// of the last minute.
QString shownValue(const Panel &panel, const Lamel &lamel, const QString &table,
                   const QString &column)
{
    const auto moment = [](const QDateTime &created) {
        return qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 60
                   ? QStringLiteral("now")
                   : created.toString(Qt::ISODateWithMs);
    };
    if (table == "panel")
        return column == "title" ? panel.title : moment(panel.created);
    if (column == "text")
        return lamel.text;
    if (column == "width")
        return QString::number(lamel.width);
    if (column == "background")
        return QString::number(lamel.background);
    return moment(lamel.created);
}
} // namespace

// Rows that something else wrote into the file: every row is read, a value that cannot be
// read leaves its default in the record, and nothing the user did not type replaces a text.
class TestRecordDecoding : public QObject
{
    Q_OBJECT

private slots:
    void unreadableValueLeavesItsDefault_data();
    void unreadableValueLeavesItsDefault();
    void typedTextReplacesAnUnreadableOne_data();
    void typedTextReplacesAnUnreadableOne();
    void acceptedStoredForms_data();
    void acceptedStoredForms();
};

void TestRecordDecoding::unreadableValueLeavesItsDefault_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");        // an SQL literal
    QTest::addColumn<QString>("shown");        // the record's field
    QTest::addColumn<QString>("afterRewrite"); // quote() of the column once rewritten

    // A text, a title or a creation moment goes back as it was; a colour or width that the
    // user sets with a click takes its default.
    QTest::newRow("NULL title") << "panel"
                                << "title"
                                << "NULL"
                                << "Untitiled"
                                << "NULL";
    QTest::newRow("blob title") << "panel"
                                << "title"
                                << "X'00FF'"
                                << "Untitiled"
                                << "X'00FF'";
    QTest::newRow("created not a date") << "panel"
                                        << "created"
                                        << "'yesterday'"
                                        << "now"
                                        << "'yesterday'";
    QTest::newRow("created impossible date") << "panel"
                                             << "created"
                                             << "'2025-02-30 10:00:00.000'"
                                             << "now"
                                             << "'2025-02-30 10:00:00.000'";
    QTest::newRow("created with trailing text") << "panel"
                                                << "created"
                                                << "'2025-03-05 14:07:09.042 x'"
                                                << "now"
                                                << "'2025-03-05 14:07:09.042 x'";
    QTest::newRow("lamel created not a date") << "lamel"
                                              << "created"
                                              << "'5 March 2025'"
                                              << "now"
                                              << "'5 March 2025'";
    QTest::newRow("NULL text") << "lamel"
                               << "text"
                               << "NULL"
                               << ""
                               << "NULL";
    QTest::newRow("blob text") << "lamel"
                               << "text"
                               << "X'C3A9FF00'"
                               << ""
                               << "X'C3A9FF00'";
    QTest::newRow("NULL width") << "lamel"
                                << "width"
                                << "NULL"
                                << "300"
                                << "300";
    QTest::newRow("text width") << "lamel"
                                << "width"
                                << "'wide'"
                                << "300"
                                << "300";
    QTest::newRow("NULL background") << "lamel"
                                     << "background"
                                     << "NULL"
                                     << "16777215"
                                     << "16777215";
    QTest::newRow("text background") << "lamel"
                                     << "background"
                                     << "'white'"
                                     << "16777215"
                                     << "16777215";
    QTest::newRow("negative background") << "lamel"
                                         << "background"
                                         << "-1"
                                         << "16777215"
                                         << "16777215";
    QTest::newRow("fractional background") << "lamel"
                                           << "background"
                                           << "1.5"
                                           << "16777215"
                                           << "16777215";
}

void TestRecordDecoding::unreadableValueLeavesItsDefault()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(QString, afterRewrite);

    TemporaryDatabase test;
    QList<Panel> writtenPanels;
    QList<Lamel> writtenLamels;
    test.handle().write([&](DatabaseConnection &connection) {
        for (int index = 0; index < 3; ++index) {
            Panel panel;
            panel.title = QStringLiteral("panel %1").arg(index);
            insertRecord(connection, panel);
            writtenPanels.append(panel);
            Lamel lamel(1);
            lamel.text = QStringLiteral("lamel %1").arg(index);
            lamel.width = 312.5;
            lamel.background = 0xFFEEDD;
            insertRecord(connection, lamel);
            writtenLamels.append(lamel);
        }
    });
    const QString select = "SELECT quote(\"" + column + "\") FROM \"" + table + "\" WHERE id = 2";
    {
        RawConnection raw(test.filePath()); // foreign keys off, as in another program
        raw.execute("UPDATE \"" + table + "\" SET \"" + column + "\" = " + value + " WHERE id = 2");
    }

    const auto [panels, lamels] = test.handle().write([](DatabaseConnection &connection) {
        return std::pair(fetchAllRecords<Panel>(connection),
                         Panel::lamels().fetchAll(connection, 1));
    });
    // Every row is there; only the one value of the one row is not what was written.
    QCOMPARE(panels.size(), 3);
    QCOMPARE(lamels.size(), 3);
    for (int index : {0, 2}) {
        QCOMPARE(panels.at(index), writtenPanels.at(index));
        QCOMPARE(lamels.at(index), writtenLamels.at(index));
    }
    const UnreadableValues &unreadable =
        table == "panel" ? panels.at(1).unreadableValues : lamels.at(1).unreadableValues;
    QCOMPARE(unreadable.columns(), QStringList{column});
    QCOMPARE(shownValue(panels.at(1), lamels.at(1), table, column), shown);
    QVERIFY(table == "panel" ? lamels.at(1).unreadableValues.isEmpty()
                             : panels.at(1).unreadableValues.isEmpty());

    // Reading wrote nothing; the next write of that record writes the default or keeps the
    // stored value.
    const QString stored = RawConnection(test.filePath()).lines(select).value(0);
    QCOMPARE(stored, value);
    test.handle().write([&](DatabaseConnection &connection) {
        if (table == "panel")
            rewriteRecordRow(connection, panels.at(1));
        else
            rewriteRecordRow(connection, lamels.at(1));
    });
    QCOMPARE(RawConnection(test.filePath()).lines(select), QStringList{afterRewrite});
}

void TestRecordDecoding::typedTextReplacesAnUnreadableOne_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("panel title") << "panel"
                                 << "title";
    QTest::newRow("lamel text") << "lamel"
                                << "text";
}

void TestRecordDecoding::typedTextReplacesAnUnreadableOne()
{
    QFETCH(QString, table);
    QFETCH(QString, column);

    TemporaryDatabase test;
    test.raw().execute("INSERT INTO panel (title, created) VALUES (X'FF', "
                       "'2025-03-05 14:07:09.042');"
                       "INSERT INTO lamel (text, width, background, created, panelId)"
                       " VALUES (X'FF', 300, 0, '2025-03-05 14:07:09.042', 1)");
    test.handle().write([&](DatabaseConnection &connection) {
        Panel panel = fetchAllRecords<Panel>(connection).first();
        Lamel lamel = Panel::lamels().fetchAll(connection, 1).first();
        if (table == "panel") {
            panel.title = QStringLiteral("typed");
            rewriteRecordRow(connection, panel);
        } else {
            lamel.text = QStringLiteral("typed");
            rewriteRecordRow(connection, lamel);
        }
    });
    QCOMPARE(test.raw().lines("SELECT quote(\"" + column + "\") FROM \"" + table + "\""),
             QStringList{"'typed'"});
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
