#pragma once
// The CAD model update at database open: Parasolid models are loaded as
// kernel parts and every kernel-backed blob and model-tag record gets the
// new session's kernel tag; native Unigraphics geometry gets its evaluation
// records. Tests can hook the update to see the calls and to fail them.
#include <cstdint>

#include "db/util/int_list.h"

// 101867 (Parasolid) or 101254 (Unigraphics); 0 at once for other codes.
int32_t SgmDbCadUpdateGeometryDefs(int32_t sourceCode);
// The update state shared with the native CAD blob update; the store's
// roll-in clears it.
int32_t& SgmDbCadUpdateState();

// Called in place of the update while set (null restores it).
using SgmCadUpdateHook = int32_t (*)(int32_t sourceCode);
void SgmDbCadUpdateSetHook(SgmCadUpdateHook hook);

// The tag-cache entry of a loaded part: its entities' model-tag ids from
// their CORVALA_TAG_V10 attributes (older CORVALA_TAG ones converted),
// sorted by model-tag id (sortMode 0) or by entity. 0, or -1 without memory.
int32_t SgmPsSyncTagAttribs(int32_t part, int32_t sortMode);
// The kernel entity carrying a model-tag id in a part (-1 when none does):
// 0, or -1 when the part has no cache entry.
int32_t SgmPsTagLookup(int32_t part, const char* name, int32_t tagId, int32_t* entity);

// Kinds 1 point, 2 curve, 3 surface, 4 solid; modelParts holds pairs
// (CAD model id, kernel part).
int32_t EdsPsBlobUpdateAll(int32_t kind, int32_t id, const int32_t* blob, const DbIntList* modelParts);
int32_t EdsPsBlobUpdate(int32_t kind, int32_t id, int32_t* copy, const DbIntList* modelParts);
// Mode 0 walks the blob of a curve, surface or solid for native geometry.
int32_t SgmBlobUpdateDispatch(int32_t kind, int32_t id, int32_t unused, int32_t* blob, int32_t mode);
// The walk's visit of native curves (118) and surfaces (1029).
int32_t SgmUnigraphicsBlobUpdate(int32_t* blob);
