#pragma once
// Element-property regions: PhysPropRegion rows with their element type,
// option rows and dof set, and the members held in the region's bundle (one
// AppRegionList, its first item, shared with the LBCs that use the region).
#include <cstddef>
#include <cstdint>

#include "platform/schema/tables.h"

inline constexpr int32_t kEpStatusGeometricOptionMissing = 13000108;
inline constexpr int32_t kEpStatusCondenseOptionMissing = 13000109;
inline constexpr int32_t kEpStatusLaminateOptionMissing = 13000110;
inline constexpr int32_t kEpStatusFormulationOptionMissing = 13000111;
inline constexpr int32_t kEpStatusElementTypeMissing = 13000113;
inline constexpr int32_t kEpStatusDofSetMissing = 13000114;
inline constexpr int32_t kEpStatusRegionMissing = 13000119;
inline constexpr size_t kEpRegionNameLength = 31;  // characters a name buffer holds, before its NUL

// No row: the not-found code of the named table (13000119 for any other
// name); duplicate 13000025; the rest as the general region mapping.
int32_t DbElemPropResultToStatus(KdbResult r, const char* table);

int32_t DbLookupPhysPropRegion(int32_t id, KdbRef<PhysPropRegion>* region, Database* db);
// Copies up to 31 characters of the name and a NUL; the lookup's raw result.
int32_t DbGetPhysPropRegionName(int32_t id, char* name);
// A new region on a new, empty bundle; the id and the name must be free
// (13000004) and every option row must exist.
int32_t DbInsertPhysPropRegion(int32_t id, const char* name, int32_t elementTypeId, int32_t geometricCode,
                               int32_t condenseCode, int32_t formulationCode, int32_t laminateCode,
                               int32_t dofSetCode, KdbRef<PhysPropRegion>* region);
// Entity id 0 does nothing.
int32_t DbPhysPropRegionAddEntity(int32_t kind, int32_t id, int32_t subId, KdbRef<PhysPropRegion>& region);
// Adds to the bundle's first item, an AppRegionList (13000259 for a named
// region, 13000260 another kind), or gives an empty bundle its list.
int32_t DbAppRegionBundleAddEntity(int32_t kind, int32_t id, int32_t subId, KdbRef<AppRegionBundle>& bundle);
// Takes the item out of every list of the bundle; after any removal the
// finite-element regions of the LBCs of the bundle's holder go, once.
int32_t DbRemoveItemFromAppRegionBundle(KdbRef<AppRegionItem>& item, KdbRef<AppRegionBundle>& bundle);
// The property region whose bundle holds the item; 13000119 when none.
int32_t DbAppRegionItemPhysPropRegion(const KdbRef<AppRegionItem>& item, KdbRef<PhysPropRegion>* region);
