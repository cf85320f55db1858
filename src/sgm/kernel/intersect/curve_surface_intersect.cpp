// The points where a curve meets a surface: a sweep along the curve that
// projects each curve point onto the surface and watches its distance and
// side, with the Newton refinement of a crossing and the walk along a
// contact stretch.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "utilities/memory/word_pool.h"

namespace {

// The cosine between tangent and normal above which the sweep treats a meeting as a crossing,
// about one degree out of the tangent plane. The flag uses the wider 0.02, so a crossing with
// cosine 0.018 is still flagged as tangent.
constexpr float kTransversal = 0.0175f;
constexpr float kTangencyFlag = 0.02f;
constexpr float kFlatNormal = 1e-6f;
constexpr float kVanishing = 1e-20f;
// The sweep's step bounds in curve parameter: the least, the one used when distance gives no
// estimate, and the greatest.
constexpr float kFirstStep = 0.001f, kLongStep = 0.1f, kLargestStep = 0.2f;
constexpr int32_t kMostSteps = 50;
constexpr int32_t kHalvings = 4;

template <typename T>
T Dot(const T* a, const T* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <typename T>
T Norm(const T* a) {
  return std::sqrt(Dot(a, a));
}
template <typename T>
void Cross(const T* a, const T* b, T* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

// 1 when the curve meets the surface nearly tangentially.
template <typename T>
int32_t TangencyFlag(const T* tangent, const T* normal) {
  // Dividing by both lengths makes the test independent of scale. A vanishing vector gives 0, not
  // a division by zero.
  const T scale = Norm(tangent) * Norm(normal);
  return scale > 0 && std::fabs(Dot(tangent, normal)) / scale <= T(kTangencyFlag) ? 1 : 0;
}

struct CurvePoint {
  float q[3], d[3];
};
CurvePoint CurveAt(const int32_t* curve, float t) {
  float r[12] = {};
  const int32_t level = 1;
  int32_t status = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &status);
  return {{r[0], r[1], r[2]}, {r[3], r[4], r[5]}};
}

// The surface normal Pu x Pv at (u, v), single precision.
void NormalAt(const int32_t* surface, float u, float v, float* n) {
  float r[12] = {};
  const int32_t level = 1;
  int32_t status = 0;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &status);
  std::copy(r + 3, r + 6, n);
}

// Makes no check for room: callers must see to it that *count is below the capacity of both
// arrays.
void Store(float* tuv, int32_t* tangent, int32_t* count, float t, float u, float v, int32_t flag) {
  float* at = tuv + 3 * int64_t(*count);
  at[0] = t;
  at[1] = u;
  at[2] = v;
  tangent[*count] = flag;
  ++*count;
}

// The flag of (t, u, v) from the 4-byte evaluators.
int32_t FlagAt(const int32_t* curve, const int32_t* surface, float t, float u, float v, float* tangentLength,
               float* normalLength) {
  // The two lengths go back to the caller because a flag of 0 can also mean that a vector
  // vanished; the sweep refuses such points by them.
  const CurvePoint c = CurveAt(curve, t);
  float n[3];
  NormalAt(surface, u, v, n);
  *tangentLength = Norm(c.d);
  *normalLength = Norm(n);
  return TangencyFlag(c.d, n);
}

// Double-precision curve point and the distance to its foot point.
struct Foot {
  double q[3], s[3], u, v, d;
};
// u and v are the projection's starting guess, -1 standing for none. A null or zero grid selects
// the projection without one.
Foot ProjectD(const int32_t* curve, const int32_t* surface, const int64_t* grid, double t, double u, double v) {
  Foot f{};
  double r[kCurveEvalDoubles] = {};
  int32_t status = 0;
  SgmEvalCurveD(curve, t, 0, r, &status);
  std::copy(r, r + 3, f.q);
  double res[12] = {};
  f.u = u;
  f.v = v;
  if (grid != nullptr && *grid != 0)
    SRF_PROJECT_POINT_2(f.q, surface, grid, &f.u, &f.v, res);
  else
    SRF_PROJECT_POINT(f.q, surface, &f.u, &f.v, res);
  std::copy(res, res + 3, f.s);
  const double gap[3] = {f.s[0] - f.q[0], f.s[1] - f.q[1], f.s[2] - f.q[2]};
  f.d = Norm(gap);
  return f;
}

int32_t FlagAtD(const int32_t* curve, const int32_t* surface, double t, double u, double v) {
  double c[kCurveEvalDoubles] = {}, s[21] = {};
  int32_t status = 0;
  SgmEvalCurveD(curve, t, 1, c, &status);
  SgmEvalSurfaceD(surface, u, v, 1, s, &status);
  return TangencyFlag(c + 3, s + kSrfN);
}

// Newton iteration on the three unknowns u, v and t, held to the unit square and the bracket [ta,
// tb]. The last iterate is written out even when found is 0, so callers must test found before
// using it.
void Refine(const int32_t* curve, const int32_t* surface, const int64_t* grid, float taf, float tbf, float tolf,
            float* uf, float* vf, float* tf, int32_t* found) {
  const double ta = taf, tb = tbf, tol = tolf;
  double t = *tf, u = *uf, v = *vf;
  // The best of three starts whose foot points project back into the
  // bracket.
  double best = 1000;
  for (const double ts : {ta, (ta + tb) / 2, tb}) {
    // Each curve point is projected onto the surface and its foot back onto the curve; the gap
    // between the two measures how near this start is to a meeting. If no start qualifies, the
    // caller's u, v and t are used.
    const Foot f = ProjectD(curve, surface, grid, ts, -1, -1);
    double back = 0, q[3] = {};
    CRV_PROJECT_POINT_D(f.s, curve, &back, q);
    const double gap[3] = {f.s[0] - q[0], f.s[1] - q[1], f.s[2] - q[2]};
    const double d = Norm(gap);
    if (back >= ta && back <= tb && d < best) {
      best = d;
      t = back;
      u = f.u;
      v = f.v;
    }
  }
  *found = 0;
  int32_t restarts = 0, j = 0;
  double kept[3] = {u, v, t};
  for (;;) {
    double c[kCurveEvalDoubles] = {}, s[21] = {};
    int32_t status = 0;
    SgmEvalCurveD(curve, t, 1, c, &status);
    SgmEvalSurfaceD(surface, u, v, 3, s, &status);
    const double* T = c + 3;
    const double D[3] = {s[0] - c[0], s[1] - c[1], s[2] - c[2]};
    const double dist = Norm(D);
    bool restart = false;
    // Within tolerance alone is not enough at first: the iteration goes on improving until five
    // steps are done, unless the distance is already 0.02 of the tolerance.
    if (dist <= tol && (j >= 5 || dist <= 0.02 * tol)) {
      *found = 1;
      break;
    }
    ++j;
    if (j > 10) {
      if (dist <= tol) {
        *found = 1;
        break;
      }
      restart = true;
    }
    if (!restart) {
      // Pu du + Pv dv - T dt = Q - S, the twist standing in for a vanishing
      // Pu or Pv.
      const double* Pu = s + kSrfPu;
      const double* Pv = s + kSrfPv;
      const double* Puv = s + kSrfPuv;
      // At most one of the two derivatives is replaced. The unknown belonging to the replaced one
      // is held at zero below, as the twist only keeps the system solvable.
      const bool noPu = Norm(Pu) <= tol, noPv = !noPu && Norm(Pv) <= tol;
      const double* a = noPu ? Puv : Pu;
      const double* b = noPv ? Puv : Pv;
      const double cc[3] = {-T[0], -T[1], -T[2]};
      const double r[3] = {-D[0], -D[1], -D[2]};
      double bc[3], rc[3], br[3];
      // Cramer's rule written with triple products: the determinant is a . (b x cc), and each
      // unknown puts r in place of its own column.
      Cross(b, cc, bc);
      const double det = Dot(a, bc);
      const bool partial = noPu || noPv;
      if ((partial && det == 0) || (!partial && std::fabs(det) < 1e-20)) {
        // No solution for this step, so t moves halfway to the bracket end on the side where the
        // surface point lies along the tangent. The extra count makes such a step use up two of
        // the ten.
        t = Dot(D, T) > 0 ? (t + tb) / 2 : (t + ta) / 2;
        ++j;
        continue;
      }
      Cross(r, cc, rc);
      Cross(b, r, br);
      const double du = noPu ? 0 : Dot(r, bc) / det;
      const double dv = noPv ? 0 : Dot(a, rc) / det;
      const double dt = Dot(a, br) / det;
      u = std::clamp(u + du, 0.0, 1.0);
      v = std::clamp(v + dv, 0.0, 1.0);
      t = std::clamp(t + dt, ta, tb);
      // Progress is measured from the last kept position, which is not moved by tiny steps, so a
      // slow drift still counts once it adds up to 1e-6.
      const double move[3] = {u - kept[0], v - kept[1], t - kept[2]};
      if (j == 1 || Norm(move) > 1e-6) {
        kept[0] = u;
        kept[1] = v;
        kept[2] = t;
        continue;
      }
      // The iteration has stalled: accept it if the distance allows, otherwise fall through to a
      // restart.
      if (dist <= tol) {
        *found = 1;
        break;
      }
    }
    // Restarts at one half, one third and one quarter of the bracket.
    if (++restarts == 4) break;
    // For a bracket of 0.2 to 0.5 the restarts are at 0.35, 0.3 and 0.275. u and v carry over from
    // the failed attempt.
    t = ta + (tb - ta) / (restarts + 1);
    j = 0;
  }
  *uf = float(u);
  *vf = float(v);
  *tf = float(t);
}

} // namespace

extern "C" {

void CRV_SRF_REFINE_CROSSING(const int32_t* curve, const int32_t* surface, const float* ta, const float* tb,
                             const float* tol, float* u, float* v, float* t, int32_t* found) {
  Refine(curve, surface, nullptr, *ta, *tb, *tol, u, v, t, found);
}

void CRV_SRF_REFINE_CROSSING_2(const int32_t* curve, const int32_t* surface, const int64_t* grid, const float* ta,
                               const float* tb, const float* tol, float* u, float* v, float* t, int32_t* found) {
  Refine(curve, surface, grid, *ta, *tb, *tol, u, v, t, found);
}

// Records where the contact starts and, if found, where it ends, so it adds two points at most. On
// return t is the last recorded parameter, from which the sweep goes on.
void CRV_SRF_CONTACT_STRETCH(const int32_t* curve, const int32_t* surface, const int32_t* roomLeft, float* t,
                             const float* u, const float* v, const float* tolp, float* tuv, int32_t* count,
                             int32_t* tangent) {
  const double t0 = *t, tol = *tolp;
  double last = t0;
  Store(tuv, tangent, count, *t, *u, *v, FlagAtD(curve, surface, t0, *u, *v));
  // The start has taken one place; the end needs another.
  if (*roomLeft > 1) {
    // Quarters of what remains, each projection starting from the last.
    const double s = (1 - t0) / 4;
    double pu = *u, pv = *v, hi = -1;
    // From t0 = 0.2 the tests fall at 0.4, 0.6, 0.8 and 1. The first one off the surface becomes
    // hi, and a negative hi means the curve stays on to its end.
    for (int32_t k = 1; k <= 4 && hi < 0; ++k) {
      const Foot f = ProjectD(curve, surface, nullptr, t0 + k * s, pu, pv);
      pu = f.u;
      pv = f.v;
      if (f.d > tol) hi = t0 + k * s;
    }
    if (hi < 0) {
      Store(tuv, tangent, count, 1.0f, float(pu), float(pv), FlagAtD(curve, surface, 1.0, pu, pv));
      last = 1;
    } else {
      // Bisection with lo on the surface and hi off it. The tolerance serves both as distance and
      // as the parameter width at which to stop.
      double lo = t0;
      for (;;) {
        const double mid = (lo + hi) / 2;
        const Foot f = ProjectD(curve, surface, nullptr, mid, pu, pv);
        pu = f.u;
        pv = f.v;
        if (f.d > tol) {
          hi = mid;
          if (mid - lo <= tol) break;
        } else {
          lo = mid;
          if (hi - mid > tol) continue;
          // An end within 0.01 of the start is not stored, so a very short contact leaves a single
          // point.
          if (std::fabs(lo - last) > 0.01) {
            Store(tuv, tangent, count, float(lo), float(pu), float(pv), FlagAtD(curve, surface, lo, pu, pv));
            last = lo;
          }
          break;
        }
      }
    }
  }
  *t = float(last);
}

// Each round projects the curve point, classifies it as on the surface, across it or near it, and
// then chooses the next parameter. Every way out of the loop is a break, because the grid must be
// freed after it; a return added inside would leak it.
void CRV_SRF_INTERSECT(const int32_t* curve, const int32_t* surface, const float* tolp, const int32_t* roomp,
                       int32_t* count, float* tuv, int32_t* tangent) {
  const float tol = *tolp;
  const int32_t room = *roomp;
  // The distance at which a curve point counts as lying on the surface, never below 1e-5.
  const float dOn = std::max(0.1f * GeoToleranceOrDefault(0), 1e-5f);
  *count = 0;
  int64_t grid = 0;
  int32_t gridStatus = 0;
  SRF_PARAM_GRID(surface, &grid, &gridStatus);
  // The grid is optional: without it the plain projection is used.
  if (gridStatus != 0) grid = 0;

  // kOffAPoint holds while the curve leaves a recorded point and keeps that point from being
  // recorded again; kAfterContact asks for one long step away from a contact.
  enum Mode { kSearching = 0, kOffAPoint = 1, kAfterContact = -1 };
  int32_t mode = kSearching, halvings = 0, i = 1;
  float t = 0, tPrev = 0, step = 0, stepPrev = 0;
  float u = -1, v = -1;
  float h = 0, g = 0, D[3] = {}, dist = 0;
  float hPrev = 0, gPrev = 0, DPrev[3] = {}, distPrev = 0;
  float tSeen = 0, hSeen = 0, DSeen[3] = {}, distSeen = 0;
  float lastT = 0, lastU = 0, lastV = 0;

  // Step 8: true when the sweep goes on.
  auto record = [&](float tr, float ur, float vr) {
    float tl = 0, nl = 0;
    const int32_t flag = FlagAt(curve, surface, tr, ur, vr, &tl, &nl);
    // Where a tangent or normal vanishes no flag can be given: nothing is stored and the sweep
    // goes on searching.
    if (tl <= kVanishing || nl <= kVanishing) {
      mode = kSearching;
      return true;
    }
    Store(tuv, tangent, count, tr, ur, vr, flag);
    lastT = tr;
    lastU = ur;
    lastV = vr;
    if (*count >= room || tr >= 0.999f) return false;
    t = tr;
    // A zero h becomes hPrev on the next round and switches off the sign test there; otherwise the
    // point just recorded would be found a second time.
    g = h = 0;
    return true;
  };

  for (bool sweeping = true; sweeping;) {
    const CurvePoint c = CurveAt(curve, t);
    const float tangentLength = Norm(c.d);
    // Without a usable tangent, or below without a surface normal, neither side nor angle can be
    // judged, so the sweep ends with the points it has.
    if (tangentLength < tol) break;
    float res[12] = {};
    if (i == 1) u = v = -1;
    if (grid != 0)
      SRF_PROJECT_POINT_R_2(c.q, surface, &grid, &u, &v, res);
    else
      SRF_PROJECT_POINT_R(c.q, surface, &u, &v, res);
    const float* N = res + 3;
    const float normalLength = Norm(N);
    if (normalLength < kFlatNormal) break;
    for (int k = 0; k < 3; ++k) D[k] = res[k] - c.q[k];
    dist = Norm(D);

    if (dist <= dOn) {
      if (mode != kSearching) {
        // Walking off a recorded point along the surface.
        t += step;
        if (t < 1 - tol) continue;
        const float dt = t - lastT, du = u - lastU, dv = v - lastV;
        if (!(*count > 0 && dt * dt + du * du + dv * dv <= tol) && *count < room) {
          float tl = 0, nl = 0;
          Store(tuv, tangent, count, t, u, v, FlagAt(curve, surface, t, u, v, &tl, &nl));
        }
        break;
      }
      // The angle separates a clean crossing, recorded as one point, from a contact that must be
      // followed along the curve.
      const float cosine = std::fabs(Dot(c.d, N)) / (tangentLength * normalLength);
      if (cosine > kTransversal) {
        if (*count == room) break;
        mode = kOffAPoint;
        if (!record(t, u, v)) break;
      } else {
        const int32_t left = room - *count;
        CRV_SRF_CONTACT_STRETCH(curve, surface, &left, &t, &u, &v, tolp, tuv, count, tangent);
        if (*count >= room) {
          *count = room;
          break;
        }
        if (t >= 0.9999f) break;
        g = h = 0;
        mode = kAfterContact;
      }
    } else {
      // h is the signed distance along the normal and shows the side. g is positive while the foot
      // point lies ahead along the tangent, so its change of sign marks a passed minimum of
      // distance.
      h = Dot(N, D) / normalLength;
      g = Dot(c.d, D);
      if (i == 1 || hPrev == 0) {
        mode = kSearching;
      } else if (h * hPrev < 0) {
        // The curve changed sides between tPrev and t.
        float tr = t, ur = u, vr = v;
        int32_t found = 0;
        if (grid != 0)
          CRV_SRF_REFINE_CROSSING_2(curve, surface, &grid, &tPrev, &t, tolp, &ur, &vr, &tr, &found);
        else
          CRV_SRF_REFINE_CROSSING(curve, surface, &tPrev, &t, tolp, &ur, &vr, &tr, &found);
        if (found != 0) {
          if (*count == room) break;
          mode = kOffAPoint;
          u = ur;
          v = vr;
          if (!record(tr, ur, vr)) break;
        } else {
          mode = kSearching;
        }
      } else if (g * gPrev <= -tol || Dot(DPrev, D) <= 0.1f * distPrev * dist) {
        // A near miss: halve toward tPrev to look for a hidden meeting.
        if (halvings == 0) {
          tSeen = t;
          hSeen = h;
          std::copy(D, D + 3, DSeen);
          distSeen = dist;
        }
        // From tPrev = 0.2 and t = 0.3 the trials are 0.25, 0.225, 0.2125 and 0.20625, all
        // compared with the values at tPrev. If none meets the surface, the values seen at 0.3 are
        // put back and the sweep continues from there.
        if (++halvings <= kHalvings) {
          t = (tPrev + t) / 2;
          continue;
        }
        halvings = 0;
        t = tSeen;
        h = hSeen;
        std::copy(DSeen, DSeen + 3, D);
        dist = distSeen;
        if (t == 1) break;
        mode = kSearching;
      } else {
        halvings = 0;
        mode = kSearching;
      }
    }

    // Step 7: the next parameter.
    if (t == 1) break;
    if (++i > kMostSteps) break;
    tPrev = t;
    // The first step, and the one after a recorded point, is the smallest, so that a second
    // meeting close by is not jumped over.
    if (i <= 2 || mode != kSearching) {
      step = kFirstStep;
      if (mode == kAfterContact) {
        step = kLongStep;
        mode = kSearching;
      }
    } else {
      // Assumes the distance keeps falling at the same rate and aims at its zero: from 0.5 down to
      // 0.4 over a step of 0.05 gives 0.05 * 0.4 / 0.1 = 0.2. A distance that does not fall gives
      // no estimate, and the long step is used.
      step = dist < distPrev ? stepPrev * dist / (distPrev - dist) : kLongStep;
    }
    step = std::clamp(step, kFirstStep, kLargestStep);
    // Saved only here, so the halving rounds, which skip this part, keep comparing with the last
    // full step.
    hPrev = h;
    gPrev = g;
    std::copy(D, D + 3, DPrev);
    distPrev = dist;
    stepPrev = step;
    t = std::min(tPrev + step, 1.0f);
  }
  if (grid != 0) MEM_FREE_WORDS(&grid);
}

} // extern "C"
