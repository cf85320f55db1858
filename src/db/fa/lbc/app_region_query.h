#pragma once
// What an LBC's application region holds: counts and listings of its
// bundle under a selection mode, and its all-FEM and geometry-only answers.
#include <cstdint>

#include "platform/schema/tables.h"

// Selection modes of the bundle walkers; any other gives 13000261.
inline constexpr int32_t kDbRegionSelectAll = 101;
inline constexpr int32_t kDbRegionSelectGeometry = 102;
inline constexpr int32_t kDbRegionSelectFem = 103;

int32_t DbAppRegionBundleCount(const KdbRef<AppRegionBundle>& bundle, int32_t mode, int32_t* count);
// kinds and subIds may be null; capacity in: room, out: entries written.
int32_t DbAppRegionBundleEntities(const KdbRef<AppRegionBundle>& bundle, int32_t mode, int32_t* capacity,
                                  int32_t* kinds, int32_t* ids, int32_t* subIds);

int32_t DbLbcAppRegionEntityCount(const KdbRef<Lbc>& lbc, const KdbRef<ApplicationRegion>& region, int32_t* count);
int32_t DbLbcAppRegionEntityCount(int32_t lbcId, int32_t regionId, int32_t* count);
int32_t DbLbcAppRegionEntities(const KdbRef<Lbc>& lbc, const KdbRef<ApplicationRegion>& region, int32_t* capacity,
                               int32_t* kinds, int32_t* ids, int32_t* subIds);
int32_t DbLbcAppRegionEntities(int32_t lbcId, int32_t regionId, int32_t* capacity, int32_t* kinds, int32_t* ids,
                               int32_t* subIds);
int32_t DbGetLbcAppRegion(int32_t lbcId, int32_t regionId, int32_t* capacity, int32_t* kinds, int32_t* ids,
                          int32_t* subIds);
// Ids and counts of the LBC's first two regions (0 where absent).
int32_t DbFCountLbcApplRegionEntity(int32_t lbcId, int32_t regionIds[2], int32_t counts[2]);
int32_t DbCountLbcEntities(int32_t lbcId, int32_t* total);
int32_t DbLbcAppRegionAllFem(int32_t lbcId, int32_t regionId, int32_t* flag);
int32_t DbLbcAppRegionGeoOnly(int32_t lbcId, int32_t regionId, int32_t* flag);
int32_t DbLbcAppRegionSetAllFem(int32_t lbcId, int32_t regionId);
// The region code's names of the geometry-only answer and the all-FEM mark.
int32_t DbCountLbcAppRegionEntities(int32_t lbcId, int32_t regionId, int32_t* flag);
int32_t DbSetLbcAppRegionAllFem(int32_t lbcId, int32_t regionId);
// The region at a 0-based position of the LBC's appRegions; 13000119 past the end.
int32_t DbLbcAppRegionByIndex(const KdbRef<Lbc>& lbc, int32_t index, KdbRef<ApplicationRegion>* region);
