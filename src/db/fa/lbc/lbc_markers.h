#pragma once
// Markers of loads and boundary conditions: the marker entities drawn on
// model entities, the links of markers to LBCs, the groups whose current
// marker a marker is, and the deletion of markers left without entities.
#include <cstdint>

#include "db/util/int_list.h"

// Removes the marker entities of the entity (and of its kind's related
// kinds) and deletes every marker left without entities.
int32_t DbMarkerEntity(int32_t entityType, int32_t entityId);
// ids: MemAlloc'd (application 7) for the caller; null when count is 0.
int32_t DbLbcMarkerInMarker(int32_t lbcId, int32_t* count, int32_t** markerIds);
void DbDeleteLbcMarkerInMarker(int32_t markerId);
void DbDeleteMarkerEntities(int32_t markerId);
// Groups whose current marker is the marker get none.
int32_t DbClearGroupsCurrentMarker(int32_t markerId);
// Starts the one process-wide walk over the marker's entities.
int32_t DbMarkerEntityIterStart(int32_t markerId);
// Removes the marker entities of (kind, id), adding each marker id once.
void DbMarkerEntitiesTake(int32_t kind, int32_t entityId, DbIntList* markerIds);
int32_t SgmCadCleanUpHook(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

// The marker row goes after the groups' references to it; the second form
// first removes its LBC links and its entities.
int32_t DbDeleteMarker(int32_t markerId);
int32_t DbDeleteMarkerAll(int32_t markerId);

// Tests: forgets the marker-entity walk.
void dbLbcMarkersReset();
