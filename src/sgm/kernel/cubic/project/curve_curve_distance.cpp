// Closest points of two curves: a coarse search by point projections, a
// descent in both parameters with a cubic line search, and a Newton solve of
// the closest-point conditions. Squared distances until the very end.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/curve_samples.h"
#include "sgm/kernel/cubic/project/param_pair_steps.h"

using cubic_detail::CurvePoint;
using cubic_detail::Dist2;
using cubic_detail::Dot3;
using cubic_detail::Eval;
using cubic_detail::StepInSquare;

namespace {

// No caller tests the result against the unclamped value, so a step that overshoots simply ends on
// the edge, as 1.03 becomes 1.
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// Overwrites the best pair when e is strictly smaller, so *D can't grow from call to call. The
// negated test also turns away a NaN distance, which would otherwise end every later comparison.
void Keep(float e, float a, float b, const CurvePoint& A, const CurvePoint& B, float* D, float* t1, float* t2,
          float* P1, float* P2) {
  if (!(e < *D)) return;
  *D = e;
  *t1 = a;
  *t2 = b;
  std::copy_n(A.p(), 3, P1);
  std::copy_n(B.p(), 3, P2);
}

bool Closed(const int32_t* curve) {
  return std::sqrt(Dist2(Eval(curve, 0, 0).p(), Eval(curve, 1, 0).p())) <= 1e-4f;
}

// Five points of `from` projected onto `onto`; on <= D, the pair is taken
// with `from`'s parameter in *tf and the projected one in *to.
void ProbeFive(const int32_t* from, const int32_t* onto, float* D, float* tf, float* to, float* Pf, float* Po) {
  // The table costs 101 evaluations of `onto` and then serves all five projections.
  cubic_detail::ProjectionTable table;
  table.Build(onto);
  const bool closed = Closed(from);
  for (int32_t i = 1; i <= 5; ++i) {
    // Parameters 0, 0.25, 0.5, 0.75 and 1. On a closed curve 0 and 1 are the same point, so the
    // ends move to 0.01 and 0.99 and give two distinct probes.
    float t = 0.25f * static_cast<float>(i - 1);
    if (closed && i == 1) t = 0.01f;
    if (closed && i == 5) t = 0.99f;
    const CurvePoint A = Eval(from, t, 0);
    float s = 0, B[3];
    table.Project(A.p(), &s, B);
    const float e = Dist2(A.p(), B);
    if (e <= *D) {
      *D = e;
      *tf = t;
      *to = s;
      std::copy_n(A.p(), 3, Pf);
      std::copy_n(B, 3, Po);
    }
  }
}

} // namespace

extern "C" {

// The second pass swaps the curves and their outputs together, so t1 and P1 still belong to c1. It
// shares D with the first pass and replaces its pair on a smaller or equal distance. If no probe
// comes within the squared distance 1e7, the parameters and points stay unwritten.
void CRV_CRV_CLOSEST_SAMPLED(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                             float* P2) {
  *D = 1e7f;
  ProbeFive(c1, c2, D, t1, t2, P1, P2);
  ProbeFive(c2, c1, D, t2, t1, P2, P1);
}

// Newton's method on F1 = A'.d and F2 = B'.d, with d = A - B; both vanish where d is perpendicular
// to both tangents. It starts from *t1 and *t2 and needs *D to hold their squared distance. The
// iterate (a, b) may move to worse pairs, but the outputs change through Keep alone.
void CRV_PAIR_PARAM_SOLVE(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                          float* P2, const int32_t* n) {
  float a = *t1, b = *t2, F1p = 0, F2p = 0;
  for (int32_t i = 1; i <= *n; ++i) {
    const CurvePoint A = Eval(c1, a, 2), B = Eval(c2, b, 2);
    const float d[3] = {A.p()[0] - B.p()[0], A.p()[1] - B.p()[1], A.p()[2] - B.p()[2]};
    Keep(Dot3(d, d), a, b, A, B, D, t1, t2, P1, P2);
    const float F1 = Dot3(A.d1(), d), F2 = Dot3(B.d1(), d);
    // Residuals that no longer change end the solve. The first pass is exempt because F1p and F2p
    // hold no earlier residual yet.
    if (i > 1 && std::fabs(F1 - F1p) <= 1e-8f && std::fabs(F2 - F2p) <= 1e-8f) return;
    F1p = F1;
    F2p = F2;
    float g = 0, h = 0;
    // A singular Jacobian has no Newton step: the best pair stands.
    if (!cubic_detail::PairNewtonStep(d, A.d1(), A.d2(), B.d1(), B.d2(), F1, F2, &g, &h)) return;
    const float L = std::sqrt(g * g + h * h);
    if (!std::isfinite(L) || L <= 1e-8f) return;
    const float u = g / L, v = h / L;
    // The step is split into a unit direction and a length so that StepInSquare can bound the
    // length without turning the direction.
    const float s = StepInSquare(a, b, u, v, L);
    const float p = u * s, q = v * s;
    if (std::fabs(p) <= 1e-8f && std::fabs(q) <= 1e-8f) return;
    const float na = Clamp01(a + p), nb = Clamp01(b + q);
    // With a = 1 and p > 0, clamping gives a = 1 again. When neither parameter moves, the next
    // pass would evaluate the same pair.
    const bool still = std::fabs(na - a) <= 1e-8f && std::fabs(nb - b) <= 1e-8f;
    a = na;
    b = nb;
    if (still) return;
  }
}

// Descends on E = |A - B|^2 and hands over to CRV_PAIR_PARAM_SOLVE near the minimum. *D, *t1 and
// *t2 must hold a valid pair on entry, and *D is the bar that a better pair has to beat.
void CRV_CRV_CLOSEST_REFINE(const int32_t* c1, const int32_t* c2, float* D, float* t1, float* t2, float* P1,
                            float* P2, const int32_t* n) {
  float a = *t1, b = *t2;
  const float D0 = *D;
  float prev = 1e10f, sa = 0, sb = 0, alpha = 0, E = 0;
  // Number of descent passes before the Newton solve may take over: with n = 20, k is 4 and pass 5
  // is the first that can switch.
  const int32_t k = *n >= 10 ? 4 : *n / 2;
  for (int32_t i = 1; i <= *n; ++i) {
    // Snapping to exactly 0 and 1 is what lets the edge tests below compare with ==.
    if (a <= 1e-8f) a = 0;
    if (a >= 1) a = 1;
    if (b <= 1e-8f) b = 0;
    if (b >= 1) b = 1;
    const CurvePoint A = Eval(c1, a, 2), B = Eval(c2, b, 2);
    E = Dist2(A.p(), B.p());
    Keep(E, a, b, A, B, D, t1, t2, P1, P2);
    // A step may raise E by up to a tenth over the previous pass. The start value 1e10 lets
    // ordinary distances through on the first pass.
    if (E <= 1.1f * prev) {
      // Testing E first keeps the division away from zero.
      if (E <= 1e-16f || std::fabs(E - prev) / E <= 1e-16f) return;
      // With d = X - Y, the derivative of |d|^2 is 2 X'.d in the first parameter and -2 Y'.d in
      // the second.
      auto gradient = [](const CurvePoint& X, const CurvePoint& Y, float* ga, float* gb) {
        const float d[3] = {X.p()[0] - Y.p()[0], X.p()[1] - Y.p()[1], X.p()[2] - Y.p()[2]};
        *ga = 2 * Dot3(X.d1(), d);
        *gb = -2 * Dot3(Y.d1(), d);
      };
      float ga = 0, gb = 0;
      gradient(A, B, &ga, &gb);
      float u = -ga, v = -gb;
      // On an edge, a component pointing out of the square is dropped, so the search slides along
      // that edge instead of stopping.
      if ((a == 0 && u < 0) || (a == 1 && u > 0)) u = 0;
      if ((b == 0 && v < 0) || (b == 1 && v > 0)) v = 0;
      const float len = std::max(std::sqrt(u * u + v * v), 1e-10f);
      u /= len;
      v /= len;
      const float s = StepInSquare(a, b, u, v, 1e5f);
      // A unit direction starting in the unit square meets a side within sqrt(2), so getting the
      // limit 1e5 back means there is no bounded step to take.
      if (s == 1e5f) return;
      sa = u * s;
      sb = v * s;
      const float g0 = ga * sa + gb * sb;
      const CurvePoint A1 = Eval(c1, Clamp01(a + sa), 2), B1 = Eval(c2, Clamp01(b + sb), 2);
      const float E1 = Dist2(A1.p(), B1.p());
      float ga1 = 0, gb1 = 0;
      gradient(A1, B1, &ga1, &gb1);
      const float g1 = ga1 * sa + gb1 * sb;
      // The cubic is fitted to the values and slopes at both ends of the step (sa, sb); alpha is
      // the fraction of that step to take. The far end is used for the fit and isn't offered to
      // Keep.
      alpha = cubic_detail::CubicLineStep(E, E1, g0, g1);
      a += alpha * sa;
      b += alpha * sb;
    } else {
      // Takes back nine tenths of the last move: after alpha = 0.5 and sa = 0.2, a moved by 0.1
      // and now returns by 0.09.
      alpha *= 0.9f;
      a -= alpha * sa;
      b -= alpha * sb;
    }
    // The product is zero when either parameter sits on an edge, where the descent goes on. The
    // solve starts from the best pair in *t1 and *t2, not from a and b.
    if (a * (1 - a) * b * (1 - b) != 0 && i > k) {
      CRV_PAIR_PARAM_SOLVE(c1, c2, D, t1, t2, P1, P2, n);
      return;
    }
    prev = E;
  }
  // Without a handover, Newton runs if the last E fell below a tenth of the starting value: from
  // D0 = 4, 0.3 qualifies and 0.5 doesn't.
  if (E < 0.1f * D0 || *n < 1) CRV_PAIR_PARAM_SOLVE(c1, c2, D, t1, t2, P1, P2, n);
}

// The shorter curve takes the first role, and the outputs are swapped with the curves, so the
// caller's t1 and P1 stay with c1. Pairs already within 1e-7 skip the refinement.
void CRV_CRV_MIN_DISTANCE(const int32_t* c1, const int32_t* c2, float* distance, float* t1, float* t2, float* P1,
                          float* P2) {
  const int32_t limit = 20;
  float D = 0;
  if (cubic_detail::Length(c1) <= cubic_detail::Length(c2)) {
    CRV_CRV_CLOSEST_SAMPLED(c1, c2, &D, t1, t2, P1, P2);
    if (std::sqrt(D) > 1e-7f) CRV_CRV_CLOSEST_REFINE(c1, c2, &D, t1, t2, P1, P2, &limit);
  } else {
    CRV_CRV_CLOSEST_SAMPLED(c2, c1, &D, t2, t1, P2, P1);
    if (std::sqrt(D) > 1e-7f) CRV_CRV_CLOSEST_REFINE(c2, c1, &D, t2, t1, P2, P1, &limit);
  }
  *distance = std::sqrt(D);
}

} // extern "C"
