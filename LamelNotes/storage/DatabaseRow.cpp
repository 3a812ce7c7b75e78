#include "DatabaseRow.h"

#include "DatabaseErrors.h"
#include "StoredDate.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <cstring>

DatabaseRow::DatabaseRow(SQLite::Statement &statement, const char *tableName)
    : m_statement(statement), m_tableName(tableName)
{
}

int DatabaseRow::indexOf(const char *column) const
{
    // A row has a handful of columns: a scan beats building a map per statement.
    const int count = m_statement.getColumnCount();
    for (int index = 0; index < count; ++index) {
        if (std::strcmp(m_statement.getColumnName(index), column) == 0)
            return index;
    }
    fail(column, "missing column");
}

void DatabaseRow::fail(const char *column, const char *problem) const
{
    throw RecordDecodingError(QStringLiteral("Could not read column %1 of table %2: %3")
                                  .arg(QString::fromUtf8(column), QString::fromUtf8(m_tableName),
                                       QString::fromUtf8(problem)));
}

std::optional<qint64> DatabaseRow::optionalInteger(const char *column) const
{
    const SQLite::Column value = m_statement.getColumn(indexOf(column));
    if (value.isNull())
        return std::nullopt;
    if (!value.isInteger())
        fail(column, "not an integer");
    return value.getInt64();
}

qint64 DatabaseRow::integer(const char *column) const
{
    const std::optional<qint64> value = optionalInteger(column);
    if (!value)
        fail(column, "NULL where a value is required");
    return *value;
}

quint64 DatabaseRow::unsignedInteger(const char *column) const
{
    const qint64 value = integer(column);
    if (value < 0)
        fail(column, "negative where an unsigned value is required");
    return quint64(value);
}

double DatabaseRow::real(const char *column) const
{
    const SQLite::Column value = m_statement.getColumn(indexOf(column));
    if (value.isNull())
        fail(column, "NULL where a value is required");
    if (!value.isInteger() && !value.isFloat())
        fail(column, "not a number");
    return value.getDouble();
}

QString DatabaseRow::text(const char *column) const
{
    const SQLite::Column value = m_statement.getColumn(indexOf(column));
    if (value.isNull())
        fail(column, "NULL where a value is required");
    if (!value.isText())
        fail(column, "not text");
    return QString::fromUtf8(value.getText(), value.getBytes());
}

QDateTime DatabaseRow::date(const char *column) const
{
    const std::optional<QDateTime> moment = StoredDate::parse(text(column));
    if (!moment)
        fail(column, "not a date of the form yyyy-MM-dd HH:mm:ss.SSS");
    return *moment;
}
