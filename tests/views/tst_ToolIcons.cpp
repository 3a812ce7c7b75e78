// The icons of the toolbar and of the lamels stand out on what they are drawn on, whatever
// the icon theme and the palette: light and dark themes, and themes without the icons.

#include "views/ColorContrast.h"
#include "views/LamelColors.h"
#include "views/ToolIcons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// An icon theme of two icons, list-add and user-trash, each a solid square of one colour.
class IconTheme
{
public:
    explicit IconTheme(const QColor &color)
    {
        QDir root(m_directory.path());
        root.mkpath(QStringLiteral("test/16x16/actions"));
        QFile index(root.filePath(QStringLiteral("test/index.theme")));
        if (!index.open(QIODevice::WriteOnly))
            qFatal("cannot write the icon theme");
        index.write("[Icon Theme]\nName=test\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        index.close();
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x)
                icon.setPixelColor(x, y, color);
        for (const char *name : {"list-add", "user-trash"})
            icon.save(root.filePath(QStringLiteral("test/16x16/actions/%1.png").arg(name)));
        QIcon::setThemeSearchPaths({m_directory.path()});
        QIcon::setThemeName(QStringLiteral("test"));
    }

private:
    QTemporaryDir m_directory;
};

// The icon's colour where it is most opaque.
QColor iconColor(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(16, 16), 1.0).toImage();
    QColor opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (!opaque.isValid() || pixel.alpha() > opaque.alpha())
                opaque = pixel;
        }
    }
    return opaque;
}

QPalette paletteOf(const QColor &window, const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

} // namespace

class tst_ToolIcons : public QObject
{
    Q_OBJECT

private slots:
    void iconsStandOut_data();
    void iconsStandOut();
};

void tst_ToolIcons::iconsStandOut_data()
{
    QTest::addColumn<QColor>("themeIcons"); // invalid: the theme has no such icons
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("buttonText");
    QTest::addColumn<bool>("themeIconKept");

    const QColor light(0xef, 0xf0, 0xf1);
    const QColor dark(0x2a, 0x2e, 0x32);
    const QColor lightIcons(0xfc, 0xfc, 0xfc);
    const QColor darkIcons(0x23, 0x26, 0x29);

    QTest::newRow("dark icons, light palette") << darkIcons << light << dark << true;
    QTest::newRow("light icons, dark palette") << lightIcons << dark << light << true;
    QTest::newRow("dark icons, dark palette") << darkIcons << dark << light << false;
    QTest::newRow("light icons, light palette") << lightIcons << light << dark << false;
    QTest::newRow("no such icons, dark palette") << QColor() << dark << light << false;
    QTest::newRow("no such icons, light palette") << QColor() << light << dark << false;
}

void tst_ToolIcons::iconsStandOut()
{
    QFETCH(QColor, themeIcons);
    QFETCH(QColor, window);
    QFETCH(QColor, buttonText);
    QFETCH(bool, themeIconKept);

    const IconTheme theme(themeIcons.isValid() ? themeIcons : QColor(Qt::transparent));
    if (!themeIcons.isValid())
        QIcon::setThemeName(QStringLiteral("no-such-theme"));

    // The toolbar's add button: in the theme's colour where that stands out on the palette's
    // window, else in the palette's button text colour.
    const QColor plus = iconColor(plusIcon(paletteOf(window, buttonText)));
    QVERIFY2(contrastRatio(plus, window) >= 3.0, qPrintable(plus.name()));
    const QColor expected = themeIconKept ? themeIcons : buttonText;
    // Antialiased edges round a channel by a step or two.
    QVERIFY2(std::abs(plus.red() - expected.red()) <= 2 &&
                 std::abs(plus.green() - expected.green()) <= 2 &&
                 std::abs(plus.blue() - expected.blue()) <= 2,
             qPrintable(plus.name() + QLatin1Char(' ') + expected.name()));

    // The trash button on the light lamels: dark, whatever the theme and the palette.
    const QColor trash = iconColor(trashIcon());
    for (const QColor &lamel : backgroundColors())
        QVERIFY2(contrastRatio(trash, lamel) >= 3.0, qPrintable(trash.name() + lamel.name()));
}

QTEST_MAIN(tst_ToolIcons)
#include "tst_ToolIcons.moc"
