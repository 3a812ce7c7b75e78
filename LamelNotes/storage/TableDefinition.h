#pragma once

#include <QString>
#include <QStringList>

class DatabaseConnection;

// Describes a table and creates it. Only names that the program defines go into the SQL.
class TableDefinition
{
public:
    enum class Nullability { nullable, notNull };
    enum class DeleteAction { none, cascade };

    explicit TableDefinition(QString tableName);

    TableDefinition &autoIncrementedPrimaryKey(const QString &column);
    TableDefinition &column(const QString &column, const QString &declaredType,
                            Nullability nullability = Nullability::nullable);
    // A column named parentTable + "Id" referencing parentTable's integer primary key "id",
    // indexed as index_<table>_on_<column>.
    TableDefinition &belongsTo(const QString &parentTable, DeleteAction onDelete,
                               Nullability nullability);

    void create(DatabaseConnection &connection) const;

private:
    QString m_tableName;
    QStringList m_columnDefinitions;
    QStringList m_indexedColumns;
};
