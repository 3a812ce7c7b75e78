#include "storage/DatabaseMigrator.h"

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseErrors.h"
#include "storage/DatabaseRow.h"
#include "storage/WriteTransaction.h"

namespace {
std::string bookkeepingTable()
{
    return quotedIdentifier(QString::fromLatin1(DatabaseMigrator::bookkeepingTableName));
}

// Foreign keys cannot be switched inside a transaction, so each migration runs with them
// off and is checked as a whole before it commits.
class ForeignKeysOff
{
public:
    explicit ForeignKeysOff(DatabaseConnection &connection) : m_connection(connection)
    {
        const DatabaseValue enabled = connection.scalar("PRAGMA foreign_keys");
        m_wereOn = std::holds_alternative<qint64>(enabled) && std::get<qint64>(enabled) != 0;
        m_connection.execute("PRAGMA foreign_keys = OFF");
    }
    ~ForeignKeysOff()
    {
        try {
            if (m_wereOn)
                m_connection.execute("PRAGMA foreign_keys = ON");
        } catch (...) {
        }
    }
    Q_DISABLE_COPY_MOVE(ForeignKeysOff)

private:
    DatabaseConnection &m_connection;
    bool m_wereOn = false;
};

void checkForeignKeys(DatabaseConnection &connection)
{
    QString violation;
    connection.forEachRow("PRAGMA foreign_key_check", {}, "", [&violation](const DatabaseRow &row) {
        if (violation.isEmpty())
            violation = QStringLiteral("FOREIGN KEY constraint violation - from %1(rowid %2) to %3")
                            .arg(row.text("table"),
                                 QString::number(row.optionalInteger("rowid").value_or(0)),
                                 row.text("parent"));
    });
    if (!violation.isEmpty())
        throw ForeignKeyViolation(violation);
}
} // namespace

DatabaseMigrator::DatabaseMigrator(QList<DatabaseMigration> migrations)
    : m_migrations(std::move(migrations))
{
}

QStringList DatabaseMigrator::appliedIdentifiers(DatabaseConnection &connection)
{
    QStringList identifiers;
    connection.forEachRow(
        "SELECT \"identifier\" FROM " + bookkeepingTable(), {}, bookkeepingTableName,
        [&identifiers](const DatabaseRow &row) { identifiers.append(row.text("identifier")); });
    return identifiers;
}

void DatabaseMigrator::migrate(DatabaseConnection &connection) const
{
    connection.execute("CREATE TABLE IF NOT EXISTS " + bookkeepingTable() +
                       " (\"identifier\" TEXT NOT NULL PRIMARY KEY)");
    const QStringList applied = appliedIdentifiers(connection);
    for (const DatabaseMigration &migration : m_migrations) {
        if (applied.contains(migration.identifier))
            continue;
        const ForeignKeysOff foreignKeysOff(connection);
        WriteTransaction transaction(connection);
        migration.body(connection);
        connection.execute("INSERT INTO " + bookkeepingTable() + " (\"identifier\") VALUES (?)",
                           {migration.identifier});
        checkForeignKeys(connection);
        transaction.commit();
    }
}
