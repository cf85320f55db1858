// The curve point nearest to a point: 101 distance samples, a bracket about
// the best one, then Brent's minimisation with derivatives. The sampler and
// the minimiser work on any callback of one parameter.
#include <algorithm>
#include <array>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/float_eval_inline.h"

namespace {

constexpr int32_t kSamples = 101;
// Serves both as the distance reported for remote points and as the sampler's starting best, so a
// remote sample can't be chosen by the strict comparison there.
constexpr float kFar = 1e10f;

// The fixed parameter table i x 0.01 (single precision), made once.
constexpr std::array<float, kSamples> kTable = [] {
  std::array<float, kSamples> t{};
  for (int32_t i = 0; i < kSamples; ++i) t[i] = static_cast<float>(i) * 0.01f;
  return t;
}();

// The distance and its slope from a curve point R and derivative R'.
[[gnu::always_inline]] inline void DistanceFrom(const float* p, const float* r, float* f, float* slope) {
  // The slope is (R - p).R' / |R - p|. For R - p = (3, 4, 0) and R' = (1, 0, 0) the distance is 5
  // and the slope 0.6.
  const float dx = r[0] - p[0], dy = r[1] - p[1], dz = r[2] - p[2];
  if (std::fabs(dx) > kFar || std::fabs(dy) > kFar || std::fabs(dz) > kFar) {
    *f = kFar;
    *slope = 0;
    return;
  }
  const float distance = static_cast<float>(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
  *f = distance;
  // On the curve itself the slope would be 0 / 0; zero marks it as a minimum.
  if (std::fabs(distance) <= 1e-20f)
    *slope = 0;
  else
    *slope = static_cast<float>((double(dx) * r[3] + double(dy) * r[4] + double(dz) * r[5]) / distance);
}

// CB_CRV_POINT_DIST's body.
[[gnu::always_inline]] inline void CurveDistance(const float* t, const void* point, const void* curve, float* f,
                                                 float* slope) {
  // Level 1 writes the point and the tangent alone.
  float r[6] = {};
  int32_t status = 0;
  sgmEvalCurveFloat(static_cast<const int32_t*>(curve), *t, 1, r, &status);
  DistanceFrom(static_cast<const float*>(point), r, f, slope);
}

// The sampler's body: samples, when given, are the second context of each
// parameter. The projection passes its own callback in, inline.
template <typename Callback>
inline void Sample(const void* a, const void* b, const float* samples, Callback f, int32_t n, const float* params,
                   float* values, float* slopes, int32_t* index) {
  // *index counts from 1, and 0 means no value was below 1e10. Of equal values the first wins.
  float best = kFar;
  *index = 0;
  for (int32_t i = 0; i < n; ++i) {
    f(&params[i], a, samples ? samples + 6 * i : b, &values[i], &slopes[i]);
    if (values[i] < best) {
      best = values[i];
      *index = i + 1;
    }
  }
  int32_t& k = *index;
  // If the ends are almost equally far, as on a closed curve, the slope picks the end to search
  // from. A distance rising from the start means the minimum lies behind it, so k moves to the
  // last sample; one falling at the last sample moves k to the first. Values of 5.000 and 5.004
  // pass, as 0.004 is within 0.005.
  if ((k == 1 || k == n) && std::fabs(values[0] - values[n - 1]) <= 0.001f * std::fabs(values[k - 1])) {
    if (k == 1 && slopes[0] > 0) k = n;
    if (k == n && slopes[n - 1] < 0) k = 1;
  }
}

// Plain and ForceEnds use the fixed table, Samples the caller's. ForceEnds differs from Plain at
// an end whose slope points inward: it runs the minimiser even if the last probe found nothing
// nearer.
enum class Entry { Plain, Samples, ForceEnds };

// Picks the best sample, brackets the minimum around it and refines with BRENT_MIN. The end cases
// return exactly 0 or 1, so a caller's table must run from 0 to 1.
void Project(Entry entry, const float* p, const int32_t* curve, int32_t n, const float* params,
             const float* samples, float* t, float* q) {
  const float* table = kTable.data();
  float values[kSamples], slopes[kSamples];
  int32_t k = 0;
  const float* tp = table;
  if (entry == Entry::Samples) {
    // The value and slope arrays hold 101 entries, so later samples are ignored. At least two are
    // needed, since the end brackets read a neighbour.
    n = std::min(n, kSamples);
    tp = params;
    SAMPLE_MIN_X(p, &n, params, samples, CB_CRV_POINT_DIST_X, values, slopes, &k);
  } else {
    // SAMPLE_MIN with CB_CRV_POINT_DIST: the callbacks' evaluations first,
    // which do not depend on one another, then their distances in order.
    n = kSamples;
    float records[6 * kSamples];
    for (int32_t i = 0; i < kSamples; ++i) {
      float* r = records + 6 * i;
      int32_t status = 0;
      sgmEvalCurveFloat(curve, table[i], 1, r, &status);
      // A failed evaluation writes nothing: the callback's record is zero.
      if (status == 1)
        for (int c = 0; c < 6; ++c) r[c] = 0;
    }
    // Ignores the parameter: the second context is already the record evaluated for it.
    const auto distance = [](const float*, const void* a, const void* record, float* f, float* slope) {
      DistanceFrom(static_cast<const float*>(a), static_cast<const float*>(record), f, slope);
    };
    Sample(p, nullptr, records, distance, n, table, values, slopes, &k);
  }
  auto probe = [&](float at) {
    float f = 0, s = 0;
    CB_CRV_POINT_DIST(&at, p, curve, &f, &s);
    return f;
  };
  // The bracket; refine false keeps the end parameter found.
  float lo = 0, mid = 0, hi = 0, result = 0;
  bool refine = true;
  if (k == 0) {
    // No sample nearer than 1e10: the start.
    refine = false;
    result = 0;
  } else if (k > 1 && k < n) {
    // k counts from 1, so tp[k - 1] is the best sample and its neighbours close the bracket: k =
    // 31 gives about 0.29, 0.30 and 0.31.
    lo = tp[k - 2], mid = tp[k - 1], hi = tp[k];
  } else if (k == 1) {
    const float h = tp[1] - tp[0];
    result = 0;
    // A distance that doesn't fall when leaving the start makes the start itself the answer. The
    // negated test sends a NaN slope the same way.
    if (!(slopes[0] < 0)) {
      refine = false;
    } else if (probe(0.5f * h) < values[0]) {
      lo = 0, mid = 0.5f * h, hi = h;
    } else {
      // The midpoint was no nearer, so the minimum lies very close to the start. With h = 0.01 the
      // next probe is at 0.0001; if that is no nearer either, 0 stands unless the entry is
      // ForceEnds.
      lo = 0, mid = 0.01f * h, hi = 0.5f * h;
      refine = probe(mid) < values[0] || entry == Entry::ForceEnds;
    }
  } else {
    const float h = tp[n - 1] - tp[n - 2];
    result = 1;
    if (!(slopes[n - 1] > 0)) {
      refine = false;
    } else if (probe(1 - 0.5f * h) < values[n - 1]) {
      lo = 1 - h, mid = 1 - 0.5f * h, hi = 1;
    } else {
      // Mirrors the start case, but the inner point is a tenth of the step from the end, not a
      // hundredth: 0.999 for h = 0.01.
      lo = 1 - 0.5f * h, mid = 1 - 0.1f * h, hi = 1;
      refine = probe(mid) < values[n - 1] || entry == Entry::ForceEnds;
    }
  }
  if (refine) {
    const float tol = 1e-6f;
    float fmin = 0;
    int32_t status = 0;
    // The status isn't consulted: if the iterations run out, the best parameter found so far is
    // used.
    BRENT_MIN(p, curve, &lo, &mid, &hi, CB_CRV_POINT_DIST, &tol, &result, &fmin, &status);
  }
  *t = result;
  int32_t status = 0;
  // Evaluating again at the final parameter makes q the point that belongs to *t.
  sgmEvalCurveFloat(curve, *t, 0, q, &status);
}

} // namespace

extern "C" {

void CB_CRV_POINT_DIST(const float* t, const void* point, const void* curve, float* f, float* slope) {
  CurveDistance(t, point, curve, f, slope);
}

void CB_CRV_POINT_DIST_X(const float* /*t*/, const void* point, const void* sample, float* f, float* slope) {
  float r[6];
  std::copy_n(static_cast<const float*>(sample), 6, r);
  DistanceFrom(static_cast<const float*>(point), r, f, slope);
}

void SAMPLE_MIN(const void* a, const void* b, MinCallback f, const int32_t* n, const float* params, float* values,
                float* slopes, int32_t* index) {
  Sample(a, b, nullptr, f, *n, params, values, slopes, index);
}

void SAMPLE_MIN_X(const void* a, const int32_t* n, const float* params, const float* samples, MinCallback f,
                  float* values, float* slopes, int32_t* index) {
  Sample(a, nullptr, samples, f, *n, params, values, slopes, index);
}

// Keeps a bracket [a, b] with x the best point, w the second best and v the one before; d is the
// current step and e the one before it. *bx must lie between *ax and *cx, which may come in either
// order. *status is 0 on convergence and 1 after 100 passes; *xmin holds the best point either
// way.
void BRENT_MIN(const void* ctxA, const void* ctxB, const float* ax, const float* bx, const float* cx, MinCallback f,
               const float* tolp, float* xmin, float* fmin, int32_t* status) {
  const double tol = *tolp;
  double a = std::min(*ax, *cx), b = std::max(*ax, *cx);
  double x = *bx, w = x, v = x;
  float fx, dx;
  {
    const float at = static_cast<float>(x);
    f(&at, ctxA, ctxB, &fx, &dx);
  }
  float fw = fx, fv = fx, dw = dx, dv = dx;
  double d = 0, e = 0;
  *status = 1;
  for (int iter = 0; iter < 100; ++iter) {
    const double xm = 0.5 * (a + b);
    // The added 1e-10 keeps the tolerance above zero when x is 0.
    const double tol1 = tol * std::fabs(x) + 1e-10, tol2 = 2 * tol1;
    // True once both ends of the bracket are within tol2 of x.
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      *status = 0;
      break;
    }
    bool bisect = true;
    // With e = 0 the first pass bisects, since there is no second point for a secant yet.
    if (std::fabs(e) > tol1) {
      // The default step leads out of the bracket, so it fails the checks below when two slopes
      // are equal and no secant exists. For x = 0.4 with slope 0.2 and w = 0.6 with slope 0.6, d1
      // is -0.1 and the trial point 0.3.
      double d1 = 2 * (b - a), d2 = d1;
      if (dw != dx) d1 = (w - x) * dx / (dx - dw);
      if (dv != dx) d2 = (v - x) * dx / (dx - dv);
      const double u1 = x + d1, u2 = x + d2;
      // A secant step counts if it lands strictly inside the bracket and doesn't go uphill.
      const bool ok1 = (a - u1) * (u1 - b) > 0 && dx * d1 <= 0;
      const bool ok2 = (a - u2) * (u2 - b) > 0 && dx * d2 <= 0;
      const double olde = e;
      e = d;
      if (ok1 || ok2) {
        if (ok1 && ok2)
          d = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
        else
          d = ok1 ? d1 : d2;
        // Steps must at least halve every second pass; otherwise the bisection below takes over,
        // which keeps the search from creeping.
        if (std::fabs(d) <= std::fabs(0.5 * olde)) {
          const double u = x + d;
          // Too close to an end, the trial becomes a minimal step from x towards the midpoint.
          if (u - a < tol2 || b - u < tol2) d = xm >= x ? tol1 : -tol1;
          bisect = false;
        }
      }
    }
    if (bisect) {
      // The sign of the slope tells which side holds the minimum: with a = 0.2, x = 0.4 and a
      // rising distance, e is -0.2 and the trial point 0.3.
      e = dx >= 0 ? a - x : b - x;
      d = 0.5 * e;
    }
    double u;
    float fu, du;
    if (std::fabs(d) >= tol1) {
      u = x + d;
      const float at = static_cast<float>(u);
      f(&at, ctxA, ctxB, &fu, &du);
    } else {
      // Steps shorter than tol1 are lengthened to it, as closer points can't be told apart
      // reliably. If even this step increases the distance, x is the minimum.
      u = d >= 0 ? x + tol1 : x - tol1;
      const float at = static_cast<float>(u);
      f(&at, ctxA, ctxB, &fu, &du);
      if (fu > fx) {
        *status = 0;
        break;
      }
    }
    if (fu <= fx) {
      if (u >= x)
        a = x;
      else
        b = x;
      // The order matters: each line saves the old value before the next overwrites it.
      v = w, fv = fw, dv = dw;
      w = x, fw = fx, dw = dx;
      x = u, fx = fu, dx = du;
    } else {
      if (u < x)
        a = u;
      else
        b = u;
      // While w or v still coincides with x or with each other, it carries no information of its
      // own and is replaced even by a worse point.
      if (fu <= fw || w == x) {
        v = w, fv = fw, dv = dw;
        w = u, fw = fu, dw = du;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu, dv = du;
      }
    }
  }
  *xmin = static_cast<float>(x);
  *fmin = fx;
}

void CRV_PROJECT_POINT(const float* p, const int32_t* curve, float* t, float* q) {
  Project(Entry::Plain, p, curve, kSamples, nullptr, nullptr, t, q);
}

// samples holds six floats per parameter, point then derivative, and must match params and the
// curve, which is still evaluated during refinement.
void CRV_PROJECT_POINT_B(const float* p, const int32_t* curve, const int32_t* n, const float* params,
                         const float* samples, float* t, float* q) {
  Project(Entry::Samples, p, curve, *n, params, samples, t, q);
}

void CRV_PROJECT_POINT_C(const float* p, const int32_t* curve, float* t, float* q) {
  Project(Entry::ForceEnds, p, curve, kSamples, nullptr, nullptr, t, q);
}

} // extern "C"
