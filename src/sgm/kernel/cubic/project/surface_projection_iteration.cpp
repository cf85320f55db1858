// The iteration of the surface point projection: Gauss-Newton steps in the
// tangent plane, accelerated by a secant rule, checked against a chord-and-
// curvature estimate while they oscillate, bounded, wrapped across seams and
// kept in the unit square; at a square's edge where the step along it has
// vanished, the point is projected along that edge instead.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/surface_projection.h"

namespace srf_projection {

namespace {

// Counts evaluations as well as steps: the first iteration uses the result the caller supplies,
// the later ones evaluate for themselves.
constexpr int32_t kMaxIterations = 51;
constexpr int32_t kMaxEdgePasses = 31;
// Half the parameter span over which SRF_PROJECT_STEP takes its chord.
constexpr double kEstimateOffset = 1e-4;

double Length(const double* a) { return std::sqrt(sgmDot(a, a)); }

// Stands in for a failed evaluation with the plane z = 0 at (0.5, 0.5, 0): unit tangents along x
// and y and the normal along z, so the step formulas still have nonzero lengths to divide by.
void Substitute(double* r) {
  static constexpr double kSubstitute[12] = {0.5, 0.5, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0};
  std::memcpy(r, kSubstitute, sizeof kSubstitute);
}

double Clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

// The edge code of (u, v) when the last step left a parameter on an edge of
// the square where it was (the step pointed out of the square): 1 and -1 for
// u = 0 and u = 1, 2 and -2 for v = 0 and v = 1; 0 at a corner or away from
// the edges.
int32_t EdgeCode(double u, double v, bool stillU, bool stillV) {
  // Exact comparison with 0 and 1 works because Clamp01 returns exactly these values at the edges.
  const int32_t cu = stillU ? (u == 0 ? 1 : u == 1 ? -1 : 0) : 0;
  const int32_t cv = stillV ? (v == 0 ? 2 : v == 1 ? -2 : 0) : 0;
  // One code has to name one edge. With u = 1 and v = 0.4 the result is -1; at the corner (0, 0)
  // the sum 1 + 2 would name no edge, so 0 is returned.
  return (cu != 0) != (cv != 0) ? cu + cv : 0;
}

// The secant factor of successive steps, applied to the step when it lies
// in (1e-6, 2.5) and, with clamping, keeps the parameter inside (0, 1).
void Secant(const State& s, double dPrev, double d, double x, double xPrev, double tol, double& step) {
  // e is how much the step shrank, f how far the parameter moved meanwhile. Moving from 0.4 to 0.5
  // while the step falls from 0.1 to 0.04 gives r = 0.1 / 0.06, about 1.67, and a new step of
  // about 0.067, the sum of the remaining steps if they keep shrinking at that rate.
  const double e = dPrev - d, f = x - xPrev;
  if (std::fabs(e) < tol || std::fabs(f) < tol) return;
  const double r = f / e;
  // Written as a negated range so that a NaN is turned away too; the plain step then stands.
  if (!(r > 1e-6 && r < 2.5)) return;
  if (!s.noClamp && !(x + r * d > 0 && x + r * d < 1)) return;
  step = r * d;
}

// The parameter tolerance of a derivative length.
double ParameterTolerance(const State& s, double len) {
  // Lengths up to 1 get 1e-6, longer ones proportionally less, because the same parameter change
  // then moves the point farther. Unscaled, a length of 100 gives 1e-8; the floor 1e-10 takes over
  // from 1e4 on.
  double h = 1e-6;
  if (len > 1) h = s.tol.scaled ? std::min(0.1 * s.tol.tD / len, 1e-4) : 1e-6 / len;
  return std::max(h, 1e-10);
}

} // namespace

void Evaluate(const int32_t* blob, double u, double v, double* r) {
  int32_t status = 0;
  SgmEvalSurfaceD(blob, u, v, 1, r, &status);
  // Status 1 alone brings in the substitute; with other codes r stays as the evaluator left it.
  if (status == 1) Substitute(r);
}

void Best::Offer(double d, double pu, double pv, const double* res) {
  // A tie keeps the earlier point, and a NaN distance fails the comparison and is dropped.
  if (!(d < dist)) return;
  dist = d;
  u = pu;
  v = pv;
  std::memcpy(r, res, sizeof r);
}

// The order matters with no-clamp set, since a cut in su widens the limit sv is then held to. From
// m = 0.1, su = 0.3 is cut to 0.1 and m becomes 0.5, so sv = 0.4 passes whole; the next cut raises
// m to 0.625.
void LimitSteps(State& s, double& su, double& sv) {
  for (double* step : {&su, &sv}) {
    if (std::fabs(*step) <= s.m) continue;
    *step = std::copysign(s.m, *step);
    if (s.noClamp) s.m = std::max(1.25 * s.m, 0.5);
  }
}

void StepParameters(const State& s, double su, double sv, double& u, double& v) {
  u += su;
  v += sv;
  if (s.noClamp) return;
  if (s.closedU) {
    // Wrapping happens before the clamp, which would otherwise stop the iterate at the seam: u =
    // 0.95 with a step of 0.1 goes to 1.05 and then to 0.05.
    if (u < 0 && su < 0) u += 1;
    else if (u > 1 && su > 0) u -= 1;
  }
  if (s.closedV) {
    if (v < 0 && sv < 0) v += 1;
    else if (v > 1 && sv > 0) v -= 1;
  }
  u = Clamp01(u);
  v = Clamp01(v);
}

// The first iteration does not evaluate, so s.r must already belong to s.u and s.v on entry.
Outcome Iterate(State& s, RunEnd& end) {
  const double* p = s.p;
  if (!s.noClamp) {
    s.u = Clamp01(s.u);
    s.v = Clamp01(s.v);
  }
  double up = 0, vp = 0, dup = 0, dvp = 0;
  for (int32_t k = 1; k <= kMaxIterations; ++k) {
    const double uk = s.u, vk = s.v;
    int32_t edge = 0;
    if (k >= 2) {
      // From the second iteration on, up and vp hold the parameters before the last step, so
      // equality means the clamp took back the whole step.
      if (!s.noClamp) edge = EdgeCode(s.u, s.v, s.u == up, s.v == vp);
      if (edge != 0) {
        double e[kSurfaceEvalDoubles];
        const int32_t level = 1;
        int32_t status = 0;
        // This moves s.u and s.v to the foot on the edge, so what follows must read them afresh;
        // uk and vk keep the values from the top of the iteration.
        SRF_PROJECT_ON_EDGE(p, s.blob, &s.u, &s.v, &edge, &level, e, &status);
        if (status == 1) Substitute(e);
        std::memcpy(s.r, e, sizeof s.r);
      } else {
        Evaluate(s.blob, s.u, s.v, s.r);
      }
    }
    const double* S = s.r;
    const double* Pu = s.r + kSrfPu;
    const double* Pv = s.r + kSrfPv;
    const double d[3] = {p[0] - S[0], p[1] - S[1], p[2] - S[2]};
    const double dist = Length(d);
    end.edge = edge;
    end.dist = dist;
    end.ue = s.u;
    end.ve = s.v;
    // Offered before any of the exits, so the point that ends a run takes part as well.
    s.best.Offer(dist, s.u, s.v, s.r);
    if (dist <= s.tol.tD) return Outcome::Close;

    double lu = Length(Pu), lv = Length(Pv);
    const double hu = ParameterTolerance(s, lu), hv = ParameterTolerance(s, lv);
    const double tF = s.tol.tF;
    // The squared form of dist <= 1000 tF. This close to P, a degenerate derivative ends the run
    // as stalled instead of being stepped on.
    const bool nearP = sgmDot(d, d) <= 1e6 * tF * tF;
    double eu = 0, ev = 0;
    // A direction whose derivative is below the floor gets no projection of its own, and its
    // length is raised to tF so the divisions below stay finite. With both below it there is no
    // direction to move in.
    if (lu < tF) {
      if (nearP) return Outcome::Stalled;
      if (lv < tF) return Outcome::Flat;
      ev = sgmDot(Pv, d) / lv;
      lu = tF;
    } else if (lv < tF) {
      if (nearP) return Outcome::Stalled;
      eu = sgmDot(Pu, d) / lu;
      lv = tF;
    } else {
      eu = sgmDot(Pu, d) / lu;
      ev = sgmDot(Pv, d) / lv;
    }
    // Solves the two normal equations for unit tangents with cosine c: a + c b = eu and c a + b =
    // ev. The squared sine is floored so that nearly parallel tangents do not divide by zero. For
    // c = 0, a length of 2 and a projection of 0.4, du is 0.2.
    const double c = sgmDot(Pu, Pv) / (lu * lv);
    const double sn = std::max(1 - c * c, 1e-6);
    const double a = (eu - c * ev) / sn;
    double du = a / lu, dv = (ev - c * a) / lv;
    double su = du, sv = dv;
    const bool checkOscillation = k >= 11 && k <= 20;
    // A large step that reverses its predecessor signals oscillation. The chord estimate then
    // replaces du, which feeds the secant rule and is remembered as dup; if its evaluations fail,
    // du keeps its value.
    if (checkOscillation && dup * du < 0 && std::fabs(du) > 0.01) {
      const int32_t mode = 1;
      SRF_PROJECT_STEP(p, s.blob, &s.u, &s.v, &kEstimateOffset, &mode, &du);
    }
    if (k >= 2) Secant(s, dup, du, s.u, up, hu, su);
    if (checkOscillation && dvp * dv < 0 && std::fabs(dv) > 0.01) {
      const int32_t mode = 2;
      SRF_PROJECT_STEP(p, s.blob, &s.u, &s.v, &kEstimateOffset, &mode, &dv);
    }
    if (k >= 2) Secant(s, dvp, dv, s.v, vp, hv, sv);
    LimitSteps(s, su, sv);
    // Saved before the parameters move. The secant rule compares the raw steps du and dv, so these
    // are kept and not the limited su and sv.
    up = s.u;
    vp = s.v;
    dup = du;
    dvp = dv;
    StepParameters(s, su, sv, s.u, s.v);
    end.uAfter = s.u;
    end.vAfter = s.v;
    // A step that wrapped across a seam changes the parameter by nearly 1 and therefore cannot
    // pass for convergence.
    if (std::fabs(s.u - uk) <= hu && std::fabs(s.v - vk) <= hv) {
      const bool nearSeam = (s.closedU && (s.u <= 0.1 || s.u >= 0.9)) || (s.closedV && (s.v <= 0.1 || s.v >= 0.9));
      // A small step far from P is no foot to rely on, so it is reported as stalled; near a seam
      // twice the distance is tolerated.
      if (dist < (nearSeam ? 400 : 200) * s.tol.tD) {
        s.u = uk;
        s.v = vk;
        return Outcome::Converged;
      }
      return Outcome::Stalled;
    }
  }
  return Outcome::Exhausted;
}

} // namespace srf_projection

using namespace srf_projection;

extern "C" {

// Estimates the step in one direction (mode 1 for u, 2 for v) from the chord between the points at
// plus and minus h, then corrects it for curvature. If either evaluation fails, step is left as it
// was.
void SRF_PROJECT_STEP(const double* p, const int32_t* blob, const double* u, const double* v, const double* h,
                      const int32_t* mode, double* step) {
  const double hu = *mode == 1 ? *h : 0, hv = *mode == 2 ? *h : 0;
  double r1[12], r2[12];
  int32_t status = 0;
  SgmEvalSurfaceD(blob, *u - hu, *v - hv, 1, r1, &status);
  if (status == 1) return;
  SgmEvalSurfaceD(blob, *u + hu, *v + hv, 1, r2, &status);
  if (status == 1) return;
  const double* s1 = r1;
  const double* s2 = r2;
  double c[3] = {s2[0] - s1[0], s2[1] - s1[1], s2[2] - s1[2]};
  const double len = std::max(std::sqrt(sgmDot(c, c)), 1e-6);
  for (double& x : c) x /= len;
  const double a1 = sgmDot(s1, c), a2 = sgmDot(s2, c), ap = sgmDot(p, c);
  double den = a1 - a2;
  if (std::fabs(den) < 1e-6) den = 1e-6;
  // Places P along the chord relative to its middle and converts to parameter. With h = 1e-4, a1 =
  // 0, a2 = 0.002 and ap = 0.011 the quotient is 5, and the step 0.001.
  const double chord = 2 * *h * ((a1 + a2) / 2 - ap) / den;
  // The centre of curvature K from the normal planes at both ends and the
  // plane of the two tangents.
  const int32_t at = *mode == 1 ? kSrfPu : kSrfPv;
  const double* t1 = r1 + at;
  const double* t2 = r2 + at;
  double n[3];
  sgmCross(t1, t2, n);
  double t2n[3], nt1[3], t1t2[3];
  sgmCross(t2, n, t2n);
  sgmCross(n, t1, nt1);
  sgmCross(t1, t2, t1t2);
  // Equals the squared length of n, so it vanishes for parallel tangents; there is no centre then
  // and the chord step stands.
  const double det = sgmDot(t1, t2n);
  *step = chord;
  if (std::fabs(det) < static_cast<double>(1e-8f)) return;
  const double b1 = sgmDot(t1, s1), b2 = sgmDot(t2, s2), b3 = sgmDot(n, s2);
  double K[3];
  for (int i = 0; i < 3; ++i) K[i] = (b1 * t2n[i] + b2 * nt1[i] + b3 * t1t2[i]) / det;
  auto distance = [](const double* a, const double* b) {
    const double e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(sgmDot(e, e));
  };
  const double rho = (distance(K, s2) + distance(K, s1)) / 2, dP = distance(K, p);
  // A nearly straight curve or a P at the centre keeps the chord step. Otherwise it is scaled by
  // radius over distance: P twice as far from K as the curve halves it.
  if (rho > 1000 || dP < 1e-6) return;
  *step = chord * rho / dP;
}

// Finds the foot of P on one side of the unit square. Status is 1 for a failed evaluation, 0 when
// the parameter ends strictly inside the edge or at most 0.01 remains along the tangent, and -1 at
// an end beyond which P still pulls.
void SRF_PROJECT_ON_EDGE(const double* p, const int32_t* blob, double* u, double* v, const int32_t* code,
                         const int32_t* level, double* e, int32_t* status) {
  *status = 1;
  const bool alongV = *code == 1 || *code == -1;
  const double fixed = *code == 1 || *code == 2 ? 0 : 1;
  // References to the caller's u and v, so one body serves both directions and assigning to t or f
  // moves the caller's parameters.
  double& t = alongV ? *v : *u;
  double& f = alongV ? *u : *v;
  auto squared = [p](const double* s) {
    const double d[3] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
    return sgmDot(d, d);
  };
  const double lo = -0.1f, hi = 1.1f;
  // A start well outside the square says little about the foot, so eleven points along the edge
  // choose a new one. On equal distances the later sample wins.
  if (*u < lo || *u > hi || *v < lo || *v > hi) {
    double best = 9e31, bestT = t;
    for (int32_t i = 0; i <= 10; ++i) {
      const double ti = static_cast<float>(i) * 0.1f;
      double s[3];
      int32_t st = 0;
      SgmEvalSurfaceD(blob, alongV ? fixed : ti, alongV ? ti : fixed, 0, s, &st);
      if (st == 1) return;
      const double q = squared(s);
      if (q <= best) {
        best = q;
        bestT = ti;
      }
    }
    t = bestT;
  }
  f = fixed;
  t = Clamp01(t);
  // The tangent is needed below, so at least first derivatives are requested.
  const int32_t lev = std::max(*level, 1);
  const int32_t along = alongV ? kSrfPv : kSrfPu;
  double tPrev = 0, gPrev = 0, proj = 0;
  for (int32_t pass = 1; pass <= kMaxEdgePasses; ++pass) {
    const double tt = t;
    int32_t st = 0;
    SgmEvalSurfaceD(blob, *u, *v, lev, e, &st);
    if (st == 1) return;
    const double* T = e + along;
    const double L = std::max(std::sqrt(sgmDot(T, T)), 1e-6);
    const double d[3] = {p[0] - e[0], p[1] - e[1], p[2] - e[2]};
    proj = sgmDot(T, d) / L;
    if (std::fabs(proj) < 1e-6) break;
    // proj is a length along the unit tangent; the second division by L turns it into a parameter
    // step.
    double g = proj / L;
    const double raw = g;
    if (pass >= 2) {
      const double de = gPrev - g, df = t - tPrev;
      if (std::fabs(de) >= 1e-7 && std::fabs(df) >= 1e-7 && df / de > 1e-7) g *= df / de;
    }
    // The unaccelerated step is kept, since the secant ratio compares raw steps.
    gPrev = raw;
    const double cap = 0.1f;
    if (std::fabs(g) > cap) g = std::copysign(cap, g);
    tPrev = t;
    t = Clamp01(t + g);
    // This also ends the loop at an end of the edge, where the clamp takes back an outward step.
    if (std::fabs(t - tt) <= 1e-7) break;
  }
  double* n = e + kSrfN;
  const double len = std::max(std::sqrt(sgmDot(n, n)), 1e-10);
  for (int i = 0; i < 3; ++i) n[i] /= len;
  *status = std::fabs(t - 0.5) < 0.5 || std::fabs(proj) <= static_cast<double>(0.01f) ? 0 : -1;
}

} // extern "C"
