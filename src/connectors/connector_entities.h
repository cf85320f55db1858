#pragma once
// The database steps every connector class shares: the duid and the default
// part and connection of a new row, its insertion, the find-or-insert of the
// nodes, elements and property regions that entity slots list, location
// points, and the property region of a name.
#include <cstdint>

#include "db/fem/sim/sim_entities.h"
#include "platform/schema/tables.h"

class DbConnector;

inline constexpr int32_t kDefaultSimEntityId = -99;
inline constexpr int32_t kRegionNameNotFound = 13000119;
inline constexpr int32_t kRegionNameLookupFailed = 13000007;

// One more than the largest duid, 1 for the first connector.
void DbConnectorNextDuid(KdbResult* result, int32_t* duid);
// Found or inserted; the engine result is not mapped.
void DbDefaultSimPart(KdbResult* result, KdbRef<SimPart>* part);
void DbDefaultConnection(KdbResult* result, KdbRef<Connection>* connection);
// Inserts the object's row with its id; the object's reference then names it.
int32_t DbConnectorInsert(DbConnector& object, int32_t typeId, int32_t state);
// Each adds its entity at the accessor's slot and position.
int32_t DbSimNodeFindOrInsert(int32_t nodeId, DbSimEntities& slot);
int32_t DbSimElementFindOrInsert(int32_t elementId, DbSimEntities& slot);
int32_t DbSimPidFindOrInsert(int32_t regionId, DbSimEntities& slot);
int32_t DbSimXYZCreate(const double point[3], DbSimEntities& slot);
// 13000119 for an unknown name (id unchanged), 13000004 or 13000007 for a
// failed lookup.
int32_t DbGetPhysPropRegionIdByName(const char* name, int32_t* id);
