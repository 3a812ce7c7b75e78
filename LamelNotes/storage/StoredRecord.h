#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/DatabaseRow.h"
#include "storage/DatabaseValue.h"

#include <QList>

#include <algorithm>
#include <concepts>
#include <optional>
#include <string>

// What a record must offer to be stored as one row of its own table: the table's name, an
// id that the database assigns, its columns in coding-key order, and its way back from a row,
// which notes the values it could not read.
template<typename Record>
concept StoredRecord = requires(const Record &record, Record &mutableRecord, const DatabaseRow &row,
                                qint64 rowID)
{
    {
        Record::databaseTableName
        } -> std::convertible_to<const char *>;
    {
        record.id
        } -> std::convertible_to<std::optional<qint64>>;
    {
        record.encode()
        } -> std::same_as<EncodedRow>;
    {
        Record::decode(row)
        } -> std::same_as<Record>;
    {
        record.unreadableValues.isEmpty()
        } -> std::convertible_to<bool>;
    mutableRecord.adoptInsertedRowID(rowID);
};

// Where the record with that id stands in a list: the first from the front, two absent ids
// matching (records are the same entry when their ids are equal); -1 when none has it.
template<StoredRecord Record>
qsizetype indexOfRecord(const QList<Record> &records, const std::optional<qint64> &id)
{
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (records.at(index).id == id)
            return index;
    }
    return -1;
}

// The record with that id, as indexOfRecord finds it; none when no record has it.
template<StoredRecord Record>
std::optional<Record> recordWithId(const QList<Record> &records, const std::optional<qint64> &id)
{
    const qsizetype index = indexOfRecord(records, id);
    if (index < 0)
        return std::nullopt;
    return records.at(index);
}

// Whether some record holds a default in place of a stored value that could not be read.
template<StoredRecord Record> bool someValuesUnreadable(const QList<Record> &records)
{
    return std::any_of(records.cbegin(), records.cend(),
                       [](const Record &record) { return !record.unreadableValues.isEmpty(); });
}

std::string selectAllStatement(const char *tableName);
std::string selectWhereStatement(const char *tableName, const QString &column);
std::string countWhereStatement(const char *tableName, const QString &column);

// Every row of the record's table, in the order SQLite returns them (no ORDER BY).
template<StoredRecord Record> QList<Record> fetchAllRecords(DatabaseConnection &connection)
{
    QList<Record> records;
    connection.forEachRow(
        selectAllStatement(Record::databaseTableName), {}, Record::databaseTableName,
        [&records](const DatabaseRow &row) { records.append(Record::decode(row)); });
    return records;
}

// Inserts the record (an absent id as NULL) and gives it the new row id.
template<StoredRecord Record> void insertRecord(DatabaseConnection &connection, Record &record)
{
    const qint64 rowID = connection.insertRow(Record::databaseTableName, record.encode());
    record.adoptInsertedRowID(rowID);
}

// Writes every stored column but the id into the record's row. Throws RecordNotFound when
// the record has no id or no row has it.
template<StoredRecord Record>
void rewriteRecordRow(DatabaseConnection &connection, const Record &record)
{
    if (!record.id ||
        connection.updateRow(Record::databaseTableName, record.encode(), *record.id) == 0)
        throw RecordNotFound(QString::fromLatin1(Record::databaseTableName), record.id);
}

// Deletes the record's row; false when there was none or the record has no id (then no
// statement runs).
template<StoredRecord Record>
bool deleteRecordRow(DatabaseConnection &connection, const Record &record)
{
    if (!record.id)
        return false;
    return connection.deleteRow(Record::databaseTableName, *record.id) > 0;
}
