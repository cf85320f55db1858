/*
 * Creates, lists and deletes the finite-element region rows of LBCs. A row points to an
 * AppRegionItem that names an entity by kind, id and sub-id; an existing item is reused, and
 * deletion passes it to DbReleaseAppRegionItem once the row is gone. Listing is one process-wide
 * walk: DbInitLbcFemRegionByLbc has to come first, and DbNextLbcFemRegionByLbc gives null until it
 * has succeeded.
 */
#include "db/fa/lbc/lbc_fem_region.h"

#include "db/fa/lbc/app_region_item.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "db/fa/lbc/region_results.h"

namespace {

struct FemRegionWalk {
  BaseIter iter;
  int32_t startStatus = kRgnStatusFemRegionMissing;  // nothing started yet
  LbcFemRegionRecord record{};
};
FemRegionWalk g_walk;

constexpr const char* kFemRegion = "LbcFemRegion";

// Called before the rows of an LBC go; nothing listens in this system.
void beforeFemRegionsDeleted(int32_t) {}

KdbResult selectRows(int32_t lbcId, BaseIter* it) {
  KeyStructure key(*LbcFemRegionlbc::key);
  LbcFemRegionlbc(key).set_lbc(lbcId);
  return Db::m_current->partialLookup(key, 1, it);
}

}  // namespace

void dbLbcFemRegionReset() {
  g_walk.iter.empty();
  g_walk.startStatus = kRgnStatusFemRegionMissing;
}

int32_t DbNextLbcFemRegionId(int32_t* next) {
  KeyStructure top(*LbcFemRegionid::key);
  *next = 1;
  // The highest id in use plus one: 41 leads to 42, and a table without rows keeps the 1 set
  // above.
  KdbResult r = Db::m_current->lookupMax(&top, 0, nullptr);
  if (r == KdbResult::Success) *next = LbcFemRegionid(top).id() + 1;
  else if (r != KdbResult::NoRow) return r;
  return 0;
}

int32_t DbLbcFemRegionItem(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionItem>* item) {
  Database* db = Db::m_current;
  KdbResult r = AppRegionItem::lookup(*item, kind, id, subId, db);
  if (r == KdbResult::NoRow) r = AppRegionItem::insert(*item, kind, id, subId, db);
  return r;
}

int32_t DbCreateLbcFemRegionRow(int32_t lbcId, int32_t kind, int32_t id, int32_t subId, KdbRef<LbcFemRegion>* row) {
  int32_t next = 1;
  if (const int32_t st = DbNextLbcFemRegionId(&next); st != 0) return st;
  // The item has to exist first, because it is part of the row's key.
  KdbRef<AppRegionItem> item;
  if (const int32_t st = DbLbcFemRegionItem(kind, id, subId, &item); st != 0) return st;
  KeyStructure key(*LbcFemRegionAllKey::key);
  LbcFemRegionAllKey k(key);
  k.set_id(next);
  k.set_lbc(lbcId);
  k.set_appRegionItem(item);
  return Db::m_current->insert(key, row);
}

int32_t DbDeleteLbcFemRegionByLbc(int32_t lbcId) {
  beforeFemRegionsDeleted(lbcId);
  BaseIter it;
  // Any nonzero status, including the one for an LBC without rows, ends here with 0 and leaves the
  // evaluated flag as it is.
  if (DbLbcResultToStatus(selectRows(lbcId, &it), kFemRegion) != 0) return 0;
  int32_t st = 0;
  KdbRef<LbcFemRegion> row;
  while (st == 0) {
    KdbResult r = it.next(&row);
    if (r == KdbResult::EndOfIteration) break;
    if ((st = DbLbcResultToStatus(r, kFemRegion)) != 0) break;
    // Fetched while the row still exists and released last, after the row that refers to it is
    // gone.
    KdbRef<AppRegionItem> item = row.appRegionItem();
    // Its evaluated values go with it.
    if ((st = DbRegionGeneralResult(DbDeleteLbcFemData(row))) != 0) break;
    if ((st = DbLbcResultToStatus(row.remove(), kFemRegion)) != 0) break;
    st = DbReleaseAppRegionItem(&item);
  }
  // Done after a failure too, since some rows may already be gone by then.
  DbLbcSetEvaluated(lbcId, 0);
  return st;
}

int32_t DbInitLbcFemRegionByLbc(int32_t lbcId) {
  int32_t st = DbLbcResultToStatus(selectRows(lbcId, &g_walk.iter), kFemRegion);
  // The missing status is kept for the walk but returned as 0, so an LBC without rows looks like
  // an empty list to the caller.
  g_walk.startStatus = st;
  return st == kRgnStatusFemRegionMissing ? 0 : st;
}

LbcFemRegionRecord* DbNextLbcFemRegionByLbc() {
  if (g_walk.startStatus != 0) return nullptr;
  KdbRef<LbcFemRegion> row;
  if (g_walk.iter.next(&row) != KdbResult::Success) return nullptr;
  LbcFemRegionRecord& rec = g_walk.record;
  rec = LbcFemRegionRecord{};
  rec.lbcId = row.lbc();
  KdbRef<AppRegionItem> item = row.appRegionItem();
  // Without an item the entity fields keep the 0 of the blank record.
  if (!item.isNull()) {
    rec.entityType = item.entityType();
    rec.entityId = item.entityId();
    rec.entitySubId = item.entitySubId();
  }
  rec.appRegionSetOrder = row.appRegionSetOrder();
  rec.femRegionSetOrder = row.femRegionSetOrder();
  rec.nodePosition = row.nodePosition();
  KdbRef<ApplicationRegion> region = row.appRegion();
  rec.appRegionId = region.isNull() ? 0 : region.id();
  rec.appRegionSet = row.appRegionSet();
  rec.femSet = row.femSet();
  rec.femRegionId = row.id();
  return &rec;
}

int32_t DbDeleteItemLbcFemRegions(KdbRef<AppRegionItem>* item) {
  // Items of other kinds are left untouched, and that counts as success.
  if (item->isNull() || !DbIsFemKind(item->entityType())) return 0;
  BaseIter it;
  item->lbcFemRegion().initIterator(&it);
  KdbRef<LbcFemRegion> row;
  while (it.next(&row) == KdbResult::Success) {
    int32_t st = DbRegionGeneralResult(DbDeleteLbcFemData(row));
    if (st == 0) st = DbLbcResultToStatus(row.remove(), kFemRegion);
    // Stops before the item is released, since remaining rows may still refer to it.
    if (st != 0) return st;
  }
  return DbReleaseAppRegionItem(item);
}
