#pragma once

#include "storage/DatabaseValue.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

class DatabaseRow;

// "name" with inner quotes doubled: how identifiers are written into SQL.
std::string quotedIdentifier(const QString &identifier);

// One open SQLite connection: what a transaction body or a migration body works with.
// Statements are prepared once per connection and reused. Every value is bound as a
// parameter; only identifiers that the program itself defines are ever written into SQL.
class DatabaseConnection
{
public:
    // Opens the file for reading and writing, creating it when missing and following symbolic
    // links. Foreign keys are switched on; a locked database fails at once instead of waiting,
    // until setBusyTimeout says otherwise. Deleted text is zeroed only where that costs no extra
    // write; temporary data stays in memory.
    explicit DatabaseConnection(const QString &path);
    ~DatabaseConnection();
    Q_DISABLE_COPY_MOVE(DatabaseConnection)

    // Runs one or more statements that take no parameters.
    void execute(const std::string &sql);
    // Runs one statement with parameters; returns the number of rows it changed.
    int execute(const std::string &sql, const std::vector<DatabaseValue> &arguments);
    // Runs a query and hands every row to visit, in the order SQLite returns them.
    void forEachRow(const std::string &sql, const std::vector<DatabaseValue> &arguments,
                    const char *tableName, const std::function<void(const DatabaseRow &)> &visit);
    // The first column of the first row, or NULL when there is no row.
    DatabaseValue scalar(const std::string &sql, const std::vector<DatabaseValue> &arguments = {});

    // Record rows, by primary key "id".
    qint64 insertRow(const char *tableName, const EncodedRow &row);
    // Writes every column of row but "id" that the table has; returns the changed row count.
    int updateRow(const char *tableName, const EncodedRow &row, qint64 id);
    int deleteRow(const char *tableName, qint64 id);

    // Read from the schema, once per connection.
    QStringList tableColumns(const QString &tableName);
    // The column of childTable that references parentTable. Throws when there is none.
    QString foreignKeyColumn(const QString &childTable, const QString &parentTable);

    bool isInTransaction() const;

    // How long a statement waits for a lock that another connection holds before it fails
    // with the database's busy error; zero fails at once.
    void setBusyTimeout(std::chrono::milliseconds timeout);

private:
    SQLite::Statement &prepared(const std::string &sql);

    std::unique_ptr<SQLite::Database> m_database;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    struct UpdateStatement
    {
        std::string sql;
        std::vector<size_t> columnIndexes; // the encoded row's columns that the table has
    };
    // By table name; a table always holds rows of one record type.
    std::unordered_map<std::string, std::string> m_insertStatements;
    std::unordered_map<std::string, UpdateStatement> m_updateStatements;
    std::unordered_map<std::string, QStringList> m_tableColumns;
    std::unordered_map<std::string, QString> m_foreignKeyColumns; // by child and parent table
    std::chrono::milliseconds m_busyTimeout{0};
};
