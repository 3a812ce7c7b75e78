#include "storage/TableDefinition.h"

#include "storage/DatabaseConnection.h"

namespace {
QString quoted(const QString &identifier)
{
    return QString::fromStdString(quotedIdentifier(identifier));
}

QString deleteClause(TableDefinition::DeleteAction action)
{
    switch (action) {
    case TableDefinition::DeleteAction::none:
        return {};
    case TableDefinition::DeleteAction::cascade:
        return QStringLiteral(" ON DELETE CASCADE");
    }
    return {};
}
} // namespace

TableDefinition::TableDefinition(QString tableName) : m_tableName(std::move(tableName)) {}

TableDefinition &TableDefinition::autoIncrementedPrimaryKey(const QString &column)
{
    m_columnDefinitions.append(quoted(column) +
                               QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT"));
    return *this;
}

TableDefinition &TableDefinition::column(const QString &column, const QString &declaredType,
                                         Nullability nullability)
{
    m_columnDefinitions.append(
        quoted(column) + u' ' + declaredType +
        (nullability == Nullability::notNull ? QStringLiteral(" NOT NULL") : QString()));
    return *this;
}

TableDefinition &TableDefinition::belongsTo(const QString &parentTable, DeleteAction onDelete,
                                            Nullability nullability)
{
    const QString column = parentTable + QStringLiteral("Id");
    m_columnDefinitions.append(
        quoted(column) + QStringLiteral(" INTEGER") +
        (nullability == Nullability::notNull ? QStringLiteral(" NOT NULL") : QString()) +
        QStringLiteral(" REFERENCES ") + quoted(parentTable) + QStringLiteral("(\"id\")") +
        deleteClause(onDelete));
    m_indexedColumns.append(column);
    return *this;
}

void TableDefinition::create(DatabaseConnection &connection) const
{
    connection.execute(QStringLiteral("CREATE TABLE %1 (%2)")
                           .arg(quoted(m_tableName), m_columnDefinitions.join(QStringLiteral(", ")))
                           .toStdString());
    for (const QString &column : m_indexedColumns) {
        const QString indexName = QStringLiteral("index_%1_on_%2").arg(m_tableName, column);
        connection.execute(QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                               .arg(quoted(indexName), quoted(m_tableName), quoted(column))
                               .toStdString());
    }
}
