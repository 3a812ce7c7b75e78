#include "models/RecordPositions.h"

void RecordPositions::setFirst(const std::optional<qint64> &id, qsizetype position)
{
    if (!id)
        m_firstWithoutId = position;
    else if (position < 0)
        m_firstOfId.remove(*id);
    else
        m_firstOfId.insert(*id, position);
}

void RecordPositions::shiftFrom(qsizetype from, qsizetype by)
{
    for (qsizetype &position : m_firstOfId) {
        if (position >= from)
            position += by;
    }
    if (m_firstWithoutId >= from)
        m_firstWithoutId += by;
}
