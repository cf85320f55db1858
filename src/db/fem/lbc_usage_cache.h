#pragma once
// Marking of loads and boundary conditions as not evaluated when the mesh on
// a geometry entity changes: DbLbcUsageCacheBuild and DbLbcUsageCacheReset.
#include "db/fa/lbc/lbc.h"
