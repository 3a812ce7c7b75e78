#pragma once

#include <QList>
#include <QtGlobal>

// The ids of panels or lamels in list order, -1 for one without an id: a short way to
// compare which records a list holds.
template<typename Record> QList<qint64> idsOf(const QList<Record> &records)
{
    QList<qint64> ids;
    for (const Record &record : records)
        ids.append(record.id.value_or(-1));
    return ids;
}
