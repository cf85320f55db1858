/*
 * Answers what an LBC's application region holds by walking from the LBC and region to a bundle,
 * from the bundle's items to entity lists, and from each list to its members. Counting, listing
 * and the flag calls share forEachList and differ in the visit they pass; calls that take ids look
 * up the rows and go on as those that take handles. Counts and listings treat a region without a
 * bundle as empty, while the flag calls return the not-found status. The last listing is kept in
 * static storage and reused while the rows stay unchanged.
 */
#include "db/fa/lbc/app_region_query.h"

#include <algorithm>
#include <vector>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/region_results.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"

namespace {

bool validMode(int32_t mode) { return mode >= kDbRegionSelectAll && mode <= kDbRegionSelectFem; }

// Tells whether a member passes the mode. A list marked all-FEM yields nothing in geometry mode,
// whatever its members are. In FEM mode counting trusts the list's mark, while listing tests each
// kind: a marked list with 4 FEM members and 1 of another kind counts 5 but lists 4.
bool selected(int32_t mode, bool listAllFem, int32_t kind, bool counting) {
  switch (mode) {
    case kDbRegionSelectAll: return true;
    case kDbRegionSelectGeometry: return !listAllFem && !DbIsFemKind(kind);
    // Only kDbRegionSelectFem gets here, since both callers check validMode first.
    default: return (listAllFem && counting) || DbIsFemKind(kind);
  }
}

// Calls visit(list) for each list of the bundle in order until it gives
// non-zero; 13000260 for an item of another kind.
template <class Visit>
int32_t forEachList(const KdbRef<AppRegionBundle>& bundle, Visit&& visit) {
  KdbRefList<AppRegionBundleItem> items = bundle.appRegionBundleItems();
  int32_t n = items.count();
  for (int32_t i = 0; i < n; ++i) {
    InstanceHandle item;
    items.getAt(i, &item);
    KdbRef<AppRegionList> list;
    if (int32_t st = DbBundleItemList(item, &list); st != 0) return st;
    // A NamedAppRegion with no list set gives status 0 and a null list, which must not reach a
    // visit that reads it.
    if (list.isNull()) continue;
    if (int32_t st = visit(list); st != 0) return st;
  }
  return 0;
}

constexpr int32_t kStop = -1;  // a visit that ends the walk with success

// The items of a list in order through its cursor: a region of many
// entities is walked in one pass, not one positioned read an item.
template <class Visit>
int32_t forEachItem(KdbRefList<AppRegionItem>& items, Visit&& visit) {
  KdbRef<AppRegionItem> item;
  for (KdbResult r = items.first(&item); r == KdbResult::Success; r = items.next(&item))
    if (int32_t st = visit(item); st != 0) return st;
  return 0;
}

// The region's bundle as an AppRegionBundle; found false when it has none.
int32_t regionBundle(const KdbRef<Lbc>& lbc, const KdbRef<ApplicationRegion>& region, KdbRef<AppRegionBundle>* app,
                     bool* found) {
  KdbRef<RegionBundle> bundle;
  *found = false;
  int32_t st = DbLbcFindRegionBundle(region, lbc, &bundle);
  // A missing bundle means an empty region to the callers: status 0 with found false. Other
  // failures are passed on, also with found false.
  if (st == kRgnStatusNotFound) return 0;
  if (st == 0) st = DbRegionBundleAsAppRegionBundle(bundle, app);
  *found = st == 0;
  return st;
}

}  // namespace

int32_t DbAppRegionBundleCount(const KdbRef<AppRegionBundle>& bundle, int32_t mode, int32_t* count) {
  *count = 0;
  if (!validMode(mode)) return kRgnStatusBadMode;
  return forEachList(bundle, [&](const KdbRef<AppRegionList>& list) {
    bool allFem = list.allFem();
    KdbRefList<AppRegionItem> items = list.appRegionItems();
    int32_t n = items.count();
    // No member is read here: in FEM mode the list's mark speaks for all of them. Geometry counts,
    // and FEM counts of an unmarked list, need the walk below.
    if (mode == kDbRegionSelectAll || (mode == kDbRegionSelectFem && allFem)) {
      *count += n;
      return 0;
    }
    return forEachItem(items, [&](const KdbRef<AppRegionItem>& item) {
      if (selected(mode, allFem, item.entityType(), true)) ++*count;
      return 0;
    });
  });
}

// Fills the arrays in bundle order with one running index over the lists, so an entity in two
// lists is written twice. Running out of room is success: with room 5 and lists of 3 and 4 members
// in mode All, 3 and then 2 entries are written, capacity comes back 5 and the status is 0. After
// a failure in the walk, capacity tells how many entries were written before it.
int32_t DbAppRegionBundleEntities(const KdbRef<AppRegionBundle>& bundle, int32_t mode, int32_t* capacity,
                                  int32_t* kinds, int32_t* ids, int32_t* subIds) {
  if (*capacity == 0) return 0;
  if (!validMode(mode)) return kRgnStatusBadMode;
  const int32_t room = *capacity;
  int32_t written = 0;
  int32_t st = forEachList(bundle, [&](const KdbRef<AppRegionList>& list) {
    bool allFem = list.allFem();
    KdbRefList<AppRegionItem> items = list.appRegionItems();
    // The whole list in one read where it can be had so.
    std::vector<int64_t> cells;
    // Each member gives three cells in the order asked for. If this read does not succeed, the
    // cursor walk below makes the same selection, so a change to one loop belongs in both.
    if (items.readMemberInts({AppRegionItem::a_entityType, AppRegionItem::a_entityId, AppRegionItem::a_entitySubId},
                             &cells) == KdbResult::Success) {
      for (size_t i = 0; i + 2 < cells.size(); i += 3) {
        if (written >= room) return kStop;
        const int32_t kind = static_cast<int32_t>(cells[i]);
        if (!selected(mode, allFem, kind, false)) continue;
        if (kinds) kinds[written] = kind;
        ids[written] = static_cast<int32_t>(cells[i + 1]);
        if (subIds) subIds[written] = static_cast<int32_t>(cells[i + 2]);
        ++written;
      }
      return written >= room ? kStop : 0;
    }
    int32_t st = forEachItem(items, [&](const KdbRef<AppRegionItem>& item) {
      if (written >= room) return kStop;
      int32_t kind = item.entityType();
      if (!selected(mode, allFem, kind, false)) return 0;
      if (kinds) kinds[written] = kind;
      ids[written] = item.entityId();
      if (subIds) subIds[written] = item.entitySubId();
      ++written;
      return 0;
    });
    if (st != 0 && st != kStop) return st;
    return written >= room ? kStop : 0;
  });
  *capacity = written;
  return st == kStop ? 0 : st;
}

int32_t DbLbcAppRegionEntityCount(const KdbRef<Lbc>& lbc, const KdbRef<ApplicationRegion>& region, int32_t* count) {
  *count = 0;
  KdbRef<AppRegionBundle> app;
  bool found = false;
  int32_t st = regionBundle(lbc, region, &app, &found);
  if (st != 0 || !found) return st;
  return DbAppRegionBundleCount(app, kDbRegionSelectAll, count);
}

int32_t DbLbcAppRegionEntityCount(int32_t lbcId, int32_t regionId, int32_t* count) {
  *count = 0;
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  return st != 0 ? st : DbLbcAppRegionEntityCount(lbc, region, count);
}

int32_t DbLbcAppRegionEntities(const KdbRef<Lbc>& lbc, const KdbRef<ApplicationRegion>& region, int32_t* capacity,
                               int32_t* kinds, int32_t* ids, int32_t* subIds) {
  // One evaluation reads a region's entities more than once (to learn its
  // kinds, then to walk them): the last read stands while no row changed
  // since (a write, a rollback or another open reads again).
  struct LastRead {
    const Database* db = nullptr;
    KdbRowsMark rows{};
    int64_t lbc = 0, region = 0;
    std::vector<int32_t> kinds, ids, subIds;
    bool valid = false;
  };
  static LastRead last;
  const Database* db = Db::m_current;
  // Calls that leave an array out (null) neither fill nor use it.
  const bool keep = db != nullptr && db->isOpen() && !KdbFaultInjector::armed() && kinds && ids && subIds;
  // Row ids name the LBC and the region only within one database and one state of its rows, so the
  // database pointer and the rows mark are compared as well.
  if (keep && last.valid && last.db == db && last.lbc == lbc.rowid() && last.region == region.rowid() &&
      static_cast<int32_t>(last.kinds.size()) <= *capacity && last.rows == db->rowsMark()) {
    std::copy(last.kinds.begin(), last.kinds.end(), kinds);
    std::copy(last.ids.begin(), last.ids.end(), ids);
    std::copy(last.subIds.begin(), last.subIds.end(), subIds);
    *capacity = static_cast<int32_t>(last.kinds.size());
    return 0;
  }
  // Dropped before the new read, so that a failure or a call with a null array leaves no old entry
  // marked valid.
  last.valid = false;
  KdbRef<AppRegionBundle> app;
  bool found = false;
  int32_t st = regionBundle(lbc, region, &app, &found);
  if (st != 0) return st;
  if (!found) {
    *capacity = 0;
    return 0;
  }
  if ((st = DbAppRegionBundleEntities(app, kDbRegionSelectAll, capacity, kinds, ids, subIds)) != 0 || !keep) return st;
  last.db = db;
  last.rows = db->rowsMark();
  last.lbc = lbc.rowid();
  last.region = region.rowid();
  last.kinds.assign(kinds, kinds + *capacity);
  last.ids.assign(ids, ids + *capacity);
  last.subIds.assign(subIds, subIds + *capacity);
  // Set last: the copies above can throw when memory runs out, and the entry must then stay
  // invalid.
  last.valid = true;
  return 0;
}

int32_t DbLbcAppRegionEntities(int32_t lbcId, int32_t regionId, int32_t* capacity, int32_t* kinds, int32_t* ids,
                               int32_t* subIds) {
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  return st != 0 ? st : DbLbcAppRegionEntities(lbc, region, capacity, kinds, ids, subIds);
}

int32_t DbGetLbcAppRegion(int32_t lbcId, int32_t regionId, int32_t* capacity, int32_t* kinds, int32_t* ids,
                          int32_t* subIds) {
  return DbLbcAppRegionEntities(lbcId, regionId, capacity, kinds, ids, subIds);
}

// The outputs are written only once the LBC is found. An LBC whose single region has id 4 and 12
// entities gives ids 4, 0 and counts 12, 0.
int32_t DbFCountLbcApplRegionEntity(int32_t lbcId, int32_t regionIds[2], int32_t counts[2]) {
  KdbRef<Lbc> lbc;
  int32_t st = DbLbcResultToStatus(Lbc::lookup(lbc, lbcId, Db::m_current), "Lbc");
  if (st != 0) return st;
  regionIds[0] = regionIds[1] = counts[0] = counts[1] = 0;
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  int32_t n = regions.count();
  for (int32_t i = 0; i < n && i < 2; ++i) {
    KdbRef<ApplicationRegion> region = regions.get(i);
    regionIds[i] = region.id();
    if ((st = DbLbcAppRegionEntityCount(lbc, region, &counts[i])) != 0) return st;
  }
  return 0;
}

// Sums the first two regions only. A region whose count fails ends the sum without an error: if
// the first holds 5 and the second fails, total is 5 and the status 0.
int32_t DbCountLbcEntities(int32_t lbcId, int32_t* total) {
  *total = 0;
  KdbRef<Lbc> lbc;
  int32_t st = DbLbcResultToStatus(Lbc::lookup(lbc, lbcId, Db::m_current), "Lbc");
  if (st != 0) return st;
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  int32_t n = regions.count();
  for (int32_t i = 0; i < n && i < 2; ++i) {
    int32_t count = 0;
    if (DbLbcAppRegionEntityCount(lbc, regions.get(i), &count) != 0) break;
    *total += count;
  }
  return 0;
}

// Reads the marks of the lists, not their members, and stops at the first unmarked one. A bundle
// without lists gives 1, and flag is also 1 after a failed lookup, so the status has to be checked
// first.
int32_t DbLbcAppRegionAllFem(int32_t lbcId, int32_t regionId, int32_t* flag) {
  *flag = 1;
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  KdbRef<RegionBundle> bundle;
  KdbRef<AppRegionBundle> app;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  if (st == 0) st = DbLbcFindRegionBundle(region, lbc, &bundle);
  if (st == 0) st = DbRegionBundleAsAppRegionBundle(bundle, &app);
  if (st != 0) return st;
  st = forEachList(app, [&](const KdbRef<AppRegionList>& list) {
    *flag = list.allFem() ? 1 : 0;
    return *flag ? 0 : kStop;
  });
  return st == kStop ? 0 : st;
}

// flag stays 0 until the bundle is found. A list marked all-FEM is not geometry, and a newly
// created empty list bears that mark, so one such list makes the answer 0, while a bundle without
// lists gives 1.
int32_t DbLbcAppRegionGeoOnly(int32_t lbcId, int32_t regionId, int32_t* flag) {
  *flag = 0;
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  KdbRef<RegionBundle> bundle;
  KdbRef<AppRegionBundle> app;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  if (st == 0) st = DbLbcFindRegionBundle(region, lbc, &bundle);
  if (st == 0) st = DbRegionBundleAsAppRegionBundle(bundle, &app);
  if (st != 0) return st;
  *flag = 1;
  st = forEachList(app, [&](const KdbRef<AppRegionList>& list) {
    int32_t st2 = DbAppRegionListIsGeometry(list, flag);
    // Stopping at the first 0 keeps a later list from overwriting it, as each visit writes flag
    // anew.
    return st2 != 0 ? st2 : *flag ? 0 : kStop;
  });
  return st == kStop ? 0 : st;
}

// Changes the mark alone and reads no member. Nothing here undoes the lists marked before a
// failure.
int32_t DbLbcAppRegionSetAllFem(int32_t lbcId, int32_t regionId) {
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  KdbRef<RegionBundle> bundle;
  KdbRef<AppRegionBundle> app;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  if (st == 0) st = DbLbcFindRegionBundle(region, lbc, &bundle);
  if (st == 0) st = DbRegionBundleAsAppRegionBundle(bundle, &app);
  if (st != 0) return st;
  return forEachList(app, [&](KdbRef<AppRegionList> list) {
    return DbAppRegionResultToStatus(list.set_allFem(true), "AppRegionList");
  });
}

int32_t DbCountLbcAppRegionEntities(int32_t lbcId, int32_t regionId, int32_t* flag) {
  return DbLbcAppRegionGeoOnly(lbcId, regionId, flag);
}

int32_t DbSetLbcAppRegionAllFem(int32_t lbcId, int32_t regionId) { return DbLbcAppRegionSetAllFem(lbcId, regionId); }

int32_t DbLbcAppRegionByIndex(const KdbRef<Lbc>& lbc, int32_t index, KdbRef<ApplicationRegion>* region) {
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  // A negative index is refused too, and region is then left as the caller had it.
  if (index < 0 || index >= regions.count()) return kRgnStatusRowMissing;
  *region = regions.get(index);
  return 0;
}
