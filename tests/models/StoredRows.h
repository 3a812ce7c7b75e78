#pragma once

#include "Lamel.h"
#include "Panel.h"
#include "RawConnection.h"

#include <QDateTime>
#include <QList>
#include <QTest>

// Rows written and read straight through SQL, so that what a model saved is checked against
// the file and not against the model's own code.
namespace StoredRows {

inline QString dateText(const QDateTime &moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

inline QDateTime dateFromText(const QString &text)
{
    QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    moment.setTimeSpec(Qt::UTC);
    return moment;
}

inline void insertPanel(RawConnection &raw, const Panel &panel)
{
    raw.execute(
        "INSERT INTO panel (id, title, created) VALUES (?, ?, ?)",
        {panel.id ? QVariant(*panel.id) : QVariant(), panel.title, dateText(panel.created)});
}

inline void insertLamel(RawConnection &raw, const Lamel &lamel)
{
    raw.execute("INSERT INTO lamel (id, panelId, text, width, background, created) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {lamel.id ? QVariant(*lamel.id) : QVariant(), lamel.panelId, lamel.text,
                 lamel.width, qint64(lamel.background), dateText(lamel.created)});
}

inline QList<Panel> panels(RawConnection &raw)
{
    QList<Panel> result;
    for (const QVariantList &row : raw.rows("SELECT id, title, created FROM panel ORDER BY id")) {
        Panel panel;
        panel.id = row.at(0).toLongLong();
        panel.title = row.at(1).toString();
        panel.created = dateFromText(row.at(2).toString());
        result.append(panel);
    }
    return result;
}

// All lamels, or those of one panel, in ascending id order.
inline QList<Lamel> lamels(RawConnection &raw, std::optional<qint64> panelId = std::nullopt)
{
    const QString sql = QStringLiteral("SELECT id, panelId, text, width, background, created "
                                       "FROM lamel %1 ORDER BY id")
                            .arg(panelId ? QStringLiteral("WHERE panelId = ?") : QString());
    QList<Lamel> result;
    for (const QVariantList &row :
         raw.rows(sql, panelId ? QVariantList{*panelId} : QVariantList{})) {
        Lamel lamel(row.at(1).toLongLong());
        lamel.id = row.at(0).toLongLong();
        lamel.text = row.at(2).toString();
        lamel.width = row.at(3).toDouble();
        lamel.background = row.at(4).toULongLong();
        lamel.created = dateFromText(row.at(5).toString());
        result.append(lamel);
    }
    return result;
}

inline std::optional<Lamel> lamel(RawConnection &raw, qint64 id)
{
    for (const Lamel &stored : lamels(raw)) {
        if (stored.id == id)
            return stored;
    }
    return std::nullopt;
}

} // namespace StoredRows

// Readable values in QCOMPARE's failure messages.
inline char *toString(const Panel &panel)
{
    return QTest::toString(QStringLiteral("Panel(id %1, \"%2\", %3%4)")
                               .arg(panel.id ? QString::number(*panel.id) : QStringLiteral("none"),
                                    panel.title, StoredRows::dateText(panel.created),
                                    panel.isEditing ? QStringLiteral(", editing") : QString()));
}

inline char *toString(const Lamel &lamel)
{
    return QTest::toString(QStringLiteral("Lamel(id %1, panel %2, \"%3\", width %4, #%5, %6)")
                               .arg(lamel.id ? QString::number(*lamel.id) : QStringLiteral("none"))
                               .arg(lamel.panelId)
                               .arg(lamel.text)
                               .arg(lamel.width)
                               .arg(lamel.background, 6, 16, QLatin1Char('0'))
                               .arg(StoredRows::dateText(lamel.created)));
}
