#include "storage/UnreadableValues.h"

QStringList UnreadableValues::columns() const
{
    QStringList names;
    for (const UnreadableValue &value : m_values)
        names.append(QString::fromLatin1(value.column));
    return names;
}

void UnreadableValues::keepEach(EncodedRow &row) const
{
    for (const UnreadableValue &value : m_values) {
        if (!value.kept)
            continue;
        for (EncodedColumn &column : row) {
            if (value.column == column.name && column.value == value.standIn)
                column.value = *value.kept;
        }
    }
}
