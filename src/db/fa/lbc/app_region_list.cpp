#include "db/fa/lbc/app_region_list.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "db/fa/lbc/app_region_item.h"
#include "db/fa/lbc/region_results.h"
#include "db/util/access_frame.h"

namespace {

constexpr const char* kList = "AppRegionList";
constexpr const char* kItem = "AppRegionItem";

// Asked with every member added: never counts them. A failed query counts
// as empty, as a failed count does.
bool isEmpty(const KdbRef<AppRegionList>& list) {
  bool empty = true;
  list.appRegionItems().isEmpty(&empty);
  return empty;
}

// Members appended to a list that holds none yet, as the one-by-one
// appends would leave it: each entity's item found or made in the order
// the entities come, an entity named twice appended once. In slices, the
// new items and the list's rows made in bulk. At a failure the list keeps
// what the one-by-one appends had put in before it, and no item made for
// a later member stays.
int32_t appendToEmptyList(int32_t count, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                          KdbRefList<AppRegionItem>& items) {
  struct Key {
    int32_t type, id, subId;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = (uint64_t(uint32_t(k.type)) << 32 | uint32_t(k.id)) * 0x9E3779B97F4A7C15ull;
      return size_t((h ^ (h >> 29) ^ uint32_t(k.subId)) * 0xBF58476D1CE4E5B9ull);
    }
  };
  constexpr int32_t kSlice = 4096;
  std::unordered_set<Key, KeyHash> seen;
  std::vector<int64_t> cells, rows;
  std::vector<char> made;  // the item was made here, not found
  // The stored item of the entity of cells c.
  const auto lookup = [](KdbRef<AppRegionItem>& item, const int64_t* c) {
    return AppRegionItem::lookup(item, int32_t(c[0]), int32_t(c[1]), int32_t(c[2]), Db::m_current);
  };
  int32_t next = 0;
  while (next < count) {
    cells.clear();
    for (; next < count && cells.size() < size_t(3) * kSlice; ++next) {
      const Key k{types[next], ids[next], subIds ? subIds[next] : 0};
      if (k.id == 0 || !seen.insert(k).second) continue;
      cells.insert(cells.end(), {k.type, k.id, k.subId});
    }
    const int32_t n = static_cast<int32_t>(cells.size() / 3);
    rows.assign(size_t(n), 0);
    made.assign(size_t(n), 0);
    // Made in bulk up to an entity that has its item already, which is found.
    int32_t ready = 0;
    KdbResult failed = KdbResult::Success;
    while (ready < n) {
      if (Db::m_current == nullptr) {
        failed = KdbResult::NotOpen;
        break;
      }
      int32_t done = 0;
      KdbResult r = Db::m_current->insertMany(*AppRegionItemxEntity::key, n - ready, cells.data() + 3 * ready,
                                              rows.data() + ready, &done);
      std::fill(made.begin() + ready, made.begin() + ready + done, 1);
      ready += done;
      if (r == KdbResult::Success) continue;
      if (r == KdbResult::DuplicateKey) {
        KdbRef<AppRegionItem> item;
        r = lookup(item, cells.data() + 3 * ready);
        if (r == KdbResult::Success) {
          rows[size_t(ready++)] = item.rowid();
          continue;
        }
      }
      failed = r;
      break;
    }
    int32_t appended = 0;
    const KdbResult a =
        ready > 0 ? items.insertMany(*AppRegionItem::entity, ready, rows.data(), &appended) : KdbResult::Success;
    if (a != KdbResult::Success) {
      // One by one, the item of the member that failed was made and no later one.
      for (int32_t j = ready - 1; j > appended; --j) {
        if (!made[size_t(j)]) continue;
        KdbRef<AppRegionItem> item;
        if (lookup(item, cells.data() + 3 * j) == KdbResult::Success) item.remove();
      }
      return DbAppRegionResultToStatus(a, kList);
    }
    if (failed != KdbResult::Success) return DbAppRegionResultToStatus(failed, kItem);
  }
  return 0;
}

}  // namespace

int32_t DbBundleItemList(const ObjectHandle& bundleItem, KdbRef<AppRegionList>* list) {
  list->clear();
  const KdbEntity* e = bundleItem.entity();
  if (e && e->isKindOf(*AppRegionList::entity)) {
    *list = bundleItem;
    return 0;
  }
  if (e && e->isKindOf(*NamedAppRegion::entity)) {
    KdbRef<NamedAppRegion> named = bundleItem;
    *list = named.appRegionList();
    return 0;
  }
  return kRgnStatusBundleItemKind;
}

int32_t DbCreateAppRegionList(KdbRef<AppRegionList>* list) {
  int32_t id = DbNextFreeId(*AppRegionListid::key);
  int32_t st = DbAppRegionResultToStatus(AppRegionList::insert(*list, id, Db::m_current), kList);
  if (st == 0) list->set_allFem(true);  // an empty list stands for no geometry
  return st;
}

int32_t DbRemoveAppRegionList(KdbRef<AppRegionList>& list) {
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  int32_t st = DbRemoveAllAppRegionItems(items);
  if (st != 0) return st;
  return DbAppRegionResultToStatus(list.remove(), kList);
}

int32_t DbAppRegionListAppend(int32_t type, int32_t id, int32_t subId, KdbRefList<AppRegionItem>& items) {
  if (id == 0) return 0;
  KdbRef<AppRegionItem> item;
  int32_t st = DbFindOrCreateAppRegionItem(type, id, subId, &item);
  if (st != 0) return st;
  // A list holds an item once: appending it again is done already.
  int32_t found = 0;
  KdbResult r = items.contains(item, &found);
  if (r == KdbResult::Success && !found) r = items.append(item);
  return DbAppRegionResultToStatus(r, kList);
}

int32_t DbAppRegionListAdd(int32_t type, int32_t id, int32_t subId, KdbRef<AppRegionList>& list) {
  bool fem = DbIsFemKind(type);
  if (isEmpty(list)) list.set_allFem(fem);
  else if (!fem && list.allFem()) list.set_allFem(false);
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  return DbAppRegionListAppend(type, id, subId, items);
}

int32_t DbAppRegionListAddMany(int32_t count, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                               KdbRef<AppRegionList>& list) {
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  const bool empty = items.count() == 0;
  bool allFem = empty ? true : static_cast<bool>(list.allFem());
  if (empty) {
    for (int32_t i = 0; i < count && allFem; ++i)
      if (ids[i] != 0) allFem = DbIsFemKind(types[i]);
    if (int32_t st = appendToEmptyList(count, types, ids, subIds, items); st != 0) return st;
    return DbAppRegionResultToStatus(list.set_allFem(allFem), kList);
  }
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == 0) continue;
    int32_t st = DbAppRegionListAppend(types[i], ids[i], subIds ? subIds[i] : 0, items);
    if (st != 0) return st;
    if (allFem) allFem = DbIsFemKind(types[i]);
  }
  return DbAppRegionResultToStatus(list.set_allFem(allFem), kList);
}

int32_t DbAppRegionListAddNew(int32_t type, int32_t count, const int32_t* ids, KdbRef<AppRegionList>& list,
                              int32_t* done) {
  *done = 0;
  // In slices, so that a million elements need no million-row buffers.
  // They grow from one: a caller meeting entities that have items already
  // hands each the rest of its run, which stops at the first.
  constexpr int32_t kSlice = 4096;
  std::vector<int64_t> cells, rows;
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  for (int32_t size = 1; *done < count; size = std::min(2 * size, kSlice)) {
    const int32_t n = std::min(size, count - *done);
    const int32_t* slice = ids + *done;
    cells.resize(static_cast<size_t>(n) * 3);
    rows.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      cells[3 * i] = type;
      cells[3 * i + 1] = slice[i];
      cells[3 * i + 2] = 0;
    }
    const bool wasEmpty = isEmpty(list);
    int32_t made = 0;
    const KdbResult r = Db::m_current->insertMany(*AppRegionItemxEntity::key, n, cells.data(), rows.data(), &made);
    // New items are in no list yet: nothing to look for before appending.
    int32_t appended = 0;
    const KdbResult a = items.insertMany(*AppRegionItem::entity, made, rows.data(), &appended);
    *done += appended;
    if (appended > 0) {
      const bool allFem = (wasEmpty || list.allFem()) && DbIsFemKind(type);
      if (KdbResult f = list.set_allFem(allFem); f != KdbResult::Success) return DbAppRegionResultToStatus(f, kList);
    }
    if (a != KdbResult::Success) return DbAppRegionResultToStatus(a, kList);
    if (r != KdbResult::Success) return DbAppRegionResultToStatus(r, kItem);
  }
  return 0;
}

int32_t DbAppRegionListAddManyFlagged(int32_t count, int32_t allFem, const int32_t* types, const int32_t* ids,
                                      const int32_t* subIds, KdbRef<AppRegionList>& list) {
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  const bool empty = items.count() == 0;
  if (empty || (!allFem && list.allFem())) list.set_allFem(allFem != 0);
  if (empty) return appendToEmptyList(count, types, ids, subIds, items);
  for (int32_t i = 0; i < count; ++i) {
    if (ids[i] == 0) continue;
    int32_t st = DbAppRegionListAppend(types[i], ids[i], subIds ? subIds[i] : 0, items);
    if (st != 0) return st;
  }
  return 0;
}

int32_t DbCreateAppRegionListWith(int32_t count, const int32_t* types, const int32_t* ids, const int32_t* subIds,
                                  KdbRef<AppRegionList>* list) {
  int32_t st = DbCreateAppRegionList(list);
  return st != 0 ? st : DbAppRegionListAddMany(count, types, ids, subIds, *list);
}

int32_t DbCreateAppRegionListWithFlagged(int32_t count, int32_t allFem, const int32_t* types, const int32_t* ids,
                                         const int32_t* subIds, KdbRef<AppRegionList>* list) {
  int32_t st = DbCreateAppRegionList(list);
  return st != 0 ? st : DbAppRegionListAddManyFlagged(count, allFem, types, ids, subIds, *list);
}

int32_t DbAppRegionListRemoveItem(KdbRef<AppRegionItem>& item, KdbRef<AppRegionList>& list) {
  int32_t holders = item.appRegionList().count();
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  // The list is neither counted nor walked from its start: elements moved
  // to another region leave a long list one by one.
  if (holders == 0 || isEmpty(list)) return kRgnStatusItemMissing;
  // The item's first entry, found by the member index.
  const KdbResult r = items.remove(item);
  if (r == KdbResult::NoRow) return kRgnStatusItemMissing;
  if (int32_t st = DbAppRegionResultToStatus(r, kList); st != 0) return st;
  if (item.appRegionList().count() != holders) return DbReleaseAppRegionItem(&item);
  return 0;
}

int32_t DbAppRegionListIsGeometry(const KdbRef<AppRegionList>& list, int32_t* flag) {
  *flag = 0;
  if (list.allFem()) return 0;
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  int32_t n = items.count();
  for (int32_t i = 0; i < n; ++i)
    if (DbIsFemKind(items.get(i).entityType())) return 0;
  *flag = 1;
  return 0;
}

int32_t DbGetRegionItems(const char* name, int32_t count, int32_t* allFem, int32_t* types, int32_t* ids,
                         int32_t* subIds) {
  KdbRef<NamedAppRegion> named;
  int32_t st = DbAppRegionResultToStatus(NamedAppRegion::lookup(named, name, Db::m_current), "NamedAppRegion");
  if (st != 0) return st;
  KdbRef<AppRegionList> list = named.appRegionList();
  *allFem = list.allFem() ? 1 : 0;
  KdbRefList<AppRegionItem> items = list.appRegionItems();
  int32_t n = items.count();
  if (count != n) return kRgnStatusCountMismatch;
  for (int32_t i = 0; i < n; ++i) {
    KdbRef<AppRegionItem> item = items.get(i);
    types[i] = item.entityType();
    ids[i] = item.entityId();
    if (subIds) subIds[i] = item.entitySubId();
  }
  return 0;
}
