/*
 * Creates property regions, changes the members of their bundles and finds the region a member
 * belongs to. A region row points to a bundle, and the bundle's items are lists or named regions
 * over lists, so a walk from an item to its region goes item, list, perhaps named region, bundle,
 * region. Insertion allocates the bundle first, then checks keys and option rows, and writes the
 * region row last. Adding works on the bundle's first item, while removal searches the whole
 * bundle. Engine results become status codes through DbElemPropResultToStatus, whose not-found
 * code also tells the insert that an id or name is free.
 */
#include "db/fa/ep/phys_prop_region.h"

#include <algorithm>
#include <cstring>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/region_results.h"

namespace {

constexpr const char* kRegion = "PhysPropRegion";

// A null table name matches nothing, so the status mapping then falls through to its region code.
bool named(const char* table, const char* name) { return table && std::strcmp(table, name) == 0; }

// Compares page references, so handles of different types match when they point to the same row. A
// null handle matches nothing, not even another null one.
bool sameRow(const ObjectHandle& a, const ObjectHandle& b) {
  return !a.isNull() && !b.isNull() && a.getPageReference() == b.getPageReference();
}

bool isKind(const ObjectHandle& row, const KdbEntity* entity) {
  return !row.isNull() && row.entity() && entity && row.entity()->isKindOf(*entity);
}

// Whether the bundle's items hold row.
bool bundleHolds(const KdbRef<AppRegionBundle>& bundle, const ObjectHandle& row) {
  // Reads the items by index; an entry that can't be read counts as no match and the search goes
  // on.
  KdbRefList<AppRegionBundleItem> items = bundle.appRegionBundleItems();
  int32_t n = items.count();
  for (int32_t i = 0; i < n; ++i) {
    InstanceHandle entry;
    if (items.getAt(i, &entry) == KdbResult::Success && sameRow(entry, row)) return true;
  }
  return false;
}

// The bundle item of bundle that holds the item: one of its lists, or a
// named region over one of them. False when there is none.
bool holdingBundleItem(const KdbRef<AppRegionItem>& item, const KdbRef<AppRegionBundle>& bundle,
                       InstanceHandle* found) {
  // Walks outward from the item and tests each list before the named regions over it. The handle
  // in found is written only when the result is true.
  BaseIter lists;
  if (item.appRegionList().initIterator(&lists) != KdbResult::Success) return false;
  KdbRef<AppRegionList> list;
  while (lists.next(&list) == KdbResult::Success) {
    if (bundleHolds(bundle, list)) {
      *found = list;
      return true;
    }
    BaseIter names;
    // A list whose named regions can't be walked is passed over; a later list may still be in the
    // bundle.
    if (list.namedAppRegion().initIterator(&names) != KdbResult::Success) continue;
    KdbRef<NamedAppRegion> named;
    while (names.next(&named) == KdbResult::Success) {
      if (bundleHolds(bundle, named)) {
        *found = named;
        return true;
      }
    }
  }
  return false;
}

// The first property region over the bundles that hold the bundle item.
bool regionOfBundleItem(const ObjectHandle& bundleItem, KdbRef<PhysPropRegion>* region) {
  KdbRef<AppRegionBundleItem> entry = bundleItem;
  BaseIter bundles;
  if (entry.appRegionBundle().initIterator(&bundles) != KdbResult::Success) return false;
  KdbRef<AppRegionBundle> bundle;
  while (bundles.next(&bundle) == KdbResult::Success) {
    KdbSet<PhysPropRegion> props = bundle.physPropRegion();
    // A bundle can be without a property region, so the search goes on to the next one instead of
    // ending here.
    if (props.count() == 0) continue;
    BaseIter it;
    if (props.initIterator(&it) == KdbResult::Success && it.next(region) == KdbResult::Success) return true;
  }
  return false;
}

// The checks and the insert of a new region on its bundle.
int32_t createOn(KdbRef<AppRegionBundle>& bundle, int32_t id, const char* name, int32_t elementTypeId,
                 int32_t geometricCode, int32_t condenseCode, int32_t formulationCode, int32_t laminateCode,
                 int32_t dofSetCode, KdbRef<PhysPropRegion>* region) {
  Database* db = Db::m_current;
  KdbRef<PhysPropRegion> existing;
  // Only the region-missing status means the id is free. Success means it is taken, and any other
  // status is a real failure that goes back to the caller unchanged.
  int32_t st = DbLookupPhysPropRegion(id, &existing, db);
  if (st == 0) return kRgnStatusDuplicate;
  if (st != kEpStatusRegionMissing) return st;
  // The name must be unique as well as the id, so it gets its own lookup by the name key. A null
  // name is looked up in the same form in which it is stored below.
  KeyStructure key(*PhysPropRegionname::key);
  PhysPropRegionname(key).set_name(name ? name : "");
  st = DbElemPropResultToStatus(db->lookup(key, &existing), kRegion);
  if (st == 0) return kRgnStatusDuplicate;
  if (st != kEpStatusRegionMissing) return st;

  // Every referenced row is found before the region is inserted, so a missing option ends the call
  // with its own status and no region row written.
  KdbRef<ElementType> type;
  KdbRef<GeometricOption> geometric;
  KdbRef<CondenseOption> condense;
  KdbRef<FormulationOption> formulation;
  KdbRef<LaminateOption> laminate;
  KdbRef<DofSet> dofs;
  // Option and dof-set codes are cut to 16 bits for their lookups; the element type id keeps its
  // full width.
  const auto code = [](int32_t v) { return static_cast<int16_t>(v); };
  if ((st = DbElemPropResultToStatus(ElementType::lookup(type, elementTypeId, db), "ElementType")) != 0) return st;
  if ((st = DbElemPropResultToStatus(GeometricOption::lookup(geometric, code(geometricCode), db),
                                     "GeometricOption")) != 0)
    return st;
  if ((st = DbElemPropResultToStatus(CondenseOption::lookup(condense, code(condenseCode), db), "CondenseOption")) !=
      0)
    return st;
  if ((st = DbElemPropResultToStatus(FormulationOption::lookup(formulation, code(formulationCode), db),
                                     "FormulationOption")) != 0)
    return st;
  if ((st = DbElemPropResultToStatus(LaminateOption::lookup(laminate, code(laminateCode), db), "LaminateOption")) !=
      0)
    return st;
  if ((st = DbElemPropResultToStatus(DofSet::lookup(dofs, code(dofSetCode), db), "DofSet")) != 0) return st;

  // A duplicate key reported by the insert itself comes back as kRgnStatusNamedDuplicate, not as
  // the kRgnStatusDuplicate of the two lookups above.
  st = DbElemPropResultToStatus(PhysPropRegion::insert(*region, id, db), kRegion);
  if (st != 0) return st;
  region->set_name(name ? name : "");
  region->set_condenseOption(condense);
  region->set_geometricOption(geometric);
  region->set_formulationOption(formulation);
  region->set_laminateOption(laminate);
  region->set_elementType(type);
  region->set_dofSet(dofs);
  // DbPhysPropRegionAddEntity reaches the region's members through this link.
  region->set_appRegionBundle(bundle);
  return 0;
}

}  // namespace

// The table name matters only for NoRow; duplicates and other results map the same way for every
// table.
int32_t DbElemPropResultToStatus(KdbResult r, const char* table) {
  switch (r.value()) {
    case KdbResult::NoRow:
      if (named(table, "GeometricOption")) return kEpStatusGeometricOptionMissing;
      if (named(table, "CondenseOption")) return kEpStatusCondenseOptionMissing;
      if (named(table, "FormulationOption")) return kEpStatusFormulationOptionMissing;
      if (named(table, "LaminateOption")) return kEpStatusLaminateOptionMissing;
      if (named(table, "DofSet")) return kEpStatusDofSetMissing;
      if (named(table, "ElementType")) return kEpStatusElementTypeMissing;
      // Taken for kRegion too. createOn compares against this code to see that an id or name is
      // free, so the two must stay in step.
      return kEpStatusRegionMissing;
    case KdbResult::DuplicateKey: return kRgnStatusNamedDuplicate;
    default: return DbRegionGeneralResult(r);
  }
}

int32_t DbLookupPhysPropRegion(int32_t id, KdbRef<PhysPropRegion>* region, Database* db) {
  return DbElemPropResultToStatus(PhysPropRegion::lookup(*region, id, db), kRegion);
}

// Returns the raw engine value, not a status code of this layer. The buffer needs 32 bytes: a
// 40-character name gives 31 characters and a NUL at name[31]. On failure the buffer is left
// untouched.
int32_t DbGetPhysPropRegionName(int32_t id, char* name) {
  KdbRef<PhysPropRegion> region;
  KdbResult r = PhysPropRegion::lookup(region, id, Db::m_current);
  if (r == KdbResult::Success) {
    // Held in a local so that the pointer from c_str() stays valid through the copy.
    const KdbString text = region.name();
    const size_t n = std::min<size_t>(text.length(), kEpRegionNameLength);
    std::memcpy(name, text.c_str(), n);
    name[n] = '\0';
  }
  return r.value();
}

// Makes the bundle before the region because createOn has to link the two. The bundle is removed
// again on any failure of createOn, a taken id or a missing option included.
int32_t DbInsertPhysPropRegion(int32_t id, const char* name, int32_t elementTypeId, int32_t geometricCode,
                               int32_t condenseCode, int32_t formulationCode, int32_t laminateCode,
                               int32_t dofSetCode, KdbRef<PhysPropRegion>* region) {
  KdbRef<AppRegionBundle> bundle;
  int32_t st = DbAllocateAppRegionBundle(&bundle);
  if (st != 0) return st;
  st = createOn(bundle, id, name, elementTypeId, geometricCode, condenseCode, formulationCode, laminateCode,
                dofSetCode, region);
  // A refused region leaves no empty bundle behind.
  if (st != 0) bundle.remove();
  return st;
}

// The zero test comes before the bundle is read, so callers can pass an unused entity slot and get
// success.
int32_t DbPhysPropRegionAddEntity(int32_t kind, int32_t id, int32_t subId, KdbRef<PhysPropRegion>& region) {
  if (id == 0) return 0;
  KdbRef<AppRegionBundle> bundle = region.appRegionBundle();
  return DbAppRegionBundleAddEntity(kind, id, subId, bundle);
}

// The first item alone decides what happens; later items are not looked at. An empty bundle gets a
// new list that already holds the entity, so the next call finds that list as first item and adds
// to it.
int32_t DbAppRegionBundleAddEntity(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionBundle>& bundle) {
  KdbRefList<AppRegionBundleItem> items = bundle.appRegionBundleItems();
  if (items.count() > 0) {
    InstanceHandle first;
    items.getAt(0, &first);
    if (isKind(first, NamedAppRegion::entity)) return kRgnStatusBundleNamedFirst;
    // A null first row fails both kind tests and also ends here.
    if (!isKind(first, AppRegionList::entity)) return kRgnStatusBundleItemKind;
    KdbRef<AppRegionList> list = first;
    return DbAppRegionListAdd(kind, id, subId, list);
  }
  KdbRef<AppRegionList> list;
  // The call takes parallel arrays; the addresses of the three parameters serve as arrays of
  // length one.
  int32_t st = DbCreateAppRegionListWith(1, &kind, &id, &subId, &list);
  if (st != 0) return st;
  return DbAppRegionResultToStatus(items.append(list), "AppRegionBundleItem");
}

// Each round searches afresh, since a removal changes the lists the search walks. For an item in
// list A and in list B under a named region, both in the bundle, two rounds remove it, the third
// finds no holder, and the dependent regions are deleted once. The loop ends only because each
// successful removal takes the item out of the list that was found.
int32_t DbRemoveItemFromAppRegionBundle(KdbRef<AppRegionItem>& item, KdbRef<AppRegionBundle>& bundle) {
  int32_t removals = 0;
  for (;;) {
    InstanceHandle holder;
    // A released item is in no list any more.
    if (item.isNull() || !holdingBundleItem(item, bundle, &holder)) {
      // An item that was not in the bundle is success, and the finite-element regions stay as they
      // are.
      if (removals == 0) return 0;
      KdbRef<RegionBundle> owner;
      DbAppRegionBundleHolder(bundle, &owner);
      return DbDeleteBundleLbcFemRegions(owner);
    }
    KdbRef<AppRegionList> list;
    // The holder may be a named region, so the list to edit is resolved from it first.
    int32_t st = DbBundleItemList(holder, &list);
    if (st != 0) return st;
    if (list.isNull()) return kRgnStatusBundleItemKind;
    if ((st = DbAppRegionListRemoveItem(item, list)) != 0) return st;
    ++removals;
  }
}

// Takes the same outward walk as holdingBundleItem, but with no bundle given: the first property
// region met wins, a list's own bundles coming before those of its named regions. A null item or
// one whose lists can't be walked gives the same status as an item in no region.
int32_t DbAppRegionItemPhysPropRegion(const KdbRef<AppRegionItem>& item, KdbRef<PhysPropRegion>* region) {
  BaseIter lists;
  if (item.isNull() || item.appRegionList().initIterator(&lists) != KdbResult::Success) return kEpStatusRegionMissing;
  KdbRef<AppRegionList> list;
  while (lists.next(&list) == KdbResult::Success) {
    if (regionOfBundleItem(list, region)) return 0;
    BaseIter names;
    if (list.namedAppRegion().initIterator(&names) != KdbResult::Success) continue;
    KdbRef<NamedAppRegion> named;
    while (names.next(&named) == KdbResult::Success)
      if (regionOfBundleItem(named, region)) return 0;
  }
  return kEpStatusRegionMissing;
}
