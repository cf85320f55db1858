#pragma once
// Region bundles: what holds the entities of one application region of an
// LBC (an AppRegionBundle of lists, or an element-property region whose
// bundle it is), paired entry by entry with the LBC's application regions.
#include <cstdint>

#include "platform/schema/tables.h"

// The bundle of the LBC paired with region: 13000213 when none, 13000264
// when the LBC's two lists differ in length.
int32_t DbLbcFindRegionBundle(const KdbRef<ApplicationRegion>& region, const KdbRef<Lbc>& lbc,
                              KdbRef<RegionBundle>* bundle);
// Pairs bundle with region in the LBC, replacing (and releasing) the bundle
// the region had.
int32_t DbLbcAttachRegionBundle(KdbRef<RegionBundle>& bundle, const KdbRef<ApplicationRegion>& region,
                                KdbRef<Lbc>& lbc);
// 13000266 for a bundle of another kind.
int32_t DbRegionBundleAsAppRegionBundle(const KdbRef<RegionBundle>& bundle, KdbRef<AppRegionBundle>* out);
int32_t DbAllocateAppRegionBundle(KdbRef<AppRegionBundle>* bundle);
// The property region that holds the bundle, else the bundle itself.
int32_t DbAppRegionBundleHolder(const KdbRef<AppRegionBundle>& bundle, KdbRef<RegionBundle>* holder);
// Removes the bundle with its lists (13000258 while it is referenced); with
// removeFemRegions set, first the finite-element regions of its LBCs.
int32_t DbDeleteAppRegionBundle(KdbRef<AppRegionBundle>& bundle, int32_t removeFemRegions);
int32_t DbRegionBundleSetLbcsEvaluated(const KdbRef<RegionBundle>& bundle, int32_t flag);
// The finite-element regions of every LBC of the bundle's holder go.
int32_t DbDeleteBundleLbcFemRegions(const KdbRef<RegionBundle>& holder);

// Gives an application region of the LBC its entities (one list).
int32_t DbCreateBulkLbcAppRegion_New(int32_t lbcId, int32_t regionId, int32_t count, const int32_t* kinds,
                                     const int32_t* ids, const int32_t* subIds);

// The LBC and its region by ids: 13000103, 13000213.
int32_t DbLbcAndRegion(int32_t lbcId, int32_t regionId, KdbRef<Lbc>* lbc, KdbRef<ApplicationRegion>* region);
