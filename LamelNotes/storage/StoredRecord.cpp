#include "storage/StoredRecord.h"

std::string selectAllStatement(const char *tableName)
{
    return "SELECT * FROM " + quotedIdentifier(QString::fromUtf8(tableName));
}

std::string selectWhereStatement(const char *tableName, const QString &column)
{
    return selectAllStatement(tableName) + " WHERE " + quotedIdentifier(column) + " = ?";
}

std::string countWhereStatement(const char *tableName, const QString &column)
{
    return "SELECT COUNT(*) FROM " + quotedIdentifier(QString::fromUtf8(tableName)) + " WHERE " +
           quotedIdentifier(column) + " = ?";
}
