#pragma once

#include <QIcon>

class QPalette;

// The theme's icons, each with a small drawn stand-in for themes that lack it, so a button
// never shows empty, and each made to stand out on what it is drawn on: a theme icon that
// does not (a light icon theme on a dark palette, say) is drawn in one colour that does.

// The add button's icon for a toolbar of this palette: it stands out on the palette's window
// colour, a stand-in drawn in its button text colour.
QIcon plusIcon(const QPalette &palette);
// The trash button's icon for the light lamels: dark whatever the theme.
QIcon trashIcon();
