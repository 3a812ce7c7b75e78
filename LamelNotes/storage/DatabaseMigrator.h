#pragma once

#include <QList>
#include <QString>

#include <functional>

class DatabaseConnection;

struct DatabaseMigration
{
    QString identifier;
    std::function<void(DatabaseConnection &)> body;
};

// Applies named migrations once each, in order, remembering the applied identifiers in the
// table appliedMigration. Each runs in its own IMMEDIATE transaction with foreign keys off,
// and is checked with PRAGMA foreign_key_check before it commits.
class DatabaseMigrator
{
public:
    static constexpr const char *bookkeepingTableName = "appliedMigration";

    explicit DatabaseMigrator(QList<DatabaseMigration> migrations);

    void migrate(DatabaseConnection &connection) const;
    static QStringList appliedIdentifiers(DatabaseConnection &connection);

private:
    QList<DatabaseMigration> m_migrations;
};
