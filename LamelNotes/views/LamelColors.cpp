#include "views/LamelColors.h"

#include <QCoreApplication>
#include <QRgba64>

#include <algorithm>
#include <iterator>

QColor colorFromHex(quint64 value)
{
    // The integer constructor keeps k/255 exactly (as k * 257 of 65535), so hexValue gives
    // back k for every byte.
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

namespace {

quint64 truncatedByte(quint16 component16)
{
    // QColor keeps 16 bits per component; in double precision k * 257 / 65535 * 255 is
    // exactly k, and 0.5 (32768) gives 127.5..., truncated to 127.
    const double component = component16 / 65535.0;
    return quint64(std::clamp(component * 255.0, 0.0, 255.0));
}

} // namespace

quint64 hexValue(const QColor &color)
{
    if (!color.isValid())
        return 0xFFFFFF;
    const QRgba64 rgb = color.toRgb().rgba64();
    return (truncatedByte(rgb.red()) << 16) | (truncatedByte(rgb.green()) << 8) |
           truncatedByte(rgb.blue());
}

QString backgroundColorName(qsizetype index)
{
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("LamelColors", "White"),  QT_TRANSLATE_NOOP("LamelColors", "Grey"),
        QT_TRANSLATE_NOOP("LamelColors", "Pink"),   QT_TRANSLATE_NOOP("LamelColors", "Lilac"),
        QT_TRANSLATE_NOOP("LamelColors", "Blue"),   QT_TRANSLATE_NOOP("LamelColors", "Cyan"),
        QT_TRANSLATE_NOOP("LamelColors", "Yellow"),
    };
    if (index < 0 || index >= qsizetype(std::size(names)))
        return QString();
    return QCoreApplication::translate("LamelColors", names[index]);
}

QColor lamelTextColor()
{
    return QColor(0x1d, 0x1d, 0x1f);
}

const QList<QColor> &backgroundColors()
{
    static const QList<QColor> colors{
        QColor(Qt::white),      colorFromHex(0xF1F3F5), colorFromHex(0xFFE3E3),
        colorFromHex(0xF3D9FA), colorFromHex(0xD0EBFF), colorFromHex(0xC5F6FA),
        colorFromHex(0xFFF3BF),
    };
    return colors;
}
