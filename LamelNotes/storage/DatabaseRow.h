#pragma once

#include "storage/DatabaseValue.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace SQLite {
class Column;
class Statement;
} // namespace SQLite

// A column's value as stored, whatever its type.
DatabaseValue storedValueOf(const SQLite::Column &column);

// The current row of a running SELECT, read column by column name. Every getter throws
// RecordDecodingError for a missing column, an unexpected NULL or a value of the wrong type.
// Names are remembered by address for the rest of the query, so they must stay unchanged
// that long: string literals do.
class DatabaseRow
{
public:
    DatabaseRow(SQLite::Statement &statement, const char *tableName);
    ~DatabaseRow();
    Q_DISABLE_COPY_MOVE(DatabaseRow)

    qint64 integer(const char *column) const;
    std::optional<qint64> optionalInteger(const char *column) const;
    quint64 unsignedInteger(const char *column) const; // a negative value is ill-typed
    double real(const char *column) const; // an integer column value is read as a real too
    QString text(const char *column) const;
    QDateTime date(const char *column) const;

    bool hasColumn(const char *column) const;
    // The value as stored, whatever its type.
    DatabaseValue storedValue(const char *column) const;

private:
    struct Columns;

    // The column of that name, reading whichever row is current; null when there is none.
    // Inline in the getters, the only callers: every value read goes through them.
    inline const SQLite::Column *findColumn(const char *name) const;
    inline const SQLite::Column &column(const char *name) const;
    [[noreturn]] void fail(const char *column, const char *problem) const;

    SQLite::Statement &m_statement;
    const char *m_tableName;
    mutable std::unique_ptr<Columns> m_columns; // made at the first read
};
