#pragma once

#include <QColor>

// `from` moved towards `to` by `share` (0 to 1), in sRGB, in the 8 bits per channel that the
// screen shows. The result is opaque.
QColor mixed(const QColor &from, const QColor &to, double share);

// The relative luminance of an opaque colour, from 0 (black) to 1 (white), as WCAG defines it.
double relativeLuminance(const QColor &color);

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black and white), as WCAG
// defines it.
double contrastRatio(const QColor &first, const QColor &second);
