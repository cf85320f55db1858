/*
 * Looks up a region by id in the current database and copies its name, cut to 31 characters.
 */
#include "db/fem/phys_prop_region_name.h"

#include <cstring>

#include "platform/schema/tables.h"

namespace {
DbSchemaGuard g_schema;
}

int32_t DbGetPhysPropRegionName(int32_t regionId, char* name) {
  try {
    KdbRef<PhysPropRegion> region;
    KdbResult r = PhysPropRegion::lookup(region, regionId, Db::m_current);
    if (r == KdbResult::Success) {
      std::strncpy(name, region.name().c_str(), 31);
      name[31] = '\0';
    }
    return r.value();
  } catch (const KdbException& e) {
    // An exception whose code is 0 is reported as EngineError instead.
    return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
  }
}
