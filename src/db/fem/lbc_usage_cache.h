#pragma once
// Marking of loads and boundary conditions as not evaluated when the mesh on
// a geometry entity changes. The loads tables are not built yet: the refresh
// does nothing until they are.
#include <cstdint>

// kind: 1 point, 2 curve, 3 surface, 4 solid.
void DbLbcUsageCacheBuild(int32_t kind, int32_t id);
void DbLbcUsageCacheReset();
