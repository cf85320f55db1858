// Nearest point of a curve in double precision: 101 samples of the squared
// distance, a bracket from the best one (narrowed by probes at the ends), and
// Brent's refinement with derivatives.
#include <algorithm>
#include <cmath>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

// Projects a point onto a curve over the parameter range 0 to 1. CRV_PROJECT_POINT_D drives the
// work: CRV_SAMPLE_MIN_D fills the values and slopes and returns a 1-based best index, from which
// a bracket is built for CRV_BRACKET_MIN_D. If an end of the range already is the answer, the
// refinement is skipped. Both helpers reach the distance through a callback with two opaque
// pointers, here the point and then the curve, and that order must match CB_CRV_POINT_DIST_D.
constexpr int32_t kSamples = 101;
// Must equal 1 / (kSamples - 1), since the bracket is computed from it and not from the sampled
// parameters.
constexpr double kStep = 0.01;

double Objective(CRV_OBJECTIVE_D objective, const void* c1, const void* c2, double x, double* g) {
  double f = 0, d = 0;
  objective(&x, c1, c2, &f, &d);
  if (g != nullptr) *g = d;
  return f;
}

} // namespace

extern "C" {

void CB_CRV_POINT_DIST_D(const double* t, const void* p, const void* curve, double* f, double* g) {
  const double* P = static_cast<const double*>(p);
  double r[12] = {};
  int32_t status = 0;
  SgmEvalCurveD(static_cast<const int32_t*>(curve), *t, 1, r, &status);
  const double dx = r[0] - P[0], dy = r[1] - P[1], dz = r[2] - P[2];
  *f = dx * dx + dy * dy + dz * dz;
  *g = 2 * (r[3] * dx + r[4] * dy + r[5] * dz);
}

void CRV_SAMPLE_MIN_D(const void* c1, const void* c2, const double* t0, const double* t1, CRV_OBJECTIVE_D objective,
                      const int32_t* n, double* f, double* g, int32_t* best) {
  *best = 0;
  const int32_t count = *n;
  // Needs at least two samples.
  const double h = (*t1 - *t0) / (count - 1);
  double m = 1e10;
  for (int32_t i = 1; i <= count; ++i) {
    double t = *t0 + h * (i - 1);
    objective(&t, c1, c2, &f[i - 1], &g[i - 1]);
    if (f[i - 1] < m) {
      m = f[i - 1];
      *best = i;
    }
  }
  // Every value 1e10 or more (a point very far away): the smallest still
  // names the region, so that a caller always gets a sample.
  if (*best == 0) *best = static_cast<int32_t>(std::min_element(f, f + count) - f) + 1;
  if (*best != 1 && *best != count) return;
  // Both ends equally good (a closed curve): take the one the function falls
  // away from.
  if (std::fabs(f[0] - f[count - 1]) <= 0.001 * std::fabs(f[*best - 1])) {
    // A rise away from the start moves the choice to the end; a fall towards the end moves it
    // back. When both hold, the seam itself is the minimum and 1 stands.
    if (*best == 1 && g[0] > 0) *best = count;
    if (*best == count && g[count - 1] < 0) *best = 1;
  }
}

// b is the starting guess between a and c, which may come in either order. x is the best point so
// far, w the second best and v an earlier one. After 100 rounds status is 1, with the best point
// still returned.
void CRV_BRACKET_MIN_D(const void* c1, const void* c2, const double* a, const double* b, const double* c,
                       CRV_OBJECTIVE_D objective, const double* tolp, double* xmin, double* fmin, int32_t* status) {
  const double zeps = static_cast<double>(1e-10f), tol = static_cast<double>(static_cast<float>(*tolp));
  *status = 0;
  double lo = std::min(*a, *c), hi = std::max(*a, *c);
  double x = *b, w = x, v = x;
  double dx = 0;
  double fx = Objective(objective, c1, c2, x, &dx);
  double fw = fx, fv = fx, dw = dx, dv = dx;
  double d = 0, e = 0;
  for (int it = 0; it < 100; ++it) {
    const double xm = 0.5 * (lo + hi);
    // zeps keeps the tolerance above zero when x is 0.
    const double tol1 = tol * std::fabs(x) + zeps, tol2 = 2 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (hi - lo)) {
      *xmin = x;
      *fmin = fx;
      return;
    }
    bool bisect = true;
    if (std::fabs(e) > tol1) {
      double d1 = 2 * (hi - lo), d2 = d1;
      // Secant step to where the slope would vanish. With x = 0.5, dx = 1, w = 0.4 and dw = -1, d1
      // = -0.1 * 1 / 2 = -0.05, so the trial is 0.45.
      if (dw != dx) d1 = (w - x) * dx / (dx - dw);
      if (dv != dx) d2 = (v - x) * dx / (dx - dv);
      const double u1 = x + d1, u2 = x + d2;
      // A step counts only if it lands strictly inside the bracket and does not go uphill by the
      // slope at x.
      const bool ok1 = (lo - u1) * (u1 - hi) > 0 && dx * d1 <= 0;
      const bool ok2 = (lo - u2) * (u2 - hi) > 0 && dx * d2 <= 0;
      const double olde = e;
      e = d;
      if (ok1 || ok2) {
        if (ok1 && ok2)
          d = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
        else
          d = ok1 ? d1 : d2;
        // Requiring at most half the step before last makes the steps shrink; otherwise the
        // bracket is bisected.
        if (std::fabs(d) <= std::fabs(0.5 * olde)) {
          bisect = false;
          const double u = x + d;
          if (u - lo < tol2 || hi - u < tol2) d = xm - x >= 0 ? tol1 : -tol1;
        }
      }
    }
    if (bisect) {
      // The sign of the slope picks the half in which the function falls.
      e = dx >= 0 ? lo - x : hi - x;
      d = 0.5 * e;
    }
    double u = 0, fu = 0, du = 0;
    if (std::fabs(d) >= tol1) {
      u = x + d;
      fu = Objective(objective, c1, c2, u, &du);
    } else {
      // Moves by at least tol1, as closer points tell nothing new. If even this smallest downhill
      // move raises the value, x is the minimum.
      u = d >= 0 ? x + tol1 : x - tol1;
      fu = Objective(objective, c1, c2, u, &du);
      if (fu > fx) {
        *xmin = x;
        *fmin = fx;
        return;
      }
    }
    // The new point is the best: the old x becomes a bracket end, and the history shifts down by
    // one.
    if (fu <= fx) {
      if (u >= x)
        lo = x;
      else
        hi = x;
      v = w, fv = fw, dv = dw;
      w = x, fw = fx, dw = dx;
      x = u, fx = fu, dx = du;
    } else {
      if (u < x)
        lo = u;
      else
        hi = u;
      // u was worse than x, so it only narrows the bracket and may replace w or v.
      if (fu <= fw || w == x) {
        v = w, fv = fw, dv = dw;
        w = u, fw = fu, dw = du;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu, dv = du;
      }
    }
  }
  *status = 1;
  *xmin = x;
  *fmin = fx;
}

void CRV_PROJECT_POINT_D(const double* p, const int32_t* curve, double* t, double* q) {
  double f[kSamples], g[kSamples];
  const double t0 = 0, t1 = 1;
  const int32_t n = kSamples;
  int32_t best = 0;
  CRV_SAMPLE_MIN_D(p, curve, &t0, &t1, CB_CRV_POINT_DIST_D, &n, f, g, &best);
  const auto probe = [&](double x) { return Objective(CB_CRV_POINT_DIST_D, p, curve, x, nullptr); };
  double a = 0, b = 0, c = 0;
  bool refine = true;
  // At an end sample, a minimum inside the range needs a slope falling inwards and a probe below
  // the end value, tried at half a step and then at a tenth.
  if (best == 1) {
    // A NaN slope points out of the range as well.
    if (!(g[0] < 0)) {
      *t = 0;
      refine = false;
    } else if (f[0] > probe(0.5 * kStep)) {
      a = 0, b = 0.5 * kStep, c = kStep;
    } else if (f[0] > probe(0.1 * kStep)) {
      a = 0, b = 0.1 * kStep, c = 0.5 * kStep;
    } else {
      *t = 0;
      refine = false;
    }
  } else if (best == kSamples) {
    if (!(g[kSamples - 1] > 0)) {
      *t = 1;
      refine = false;
    } else if (f[kSamples - 1] > probe(0.995)) {
      a = 0.99, b = 0.995, c = 1;
    } else if (f[kSamples - 1] > probe(0.999)) {
      a = 0.995, b = 0.999, c = 1;
    } else {
      *t = 1;
      refine = false;
    }
  } else {
    // best counts from 1: sample 38 gives b = 0.37 between 0.36 and 0.38.
    b = (best - 1) * kStep;
    a = b - kStep, c = b + kStep;
  }
  if (refine) {
    const double tol = 1e-9;
    double fmin = 0;
    int32_t status = 0;
    CRV_BRACKET_MIN_D(p, curve, &a, &b, &c, CB_CRV_POINT_DIST_D, &tol, t, &fmin, &status);
  }
  double r[12] = {};
  int32_t status = 0;
  SgmEvalCurveD(curve, *t, 0, r, &status);
  q[0] = r[0], q[1] = r[1], q[2] = r[2];
}

} // extern "C"
