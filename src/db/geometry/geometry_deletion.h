#pragma once
// Deleting geometry entities: deletion unlabels an entity and detaches it;
// the record itself goes later, when the embedded associations are flushed
// and nothing needs it any more.
#include <cstdint>

#include "db/util/persistent_segment.h"

int32_t mDbDeletePointByLabel(int32_t label);
int32_t mDbDeletePointWithAssoc(int32_t id);
void mDbDeletePoint(int32_t id);
int32_t mDbDeletePointRecord(const DbPersistentPtr* pointer);
int32_t mDbDeleteCurveByLabel(int32_t label);
int32_t mDbDeleteCurveWithAssoc(int32_t id);
int32_t mDbDeleteCurve(int32_t id);
int32_t mDbDeleteCurveRecord(const DbPersistentPtr* pointer);
int32_t mDbDeleteSurfaceByLabel(int32_t label);
int32_t mDbDeleteSurfaceWithAssoc(int32_t id);
int32_t mDbDeleteSurface(int32_t id);
int32_t mDbDeleteSurfaceRecord(const DbPersistentPtr* pointer);
int32_t mDbDeleteSolidWithAssoc(int32_t id);
int32_t mDbDeleteSolid(int32_t id);
int32_t mDbDeleteSolidRecord(const DbPersistentPtr* pointer);

// Unlinking before destruction; each ends with the per-entity purge.
int32_t mDbUnlabelPoint(int32_t id);
int32_t mDbUnlinkCurvePoints(int32_t id);
int32_t mDbUnlinkSurfaceEdges(int32_t id);
int32_t mDbUnlinkSolidFaces(int32_t id);

// Detaching meshes, loads and fields from a deleted entity.
int32_t DbFieldsDetachPoint(int32_t id);
int32_t DbFieldsDetachSolid(int32_t id);

// Deletes a CAD model and every entity created from it.
int32_t DbDeleteCadModelById(int32_t id);

// Replaces a curve's blob by one that lies on the given surface.
int32_t mDbSetCurveBlob(int32_t curveId, const int32_t* blob, int32_t surfaceId);
