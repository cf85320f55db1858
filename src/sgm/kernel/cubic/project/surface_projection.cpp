// Point projection onto a surface in double precision: the ten entries, the
// tests on the caller's start, the two start searches (over a sample grid,
// or over the surface's own subdivision), the side of a seam, the restarts,
// the fall-back and the choice of the best point seen.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/kernel/cubic/project/surface_projection.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace srf_projection {

namespace {

// Projects a point onto a surface by a small state machine in Project: the caller's start is
// tested, replaced by a searched one if it is poor, and iterated on, and an ending without
// convergence is compared with the best point seen. The values u, v and the evaluation s.r travel
// together through the steps and must describe the same point when Results copies them out. The
// SRF_PROJECT_POINT entries differ in their Options, which choose the start search, the tolerances
// and the result size. The start searches work in float, the projection itself in double.
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kOrdinaryCompositeTrimSurface = 1034;
constexpr int32_t kListCapacity = srf_param_grid::kMaxValues;
// Stands for no candidate yet. It still fits a float, and its root, 1e18, is the distance a search
// reports when nothing improved on it.
constexpr float kFarSquared = 1e36f;
constexpr float kCloseSquared = 1e-12f;
constexpr float kShort = 1e-6f;

double Length(const double* a) { return std::sqrt(sgmDot(a, a)); }

// A normal no longer than tL keeps its length, which avoids dividing by a vanishing number.
void ScaleToUnit(double* n, double tL) {
  const double len = Length(n);
  if (len > tL)
    for (int i = 0; i < 3; ++i) n[i] /= len;
}

float DotF(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Squared distance from p to the surface point at (u, v) (level 0), or false
// when the evaluation fails.
bool SquaredAt(const int32_t* blob, const float* p, float u, float v, float* q) {
  const int32_t level = 0;
  int32_t status = 0;
  float s[3];
  SgmEvalSurfaceFloat(blob, &u, &v, &level, s, &status);
  if (status == 1) return false;
  const float e[3] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
  *q = DotF(e, e);
  return true;
}

// The sample grid of a start search: the parameter lists and a sample's
// point and derivatives.
struct Lists {
  // The lists are not owned: u and v point into a grid record or the caller's buffer, which must
  // outlive this struct. Refine counts j and k from one, so the value of j is u[j - 1].
  int32_t nu, nv;
  const float* u;
  const float* v;
};

// One grid point's refinement: the linearised step from its sample, kept in
// its cell, tried when the linear prediction improves on best. True when the
// search ends.
bool Refine(const int32_t* blob, const float* p, const Lists& g, int32_t j, int32_t k, const float* q,
            const float* pu, const float* pv, float& best, float& u, float& v) {
  const float uj = g.u[j - 1], vk = g.v[k - 1];
  // The cell reaches halfway to each neighbour and to 0 or 1 at the ends. For the values 0, 0.1
  // and 0.2, j = 2 has the cell 0.05 to 0.15 and wu = 0.04.
  const float ulo = j == 1 ? 0.0f : (g.u[j - 2] + uj) / 2, uhi = j == g.nu ? 1.0f : (uj + g.u[j]) / 2;
  const float vlo = k == 1 ? 0.0f : (g.v[k - 2] + vk) / 2, vhi = k == g.nv ? 1.0f : (vk + g.v[k]) / 2;
  const float wu = 0.4f * (uhi - ulo), wv = 0.4f * (vhi - vlo);
  const float e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
  float lu = std::sqrt(DotF(pu, pu)), lv = std::sqrt(DotF(pv, pv));
  float eu = 0, ev = 0;
  if (lu < kShort) {
    lu = kShort;
    if (lv < kShort) {
      // With both derivatives vanishing no step can be formed, so the search ends with the middle
      // of the parameter square as the start.
      best = DotF(e, e);
      u = v = 0.5f;
      return true;
    }
  } else {
    eu = DotF(pu, e) / lu;
  }
  if (lv < kShort)
    lv = kShort;
  else
    ev = DotF(pv, e) / lv;
  const float c = DotF(pu, pv) / (lu * lv);
  const float s = std::max(1 - c * c, 1e-6f);
  // Solves a + c * b = eu and c * a + b = ev, the least-squares step along the two unit tangents,
  // where b is the bracket in dv below. For eu = ev = 1 and c = 0.5, a = 0.5 / 0.75 = 0.667 and b
  // is the same. The floor on s keeps nearly parallel tangents from dividing by zero.
  float a = (eu - c * ev) / s;
  // Keeps the step in u from being zero. Where pu is zero, a = 1e-6 over lu = 1e-6 gives du = 1,
  // which is then cut to the cell, so the trial moves off the collapsed line.
  if (std::fabs(a) < 1e-6f) a = 1e-6f;
  float dv = (ev - c * a) / lv, du = a / lu;
  if (vk + dv < vlo) dv = vlo - vk;
  if (vk + dv > vhi) dv = vhi - vk;
  if (uj + du < ulo) du = ulo - uj;
  if (uj + du > uhi) du = uhi - uj;
  float r[3];
  for (int i = 0; i < 3; ++i) r[i] = p[i] - (q[i] + pv[i] * dv + pu[i] * du);
  // The tangent plane's prediction costs no evaluation, so a grid point whose predicted distance
  // does not beat best is dropped here.
  if (!(DotF(r, r) < best)) return false;
  // Changes best, u and v together, and only after a real evaluation has confirmed the gain, so a
  // failed trial leaves the earlier candidate intact.
  auto accept = [&](float su, float sv) {
    float d2 = 0;
    if (!SquaredAt(blob, p, uj + su, vk + sv, &d2) || !(d2 < best)) return false;
    best = d2;
    u = std::clamp(uj + su, 0.0f, 1.0f);
    v = std::clamp(vk + sv, 0.0f, 1.0f);
    return true;
  };
  // The half step is a second chance for long steps only, those above 0.4 of the cell in either
  // direction, where the surface may have curved away from its tangent plane.
  const bool taken = accept(du, dv) || ((std::fabs(du) > wu || std::fabs(dv) > wv) && accept(du / 2, dv / 2));
  return taken && best <= kCloseSquared;
}

// The projection's own lists: the surface's subdivision (widened at a
// collapsed edge), or eleven values each way.
Lists OwnLists(const int32_t* blob, float* values) {
  int32_t direction = 0, flags[2] = {}, status = 0, nu = 0, nv = 0;
  SRF_DEGENERATE_EDGES(blob, &direction, flags, &status);
  if (status != 0 || !srf_param_grid::SubdivisionLists(blob, direction, false, values, nu, nv))
    srf_param_grid::FallbackLists(values, nu, nv);
  // The v values lie directly behind the u values in the same buffer.
  return {nu, nv, values, values + nu};
}

bool UsableStart(bool noClamp, double u, double v) {
  // Without clamping, parameters outside the unit square are legitimate, and -1 in either one
  // marks a missing start. Otherwise a start may overshoot by 0.1, so 1.05 is still usable.
  if (noClamp) return u != -1 && v != -1;
  return !(u < -0.1 || u > 1.1 || v < -0.1 || v > 1.1);
}

// The checks at the caller's start, on its evaluation r.
enum class AtStart { Accept, Search, Iterate };

AtStart CheckStart(const int32_t* blob, const double* p, const double* r, const Tolerances& tol) {
  const double d[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
  const double dist = Length(d);
  if (dist <= tol.tD) return AtStart::Accept;
  const double* pu = r + kSrfPu;
  const double* pv = r + kSrfPv;
  const double lu = Length(pu), lv = Length(pv);
  if (lu <= tol.tL || lv <= tol.tL) return AtStart::Search;
  double x[3];
  sgmCross(pu, pv, x);
  // The quotient is the sine of the angle between the derivatives; at 0.01, about 0.6 degrees,
  // they are too close to parallel for a dependable step.
  if (Length(x) / (lu * lv) <= 0.01) return AtStart::Search;
  const double* n = r + kSrfN;
  const double ln = Length(n);
  // Accepts a close point that lies straight out along the normal, since its foot is already the
  // start. With d = (0, 0, 0.5) and n = (0, 0, 2), f = 0.25 and nothing is left over; with d
  // reversed the remainder has length 1, and the tests go on.
  if (dist <= 1000 * tol.tD && ln > 0) {
    const double f = dist / ln;
    const double off[3] = {d[0] - f * n[0], d[1] - f * n[1], d[2] - f * n[2]};
    if (Length(off) <= tol.tD) return AtStart::Accept;
  }
  if (blob[0] == kCompositeTrimSurface || blob[0] == kOrdinaryCompositeTrimSurface) {
    if (ln < tol.tL) return AtStart::Search;
    // On composite surfaces the start must be near, within a limit that grows with the root of the
    // normal's length, and the offset must be mostly tangential unless it is tiny. For ln = 4 the
    // limit is 0.1: a distance of 0.2 leads to a search, while 0.05 with a normal part of 0.008
    // (at most 0.01) is iterated.
    const double s = 0.05f * std::sqrt(ln);
    if (dist > s) return AtStart::Search;
    if (!(std::fabs(sgmDot(d, n)) / ln <= 0.2f * dist || dist <= 0.001f * s)) return AtStart::Search;
  }
  return AtStart::Iterate;
}

double DistanceTo(const double* p, const double* r) {
  const double d[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
  return Length(d);
}

} // namespace

Tolerances FormTolerances(ToleranceSet set, float g, double caller, float area, const double* p) {
  switch (set) {
  case ToleranceSet::Fixed: return {g, 1e-6, 1e-6, false};
  case ToleranceSet::Caller: return {caller, 1e-6, 1e-6, false};
  case ToleranceSet::Scaled: break;
  }
  double t = 1e-12;
  if (area >= 0) {
    const double root = static_cast<float>(std::sqrt(area));
    // The tolerance grows with the point's distance from the origin and the surface's size, capped
    // at a tenth of that size. For |p| = 10, area 4 and g = 0.001 the sum is 1e-6 + 2e-7 + 1e-7 =
    // 1.3e-6, well below the cap of 0.2. A negative area leaves the floor of 1e-12.
    const double sum = 1e-7 * Length(p) + 1e-7 * root + 1e-4 * static_cast<double>(g);
    t = std::max(1e-12, std::min(0.1 * root, sum));
  }
  return {t, 100 * t, t, true};
}

void Project(const Options& o, const double* p, const int32_t* blob, const int64_t* grid, double* uio, double* vio,
             double tol, double* res) {
  State s;
  s.p = p;
  s.blob = blob;
  const float g = GeoToleranceOrDefault(1);
  const float area = o.tolerances == ToleranceSet::Scaled ? SRF_AREA(const_cast<int32_t*>(blob)) : 0.0f;
  s.tol = FormTolerances(o.tolerances, g, tol, area, p);
  s.closedU = blob[22] == 1;
  s.closedV = blob[23] == 1;
  s.noClamp = blob[24] == 1;
  s.m = s.noClamp ? 0.25 : 0.1;
  double u = *uio, v = *vio;
  bool edgeRestarted = false;
  RunEnd end;

  enum class Step { CheckStart, Search, AtSearchedStart, Iterate, FallBack, FinalChoice, Results };
  Step next = Step::CheckStart;
  // A start near a seam skips CheckStart and is first moved to the side facing the point. It
  // enters at AtSearchedStart, but s.searched stays false, so a later failure can still run the
  // search. When both directions are near a seam, only u is treated.
  if (!UsableStart(s.noClamp, u, v)) {
    next = Step::Search;
  } else if (s.closedU && (u <= 0.1 || u >= 0.9)) {
    const int32_t mode = 1;
    SRF_PROJECT_SEAM_SIDE(p, blob, &mode, &v, &u);
    next = Step::AtSearchedStart;
  } else if (s.closedV && (v <= 0.1 || v >= 0.9)) {
    const int32_t mode = 2;
    SRF_PROJECT_SEAM_SIDE(p, blob, &mode, &u, &v);
    next = Step::AtSearchedStart;
  }
  for (;;) {
    switch (next) {
    case Step::CheckStart: {
      Evaluate(blob, u, v, s.r);
      const AtStart at = CheckStart(blob, p, s.r, s.tol);
      if (at == AtStart::Accept) {
        next = Step::Results;
      } else if (at == AtStart::Search) {
        next = Step::Search;
      } else {
        s.best.Offer(DistanceTo(p, s.r), u, v, s.r);
        next = Step::Iterate;
      }
      break;
    }
    case Step::Search: {
      const float pf[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
      float fu = 0.5f, fv = 0.5f, fd = 0;
      if (o.search == StartSearch::Grid)
        SRF_PROJECT_START(pf, blob, grid, &fu, &fv, &fd);
      else
        SRF_PROJECT_SEARCH(pf, blob, &fu, &fv, &fd);
      u = fu;
      v = fv;
      // Every way back to Search from Iterate requires this flag to be unset, so the search runs
      // at most once per call. Together with edgeRestarted this makes the loop end.
      s.searched = true;
      next = Step::AtSearchedStart;
      break;
    }
    case Step::AtSearchedStart: {
      Evaluate(blob, u, v, s.r);
      const double dist = DistanceTo(p, s.r);
      if (dist <= s.tol.tD) {
        next = Step::Results;
        break;
      }
      // Offered before iterating, so that FinalChoice can return to the start if the iteration
      // ends farther away.
      s.best.Offer(dist, u, v, s.r);
      next = Step::Iterate;
      break;
    }
    case Step::Iterate: {
      s.u = u;
      s.v = v;
      const Outcome outcome = srf_projection::Iterate(s, end);
      u = s.u;
      v = s.v;
      switch (outcome) {
      case Outcome::Close:
      case Outcome::Flat: next = Step::FinalChoice; break;
      // A converged run goes straight to the results, without being compared with the best point.
      case Outcome::Converged: next = Step::Results; break;
      case Outcome::Stalled:
        if (!s.searched && !s.restarted) {
          s.restarted = true;
          next = Step::Search;
        } else {
          next = Step::FallBack;
        }
        break;
      case Outcome::Exhausted: next = s.searched ? Step::FallBack : Step::Search; break;
      }
      break;
    }
    case Step::FallBack: {
      // The default way out; only an opposite edge that is nearer but not yet within tolerance
      // changes it to another iteration.
      next = Step::FinalChoice;
      if (end.edge != 0 && !edgeRestarted) {
        // The opposite edge of the one the last iteration projected onto.
        double eu = end.uAfter, ev = end.vAfter;
        if (end.edge == 1) eu = 1;
        if (end.edge == -1) eu = 0;
        if (end.edge == 2) ev = 1;
        if (end.edge == -2) ev = 0;
        double r[12];
        Evaluate(blob, eu, ev, r);
        const double dist2 = DistanceTo(p, r);
        // The opposite edge must be strictly nearer than the run's end; otherwise the plain
        // fall-back below takes the run's own end parameters.
        if (dist2 < end.dist) {
          u = eu;
          v = ev;
          std::memcpy(s.r, r, sizeof r);
          if (dist2 <= s.tol.tD) {
            ScaleToUnit(s.r + kSrfN, s.tol.tL);
          } else {
            // Once per call: a second edge ending takes the plain fall-back.
            edgeRestarted = true;
            s.best.Offer(dist2, u, v, s.r);
            next = Step::Iterate;
          }
          break;
        }
      }
      u = end.ue;
      v = end.ve;
      ScaleToUnit(s.r + kSrfN, s.tol.tL);
      break;
    }
    case Step::FinalChoice:
      // On a tie the current point stays. Parameters and evaluation are replaced together, so the
      // caller gets a matching set.
      if (DistanceTo(p, s.r) > s.best.dist) {
        u = s.best.u;
        v = s.best.v;
        std::memcpy(s.r, s.best.r, sizeof s.r);
      }
      next = Step::Results;
      break;
    case Step::Results:
      *uio = u;
      *vio = v;
      // The caller's array must hold 12 doubles for a full result and 3 for the point alone.
      std::memcpy(res, s.r, sizeof(double) * (o.fullResult ? 12 : 3));
      return;
    }
  }
}

} // namespace srf_projection

using namespace srf_projection;

namespace {

// In this table Own searches without a grid record, and the last flag selects the full evaluation
// over the point alone.
constexpr Options kPlain{StartSearch::Own, ToleranceSet::Fixed, true};
constexpr Options kGrid{StartSearch::Grid, ToleranceSet::Fixed, true};
constexpr Options kPlainPoint{StartSearch::Own, ToleranceSet::Fixed, false};
constexpr Options kCallerPoint{StartSearch::Own, ToleranceSet::Caller, false};
constexpr Options kGridPoint{StartSearch::Grid, ToleranceSet::Fixed, false};
constexpr Options kGridCallerPoint{StartSearch::Grid, ToleranceSet::Caller, false};
constexpr Options kScaled{StartSearch::Own, ToleranceSet::Scaled, true};
constexpr Options kGridScaled{StartSearch::Grid, ToleranceSet::Scaled, true};
constexpr Options kScaledPoint{StartSearch::Own, ToleranceSet::Scaled, false};
constexpr Options kGridScaledPoint{StartSearch::Grid, ToleranceSet::Scaled, false};

} // namespace

extern "C" {

// Here, as in all ten entries, u and v carry the start in and the projection out. The 0 passed as
// tolerance is not read under the Fixed set.
void SRF_PROJECT_POINT(const double* p, const int32_t* blob, double* u, double* v, double* res) {
  Project(kPlain, p, blob, nullptr, u, v, 0, res);
}
// The grid record is read only if the start has to be searched for; a start good enough to iterate
// on to convergence never touches it.
void SRF_PROJECT_POINT_2(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res) {
  Project(kGrid, p, blob, grid, u, v, 0, res);
}
void SRF_PROJECT_POINT_3(const double* p, const int32_t* blob, double* u, double* v, double* res) {
  Project(kPlainPoint, p, blob, nullptr, u, v, 0, res);
}
void SRF_PROJECT_POINT_4(const double* p, const int32_t* blob, double* u, double* v, const double* tol,
                         double* res) {
  Project(kCallerPoint, p, blob, nullptr, u, v, *tol, res);
}
void SRF_PROJECT_POINT_5(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res) {
  Project(kGridPoint, p, blob, grid, u, v, 0, res);
}
void SRF_PROJECT_POINT_6(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         const double* tol, double* res) {
  Project(kGridCallerPoint, p, blob, grid, u, v, *tol, res);
}
void SRF_PROJECT_POINT_7(const double* p, const int32_t* blob, double* u, double* v, double* res) {
  Project(kScaled, p, blob, nullptr, u, v, 0, res);
}
void SRF_PROJECT_POINT_8(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                         double* res) {
  Project(kGridScaled, p, blob, grid, u, v, 0, res);
}
void SRF_PROJECT_POINT_9(const double* p, const int32_t* blob, double* u, double* v, double* res) {
  Project(kScaledPoint, p, blob, nullptr, u, v, 0, res);
}
void SRF_PROJECT_POINT_10(const double* p, const int32_t* blob, const int64_t* grid, double* u, double* v,
                          double* res) {
  Project(kGridScaledPoint, p, blob, grid, u, v, 0, res);
}

void SRF_PROJECT_START(const float* p, const int32_t* blob, const int64_t* grid, float* u, float* v, float* d) {
  *u = *v = 0.5f;
  float best = kFarSquared;
  const float* rec = PoolFloats(*grid);
  const int32_t* words = reinterpret_cast<const int32_t*>(rec);
  const int32_t nu = words[srf_param_grid::kCountU], nv = words[srf_param_grid::kCountV];
  const Lists g{nu, nv, rec + srf_param_grid::kValues, rec + srf_param_grid::kValues + nu};
  for (int32_t k = 1; k <= nv; ++k) {
    bool done = false;
    for (int32_t j = 1; j <= nu && !done; ++j) {
      // A sample holds its point followed by the u and v derivatives, three floats each, hence q +
      // 3 and q + 6 below. Unlike SRF_PROJECT_SEARCH, a sample not already on the point is no
      // candidate itself; only its refined step is.
      const float* q = rec + srf_param_grid::SampleOffset(nu, nv, j, k);
      const float e[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
      if (DotF(e, e) < kCloseSquared) {
        best = DotF(e, e);
        *u = g.u[j - 1];
        *v = g.v[k - 1];
        done = true;
      } else {
        done = Refine(blob, p, g, j, k, q, q + 3, q + 6, best, *u, *v);
      }
    }
    if (done) break;
  }
  *d = std::sqrt(best);
}

void SRF_PROJECT_SEARCH(const float* p, const int32_t* blob, float* u, float* v, float* d) {
  *u = *v = 0.5f;
  float values[kListCapacity];
  const Lists g = OwnLists(blob, values);
  float best = kFarSquared;
  for (int32_t k = 1; k <= g.nv; ++k) {
    bool done = false;
    for (int32_t j = 1; j <= g.nu && !done; ++j) {
      const int32_t level = 1;
      int32_t status = 0;
      float r[12];
      SgmEvalSurfaceFloat(blob, &g.u[j - 1], &g.v[k - 1], &level, r, &status);
      // One failed evaluation gives up the whole search, dropping any candidate found so far, and
      // reports the middle with a distance of about 31.6.
      if (status == 1) {
        *u = *v = 0.5f;
        *d = std::sqrt(1000.0f);
        return;
      }
      const float e[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
      if (DotF(e, e) < best) {
        best = DotF(e, e);
        *u = g.u[j - 1];
        *v = g.v[k - 1];
        // Leaves only the inner loop; the test on best after it ends the outer one.
        if (best < kCloseSquared) break;
      }
      // This evaluation keeps its derivatives at 6 and 9, not at 3 and 6 as in a grid sample.
      done = Refine(blob, p, g, j, k, r, r + 6, r + 9, best, *u, *v);
    }
    if (done || best < kCloseSquared) break;
  }
  *d = std::sqrt(best);
}

void SRF_PROJECT_SEAM_SIDE(const double* p, const int32_t* blob, const int32_t* mode, const double* a, double* b) {
  // The seam edge nearer to b; in the calls from Project b lies within 0.1 of 0 or 1.
  const double e = *b > 0.9f ? 1 : 0;
  double r[12];
  int32_t status = 0;
  SgmEvalSurfaceD(blob, *mode == 1 ? e : *a, *mode == 1 ? *a : e, 1, r, &status);
  if (status == 1) return;
  const double* n = r + kSrfN;
  const double* pu = r + kSrfPu;
  const double* pv = r + kSrfPv;
  const double d[3] = {p[0] - r[0], p[1] - r[1], p[2] - r[2]};
  double dn[3], q[3];
  sgmCross(d, n, dn);
  sgmCross(n, dn, q);
  // The double cross product n x (d x n) is the part of d in the tangent plane, scaled by the
  // square of n's length. It vanishes when the point is straight above the seam, and then b is
  // kept.
  const double lq = Length(q);
  if (!(lq > 0)) return;
  for (double& x : q) x /= lq;
  double m[3];
  sgmCross(pu, pv, m);
  // Where the derivatives collapse or run parallel their product has no usable direction, so the
  // evaluated normal takes its place.
  if (sgmDot(m, m) <= 1e-20) std::memcpy(m, n, sizeof m);
  double w[3];
  if (*mode == 1)
    sgmCross(q, pv, w);
  else
    sgmCross(pu, q, w);
  // The component of q along pu (mode 1) or pv (mode 2), because crossing with the other
  // derivative removes that one's share. With q = (1, 0, 0), pu = (2, 0, 0) and pv = (0, 1, 0), x
  // = 0.5.
  const double x = sgmDot(w, m) / sgmDot(m, m);
  if (std::fabs(x) <= static_cast<double>(1e-6f)) return;
  // A point lying beyond the edge belongs to the far side of the seam, so b jumps there: from 0.97
  // with x = 0.5 it becomes 0. A point on the near side leaves b at 0.97.
  if (e == 1 && x > 0) *b = 0;
  if (e == 0 && x < 0) *b = 1;
}

} // extern "C"
