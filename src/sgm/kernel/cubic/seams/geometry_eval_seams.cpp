// Weak stand-ins for the geometry store's single-precision front ends: they
// evaluate through the geometry evaluators' double-precision dispatchers and
// copy the result down to floats, as their owner does.
#include "sgm/kernel/cubic/seams/geometry_eval_seams.h"

#include <algorithm>

#include "sgm/eval/geometry_eval.h"

extern "C" {

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalCurveFloat(const int32_t* blob, const float* t, const int32_t* level, float* result,
                                     int32_t* status) {
  if (blob[0] < 101 || blob[0] > 121) {
    *status = 1;
    return;
  }
  double out[kCurveEvalDoubles];
  SgmEvalCurveD(blob, *t, *level, out, status);
  if (*status == 1) return;
  const int d = std::clamp(*level % 10, 0, 3);
  for (int i = 0; i < 3 * (d + 1); ++i) result[i] = static_cast<float>(out[i]);
}

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalSurfaceFloat(const int32_t* blob, const float* u, const float* v, const int32_t* level,
                                       float* result, int32_t* status) {
  double out[kSurfaceEvalDoubles];
  SgmEvalSurfaceD(blob, *u, *v, *level, out, status);
  if (*status == 1) return;
  for (int i = 0; i < 3 * sgmSurfaceVectorsAt(*level); ++i) result[i] = static_cast<float>(out[i]);
}

// Owner: the geometry store's single-precision front ends.
[[gnu::weak]] void SgmEvalSolidFloat(const int32_t* blob, const float* u, const float* v, const float* w,
                                     const int32_t* level, float* result, int32_t* status) {
  double out[kSolidEvalDoubles];
  SgmEvalSolidD(blob, *u, *v, *w, *level, out, status);
  if (*status > 0) return;
  const int count = std::min(3 * std::max(*level, 0) + 1, 11);
  for (int i = 0; i < 3 * count; ++i) result[i] = static_cast<float>(out[i]);
}

} // extern "C"
