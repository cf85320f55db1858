/*
 * Creates connector rows and finds or creates the rows they refer to. A new connector needs a duid
 * and the default connection, which in turn needs the default part, so these are obtained in that
 * order before the insert. Nodes, elements, property regions and points are put into a slot
 * through the accessor the caller supplies. Database work goes through Db::m_current, and each
 * step runs only if the one before it succeeded.
 */
#include "connectors/connector_entities.h"

#include <iostream>

#include "connectors/connector_object.h"
#include "db/util/access_frame.h"
#include "db/util/sql_error_report.h"

namespace {

DbSchemaGuard g_schema;

const char* const kDefaultPartName = "The Default SimPart entity - Corvala 2005";
const char* const kDefaultConnectionName = "The Default Connection entity - Corvala 2005";

// Adds a found or new shared entity: lookup by its key, insert on no row.
template <class Row, class Key>
int32_t findOrInsert(const Key& key, DbSimEntities& slot) {
  // Only a missing row leads to an insert; any other lookup error is returned as it is. The slot
  // is filled last, and its own failure comes back through r.
  return DbConnectorGuard([&] {
    KdbRef<Row> row;
    KdbResult r = Row::lookup(row, key, Db::m_current);
    if (r == KdbResult::NoRow) r = Row::insert(row, key, Db::m_current);
    if (r == KdbResult::Success) slot.add(&r, KdbRef<SimEntity>(row));
    return DbConnectorResult(r);
  });
}

}  // namespace

// A largest duid of 41 gives 42. The number is not reserved, so the new row must be inserted
// before the next call or the same number comes back.
void DbConnectorNextDuid(KdbResult* result, int32_t* duid) {
  KeyStructure k(*Connectorduid::key);
  *result = Db::m_current->lookupMax(&k, 0, nullptr);
  if (*result == KdbResult::Success) {
    *duid = Connectorduid(k).duid() + 1;
  } else if (*result == KdbResult::NoRow) {
    *duid = 1;
    *result = KdbResult::Success;
  } else {
    *duid = 0;
  }
}

// KdbException is not caught here or in DbDefaultConnection; DbConnectorInsert calls them inside
// DbConnectorGuard.
void DbDefaultSimPart(KdbResult* result, KdbRef<SimPart>* part) {
  *result = SimPart::lookup(*part, kDefaultSimEntityId, Db::m_current);
  if (*result == KdbResult::NoRow) *result = SimPart::insert(*part, kDefaultSimEntityId, kDefaultPartName, Db::m_current);
  if (*result != KdbResult::Success) std::cout << "\nCould not initialize the default Part" << std::endl;
}

void DbDefaultConnection(KdbResult* result, KdbRef<Connection>* connection) {
  KdbRef<SimPart> part;
  DbDefaultSimPart(result, &part);
  if (*result == KdbResult::Success) {
    *result = Connection::lookup(*connection, kDefaultSimEntityId, Db::m_current);
    // The new row refers to part, which is why the part had to be found or inserted first.
    if (*result == KdbResult::NoRow)
      *result = Connection::insert(*connection, kDefaultSimEntityId, part, kDefaultConnectionName, Db::m_current);
  }
  if (*result != KdbResult::Success) std::cout << "\nCould not initialize the default Connection" << std::endl;
}

int32_t DbConnectorInsert(DbConnector& object, int32_t typeId, int32_t state) {
  return DbConnectorGuard([&] {
    KdbResult r;
    int32_t duid = 0;
    DbConnectorNextDuid(&r, &duid);
    KdbRef<Connection> connection;
    if (r == KdbResult::Success) DbDefaultConnection(&r, &connection);
    if (r == KdbResult::Success)
      r = Connector::insert(object.connector, object.id, typeId, state, duid, connection, Db::m_current);
    return DbConnectorResult(r);
  });
}

int32_t DbSimNodeFindOrInsert(int32_t nodeId, DbSimEntities& slot) { return findOrInsert<SimNode>(nodeId, slot); }

int32_t DbSimElementFindOrInsert(int32_t elementId, DbSimEntities& slot) {
  return findOrInsert<SimElement>(elementId, slot);
}

int32_t DbSimPidFindOrInsert(int32_t regionId, DbSimEntities& slot) {
  KdbRef<PhysPropRegion> region;
  int32_t st = DbConnectorGuard([&] {
    return DbConnectorResult(PhysPropRegion::lookup(region, regionId, Db::m_current));
  });
  // The SimPid is keyed by the region's reference, not its number, so a region that cannot be
  // looked up ends the call before any SimPid is made.
  return st != 0 ? st : findOrInsert<SimPid>(region, slot);
}

// Does no lookup, so equal points get separate rows.
int32_t DbSimXYZCreate(const double point[3], DbSimEntities& slot) {
  return DbConnectorGuard([&] {
    KdbRef<SimXYZ> xyz;
    KdbResult r = SimXYZ::insert(xyz, Db::m_current);
    if (r == KdbResult::Success) {
      xyz.set_x(point[0]);
      xyz.set_y(point[1]);
      xyz.set_z(point[2]);
      slot.add(&r, KdbRef<SimEntity>(xyz));
    }
    return DbConnectorResult(r);
  });
}

int32_t DbGetPhysPropRegionIdByName(const char* name, int32_t* id) {
  KdbResult r;
  try {
    KeyStructure k(*PhysPropRegionname::key);
    PhysPropRegionname(k).set_name(name);
    KdbRef<PhysPropRegion> region;
    r = Db::m_current->lookup(k, &region);
    if (r == KdbResult::Success) *id = region.id();
  } catch (const KdbException& e) {
    // An exception that carries Success is turned into EngineError, so it cannot pass for a found
    // region.
    r = e.result() != KdbResult::Success ? e.result() : KdbResult(KdbResult::EngineError);
  }
  DbLastSqlCode = r.SQLCode();
  // -803 is negative too, so it must be tested before the general failure branch.
  if (DbLastSqlCode == -803) return kConnectorDuplicate;
  if (DbLastSqlCode < 0) {
    DbSqlErrorReport("gtrgnmid", 49, "DbAbort during select - region", DbLastSqlCode);
    DbSetErrorFlag();
    return kRegionNameLookupFailed;
  }
  return DbLastSqlCode == 100 ? kRegionNameNotFound : 0;
}
