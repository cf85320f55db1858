#pragma once
#include "utilities/memory/tracked_alloc.h"

// Turns picket mode on with a block registry in place, so that an injected
// heap failure reaches the call under test rather than the registry's
// creation.
inline void startPicketMode()
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2; // nothing traced
    MemFree(2, MemAlloc(2, 8, "setup", 1), "setup", 2);
}
