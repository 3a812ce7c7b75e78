#pragma once

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseHandle.h"

#include <QString>

#include <variant>

// The file that the handle has open, as SQLite names it; asked outside a transaction, so
// another program's write lock does not stand in the way.
inline QString openedFile(const DatabaseHandle &handle)
{
    return handle.writeOutsideTransaction([](DatabaseConnection &connection) {
        return std::get<QString>(
            connection.scalar("SELECT file FROM pragma_database_list WHERE name = 'main'"));
    });
}
