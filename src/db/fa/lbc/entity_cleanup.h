#pragma once
// What follows the deletion of a model entity in the loads layer: the
// entity leaves the application regions of all LBCs, the LBCs whose regions
// changed lose their finite-element regions and markers, markers of deleted
// finite-element entities go, and fields on deleted geometry point nowhere.
#include <cstdint>

// Detach steps of a deleted surface or curve; always 0, the SQL code of the
// field walk left in DbLastSqlCode.
int32_t DbFieldsDetachSurface(int32_t id);
int32_t DbFieldsDetachCurve(int32_t id);
int32_t DbRegionRemoveGeometry(int32_t entityType, int32_t entityId);
int32_t deleteLbcData(int32_t entityType, int32_t entityId, int32_t count, const int32_t* lbcIds);
// Clears the groups' references to the markers, then deletes them.
int32_t DbDeleteLbcMarkers(int32_t count, int32_t* markerIds);
// The (marker id, group id) pairs of the groups with a current marker,
// sorted by marker id; both arrays hold one entry per group.
int32_t updateData(int32_t* count, int32_t* groupIds, int32_t* markerIds);
// The LBCs whose regions hold the entity or a related kind, each once; ids
// MemAlloc'd (application 7) for the caller, null when count is 0.
int32_t getData(int32_t entityType, int32_t entityId, int32_t* count, int32_t** lbcIds);
