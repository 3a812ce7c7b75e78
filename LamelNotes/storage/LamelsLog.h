#pragma once

#include <QLoggingCategory>

// The category of the program's own messages, "lamels": on stderr as "lamels: <message>" by
// default, and silenced like any Qt category (QT_LOGGING_RULES="lamels.warning=false").
Q_DECLARE_LOGGING_CATEGORY(lamelsLog)
