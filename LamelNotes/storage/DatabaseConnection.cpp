#include "storage/DatabaseConnection.h"

#include "storage/DatabaseErrors.h"
#include "storage/DatabaseRow.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

std::string quotedIdentifier(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return '"' + escaped.toStdString() + '"';
}

namespace {

std::string quoted(const char *identifier)
{
    return quotedIdentifier(QString::fromUtf8(identifier));
}

void bindArguments(SQLite::Statement &statement, const std::vector<DatabaseValue> &arguments)
{
    int index = 1;
    for (const DatabaseValue &argument : arguments) {
        std::visit(
            [&statement, index](const auto &value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::monostate>)
                    statement.bind(index);
                else if constexpr (std::is_same_v<Value, QString>)
                    statement.bind(index, value.toStdString());
                else if constexpr (std::is_same_v<Value, qint64>)
                    statement.bind(index, int64_t(value));
                else if constexpr (std::is_same_v<Value, QByteArray>)
                    statement.bind(index, value.constData(), int(value.size()));
                else
                    statement.bind(index, value);
            },
            argument);
        ++index;
    }
}

// Resets the statement when the caller is done with it, also on an exception, so a cached
// statement never keeps a read transaction open or stale bindings around.
struct StatementUse
{
    explicit StatementUse(SQLite::Statement &used) : statement(used) {}
    ~StatementUse()
    {
        statement.tryReset();
        statement.clearBindings();
    }
    SQLite::Statement &statement;
};

} // namespace

DatabaseConnection::DatabaseConnection(const QString &path)
{
    // Busy timeout 0: a database locked by someone else fails at once. No mutex of SQLite's
    // own: the pool hands each connection to one user at a time.
    m_database = std::make_unique<SQLite::Database>(
        path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX, 0);
    m_database->exec("PRAGMA foreign_keys = ON");
    // Saves write about what changed. FAST zeroes deleted text only on pages that are written
    // anyway; the pages a long text leaves behind go to the free list unwritten, where full
    // secure delete would write them all again as zeros. So it writes no more than switching
    // secure delete off, yet replaced or deleted text is wiped from the pages still in use.
    // Statement journals stay in memory rather than in temporary files. Neither changes the
    // file format.
    m_database->exec("PRAGMA secure_delete = FAST");
    m_database->exec("PRAGMA temp_store = MEMORY");
}

DatabaseConnection::~DatabaseConnection()
{
    m_statements.clear(); // statements must be finalized before their database closes
}

SQLite::Statement &DatabaseConnection::prepared(const std::string &sql)
{
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found =
            m_statements.emplace(sql, std::make_unique<SQLite::Statement>(*m_database, sql)).first;
    return *found->second;
}

void DatabaseConnection::execute(const std::string &sql)
{
    m_database->exec(sql);
}

int DatabaseConnection::execute(const std::string &sql, const std::vector<DatabaseValue> &arguments)
{
    SQLite::Statement &statement = prepared(sql);
    StatementUse use(statement);
    bindArguments(statement, arguments);
    statement.exec();
    return m_database->getChanges();
}

void DatabaseConnection::forEachRow(const std::string &sql,
                                    const std::vector<DatabaseValue> &arguments,
                                    const char *tableName,
                                    const std::function<void(const DatabaseRow &)> &visit)
{
    SQLite::Statement &statement = prepared(sql);
    StatementUse use(statement);
    bindArguments(statement, arguments);
    const DatabaseRow row(statement, tableName);
    while (statement.executeStep())
        visit(row);
}

DatabaseValue DatabaseConnection::scalar(const std::string &sql,
                                         const std::vector<DatabaseValue> &arguments)
{
    SQLite::Statement &statement = prepared(sql);
    StatementUse use(statement);
    bindArguments(statement, arguments);
    if (!statement.executeStep())
        return std::monostate{};
    return storedValueOf(statement.getColumn(0));
}

qint64 DatabaseConnection::insertRow(const char *tableName, const EncodedRow &row)
{
    // The statement depends only on the table and its record type's coding keys: built once.
    auto found = m_insertStatements.find(tableName);
    if (found == m_insertStatements.end()) {
        std::string columns;
        std::string placeholders;
        for (const EncodedColumn &column : row) {
            columns += (columns.empty() ? "" : ", ") + quoted(column.name);
            placeholders += placeholders.empty() ? "?" : ", ?";
        }
        found = m_insertStatements
                    .emplace(tableName, "INSERT INTO " + quoted(tableName) + " (" + columns +
                                            ") VALUES (" + placeholders + ")")
                    .first;
    }
    std::vector<DatabaseValue> arguments;
    arguments.reserve(row.size());
    for (const EncodedColumn &column : row)
        arguments.push_back(column.value);
    execute(found->second, arguments);
    return m_database->getLastInsertRowid();
}

int DatabaseConnection::updateRow(const char *tableName, const EncodedRow &row, qint64 id)
{
    auto found = m_updateStatements.find(tableName);
    if (found == m_updateStatements.end()) {
        // Every column of the record but the id that the table really has is written.
        const QStringList columnsOfTable = tableColumns(QString::fromUtf8(tableName));
        UpdateStatement update;
        std::string assignments;
        for (size_t index = 0; index < row.size(); ++index) {
            const QString name = QString::fromUtf8(row[index].name);
            if (name == QLatin1String("id") || !columnsOfTable.contains(name))
                continue;
            assignments += (assignments.empty() ? "" : ", ") + quotedIdentifier(name) + " = ?";
            update.columnIndexes.push_back(index);
        }
        update.sql =
            assignments.empty()
                ? "SELECT COUNT(*) FROM " + quoted(tableName) + " WHERE \"id\" = ?"
                : "UPDATE " + quoted(tableName) + " SET " + assignments + " WHERE \"id\" = ?";
        found = m_updateStatements.emplace(tableName, std::move(update)).first;
    }
    const UpdateStatement &update = found->second;
    if (update.columnIndexes.empty()) // nothing to write: the row counts as changed when it exists
        return std::get<qint64>(scalar(update.sql, {id})) > 0 ? 1 : 0;
    std::vector<DatabaseValue> arguments;
    arguments.reserve(update.columnIndexes.size() + 1);
    for (const size_t index : update.columnIndexes)
        arguments.push_back(row[index].value);
    arguments.push_back(id);
    return execute(update.sql, arguments);
}

int DatabaseConnection::deleteRow(const char *tableName, qint64 id)
{
    return execute("DELETE FROM " + quoted(tableName) + " WHERE \"id\" = ?", {id});
}

QStringList DatabaseConnection::tableColumns(const QString &tableName)
{
    const std::string key = tableName.toStdString();
    const auto cached = m_tableColumns.find(key);
    if (cached != m_tableColumns.end())
        return cached->second;
    QStringList columns;
    SQLite::Statement statement(*m_database, "SELECT name FROM pragma_table_info(?)");
    statement.bind(1, key);
    while (statement.executeStep())
        columns.append(QString::fromUtf8(statement.getColumn(0).getText()));
    // An unknown table is not remembered: it may be created later on this connection.
    if (!columns.isEmpty())
        m_tableColumns.emplace(key, columns);
    return columns;
}

QString DatabaseConnection::foreignKeyColumn(const QString &childTable, const QString &parentTable)
{
    // Every fetch of a panel's lamels asks; the schema answers the same for the connection's life.
    const std::string key = childTable.toStdString() + '\0' + parentTable.toStdString();
    const auto cached = m_foreignKeyColumns.find(key);
    if (cached != m_foreignKeyColumns.end())
        return cached->second;
    SQLite::Statement &statement =
        prepared("SELECT \"from\" FROM pragma_foreign_key_list(?) WHERE \"table\" = ?");
    StatementUse use(statement);
    statement.bind(1, childTable.toStdString());
    statement.bind(2, parentTable.toStdString());
    if (!statement.executeStep())
        throw DatabaseError(
            QStringLiteral("Table %1 has no foreign key to table %2").arg(childTable, parentTable));
    const QString column = QString::fromUtf8(statement.getColumn(0).getText());
    m_foreignKeyColumns.emplace(key, column);
    return column;
}

bool DatabaseConnection::isInTransaction() const
{
    return sqlite3_get_autocommit(m_database->getHandle()) == 0;
}

void DatabaseConnection::setBusyTimeout(std::chrono::milliseconds timeout)
{
    if (timeout == m_busyTimeout)
        return;
    m_database->setBusyTimeout(int(timeout.count()));
    m_busyTimeout = timeout;
}
