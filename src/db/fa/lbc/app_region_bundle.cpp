/*
 * Maintains the pairing between an LBC's application regions and the bundles that hold their
 * entities. The pairing is by position: entry i of appRegions belongs to entry i of regionBundles,
 * so the two lists have to change together. Creation resolves the ids, finds or allocates a
 * bundle, attaches it and appends one new list of entities. Deletion takes the bundle's items out
 * before the bundle itself, and only when its reference count is zero. Finite-element regions are
 * removed through the bundle's holder, which is a property region when one wraps the bundle.
 */
#include "db/fa/lbc/app_region_bundle.h"

#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/fa/lbc/region_results.h"

namespace {

constexpr const char* kBundle = "AppRegionBundle";
constexpr const char* kBundleItem = "AppRegionBundleItem";

// Compares stored rows by page reference, not handles. A null first handle matches nothing.
bool sameRow(const ObjectHandle& a, const ObjectHandle& b) {
  return !a.isNull() && a.getPageReference() == b.getPageReference();
}

// Position of region in the LBC's appRegions, -1 when absent.
int32_t regionPosition(const KdbRef<Lbc>& lbc, const ObjectHandle& region) {
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  int32_t n = regions.count();
  for (int32_t i = 0; i < n; ++i)
    if (sameRow(regions.get(i), region)) return i;
  return -1;
}

}  // namespace

// The LBC has to be found first, because its type is part of the region's lookup.
int32_t DbLbcAndRegion(int32_t lbcId, int32_t regionId, KdbRef<Lbc>* lbc, KdbRef<ApplicationRegion>* region) {
  int32_t st = DbLbcResultToStatus(Lbc::lookup(*lbc, lbcId, Db::m_current), "Lbc");
  if (st != 0) return st;
  return DbLbcResultToStatus(ApplicationRegion::lookup(*region, lbc->lbcType(), regionId, Db::m_current),
                             "ApplicationRegion");
}

int32_t DbLbcFindRegionBundle(const KdbRef<ApplicationRegion>& region, const KdbRef<Lbc>& lbc,
                              KdbRef<RegionBundle>* bundle) {
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  KdbRefList<RegionBundle> bundles = lbc.regionBundles();
  int32_t n = regions.count();
  // Tested before the lengths, so an LBC without regions counts as not found, which
  // DbCreateBulkLbcAppRegion_New answers by attaching a new bundle.
  if (n == 0) return kRgnStatusNotFound;
  // A position means something only when both lists match: with 2 regions and 1 bundle, even the
  // region at position 0 is refused.
  if (bundles.count() != n) return kRgnStatusLbcListsUneven;
  for (int32_t i = 0; i < n; ++i) {
    if (!sameRow(regions.get(i), region)) continue;
    *bundle = bundles.get(i);
    return 0;
  }
  return kRgnStatusNotFound;
}

// Stops at the first LBC that fails; what was deleted for the LBCs before it is not restored here.
int32_t DbDeleteBundleLbcFemRegions(const KdbRef<RegionBundle>& holder) {
  BaseIter it;
  holder.lbc().initIterator(&it);
  KdbRef<Lbc> lbc;
  while (it.next(&lbc) == KdbResult::Success) {
    int32_t st = DbDeleteLbcFemRegionByLbc(lbc.id());
    if (st != 0) return st;
  }
  return 0;
}

// An unknown region gets a new entry at the end of both lists; a known one keeps its position and
// only its bundle changes.
int32_t DbLbcAttachRegionBundle(KdbRef<RegionBundle>& bundle, const KdbRef<ApplicationRegion>& region,
                                KdbRef<Lbc>& lbc) {
  int32_t at = regionPosition(lbc, region);
  if (at < 0) {
    KdbRefList<ApplicationRegion> regions = lbc.appRegions();
    int32_t st = DbLbcResultToStatus(regions.append(region), "Lbc");
    if (st != 0) return st;
    KdbRefList<RegionBundle> bundles = lbc.regionBundles();
    return DbLbcResultToStatus(bundles.append(bundle), "Lbc");
  }
  KdbRefList<RegionBundle> bundles = lbc.regionBundles();
  KdbRef<RegionBundle> old = bundles.get(at);
  KdbRef<AppRegionBundle> oldApp = old;
  // The finite-element regions go before the swap, while the old bundle is still linked to this
  // LBC.
  if (!old.isNull()) {
    KdbRef<RegionBundle> holder = old;
    if (!oldApp.isNull()) DbAppRegionBundleHolder(oldApp, &holder);
    int32_t st = DbDeleteBundleLbcFemRegions(holder);
    if (st != 0) return st;
  }
  int32_t st = DbAppRegionResultToStatus(bundles.replaceAt(at, bundle), kBundle);
  // Attaching the same bundle again must not release it; without the row comparison the bundle
  // just stored would be put up for deletion.
  if (st != 0 || oldApp.isNull() || sameRow(oldApp, bundle)) return st;
  // A bundle that another LBC or a property region still holds stays.
  st = DbDeleteAppRegionBundle(oldApp, 0);
  return st == kRgnStatusBundleReferenced ? 0 : st;
}

int32_t DbRegionBundleAsAppRegionBundle(const KdbRef<RegionBundle>& bundle, KdbRef<AppRegionBundle>* out) {
  const KdbEntity* e = DbRowEntity(bundle);
  if (!bundle.isNull() && e && e->isKindOf(*PhysPropRegion::entity)) {
    KdbRef<PhysPropRegion> prop = bundle;
    *out = prop.appRegionBundle();
    return 0;
  }
  if (!bundle.isNull() && e && e->isKindOf(*AppRegionBundle::entity)) {
    *out = bundle;
    return 0;
  }
  return kRgnStatusBundleKind;
}

int32_t DbAllocateAppRegionBundle(KdbRef<AppRegionBundle>* bundle) {
  return DbAppRegionResultToStatus(Db::m_current->allocate(*AppRegionBundle::entity, bundle), kBundle);
}

// Takes the first property region the iterator yields. Without one, or when the iteration fails,
// the bundle is its own holder, so the result is always 0.
int32_t DbAppRegionBundleHolder(const KdbRef<AppRegionBundle>& bundle, KdbRef<RegionBundle>* holder) {
  KdbSet<PhysPropRegion> props = bundle.physPropRegion();
  BaseIter it;
  KdbRef<PhysPropRegion> prop;
  if (props.count() > 0 && props.initIterator(&it) == KdbResult::Success && it.next(&prop) == KdbResult::Success) {
    *holder = prop;
    return 0;
  }
  *holder = bundle;
  return 0;
}

int32_t DbDeleteAppRegionBundle(KdbRef<AppRegionBundle>& bundle, int32_t removeFemRegions) {
  if (removeFemRegions) {
    KdbRef<RegionBundle> holder;
    DbAppRegionBundleHolder(bundle, &holder);
    int32_t st = DbDeleteBundleLbcFemRegions(holder);
    if (st != 0) return st;
  }
  // Counted before anything is taken apart, so a refused bundle keeps its lists. Callers detach it
  // first, as DbLbcAttachRegionBundle does with replaceAt.
  int32_t refs = 0;
  bundle.getReferenceCount(&refs);
  if (refs != 0) return kRgnStatusBundleReferenced;
  KdbRefList<AppRegionBundleItem> items = bundle.appRegionBundleItems();
  // Runs backwards so that a removal does not shift the entries still to come: 3 items go in the
  // order 2, 1, 0.
  for (int32_t i = items.count() - 1; i >= 0; --i) {
    InstanceHandle item;
    items.getAt(i, &item);
    int32_t st = DbAppRegionResultToStatus(items.removeAt(i), kBundleItem);
    if (st != 0) return st;
    // Only plain lists are removed with the bundle; an item of another kind is just unlinked.
    if (item.entity() && item.entity()->isKindOf(*AppRegionList::entity)) {
      KdbRef<AppRegionList> list = item;
      if ((st = DbRemoveAppRegionList(list)) != 0) return st;
    }
  }
  return DbAppRegionResultToStatus(bundle.remove(), kBundle);
}

int32_t DbRegionBundleSetLbcsEvaluated(const KdbRef<RegionBundle>& bundle, int32_t flag) {
  BaseIter it;
  bundle.lbc().initIterator(&it);
  KdbRef<Lbc> lbc;
  while (it.next(&lbc) == KdbResult::Success) {
    int32_t st = DbLbcResultToStatus(lbc.set_evaluated(flag != 0), "Lbc");
    if (st != 0) return st;
  }
  return 0;
}

int32_t DbCreateBulkLbcAppRegion_New(int32_t lbcId, int32_t regionId, int32_t count, const int32_t* kinds,
                                     const int32_t* ids, const int32_t* subIds) {
  KdbRef<Lbc> lbc;
  KdbRef<ApplicationRegion> region;
  int32_t st = DbLbcAndRegion(lbcId, regionId, &lbc, &region);
  if (st != 0) return st;
  if (count > 0) {
    KdbRef<RegionBundle> bundle;
    KdbRef<AppRegionBundle> app;
    st = DbLbcFindRegionBundle(region, lbc, &bundle);
    if (st == 0) st = DbRegionBundleAsAppRegionBundle(bundle, &app);
    // Covers an LBC without regions as well as a region not yet paired. Uneven lists or a bundle
    // of the wrong kind are passed on as failures.
    if (st == kRgnStatusNotFound) {
      if ((st = DbAllocateAppRegionBundle(&app)) != 0) return st;
      bundle = app;
      st = DbLbcAttachRegionBundle(bundle, region, lbc);
    }
    if (st != 0) return st;
    if ((st = DbLbcResultToStatus(lbc.set_evaluated(false), "Lbc")) != 0) return st;
    // Refused before the list is built, so that no list is left over.
    KdbRefList<AppRegionBundleItem> items = app.appRegionBundleItems();
    // This call adds a list only to an empty bundle. The evaluated flag has already been cleared
    // when the refusal returns.
    if (items.count() > 0) return kRgnStatusSecondList;
    KdbRef<AppRegionList> list;
    if ((st = DbCreateAppRegionListWith(count, kinds, ids, subIds, &list)) != 0) return st;
    if ((st = DbAppRegionResultToStatus(items.append(list), kBundleItem)) != 0) return st;
  }
  // Reached with a count of 0 or less as well; the ids have then been checked, but no bundle or
  // list was touched.
  return DbLbcSetEvaluated(lbcId, 0);
}
