#pragma once

#include "storage/StoredRecord.h"

#include <QHash>
#include <QList>

#include <optional>

// Where each record id first stands in a list, so that a record is found by its id at once
// instead of by a search through the list: the first from the front, as a search finds it,
// two absent ids matching. The owner of the list tells it of every change.
class RecordPositions
{
public:
    // -1 when no record has that id.
    qsizetype positionOf(const std::optional<qint64> &id) const
    {
        return id ? m_firstOfId.value(*id, -1) : m_firstWithoutId;
    }

    template<StoredRecord Record> void reset(const QList<Record> &records)
    {
        m_firstOfId.clear();
        m_firstOfId.reserve(records.size());
        m_firstWithoutId = -1;
        // From the back, so that the first of records sharing an id is the one kept.
        for (qsizetype position = records.size() - 1; position >= 0; --position)
            setFirst(records.at(position).id, position);
    }

    // After records.at(position) was inserted; nothing else moves when it was appended.
    template<StoredRecord Record> void inserted(const QList<Record> &records, qsizetype position)
    {
        if (position < records.size() - 1)
            shiftFrom(position, +1);
        const std::optional<qint64> &id = records.at(position).id;
        const qsizetype first = positionOf(id);
        if (first < 0 || first > position)
            setFirst(id, position);
    }

    // After the record with that id was removed from position; records is the list without it.
    template<StoredRecord Record>
    void removed(const QList<Record> &records, qsizetype position, const std::optional<qint64> &id)
    {
        const bool wasFirst = positionOf(id) == position;
        if (wasFirst)
            setFirst(id, -1);
        if (position < records.size())
            shiftFrom(position + 1, -1);
        if (!wasFirst)
            return;
        // Another record with the same id, further on, is the first one now.
        for (qsizetype later = position; later < records.size(); ++later) {
            if (records.at(later).id == id) {
                setFirst(id, later);
                return;
            }
        }
    }

private:
    // -1 forgets the id.
    void setFirst(const std::optional<qint64> &id, qsizetype position);
    // Every position from `from` on moves by `by`.
    void shiftFrom(qsizetype from, qsizetype by);

    QHash<qint64, qsizetype> m_firstOfId;
    qsizetype m_firstWithoutId = -1;
};
