#include "views/LamelColors.h"

#include <QTest>

class tst_LamelColors : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTripsInEachChannel();
    void hexValueTruncates_data();
    void hexValueTruncates();
    void colorFromHexIgnoresHighBits();
    void backgroundColorsInOrder();
};

void tst_LamelColors::everyByteRoundTripsInEachChannel()
{
    for (quint64 byte = 0; byte <= 0xFF; ++byte) {
        for (int shift : {16, 8, 0}) {
            const quint64 value = byte << shift;
            QCOMPARE(hexValue(colorFromHex(value)), value);
        }
        const quint64 grey = (byte << 16) | (byte << 8) | byte;
        QCOMPARE(hexValue(colorFromHex(grey)), grey);
        const QColor color = colorFromHex(byte << 8);
        QCOMPARE(color.greenF() * 255.0f, float(byte));
        QCOMPARE(color.alphaF(), 1.0f);
    }
}

void tst_LamelColors::hexValueTruncates_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("half is 127, not 128")
        << QColor::fromRgbF(0.5f, 0.5f, 0.5f) << quint64(0x7F7F7F);
    QTest::newRow("0.999 is 254, not 255")
        << QColor::fromRgbF(0.999f, 0.0f, 0.0f) << quint64(0xFE0000);
    QTest::newRow("white") << QColor(Qt::white) << quint64(0xFFFFFF);
    QTest::newRow("black") << QColor(Qt::black) << quint64(0x000000);
    QTest::newRow("opacity is ignored")
        << QColor::fromRgbF(1.0f, 0.0f, 0.0f, 0.25f) << quint64(0xFF0000);
    QTest::newRow("transparent red") << QColor(255, 0, 0, 0) << quint64(0xFF0000);
    QTest::newRow("no colour at all is white") << QColor() << quint64(0xFFFFFF);
    QTest::newRow("HSV colour") << QColor::fromHsv(0, 255, 255) << quint64(0xFF0000);
}

void tst_LamelColors::hexValueTruncates()
{
    QFETCH(QColor, color);
    QFETCH(quint64, expected);
    QCOMPARE(hexValue(color), expected);
}

void tst_LamelColors::colorFromHexIgnoresHighBits()
{
    QCOMPARE(colorFromHex(0xAB123456), colorFromHex(0x123456));
    QCOMPARE(colorFromHex(0xFFFFFFFFFFFFFFFF), QColor(Qt::white));
    QCOMPARE(colorFromHex(0), QColor(Qt::black));
}

void tst_LamelColors::backgroundColorsInOrder()
{
    QList<quint64> values;
    for (const QColor &color : backgroundColors())
        values.append(hexValue(color));
    const QList<quint64> expected{0xFFFFFF, 0xF1F3F5, 0xFFE3E3, 0xF3D9FA,
                                  0xD0EBFF, 0xC5F6FA, 0xFFF3BF};
    QCOMPARE(values, expected);
}

QTEST_GUILESS_MAIN(tst_LamelColors)
#include "tst_LamelColors.moc"
