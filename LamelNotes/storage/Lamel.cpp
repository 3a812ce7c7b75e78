#include "storage/Lamel.h"

#include "storage/DatabaseRow.h"
#include "storage/StoredDate.h"

#include <QHashFunctions>

EncodedRow Lamel::encode() const
{
    EncodedRow row{
        {codingKeys[0], databaseValue(id)},
        {codingKeys[1], panelId},
        {codingKeys[2], text},
        // The column is declared INTEGER: whole widths end up stored as integers, others as reals.
        {codingKeys[3], width},
        {codingKeys[4], StoredDate::databaseValue(created)},
        {codingKeys[5], qint64(background)},
    };
    unreadableValues.keepStoredValuesIn(row);
    return row;
}

Lamel Lamel::decode(const DatabaseRow &row)
{
    // Copied from a made-up lamel rather than made anew: a new lamel reads the clock for a
    // created moment that the row replaces anyway, a cost that shows when reading a thousand.
    static const Lamel blank(0);
    Lamel lamel = blank;
    lamel.panelId = row.integer("panelId");
    lamel.id = row.optionalInteger("id");
    UnreadableValues &unreadable = lamel.unreadableValues;
    unreadable.readOrKeep(row, "text", &DatabaseRow::text, lamel.text,
                          [](const QString &text) { return DatabaseValue(text); });
    unreadable.readOrDefault(row, "width", &DatabaseRow::real, lamel.width);
    unreadable.readOrDefault(row, "background", &DatabaseRow::unsignedInteger, lamel.background);
    unreadable.readOrKeep(row, "created", &DatabaseRow::date, lamel.created,
                          &StoredDate::databaseValue);
    return lamel;
}

size_t qHash(const Lamel &lamel, size_t seed) noexcept
{
    seed = lamel.id ? qHashMulti(seed, true, *lamel.id) : qHashMulti(seed, false);
    const double width = lamel.width == 0.0 ? 0.0 : lamel.width; // +0.0 and -0.0 are equal
    return qHashMulti(seed, lamel.panelId, lamel.text, width, lamel.background, lamel.created);
}
