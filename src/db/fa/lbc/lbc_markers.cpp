/*
 * Removes markers from model entities and deletes the markers that this leaves with no entity.
 * DbMarkerEntity drives it: it takes away the entity's marker rows while collecting their marker
 * ids, then probes each marker for remaining entities and, when there are none, removes its LBC
 * links and the marker row. The probe uses the one walk in g_markers, so it ends a walk that a
 * caller has open. Rows that refer to a marker are found through the marker row, which therefore
 * has to go last.
 */
#include "db/fa/lbc/lbc_markers.h"

#include "db/fa/lbc/region_results.h"
#include "db/graphics/groups.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kApp = 7;

struct MarkerWalk {
  BaseIter entities;  // the marker entities of one marker
};
MarkerWalk g_markers;

// The kinds searched for the markers of an entity; count 0 for any other.
int32_t searchKinds(int32_t type, int32_t kinds[3]) {
  // An element also covers its faces and edges, so three kinds are searched for it. For an
  // unlisted type kinds stays unset, and the count 0 keeps callers from reading it.
  switch (type) {
    case 1:
    case 2:
    case kRgnKindNode: kinds[0] = type; return 1;
    case 3: kinds[0] = 3; kinds[1] = 149; return 2;
    case 4: kinds[0] = 4; kinds[1] = 146; return 2;
    case kRgnKindElement:
      kinds[0] = kRgnKindElement;
      kinds[1] = kRgnKindFace;
      kinds[2] = kRgnKindEdge;
      return 3;
    default: return 0;
  }
}

// A row without a marker gives 0.
int32_t markerIdOf(const KdbRef<Marker>& marker) { return marker.isNull() ? 0 : marker.id(); }

void freeList(DbIntList* list) {
  if (list->items) MemFree(kApp, list->items, __FILE__, __LINE__);
  *list = DbIntList{};
}

// Removes the rows of one key partial lookup of the marker.
template <class KeyClass>
void removeRowsOf(int32_t markerId) {
  KdbRef<Marker> marker;
  // Without the marker row there is no reference to search by, and nothing is removed. Callers
  // must therefore run this before they delete the marker.
  if (Marker::lookup(marker, markerId, Db::m_current) != KdbResult::Success) return;
  KeyStructure key(*KeyClass::key);
  KeyClass(key).set_marker(marker);
  BaseIter it;
  // Failures are not reported: a failed lookup ends the call quietly, and the first failed removal
  // leaves the remaining rows in place.
  if (Db::m_current->partialLookup(key, 1, &it) != KdbResult::Success) return;
  InstanceHandle row;
  while (it.next(&row) == KdbResult::Success)
    if (row.remove() != KdbResult::Success) return;
}

}  // namespace

void dbLbcMarkersReset() { g_markers.entities.empty(); }

// Ignores its arguments; DbDeleteMarker calls it once the marker row has been removed.
int32_t SgmCadCleanUpHook(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

void DbMarkerEntitiesTake(int32_t kind, int32_t entityId, DbIntList* markerIds) {
  KeyStructure key(*MarkerEntityxEntity::key);
  MarkerEntityxEntity k(key);
  k.set_entityType(kind);
  k.set_entityId(entityId);
  BaseIter it;
  if (Db::m_current->partialLookup(key, 2, &it) != KdbResult::Success) return;
  KdbRef<MarkerEntity> row;
  while (it.next(&row) == KdbResult::Success) {
    // The id is read before the row is removed, and a marker met under several kinds is listed
    // once.
    listAddUnique(markerIds, markerIdOf(row.marker()));
    if (row.remove() != KdbResult::Success) return;
  }
}

int32_t DbMarkerEntityIterStart(int32_t markerId) {
  g_markers.entities.empty();
  KdbRef<Marker> marker;
  KdbResult r = Marker::lookup(marker, markerId, Db::m_current);
  if (r != KdbResult::Success) return r.value();
  KeyStructure key(*MarkerEntitymarker::key);
  MarkerEntitymarker(key).set_marker(marker);
  r = Db::m_current->partialLookup(key, 1, &g_markers.entities);
  // A marker with no entities is a successful start; the first next call then yields no row.
  return r == KdbResult::Success || r == KdbResult::NoRow ? 0 : r.value();
}

int32_t DbMarkerEntity(int32_t entityType, int32_t entityId) {
  // A record store opened without its analysis model holds no markers.
  if (Db::m_current == nullptr || !Db::m_current->isOpen()) return 0;
  int32_t kinds[3];
  const int32_t n = searchKinds(entityType, kinds);
  DbIntList taken{};
  // All kinds are taken before any marker is probed. Otherwise a marker on both an element and its
  // face would still seem in use after the first kind.
  for (int32_t i = 0; i < n; ++i) DbMarkerEntitiesTake(kinds[i], entityId, &taken);
  int32_t st = 0;
  for (int32_t i = 0; i < taken.count && st == 0; ++i) {
    const int32_t markerId = taken.items[i];
    // A failed start ends the loop, leaving the markers after it unprobed.
    if ((st = DbMarkerEntityIterStart(markerId)) != 0) break;
    InstanceHandle row;
    // No row left means that the marker's last entity was just taken. Its LBC links go first,
    // while the marker can still be looked up.
    if (g_markers.entities.next(&row) != KdbResult::Success) {
      DbDeleteLbcMarkerInMarker(markerId);
      DbDeleteMarker(markerId);
    }
  }
  g_markers.entities.empty();
  freeList(&taken);
  return st;
}

int32_t DbLbcMarkerInMarker(int32_t lbcId, int32_t* count, int32_t** markerIds) {
  *count = 0;
  *markerIds = nullptr;
  KeyStructure key(*LbcMarkerInMarkerln_m::key);
  LbcMarkerInMarkerln_m(key).set_lbcId(lbcId);
  BaseIter it;
  KdbResult r = Db::m_current->partialLookup(key, 1, &it);
  if (r == KdbResult::NoRow) return 0;
  if (r != KdbResult::Success) return r.value();
  // The count sizes the array and also bounds the loop below, so the walk cannot write past it.
  const int32_t n = it.getCount();
  if (n == 0) return 0;
  auto* ids = static_cast<int32_t*>(MemAlloc(kApp, sizeof(int32_t) * static_cast<uint64_t>(n), __FILE__, __LINE__));
  if (ids == nullptr) return kRgnStatusNoMemory;
  int32_t got = 0;
  KdbRef<LbcMarkerInMarker> link;
  while (got < n && (r = it.next(&link)) == KdbResult::Success) ids[got++] = markerIdOf(link.marker());
  // Success here means the array was filled and the walk stopped by count; EndOfIteration means
  // the rows ran out first, and count then reports those read.
  if (r != KdbResult::Success && r != KdbResult::EndOfIteration) {
    MemFree(kApp, ids, __FILE__, __LINE__);
    return r.value();
  }
  *count = got;
  *markerIds = ids;
  return 0;
}

void DbDeleteLbcMarkerInMarker(int32_t markerId) { removeRowsOf<LbcMarkerInMarkerm_lm>(markerId); }

void DbDeleteMarkerEntities(int32_t markerId) { removeRowsOf<MarkerEntitymarker>(markerId); }

int32_t DbClearGroupsCurrentMarker(int32_t markerId) {
  BaseIter it;
  KdbResult r = Db::m_current->getAll(*Group::entity, &it);
  if (r == KdbResult::NoRow) return 0;
  if (r != KdbResult::Success) return r.value();
  bool changed = false;
  KdbRef<Group> group;
  int32_t st = 0;
  while ((r = it.next(&group)) == KdbResult::Success) {
    if (group.crntMarker_is_null() || markerIdOf(group.crntMarker()) != markerId) continue;
    if ((r = group.set_crntMarker_null()) != KdbResult::Success) break;
    changed = true;
  }
  // r also carries a failed set_crntMarker_null out of the loop. Groups changed before it still
  // cause the refresh below.
  if (r != KdbResult::EndOfIteration && r != KdbResult::NoRow && r != KdbResult::Success) st = r.value();
  // The group caches would still show the marker.
  if (changed) DbGetGroupInfo(nullptr);
  return st;
}

int32_t DbDeleteMarker(int32_t markerId) {
  // The status is dropped, so a failure to clear the groups does not keep the marker from being
  // deleted.
  DbClearGroupsCurrentMarker(markerId);
  KdbRef<Marker> marker;
  if (Marker::lookup(marker, markerId, Db::m_current) == KdbResult::Success && marker.remove() == KdbResult::Success)
    SgmCadCleanUpHook(1, 163, markerId, 0, 0);
  return 0;
}

int32_t DbDeleteMarkerAll(int32_t markerId) {
  // The links and entities need the marker row for their lookup, so both go before DbDeleteMarker.
  DbDeleteLbcMarkerInMarker(markerId);
  DbDeleteMarkerEntities(markerId);
  DbClearGroupsCurrentMarker(markerId);
  DbDeleteMarker(markerId);
  return 0;
}
