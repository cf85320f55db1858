/*
 * Reads one region of a Load/BC and hands out its entities. The constructor either copies the last
 * region read or runs init(), which derives the count, the geometry type and the FEM target type
 * from the region's rows. getEntities() fetches the entity lists itself, as the object does not
 * hold them, and filter() then packs them in place to the kind asked for. Database statuses pass
 * through RegnThrowDbStatus, so a failure leaves by exception.
 */
#include "regions/femeval/app_region.h"

#include <algorithm>
#include <vector>

#include "db/fa/lbc/app_region_iter.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/region_results.h"
#include "db/fem/element_table.h"
#include "db/fem/elem_topo_cache.h"
#include "db/fem/node_queries.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/lbc_entity.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"

namespace {

// The last region read. Every region entry of one evaluation builds the
// same region; the rows' mark tells when a row changed since, so a write,
// a rollback or another open always reads again.
struct LastRegion {
  const Database* db = nullptr;
  KdbRowsMark rows{};
  RegnAppRegion region;
  bool valid = false;
};

LastRegion& lastRegion() {
  static LastRegion last;
  return last;
}

bool keepReads(const Database* db) { return db != nullptr && db->isOpen() && !KdbFaultInjector::armed(); }

// The region's entities (the database keeps the last read while no row
// changed since).
int32_t fetchEntities(int32_t lbcId, int32_t regionId, int32_t room, int32_t* types, int32_t* ids, int32_t* subIds) {
  // Goes in as the arrays' room and comes back as the number of entities read.
  int32_t read = room;
  RegnThrowDbStatus(DbGetLbcAppRegion(lbcId, regionId, &read, types, ids, subIds), "DbGetLbcAppRegion", __FILE__,
                    __LINE__);
  return read;
}

}  // namespace

RegnAppRegion::RegnAppRegion(int32_t lbcId, int32_t regionId) : lbcId_(lbcId), regionId_(regionId) {
  const Database* db = Db::m_current;
  // An armed fault must meet the read it is meant for.
  const bool keep = lbcId != 0 && regionId != 0 && keepReads(db);
  LastRegion& last = lastRegion();
  if (keep && last.valid && last.db == db && last.region.lbcId_ == lbcId && last.region.regionId_ == regionId &&
      last.rows == db->rowsMark()) {
    *this = last.region;
    return;
  }
  // Cleared before init(), so that an exception there leaves no entry for a later construction to
  // match.
  last.valid = false;
  init();
  if (!keep) return;
  last.db = db;
  // Taken after init(), which may itself write the all-FEM flag. A mark from before that write
  // would no longer match, and the next construction would read again.
  last.rows = db->rowsMark();
  last.region = *this;
  last.valid = true;
}

void RegnAppRegion::init() {
  // With either id 0 the defaults stand: count 0, both types 0 and allFem_ 1.
  if (lbcId_ == 0 || regionId_ == 0) return;
  const LbcEntity lbc = LbcGetFactory().createLbcEntity(lbcId_);
  const int32_t position = lbc.regionPosition(regionId_);
  const int32_t entities = lbc.entityCount(position);
  if (entities == 0) return;

  RegnThrowDbStatus(DbInitLbcAppRegionByLbc(lbcId_), "mDbInitLbcAppRegionByLbc", __FILE__, __LINE__);
  allFem_ = lbc.allFemAt(position);
  // A geometry row settles both types and ends the loop. A FEM row ends it only when the region is
  // flagged all-FEM; otherwise a geometry row may still follow, and its target type then replaces
  // the one taken from the FEM row.
  while (const LbcAppRegionEntry* row = DbNextLbcAppRegionByLbc()) {
    if (row->regionId != regionId_) continue;
    if (DbIsFemKind(row->entityType)) {
      femType_ = row->entityType;
    } else {
      geoType_ = row->entityType;
      femType_ = lbc.femTypeFor(regionId_, geoType_);
    }
    count_ = entities;
    if ((allFem_ && femType_ != 0) || geoType_ != 0) break;
  }
  // count_ is set only once a row of this region turns up, so 0 here means that the Load/BC
  // counted entities but no row carried the region id.
  if (count_ == 0) throw RegnDbCountExcept("DbFCountLbcApplRegionEntity", "mDbNextLbcAppRegionByLbc", kRegnDbCountCode);

  if (!allFem_ && geoType_ == 0) {
    // FEM entities only, in lists not marked so yet.
    allFem_ = 1;
    // Reading a region can therefore write to the database.
    RegnThrowDbStatus(DbSetLbcAppRegionAllFem(lbcId_, regionId_), "RegnAppRegion::init", __FILE__, __LINE__);
  }
  if (!allFem_)
    RegnThrowDbStatus(DbCountLbcAppRegionEntities(lbcId_, regionId_, &geometryOnly_), "RegnAppRegion::init",
                      __FILE__, __LINE__);
}

void RegnAppRegion::getEntities(int32_t* count, int32_t* types, int32_t* ids, int32_t* subIds, int32_t kind,
                                int32_t unmeshedOnly) const {
  const int32_t room = *count;
  *count = 0;
  // *count is already 0 when this throws, so the caller's room value is gone.
  if (room < count_) throw RegnArrayTooSmallExcept("RegnAppRegion::getEntities", room, count_, kRegnArrayTooSmallCode);
  if (room == 0) return;
  int32_t read = room;
  if (lbcId_ != 0 && regionId_ != 0) {
    read = fetchEntities(lbcId_, regionId_, room, types, ids, subIds);
  } else if (!name_.empty()) {
    int32_t allFem = 0;
    RegnThrowDbStatus(DbGetRegionItems(name_.c_str(), room, &allFem, types, ids, subIds), "DbGetRegionItems",
                      __FILE__, __LINE__);
  } else {
    return;
  }
  *count = filter(read, types, ids, subIds, kind, unmeshedOnly);
}

int32_t RegnAppRegion::filter(int32_t n, int32_t* types, int32_t* ids, int32_t* subIds, int32_t kind,
                              int32_t unmeshedOnly) const {
  // These cases need no pass over the arrays: everything is wanted, or the region's flags already
  // say that each entity is of the kind asked for. The unmeshed test looks at each geometry, so it
  // rules out the geometry shortcut.
  if (n == 0 || kind == kRegnAllEntities || (kind == kRegnFemEntities && allFem_) ||
      (kind == kRegnGeometryEntities && !unmeshedOnly && geometryOnly_))
    return n;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool keep = true;
    if (kind == kRegnFemEntities) {
      keep = DbIsFemKind(types[i]);
    } else if (kind == kRegnGeometryEntities) {
      keep = !DbIsFemKind(types[i]);
      if (keep && unmeshedOnly) {
        int32_t mesh = 0;
        // What counts as mesh follows the target type: nodes for a node region, elements for the
        // others.
        if (femType_ == kRgnKindNode)
          RegnThrowDbStatus(DbFCountNodesForGeometry(types[i], ids[i], &mesh), "DbFCountNodesForGeometry", __FILE__,
                            __LINE__);
        else
          RegnThrowDbStatus(DbFCountElemsForGeometry(types[i], ids[i], &mesh), "DbFCountElemsForGeometry", __FILE__,
                            __LINE__);
        keep = mesh == 0;
      }
    }
    if (!keep) continue;
    // kept never runs ahead of i, so packing in place overwrites no unread entry. If entries 0 and
    // 2 of three are kept, entry 2 moves to slot 1 and the result is 2.
    types[kept] = types[i];
    ids[kept] = ids[i];
    subIds[kept] = subIds[i];
    ++kept;
  }
  return kept;
}

int32_t RegnEntityDimension(int32_t id, int32_t entityType) {
  switch (entityType) {
    case 1: case 148: case 150: case 151: case 155: case 156: case 157: return 0;
    case 2: case 149: case 154: return 1;
    case 3: case 146: case 153: return 2;
    case 4: return 3;
    case kRgnKindElement: {
      // Only here does the id matter: it gives the element's topology, and the topology gives the
      // dimension.
      int32_t topology = 0, dimension = 0;
      RegnThrowDbStatus(DbFGetElemEtop(1, &id, &topology), "DbFGetElemEtop", __FILE__, __LINE__);
      RegnThrowDbStatus(DbFGetElemDimens(topology, &dimension), "DbFGetElemDimens", __FILE__, __LINE__);
      return dimension;
    }
    default: return -1;
  }
}
