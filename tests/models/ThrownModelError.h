#pragma once

#include "models/ModelError.h"

#include <optional>

// The model error a call threw; none when it threw nothing. Any other exception escapes and
// fails the test.
template<typename Call> std::optional<ModelError> thrownModelError(Call call)
{
    try {
        call();
    } catch (const ModelError &error) {
        return error;
    }
    return std::nullopt;
}

// A message for the user says what happened in plain words, never the database's own.
inline bool readsPlainly(const QString &message)
{
    return !message.isEmpty() && !message.contains(QLatin1String("Key not found")) &&
           !message.contains(QLatin1String("database is locked")) &&
           !message.contains(QLatin1String("SQLITE"));
}
