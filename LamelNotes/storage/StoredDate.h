#pragma once

#include "storage/DatabaseValue.h"

#include <QDateTime>
#include <QString>
#include <QUtf8StringView>

#include <optional>

// Dates are stored as "yyyy-MM-dd HH:mm:ss.SSS" in UTC, whatever the user's locale and zone.
namespace StoredDate {
QString format(const QDateTime &moment);
// The column value of a moment: its stored form, or NULL for an invalid moment, so that a
// NOT NULL column refuses it instead of keeping a text that no read could turn back.
DatabaseValue databaseValue(const QDateTime &moment);
// Only the stored form, as SQLite hands out text, is accepted; anything else gives no date.
std::optional<QDateTime> parse(QUtf8StringView text);
} // namespace StoredDate
