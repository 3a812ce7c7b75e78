#pragma once

#include <QColor>

class QPalette;

// The colours of the sidebar's rows, taken from the palette and made readable where the
// palette's own pair is not: every text keeps a contrast of at least 4.5:1 to what it is
// drawn on (what WCAG asks of body text), in light and dark themes alike.
struct SidebarRowColors
{
    // The selection while the list has the keyboard focus, and a row being renamed.
    QColor selection;
    QColor selectedText;
    // The selection while the focus is elsewhere: a tint of the selection over the sidebar.
    QColor unfocusedSelection;
    QColor unfocusedSelectedText;
    // Around the focused row when it is not the selected one.
    QColor focusRing;

    static SidebarRowColors from(const QPalette &palette);
};
