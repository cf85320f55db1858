#pragma once
// Changing a stored curve, surface or solid in place: its label (mask bit
// 1), its blob (bit 2) or its topology list (bit 4: a curve's end vertices,
// a surface's face edges, a solid's faces). A record change is made on an
// image of the whole record and written back in one step. A new blob is
// taken only once every entity embedding the old one has been made
// free-standing.
#include <cstdint>

#include "db/util/persistent_segment.h"

inline constexpr int32_t kSgmModifyLabel = 1;
inline constexpr int32_t kSgmModifyBlob = 2;
inline constexpr int32_t kSgmModifyList = 4;
// Surfaces: the new blob is taken even when an embedding entity cannot be
// refitted.
inline constexpr int32_t kSgmModifyAnyway = 8;
// An entity embedding the old blob cannot be made free-standing.
inline constexpr int32_t kSgmBlobChangeUnavailable = 38002000;

// Vertex ids that are not positive are left out of the new list. A new
// blob is copied; the caller keeps its own.
int32_t SgmDbModifyCrv(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t vertex1,
                       int32_t vertex2);
int32_t SgmDbModifySurface(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                           const int32_t* edgeIds, const int32_t* loops, const int32_t* senses);
int32_t SgmDbModifySolid(int32_t mask, int32_t id, int32_t label, const int32_t* blob, int32_t n,
                         const int32_t* surfaceIds, const int32_t* senses, const int32_t* qualifiers);

// The entities whose blobs embed the blob of (kind 2, 3 or 4; id), each
// refitted into a free-standing blob and given it, their own embedders
// first. 13000022 for another kind; 38002000 when a refit fails.
int32_t SgmUDbBreakAssociations(int32_t kind, int32_t id);

// Writes a 56-byte solid image over the stored record, indexes and the face
// surfaces' solid lists in step.
int32_t mDbModifySolidRecord(const DbPersistentPtr* pointer, const uint8_t* image);
// The face surfaces of the current record lose this solid, those of the
// image gain it, as often as the image names them.
int32_t DbSolidModify(const void* record, const uint8_t* image);
int32_t DbAddToSurfaceBody(int32_t surfaceId, int32_t solidId);
