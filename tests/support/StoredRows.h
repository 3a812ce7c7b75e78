#pragma once

#include "RawConnection.h"
#include "RecordIds.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Panels and lamels written and read straight through SQL, so that what the program saved is
// checked against the file and not against the program's own code.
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

inline QVariant idValue(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

// Each insert returns the id of the new row: the given one, or the next free one for a
// record without an id.
inline qint64 insertPanel(RawConnection &raw, const Panel &panel)
{
    raw.execute(QStringLiteral("INSERT INTO panel (id, title, created) VALUES (?, ?, ?)"),
                {idValue(panel.id), panel.title, dateText(panel.created)});
    return raw.lastInsertRowId();
}

inline qint64 insertLamel(RawConnection &raw, const Lamel &lamel)
{
    raw.execute(QStringLiteral("INSERT INTO lamel (id, panelId, text, width, background, "
                               "created) VALUES (?, ?, ?, ?, ?, ?)"),
                {idValue(lamel.id), lamel.panelId, lamel.text, lamel.width,
                 qint64(lamel.background), dateText(lamel.created)});
    return raw.lastInsertRowId();
}

// New panels with these titles, created now, in this order.
inline QList<qint64> insertPanels(RawConnection &raw, const QStringList &titles)
{
    QList<qint64> ids;
    for (const QString &title : titles) {
        Panel panel;
        panel.title = title;
        ids.append(insertPanel(raw, panel));
    }
    return ids;
}

// New lamels of the panel with these texts and otherwise the defaults, in this order.
inline QList<qint64> insertLamels(RawConnection &raw, qint64 panelId, const QStringList &texts)
{
    QList<qint64> ids;
    for (const QString &text : texts) {
        Lamel lamel(panelId);
        lamel.text = text;
        ids.append(insertLamel(raw, lamel));
    }
    return ids;
}

// All panels in ascending id order.
inline QList<Panel> panels(RawConnection &raw)
{
    QList<Panel> result;
    for (const QVariantList &row :
         raw.rows(QStringLiteral("SELECT id, title, created FROM panel ORDER BY id"))) {
        Panel panel;
        panel.id = row.at(0).toLongLong();
        panel.title = row.at(1).toString();
        panel.created = dateFromText(row.at(2).toString());
        result.append(panel);
    }
    return result;
}

inline QList<qint64> panelIds(RawConnection &raw)
{
    return idsOf(panels(raw));
}

inline QStringList panelTitles(RawConnection &raw)
{
    QStringList titles;
    for (const Panel &panel : panels(raw))
        titles.append(panel.title);
    return titles;
}

// The lamels of the rows that match condition (an SQL expression over lamel's columns, its
// values bound as parameters), in ascending id order.
inline QList<Lamel> lamelsWhere(RawConnection &raw, const QString &condition,
                                const QVariantList &arguments)
{
    QList<Lamel> result;
    const QString sql = QStringLiteral("SELECT id, panelId, text, width, background, created "
                                       "FROM lamel WHERE %1 ORDER BY id")
                            .arg(condition);
    for (const QVariantList &row : raw.rows(sql, arguments)) {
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

// All lamels, or those of one panel, in ascending id order.
inline QList<Lamel> lamels(RawConnection &raw, std::optional<qint64> panelId = std::nullopt)
{
    if (panelId)
        return lamelsWhere(raw, QStringLiteral("panelId = ?"), {*panelId});
    return lamelsWhere(raw, QStringLiteral("1"), {});
}

inline std::optional<Lamel> lamel(RawConnection &raw, qint64 id)
{
    const QList<Lamel> found = lamelsWhere(raw, QStringLiteral("id = ?"), {id});
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

inline QStringList lamelTexts(RawConnection &raw, std::optional<qint64> panelId = std::nullopt)
{
    QStringList texts;
    for (const Lamel &lamel : lamels(raw, panelId))
        texts.append(lamel.text);
    return texts;
}

} // namespace StoredRows
