#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>
#include <optional>
#include <stdexcept>

// Errors raised by our database layer itself. SQLite's own failures arrive as
// SQLite::Exception; both derive from std::exception, which is what callers catch.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &description);
    QString description() const;
};

// A rewrite found no row for its record (the record has no id, or its row is gone).
class RecordNotFound : public DatabaseError
{
public:
    RecordNotFound(const QString &tableName, std::optional<qint64> id);
};

// A row could not be turned into a record: a missing, NULL or ill-typed column.
class RecordDecodingError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// PRAGMA foreign_key_check reported rows at the end of a migration.
class ForeignKeyViolation : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// What went wrong in a database call, in terms that need no knowledge of SQLite, so that the
// layers above can tell the user what happened and whether a later try may succeed.
enum class DatabaseFailureKind {
    recordNotFound,   // the record's row is gone
    missingReference, // the row it refers to (a lamel's panel) is gone
    busy,             // another connection holds the file's lock
    diskFull,
    readOnly,    // the file or its directory cannot be written
    damaged,     // the file is not a database, or its content cannot be read
    inputOutput, // the operating system could not read or write the file
    other,
};

DatabaseFailureKind databaseFailureKind(const std::exception &error);
