#include "views/SidebarRowColors.h"

#include "views/ColorContrast.h"

#include <QPalette>

#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr double readableContrast = 4.5;
// What WCAG asks of the parts of a control that show its state.
constexpr double visibleContrast = 3.0;

// `adjustable`, darkened or lightened no further than needed, so that it stands apart from
// `fixed` with at least the wanted contrast; first away from it, then the other way. None when
// no shade of it is enough (against a colour of middle lightness).
std::optional<QColor> shadeApartFrom(const QColor &adjustable, const QColor &fixed, double wanted)
{
    if (contrastRatio(adjustable, fixed) >= wanted)
        return adjustable;
    const bool fixedIsLighter = relativeLuminance(fixed) > relativeLuminance(adjustable);
    for (const QColor &towards : {fixedIsLighter ? QColor(Qt::black) : QColor(Qt::white),
                                  fixedIsLighter ? QColor(Qt::white) : QColor(Qt::black)}) {
        constexpr int steps = 20;
        for (int step = 1; step <= steps; ++step) {
            const QColor candidate = mixed(adjustable, towards, double(step) / steps);
            if (contrastRatio(candidate, fixed) >= wanted)
                return candidate;
        }
    }
    return std::nullopt;
}

// A background and the text on it, readable: the background shaded as little as needed, or,
// where that is not enough, black or white text, whichever reads better.
std::pair<QColor, QColor> readablePair(const QColor &background, const QColor &text)
{
    if (const std::optional<QColor> shaded = shadeApartFrom(background, text, readableContrast))
        return {*shaded, text};
    const QColor plainText =
        contrastRatio(background, Qt::black) >= contrastRatio(background, Qt::white)
            ? QColor(Qt::black)
            : QColor(Qt::white);
    return {shadeApartFrom(background, plainText, readableContrast).value_or(background),
            plainText};
}

} // namespace

SidebarRowColors SidebarRowColors::from(const QPalette &palette)
{
    const auto opaque = [&palette](QPalette::ColorRole role) {
        QColor color = palette.color(QPalette::Active, role);
        color.setAlpha(255);
        return color;
    };
    SidebarRowColors colors;
    std::tie(colors.selection, colors.selectedText) =
        readablePair(opaque(QPalette::Highlight), opaque(QPalette::HighlightedText));

    const QColor sidebar = opaque(QPalette::Window);
    std::tie(colors.unfocusedSelection, colors.unfocusedSelectedText) =
        readablePair(mixed(sidebar, colors.selection, 0.3), opaque(QPalette::WindowText));

    colors.focusRing = shadeApartFrom(colors.selection, sidebar, visibleContrast)
                           .value_or(opaque(QPalette::WindowText));
    return colors;
}
