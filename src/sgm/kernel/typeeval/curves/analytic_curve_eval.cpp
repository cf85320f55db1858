// Arc (104), straight line (106) and conic (107) evaluation in the curve's
// local frame; derivatives with respect to the stored parameter.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Evaluates arcs, straight lines and conics as a point followed by up to three derivatives, each
// an x, y, z triple. The parameter t runs linearly from the stored start (t = 0) to the stored end
// (t = 1), so the k-th derivative of an arc or conic carries the k-th power of that range. Orders
// above 3 are cut to 3, and result needs three values for the point and for each derivative asked
// for. Conics share one template for float and double, which builds the curve in standard position
// and rotates it last.
double Real(const int32_t* data, int32_t w) { return BlobReal(data, w); }
template <typename R>
R Real(const int32_t* data, int32_t w) { return static_cast<R>(BlobReal(data, w)); }
template <typename R>
R Pow(R x, int e) { return static_cast<R>(std::pow(x, e)); }

// The conic in the working precision R: the standard-position point with
// its shift and derivatives, rotated.
template <typename R>
void ConicEval(const int32_t* data, R t, int32_t order, R* result, int32_t* status) {
  const int32_t kind = data[0];
  // An unknown kind sets status 1 and leaves result untouched.
  if (kind < 1 || kind > 3) {
    *status = 1;
    return;
  }
  *status = 0;
  const int32_t last = std::min(order, 3);
  // The standard-position point with its shift, then its derivatives.
  R X[4] = {}, Y[4] = {};
  int32_t rotation = 8;
  if (kind == 3) {
    // Chain rule through u = s0 + t * d. With s0 = 1, d = 2, cxx = 1, the other x terms 0 and t =
    // 0.5, u is 2, X[0] is 4, X[1] is 8 and X[2] is 8. The third derivative keeps its initial
    // zero.
    const R s0 = Real<R>(data, 2), d = Real<R>(data, 3) - s0, u = s0 + t * d;
    const R cxx = Real<R>(data, 4), cx = Real<R>(data, 5), cyy = Real<R>(data, 6), cy = Real<R>(data, 7);
    X[0] = Real<R>(data, 8) + u * (cx + cxx * u);
    Y[0] = Real<R>(data, 9) + u * (cy + cyy * u);
    X[1] = d * (cx + 2 * cxx * u);
    Y[1] = d * (cy + 2 * cyy * u);
    X[2] = 2 * cxx * d * d;
    Y[2] = 2 * cyy * d * d;
    // Words 8 and 9 hold the constant terms here, so the rotation pair sits two words later.
    rotation = 10;
  } else {
    const R a = Real<R>(data, 2), b = Real<R>(data, 3), d = Real<R>(data, 5) - Real<R>(data, 4);
    const R phi = Real<R>(data, 4) + t * d, d2 = d * d, d3 = Pow(d, 3);
    if (kind == 1) {
      const R c = std::cos(phi), s = std::sin(phi);
      const R x[4] = {a * c, -a * s * d, -a * c * d2, a * s * d3};
      const R y[4] = {b * s, b * c * d, -b * s * d2, -b * c * d3};
      std::copy(x, x + 4, X);
      std::copy(y, y + 4, Y);
    } else {
      // Secant and tangent grow without bound where cos(phi) nears 0, so the stored range must
      // stay within one branch.
      const R sec = 1 / std::cos(phi), tn = std::tan(phi);
      // Along the transverse axis: the secant; across it: the tangent.
      const R across[4] = {tn, sec * sec * d, 2 * tn * sec * sec * d2,
                           (4 * tn * tn * sec * sec + 2 * Pow(sec, 4)) * d3};
      const R along[4] = {sec, tn * sec * d, (sec * tn * tn + Pow(sec, 3)) * d2,
                          (sec * Pow(tn, 3) + 5 * Pow(sec, 3) * tn) * d3};
      const bool alongX = Real<R>(data, 10) < 0;
      for (int k = 0; k < 4; ++k) {
        X[k] = a * (alongX ? along[k] : across[k]);
        Y[k] = b * (alongX ? across[k] : along[k]);
      }
    }
    X[0] += Real<R>(data, 6);
    Y[0] += Real<R>(data, 7);
  }
  // The shift is already in X[0] and Y[0], so it is rotated too. With c = 0 and sp = 1, (1, 0)
  // goes to (0, -1). The height is constant, so derivatives have z = 0.
  const R c = Real<R>(data, rotation), sp = Real<R>(data, rotation + 1);
  for (int32_t k = 0; k <= last; ++k) {
    result[3 * k] = c * X[k] + sp * Y[k];
    result[3 * k + 1] = c * Y[k] - sp * X[k];
    result[3 * k + 2] = k == 0 ? Real<R>(data, 1) : 0;
  }
}

} // namespace

extern "C" {

void CRV_EVAL_ARC(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status) {
  const double z = Real(data, 0), xc = Real(data, 1), yc = Real(data, 2), r = Real(data, 3);
  const double d = Real(data, 5) - Real(data, 4), phi = Real(data, 4) + *t * d;
  const double c = std::cos(phi), s = std::sin(phi);
  // With r = 2, angles 0 to pi and t = 0.5, the point is (xc, yc + 2) and the first derivative (-2
  // pi, 0).
  const double out[4][2] = {
      {xc + r * c, yc + r * s}, {-r * s * d, r * c * d}, {-r * c * d * d, -r * s * d * d},
      {r * s * std::pow(d, 3), -r * c * std::pow(d, 3)}};
  const int32_t last = std::min(*order, 3);
  for (int32_t k = 0; k <= last; ++k) {
    result[3 * k] = out[k][0];
    result[3 * k + 1] = out[k][1];
    result[3 * k + 2] = k == 0 ? z : 0;
  }
  *status = 0;
}

void CRV_EVAL_STRAIGHT_LINE(const int32_t* data, const double* t, const int32_t* order, double* result,
                            int32_t*) {
  const int32_t last = std::min(*order, 3);
  // From 1 to 4 at t = 0.5 a coordinate is 2.5 with derivative 3. The status argument is not
  // written, so the caller's value stays.
  for (int c = 0; c < 3; ++c) {
    const double a = Real(data, c), d = Real(data, 3 + c) - a;
    result[c] = a + *t * d;
    if (last >= 1) result[3 + c] = d;
    if (last >= 2) result[6 + c] = 0;
    if (last >= 3) result[9 + c] = 0;
  }
}

void CRV_EVAL_CONIC(const int32_t* data, const double* t, const int32_t* order, double* result, int32_t* status) {
  ConicEval<double>(data, *t, *order, result, status);
}

void CRV_CONIC_EVAL_SGL(const int32_t* data, const float* t, const int32_t* level, float* result, int32_t* status) {
  ConicEval<float>(data, *t, *level, result, status);
}

} // extern "C"
