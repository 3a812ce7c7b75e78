#include "storage/LamelsLog.h"

Q_LOGGING_CATEGORY(lamelsLog, "lamels")
