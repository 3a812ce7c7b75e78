#include "storage/ImpatientWrites.h"

namespace {

// Scopes may nest: a retry that loads the panels loads the shown panel's lamels as well.
thread_local int openScopes = 0;

} // namespace

ImpatientWrites::ImpatientWrites()
{
    ++openScopes;
}

ImpatientWrites::~ImpatientWrites()
{
    --openScopes;
}

bool ImpatientWrites::inEffect()
{
    return openScopes > 0;
}
