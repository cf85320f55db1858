#include "sm/execute/sm_exec.h"

// Owned by the calls into the interpreter: until its registry is built no
// built-in exists.
extern "C" [[gnu::weak]] int32_t smbltcall(const char*, int32_t, SmValue*, SmValue*)
{
    return 1;
}

// Owned by function search and loading: until it is built nothing loads.
extern "C" [[gnu::weak]] int32_t smfuncload(const char*)
{
    return -1;
}
