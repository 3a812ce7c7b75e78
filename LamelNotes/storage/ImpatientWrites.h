#pragma once

#include <QtGlobal>

// While one exists, the writes of this thread that meet another program's lock on the notes
// file fail at once instead of waiting for it: for tries that run by themselves, which must
// not freeze the window, and whose failure costs no more than another try a little later.
class ImpatientWrites
{
public:
    ImpatientWrites();
    ~ImpatientWrites();
    Q_DISABLE_COPY_MOVE(ImpatientWrites)

    static bool inEffect();
};
