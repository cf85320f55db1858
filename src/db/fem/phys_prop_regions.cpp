/*
 * Answers region queries with fixed results: the outputs are zeroed, and neither the ids nor
 * stored data are consulted.
 */
#include "db/fem/phys_prop_regions.h"

#include "db/fem/mesh_status.h"

int32_t DbGetPhysPropRegionOfElem(int32_t, int32_t* region)
{
    *region = 0;
    return kDbNotAssociated;
}

int32_t DbGetPhysPropRegionOfEntity(int32_t, int32_t, int32_t* region)
{
    *region = 0;
    return 0;
}

int32_t dbPhysPropRegionOptions(int32_t, int32_t options[5])
{
    for (int32_t k = 0; k < 5; ++k) {
        options[k] = 0;
    }
    return 100;
}
