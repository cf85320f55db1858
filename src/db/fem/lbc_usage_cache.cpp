/*
 * Both calls do nothing here, so callers' link changes mark nothing.
 */
#include "db/fem/lbc_usage_cache.h"

void DbLbcUsageCacheBuild(int32_t, int32_t) {}

void DbLbcUsageCacheReset() {}
