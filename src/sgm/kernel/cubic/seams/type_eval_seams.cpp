// Weak stand-ins for services of the type evaluators (owner: the type
// evaluators' curve-to-curve distance module).
#include "sgm/kernel/cubic/seams/type_eval_seams.h"

#include <algorithm>
#include <cmath>

#include "sgm/db/kernel_blob_access.h"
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

// Owner: the type evaluators' kernel-face bindings. What a failed kernel
// step gives: the query point itself, no edge.
[[gnu::weak]] void SGM_PS_CLPTTB(const int32_t*, const double* u, const double* v, double* bu, double* bv,
                                 double* t, int32_t* loop, int32_t* edge) {
  *bu = *u;
  *bv = *v;
  *t = -1;
  *loop = 0;
  *edge = 0;
}

// Owner: the type evaluators' kernel-face bindings, which answer through the
// same store query.
[[gnu::weak]] int32_t SGM_BLOB_NUM_LOOPS(const int32_t* blob) { return SgmBlobGetNumLoops(blob); }

// Owner: the type evaluators' kernel-face bindings. Without them the face's
// vertices cannot be read: nothing is written.
[[gnu::weak]] void EXT_SGM_PS_SRF_VTX(const int32_t*, const int32_t*, double*) {}
