// Solid type evaluators: the tricubic net (a grid of hyperpatch cells), the
// trilinear block and the sweep of a surface point about an axis. Each fills
// an SolidTypeEvalResult (P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw)
// in the blob's own parameters up to the request level.
#include <algorithm>
#include <array>
#include <cmath>

#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

using V3 = std::array<double, 3>;

// The knot interval of the n knots holding t, its start and width; false for
// an interval without width.
bool Interval(int32_t n, const float* knots, double t, int32_t* i, double* start, double* width) {
  const float ts = static_cast<float>(t);
  *i = PARAM_INTERVAL_FIND(&n, knots, &ts);
  if (*i < 1) return false;
  *start = knots[*i - 1];
  *width = double(knots[*i]) - knots[*i - 1];
  return std::fabs(*width) > 1e-20;
}

V3 Load(const double* r) { return {r[0], r[1], r[2]}; }
void Store(const V3& x, double* r) { std::copy(x.begin(), x.end(), r); }
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 Cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 Combine(double a, const V3& x, double b, const V3& y) {
  return {a * x[0] + b * y[0], a * x[1] + b * y[1], a * x[2] + b * y[2]};
}

// The rotation about the axis direction d by the angle of (c, s).
struct Rotation {
  V3 d;
  double c, s;
  V3 Radial(const V3& x) const { return Combine(1, x, -Dot(d, x), d); }
  V3 operator()(const V3& x) const {
    const V3 r = Radial(x);
    const V3 dx = Cross(d, x);
    V3 out;
    for (int i = 0; i < 3; ++i) out[i] = x[i] - r[i] + c * r[i] + s * dx[i];
    return out;
  }
  // The derivative by the angle times dtheta: dtheta (c d x X - s X_r).
  V3 Turn(const V3& x, double dtheta) const {
    return Combine(dtheta * c, Cross(d, x), -dtheta * s, Radial(x));
  }
};

} // namespace

extern "C" {

void SOL_EVAL_TRICUBIC_NET(const int32_t* data, const double* u, const double* v, const double* w,
                           const int32_t* request, double* result, int32_t* status) {
  const int32_t nu = data[0], nv = data[1], nw = data[2];
  const float* uk = BlobReals(data, 3);
  const float* vk = uk + nu;
  const float* wk = vk + nv;
  int32_t iu = 0, iv = 0, iw = 0;
  double u0, v0, w0, du, dv, dw;
  if (!Interval(nu, uk, *u, &iu, &u0, &du) || !Interval(nv, vk, *v, &iv, &v0, &dv) ||
      !Interval(nw, wk, *w, &iw, &w0, &dw)) {
    *status = 1;
    return;
  }
  const int64_t cell = iu + int64_t(nu - 1) * (iv - 1) + int64_t(nu - 1) * (nv - 1) * (iw - 1);
  const int32_t* patch = data + 3 + nu + nv + nw + 192 * (cell - 1);
  HypevlDbl(patch, (*u - u0) / du, (*v - v0) / dv, (*w - w0) / dw, *request, result, status);
  const int32_t level = *request;
  if (level < 1) return;
  // Divisors of Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww, Puvw.
  const double by[10] = {du, dv, dw, du * dv, du * dw, dv * dw, du * du, dv * dv, dw * dw, du * dv * dw};
  const int vectors = level >= 4 ? 10 : 3 * level;
  for (int q = 0; q < vectors; ++q)
    for (int c = 0; c < 3; ++c) result[3 * (q + 1) + c] /= by[q];
}

void SOL_EVAL_TRILINEAR(const int32_t* data, const double* u, const double* v, const double* w,
                        const int32_t* request, double* result, int32_t* status) {
  *status = 0;
  const double a = BlobReal(data, 0), b = BlobReal(data, 1), c = BlobReal(data, 2);
  result[0] = *u * a;
  result[1] = *v * b;
  result[2] = *w * c;
  const int32_t level = *request;
  if (level < 1) return;
  std::fill(result + 3, result + 12, 0.0);
  result[3] = a;
  result[7] = b;
  result[11] = c;
  const int filled = std::min(level, 4) == 4 ? 33 : 3 + 9 * std::min(level, 3);
  std::fill(result + 12, result + filled, 0.0);
}

void SOL_EVAL_TRIPARAM_SWEEP(const int32_t* sweep, const double* surface, const double* wp,
                             const int32_t* request, double* result, int32_t* status) {
  *status = 0;
  const double w = std::clamp(*wp, 0.0, 1.0);
  const V3 A = {BlobReal(sweep, 0), BlobReal(sweep, 1), BlobReal(sweep, 2)};
  const V3 D = {BlobReal(sweep, 3), BlobReal(sweep, 4), BlobReal(sweep, 5)};
  const double theta0 = BlobReal(sweep, 6), dtheta = double(BlobReal(sweep, 7)) - theta0;
  const double theta = theta0 + w * dtheta;
  const Rotation R{D, std::cos(theta), std::sin(theta)};
  // Surface result: P, N, Pu, Pv, Puu, Pvv, Puv.
  const V3 S = Load(surface), Su = Load(surface + 6), Sv = Load(surface + 9);
  const V3 F = Combine(1, A, Dot(D, Combine(1, S, -1, A)), D);
  const V3 H = Combine(1, S, -1, F);
  const V3 DH = Cross(D, H);
  V3 P;
  for (int i = 0; i < 3; ++i) P[i] = F[i] + R.c * H[i] + R.s * DH[i];
  Store(P, result);
  const int32_t level = *request;
  if (level < 1) return;
  Store(R(Su), result + 3);
  Store(R(Sv), result + 6);
  Store(Combine(dtheta * R.c, DH, -dtheta * R.s, H), result + 9);
  if (level < 2) return;
  const V3 Suu = Load(surface + 12), Svv = Load(surface + 15), Suv = Load(surface + 18);
  Store(R(Suv), result + 12);
  Store(R.Turn(Su, dtheta), result + 15);
  Store(R.Turn(Sv, dtheta), result + 18);
  if (level < 3) return;
  Store(R(Suu), result + 21);
  Store(R(Svv), result + 24);
  Store(Combine(-dtheta * dtheta * R.c, H, -dtheta * dtheta * R.s, DH), result + 27);
  if (level < 4) return;
  Store(R.Turn(Suv, dtheta), result + 30);
}

} // extern "C"
