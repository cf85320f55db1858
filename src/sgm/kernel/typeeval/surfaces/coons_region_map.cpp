// The Coons map of a simply trimmed surface's region block: the surface's
// own (p, q) to its parent's (u, v), in double precision with first, mixed
// and second derivatives, and in single precision for the point alone.
#include <cmath>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// The segment (1-based) of a boundary curve with n segments and its local
// parameter at s; h the length of that segment's interval, 0 when it is not
// longer than eps.
struct Local {
  int32_t seg;
  double tau, h;
};

Local Locate(int32_t n, const float* breaks, double s, double eps) {
  const int32_t nb = n + 1;
  const float sf = static_cast<float>(s);
  int32_t k = PARAM_INTERVAL_FIND(&nb, breaks, &sf);
  if (k < 1) k = 1;
  // breaks[k - 1] is the interval's start.
  auto span = [&](int32_t seg) {
    const double h = double(breaks[seg]) - breaks[seg - 1];
    return std::fabs(h) > eps ? Local{seg, (s - breaks[seg - 1]) / h, h} : Local{seg, 0, 0};
  };
  const Local at = span(k);
  if (at.h != 0) return at;
  if (n == 1) return {1, 0, 0};
  return span(k == 1 ? 2 : k - 1);
}

const float* Breaks(const int32_t* curve) { return reinterpret_cast<const float*>(curve + 1); }
const float* Segment(const int32_t* curve, int32_t seg) { return Breaks(curve) + curve[0] + 1 + 8 * (seg - 1); }
const int32_t* NextCurve(const int32_t* curve) { return curve + 1 + (curve[0] + 1) + 8 * curve[0]; }

// One boundary curve of the block at s: its (u, v), first and second
// derivatives; segments extrapolate outside their breaks.
void BoundaryCurve(const int32_t* curve, double s, double value[2], double d1[2], double d2[2]) {
  const Local at = Locate(curve[0], Breaks(curve), s, 1e-12);
  const double sigma = at.h != 0 ? at.h : 1;
  const int32_t two = 2, level = 2;
  double r[6];
  HERMITE_EVAL(&two, Segment(curve, at.seg), &at.tau, &level, r);
  for (int c = 0; c < 2; ++c) {
    value[c] = r[c];
    d1[c] = r[2 + c] / sigma;
    d2[c] = r[4 + c] / (sigma * sigma);
  }
}

} // namespace

extern "C" {

void SIMPLY_TRIMMED_UV_MAP_D(const int32_t* block, const double* pp, const double* qp, const int32_t* order,
                             double* result, int32_t* status) {
  *status = 0;
  const double p = *pp, q = *qp;
  double C[4][2], D1[4][2], D2[4][2];
  const int32_t* at = block + 1;
  for (int c = 0; c < 4; ++c, at = NextCurve(at)) BoundaryCurve(at, c % 2 == 0 ? q : p, C[c], D1[c], D2[c]);
  const float* K = reinterpret_cast<const float*>(at);
  for (int x = 0; x < 2; ++x) {
    const double c1 = C[0][x], c2 = C[1][x], c3 = C[2][x], c4 = C[3][x];
    const double k1 = K[x], k2 = K[2 + x], k3 = K[4 + x], k4 = K[6 + x];
    result[x] = (1 - p) * c1 + p * c3 + (1 - q) * c4 + q * c2 - (1 - p) * (1 - q) * k1 - (1 - p) * q * k2 -
                p * q * k3 - p * (1 - q) * k4;
    if (*order == 0) continue;
    const double c1q = D1[0][x], c2p = D1[1][x], c3q = D1[2][x], c4p = D1[3][x];
    result[4 + x] = c3 - c1 + (1 - q) * c4p + q * c2p + (1 - q) * k1 + q * k2 - q * k3 - (1 - q) * k4;
    result[6 + x] = (1 - p) * c1q + p * c3q + c2 - c4 + (1 - p) * k1 - (1 - p) * k2 - p * k3 + p * k4;
    result[2 + x] = c3q - c1q + c2p - c4p - k1 + k2 - k3 + k4;
    if (*order < 2) continue;
    result[8 + x] = (1 - q) * D2[3][x] + q * D2[1][x];
    result[10 + x] = (1 - p) * D2[0][x] + p * D2[2][x];
  }
}

void SIMPLY_TRIMMED_UV_MAP(const int32_t* block, const float* up, const float* vp, const int32_t*, float* result,
                           int32_t* status) {
  *status = 0;
  const float u = *up, v = *vp;
  float C[4][2];
  const int32_t* at = block + 1;
  for (int c = 0; c < 4; ++c, at = NextCurve(at)) {
    const Local l = Locate(at[0], Breaks(at), c % 2 == 0 ? v : u, 1e-9);
    const float tau = static_cast<float>(l.tau);
    const int32_t two = 2, level = 0;
    float r[2];
    HERMITE_CRV_EVAL_1(&two, Segment(at, l.seg), &tau, &level, r);
    C[c][0] = r[0];
    C[c][1] = r[1];
  }
  const float* K = reinterpret_cast<const float*>(at);
  for (int x = 0; x < 2; ++x)
    result[x] = (1 - u) * C[0][x] + u * C[2][x] + (1 - v) * C[3][x] + v * C[1][x] - (1 - u) * (1 - v) * K[x] -
                (1 - u) * v * K[2 + x] - u * v * K[4 + x] - u * (1 - v) * K[6 + x];
}

} // extern "C"
