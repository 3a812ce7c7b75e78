#pragma once

#include <QKeySequence>
#include <QList>

// The keys of a standard action: the desktop's own bindings, plus the key users of any Linux
// desktop expect when those lack it. Some key schemes leave an action without keys (Quit) or
// bind it elsewhere (Close on Ctrl+F4); the desktop's first binding still shows in the menu.
QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey action, const QKeySequence &usual);
QList<QKeySequence> standardShortcuts(QList<QKeySequence> desktopBindings,
                                      const QKeySequence &usual);
