/*
 * Weak fallbacks for the hard geometry walk: both calls clear class and id and answer kDbNotFound,
 * until ordinary definitions of the same names replace them at link time.
 */
#include "db/fem/geometry_calls.h"

#include "db/util/store_status.h"

// SEAM: weak stand-ins until the geometry tables define these.
__attribute__((weak)) int32_t mDbGetFirstEntityHardGeom(int32_t, int32_t, int32_t* attachedClass,
                                                        int32_t* attachedId, void*)
{
    *attachedClass = 0;
    *attachedId = 0;
    return kDbNotFound;
}

__attribute__((weak)) int32_t mDbGetNextEntityHardGeom(int32_t* attachedClass, int32_t* attachedId, void*)
{
    *attachedClass = 0;
    *attachedId = 0;
    return kDbNotFound;
}
