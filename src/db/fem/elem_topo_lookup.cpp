// The topology queries of the field evaluation, over the topology cache and
// the shape table.
#include <algorithm>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"

int32_t DbFCountElemTopos(int32_t* count) { return DbElemTopoCount(count); }

int32_t DbFGetElemTopoIds(int32_t* count, int32_t* ids)
{
    int32_t total = 0;
    DbElemTopoCount(&total);
    const int32_t n = std::max(0, std::min(*count, total));
    std::fill(ids, ids + n, 0);
    DbElemTopoIds(n, ids);
    *count = n;
    return 0;
}

int32_t DbElemTopoFromShape(int32_t shape, int32_t nodeCount, int32_t* topology)
{
    return FemGetCorvala25Etop(shape, nodeCount, topology);
}
