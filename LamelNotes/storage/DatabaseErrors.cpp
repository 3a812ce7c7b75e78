#include "storage/DatabaseErrors.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

DatabaseError::DatabaseError(const QString &description)
    : std::runtime_error(description.toStdString())
{
}

QString DatabaseError::description() const
{
    return QString::fromUtf8(what());
}

static QString keyDescription(std::optional<qint64> id)
{
    return QStringLiteral("[id:%1]").arg(id ? QString::number(*id) : QStringLiteral("NULL"));
}

RecordNotFound::RecordNotFound(const QString &tableName, std::optional<qint64> id)
    : DatabaseError(
          QStringLiteral("Key not found in table %1: %2").arg(tableName, keyDescription(id)))
{
}

DatabaseFailureKind databaseFailureKind(const std::exception &error)
{
    if (dynamic_cast<const RecordNotFound *>(&error))
        return DatabaseFailureKind::recordNotFound;
    if (dynamic_cast<const RecordDecodingError *>(&error))
        return DatabaseFailureKind::damaged;
    const auto *sqliteError = dynamic_cast<const SQLite::Exception *>(&error);
    if (!sqliteError)
        return DatabaseFailureKind::other;
    if (sqliteError->getExtendedErrorCode() == SQLITE_CONSTRAINT_FOREIGNKEY)
        return DatabaseFailureKind::missingReference;
    switch (sqliteError->getErrorCode() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseFailureKind::busy;
    case SQLITE_FULL:
        return DatabaseFailureKind::diskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return DatabaseFailureKind::readOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseFailureKind::damaged;
    case SQLITE_IOERR:
        return DatabaseFailureKind::inputOutput;
    default:
        return DatabaseFailureKind::other;
    }
}
