#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

// A lamel's background is stored as 0xRRGGBB. Bits above bit 23 are ignored.
QColor colorFromHex(quint64 value);

// The stored value of a colour: each of red, green and blue times 255, truncated (not
// rounded). An invalid colour gives white, 0xFFFFFF; opacity is ignored.
quint64 hexValue(const QColor &color);

// The seven colours a lamel can take, in the order the swatches show them. All are light,
// so dark text stays readable on each.
const QList<QColor> &backgroundColors();
// The plain name of the index-th of them, as screen readers and tooltips say it.
QString backgroundColorName(qsizetype index);
// The colour of text and icons on a lamel, whatever the desktop's theme: dark on every one of
// the light lamel colours.
QColor lamelTextColor();
