#pragma once
// Vectors and points between coordinate frames and the global system, and
// constrained-direction sets seen from another frame. Frames are named by
// their ids; vectors in cylindrical or spherical frames are components along
// the local unit directions where they apply, positions take angles in
// degrees.
#include <cstdint>

extern "C" {

// n vectors in place, vector i applying at global point i; 0 or -1.
int32_t LBC_VEC_LOCAL_TO_GLOBAL(const int32_t* frameId, const int32_t* n, const float* points, float* vectors);
int32_t LBC_VEC_GLOBAL_TO_LOCAL(const int32_t* frameId, const int32_t* n, const float* points, float* vectors);
// One vector with the frame's type, origin and orientation given; 0.
int32_t LBC_VEC_LOCAL_TO_GLOBAL_1(const int32_t* frameType, const float* origin, const float* matrix,
                                  const float* point, float* vector);
// n packed global points into the frame's coordinates (angles in radians);
// the status of the frame read (the points then stay).
int32_t FIELD_POINTS_TO_FRAME(const int32_t* frameId, int32_t* frameType, const int32_t* n, float* points);
// Three words, one per axis of frame B, each a value or the unset marker of
// a free direction, re-expressed in frame A at the global point; aligned is
// 0 when an axis of A mixes free and constrained parts.
int32_t LBC_DIR_FRAME_CHANGE(const int32_t* frameA, const int32_t* frameB, float* directions, const float* point,
                             int32_t* aligned);

} // extern "C"
