#include "db/fem/sel_elem_types.h"

int32_t DbFGetSelElemTopologies(int32_t, int32_t* count, const int32_t** topologies)
{
    *count = 0;
    if (topologies != nullptr) {
        *topologies = nullptr;
    }
    return 0;
}
