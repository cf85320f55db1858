#include "sm/parser/sm_parse.h"

// Owned by library and object files: until they are built no library is
// open to be closed and no function can be written to one.

extern "C" {
[[gnu::weak]] void smlibclose(void) {}
[[gnu::weak]] int32_t smfuncwrite(SmFunction*)
{
    return -1;
}
}
