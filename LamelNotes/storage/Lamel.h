#pragma once

#include "storage/DatabaseValue.h"
#include "storage/UnreadableValues.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

class DatabaseRow;

// One text column of a panel. A row value that cannot be read leaves its default in the
// record: the width and colour are stored with the lamel's next write, a text or creation
// moment that the user has not replaced is written back as it was.
struct Lamel
{
    static constexpr const char *databaseTableName = "lamel";
    // Column order of every insert and read; created comes before background.
    static constexpr std::array<const char *, 6> codingKeys{"id",    "panelId", "text",
                                                            "width", "created", "background"};
    static constexpr double defaultWidth = 300.0;
    static constexpr quint64 defaultBackground = 0xFFFFFF;

    explicit Lamel(qint64 owningPanelId) : panelId(owningPanelId) {}

    std::optional<qint64> id;
    qint64 panelId;
    QString text;
    double width = defaultWidth;
    quint64 background = defaultBackground; // 0xRRGGBB
    QDateTime created = QDateTime::currentDateTimeUtc();
    // Stored values of the lamel's row that could not be read; never stored themselves.
    UnreadableValues unreadableValues;

    EncodedRow encode() const;
    static Lamel decode(const DatabaseRow &row);
    void adoptInsertedRowID(qint64 rowID) { id = rowID; }

    friend bool operator==(const Lamel &, const Lamel &) = default;
};

// Every member may be moved in memory as it is: lists of lamels grow by reallocating.
Q_DECLARE_TYPEINFO(Lamel, Q_RELOCATABLE_TYPE);

size_t qHash(const Lamel &lamel, size_t seed = 0) noexcept;

template<> struct std::hash<Lamel>
{
    size_t operator()(const Lamel &lamel) const noexcept { return qHash(lamel); }
};
