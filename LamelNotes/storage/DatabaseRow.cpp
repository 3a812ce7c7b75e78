#include "storage/DatabaseRow.h"

#include "storage/DatabaseErrors.h"
#include "storage/StoredDate.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <cstring>
#include <utility>
#include <vector>

// The columns of a statement's result, learned at the first read and kept for all its rows:
// decoding reads every column of every row, and asking SQLite for names costs more than the
// values.
struct DatabaseRow::Columns
{
    // Once per statement, out of the way of the reads that follow.
    Q_DECL_COLD_FUNCTION static std::unique_ptr<Columns> of(SQLite::Statement &statement);

    const SQLite::Column *find(const char *name)
    {
        // A decoder asks for the same literals in the same order for every row, so the
        // lookup after the last one is nearly always the one wanted.
        if (nextFound < found.size() && found[nextFound].first == name)
            return take(nextFound, name);
        return findAgainOrResolve(name);
    }

    const SQLite::Column *findAgainOrResolve(const char *name);

    const SQLite::Column *take(size_t at, const char *name)
    {
        const int index = found[at].second;
        Q_ASSERT_X(index < 0 || std::strcmp(names[size_t(index)], name) == 0, "DatabaseRow",
                   "a column name must stay unchanged during its query");
        nextFound = at + 1 == found.size() ? 0 : at + 1;
        return index < 0 ? nullptr : &values[size_t(index)];
    }

    std::vector<SQLite::Column> values;
    std::vector<const char *> names;
    // Indexes found so far (-1 for a column the result lacks) by the caller's name pointer,
    // in the order they were first asked for.
    std::vector<std::pair<const char *, int>> found;
    size_t nextFound = 0;
};

std::unique_ptr<DatabaseRow::Columns> DatabaseRow::Columns::of(SQLite::Statement &statement)
{
    auto columns = std::make_unique<Columns>();
    const int count = statement.getColumnCount();
    for (int index = 0; index < count; ++index) {
        columns->values.push_back(statement.getColumn(index));
        columns->names.push_back(statement.getColumnName(index));
    }
    return columns;
}

const SQLite::Column *DatabaseRow::Columns::findAgainOrResolve(const char *name)
{
    for (size_t at = 0; at < found.size(); ++at) {
        if (found[at].first == name)
            return take(at, name);
    }
    // A row has a handful of columns: a scan beats building a map per statement.
    int index = -1;
    for (size_t candidate = 0; candidate < names.size(); ++candidate) {
        if (std::strcmp(names[candidate], name) == 0) {
            index = int(candidate);
            break;
        }
    }
    found.emplace_back(name, index);
    return take(found.size() - 1, name);
}

DatabaseRow::DatabaseRow(SQLite::Statement &statement, const char *tableName)
    : m_statement(statement), m_tableName(tableName)
{
}

DatabaseRow::~DatabaseRow() = default;

const SQLite::Column *DatabaseRow::findColumn(const char *name) const
{
    if (!m_columns)
        m_columns = Columns::of(m_statement);
    return m_columns->find(name);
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

DatabaseValue storedValueOf(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return qint64(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(column.getText(), column.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    default:
        return std::monostate{};
    }
}

DatabaseValue DatabaseRow::storedValue(const char *name) const
{
    return storedValueOf(column(name));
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
