#include "storage/DatabaseRow.h"

#include "storage/DatabaseErrors.h"
#include "storage/StoredDate.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cstring>
#include <utility>
#include <vector>

struct DatabaseRow::Columns
{
    std::vector<SQLite::Column> values;
    std::vector<const char *> names;
    // Indexes found so far, by the caller's name pointer: decoders pass the same literals for
    // every row. The name is compared again on a hit, since a pointer may be reused.
    std::vector<std::pair<const char *, int>> found;
};

DatabaseRow::DatabaseRow(SQLite::Statement &statement, const char *tableName)
    : m_statement(statement), m_tableName(tableName)
{
}

DatabaseRow::~DatabaseRow() = default;

const SQLite::Column *DatabaseRow::findColumn(const char *name) const
{
    if (!m_columns) {
        m_columns = std::make_unique<Columns>();
        const int count = m_statement.getColumnCount();
        for (int index = 0; index < count; ++index) {
            m_columns->values.push_back(m_statement.getColumn(index));
            m_columns->names.push_back(m_statement.getColumnName(index));
        }
    }
    for (const auto &[foundName, index] : m_columns->found) {
        if (foundName == name && std::strcmp(m_columns->names[size_t(index)], name) == 0)
            return &m_columns->values[size_t(index)];
    }
    // A row has a handful of columns: a scan beats building a map per statement.
    for (size_t index = 0; index < m_columns->names.size(); ++index) {
        if (std::strcmp(m_columns->names[index], name) == 0) {
            m_columns->found.emplace_back(name, int(index));
            return &m_columns->values[index];
        }
    }
    return nullptr;
}

const SQLite::Column &DatabaseRow::column(const char *name) const
{
    const SQLite::Column *found = findColumn(name);
    if (!found)
        fail(name, "missing column");
    return *found;
}

bool DatabaseRow::hasColumn(const char *name) const
{
    return findColumn(name) != nullptr;
}

DatabaseValue DatabaseRow::storedValue(const char *name) const
{
    const SQLite::Column &value = column(name);
    switch (value.getType()) {
    case SQLITE_INTEGER:
        return qint64(value.getInt64());
    case SQLITE_FLOAT:
        return value.getDouble();
    case SQLITE_TEXT: {
        const char *characters = value.getText();
        return QString::fromUtf8(characters, value.getBytes());
    }
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(value.getBlob());
        return QByteArray(bytes, value.getBytes());
    }
    default:
        return std::monostate{};
    }
}

void DatabaseRow::fail(const char *column, const char *problem) const
{
    throw RecordDecodingError(QStringLiteral("Could not read column %1 of table %2: %3")
                                  .arg(QString::fromUtf8(column), QString::fromUtf8(m_tableName),
                                       QString::fromUtf8(problem)));
}

std::optional<qint64> DatabaseRow::optionalInteger(const char *name) const
{
    const SQLite::Column &value = column(name);
    switch (value.getType()) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return value.getInt64();
    default:
        fail(name, "not an integer");
    }
}

qint64 DatabaseRow::integer(const char *name) const
{
    const std::optional<qint64> value = optionalInteger(name);
    if (!value)
        fail(name, "NULL where a value is required");
    return *value;
}

quint64 DatabaseRow::unsignedInteger(const char *name) const
{
    const qint64 value = integer(name);
    if (value < 0)
        fail(name, "negative where an unsigned value is required");
    return quint64(value);
}

double DatabaseRow::real(const char *name) const
{
    const SQLite::Column &value = column(name);
    switch (value.getType()) {
    case SQLITE_NULL:
        fail(name, "NULL where a value is required");
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return value.getDouble();
    default:
        fail(name, "not a number");
    }
}

QString DatabaseRow::text(const char *name) const
{
    const SQLite::Column &value = column(name);
    switch (value.getType()) {
    case SQLITE_NULL:
        fail(name, "NULL where a value is required");
    case SQLITE_TEXT: {
        const char *characters = value.getText(); // before getBytes, so that it counts UTF-8
        return QString::fromUtf8(characters, value.getBytes());
    }
    default:
        fail(name, "not text");
    }
}

QDateTime DatabaseRow::date(const char *name) const
{
    const SQLite::Column &value = column(name);
    switch (value.getType()) {
    case SQLITE_NULL:
        fail(name, "NULL where a value is required");
    case SQLITE_TEXT:
        break;
    default:
        fail(name, "not text");
    }
    const char *characters = value.getText();
    const std::optional<QDateTime> moment =
        StoredDate::parse(QUtf8StringView(characters, value.getBytes()));
    if (!moment)
        fail(name, "not a date of the form yyyy-MM-dd HH:mm:ss.SSS");
    return *moment;
}
