#pragma once

#include "RawConnection.h"

#include <QStringList>

// Every insert, update and delete of a panel or lamel row from the moment it is made, kept by
// triggers in the file itself, so it sees the program's own writes: "insert lamel 7 of panel
// 2", "update lamel 7 of panel 2", "delete panel 3" and so on, oldest first.
class WriteLog
{
public:
    explicit WriteLog(RawConnection &raw) : m_raw(raw)
    {
        m_raw.execute(QStringLiteral("CREATE TABLE writeLog (entry TEXT NOT NULL)"));
        for (const char *action : {"insert", "update", "delete"}) {
            const QString row = QLatin1String(action) == QLatin1String("delete")
                                    ? QStringLiteral("old")
                                    : QStringLiteral("new");
            m_raw.execute(QStringLiteral("CREATE TRIGGER log_%1_panel AFTER %1 ON panel BEGIN "
                                         "INSERT INTO writeLog VALUES ('%1 panel ' || %2.id); END;"
                                         "CREATE TRIGGER log_%1_lamel AFTER %1 ON lamel BEGIN "
                                         "INSERT INTO writeLog VALUES ('%1 lamel ' || %2.id || "
                                         "' of panel ' || %2.panelId); END;")
                              .arg(QLatin1String(action), row));
        }
    }
    Q_DISABLE_COPY_MOVE(WriteLog)

    QStringList entries()
    {
        return m_raw.lines(QStringLiteral("SELECT entry FROM writeLog ORDER BY rowid"));
    }

private:
    RawConnection &m_raw;
};
