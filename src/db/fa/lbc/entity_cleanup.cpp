/*
 * Clears what refers to an entity that is being detached: its ties to elements and nodes, its
 * places in application regions, and the markers and FEM regions of the LBCs that lose it. The
 * detach calls lead to DbRegionRemoveGeometry, which counts each LBC's entities before and after
 * the removal and hands those whose total moved to deleteLbcData. That drops markers through
 * DbDeleteLbcMarkers, which uses updateData to find the groups pointing at them. getData is a
 * separate query for the LBCs that hold an entity.
 */
#include "db/fa/lbc/entity_cleanup.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "db/fa/lbc/app_region_item.h"
#include "db/fa/lbc/app_region_iter.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/fa/lbc/lbc_markers.h"
#include "db/fa/lbc/region_results.h"
#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/model_rows.h"
#include "db/graphics/groups.h"
#include "db/util/int_list.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kApp = 7;
constexpr int32_t kTableNoMemory = 13000211;

int32_t* allocInts(int64_t n) {
  return static_cast<int32_t*>(MemAlloc(kApp, sizeof(int32_t) * static_cast<uint64_t>(n), __FILE__, __LINE__));
}

void freeInts(int32_t** p) {
  if (*p) MemFree(kApp, *p, __FILE__, __LINE__);
  *p = nullptr;
}

// Called for each LBC whose regions changed; nothing listens in this system.
void lbcRegionChanged(int32_t) {}

void detach(int32_t kind, int32_t id) {
  mDbDetachElementsFromGeometry(kind, id);
  mDbDetachNodesFromGeometry(kind, id);
  DbRegionRemoveGeometry(kind, id);
}

// A record store opened without its analysis model holds no loads.
bool modelOpen() { return Db::m_current != nullptr && Db::m_current->isOpen(); }

bool anyLbcData() {
  int32_t n = 0;
  return Db::m_current->getCount(*LbcData::entity, &n) == KdbResult::Success && n > 0;
}

}  // namespace

int32_t DbFieldsDetachSurface(int32_t id) {
  detach(3, id);
  dbFieldsClearEntity(3, id);
  return 0;
}

int32_t DbFieldsDetachCurve(int32_t id) {
  detach(2, id);
  mDbReleaseCurve(id);
  dbFieldsClearEntity(2, id);
  return 0;
}

int32_t DbRegionRemoveGeometry(int32_t entityType, int32_t entityId) {
  if (!modelOpen()) return 0;
  int32_t lbcs = 0;
  int32_t st = DbCountLbcs(&lbcs);
  if (st != 0) return st;
  int32_t* ids = nullptr;
  int32_t* before = nullptr;
  if (lbcs > 0) {
    ids = allocInts(lbcs);
    before = allocInts(lbcs);
    if (!ids || !before) {
      freeInts(&ids);
      freeInts(&before);
      return kRgnStatusNoMemory;
    }
    st = DbGetLbcIds(lbcs, ids);
    // The totals must be taken before the removal, since the comparison with them is what finds
    // the LBCs it touched: 6 before and 5 after puts an LBC in changed, 3 and 3 leaves it out.
    for (int32_t i = 0; i < lbcs && st == 0; ++i) st = DbCountLbcEntities(ids[i], &before[i]);
  }
  if (st == 0) st = DbRemoveEntityFromAppRegions(entityType, entityId);
  DbIntList changed{};
  for (int32_t i = 0; i < lbcs && st == 0; ++i) {
    int32_t after = 0;
    if ((st = DbCountLbcEntities(ids[i], &after)) == 0 && after != before[i]) listAdd(&changed, ids[i]);
  }
  freeInts(&ids);
  freeInts(&before);
  if (st == 0) {
    for (int32_t i = 0; i < changed.count; ++i) lbcRegionChanged(changed.items[i]);
    // Called even when no LBC changed: for a FEM kind the work goes by the entity itself, not by
    // the list.
    st = deleteLbcData(entityType, entityId, changed.count, changed.items);
  }
  freeInts(&changed.items);
  return st;
}

int32_t deleteLbcData(int32_t entityType, int32_t entityId, int32_t count, const int32_t* lbcIds) {
  if (DbIsFemKind(entityType)) {
    int32_t st = DbMarkerEntity(entityType, entityId);
    if (st == 0 && entityType == kRgnKindNode && anyLbcData()) st = DbDeleteLbcDataByNode(entityType, entityId);
    return st;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t st = DbDeleteLbcFemRegionByLbc(lbcIds[i]);
    if (st != 0) return st;
    int32_t n = 0;
    int32_t* markers = nullptr;
    st = DbLbcMarkerInMarker(lbcIds[i], &n, &markers);
    if (st == 0 && n > 0) st = DbDeleteLbcMarkers(n, markers);
    // Freed before the status is tested, so that a failure does not leak the array.
    freeInts(&markers);
    if (st != 0) return st;
  }
  return 0;
}

// The caller's array comes back sorted. If the group table cannot be built, no group is reset and
// no marker deleted.
int32_t DbDeleteLbcMarkers(int32_t count, int32_t* markerIds) {
  if (count <= 0) return 0;
  std::sort(markerIds, markerIds + count);
  int32_t groups = 0;
  int32_t st = DbCountAllGroups(&groups);
  if (st != 0) return st;
  // One block holds three columns of one entry per group. At least 3 ints are asked for, so the
  // request is never for zero bytes, and the 64-bit product cannot overflow.
  int32_t* table = allocInts(3 * static_cast<int64_t>(std::max(groups, 1)));
  if (!table) return kTableNoMemory;
  int32_t* tableMarkers = table;
  int32_t* tableGroups = table + groups;
  int32_t* collected = table + 2 * groups;
  int32_t pairs = 0;
  st = groups > 0 ? updateData(&pairs, tableGroups, tableMarkers) : 0;
  if (st == 0) {
    // Both sides are sorted by marker id.
    int32_t n = 0;
    // On a match only j moves, as several groups can share a marker: markers 3, 7 against (marker,
    // group) pairs (3,10), (3,11), (5,2), (7,4) collect groups 10, 11 and 4.
    for (int32_t i = 0, j = 0; i < count && j < pairs;) {
      if (markerIds[i] < tableMarkers[j]) ++i;
      else if (tableMarkers[j] < markerIds[i]) ++j;
      else collected[n++] = tableGroups[j++];
    }
    // Groups let go of the markers first, so that none still has a deleted one as its current
    // marker.
    if (n > 0) DbSetGroupsMarker(n, collected, 0);
    for (int32_t i = 0; i < count; ++i) DbDeleteMarkerAll(markerIds[i]);
  }
  freeInts(&table);
  return st;
}

// Both arrays need room for one entry per group, as no size is passed. The pairs are gathered in a
// vector first, so a failed walk leaves the arrays unwritten and count 0.
int32_t updateData(int32_t* count, int32_t* groupIds, int32_t* markerIds) {
  *count = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // (marker, group)
  int32_t st = DbInitAllGroups();
  int32_t id = 0;
  while (st == 0 && (st = DbGetNextGroupId(&id)) == 0) {
    DbGroupRecord group{};
    group.id = id;
    if ((st = DbGetGroupInfo(&group)) != 0) break;
    if (group.crntMarker != 0) pairs.emplace_back(group.crntMarker, id);
  }
  // The walk-ended status is the normal way out of the loop; other statuses are failures.
  if (st != 0 && st != kDbGroupWalkEnded) return st;
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [marker, group] : pairs) {
    markerIds[*count] = marker;
    groupIds[*count] = group;
    ++*count;
  }
  return 0;
}

// An LBC that holds the entity in several regions, or under an alias too, is listed once. The
// caller frees the array, which is null when none is found.
int32_t getData(int32_t entityType, int32_t entityId, int32_t* count, int32_t** lbcIds) {
  *count = 0;
  *lbcIds = nullptr;
  DbIntList found{};
  int32_t n = 0;
  const int32_t* aliases = DbRegionKindAliases(entityType, &n);
  // Pass -1 takes the kind itself, passes 0 to n - 1 its aliases.
  for (int32_t i = -1; i < n; ++i) {
    int32_t st = DbInitLbcAppRegionByEntity(i < 0 ? entityType : aliases[i], entityId);
    if (st != 0) {
      freeInts(&found.items);
      return st;
    }
    for (LbcAppRegionEntry* e = DbNextLbcAppRegionByEntity(); e != nullptr; e = DbNextLbcAppRegionByEntity())
      listAddUnique(&found, e->lbcId);
  }
  if (found.count == 0) {
    freeInts(&found.items);
    return 0;
  }
  *lbcIds = allocInts(found.count);
  if (!*lbcIds) {
    freeInts(&found.items);
    return kRgnStatusNoMemory;
  }
  std::copy(found.items, found.items + found.count, *lbcIds);
  *count = found.count;
  freeInts(&found.items);
  return 0;
}
