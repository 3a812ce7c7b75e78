#include "storage/DatabaseErrors.h"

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
