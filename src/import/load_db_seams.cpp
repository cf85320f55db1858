/*
 * Lets property calls run without a database: each function drops its arguments and reports status
 * 0.
 */
#include "import/load_db_seams.h"

int32_t SeamGetMaxPhysicalProperty(int32_t* id)
{
    // The id is set to 0 so that the caller never reads an unset value.
    if (id)
        *id = 0;
    return 0;
}

int32_t SeamCreatePhysPropRegion(int32_t, const char*, int32_t, int32_t, int32_t, int32_t,
                                 int32_t, int32_t)
{
    return 0;
}

int32_t SeamCreatePhysPropValue(int32_t, int32_t, int32_t, int32_t, int32_t, const float*,
                                const char*, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t SeamAssociateElementToRegion(int32_t, int32_t)
{
    return 0;
}

int32_t SeamAssociateGeometryToRegion(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}
