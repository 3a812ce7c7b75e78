#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace SQLite {
class Statement;
}

// The current row of a running SELECT, read column by column name. Every getter throws
// RecordDecodingError for a missing column, an unexpected NULL or a value of the wrong type.
class DatabaseRow
{
public:
    DatabaseRow(SQLite::Statement &statement, const char *tableName);

    qint64 integer(const char *column) const;
    std::optional<qint64> optionalInteger(const char *column) const;
    quint64 unsignedInteger(const char *column) const; // a negative value is ill-typed
    double real(const char *column) const; // an integer column value is read as a real too
    QString text(const char *column) const;
    QDateTime date(const char *column) const;

private:
    int indexOf(const char *column) const;
    [[noreturn]] void fail(const char *column, const char *problem) const;

    SQLite::Statement &m_statement;
    const char *m_tableName;
};
