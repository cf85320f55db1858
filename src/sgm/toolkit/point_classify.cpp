// Where a parameter point lies on a face, and the surface parameters of the
// points of a curve that lies on a surface.
#include <cmath>

#include "db/pref/preferences.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "utilities/output/message_display.h"
#include "utilities/product/product_identity.h"

namespace {

constexpr int32_t kKernelFace = 1010;
constexpr int32_t kCurvePointFailed = 38000450;
constexpr int32_t kCurvePointOffSurface = 38000454;
constexpr int32_t kMatchTolerancePref = 303;

// Reduces each test to 0 inside, 1 on the boundary or -1 outside. The type word sends a face to
// the kernel or to the trim test; a blob that is not a face is tested against the unit parameter
// square.
int32_t Classify(const int32_t* blob, double u, double v, int32_t* result) {
  if (SgmBlobIsFace(blob) == 1) {
    int32_t code = 0;
    if (blob[0] == kKernelFace) {
      // A kernel that cannot answer must not read as an outside point to a
      // caller that checks the status.
      if (const int32_t st = EdsPsFacePointClassify(blob, &u, &v, &code); st != 0) {
        *result = -1;
        SGM_TRACE(kSgmTraceStatusOut, st);
        return st;
      }
    } else {
      TRIM_UV_INSIDE_X(blob, &u, &v, &code);
    }
    *result = code == 0 ? 0 : code == -10 ? 1 : -1;
    return 0;
  }
  // The border is a band reaching 1e-4 to either side: with v = 0.5, u = 1.00005 gives 1, u =
  // 1.0002 gives -1 and u = 0.5 gives 0.
  if (u < -1e-4 || u > 1.0001 || v < -1e-4 || v > 1.0001)
    *result = -1;
  else if (1e-4 < u && u < 0.9999 && 1e-4 < v && v < 0.9999)
    *result = 0;
  else
    *result = 1;
  return 0;
}

} // namespace

int32_t PtClassify(const int32_t* blob, double u, double v, int32_t* result) { return Classify(blob, u, v, result); }

int32_t PtClassifyX(const int32_t* blob, double u, double v, const void*, int32_t* result) {
  return Classify(blob, u, v, result);
}

int32_t SgmGetMatchingCoordsForSurf(const int32_t* curve, const int32_t* surface, int32_t n, const float* t,
                                    float* uv) {
  float tol = 0;
  if (DbFGetPreference(kMatchTolerancePref, nullptr, nullptr, &tol, nullptr) != 0) tol = 1e-4f;
  const bool face = SgmBlobIsFace(surface) == 1;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t level = 0;
    float q[12] = {};
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &t[i], &level, q, &status);
    // Pairs before i are already written; pair i and the later ones stay untouched.
    if (status != 0) return kCurvePointFailed;
    float* u = &uv[2 * i];
    float* v = &uv[2 * i + 1];
    *u = -1, *v = -1;
    float r[12] = {};
    SRF_PROJECT_POINT_R(q, surface, u, v, r);
    const double dx = r[0] - q[0], dy = r[1] - q[1], dz = r[2] - q[2];
    const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    // A point off the surface is only reported, and not in production code; its projected
    // parameters are still used and the loop goes on.
    if (d > tol && DbIsProductionCode() == 0) {
      const int32_t noInts[1] = {0};
      const float noReals[1] = {0};
      msgtoformc(kCurvePointOffSurface, 2, 38000000, noInts, noReals, 0, nullptr);
    }
    // On a face the projected parameters give way to those of the nearest boundary point, even
    // when they lie well inside.
    if (face) {
      float bu = 0, bv = 0, bt = 0;
      int32_t loop = 0, seg = 0;
      SRF_NEAREST_BOUNDARY_R(surface, u, v, &bu, &bv, &bt, &loop, &seg);
      *u = bu, *v = bv;
    }
  }
  return 0;
}
