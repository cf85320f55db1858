#pragma once
// Hard-geometry associations (class 22), read and removed here; their
// writers live outside the store. Classes are 0 point, 1 curve, 2 surface,
// 3 solid.
#include <cstdint>

// Hard geometry attached to an owner, with the 16 data bytes of each entry.
int32_t mDbGetFirstEntityHardGeom(int32_t ownerClass, int32_t ownerId, int32_t* attachedClass, int32_t* attachedId,
                                  void* data);
int32_t mDbGetNextEntityHardGeom(int32_t* attachedClass, int32_t* attachedId, void* data);
// The first owner of an attached entity.
int32_t mDbGetFirstHardGeomEntity(int32_t attachedClass, int32_t attachedId, int32_t* ownerClass, int32_t* ownerId);
int32_t mDbFindHardGeomEntityId(int32_t a, int32_t b, int32_t* c);
int32_t mDbFindHardGeomIdEntity(int32_t c, int32_t* a, int32_t* b);
int32_t mDbDeleteHardGeomEntityId(int32_t a, int32_t b, int32_t c);
// True when no owner has hard geometry attached.
bool mDbHardGeomEmpty();
