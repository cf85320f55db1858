#pragma once
// The stored blob of a curve, surface or solid read into the word pool, as
// the field evaluation on geometry and the Load/BC geometry frames use it.
#include <cstdint>

inline constexpr int32_t kLbcGeomPool = 30001401;
inline constexpr int32_t kLbcGeomKindInvalid = 30001436;

extern "C" {

// A curve (2), surface (3) or solid (4) blob in the word pool, with a
// surface's sample grid; the caller frees both.
int32_t LBC_GET_GEOM_BLOB(const int32_t* kind, const int32_t* id, int64_t* blobIndex, int64_t* gridIndex);

} // extern "C"
