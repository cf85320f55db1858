// The stepping routines of the surface/plane tracing driver: the one-square
// twins of the surface/surface routines, with the corrector that walks the
// surface point onto the plane inside its tangent plane, the poles that lie
// on the plane, and the search for a point where the surface touches it.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/intersect/trace_step_common.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/tracing_words.h"

using namespace sgm_trace;

namespace {

// Advances a point along the curve where a surface meets a plane, working in the unit square of
// the surface parameters. The point carries u, v and their rates; SPI_TRACE_DIRECTION sets the
// rates from the surface evaluation E and the plane record, and SPI_TRACE_STEP then sizes a step,
// clips it at the border, corrects it onto the plane and checks the arrival against the start
// points. The used flags are shared by these routines, so that a start point already passed is not
// traced again. Which borders are closed or collapsed is read from the shared tracing words.
constexpr int kMaxHalvings = 60;

// The view keeps the caller's pointers, so marks made through it land in the caller's used array.
Starts Spi(const int32_t* n, const float* starts, int32_t* used) { return {1, *n, starts, used}; }

// The seam-twin rule on one square; both tests are made when both is set,
// otherwise v only when the surface does not close in u.
void SeamTwinRule(const float* pt, int32_t j, const int32_t* n, const float* starts, int32_t* used, bool both) {
  // Lookups give 0 when no start point was found, which ends here.
  if (j < 1 || j > *n) return;
  const SgmTracingWords& w = SgmTracingWordsGet();
  const float u = pt[0], v = pt[1], du = std::fabs(pt[2]), dv = std::fabs(pt[3]);
  // On a seam the curve has two images, at 0 and at 1. When it runs nearly along the seam (du =
  // 0.05 with dv = 1 passes the test) the twin start point lies on the same curve and is marked
  // too.
  if (w.SPI_CLOSED_U && (u < 0.001f || u > 0.999f) && 10.0f * du < dv) SPI_MARK_SEAM_TWIN(&j, n, starts, used);
  if ((both || !w.SPI_CLOSED_U) && w.SPI_CLOSED_V && (v < 0.001f || v > 0.999f) && 10.0f * dv < du)
    SPI_MARK_SEAM_TWIN(&j, n, starts, used);
}

int32_t EvalFloat(const int32_t* blob, float u, float v, float* e) {
  const int32_t level = 3;
  int32_t st = 0;
  SgmEvalSurfaceFloat(blob, &u, &v, &level, e, &st);
  return st;
}

// Words 1-3 of the plane record: E's point projected onto the plane.
void Project(const float* plane, const float* E, float* record) {
  // The signed height over the plane for a unit normal; taking it off along the normal gives the
  // foot.
  const float f = plane[0] * E[0] + plane[1] * E[1] + plane[2] * E[2] - plane[3];
  for (int i = 0; i < 3; ++i) record[i] = E[i] - f * plane[i];
}

} // namespace

extern "C" {

// Sets the rates point[2] and point[3]. edge is raised here but not cleared, so the caller clears
// it beforehand.
void SPI_TRACE_DIRECTION(float* point, const float* E, const float* planeRecord, const float* sign,
                         int32_t* edge, int32_t* tangent) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  bool normalPath = true;
  // Close to a collapsed border the normal is unreliable, so the incoming rates are kept and
  // tangent is not written. A rate heading almost straight for the border is set to the remaining
  // distance, so that a step of 1 would land exactly on it.
  if (w.SPI_COLLAPSED_DIR != 0) {
    const int xi = w.SPI_COLLAPSED_DIR == 1 ? 0 : 1;
    const float x = point[xi], dy = point[3 - xi];
    float& dx = point[2 + xi];
    if (w.SPI_COLLAPSED_AT0 && x <= 0.005f) {
      if (100.0f * std::fabs(dy) < std::fabs(dx) && dx < 0.0f) dx = -x;
      normalPath = false;
    } else if (w.SPI_COLLAPSED_AT1 && std::fabs(1.0f - x) <= 0.005f) {
      if (100.0f * std::fabs(dy) < std::fabs(dx) && dx > 0.0f) dx = 1.0f - x;
      normalPath = false;
    }
  }
  if (normalPath) {
    *tangent = 0;
    const V3 n = Load(planeRecord + 3);
    V3 N = NormalOf(E).N;
    // Falls back on the normal stored in E when the computed one has nearly no length.
    if (Len(N) <= 1e-8) N = Load(E + kN);
    V3 T = Cross(N, n);
    const double lens = Len(N) * Len(n);
    const double sine = lens > 1e-20 ? Len(T) / lens : 0.0;
    // Surface and plane are parallel here to within a sine of 1e-4, so their cross product gives
    // no direction to follow.
    if (sine < 1e-4) {
      *edge = 1, *tangent = 1;
      return;
    }
    // The angle is good enough but the normal is very short; a small shift along its own rates
    // gives a second try before the point is called tangent.
    if (Len(T) <= 1e-6) {
      const NormalRates r = NormalOf(E);
      N = N + 0.001 * (r.Nu + r.Nv);
      T = Cross(N, n);
      if (Len(T) <= 1e-6) {
        *edge = 1, *tangent = 1;
        return;
      }
    }
    // Dividing by sign times the length gives a unit tangent and, for a negative sign, reverses
    // the trace.
    const double scale = *sign * Len(T);
    if (std::fabs(scale) > 1e-20) T = (1.0 / scale) * T;
    const V3 pu = Load(E + kPu), pv = Load(E + kPv);
    const double lu = Len(pu), lv = Len(pv), nn = Dot(N, N);
    if (lu >= 1e-6 && lv > 1e-6) {
      // Solves T = du pu + dv pv: crossing T with one derivative removes that term, and the dot
      // product with N leaves the other rate times N.N.
      point[2] = static_cast<float>(-Dot(Cross(pv, T), N) / nn);
      point[3] = static_cast<float>(Dot(Cross(pu, T), N) / nn);
    } else if (lu >= 1e-6) {
      // One derivative has vanished, so the point moves along the other at unit speed, on the side
      // T points to.
      point[2] = static_cast<float>(Dot(T, pu) < 0.0 ? -1.0 / lu : 1.0 / lu);
      point[3] = 0.0f;
    } else {
      point[2] = 0.0f;
      point[3] = static_cast<float>(Dot(T, pv) < 0.0 ? -1.0 / lv : 1.0 / lv);
    }
  }
  // Edge test against the other rate.
  const int32_t closed[2] = {w.SPI_CLOSED_U, w.SPI_CLOSED_V};
  // An outward rate at an open border is dropped if it is below a tenth of the other rate, so the
  // trace slides along the border; otherwise edge is raised. At x = 0 with the other rate 1, -0.05
  // becomes 0 and -0.5 raises edge. On an exact tie at the upper border u slides and v raises
  // edge.
  for (int i = 0; i < 2; ++i) {
    if (closed[i]) continue;
    const float x = point[i], other = 0.1f * std::fabs(point[3 - i]);
    float& dx = point[2 + i];
    if (x <= 1e-6f && dx < 0.0f) {
      if (std::fabs(dx) < other)
        dx = 0.0f;
      else
        *edge = 1;
    } else if (std::fabs(x - 1.0f) <= 1e-6f && dx > 0.0f) {
      if (i == 0 ? std::fabs(dx) <= other : std::fabs(dx) < other)
        dx = 0.0f;
      else
        *edge = 1;
    }
  }
}

// The step shrinks with curvature: a / |k|, held between a tenth of a and a. A curvature of 4
// gives a / 4, one of 10 or more gives the shortest step.
void SPI_STEP_LENGTH(const float* point, const float* E, const float* planeRecord, float* h) {
  const float a = SgmTracingWordsGet().TRACE_SEED_DIST, hmin = 0.1f * a;
  const NormalRates r = NormalOf(E);
  const V3 n = Load(planeRecord + 3);
  float step = hmin;
  if (Len(r.N) >= 1e-6) {
    const V3 T = Cross(r.N, n);
    const double lt = Len(T);
    // A normal along the plane's gives no curve direction: the shortest step.
    if (lt > 1e-20) {
      // The plane normal is constant, so the change of the tangent comes from the normal's rates
      // alone, weighted with the point's rates.
      const V3 dT = point[2] * Cross(r.Nu, n) + point[3] * Cross(r.Nv, n);
      const V3 t = (1.0 / lt) * T;
      // The part of dT along t changes only the tangent's length; what remains, over |T|, is the
      // turning of the unit tangent.
      const V3 k = (1.0 / lt) * (dT - Dot(t, dT) * t);
      const double lk = Len(k);
      step = lk > 1e-20 ? static_cast<float>(a / lk) : a;
      step = std::clamp(step, hmin, a);
    }
  }
  float f = 1.0f;
  for (int i = 0; i < 2; ++i) {
    const float x = point[i], dx = point[2 + i];
    if (std::fabs(dx) <= 1e-20f) continue;
    if (dx >= 0.0f && x + step * dx > 1.0f) f = std::min(f, (1.0f - x) / dx);
    if (dx < 0.0f && x + step * dx < 0.0f) f = std::min(f, -x / dx);
  }
  *h = f > 0.0f ? step * f : step;
}

void SPI_CLIP_STEP(float* Q, const float* P, const int32_t* n, float* starts, int32_t* used, int32_t* edge) {
  const float s = std::hypot(Q[0] - P[0], Q[1] - P[1]);
  // The fraction of the move from P to Q at which a border is reached; 1000 stands for none.
  float a = 1000.0f;
  for (int i = 0; i < 2; ++i) {
    const float x = Q[i], x0 = P[i], dx0 = P[2 + i];
    // A coordinate that hardly moves, or whose rate is at most a twentieth of the other, runs
    // along the border and must not count as leaving; the first test also keeps the divisions
    // below away from zero.
    if (std::fabs(x - x0) <= 1e-6f || std::fabs(dx0) <= 0.05f * std::fabs(P[3 - i])) continue;
    // From x0 = 0.2 to x = -0.2 the fraction is 0.5, which puts the clipped point at 0. With x
    // already held at 0 it is 1 and the point stays.
    if (x < 1e-6f && dx0 < -1e-6f) a = std::min(a, -x0 / (x - x0));
    if (x > 0.999999f && dx0 > 1e-6f) a = std::min(a, (1.0f - x0) / (x - x0));
  }
  if (a > 999.0f) return;
  const SgmTracingWords& w = SgmTracingWordsGet();
  // A collapsed border is a single point of the surface, so reaching it ends the step there
  // without matching a start point.
  if (w.SPI_COLLAPSED_DIR == 1 || w.SPI_COLLAPSED_DIR == 2) {
    float& x = Q[w.SPI_COLLAPSED_DIR - 1];
    if (w.SPI_COLLAPSED_AT0 == 1 && x < 0.01f) {
      x = 0.0f;
      *edge = 1;
      return;
    }
    if (w.SPI_COLLAPSED_AT1 == 1 && x > 0.99f) {
      x = 1.0f;
      *edge = 1;
      return;
    }
  }
  for (int i = 0; i < 2; ++i) Q[i] = Clamp01(P[i] + a * (Q[i] - P[i]));
  const Starts st = Spi(n, starts, used);
  float dist = 0.0f;
  // Raises edge only when a start point is found. That point is marked used even if it is farther
  // off than the length of the move, but Q takes it only when it is nearer.
  const int32_t j = st.nearest(Q, 1000.0f, false, &dist);
  if (j) {
    used[j - 1] = 1;
    *edge = 1;
    if (dist < s) st.take(Q, j);
  }
  SeamTwinRule(Q, j, n, starts, used, true);
  SPI_MARK_ON_SEGMENT(P, Q, n, starts, used);
}

// One correction in parameters that moves the surface point towards the plane without leaving the
// tangent plane. When singular is 1, cu and cv are left unwritten.
void SPI_NEWTON_CORRECTION(const float* plane, const double* R, const double* D, float* cu, float* cv,
                           int32_t* singular) {
  const V3 N = Load(R + kN), d = Load(D), pu = Load(R + kPu), pv = Load(R + kPv);
  // N x (d x N) is the part of the offset d lying in the tangent plane, scaled by N.N; it vanishes
  // when the surface is parallel to the plane.
  const V3 s = Cross(N, Cross(d, N));
  const double ls = Len(s), nn = Dot(N, N);
  if (ls < 1e-9 || nn < 1e-9) {
    *singular = 1;
    return;
  }
  const V3 sh = (1.0 / ls) * s;
  const double au = Dot(Cross(sh, pv), N) / nn, av = Dot(Cross(pu, sh), N) / nn;
  const float npu = plane[0] * static_cast<float>(pu.x) + plane[1] * static_cast<float>(pu.y) +
                    plane[2] * static_cast<float>(pu.z);
  const float npv = plane[0] * static_cast<float>(pv.x) + plane[1] * static_cast<float>(pv.y) +
                    plane[2] * static_cast<float>(pv.z);
  // The change in height per unit moved along sh. With height f = 0.02 and g = 0.5 the move is
  // lambda = -0.04.
  const double g = npu * au + npv * av;
  if (std::fabs(g) < 1e-9) {
    *singular = 1;
    return;
  }
  *singular = 0;
  const double f = plane[0] * R[0] + plane[1] * R[1] + plane[2] * R[2] - plane[3];
  const double lambda = -f / g;
  *cu = static_cast<float>(au * lambda);
  *cv = static_cast<float>(av * lambda);
}

// Leaves edge and closed as they were when the point is not on the border. Otherwise closed is
// cleared before the snap, which receives it.
void SPI_BOUNDARY_HIT(float* point, int32_t* edge, const int32_t* k, const int32_t* n, const float* starts,
                      int32_t* used, int32_t* closed) {
  if (!PutOnEdge(1, point, true)) return;
  *closed = 0;
  *edge = 1;
  int32_t nearest = 0;
  SPI_SNAP_START_POINT(point, k, n, starts, used, &nearest, closed);
}

void SPI_SNAP_START_POINT(float* point, const int32_t* k, const int32_t* n, const float* starts, int32_t* used,
                          int32_t* nearest, int32_t* closed) {
  if (Spi(n, starts, used).snap(point, *k, 0.001f, nearest, closed))
    SeamTwinRule(point, *nearest, n, starts, used, false);
}

// Marks the start points passed between P and Q. Reaching start point k, where this trace began,
// raises closed and edge; k is tested even though it is already marked used.
void SPI_CHORD_START_POINTS(const float* P, const float* Q, const int32_t* k, const int32_t* n,
                            const float* starts, int32_t* used, int32_t* closed, int32_t* edge) {
  const float du = Q[0] - P[0], dv = Q[1] - P[1], S = du * du + dv * dv;
  // The step did not move, so edge is raised; S could not serve as a divisor below either.
  if (S <= 1e-20f) {
    *edge = 1;
    return;
  }
  const Starts st = Spi(n, starts, used);
  for (int32_t j = 1; j <= *n; ++j) {
    if (j != *k && used[j - 1]) continue;
    const float wu = st.at(j, 0) - P[0], wv = st.at(j, 1) - P[1];
    // A start point lying at P itself is marked but does not close the trace, or the first step
    // away from k would count as a return to it.
    if (std::hypot(wu, wv) <= 1e-6f) {
      used[j - 1] = 1;
      continue;
    }
    // t is the position along the chord. For P (0.2, 0.5), Q (0.4, 0.5) and a start point (0.3,
    // 0.503), t = 0.5 and the offset 0.003 is within 0.005, so it counts as passed.
    const float t = (wu * du + wv * dv) / S;
    if (t < -1e-6f || t > 1.000001f || std::hypot(wu - t * du, wv - t * dv) > 0.005f) continue;
    if (j == *k) *closed = 1, *edge = 1;
    used[j - 1] = 1;
    SeamTwinRule(Q, j, n, starts, used, false);
  }
}

void SPI_MARK_ON_SEGMENT(const float* P, const float* Q, const int32_t* n, const float* starts, int32_t* used) {
  MarkOnSegment(Spi(n, starts, used), P, Q);
}

void SPI_SEAM_START_SWAP(const int32_t* n, const float* starts, float* point, int32_t* k, int32_t* used,
                         int32_t* edge) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  const int32_t closed[2] = {w.SPI_CLOSED_U, w.SPI_CLOSED_V};
  SeamStartSwap(Spi(n, starts, used), closed, w.TRACE_STEP_TOL, point, k, edge);
}

// Marks the first start point on the opposite side of the seam, such as (1, 0.4) for (0, 0.4). The
// other coordinate must be equal bit for bit, so twins need to be stored with identical values.
void SPI_MARK_SEAM_TWIN(const int32_t* j, const int32_t* n, const float* starts, int32_t* used) {
  if (*j < 1 || *j > *n) return;
  const SgmTracingWords& w = SgmTracingWordsGet();
  int x;
  if (w.SPI_CLOSED_U)
    x = 0;
  else if (w.SPI_CLOSED_V)
    x = 1;
  else
    return;
  const Starts st = Spi(n, starts, used);
  const float xj = st.at(*j, x), yj = st.at(*j, 1 - x);
  if (xj > 0.001f && xj < 0.999f) return;
  const float a = xj <= 0.001f ? 1.0f : 0.0f;
  for (int32_t i = 1; i <= *n; ++i)
    if (i != *j && st.at(i, 1 - x) == yj && std::fabs(st.at(i, x) - a) < 0.001f) {
      used[i - 1] = 1;
      return;
    }
}

// One step of the trace, using the rates already in point. end = 1 reports that no step could be
// made; edge = 1 that a border, a collapsed end or a start point was reached.
void SPI_TRACE_STEP(const float* plane, const int32_t* surface, float* point, float* E, float* planeRecord,
                    const int32_t* n, const int32_t* k, float* starts, int32_t* used, int32_t* closed,
                    int32_t* edge, int32_t* end) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  *end = 0;
  // The normal must be in the record before SPI_STEP_LENGTH reads it.
  for (int i = 0; i < 3; ++i) planeRecord[3 + i] = plane[i];
  EvalFloat(surface, point[0], point[1], E);
  Project(plane, E, planeRecord);
  float h = 0.0f;
  SPI_STEP_LENGTH(point, E, planeRecord, &h);
  const float tol = w.TRACE_STEP_TOL, eps = w.SPI_MACHINE_EPS;
  const Starts st = Spi(n, starts, used);
  float Q[4];
  int halvings = 0;
  enum class Exit { Arrive, Edge, Singular } exit = Exit::Arrive;

  // A pass begins again from the untouched point; h alone differs, halved after a failed try.
  for (;;) {
    Q[0] = Clamp01(point[0] + h * point[2]);
    Q[1] = Clamp01(point[1] + h * point[3]);
    Q[2] = point[2], Q[3] = point[3];
    if (w.SPI_COLLAPSED_ON_PLANE) {
      const int xi = w.SPI_COLLAPSED_DIR == 1 ? 0 : 1;
      const bool at0 = w.SPI_AT0_ON_PLANE == 1 && Q[xi] <= 0.01f, at1 = w.SPI_AT1_ON_PLANE == 1 && Q[xi] > 0.99f;
      // The collapsed border itself lies on the plane, so the point goes straight onto it, and no
      // correction is tried where the derivatives degenerate.
      if (at0 || at1) {
        Q[xi] = at0 ? 0.0f : 1.0f;
        EvalFloat(surface, Q[0], Q[1], E);
        point[0] = Q[0], point[1] = Q[1];
        *edge = 1;
        Project(plane, E, planeRecord);
        return;
      }
    }
    SPI_CLIP_STEP(Q, point, n, starts, used, edge);
    if (*edge) {
      exit = Exit::Edge;
      break;
    }
    // Starting values no real correction matches, so the repeat test cannot succeed in the first
    // round.
    float cu0 = FLT_MAX, cv0 = FLT_MAX;
    int singulars = 0;
    bool restart = false, done = false;
    for (int round = 1; round <= 100 && !done; ++round) {
      double R[21];
      int32_t status = 0;
      SgmEvalSurfaceD(surface, Q[0], Q[1], 3, R, &status);
      const double f = plane[0] * R[0] + plane[1] * R[1] + plane[2] * R[2] - plane[3];
      const double D[3] = {f * plane[0], f * plane[1], f * plane[2]};
      const double dist = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
      // A predicted point this far from the plane is taken as an overlong step and retried at half
      // length.
      if (dist > 1.0) {
        restart = true;
        break;
      }
      if (dist <= tol) {
        done = true;
        break;
      }
      float cu = 0.0f, cv = 0.0f;
      int32_t singular = 0;
      SPI_NEWTON_CORRECTION(plane, R, D, &cu, &cv, &singular);
      if (singular) {
        // Singular rounds are counted over the whole correction, not in a row. The first three
        // pull Q halfway back to the start: from 0.2 and 0.4 to 0.3.
        if (++singulars >= 4) {
          exit = Exit::Singular;
          done = true;
          break;
        }
        cu = 0.5f * (point[0] - Q[0]), cv = 0.5f * (point[1] - Q[1]);
      }
      // A correction too small to matter, or equal to the last one, cannot improve Q further, so Q
      // is accepted even if it is still farther than tol.
      if ((std::fabs(cu) <= eps && std::fabs(cv) <= eps) ||
          (std::fabs(cu - cu0) <= eps && std::fabs(cv - cv0) <= eps)) {
        done = true;
        break;
      }
      cu0 = cu, cv0 = cv;
      Q[0] = Clamp01(Q[0] + cu), Q[1] = Clamp01(Q[1] + cv);
      // A correction can push Q over the border as well, so it is clipped like the prediction.
      SPI_CLIP_STEP(Q, point, n, starts, used, edge);
      if (*edge) {
        exit = Exit::Edge;
        done = true;
      }
    }
    if (restart) {
      // Sixty halvings without success end the trace; point has not been changed.
      if (++halvings > kMaxHalvings) {
        *end = 1;
        return;
      }
      h *= 0.5f;
      continue;
    }
    if (!done) {
      // 100 rounds without convergence: nothing is moved.
      *end = 1;
      return;
    }
    break;
  }

  if (exit == Exit::Singular) {
    if (w.SPI_COLLAPSED_DIR == 0) {
      *end = 1;
      return;
    }
    const float x = w.SPI_COLLAPSED_DIR == 1 ? point[0] : point[1];
    // A singular correction is expected next to a collapsed border. There the trace jumps to the
    // nearest unused start point; elsewhere, or with none left, it ends.
    const bool nearPole = (w.SPI_COLLAPSED_AT0 == 1 && x <= 0.01f) || (w.SPI_COLLAPSED_AT1 == 1 && x >= 0.99f);
    int32_t best = 0;
    float bd = 1e10f;
    for (int32_t j = 1; nearPole && j <= *n; ++j) {
      if (used[j - 1]) continue;
      const float d = std::sqrt(st.sumSq(point, j));
      if (d < bd) bd = d, best = j;
    }
    if (!best) {
      *end = 1;
      return;
    }
    st.take(point, best);
    used[best - 1] = 1;
    if (EvalFloat(surface, point[0], point[1], E) == 1) {
      *end = 1;
      return;
    }
    Project(plane, E, planeRecord);
    return;
  }
  if (exit == Exit::Arrive) {
    // The border test runs first; start points along the chord are looked at only if it did not
    // raise edge.
    SPI_BOUNDARY_HIT(Q, edge, k, n, starts, used, closed);
    if (!*edge) SPI_CHORD_START_POINTS(point, Q, k, n, starts, used, closed, edge);
  }
  if (*edge) {
    // Start points at the arrival are passed too.
    for (int32_t j = 1; j <= *n;) {
      if (!used[j - 1] && std::sqrt(st.sumSq(Q, j)) < 0.01f) {
        st.take(Q, j);
        used[j - 1] = 1;
        // Taking a start point may move Q, so points already skipped are tested again. A start
        // point is marked used before the restart, which bounds the loop.
        j = 1;
      } else {
        ++j;
      }
    }
  }
  // E and the plane record are renewed for the new position because SPI_TRACE_DIRECTION reads both
  // for the next rates.
  for (int i = 0; i < 4; ++i) point[i] = Q[i];
  EvalFloat(surface, point[0], point[1], E);
  Project(plane, E, planeRecord);
}

// Newton search in u and v for two conditions at once: height f over the plane zero, and g = |n x
// N|^2 zero, meaning parallel normals. It runs at most ten rounds and reports no status, so the
// caller gets the last u, v whether or not it settled.
void SPI_TANGENT_POINT(const float* plane, const int32_t* surface, float* u, float* v) {
  const V3 n = Load(plane);
  float E[21] = {};
  for (int round = 0; round < 10; ++round) {
    EvalFloat(surface, *u, *v, E);
    const V3 P = Load(E + kP), pu = Load(E + kPu), pv = Load(E + kPv);
    const double f = Dot(n, P) - plane[3], fu = Dot(n, pu), fv = Dot(n, pv);
    const NormalRates r = NormalOf(E);
    const V3 c = Cross(n, r.N);
    const double g = Dot(c, c), gu = 2.0 * Dot(c, Cross(n, r.Nu)), gv = 2.0 * Dot(c, Cross(n, r.Nv));
    // Cramer's rule for the two linear equations; a determinant near zero stops the search with
    // the current values.
    const double det = fu * gv - fv * gu;
    if ((std::fabs(f) <= 1e-6 && std::fabs(g) <= 1e-6) || std::fabs(det) <= 1e-20) return;
    const double du = (fv * g - gv * f) / det, dv = (f * gu - g * fu) / det;
    if (std::fabs(du) <= 1e-6 && std::fabs(dv) <= 1e-6) return;
    *u = Clamp01(static_cast<float>(*u + du));
    *v = Clamp01(static_cast<float>(*v + dv));
  }
}

} // extern "C"
