#pragma once

#include "storage/DatabaseErrors.h"
#include "storage/DatabaseRow.h"
#include "storage/DatabaseValue.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The stored values of one row that could not be read into its record, which holds its
// defaults in their place, so that one odd value hides neither its row nor the others.
class UnreadableValues
{
public:
    // Reads column into value with read. When the stored value cannot be read, value keeps
    // the default it holds, which the record's next write stores: for values that the user
    // sets with a click (a width, a colour).
    template<typename Value, typename Read>
    void readOrDefault(const DatabaseRow &row, const char *column, Read read, Value &value)
    {
        try {
            value = std::invoke(read, row, column);
        } catch (const RecordDecodingError &) {
            m_values.append({column, std::nullopt, {}});
        }
    }

    // As readOrDefault, but the stored value is written back for as long as the record still
    // holds that default, whose stored form storedForm gives: for values that only what the
    // user types may replace (a text, a title) or that nothing replaces (a creation moment).
    template<typename Value, typename Read, typename StoredForm>
    void readOrKeep(const DatabaseRow &row, const char *column, Read read, Value &value,
                    StoredForm storedForm)
    {
        try {
            value = std::invoke(read, row, column);
        } catch (const RecordDecodingError &) {
            // A column that the table lacks has nothing to keep and is never written.
            std::optional<DatabaseValue> stored;
            if (row.hasColumn(column))
                stored = row.storedValue(column);
            m_values.append({column, std::move(stored), storedForm(value)});
        }
    }

    bool isEmpty() const { return m_values.isEmpty(); }
    QStringList columns() const;

    // Puts the kept values back into a record's row where the record still holds the
    // default that stood in for them.
    void keepStoredValuesIn(EncodedRow &row) const
    {
        if (!m_values.isEmpty())
            keepEach(row);
    }

    friend bool operator==(const UnreadableValues &, const UnreadableValues &) = default;

private:
    void keepEach(EncodedRow &row) const;

    struct UnreadableValue
    {
        QByteArray column;
        std::optional<DatabaseValue> kept;
        DatabaseValue standIn; // the stored form of the default in its place
        friend bool operator==(const UnreadableValue &, const UnreadableValue &) = default;
    };
    QList<UnreadableValue> m_values;
};
