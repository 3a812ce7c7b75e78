#pragma once

#include "Lamel.h"
#include "Panel.h"

#include <QTest>

// Readable records in the messages of failed comparisons.

inline QString describedID(const std::optional<qint64> &id)
{
    return id ? QString::number(*id) : QStringLiteral("none");
}

inline char *toString(const Panel &panel)
{
    return QTest::toString(QStringLiteral("Panel(id %1, title \"%2\", created %3, isEditing %4)")
                               .arg(describedID(panel.id), panel.title,
                                    panel.created.toUTC().toString(Qt::ISODateWithMs))
                               .arg(panel.isEditing));
}

inline char *toString(const Lamel &lamel)
{
    return QTest::toString(
        QStringLiteral("Lamel(id %1, panelId %2, text \"%3\", width %4, background %5, created %6)")
            .arg(describedID(lamel.id))
            .arg(lamel.panelId)
            .arg(lamel.text)
            .arg(lamel.width)
            .arg(lamel.background)
            .arg(lamel.created.toUTC().toString(Qt::ISODateWithMs)));
}
