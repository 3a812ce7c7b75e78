#include "app/StandardShortcuts.h"

QList<QKeySequence> standardShortcuts(QKeySequence::StandardKey action, const QKeySequence &usual)
{
    return standardShortcuts(QKeySequence::keyBindings(action), usual);
}

QList<QKeySequence> standardShortcuts(QList<QKeySequence> desktopBindings,
                                      const QKeySequence &usual)
{
    if (!desktopBindings.contains(usual))
        desktopBindings.append(usual);
    return desktopBindings;
}
