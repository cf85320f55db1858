// A curve resampled into a PieceWiseCubicPolynomialCurve: through the points
// and unit tangents of its tessellation at a hundredth of the model
// tolerance, or through 400 points at equal parameter steps when the
// tessellation needs more.
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/word_pool.h"

extern "C" {

// Works in two steps over one pool block: the sample arrays are filled first, then the cubic
// builder takes them together with the block's tail as scratch. Status is 1 when the block cannot
// be had or an evaluation fails, otherwise what the builder reports. Both exits after the
// allocation free the block.
void CRV_SAMPLE_400(const int32_t* curve, const float* mintol, int32_t* blob, int32_t* status) {
  *status = 0;
  const int32_t report = 0;
  float model = 0.0f;
  if (APP_DB_GET_GEO_TOL(&report, &model) != 0) model = kDefaultGeoTolerance;
  const float tol = 0.01f * model;
  // The room is one more than the 400 points accepted, so a count of 401 shows that the
  // tessellation did not fit.
  constexpr int32_t kRoom = 401, kPoints = 400;
  const int32_t words = 2 * curve[1] + 10000, noZero = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noZero, &index) != 0) {
    *status = 1;
    return;
  }
  float* points = PoolFloats(index);
  float* tangents = points + 3 * kRoom;
  auto* flags = reinterpret_cast<int32_t*>(tangents + 3 * kRoom);
  float* work = reinterpret_cast<float*>(flags + kRoom);
  const float zero = 0.0f, one = 1.0f;
  int32_t n = 0;
  CRV_TESS_RANGE_2(&zero, &one, &tol, curve, &kRoom, points, tangents, &n);
  if (n > kPoints) {
    n = kPoints;
    const int32_t level = 1;
    for (int32_t i = 0; i < kPoints; ++i) {
      // The step is 1/399; the last parameter is set to 1 outright, so rounding in 399 times the
      // step cannot miss the curve's end.
      const float t = i == kPoints - 1 ? 1.0f : static_cast<float>(i) * 0.00250626565f;
      float r[12];
      int32_t st = 0;
      SgmEvalCurveFloat(curve, &t, &level, r, &st);
      if (st == 1) {
        MEM_FREE_WORDS(&index);
        *status = 1;
        return;
      }
      for (int k = 0; k < 3; ++k) {
        points[3 * i + k] = r[k];
        tangents[3 * i + k] = r[3 + k];
      }
    }
  }
  for (int32_t i = 0; i < n; ++i) flags[i] = 1;
  const int32_t mode = 3;
  GEO_BUILD_PW_CUBIC_CURVE(points, &n, &mode, blob, work, reinterpret_cast<int32_t*>(work), status, mintol, flags,
                           tangents, &curve[2]);
  MEM_FREE_WORDS(&index);
}

} // extern "C"
