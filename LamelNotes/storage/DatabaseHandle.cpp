#include "storage/DatabaseHandle.h"

DatabaseHandle DatabaseHandle::open(const QString &path)
{
    return DatabaseHandle(std::make_shared<DatabasePool>(path));
}
