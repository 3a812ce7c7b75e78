#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// Dates are stored as "yyyy-MM-dd HH:mm:ss.SSS" in UTC, whatever the user's locale and zone.
namespace StoredDate {
QString format(const QDateTime &moment);
// Only the stored form is accepted; anything else gives no date.
std::optional<QDateTime> parse(QStringView text);
} // namespace StoredDate
