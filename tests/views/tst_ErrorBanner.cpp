// The banner's colours come from the palette, so its message reads as well on a dark desktop
// as on a light one.

#include "views/ColorContrast.h"
#include "views/ErrorBanner.h"

#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>

#include <cstdlib>

class tst_ErrorBanner : public QObject
{
    Q_OBJECT

private slots:
    void colorsFollowThePalette_data();
    void colorsFollowThePalette();
};

void tst_ErrorBanner::colorsFollowThePalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");

    QTest::newRow("light") << QColor(0xef, 0xf0, 0xf1) << QColor(0x23, 0x26, 0x29);
    QTest::newRow("dark") << QColor(0x2a, 0x2e, 0x32) << QColor(0xfc, 0xfc, 0xfc);
}

void tst_ErrorBanner::colorsFollowThePalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);

    ErrorBanner banner;
    QPalette palette = banner.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    banner.setPalette(palette);
    banner.resize(400, 40);
    banner.showMessage(QStringLiteral("The text could not be saved"));

    const QImage image = banner.grab().toImage();
    const QColor background = image.pixelColor(2, 2);
    QCOMPARE(background.rgb(), banner.backgroundColor().rgb());
    // A shade of the window colour, toward red: it reads as a warning on either desktop.
    QVERIFY2(std::abs(background.lightness() - window.lightness()) < 40,
             qPrintable(background.name()));
    QVERIFY2(background.red() > background.green() && background.red() > background.blue(),
             qPrintable(background.name()));
    const QLabel *label = banner.findChild<QLabel *>();
    const QColor shownText = label->palette().color(label->foregroundRole());
    QCOMPARE(shownText, text);
    QVERIFY2(contrastRatio(shownText, background) >= 4.5,
             qPrintable(QString::number(contrastRatio(shownText, background))));
}

QTEST_MAIN(tst_ErrorBanner)
#include "tst_ErrorBanner.moc"
