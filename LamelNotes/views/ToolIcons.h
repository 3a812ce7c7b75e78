#pragma once

#include <QIcon>

// The theme's icons, each with a small drawn stand-in for themes that lack it, so a button
// never shows empty.
QIcon plusIcon();
QIcon trashIcon();
