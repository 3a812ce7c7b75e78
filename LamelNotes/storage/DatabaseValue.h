#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>
#include <vector>

// One value as SQLite stores it: NULL, integer, real, text or blob.
using DatabaseValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// An optional integer as stored: absent is NULL.
inline DatabaseValue databaseValue(std::optional<qint64> value)
{
    return value ? DatabaseValue(*value) : DatabaseValue(std::monostate{});
}

// One column of a record on its way into a row: the column's name and its stored value.
struct EncodedColumn
{
    const char *name;
    DatabaseValue value;
};

// A record as a row, its columns in the record's coding-key order.
using EncodedRow = std::vector<EncodedColumn>;
