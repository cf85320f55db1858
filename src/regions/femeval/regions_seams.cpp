// Stand-ins for routines of subsystems the region code reaches before they
// are built.
#include "regions/femeval/regions_seams.h"

// Owner: the pick-list processor (src/lp). No text can be made yet.
[[gnu::weak]] int32_t LpPicklistStringCreator(const int32_t*, int32_t, int32_t, int32_t, char* text, int32_t* length)
{
    if (text) text[0] = '\0';
    if (length) *length = 0;
    return 1;
}
