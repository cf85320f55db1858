#pragma once
// Calls of the mesh tables into the geometry entity tables. The geometry
// tables own these; until their header is merged the declarations live here,
// and a weak fallback (nothing attached) stands in for the definitions.
#include <cstdint>

// Hard geometry attached to an owner entity (classes 0 point to 3 solid),
// with the 16 data bytes of each entry; 13000213 when none or at the end.
int32_t mDbGetFirstEntityHardGeom(int32_t ownerClass, int32_t ownerId, int32_t* attachedClass, int32_t* attachedId,
                                  void* data);
int32_t mDbGetNextEntityHardGeom(int32_t* attachedClass, int32_t* attachedId, void* data);
