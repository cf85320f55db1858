// Lofted geometry: a surface through a row of curves (1025) and a solid
// through a row of surfaces (2004), each storing the whole row after
// bringing it into one orientation. Curves are matched by the connectors of
// their ends, surfaces by the corner matching with the smallest distances
// whose connectors do not cross.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/corner_matchings.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCurveInterpolatingSurface = 1025;
constexpr int32_t kSurfaceInterpolatingSolid = 2004;
// These limits size the fixed local arrays below, so the builders check the count before filling
// them.
constexpr int32_t kMaxCurves = 100;
constexpr int32_t kMaxSurfaces = 25;

struct P3 {
  float x[3] = {};
};
float Distance(const P3& a, const P3& b) {
  const float d0 = a.x[0] - b.x[0], d1 = a.x[1] - b.x[1], d2 = a.x[2] - b.x[2];
  return std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
}

int32_t CurvePoint(const int32_t* curve, float t, P3* p) {
  const int32_t level = 0;
  float r[12];
  int32_t status = 0;
  // On failure p keeps what it held.
  SgmEvalCurveFloat(curve, &t, &level, r, &status);
  if (status == 0) std::copy_n(r, 3, p->x);
  return status;
}

int32_t SurfacePoint(const int32_t* surface, float u, float v, P3* p) {
  const int32_t level = 0;
  float r[21];
  int32_t status = 0;
  SgmEvalSurfaceFloat(surface, &u, &v, &level, r, &status);
  if (status == 0) std::copy_n(r, 3, p->x);
  return status;
}

// The straight segment from a to b as a Hermite record (x, y, z blocks of
// start, end and the chord as both tangents).
void Connector(const P3& a, const P3& b, float* seg) {
  for (int i = 0; i < 3; ++i) {
    const float chord = b.x[i] - a.x[i];
    seg[4 * i] = a.x[i];
    seg[4 * i + 1] = b.x[i];
    // Equal tangents along the chord make the record run at constant speed.
    seg[4 * i + 2] = chord;
    seg[4 * i + 3] = chord;
  }
}

// The closest distance of the segments p0p1 and q0q1.
float ConnectorDistance(const P3& p0, const P3& p1, const P3& q0, const P3& q1) {
  float s1[12], s2[12], d, sa, sb, pa[3], pb[3];
  Connector(p0, p1, s1);
  Connector(q0, q1, s2);
  CRV_CRV_DIST_REFINE(s1, s2, &d, &sa, &sb, pa, pb);
  return d;
}

// Uniform parameters: multiples of 1 / (n - 1), rounded as single precision.
void UniformParameters(int32_t n, float* params) {
  // Needs n of at least 2, which the builders check first.
  const float r = 1.0f / static_cast<float>(n - 1);
  for (int32_t i = 0; i < n; ++i) params[i] = static_cast<float>(i) * r;
}

// Corner matchings: matching k pairs corner c of A with corner kMatch[k][c]
// of B, and is orientation code k.
constexpr const auto& kMatch = kCornerMatch;

// Corners 1..4 of a surface on [s0, s1]^2: (s0, s0), (s0, s1), (s1, s1),
// (s1, s0).
int32_t Corners(const int32_t* surface, float s0, float s1, P3* c) {
  const float uv[4][2] = {{s0, s0}, {s0, s1}, {s1, s1}, {s1, s0}};
  int32_t status = 0;
  // All four corners are evaluated even after a failure, and the last non-zero status is the one
  // returned.
  for (int i = 0; i < 4; ++i)
    if (const int32_t st = SurfacePoint(surface, uv[i][0], uv[i][1], &c[i]); st != 0) status = st;
  return status;
}

// The number of edges (1: corners 1-2, 2: 2-3, 3: 3-4, 4: 4-1) shorter than
// tol, and the last such.
int CollapsedEdges(const P3* c, float tol, int* last) {
  int count = 0;
  // Edge e + 1 joins corner e + 1 to the next, and the modulus closes the ring. When no edge is
  // short, last is left untouched.
  for (int e = 0; e < 4; ++e)
    if (Distance(c[e], c[(e + 1) % 4]) < tol) {
      ++count;
      *last = e + 1;
    }
  return count;
}

struct Scored {
  int k = -1; // matching index 0..7, -1 for none
  // The sums start huge so that a real matching displaces an empty slot, and k stays -1 while none
  // has.
  float sum = 1e10f, min = 1e10f, cross = 0;
};

// Whether the connectors of matching k cross one another.
bool ConnectorsCross(const P3* a, const P3* b, int k) {
  // q[c] is the corner of B that this matching gives to corner c of A.
  const P3* q[4] = {&b[kMatch[k][0] - 1], &b[kMatch[k][1] - 1], &b[kMatch[k][2] - 1], &b[kMatch[k][3] - 1]};
  // Only connectors from neighbouring corners are compared; the two diagonal pairs are left out.
  static constexpr int kPairs[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
  for (const auto& p : kPairs)
    if (SEGMENTS_CROSS_3D(a[p[0]].x, q[p[0]]->x, a[p[1]].x, q[p[1]]->x) != 0) return true;
  return false;
}

// The matching for A's and B's corners, or -1.
int ChooseMatching(const P3* a, const P3* b, int collapsed) {
  // Keeps the two matchings with the smallest sums of corner distances. The comparisons are
  // strict, so on a tie the lower code stays ahead.
  Scored best, second;
  for (int k = 0; k < 8; ++k) {
    Scored s{k, 0.0f, 1e10f, 0};
    for (int c = 0; c < 4; ++c) {
      const float d = Distance(a[c], b[kMatch[k][c] - 1]);
      s.sum = s.sum + d;
      s.min = std::min(s.min, d);
    }
    // The longer of the two distances when the partners of A's corners 3 and 4 are swapped; it
    // serves only to break ties when an edge has collapsed.
    s.cross = std::max(Distance(a[2], b[kMatch[k][3] - 1]), Distance(a[3], b[kMatch[k][2] - 1]));
    if (s.sum < best.sum) {
      second = best;
      best = s;
    } else if (s.sum < second.sum) {
      second = s;
    }
  }
  if (collapsed == 0) {
    // With four proper edges on both faces, the nearest matching without crossing connectors wins.
    // Only the best two are tried, and -1 is returned when both cross.
    for (const Scored& s : {best, second}) {
      if (s.k < 0) return -1;
      if (!ConnectorsCross(a, b, s.k)) return s.k;
    }
    return -1;
  }
  // With a collapsed edge the sums can nearly tie, so the best is taken outright only if it is at
  // least 5 percent smaller. Sums of 9.6 and 10 give 0.96 and go on to the tie-break.
  if (second.sum != 0 && best.sum / second.sum > 0.95f) {
    const bool crossFavoursSecond = second.cross / best.cross < 0.8f;
    // A zero minimum cannot be the divisor below, so the swapped distances decide alone.
    if (best.min == 0) return crossFavoursSecond ? second.k : best.k;
    // The smallest single distances decide next. Minima of 1 and 0.8 choose the second; 1 and 0.95
    // fall between the limits and leave the choice to the swapped distances.
    const float r = second.min / best.min;
    if (r < 0.9f) return second.k;
    if (r > 1) return best.k;
    return crossFavoursSecond ? second.k : best.k;
  }
  return best.k;
}

// The corner check and orientation of B against A; status 0, 1 or 2.
int32_t OrderPair(int32_t* A, int32_t* B, bool first, float tol) {
  // B is put back to orientation 0 before any evaluation, so that the matching code found below
  // describes it from a known state.
  B[4] = 0;
  if (first) {
    const int32_t level = 1;
    const float half = 0.5f;
    float ra[21], rb[21];
    int32_t sa = 0, sb = 0;
    SgmEvalSurfaceFloat(A, &half, &half, &level, ra, &sa);
    SgmEvalSurfaceFloat(B, &half, &half, &level, rb, &sb);
    if (sa == 1 || sb == 1) return 1;
    // The result holds the point first, the u derivative from word 6 and the v derivative from
    // word 9. Their cross product is A's normal, and its sign against the step from A's centre to
    // B's shows which side B lies on.
    const float* pu = ra + 6;
    const float* pv = ra + 9;
    const float n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2], pu[0] * pv[1] - pu[1] * pv[0]};
    float side = 0;
    for (int i = 0; i < 3; ++i) side += (rb[i] - ra[i]) * n[i];
    if (side < 0) {
      // The reference faces away from the next surface: ask for it turned.
      const int32_t one = 1, zero = 0;
      int32_t ignored = 0;
      SGM_U_SURFACE_REORIENT(A, &one, &one, &zero, &ignored);
    }
  }
  float s0 = 0, s1 = 1;
  P3 a[4], b[4];
  int countA = 0, countB = 0, collapsedA = 0, collapsedB = 0;
  // Runs at most twice. If two edges of a face have collapsed, the corners are taken again on the
  // inner square from 0.25 to 0.75; a non-zero s0 shows that this has been done, and a second such
  // result fails.
  for (;;) {
    if (Corners(A, s0, s1, a) == 1 || Corners(B, s0, s1, b) == 1) return 1;
    countA = CollapsedEdges(a, tol, &collapsedA);
    if (countA > 2) return 1;
    if (countA == 2) {
      if (s0 != 0) return 1;
      s0 = 0.25f, s1 = 0.75f;
      continue;
    }
    countB = CollapsedEdges(b, tol, &collapsedB);
    if (countB > 2) return 1;
    if (countB == 2) {
      // A next surface shrunk to a curve is taken as it stands.
      if (SRF_AREA(B) == 0) return 0;
      if (s0 != 0) return 1;
      s0 = 0.25f, s1 = 0.75f;
      continue;
    }
    break;
  }
  // The sum of both counts is zero only when neither face has a collapsed edge, which selects the
  // crossing test.
  const int k = ChooseMatching(a, b, countA + countB);
  if (k < 0) return 1;
  const int32_t one = 1, code = k, zero = 0;
  int32_t ignored = 0;
  SGM_U_SURFACE_REORIENT(B, &one, &code, &zero, &ignored);
  if (countA == 1 && countB == 1) {
    // B's edge over A's collapsed one must be collapsed as well.
    const float ends[4][4] = {{s0, s0, s0, s1}, {s0, s1, s1, s1}, {s1, s1, s1, s0}, {s0, s0, s1, s0}};
    const float* e = ends[collapsedA - 1];
    P3 p, q;
    if (const int32_t st = SurfacePoint(B, e[0], e[1], &p); st != 0) return st;
    if (const int32_t st = SurfacePoint(B, e[2], e[3], &q); st != 0) return st;
    if (Distance(p, q) > tol) return 2;
  }
  return 0;
}

void BuildSolid(const int32_t* np, int32_t* surfaces, const int32_t* parametrisation, const int32_t* company,
                const int32_t* xform, const float* matrix, bool order, int32_t* blob, int32_t* status) {
  const int32_t n = *np;
  if (n < 2 || n > kMaxSurfaces) {
    *status = 1;
    return;
  }
  int32_t starts[kMaxSurfaces];
  starts[0] = 1;
  // The starts are 1-based, so surfaces[starts[j - 1]] is word 1 of the previous blob, its length.
  // Lengths 50 and 70 give starts 1, 51 and 121.
  for (int32_t j = 1; j < n; ++j) starts[j] = starts[j - 1] + surfaces[starts[j - 1]];
  auto surface = [&](int32_t j) { return surfaces + starts[j] - 1; };
  int32_t degenerate = 0;
  SOL_FACE_CORNERS(np, surfaces, &degenerate);
  if (order) {
    // Ordering changes the orientations in the caller's blobs, so it has to run before they are
    // copied.
    SOL_ORDER_FACES(np, surfaces, starts, &degenerate, status);
    if (*status != 0) return;
  }
  float w[kMaxSurfaces];
  if (*parametrisation == 1) {
    P3 prev;
    w[0] = 0;
    for (int32_t j = 0; j < n; ++j) {
      P3 p;
      if (SurfacePoint(surface(j), 0.5f, 0.5f, &p) == 1) {
        *status = 1;
        return;
      }
      // Parameters follow the distances between face centres: steps of 3 and 1 give 0, 3, 4 and
      // then 0, 0.75, 1.
      if (j > 0) w[j] = w[j - 1] + Distance(p, prev);
      prev = p;
    }
    // All centre points in one place give no spacing.
    if (w[n - 1] == 0) {
      *status = 2;
      return;
    }
    // The divisor is the last entry, so the loop must run upwards and change it last.
    for (int32_t j = 0; j < n; ++j) w[j] /= w[n - 1];
  } else {
    UniformParameters(n, w);
  }
  const int32_t type = kSurfaceInterpolatingSolid;
  int32_t start = 0;
  SOL_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  // With word 5 at 29 the first surface would land on word 29 + n. If that is not 8-byte aligned,
  // raising word 5 to 30 moves the count, the parameters and the surface on by one word, with a
  // zero filler at word 28.
  if (GEO_KIND_IN_SET(surface(0)) != 0 && MEM_IS_DOUBLE_ALIGNED(blob + 29 + n) == 0) {
    blob[28] = 0;
    blob[5] = 30;
  }
  const int32_t w5 = blob[5];
  blob[w5 - 1] = n;
  for (int32_t j = 0; j < n; ++j) SetBlobReal(blob, w5 + j, w[j]);
  int32_t at = w5 + n, previous = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t* s = surface(j);
    if (j > 0 && GEO_KIND_IN_SET(s) != 0 && MEM_IS_DOUBLE_ALIGNED(blob + at) == 0) {
      blob[at] = 0;
      // The filler word is added to the previous surface's length, so that stepping from blob to
      // blob by length still lands on the next one.
      ++blob[previous + 1];
      ++at;
    }
    utlcopywords(s, blob + at, s[1]);
    previous = at;
    at += s[1];
  }
  *status = 0;
  blob[1] = at;
}

} // namespace

extern "C" {

int32_t SEGMENTS_CROSS_3D(const float* p1, const float* p2, const float* q1, const float* q2) {
  float d1[3], d2[3], w[3];
  for (int i = 0; i < 3; ++i) {
    d1[i] = p2[i] - p1[i];
    d2[i] = q2[i] - q1[i];
    w[i] = p1[i] - q1[i];
  }
  auto cross = [](const float* a, const float* b, float* c) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  float n[3], a[3], b[3];
  cross(d1, d2, n);
  const float r = dot(n, n);
  // Parallel or zero-length segments have no usable common normal and count as not crossing.
  if (r <= 1e-12f) return 0;
  cross(d1, w, a);
  cross(d2, w, b);
  // t is the position along q1q2 and s the position along p1p2 where the two lines come closest.
  // The gap between the lines there is not part of the test.
  const float t = dot(a, n) / r, s = dot(b, n) / r;
  // The margins keep segments that merely share an end from counting.
  return 0.001f < t && t < 0.999f && 0.001f < s && s < 0.999f ? 1 : 0;
}

void CRV_ORDER_FOR_SURFACE(const int32_t* np, int32_t* curves, int32_t* status) {
  const float tol = GeoToleranceOrDefault(1);
  P3 a0, a1;
  *status = CurvePoint(curves, 0, &a0);
  if (*status == 0) *status = CurvePoint(curves, 1, &a1);
  if (*status != 0) return;
  // A closed curve has no two distinct ends to compare, so the whole row is handed to
  // CRV_END_POINTS. The loop does the same for a later curve, by which time earlier ones may have
  // been flipped.
  if (Distance(a0, a1) <= tol) {
    CRV_END_POINTS(np, curves, status);
    return;
  }
  int32_t* curve = curves;
  for (int32_t i = 2; i <= *np; ++i) {
    curve += curve[1];
    P3 b0, b1;
    *status = CurvePoint(curve, 0, &b0);
    if (*status == 0) *status = CurvePoint(curve, 1, &b1);
    if (*status != 0) return;
    if (Distance(b0, b1) <= tol) {
      CRV_END_POINTS(np, curves, status);
      return;
    }
    // For a curve from (0, 0) to (1, 0) and a next one from (1, 1) to (0, 1), the straight-across
    // connectors meet at distance 0 and the swapped ones stay 1 apart, so the next is flipped.
    // Equal distances leave it alone.
    const float same = ConnectorDistance(a0, b0, a1, b1);
    const float crossed = ConnectorDistance(a0, b1, a1, b0);
    if (crossed > same) {
      // Straight-across connectors meet: the curve runs the other way.
      curve[4] = 1 - curve[4];
      // The ends are carried on in flipped order, so the next curve is compared with this one as
      // it now runs.
      a0 = b1;
      a1 = b0;
    } else {
      a0 = b0;
      a1 = b1;
    }
  }
}

void GEO_BUILD_CURVE_INTERP_SURFACE(const int32_t* np, int32_t* curves, const int32_t* parametrisation,
                                    const int32_t* words, const int32_t* company, const int32_t* xform,
                                    const float* matrix, int32_t* blob, int32_t* status) {
  const int32_t n = *np;
  if (n < 2 || n > kMaxCurves) {
    *status = 1;
    return;
  }
  // This may flip curves in the caller's row, so it comes before the parameters and the copies are
  // made.
  CRV_ORDER_FOR_SURFACE(np, curves, status);
  if (*status != 0) return;
  float v[kMaxCurves];
  if (*parametrisation == 1) {
    int32_t* curve = curves;
    P3 prev;
    for (int32_t i = 0; i < n; ++i, curve += curve[1]) {
      const int32_t one = 1;
      const float half = 0.5f;
      float t = 0;
      // Finds the parameter at half the arc length, so spacing is measured between true middles
      // however the curves are parametrised.
      CRV_ARC_PARAMS_A(curve, &one, &half, &t, status);
      if (*status > 0) return;
      P3 m;
      if (const int32_t st = CurvePoint(curve, t, &m); st > 0) {
        *status = st;
        return;
      }
      if (i == 0) {
        v[0] = 0;
      } else {
        v[i] = v[i - 1] + Distance(m, prev);
        // Comparing the sums also catches a step too small to change the running total, so the
        // parameters that pass strictly increase.
        if (v[i] == v[i - 1]) {
          *status = 2;
          return;
        }
      }
      prev = m;
    }
    // The last entry is the divisor and is changed last.
    for (int32_t i = 0; i < n; ++i) v[i] /= v[n - 1];
  } else {
    UniformParameters(n, v);
  }
  const int32_t type = kCurveInterpolatingSurface;
  int32_t start = 0;
  SRF_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[27] = n;
  for (int32_t i = 0; i < n; ++i) SetBlobReal(blob, 28 + i, v[i]);
  int32_t at = 28 + n;
  int32_t* curve = curves;
  for (int32_t i = 0; i < n; ++i, curve += curve[1]) {
    // A curve too short to measure keeps slopes of 1, the same as one whose parameter already
    // follows its length.
    float t0 = 1, t1 = 1;
    if (CRV_LENGTH_F(curve) > 1e-4f) {
      // The arc-length map through the parameters at 0, 1/3, 2/3 and all of
      // the length, as one cubic in Hermite form.
      const int32_t four = 4, kind = 7, one = 1;
      const float fractions[4] = {0.0f, 0.33333334f, 0.66666669f, 1.0f};
      float params[4], hermite[4];
      CRV_ARC_PARAMS_A(curve, &four, fractions, params, status);
      if (*status != 0) return;
      GEO_BASIS_CONVERT_CURVE(params, &kind, &one, hermite, status);
      if (*status != 0) return;
      t0 = std::fabs(hermite[2]);
      t1 = std::fabs(hermite[3]);
    }
    // Each curve is preceded by its two end slopes, so a record takes two words more than the
    // curve.
    SetBlobReal(blob, at, t0);
    SetBlobReal(blob, at + 1, t1);
    utlcopywords(curve, blob + at + 2, curve[1]);
    at += 2 + curve[1];
  }
  // The n parameters and 2n slopes make up the 3n. The value in words has to be the total length
  // of the curves: three curves of 40 words each need 120 and give 157.
  blob[1] = 28 + 3 * n + *words;
  // Runs last because it takes the finished blob; its results go to words 22 and 23.
  SRF_CHECK_CLOSED(blob, &blob[22], &blob[23]);
  *status = 0;
}

void SOL_FACE_CORNERS(const int32_t*, const int32_t* surfaces, int32_t* degenerate) {
  *degenerate = 0;
  const float tol = GeoToleranceOrDefault(1);
  const float tol2 = tol * tol;
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  P3 c[4];
  auto dist2 = [](const P3& a, const P3& b) {
    float s = 0;
    for (int i = 0; i < 3; ++i) s += (a.x[i] - b.x[i]) * (a.x[i] - b.x[i]);
    return s;
  };
  for (int i = 0; i < 4; ++i) {
    // Only the first surface of the row is examined; the count is not used.
    SurfacePoint(surfaces, uv[i][0], uv[i][1], &c[i]);
    if (i > 0 && dist2(c[i], c[i - 1]) <= tol2) {
      *degenerate = 1;
      return;
    }
  }
  // The loop compares each corner with the one before, which leaves the edge from corner 4 back to
  // corner 1.
  if (dist2(c[3], c[0]) <= tol2) *degenerate = 1;
}

void SOL_ORDER_FACES(const int32_t* np, int32_t* surfaces, const int32_t* starts, const int32_t* degenerate,
                     int32_t* status) {
  const int32_t n = *np;
  surfaces[4] = 0;
  *status = 0;
  if (n < 2) return;
  const float tol = GeoToleranceOrDefault(1);
  auto surface = [&](int32_t j) { return surfaces + starts[j - 1] - 1; };
  for (int32_t j = 1; j < n; ++j) {
    // Each b becomes the next a, so orientation spreads along the row. A degenerate first surface
    // is a poor reference, so the row is then walked from the far end: for four surfaces the pairs
    // are 4-3, 3-2 and 2-1.
    int32_t* a = *degenerate == 0 ? surface(j) : surface(n - j + 1);
    int32_t* b = *degenerate == 0 ? surface(j + 1) : surface(n - j);
    *status = OrderPair(a, b, j == 1, tol);
    // Surfaces handled before a failure keep their new orientation.
    if (*status != 0) return;
  }
}

void GEO_BUILD_SURF_INTERP_SOLID(const int32_t* n, int32_t* surfaces, const int32_t* parametrisation,
                                 const int32_t*, const int32_t* company, const int32_t* xform, const float* matrix,
                                 int32_t* blob, int32_t* status) {
  BuildSolid(n, surfaces, parametrisation, company, xform, matrix, true, blob, status);
}

void GEO_BUILD_SURF_INTERP_SOLID_X(const int32_t* n, int32_t* surfaces, const int32_t* parametrisation,
                                   const int32_t*, const int32_t* company, const int32_t* xform,
                                   const float* matrix, const int32_t* order, int32_t* blob, int32_t* status) {
  // A zero order keeps the orientations the caller has set.
  BuildSolid(n, surfaces, parametrisation, company, xform, matrix, *order != 0, blob, status);
}

} // extern "C"
