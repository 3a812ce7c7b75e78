#pragma once

#include "storage/DatabaseHandle.h"
#include "storage/StoredRecord.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>

// Changes of records that the notes file refused (locked by another program, say), kept by
// record id until a later try stores them: a row to rewrite with the record as its list holds
// it by then, or a row to delete.
template<StoredRecord Record> class UnstoredChanges
{
public:
    bool isEmpty() const { return m_rewrites.isEmpty() && m_deletions.isEmpty(); }
    bool contains(const std::optional<qint64> &id) const
    {
        return id && (m_rewrites.contains(*id) || indexOfRecord(m_deletions, id) >= 0);
    }

    void keepRewrite(const Record &record)
    {
        if (record.id && indexOfRecord(m_deletions, record.id) < 0)
            m_rewrites.insert(*record.id);
    }
    // Takes the place of a rewrite still kept for it.
    void keepDeletion(const Record &record)
    {
        if (!record.id || indexOfRecord(m_deletions, record.id) >= 0)
            return;
        m_rewrites.remove(*record.id);
        m_deletions.append(record);
    }
    const QSet<qint64> &rewrittenIds() const { return m_rewrites; }
    const QList<Record> &deletions() const { return m_deletions; }

    // Stored some other way, or nothing left to store.
    void forget(const std::optional<qint64> &id)
    {
        if (!id)
            return;
        m_rewrites.remove(*id);
        m_deletions.removeIf([&id](const Record &record) { return record.id == id; });
    }

    // Stores every kept change in one transaction, a rewrite only while its record is still
    // listed, and forgets them. Gives back the ids of rewrites whose rows are gone. When the
    // transaction fails, it throws the database's error and keeps them all.
    QList<qint64> store(const DatabaseHandle &dbWriter, const QList<Record> &records)
    {
        QList<qint64> gone;
        dbWriter.write([&](DatabaseConnection &connection) {
            for (const Record &record : std::as_const(m_deletions))
                deleteRecordRow(connection, record);
            for (const qint64 id : std::as_const(m_rewrites)) {
                const qsizetype index = indexOfRecord(records, id);
                if (index < 0)
                    continue;
                // One row gone elsewhere must not keep the others from being stored.
                try {
                    rewriteRecordRow(connection, records.at(index));
                } catch (const RecordNotFound &) {
                    gone.append(id);
                }
            }
        });
        m_rewrites.clear();
        m_deletions.clear();
        return gone;
    }

private:
    QSet<qint64> m_rewrites;
    QList<Record> m_deletions;
};
