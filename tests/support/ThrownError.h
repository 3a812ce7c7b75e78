#pragma once

#include "storage/DatabaseErrors.h"

#include <QString>

#include <exception>

// What a call threw, to check its kind and message in one comparison: "RecordNotFound: " or
// "other error: " followed by the error's message, or an empty text when it threw nothing.
template<typename Call> QString thrownError(Call call)
{
    try {
        call();
    } catch (const RecordNotFound &error) {
        return QStringLiteral("RecordNotFound: ") + QString::fromUtf8(error.what());
    } catch (const std::exception &error) {
        return QStringLiteral("other error: ") + QString::fromUtf8(error.what());
    }
    return QString();
}
