#pragma once
// Small pieces the trimmed-surface cutting routines share: real words of a
// blob, curve and surface points, and the walk over a composite's members.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace trimcut {

// The work area CRV_APPROX_SEGMENTS is handed: at most 400 breakpoints,
// then 15 words for each of at most 400 samples (one more where a seam
// split adds a point) and 61 more, well inside this.
constexpr int64_t kApproxWords = 20000;

inline float Real(const int32_t* blob, int32_t word) { return std::bit_cast<float>(blob[word]); }
inline void Put(int32_t* blob, int32_t word, float f) { blob[word] = std::bit_cast<int32_t>(f); }

inline float Dist3(const float* a, const float* b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The point of the curve at t; the evaluation's status.
inline int32_t CurvePoint(const int32_t* curve, float t, float* p) {
  float r[48];
  const int32_t level = 0;
  int32_t st = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &st);
  std::copy(r, r + 3, p);
  return st;
}

inline void SurfacePoint(const int32_t* surface, float u, float v, float* p) {
  float r[21];
  const int32_t level = 0;
  int32_t st = 0;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &st);
  std::copy(r, r + 3, p);
}

// The face's placement carried into a surface built over (or copied from)
// its bare parent: the transform flag set and the face's placement put
// before the surface's own. Nothing when the face has no placement.
inline void PlaceLikeFace(const int32_t* face, int32_t* surface) {
  if (face[3] == 0) return;
  surface[3] = 1;
  MATH_XFORM_COMPOSE(reinterpret_cast<const float*>(face + 6), reinterpret_cast<const float*>(surface + 6),
                     reinterpret_cast<float*>(surface + 6));
}

// each(k) for every member k of the CompositeCurve that lies in its active
// range, copied into member; a member that cannot be copied, or a non-zero
// answer of each, ends the walk with that status.
template <class Each>
int32_t ForEachMember(const int32_t* curve, int32_t* member, Each each) {
  const int32_t members = CRV_COMPOSITE_COUNT(curve);
  for (int32_t k = 1; k <= members; ++k) {
    int32_t st = 0;
    CRV_COMPOSITE_MEMBER(curve, &k, member, &st);
    if (st > 0) return st;
    if (st < 0) continue;
    if (const int32_t r = each(k); r != 0) return r;
  }
  return 0;
}

} // namespace trimcut
