#pragma once

#include "storage/DatabaseValue.h"
#include "storage/HasManyAssociation.h"
#include "storage/UnreadableValues.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>

class DatabaseRow;
struct Lamel;

// One sidebar entry. A row value that cannot be read leaves its default in the record, and is
// written back as it was until the user renames the panel.
struct Panel
{
    static constexpr const char *databaseTableName = "panel";
    // Column order of every insert and read.
    static constexpr std::array<const char *, 3> codingKeys{"id", "title", "created"};

    std::optional<qint64> id;
    QString title = QStringLiteral("Untitiled");
    QDateTime created = QDateTime::currentDateTimeUtc();
    bool isEditing = false; // the sidebar row is renaming it; never stored
    // Stored values of the panel's row that could not be read; never stored themselves.
    UnreadableValues unreadableValues;

    EncodedRow encode() const;
    static Panel decode(const DatabaseRow &row);
    void adoptInsertedRowID(qint64 rowID) { id = rowID; }

    // The panel's lamels, through lamel's foreign key to panel.
    static const HasManyAssociation<Lamel> &lamels();

    friend bool operator==(const Panel &, const Panel &) = default;
};

// Every member may be moved in memory as it is: lists of panels grow by reallocating.
Q_DECLARE_TYPEINFO(Panel, Q_RELOCATABLE_TYPE);

size_t qHash(const Panel &panel, size_t seed = 0) noexcept;

template<> struct std::hash<Panel>
{
    size_t operator()(const Panel &panel) const noexcept { return qHash(panel); }
};
