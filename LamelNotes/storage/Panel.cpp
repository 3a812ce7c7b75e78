#include "storage/Panel.h"

#include "storage/DatabaseRow.h"
#include "storage/Lamel.h"
#include "storage/StoredDate.h"

#include <QHashFunctions>

EncodedRow Panel::encode() const
{
    return {{codingKeys[0], databaseValue(id)},
            {codingKeys[1], title},
            {codingKeys[2], StoredDate::databaseValue(created)}};
}

Panel Panel::decode(const DatabaseRow &row)
{
    Panel panel;
    panel.id = row.optionalInteger("id");
    panel.title = row.text("title");
    panel.created = row.date("created");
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
