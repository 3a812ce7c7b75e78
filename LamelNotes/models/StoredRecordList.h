#pragma once

#include "models/ModelError.h"
#include "models/RecordPositions.h"
#include "models/UnstoredChanges.h"
#include "storage/DatabaseHandle.h"
#include "storage/Lamel.h"
#include "storage/Panel.h"
#include "storage/StoredRecord.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// A list of stored records as the models hold it, with the one way its changes reach the file:
// each is made in the list and stored in one transaction. A change the file refuses stays in
// the list and is kept for a later try; a record whose row turns out to be gone leaves the
// list instead. Every change is told to the owner as what it is, through its recordsReset,
// recordInserted(index), recordReplaced(index), recordRemoved(index, record) and
// unstoredChangesStored; keepUntilStored asks the owner to stay alive while changes are kept.
// Failures come out as ModelErrors.
template<StoredRecord Record, typename Owner> class StoredRecordList
{
public:
    StoredRecordList(Owner &owner, DatabaseHandle dbWriter)
        : m_owner(owner), m_dbWriter(std::move(dbWriter))
    {
    }

    const DatabaseHandle &dbWriter() const { return m_dbWriter; }
    const QList<Record> &records() const { return m_records; }
    // Where the record with that id stands, the first from the front; -1 when none has it.
    qsizetype indexOf(const std::optional<qint64> &id) const { return m_positions.positionOf(id); }

    void setRecords(QList<Record> records)
    {
        m_records = std::move(records);
        m_positions.reset(m_records);
        m_owner.recordsReset();
    }

    // In memory only. False when no record has that id.
    bool replace(const Record &record)
    {
        const qsizetype index = indexOf(record.id);
        if (index < 0)
            return false;
        m_records[index] = record;
        m_owner.recordReplaced(index);
        return true;
    }
    bool remove(const std::optional<qint64> &id)
    {
        const qsizetype index = indexOf(id);
        if (index < 0)
            return false;
        const Record removed = m_records.takeAt(index);
        m_positions.removed(m_records, index, removed.id);
        m_owner.recordRemoved(index, removed);
        return true;
    }

    // Inserts the new record and appends it, with its id, inside the transaction; the owner
    // hears of it once the transaction is over, since a receiver may start one of its own.
    // When the insert fails nothing changes; a failed commit keeps the record appended.
    void add(Record record)
    {
        bool appended = false;
        const auto announce = [this, &appended] {
            if (appended)
                m_owner.recordInserted(m_records.size() - 1);
        };
        try {
            m_dbWriter.write([this, &record, &appended](DatabaseConnection &connection) {
                insertRecord(connection, record);
                m_records.append(record);
                m_positions.inserted(m_records, m_records.size() - 1);
                appended = true;
            });
        } catch (const std::exception &error) {
            announce();
            throw failure(error, ModelError::Outcome::nothingDone);
        }
        announce();
    }

    // The record's row rewritten with it, or deleted. A change stored now takes the place of
    // whatever was kept of that record.
    void storeRewrite(const Record &record) { store(record, Change::rewrite); }
    void storeDeletion(const Record &record) { store(record, Change::deletion); }

    bool hasUnstoredChanges() const { return !m_unstored.isEmpty(); }
    bool hasUnstoredChange(const std::optional<qint64> &id) const
    {
        return m_unstored.contains(id);
    }
    // Why the file refused the kept changes, in the words of its latest refusal.
    const QString &unstoredReason() const { return m_unstoredReason; }
    // Visits every record with a kept change: a rewrite as the list holds it now, with its
    // position; a deletion as the record was, at position -1.
    template<typename Visit> void forEachUnstored(Visit visit) const
    {
        for (const qint64 id : m_unstored.rewrittenIds()) {
            const qsizetype index = indexOfRecord(m_records, id);
            if (index >= 0)
                visit(m_records.at(index), index);
        }
        for (const Record &record : m_unstored.deletions())
            visit(record, qsizetype(-1));
    }
    // Tries again, now, what the file refused before.
    void storeUnstoredChanges()
    {
        if (m_unstored.isEmpty())
            return;
        QList<qint64> gone;
        try {
            gone = m_unstored.store(m_dbWriter, m_records);
        } catch (const std::exception &error) {
            const ModelError told = failure(error, ModelError::Outcome::changeKept);
            m_unstoredReason = told.reason();
            throw told;
        }
        for (const qint64 id : std::as_const(gone))
            remove(id);
        m_owner.unstoredChangesStored();
    }

    static ModelError failure(const std::exception &error, ModelError::Outcome outcome)
    {
        constexpr ModelError::Record kind =
            std::is_same_v<Record, Panel> ? ModelError::Record::panel : ModelError::Record::lamel;
        return ModelError::fromDatabaseError(error, kind, outcome);
    }

private:
    enum class Change { rewrite, deletion };

    void store(const Record &record, Change change)
    {
        const bool keeping = hasUnstoredChanges();
        try {
            m_dbWriter.write([&record, change](DatabaseConnection &connection) {
                if (change == Change::rewrite)
                    rewriteRecordRow(connection, record);
                else
                    deleteRecordRow(connection, record);
            });
        } catch (const std::exception &error) {
            const ModelError told = failure(error, ModelError::Outcome::changeKept);
            if (told.kind() == ModelError::Kind::gone) {
                m_unstored.forget(record.id);
                remove(record.id);
            } else {
                if (change == Change::rewrite)
                    m_unstored.keepRewrite(record);
                else
                    m_unstored.keepDeletion(record);
                m_unstoredReason = told.reason();
                m_owner.keepUntilStored();
            }
            if (keeping && !hasUnstoredChanges())
                m_owner.unstoredChangesStored();
            throw told;
        }
        m_unstored.forget(record.id);
        if (keeping && !hasUnstoredChanges())
            m_owner.unstoredChangesStored();
    }

    Owner &m_owner;
    const DatabaseHandle m_dbWriter;
    QList<Record> m_records;
    RecordPositions m_positions;
    UnstoredChanges<Record> m_unstored;
    QString m_unstoredReason;
};
