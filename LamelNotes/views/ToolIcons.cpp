#include "views/ToolIcons.h"

#include "views/ColorContrast.h"
#include "views/LamelColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace {

constexpr int iconSizes[] = {16, 22, 32};
constexpr qreal pixelRatios[] = {1, 2};

// What icons of user interface need against their background to be made out (WCAG 2.1, 1.4.11).
constexpr double minimumContrast = 3.0;

QIcon drawnIcon(const QColor &color, const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (const qreal ratio : pixelRatios) {
        for (const int size : iconSizes) {
            QPixmap pixmap(QSize(size, size) * ratio);
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(size / 16.0, size / 16.0);
            painter.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            draw(painter);
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

// The icon's shape, every pixel in one colour at its own opacity.
QIcon tinted(const QIcon &icon, const QColor &color)
{
    QIcon result;
    for (const qreal ratio : pixelRatios) {
        for (const int size : iconSizes) {
            QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
            QPainter painter(&pixmap);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(QRect(QPoint(0, 0), pixmap.deviceIndependentSize().toSize()), color);
            painter.end();
            result.addPixmap(pixmap);
        }
    }
    return result;
}

// How the icon looks from a little way off: its pixels' colours, each as much as it is
// opaque. Invalid for an icon with nothing to see.
QColor averageColor(const QIcon &icon)
{
    const QImage image =
        icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0, weight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.redF() * pixel.alphaF();
            green += pixel.greenF() * pixel.alphaF();
            blue += pixel.blueF() * pixel.alphaF();
            weight += pixel.alphaF();
        }
    }
    if (weight == 0)
        return QColor();
    return QColor::fromRgbF(float(red / weight), float(green / weight), float(blue / weight));
}

// The theme's icon when it stands out on each of backgrounds; else its shape in foreground.
// The stand-in, in foreground, when the theme has none.
QIcon iconStandingOut(const QString &name, const QList<QColor> &backgrounds,
                      const QColor &foreground, const std::function<void(QPainter &)> &draw)
{
    const QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        return drawnIcon(foreground, draw);
    const QColor seen = averageColor(icon);
    for (const QColor &background : backgrounds) {
        if (seen.isValid() && contrastRatio(seen, background) < minimumContrast)
            return tinted(icon, foreground);
    }
    return icon;
}

// What a built icon depends on: the icon theme it was looked up in and the colours it was
// made to stand out on or drawn in.
struct IconInputs
{
    QString themeName;
    QString fallbackThemeName;
    QStringList themeSearchPaths;
    QList<QColor> colors;

    bool operator==(const IconInputs &) const = default;
};

// Building an icon looks through the theme and paints every size, too slow to do again for
// each of many lamels: the last one built is handed out for as long as what it depends on
// stays the same. Icons are built on the GUI thread only.
class KeptIcon
{
public:
    QIcon icon(const QList<QColor> &colors, const std::function<QIcon()> &build)
    {
        IconInputs inputs{QIcon::themeName(), QIcon::fallbackThemeName(), QIcon::themeSearchPaths(),
                          colors};
        if (!m_inputs || *m_inputs != inputs) {
            m_icon = build();
            m_inputs = std::move(inputs);
        }
        return m_icon;
    }

private:
    std::optional<IconInputs> m_inputs;
    QIcon m_icon;
};

} // namespace

QIcon plusIcon(const QPalette &palette)
{
    static KeptIcon kept;
    const QColor window = palette.color(QPalette::Window);
    const QColor buttonText = palette.color(QPalette::ButtonText);
    return kept.icon({window, buttonText}, [&] {
        return iconStandingOut(QStringLiteral("list-add"), {window}, buttonText,
                               [](QPainter &painter) {
                                   painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
                                   painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
                               });
    });
}

QIcon trashIcon()
{
    // The lamel colours and their text colour are fixed: only the theme can change the icon.
    static KeptIcon kept;
    return kept.icon({}, [] {
        return iconStandingOut(QStringLiteral("user-trash"), backgroundColors(), lamelTextColor(),
                               [](QPainter &painter) {
                                   painter.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
                                   painter.drawLine(QPointF(6, 4), QPointF(6.5, 2));
                                   painter.drawLine(QPointF(6.5, 2), QPointF(9.5, 2));
                                   painter.drawLine(QPointF(9.5, 2), QPointF(10, 4));
                                   QPainterPath can;
                                   can.moveTo(3.8, 4);
                                   can.lineTo(4.6, 14);
                                   can.lineTo(11.4, 14);
                                   can.lineTo(12.2, 4);
                                   painter.drawPath(can);
                                   painter.drawLine(QPointF(6.6, 6.5), QPointF(6.8, 11.5));
                                   painter.drawLine(QPointF(9.4, 6.5), QPointF(9.2, 11.5));
                               });
    });
}
