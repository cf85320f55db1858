// Weak stand-ins for services of the type evaluators (owner: the type
// evaluators' curve-to-curve distance module).
#include "sgm/kernel/cubic/seams/type_eval_seams.h"

#include <algorithm>
#include <cmath>

#include "sgm/db/cad_model_deletion.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

double SquaredDistance(const float* q, const float* seg, double t) {
  const int32_t order = 0;
  double p[3];
  HERMITE_EVAL_4(seg, &t, &order, p);
  double s = 0;
  for (int i = 0; i < 3; ++i) s += (q[i] - p[i]) * (q[i] - p[i]);
  return s;
}

} // namespace

// Samples the segment, then narrows the best sample's bracket by golden
// sections: the distance its callers rely on, nothing cleverer.
[[gnu::weak]] void HERMITE_SEG_NEAREST_POINT(const float* q, const float* seg, float* dist, float* nearest,
                                             float* tangent, float* tp) {
  constexpr int kSamples = 64;
  int best = 0;
  double bestD = SquaredDistance(q, seg, 0);
  for (int k = 1; k <= kSamples; ++k) {
    double d = SquaredDistance(q, seg, static_cast<double>(k) / kSamples);
    if (d < bestD) {
      bestD = d;
      best = k;
    }
  }
  double lo = std::max(0, best - 1) / double(kSamples), hi = std::min(kSamples, best + 1) / double(kSamples);
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int it = 0; it < 60; ++it) {
    const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    if (SquaredDistance(q, seg, a) < SquaredDistance(q, seg, b))
      hi = b;
    else
      lo = a;
  }
  double t = (lo + hi) / 2;
  if (SquaredDistance(q, seg, best / double(kSamples)) < SquaredDistance(q, seg, t)) t = best / double(kSamples);
  const int32_t order = 1;
  double p[6];
  HERMITE_EVAL_4(seg, &t, &order, p);
  double s = 0, l = 0;
  for (int i = 0; i < 3; ++i) {
    s += (q[i] - p[i]) * (q[i] - p[i]);
    l += p[3 + i] * p[3 + i];
  }
  l = std::max(std::sqrt(l), 1e-20);
  for (int i = 0; i < 3; ++i) {
    nearest[i] = static_cast<float>(p[i]);
    tangent[i] = static_cast<float>(p[3 + i] / l);
  }
  *dist = static_cast<float>(std::sqrt(s));
  *tp = static_cast<float>(t);
}

// Owner: the type evaluators' face-vertex parameters; the same lookups.
[[gnu::weak]] int32_t SgmSrfVtxCnt(const int32_t* blob, int32_t* count) {
  if (blob == nullptr || count == nullptr) return 1;
  *count = 0;
  if (blob[0] == 1010) {
    int32_t id = 0, status = 0;
    if (SgmBlobGetCadModelId(blob, &id) == 0) return DbGetFaceVertexCount(id, count, &status);
    int32_t tag = 0;
    if (const int32_t st = SgmBlobGetPsTag(blob, &tag); st != 0) return st;
    return SgmPkFaceVertices(tag, count);
  }
  if (blob[0] == 1002 || blob[0] == 1030) {
    FACE_EDGE_COUNT(blob, count);
    return 0;
  }
  *count = 4;
  return 0;
}
