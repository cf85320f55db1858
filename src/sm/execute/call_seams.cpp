#include "sm/execute/sm_exec.h"

// Owned by function search and loading: until it is built nothing loads.
extern "C" [[gnu::weak]] int32_t smfuncload(const char*)
{
    return -1;
}
