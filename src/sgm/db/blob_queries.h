#pragma once
// Queries on geometry blobs: face kinds, the blob behind a reference, the
// edges of a face's loops and their segment ranges, a gap of zero words,
// surface reference blobs and the face-edge entries of a stored surface.
#include <cstdint>

// 1 for a trimmed surface, kernel face or composite trimmed surface, surface
// references followed; 0 otherwise or when a reference cannot be followed.
int32_t SgmBlobIsFace(const int32_t* blob);
// 1 for a tessellated surface or a trimmed surface over one; 0 otherwise.
int32_t SgmBlobIsTessellated(const int32_t* blob);

// Word 1 of the blob a curve or surface blob stands for; 0 for a solid or a
// reference that cannot be followed.
int32_t SgmBlobResolvedLength(const int32_t* blob);
// 1 for a solid or a failed reference, 2 when capacity (words) is too small.
int32_t SgmBlobCopyResolved(const int32_t* blob, int32_t capacity, int32_t* buffer);

// Number of edges of a face's loop (1-based); 0 when there is no such loop.
int32_t sgmdbqedlp(const int32_t* blob, int32_t loopNumber);
// First and last segment (1-based in the loop) of an edge; 1 when the loop
// or the edge does not exist.
int32_t SgmBlobEdgeSegmentRange(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t* first,
                                int32_t* last);

// Words index..lastIndex (0-based) move up count places and words index to
// index + count - 1 become 0; the array holds lastIndex + count + 1 words.
void SgmBlobInsertWords(int32_t* words, int32_t lastIndex, int32_t index, int32_t count);

// The 31-word reference blob (type 1031) to a stored surface.
int32_t SgmBuildSurfaceRef(int32_t surfaceId, int32_t* blob);

// The n-th (1-based) face-edge entry of a surface; any output may be null.
int32_t DbGetFaceEdgeEntry(int32_t surfaceId, int32_t n, int32_t* curveId, int32_t* sense, int32_t* loopNumber);
int32_t DbGetFaceEdgeCurveId(int32_t surfaceId, int32_t n, int32_t* curveId);
