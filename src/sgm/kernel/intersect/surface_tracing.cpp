// The stepping routines of the surface/surface tracing driver: the curve's
// direction in both parameter squares, the step length from its curvature,
// predictor and Newton corrector, and the arrival on edges, seams and start
// points.
#include <algorithm>
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/intersect/trace_step_common.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/tracing_words.h"

using namespace sgm_trace;

namespace {

// The step halving after a point pair more than 1 apart ends here.
constexpr int kMaxHalvings = 60;

Starts Ssi(const int32_t* n, const float* starts, int32_t* used) { return {2, *n, starts, used}; }

void Closure(int32_t closed[4]) {
  const SgmTracingWords& w = SgmTracingWordsGet();
  closed[0] = w.SSI_CLOSED_U1, closed[1] = w.SSI_CLOSED_V1, closed[2] = w.SSI_CLOSED_U2,
  closed[3] = w.SSI_CLOSED_V2;
}

// The seam-twin rule: a point on the seam of a closed surface, running along
// it, marks the twin of record j across the seam.
void SeamTwinRule(const float* pt, int32_t j, const int32_t* n, const float* starts, int32_t* used) {
  if (j < 1 || j > *n) return;
  int32_t closed[4];
  Closure(closed);
  for (int s = 0; s < 2; ++s) {
    const int u = 2 * s, v = 2 * s + 1;
    const float x = pt[ParWord(u)], y = pt[ParWord(v)];
    const float du = std::fabs(pt[RateWord(u)]), dv = std::fabs(pt[RateWord(v)]);
    if (closed[u]) {
      // On the seam and running along it: x = 0.9995, du = 0.02 and dv = 0.5 pass, as 0.2 < 0.5. A
      // curve that crosses the seam steeply has a larger du and leaves the twin free.
      if ((x < 0.001f || x > 0.999f) && 10.0f * du < dv) SSI_MARK_SEAM_TWIN(&j, n, starts, used);
    } else if (closed[v]) {
      if ((y < 0.001f || y > 0.999f) && 10.0f * dv < du) SSI_MARK_SEAM_TWIN(&j, n, starts, used);
    }
  }
}

void EvalFloat(const int32_t* blob, float u, float v, float* e) {
  const int32_t level = 3;
  int32_t st = 0;
  SgmEvalSurfaceFloat(blob, &u, &v, &level, e, &st);
}

void EvalBoth(const int32_t* s1, const int32_t* s2, const float* q, double* r1, double* r2) {
  int32_t st = 0;
  SgmEvalSurfaceD(s1, q[0], q[1], 3, r1, &st);
  SgmEvalSurfaceD(s2, q[4], q[5], 3, r2, &st);
}

float Dist4(const float* a, const float* b) {
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) {
    const float d = a[ParWord(i)] - b[ParWord(i)];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Rates (du, dv) of one surface along the unit tangent T.
void SurfaceRates(const float* e, V3 N, V3 T, float tiny, float* du, float* dv) {
  // With T = du * pu + dv * pv, crossing T with pv leaves du times N and crossing it with pu
  // leaves dv times N, up to sign, so a dot product with N over nn yields each rate. For pu =
  // (2,0,0), pv = (0,4,0) and T = (1,0,0), N is (0,0,8) and du is 32 / 64 = 0.5. Where one
  // derivative vanishes, the other direction carries the motion alone.
  const V3 pu = Load(e + kPu), pv = Load(e + kPv);
  const double lu = Len(pu), lv = Len(pv), nn = Dot(N, N);
  if (lu >= tiny && lv > tiny) {
    *du = static_cast<float>(-Dot(Cross(pv, T), N) / nn);
    *dv = static_cast<float>(Dot(Cross(pu, T), N) / nn);
  } else if (lu >= tiny) {
    *du = static_cast<float>(Dot(T, pu) < 0.0 ? -1.0 / lu : 1.0 / lu);
    *dv = 0.0f;
  } else {
    *du = 0.0f;
    *dv = static_cast<float>(Dot(T, pv) < 0.0 ? -1.0 / lv : 1.0 / lv);
  }
}

} // namespace

extern "C" {

// Fills the four rate words of point from the cross product of the two normals. edge is raised for
// a tangential contact as well as for a curve that leaves a parameter square, and tangent tells
// the two apart. edge is not cleared here, so the caller has to do that first.
void SSI_TRACE_DIRECTION(float* point, const float* E1, const float* E2, const float* sign, int32_t* edge,
                         int32_t* tangent) {
  *tangent = 0;
  const float* rec[2] = {E1, E2};
  V3 N[2];
  for (int s = 0; s < 2; ++s) {
    N[s] = NormalOf(rec[s]).N;
    if (Len(N[s]) <= 1e-8) N[s] = Load(rec[s] + kN);
  }
  V3 T = Cross(N[0], N[1]);
  const double lens = Len(N[0]) * Len(N[1]);
  // Dividing by both lengths makes this a test of angle alone; 1e-4 is about 0.006 degrees.
  // Normals too short to divide by count as parallel.
  const double sine = lens >= 1e-20 ? Len(T) / lens : 0.0;
  if (sine < 1e-4) {
    *edge = 1, *tangent = 1;
    return;
  }
  // The angle can be good while T is still tiny: two normals of length 1e-4 at sine 0.5 give 5e-9.
  // Normal 1 is then shifted a little along its derivatives and the product is tried once more.
  if (Len(T) <= 1e-7) {
    const NormalRates r = NormalOf(E1);
    N[0] = N[0] + 0.001 * (r.Nu + r.Nv);
    T = Cross(N[0], N[1]);
    if (Len(T) <= 1e-7) {
      *edge = 1, *tangent = 1;
      return;
    }
  }
  const double scale = *sign * Len(T);
  if (std::fabs(scale) >= 1e-20) T = (1.0 / scale) * T;

  int32_t closed[4];
  Closure(closed);
  for (int s = 0; s < 2; ++s) {
    float* d = point + 4 * s + 2;
    SurfaceRates(rec[s], N[s], T, 1e-7f, &d[0], &d[1]);
    const float m = std::max(std::fabs(d[0]), std::fabs(d[1]));
    for (int i = 0; i < 2; ++i) {
      if (closed[2 * s + i]) continue;
      const float x = point[4 * s + i];
      float& dx = d[i];
      if (x <= 1e-7f && dx < 0.0f) {
        // On the border and heading out: more than 1 % of the larger rate counts as leaving, less
        // as running along the edge. With m = 1 a dx of -0.2 ends the branch, while -0.003 becomes
        // 0 so that the point stays on the border.
        if (dx < -0.01f * m)
          *edge = 1;
        else
          dx = 0.0f;
      } else if (std::fabs(x - 1.0f) <= 1e-7f && dx > 0.0f) {
        if (dx > 0.01f * m)
          *edge = 1;
        else
          dx = 0.0f;
      }
    }
  }
}

void SSI_STEP_LENGTH(const float* point, const float* E1, const float* E2, float* h) {
  const float a = SgmTracingWordsGet().TRACE_SEED_DIST, hmin = 0.1f * a;
  const NormalRates r1 = NormalOf(E1), r2 = NormalOf(E2);
  float step = hmin;
  if (Len(r1.N) >= 1e-6 && Len(r2.N) >= 1e-6) {
    const V3 T = Cross(r1.N, r2.N);
    const double lt = Len(T);
    // Parallel normals give no curve direction: the shortest step.
    if (lt > 1e-20) {
      // Product rule for N1 x N2 along the curve. The rates must belong to the unit tangent, so
      // that the result is a change per unit of length.
      const V3 dT = point[2] * Cross(r1.Nu, r2.N) + point[3] * Cross(r1.Nv, r2.N) + point[6] * Cross(r1.N, r2.Nu) +
                    point[7] * Cross(r1.N, r2.Nv);
      const V3 t = (1.0 / lt) * T;
      // Removing the part along t and dividing by the length of T gives the derivative of the unit
      // tangent, so lk is the curvature.
      const V3 k = (1.0 / lt) * (dT - Dot(t, dT) * t);
      const double lk = Len(k);
      // With a = 0.5 a curvature of 4 gives 0.125; 20 gives 0.025, which the clamp lifts to 0.05;
      // a straight piece takes the full 0.5.
      step = lk > 1e-20 ? static_cast<float>(a / lk) : a;
      step = std::clamp(step, hmin, a);
    }
  }
  float f = 1.0f;
  for (int i = 0; i < 4; ++i) {
    const float x = point[ParWord(i)], dx = point[RateWord(i)];
    if (std::fabs(dx) <= 1e-20f) continue;
    if (dx >= 0.0f && x + step * dx > 1.0f) f = std::min(f, (1.0f - x) / dx);
    if (dx < 0.0f && x + step * dx < 0.0f) f = std::min(f, -x / dx);
  }
  *h = step * f;
}

// Cuts the step from P to Q at the first border reached and moves Q onto a start record close by.
// edge is raised for a collapsed edge or a record taken; a plain border hit leaves it alone, and
// SSI_TRACE_STEP passes that case to SSI_BOUNDARY_HIT.
void SSI_CLIP_STEP(float* Q, const float* P, const int32_t* n, float* starts, int32_t* used, int32_t* edge) {
  const float s = 0.05f * Dist4(Q, P);
  float a = 1000.0f;
  for (int i = 0; i < 4; ++i) {
    const float x = Q[ParWord(i)], x0 = P[ParWord(i)], dx0 = P[RateWord(i)];
    if (std::fabs(x - x0) <= 1e-6f) continue;
    // a is the fraction of the chord up to the border: from x0 = 0.1 to x = -0.1 it is 0.5. The
    // rate at P must point to that border, so sliding along an edge does not count.
    if (x < 1e-6f && dx0 < -1e-6f) a = std::min(a, -x0 / (x - x0));
    if (x > 0.999999f && dx0 > 1e-6f) a = std::min(a, (1.0f - x0) / (x - x0));
  }
  if (a > 999.0f) return;

  const SgmTracingWords& w = SgmTracingWordsGet();
  const int32_t dirs[2] = {w.SSI_COLLAPSED_DIR_1, w.SSI_COLLAPSED_DIR_2};
  const int32_t at0[2] = {w.SSI_COLLAPSED_AT0_1, w.SSI_COLLAPSED_AT0_2};
  for (int sf = 0; sf < 2; ++sf) {
    if (dirs[sf] != 1 && dirs[sf] != 2) continue;
    float& x = Q[4 * sf + dirs[sf] - 1];
    // A collapsed edge is one point in space, so within 0.001 of it the coordinate is put exactly
    // on the edge and the branch ends without a search for start records.
    if (at0[sf] ? x < 0.001f : x > 0.999f) {
      x = at0[sf] ? 0.0f : 1.0f;
      *edge = 1;
      return;
    }
  }
  for (int i = 0; i < 4; ++i) {
    const float x0 = P[ParWord(i)];
    Q[ParWord(i)] = x0 + a * (Q[ParWord(i)] - x0);
  }
  const Starts st = Ssi(n, starts, used);
  float dist = 0.0f;
  const int32_t j = st.nearest(Q, 1000.0f, false, &dist);
  if (j && dist < s) {
    st.take(Q, j);
    *edge = 1;
    used[j - 1] = 1;
  }
  SeamTwinRule(Q, j, n, starts, used);
  if (dist > 0.0f) SSI_MARK_ON_SEGMENT(P, Q, n, starts, used);
}

// Linearises R1 - R2 = 0 in the four parameter corrections, three equations for four unknowns. The
// unknown whose removal leaves the largest determinant is held at zero, and the other three follow
// from Cramer's rule.
void SSI_NEWTON_CORRECTION(const double* R1, const double* R2, const double* D, float* c1, float* c2, float* c3,
                           float* c4, int32_t* singular) {
  const V3 pu1 = Load(R1 + kPu), pv1 = Load(R1 + kPv), pu2 = Load(R2 + kPu), pv2 = Load(R2 + kPv);
  const V3 cols[4] = {pu1, pv1, -1.0 * pu2, -1.0 * pv2};
  const V3 N1 = Cross(pu1, pv1), N2 = Cross(pu2, pv2);
  // minor[i] leaves out unknown left[i].
  const double minor[4] = {-Dot(N1, pu2), -Dot(N1, pv2), Dot(pu1, N2), Dot(pv1, N2)};
  const int left[4] = {3, 2, 1, 0};
  int order[4] = {0, 1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    int best = i;
    for (int j = i + 1; j < 4; ++j)
      if (std::fabs(minor[order[j]]) > std::fabs(minor[order[best]])) best = j;
    std::swap(order[i], order[best]);
  }
  const int top = order[0];
  // Even the best three columns are nearly dependent. c1 to c4 stay unwritten here, so the caller
  // has to supply a correction of its own.
  if (std::fabs(minor[top]) < 1e-6) {
    *singular = 1;
    return;
  }
  *singular = 0;
  const int out = left[top];
  int use[3], m = 0;
  for (int c = 0; c < 4; ++c)
    if (c != out) use[m++] = c;
  const V3 b = -1.0 * Load(D);
  auto det = [](V3 a, V3 b2, V3 c) { return Dot(a, Cross(b2, c)); };
  // Up to its sign this is minor[top], so it is at least 1e-6 in size and the divisions below are
  // defined.
  const double den = det(cols[use[0]], cols[use[1]], cols[use[2]]);
  double c[4] = {0, 0, 0, 0};
  for (int r = 0; r < 3; ++r) {
    V3 m3[3] = {cols[use[0]], cols[use[1]], cols[use[2]]};
    m3[r] = b;
    c[use[r]] = det(m3[0], m3[1], m3[2]) / den;
  }
  *c1 = static_cast<float>(c[0]), *c2 = static_cast<float>(c[1]), *c3 = static_cast<float>(c[2]),
  *c4 = static_cast<float>(c[3]);
}

// A border ends the branch whether or not a start record is near. closed is cleared before the
// snap because the snap may raise it again; away from a border neither flag is touched.
void SSI_BOUNDARY_HIT(float* point, int32_t* edge, const int32_t* k, const int32_t* n, const float* starts,
                      int32_t* used, int32_t* closed) {
  if (!PutOnEdge(2, point, false)) return;
  *closed = 0;
  *edge = 1;
  int32_t nearest = 0;
  SSI_SNAP_START_POINT(point, k, n, starts, used, &nearest, closed);
}

void SSI_SNAP_START_POINT(float* point, const int32_t* k, const int32_t* n, const float* starts, int32_t* used,
                          int32_t* nearest, int32_t* closed) {
  if (Ssi(n, starts, used).snap(point, *k, 0.005f, nearest, closed))
    SeamTwinRule(point, *nearest, n, starts, used);
}

// Marks the start records that the step from P to Q has passed, so that they are not traced a
// second time, and ends the branch when its own start k is among them.
void SSI_CHORD_START_POINTS(const float* P, const float* Q, const int32_t* k, const int32_t* n,
                            const float* starts, int32_t* used, int32_t* closed, int32_t* edge) {
  const Starts st = Ssi(n, starts, used);
  float d[2][2], S[2];
  for (int p = 0; p < 2; ++p) {
    d[p][0] = Q[4 * p] - P[4 * p], d[p][1] = Q[4 * p + 1] - P[4 * p + 1];
    S[p] = d[p][0] * d[p][0] + d[p][1] * d[p][1];
  }
  // How far record j lies from the chord in plane p; false when its foot
  // falls outside the chord.
  auto onChord = [&](int32_t j, int p, float* dist) {
    // t is the foot of the record as a fraction of the chord. For P = (0,0), Q = (0.1,0) and
    // record (0.05,0.003), t is 0.5 and the distance 0.003, within the 0.005 accepted below.
    const float wu = st.at(j, 2 * p) - P[4 * p], wv = st.at(j, 2 * p + 1) - P[4 * p + 1];
    const float t = (wu * d[p][0] + wv * d[p][1]) / S[p];
    if (!(t >= -1e-6f && t <= 1.000001f)) return false;
    *dist = std::hypot(wu - t * d[p][0], wv - t * d[p][1]);
    return true;
  };
  int32_t closedFlags[4];
  Closure(closedFlags);
  for (int32_t j = 1; j <= *n; ++j) {
    // Record k is tested even when it is already used, since coming back to it closes the curve.
    if (j != *k && used[j - 1]) continue;
    // A record at P is where the step began, not one it passed. Without this test the first step
    // away from k would already count as closing the curve.
    if (std::hypot(st.at(j, 0) - P[0], st.at(j, 1) - P[1]) <= 1e-6f &&
        std::hypot(st.at(j, 2) - P[4], st.at(j, 3) - P[5]) <= 1e-6f) {
      used[j - 1] = 1;
      continue;
    }
    // A record off the chord in plane 1 is not taken on trust when the
    // chord in plane 2 has no length.
    float dist = 0.0f;
    // Plane 1 decides when its chord is the longer one and the foot lies on it; otherwise plane 2
    // is asked. The comparison with 1e-30 guards the division by S.
    if (S[0] >= S[1] && S[0] > 1e-30f && onChord(j, 0, &dist)) {
      if (dist > 0.005f) continue;
    } else if (S[1] <= 1e-30f || !onChord(j, 1, &dist) || dist > 0.005f) {
      continue;
    }
    if (j == *k) *closed = 1, *edge = 1;
    bool across = false;
    for (int p = 0; p < 2 && !across; ++p) {
      if (!closedFlags[2 * p] && !closedFlags[2 * p + 1]) continue;
      const int i = closedFlags[2 * p] ? 0 : 1;
      // A record further from Q in the closed direction than the chord is long sits on the other
      // side of the seam, as with 0.99 against 0.01 for a chord of 0.05. It is not marked.
      across = std::fabs(Q[4 * p + i] - st.at(j, 2 * p + i)) > std::sqrt(S[p]);
    }
    if (across) continue;
    used[j - 1] = 1;
    SeamTwinRule(Q, j, n, starts, used);
  }
}

void SSI_MARK_ON_SEGMENT(const float* P, const float* Q, const int32_t* n, const float* starts, int32_t* used) {
  MarkOnSegment(Ssi(n, starts, used), P, Q);
}

void SSI_SEAM_START_SWAP(const int32_t* n, const float* starts, float* point, int32_t* k, int32_t* used,
                         int32_t* edge) {
  int32_t closed[4];
  Closure(closed);
  SeamStartSwap(Ssi(n, starts, used), closed, SgmTracingWordsGet().TRACE_STEP_TOL, point, k, edge);
}

// Marks the record that is the same point seen from the other side of a seam. a and b are the seam
// coordinates the twin must have on surface 1 and surface 2, with -1 for none.
void SSI_MARK_SEAM_TWIN(const int32_t* j, const int32_t* n, const float* starts, int32_t* used) {
  const Starts st = Ssi(n, starts, used);
  if (*j < 1 || *j > *n) return;
  int32_t c[4];
  Closure(c);
  auto inside = [](float x) { return x > 0.001f && x < 0.999f; };
  auto side = [](float x) { return x <= 0.001f ? 1.0f : 0.0f; };
  const float u1 = st.at(*j, 0), v1 = st.at(*j, 1), u2 = st.at(*j, 2), v2 = st.at(*j, 3);
  float a = -1.0f, b = -1.0f;
  if (!(c[0] && inside(u1))) {
    if (c[0]) a = side(u1);
    if (c[1] && !inside(v1)) a = side(v1);
  }
  if (c[2]) {
    if (inside(u2)) return;
    b = side(u2);
  }
  if (c[3]) {
    if (inside(v2)) return;
    b = side(v2);
  }
  if (a < 0.0f && b < 0.0f) return;
  for (int32_t i = 1; i <= *n; ++i) {
    if (i == *j) continue;
    // The coordinate along the seam is compared exactly, which fits SeamCopies: it copies a seed
    // and changes the seam coordinate alone, so (0, 0.3) has its twin at (1, 0.3).
    if ((c[0] && st.at(i, 1) == v1 && std::fabs(st.at(i, 0) - a) < 0.001f) ||
        (c[1] && st.at(i, 0) == u1 && std::fabs(st.at(i, 1) - a) < 0.001f) ||
        (c[2] && st.at(i, 3) == v2 && std::fabs(st.at(i, 2) - b) < 0.001f) ||
        (c[3] && st.at(i, 2) == u2 && std::fabs(st.at(i, 3) - b) < 0.001f)) {
      used[i - 1] = 1;
      return;
    }
  }
}

void SSI_TRACE_STEP(const int32_t* surface1, const int32_t* surface2, float* point, float* E1, float* E2,
                    const int32_t* n, const int32_t* k, float* starts, int32_t* used, int32_t* closed,
                    int32_t* edge, int32_t* end) {
  *end = 0;
  EvalFloat(surface1, point[0], point[1], E1);
  EvalFloat(surface2, point[4], point[5], E2);
  float h = 0.0f;
  SSI_STEP_LENGTH(point, E1, E2, &h);
  const float tol = SgmTracingWordsGet().TRACE_STEP_TOL;
  int doublings = 0, halvings = 0;
  float Q[8];
  double R1[21] = {}, R2[21] = {};
  // Arrive: the corrector ended without a start record, so borders and passed starts are still to
  // be looked at. EvalHere: the predictor already ended the step, so R1 and R2 have to be filled.
  // Copy: the corrector was ended by the clipping, and R1 and R2 keep the values of its last
  // round.
  enum class Exit { Arrive, EvalHere, Copy } exit;

  for (;;) {
    // Predictor.
    for (int i = 0; i < 8; ++i) Q[i] = point[i];
    for (int i = 0; i < 4; ++i) Q[ParWord(i)] = Clamp01(point[ParWord(i)] + h * point[RateWord(i)]);
    SSI_CLIP_STEP(Q, point, n, starts, used, edge);
    if (*edge) {
      if (std::hypot(Q[0] - point[0], Q[1] - point[1]) >= 1e-6f) {
        exit = Exit::EvalHere;
        break;
      }
      if (doublings > 2) {
        *end = 1;
        exit = Exit::EvalHere;
        break;
      }
      h *= 2.0f, ++doublings;
      continue;
    }
    // Corrector.
    float best = 1.0f, saved[4] = {Q[0], Q[1], Q[4], Q[5]};
    bool restart = false;
    exit = Exit::Arrive;
    for (int round = 1; round <= 10; ++round) {
      EvalBoth(surface1, surface2, Q, R1, R2);
      const double D[3] = {R1[0] - R2[0], R1[1] - R2[1], R1[2] - R2[2]};
      const float d = static_cast<float>(std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]));
      if (d > 1.0f) {
        restart = true;
        break;
      }
      if (d < best) {
        best = d;
        for (int i = 0; i < 4; ++i) saved[i] = Q[ParWord(i)];
      }
      if (d <= tol) break;
      float c[4];
      int32_t singular = 0;
      // When singular is raised c has not been written; half the way back to the last point is
      // then used as the correction.
      SSI_NEWTON_CORRECTION(R1, R2, D, &c[0], &c[1], &c[2], &c[3], &singular);
      if (singular)
        for (int i = 0; i < 4; ++i) c[i] = 0.5f * (point[ParWord(i)] - Q[ParWord(i)]);
      for (int i = 0; i < 4; ++i) Q[ParWord(i)] = Clamp01(Q[ParWord(i)] + c[i]);
      SSI_CLIP_STEP(Q, point, n, starts, used, edge);
      if (*edge) {
        exit = Exit::Copy;
        break;
      }
      // Out of rounds: the closest pair seen is still accepted when its gap is within ten times
      // tol, otherwise the trace ends.
      if (round == 10) {
        if (best > 10.0f * tol)
          *end = 1;
        else
          for (int i = 0; i < 4; ++i) Q[ParWord(i)] = saved[i];
      }
    }
    if (!restart) break;
    // Sixty halvings divide the step by about 1e18, far below what a float parameter can resolve.
    if (++halvings > kMaxHalvings) {
      // The point, E1 and E2 stay as they were.
      *end = 1;
      return;
    }
    h *= 0.5f;
  }

  if (exit == Exit::Arrive) {
    SSI_BOUNDARY_HIT(Q, edge, k, n, starts, used, closed);
    if (!*edge) SSI_CHORD_START_POINTS(point, Q, k, n, starts, used, closed, edge);
  } else if (exit == Exit::EvalHere) {
    EvalBoth(surface1, surface2, Q, R1, R2);
  }
  for (int i = 0; i < 8; ++i) point[i] = Q[i];
  for (int i = 0; i < 21; ++i) E1[i] = static_cast<float>(R1[i]), E2[i] = static_cast<float>(R2[i]);
}

} // extern "C"
