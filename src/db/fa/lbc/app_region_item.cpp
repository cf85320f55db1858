/*
 * Keeps the shared entity items of application region lists and takes an entity out of those lists
 * when it is deleted. Removal has two phases: markItems empties the lists that hold nothing else
 * and negates the ids of the other lists and of the item, then purge scans all lists, takes the
 * negative items out of the marked ones and makes the list ids positive again. The references
 * counted in the first phase are the budget that lets the second stop early.
 */
#include "db/fa/lbc/app_region_item.h"

#include "db/fa/lbc/lbc_fem_region.h"
#include "db/fa/lbc/region_results.h"

namespace {

struct ItemState {
  bool insertFirst = false;  // the last find-or-create made a new item
};
ItemState g_item;

constexpr const char* kItem = "AppRegionItem";
constexpr const char* kList = "AppRegionList";

int32_t referenceCount(const ObjectHandle& row) {
  int32_t n = 0;
  row.getReferenceCount(&n);
  return n;
}

// Marks the items of (kind, id): lists holding only the item are emptied at
// once, others get a negative id; total grows by the references to purge.
int32_t markItems(int32_t kind, int32_t id, int32_t* total) {
  KeyStructure key(*AppRegionItemxEntity::key);
  AppRegionItemxEntity k(key);
  k.set_entityType(kind);
  k.set_entityId(id);
  BaseIter it;
  // Only kind and id are matched, so the items of every sub-id of the entity come back.
  int32_t st = DbAppRegionResultToStatus(Db::m_current->partialLookup(key, 2, &it), kItem);
  if (st != 0) return st;
  KdbRef<AppRegionItem> item;
  while (it.next(&item) == KdbResult::Success) {
    // A negative id means the item is marked already; negating it again would undo the mark.
    if (item.isNull() || item.entityId() <= 0) continue;
    BaseIter lists;
    item.appRegionList().initIterator(&lists);
    int32_t held = 0, counted = 0;
    KdbRef<AppRegionList> list;
    while (lists.next(&list) == KdbResult::Success) {
      ++held;
      KdbRefList<AppRegionItem> items = list.appRegionItems();
      if (items.count() == 1) {
        items.removeAll();
        continue;
      }
      ++counted;
      int32_t listId = list.id();
      // A list can hold several items of one entity with different sub-ids. Without this test the
      // second would turn -12 back into 12 and purge would pass the list over.
      if (listId > 0) {
        st = DbAppRegionResultToStatus(list.set_id(-listId), kList);
        if (st != 0) return st;
      }
    }
    // Each list was emptied, so the item can go now. The handle stays set if something else still
    // refers to it, hence the null test.
    if (held > 0 && counted == 0) {
      st = DbReleaseAppRegionItem(&item);
      if (st != 0) return st;
      if (item.isNull()) continue;
    }
    st = DbDeleteItemLbcFemRegions(&item);
    if (st != 0) return st;
    if (item.isNull()) continue;
    // Counted after the single-item lists were emptied: an item held only by lists of 1, 3 and 4
    // items adds 2.
    if (counted > 0) {
      *total += referenceCount(item);
      st = DbAppRegionResultToStatus(item.set_entityId(-item.entityId()), kItem);
      if (st != 0) return st;
    }
  }
  return 0;
}

// Takes the marked items out of the marked lists, at most budget of them,
// and gives the lists their ids back.
int32_t purge(int32_t budget) {
  if (budget <= 0) return 0;
  BaseIter it;
  KdbResult r = Db::m_current->getAll(*AppRegionList::entity, &it);
  if (r == KdbResult::NoRow) return 0;
  int32_t st = DbAppRegionResultToStatus(r, kList);
  if (st != 0) return st;
  KdbRef<AppRegionList> list;
  while (budget > 0) {
    r = it.next(&list);
    if (r == KdbResult::EndOfIteration) return 0;
    if ((st = DbAppRegionResultToStatus(r, kList)) != 0) return st;
    int32_t listId = list.id();
    if (listId >= 0) continue;
    KdbRefList<AppRegionItem> items = list.appRegionItems();
    KdbRef<AppRegionItem> item;
    r = items.first(&item);
    // Lists are marked only while they hold more than one item, so an empty marked list is
    // reported as an error.
    if (r == KdbResult::EndOfIteration) return kRgnStatusItemMissing;
    while (r == KdbResult::Success && budget > 0) {
      if (item.entityId() < 0) {
        if ((st = DbAppRegionResultToStatus(items.removeCurrent(), kItem)) != 0) return st;
        --budget;
        // The same item may sit in further marked lists, so its row goes only with the last
        // reference.
        if (referenceCount(item) == 0) item.remove();
      }
      r = items.next(&item);
    }
    if (r != KdbResult::Success && r != KdbResult::EndOfIteration) return DbAppRegionResultToStatus(r, kItem);
    if ((st = DbAppRegionResultToStatus(list.set_id(-listId), kList)) != 0) return st;
  }
  return 0;
}

}  // namespace

void dbAppRegionItemReset() { g_item = ItemState(); }

int32_t DbLookupAppRegionItem(const KeyStructure& key, KdbRef<AppRegionItem>* item) {
  return DbAppRegionResultToStatus(Db::m_current->lookup(key, item), kItem);
}

int32_t DbFindOrCreateAppRegionItem(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionItem>* item) {
  KdbResult r;
  // Guesses that the next call goes like the last one, to save a store call. For new ids 5, 6, 7
  // and then 5 again: lookup and insert, insert, insert, then a duplicate insert followed by a
  // lookup, which turns the guess back.
  if (!g_item.insertFirst) {
    r = AppRegionItem::lookup(*item, kind, id, subId, Db::m_current);
    if (r == KdbResult::NoRow) {
      r = AppRegionItem::insert(*item, kind, id, subId, Db::m_current);
      g_item.insertFirst = true;
    }
  } else {
    r = AppRegionItem::insert(*item, kind, id, subId, Db::m_current);
    if (r == KdbResult::DuplicateKey) {
      r = AppRegionItem::lookup(*item, kind, id, subId, Db::m_current);
      g_item.insertFirst = false;
    }
  }
  return DbAppRegionResultToStatus(r, kItem);
}

// A null handle or an item still in use is no failure; the caller sees from the emptied handle
// that the row went.
int32_t DbReleaseAppRegionItem(KdbRef<AppRegionItem>* item) {
  if (item->isNull() || referenceCount(*item) != 0) return 0;
  int32_t st = DbAppRegionResultToStatus(item->remove(), kItem);
  if (st != 0) return st;
  item->clear();
  return 0;
}

int32_t DbRemoveAllAppRegionItems(KdbRefList<AppRegionItem>& items) {
  // From the end, so that the positions still to visit do not shift.
  for (int32_t i = items.count() - 1; i >= 0; --i) {
    KdbRef<AppRegionItem> item;
    items.getAt(i, &item);
    int32_t st = DbAppRegionResultToStatus(items.removeAt(i), kItem);
    if (st != 0) return st;
    if (!item.isNull() && referenceCount(item) == 0) item.remove();
  }
  return 0;
}

int32_t DbRemoveEntityFromAppRegions(int32_t kind, int32_t id) {
  int32_t total = 0;
  int32_t st = markItems(kind, id, &total);
  // A missing item only means that this kind is not in use; the aliases still have to be searched.
  if (st != 0 && st != kRgnStatusItemMissing) return st;
  int32_t n = 0;
  const int32_t* aliases = DbRegionKindAliases(kind, &n);
  for (int32_t i = 0; i < n; ++i) {
    st = markItems(aliases[i], id, &total);
    if (st != 0 && st != kRgnStatusItemMissing) return st;
  }
  return purge(total);
}
