// Closest distance between two cubic Hermite segments (x, y, z blocks of
// P0, P1, T0, T1): sampling one against the other with the point-to-segment
// Newton search, a descent with a cubic line search, then Newton on the
// closest-point conditions. Also the orientation of a row of closed section
// curves by their start points and tangents. Single precision throughout.
#include <algorithm>
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/param_pair_steps.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Starts from a coarse pair of parameters and refines it: CRV_CRV_DIST_REFINE calls the sampling,
// squares its distance and passes it to CRV_CRV_DIST_NEWTON, which may hand over to
// CRV_CRV_DIST_NEWTON_2. The stages share the caller's outputs (distance, sA, sB, PA, PB); both
// refinements start from the pair found there and write through Best, so a worse trial never
// replaces a better one. The sampling works with the distance itself, the two refinements with its
// square. CRV_END_POINTS stands apart and edits the curve records in place.
struct V {
  float x[3];
  float operator[](int i) const { return x[i]; }
};
V Sub(const float* a, const float* b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Dot(const V& a, const float* b) { return Dot(a.x, b); }
float Dot(const V& a, const V& b) { return Dot(a.x, b.x); }
V Cross(const float* a, const float* b) {
  return {{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}};
}
float Length(const float* a) { return std::sqrt(Dot(a, a)); }
float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }

// A segment's point, first and second derivative at t (clamped to [0, 1]).
struct SegPoint {
  float r[12];
  const float* p() const { return r; }
  const float* d1() const { return r + 3; }
  const float* d2() const { return r + 6; }
};
SegPoint Eval(const float* seg, float t, int32_t order) {
  SegPoint e{};
  HERMITE_CRV_EVAL(seg, &t, &order, e.r);
  return e;
}

// The best evaluation of the two refinement stages.
struct Best {
  float* D;  // squared distance
  float* sA;
  float* sB;
  float* PA;
  float* PB;
  void Record(float q, float s, float t, const SegPoint& a, const SegPoint& b) const {
    // Strictly smaller, so a tie keeps the earlier pair and a NaN is never recorded.
    if (!(q < *D)) return;
    *D = q;
    *sA = s;
    *sB = t;
    std::copy_n(a.p(), 3, PA);
    std::copy_n(b.p(), 3, PB);
  }
};

} // namespace

extern "C" {

// Newton on r . d1 = 0 with r = q - p(t), starting from the middle of the segment. A pass makes at
// most 10 updates, and up to 6 passes run until the offset is perpendicular to the tangent.
void HERMITE_SEG_NEAREST_POINT(const float* q, const float* seg, float* dist, float* nearest, float* tangent,
                               float* tp) {
  float t = 0.5f;
  SegPoint e{};
  for (int pass = 1;; ++pass) {
    // Any value above 1e-8 will do: it lets the first round get past the convergence test.
    float last = 0.1f;
    for (int n = 1;; ++n) {
      e = Eval(seg, t, 2);
      const V r = Sub(q, e.p());
      // Tested after the evaluation, so that e belongs to the final t when the loop ends.
      if (std::fabs(last) < 1e-8f || n == 11) break;
      float den = Dot(r, e.d2()) - Dot(e.d1(), e.d1());
      // Keeps the divisor's sign but not its tiny size: -2e-9 becomes -1e-7.
      if (std::fabs(den) < 1e-7f) den = den >= 0 ? 1e-7f : -1e-7f;
      last = Dot(r, e.d1()) / den;
      t = Clamp01(t - last);
    }
    if (pass == 6) break;
    const float lt = Length(e.d1());
    if (lt < 1e-12f) break;
    // Length of the offset along the unit tangent. With t held at an end it can stay large, and
    // then the pass limit ends the search.
    if (std::fabs(Dot(Sub(e.p(), q), e.d1())) / lt <= 1e-6f) break;
  }
  const V r = Sub(q, e.p());
  *dist = std::sqrt(Dot(r, r));
  const float l = std::max(Length(e.d1()), 1e-20f);
  for (int i = 0; i < 3; ++i) {
    nearest[i] = e.p()[i];
    tangent[i] = e.d1()[i] / l;
  }
  *tp = t;
}

void CRV_CRV_DIST_SAMPLE(const float* a, const float* b, float* dist, float* sA, float* sB, float* PA, float* PB) {
  *dist = 1000000.0f;
  // Elements 2, 6 and 10 are x, y and z of T0, so la and lb are squared start tangent lengths. The
  // segment with the shorter one is sampled, a on a tie, and the other gets the Newton search.
  const float la = a[2] * a[2] + a[6] * a[6] + a[10] * a[10];
  const float lb = b[2] * b[2] + b[6] * b[6] + b[10] * b[10];
  const bool sampleB = la > lb;
  const float* sampled = sampleB ? b : a;
  const float* other = sampleB ? a : b;
  for (int k = 0; k <= 10; ++k) {
    const float s = 0.1f * static_cast<float>(k);
    const SegPoint p = Eval(sampled, s, 0);
    float d, near[3], tangent[3], t;
    HERMITE_SEG_NEAREST_POINT(p.p(), other, &d, near, tangent, &t);
    // Parameters and points are written only when a sample beats the current distance, which
    // starts at 1000000.
    if (!(d < *dist)) continue;
    *dist = d;
    *(sampleB ? sB : sA) = s;
    *(sampleB ? sA : sB) = t;
    std::copy_n(p.p(), 3, sampleB ? PB : PA);
    std::copy_n(near, 3, sampleB ? PA : PB);
  }
}

// Solves d . A' = 0 and d . B' = 0 for d = A(s) - B(t). The walk uses its own s and t; the
// caller's values change only through Best.
void CRV_CRV_DIST_NEWTON_2(const float* a, const float* b, float* D, float* sA, float* sB, float* PA, float* PB,
                           const int32_t* iterations) {
  const Best best{D, sA, sB, PA, PB};
  float s = *sA, t = *sB, gPrev = 0, hPrev = 0;
  for (int32_t it = 1; it <= *iterations; ++it) {
    const SegPoint A = Eval(a, s, 2), B = Eval(b, t, 2);
    const V d = Sub(A.p(), B.p());
    best.Record(Dot(d, d), s, t, A, B);
    const float g = Dot(d, A.d1()), h = Dot(d, B.d1());
    if (std::fabs(g) <= 1e-8f && std::fabs(h) <= 1e-8f) return;
    // Skipped in the first round, when gPrev and hPrev hold no real values yet.
    if (it > 1 && std::fabs(g - gPrev) <= 1e-8f && std::fabs(h - hPrev) <= 1e-8f) return;
    gPrev = g;
    hPrev = h;
    float cs = 0, ct = 0;
    // No Newton step through a singular Jacobian: the best so far stands.
    if (!cubic_detail::PairNewtonStep(d.x, A.d1(), A.d2(), B.d1(), B.d2(), g, h, &cs, &ct)) return;
    const float l = std::sqrt(cs * cs + ct * ct);
    if (l <= 1e-8f) return;
    const float ws = cs / l, wt = ct / l;
    const float lambda = cubic_detail::StepInSquare(s, t, ws, wt, l);
    const float ss = lambda * ws, st2 = lambda * wt;
    if (std::fabs(ss) <= 1e-8f && std::fabs(st2) <= 1e-8f) return;
    const float s1 = Clamp01(s + ss), t1 = Clamp01(t + st2);
    if (std::fabs(s1 - s) <= 1e-8f && std::fabs(t1 - t) <= 1e-8f) return;
    s = s1;
    t = t1;
  }
}

void CRV_CRV_DIST_NEWTON(const float* a, const float* b, float* D, float* sA, float* sB, float* PA, float* PB,
                         const int32_t* iterations) {
  const int32_t n = *iterations;
  if (n < 1) return;
  const Best best{D, sA, sB, PA, PB};
  // 20 iterations give 4 and 6 give 3: the hand-over to Newton waits until k is past this round.
  const int32_t switchAt = n >= 10 ? 4 : n / 2;
  const float D0 = *D;
  float s = *sA, t = *sB, previous = 1e10f, lambda = 0, dS = 0, dT = 0;
  bool restarted = false;
  for (int32_t k = 1; k <= n; ++k) {
    // Snaps to exact 0 and 1, because the edge tests below compare with ==.
    if (s <= 1e-8f) s = 0;
    if (s >= 1) s = 1;
    if (t <= 1e-8f) t = 0;
    if (t >= 1) t = 1;
    float q = 0;
    for (;;) {
      const SegPoint A = Eval(a, s, 2), B = Eval(b, t, 2);
      const float la = Length(A.d1()), lb = Length(B.d1());
      // Sine of the angle between the tangents; a vanishing tangent counts as parallel and also
      // avoids a division by zero.
      const float sine =
          la <= 1e-6f || lb <= 1e-6f ? 0.0f : Length(Cross(A.d1(), B.d1()).x) / (la * lb);
      const V d = Sub(A.p(), B.p());
      q = Dot(d, d);
      best.Record(q, s, t, A, B);
      // When the squared distance is over 10% above the last round's, nine tenths of the last step
      // is undone: with lambda 0.5, s goes back by 0.45 dS.
      if (q > static_cast<float>(1.1f * previous)) {
        lambda *= 0.9f;
        s -= dS * lambda;
        t -= dT * lambda;
        break;
      }
      // The first test must come first, since it keeps a zero q out of the division.
      if (q <= 1e-8f || std::fabs(q - previous) / q <= 1e-8f) return;
      const float gs = 2 * Dot(d, A.d1()), gt = -2 * Dot(d, B.d1());
      float es = -gs, et = -gt;
      // On an edge, drops the part of the descent direction that leaves the unit square, so the
      // search can slide along that edge.
      if ((s == 0 && es < 0) || (s == 1 && es > 0)) es = 0;
      if ((t == 0 && et < 0) || (t == 1 && et > 0)) et = 0;
      const float l = std::sqrt(es * es + et * et);
      // A flat gradient or nearly parallel tangents allow one restart, within the same round k.
      // The shifts differ and stay inside the square: s = t = 0.5 becomes 0.25 and 0.375. This
      // also keeps l = 0 out of the division below.
      if (l <= 1e-4f || sine < 0.01f) {
        if (restarted) return;
        restarted = true;
        s = s >= 0.5f ? s - 0.25f : s + 0.25f;
        t = t >= 0.5f ? t - 0.125f : t + 0.125f;
        continue;
      }
      const float ws = es / l, wt = et / l;
      const float lmax = cubic_detail::StepInSquare(s, t, ws, wt, 1e5f);
      if (lmax == 1e5f) return;
      dS = lmax * ws;
      dT = lmax * wt;
      // Slope of q along (dS, dT) at the start; dq1 is the slope at the full step. The two values
      // and two slopes fix the cubic whose step is lambda, a fraction of (dS, dT).
      const float dq0 = gs * dS + gt * dT;
      const float s1 = Clamp01(s + dS), t1 = Clamp01(t + dT);
      const SegPoint A1 = Eval(a, s1, 2), B1 = Eval(b, t1, 2);
      const V d1 = Sub(A1.p(), B1.p());
      const float q1 = Dot(d1, d1);
      best.Record(q1, s1, t1, A1, B1);
      const float dq1 = 2 * Dot(d1, A1.d1()) * dS - 2 * Dot(d1, B1.d1()) * dT;
      lambda = cubic_detail::CubicLineStep(q, q1, dq0, dq1);
      s += dS * lambda;
      t += dT * lambda;
      break;
    }
    previous = q;
    // The product is zero when either parameter is on an edge, so this hand-over needs an interior
    // pair. Newton then gets a full iteration count of its own.
    if (s * (1 - s) * t * (1 - t) != 0 && k > switchAt) {
      CRV_CRV_DIST_NEWTON_2(a, b, D, sA, sB, PA, PB, iterations);
      return;
    }
  }
  // Without a hand-over in the loop, Newton runs only if q fell below a tenth of its entry value:
  // from 4 to under 0.4.
  if (previous < 0.1f * D0) CRV_CRV_DIST_NEWTON_2(a, b, D, sA, sB, PA, PB, iterations);
}

void CRV_CRV_DIST_REFINE(const float* a, const float* b, float* dist, float* sA, float* sB, float* PA, float* PB) {
  CRV_CRV_DIST_SAMPLE(a, b, dist, sA, sB, PA, PB);
  if (!(*dist > 1e-7f)) return;
  float D = *dist * *dist;
  const int32_t iterations = 20;
  CRV_CRV_DIST_NEWTON(a, b, &D, sA, sB, PA, PB, &iterations);
  *dist = std::sqrt(D);
}

// Records lie one after another, with word 1 as the step to the next. The first curve sets the
// sense, and each later one is compared with its predecessor as already corrected. On a failed
// evaluation, earlier flips remain.
void CRV_END_POINTS(const int32_t* np, int32_t* curves, int32_t* status) {
  const int32_t level = 1;
  const float zero = 0;
  float r[12];
  SgmEvalCurveFloat(curves, &zero, &level, r, status);
  if (*status != 0) return;
  V A{{r[0], r[1], r[2]}}, TA{{r[3], r[4], r[5]}};
  int32_t* curve = curves;
  for (int32_t i = 2; i <= *np; ++i) {
    curve += curve[1];
    SgmEvalCurveFloat(curve, &zero, &level, r, status);
    if (*status != 0) return;
    V B{{r[0], r[1], r[2]}}, TB{{r[3], r[4], r[5]}};
    const V D = Sub(B.x, A.x);
    // Negative when the tangents point to opposite sides of the line joining the start points.
    // With D = (0, 0, 1), TA = (1, 0, 0) and TB = (-1, 0, 0) the products are (0, -1, 0) and (0,
    // 1, 0), giving -1 and a flip. Coinciding start points give 0 and no flip.
    if (Dot(Cross(D.x, TB.x), Cross(D.x, TA.x)) < 0) {
      curve[4] = 1 - curve[4];
      // The flag changes what the curve evaluates to, so the next comparison needs fresh values.
      SgmEvalCurveFloat(curve, &zero, &level, r, status);
      if (*status != 0) return;
      B = {{r[0], r[1], r[2]}};
      TB = {{r[3], r[4], r[5]}};
    }
    A = B;
    TA = TB;
  }
}

} // extern "C"
