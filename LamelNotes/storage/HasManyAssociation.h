#pragma once

#include "storage/StoredRecord.h"

#include <QList>
#include <QString>

#include <variant>

// A one-to-many relation from a parent table to the child records that reference it. The
// joining column is the child table's foreign key to the parent, read from the schema. Child
// is a StoredRecord, left unconstrained so that it can be named before Child is complete.
template<typename Child> class HasManyAssociation
{
public:
    explicit HasManyAssociation(const char *parentTableName) : m_parentTableName(parentTableName) {}

    QList<Child> fetchAll(DatabaseConnection &connection, qint64 parentID) const
    {
        const QString column = joiningColumn(connection);
        QList<Child> children;
        connection.forEachRow(selectWhereStatement(Child::databaseTableName, column), {parentID},
                              Child::databaseTableName, [&children](const DatabaseRow &row) {
                                  children.append(Child::decode(row));
                              });
        return children;
    }

    // How many child rows reference the parent, counted by the database.
    qint64 count(DatabaseConnection &connection, qint64 parentID) const
    {
        const QString column = joiningColumn(connection);
        return std::get<qint64>(
            connection.scalar(countWhereStatement(Child::databaseTableName, column), {parentID}));
    }

private:
    QString joiningColumn(DatabaseConnection &connection) const
    {
        return connection.foreignKeyColumn(QString::fromLatin1(Child::databaseTableName),
                                           QString::fromLatin1(m_parentTableName));
    }

    const char *m_parentTableName;
};
