#include "storage/Panel.h"

#include "storage/DatabaseRow.h"
#include "storage/Lamel.h"
#include "storage/StoredDate.h"

#include <QHashFunctions>

EncodedRow Panel::encode() const
{
    EncodedRow row{{codingKeys[0], databaseValue(id)},
                   {codingKeys[1], title},
                   {codingKeys[2], StoredDate::databaseValue(created)}};
    unreadableValues.keepStoredValuesIn(row);
    return row;
}

Panel Panel::decode(const DatabaseRow &row)
{
    Panel panel;
    panel.id = row.optionalInteger("id");
    UnreadableValues &unreadable = panel.unreadableValues;
    unreadable.readOrKeep(row, "title", &DatabaseRow::text, panel.title,
                          [](const QString &title) { return DatabaseValue(title); });
    unreadable.readOrKeep(row, "created", &DatabaseRow::date, panel.created,
                          &StoredDate::databaseValue);
    return panel;
}

const HasManyAssociation<Lamel> &Panel::lamels()
{
    static const HasManyAssociation<Lamel> association(databaseTableName);
    return association;
}

size_t qHash(const Panel &panel, size_t seed) noexcept
{
    seed = panel.id ? qHashMulti(seed, true, *panel.id) : qHashMulti(seed, false);
    return qHashMulti(seed, panel.title, panel.created, panel.isEditing);
}
