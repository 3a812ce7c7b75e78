#pragma once

#include "storage/Lamel.h"
#include "storage/Panel.h"

#include <QString>
#include <QTest>

#include <optional>

// Readable panels and lamels in the messages of failed comparisons.

inline QString describedId(const std::optional<qint64> &id)
{
    return id ? QString::number(*id) : QStringLiteral("none");
}

inline char *toString(const Panel &panel)
{
    return QTest::toString(QStringLiteral("Panel(id %1, title \"%2\", created %3%4)")
                               .arg(describedId(panel.id), panel.title,
                                    panel.created.toUTC().toString(Qt::ISODateWithMs),
                                    panel.isEditing ? QStringLiteral(", editing") : QString()));
}

inline char *toString(const Lamel &lamel)
{
    return QTest::toString(
        QStringLiteral("Lamel(id %1, panelId %2, text \"%3\", width %4, background #%5, "
                       "created %6)")
            .arg(describedId(lamel.id), QString::number(lamel.panelId), lamel.text,
                 QString::number(lamel.width),
                 QStringLiteral("%1").arg(lamel.background, 6, 16, QLatin1Char('0')),
                 lamel.created.toUTC().toString(Qt::ISODateWithMs)));
}
