// A curve lying on a surface as trimming segments in the surface's unit
// square: samples in model space, projected into (u, v), repaired at seams
// and collapsed edges, cut into pieces that cross neither, and each piece
// fitted with as few Hermite segments as the parameter tolerance allows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/curves/uv_seam_side.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// The sampling area in the work array depends on this number: Approx puts the sampled tangents
// 1200 words after the points, three words for each of 400, so the two must change together.
constexpr int32_t kMaxPoints = 400;
constexpr int32_t kPieceWiseLinear = 108;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Cross(const float* a, const float* b, float* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

float Dist3(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(Dot(d, d));
}

// The square of the distance, so its callers' limits are squared too: 1e-4 there means 0.01 apart.
float Dist2Uv(const float* a, const float* b) {
  const float du = a[0] - b[0], dv = a[1] - b[1];
  return du * du + dv * dv;
}

// A run of records turned round in place.
void ReverseRun(float* segs, int32_t n) {
  // Each record is turned as well as moved. The loop runs while i <= j so that the middle record
  // of an odd run, which keeps its place, is still turned.
  for (int32_t i = 0, j = n - 1; i <= j; ++i, --j) {
    float a[12], b[12];
    TRIM_SEGMENT_REVERSE(segs + 12 * i, a);
    TRIM_SEGMENT_REVERSE(segs + 12 * j, b);
    utlcopywords(b, segs + 12 * i, 12);
    utlcopywords(a, segs + 12 * j, 12);
  }
}

// The lists of one call in the work array; points from 1.
struct Work {
  float* w;
  int32_t n = 0;
  float* P0 = nullptr;
  float* T0 = nullptr;
  int32_t* X0 = nullptr;
  float* scratch = nullptr;
  float* P(int32_t i) const { return P0 + 3 * (i - 1); }
  float* T(int32_t i) const { return T0 + 3 * (i - 1); }
  int32_t& F(int32_t i) const { return X0[i - 1]; }
  // Tangents at P0 + 3n + 30, flags 6n + 30 further, scratch after the
  // flags with a spare word for the point a seam split adds.
  void Layout(float* p0, int32_t count) {
    // The offsets depend on n, so n must be final before this is called. With n = 100 the tangents
    // start at word 330, the flags at 960 and the scratch at 1061, counted from P0.
    n = count;
    P0 = p0;
    T0 = P0 + 3 * n + 30;
    X0 = reinterpret_cast<int32_t*>(T0 + 6 * n + 30);
    scratch = reinterpret_cast<float*>(X0 + n + 1);
  }
};

// n samples at equal parameter steps, the last exactly 1: points at P and
// first derivatives at D.
void SampleEqual(const int32_t* curve, int32_t n, float* P, float* D) {
  const int32_t level = 1;
  for (int32_t j = 1; j <= n; ++j) {
    // Testing for the last sample first also keeps n = 1 from dividing by zero; that single sample
    // lies at 1.
    const float t = j == n ? 1.0f : float(j - 1) / float(n - 1);
    float r[48];
    int32_t st = 0;
    SgmEvalCurveFloat(curve, &t, &level, r, &st);
    utlcopywords(r, P + 3 * (j - 1), 3);
    utlcopywords(r + 3, D + 3 * (j - 1), 3);
  }
}

// Breakpoints into words 1 to nb; false for a PieceWiseLinear curve of more
// than 400, refused before they are written.
bool Breakpoints(int32_t* curve, float ts, float* w, int32_t& nb) {
  if (curve[0] == kPieceWiseLinear) {
    // This is the second tail word, the count that CRV_BREAKPOINTS copies for this type, so the
    // check comes before anything is written to w.
    if (curve[curve[5]] > kMaxPoints) return false;
    const float btol = 100 * ts;
    CRV_BREAKPOINTS(curve, &btol, &nb, w);
    return nb <= kMaxPoints;
  }
  w[0] = 0;
  w[1] = 1;
  nb = 2;
  return true;
}

// Adaptive samples of the first entry into P and unit tangents into Q; 0
// for no result.
int32_t SampleSpans(int32_t* curve, float ts, const float* w, int32_t nb, float* P, float* Q) {
  int32_t n = 0;
  for (int32_t k = 1; k < nb; ++k) {
    // The room left plus one slot: a span that fills it needs too many.
    const int32_t room = kMaxPoints - n, cap = room + 1;
    if (room == 0) return 0; // a full area and spans still to sample
    int32_t c = 0;
    CRV_TESS_RANGE_2(&w[k - 1], &w[k], &ts, curve, &cap, P + 3 * n, Q + 3 * n, &c);
    if (c <= room) {
      n += c;
      continue;
    }
    // Only an overflow with no points stored yet is recovered, by 400 equal steps over the whole
    // curve instead of the spans. Later overflows give up. The derivatives stored here are not
    // unit length, which does not matter to Project, since it normalises the direction it derives
    // from them.
    if (n > 0) return 0;
    const float h = 1.0f / 399.0f;
    const int32_t level = 1;
    for (int32_t j = 0; j < kMaxPoints; ++j) {
      const float t = float(j) * h;
      float r[48];
      int32_t st = 0;
      SgmEvalCurveFloat(curve, &t, &level, r, &st);
      if (st == 1) return 0;
      utlcopywords(r, P + 3 * j, 3);
      utlcopywords(r + 3, Q + 3 * j, 3);
    }
    return kMaxPoints;
  }
  return n;
}

// The projection of every point into (u, v) with its repairs (steps at
// seams and collapsed edges) and its parameter-space tangent.
void Project(Work& L, int32_t* surface, int32_t cu, int32_t cv, int32_t K, const int32_t* flags) {
  const int32_t n = L.n;
  const bool noClamp = surface[24] == 1;
  const bool both = K != 0 && flags[0] == 1 && flags[1] == 1;
  const float s0 = flags[0] == 1 ? 0.0f : 1.0f;
  const int32_t ci = K == 1 ? 0 : 1, oi = 1 - ci; // collapsed and free coordinate
  const bool closed = cu != 0 || cv != 0;
  const int32_t wi = cu == 1 ? 0 : 1, wo = 1 - wi; // closed coordinate of the seam repair
  float su = -1, sv = -1;
  int32_t pole = 0;
  for (int32_t i = 1; i <= n; ++i) {
    float* p = L.P(i);
    bool cleared = false;
    // Word 24 of the surface is cleared while the start value lies within a quarter of a collapsed
    // edge, and set back to 1 after the projection. Nothing may leave the loop body in between, or
    // the caller's surface stays changed. With both edges collapsed the start value -1 passes the
    // test too.
    if (noClamp && K != 0) {
      const float g = K == 1 ? su : sv;
      if (both ? (g < 0.25f || g > 0.75f) : std::fabs(g - s0) < 0.25f) {
        surface[24] = 0;
        cleared = true;
      }
    }
    float uv[2] = {su, sv};
    float R[12];
    const float x[3] = {p[0], p[1], p[2]};
    SRF_PROJECT_POINT_R(x, surface, &uv[0], &uv[1], R);
    if (K != 0) {
      float& c = uv[ci];
      bool snapped = false;
      if (both) {
        if (c < 1e-4f || c > 0.9999f) {
          c = c < 1e-4f ? 0.0f : 1.0f;
          snapped = true;
        }
      } else if (std::fabs(c - s0) < 1e-4f) {
        c = s0;
        snapped = true;
      }
      // All values of the free coordinate give the same model point on a collapsed edge, so the
      // projection cannot determine it. From the third point on it is continued from the two
      // points before: collapsed values 0.8 and 0.9 with free values 0.50 and 0.52 give 0.54 at 1.
      // If the collapsed coordinate was not rising, the previous free value is taken. The first
      // two points have no such history and wait until after the loop.
      if (snapped) {
        if (i < 3) {
          pole = i;
        } else {
          const float* a = L.P(i - 1);
          const float* b = L.P(i - 2);
          const float dc = a[ci] - b[ci], dd = a[oi] - b[oi];
          uv[oi] = dc > 0 ? a[oi] + (dd / dc) * std::fabs(c - a[ci]) : a[oi];
        }
      }
    }
    // Only the two ends of the list are put exactly on the seam here; points between them may
    // cross it and are left to Closure.
    if (closed && (i == 1 || i == n)) {
      float& w = cu != 0 ? uv[0] : uv[1];
      if (w < 1e-4f) w = 0;
      else if (w > 0.9999f) w = 1;
    }
    if (K != 0) {
      float& c = uv[ci];
      if (flags[0] == 1 && c < 0) c = 0;
      if (flags[1] == 1 && c > 1) c = 1;
    }
    // The projection replaces the model point in place: entries up to i are now (u, v) and later
    // ones are still in model space, which is why x was copied first.
    p[0] = uv[0];
    p[1] = uv[1];
    p[2] = 0;
    if (cleared) surface[24] = 1;
    if (closed && i >= 2) {
      float* q = L.P(i - 1);
      // Between neighbours a step above 0.75 counts as a wrap round the seam, not as a real move.
      // It is then measured as |1 - p - q|: 0.98 and 0.03 differ by 0.95 but count as 0.01.
      auto jump = [&](int32_t k) {
        const float j = std::fabs(p[k] - q[k]);
        return j > 0.75f ? std::fabs(1 - p[k] - q[k]) : j;
      };
      if (std::fabs(p[wi] - q[wi]) > 0.75f) UvSeamSide(p[wi], q[wi], jump(wi) > jump(wo));
    }
    // Flag 0 leaves the tangent to CRV_SPLINE_TANGENTS; 1 marks one converted to (u, v) below.
    // With a collapsed edge no tangent is converted.
    L.F(i) = 0;
    if (K == 0) {
      float* t = L.T(i);
      const float* N = R + 3;
      const float* pu = R + 6;
      const float* pv = R + 9;
      float txn[3], d[3];
      // The double cross product removes the part of the tangent along the normal N, leaving its
      // direction in the tangent plane.
      Cross(t, N, txn);
      Cross(N, txn, d);
      const float dl = std::sqrt(Dot(d, d));
      if (dl > 0)
        for (float& e : d) e /= dl;
      // Solves d = a * pu + b * pv by cross products with B = pu x pv. For pu = (2, 0, 0), pv =
      // (0, 1, 0) and d = (1, 0, 0), a is 2 / 4 = 0.5 and b is 0. Where the partials are nearly
      // parallel or zero, the normal stands in for B to avoid dividing by almost nothing.
      float B[3];
      Cross(pu, pv, B);
      if (Dot(B, B) <= 1e-20f) utlcopywords(N, B, 3);
      const float bb = Dot(B, B);
      float e1[3], e2[3];
      Cross(d, pv, e1);
      Cross(pu, d, e2);
      float a = Dot(e1, B) / bb, b = Dot(e2, B) / bb;
      const float m = std::max(std::fabs(a), std::fabs(b));
      // A component below 1e-4 of the larger one is treated as rounding noise, so a curve along a
      // parameter line gets a tangent exactly along it.
      if (std::fabs(a) < 1e-4f * m) a = 0;
      if (std::fabs(b) < 1e-4f * m) b = 0;
      if (m > 1e-6f) {
        t[0] = a;
        t[1] = b;
        t[2] = 0;
        L.F(i) = 1;
      }
    }
    // The last result is the next start value only on an open surface. On a closed one the
    // neighbour may lie across the seam, so the start goes back to -1 unless the point is within
    // 0.005 of a collapsed edge.
    if (!closed) {
      su = uv[0];
      sv = uv[1];
    } else if (K == 0) {
      su = sv = -1;
    } else {
      const float c = uv[ci];
      const bool keep = (flags[0] == 1 && c <= 0.005f) || (flags[1] == 1 && c >= 0.995f);
      su = keep ? uv[0] : -1;
      sv = keep ? uv[1] : -1;
    }
  }
  // The first points' pole point takes the free coordinate the two points
  // after it lead to.
  if (pole > 0 && pole + 2 <= n) {
    float* a = L.P(pole);
    const float* b = L.P(pole + 1);
    const float* c = L.P(pole + 2);
    // At edge 0, followed by collapsed values 0.1 and 0.2 with free values 0.30 and 0.32, the pole
    // point gets 0.28. Equal collapsed values give no slope, and the next point's free value is
    // copied.
    const float dc = c[ci] - b[ci], dd = c[oi] - b[oi], d = std::fabs(b[ci] - a[ci]);
    a[oi] = dc == 0 ? b[oi] : b[oi] - (dd / dc) * d;
  }
}

// Repeated (u, v) points dropped with their tangents and flags.
void Dedup(Work& L) {
  int32_t n = L.n;
  if (n <= 2) return;
  int32_t kept = 1;
  // PTS_DEDUP gets no flags, so the same selection is worked out beforehand, while the points are
  // still intact, comparing each point with the last one kept. The flags are written back only if
  // both counts agree.
  std::vector<int32_t> flags(1, L.F(1));
  float last[3];
  utlcopywords(L.P(1), last, 3);
  for (int32_t i = 2; i <= n; ++i) {
    const float* p = L.P(i);
    const float d[3] = {p[0] - last[0], p[1] - last[1], p[2] - last[2]};
    if (Dot(d, d) > 0) {
      flags.push_back(L.F(i));
      utlcopywords(p, last, 3);
      ++kept;
    }
  }
  PTS_DEDUP(L.P0, L.T0, &n);
  if (n == kept)
    for (int32_t i = 1; i <= n; ++i) L.F(i) = flags[i - 1];
  L.n = n;
}

// Closure analysis on coordinate d (0 u, 1 v): a run along the seam is put
// onto it; otherwise the list is cut where it crosses the seam.
void Closure(Work& L, int32_t d, float tp, std::vector<int32_t>& pieces) {
  const int32_t o = 1 - d;
  int32_t n = L.n;
  float sw = 0, sdw = 0, se = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const float w = L.P(i)[d];
    sw += w;
    sdw += L.T(i)[d];
    se += std::min(w, 1 - w);
  }
  const float mw = sw / float(n), mdw = sdw / float(n), me = se / float(n);
  // Both averages must be small: the mean distance to the nearer side of the seam and the mean
  // drift across it. All points then go to one side, chosen by the mean coordinate, and the pieces
  // stay as the caller set them.
  if (std::fabs(mdw) <= tp && me <= tp) {
    const float seam = mw > 0.5f ? 1.0f : 0.0f;
    for (int32_t i = 1; i <= n; ++i) {
      L.P(i)[d] = seam;
      L.T(i)[d] = 0;
    }
    return;
  }
  // The list opens with 1, each cut adds j and j + 1, and the last index closes it, so it always
  // ends as pairs: a cut after point 4 of 10 gives 1, 4, 5, 10.
  pieces.assign(1, 1);
  for (int32_t j = 1; j < n; ++j) {
    float* a = L.P(j);
    float* b = L.P(j + 1);
    const float jump = std::fabs(a[d] - b[d]);
    if (jump <= 0.75f) continue;
    const bool down = b[d] <= a[d];
    if (jump <= 0.99999f) {
      float num, den;
      if (down) {
        num = 1 - a[d];
        den = std::fabs(1 - a[d]) + std::fabs(b[d]);
        a[d] = 1;
        b[d] = 0;
      } else {
        num = a[d];
        den = std::fabs(1 - b[d]) + std::fabs(a[d]);
        a[d] = 0;
        b[d] = 1;
      }
      // The two points beside the crossing are moved onto the seam, none is added. For 0.9 to 0.1,
      // f is 0.1 / 0.2 = 0.5, so free values 0.2 and 0.4 both become 0.3.
      const float f = den <= 1e-6f ? 0.5f : num / den;
      a[o] = a[o] + f * (b[o] - a[o]);
      b[o] = a[o];
      // A cut in the last interval would leave a piece of one point, so that point is dropped and
      // the list ends on the seam.
      if (j == n - 1) {
        --n;
        break;
      }
      pieces.push_back(j);
      pieces.push_back(j + 1);
    } else if (j > 1) {
      // Here the step is a full unit, so both points already lie on the seam and no cut is needed.
      // Earlier points on the side just left are moved over to match.
      for (int32_t k = j; k >= 1; --k) {
        float& w = L.P(k)[d];
        if (down && w > 0.9999f) w = 0;
        if (!down && w < 1e-4f) w = 1;
      }
    }
  }
  L.n = n;
  pieces.push_back(n);
}

// Which entry runs and what it brings.
struct Entry {
  int32_t selector = 1;
  int32_t* curve = nullptr;
  const float* ends = nullptr; // _B
  const float* tol = nullptr;  // _B
  int32_t* count = nullptr;    // _B: equal-parameter samples, or 0
  int32_t n = 0;               // _C
  const float* points = nullptr;
};

// Sampling, projection, repair, cutting and fitting in that order, for all three entries. The
// segment count is set to 0 first, so each early return means no result.
void Approx(const Entry& e, int32_t* surface, int32_t cu, int32_t cv, int32_t K, const int32_t* flags, float* w,
            int32_t* nseg, float* segs) {
  *nseg = 0;
  const float tol = e.selector == 2 ? *e.tol : GeoToleranceOrDefault(1);
  const float A = SRF_AREA(surface);
  // The model tolerance becomes a parameter tolerance by dividing by the area, but areas below 1
  // do not loosen it. With tol 0.001 and area 200 the result 5e-7 is raised to 1e-6, except for
  // the entry that brings its own points.
  float tp = e.selector == 3 ? 0.1f * tol / std::max(1.0f, A) : std::max(1e-6f, 0.1f * tol / std::max(1.0f, A));
  Work L{w};
  if (e.selector == 3) {
    const int32_t n = e.n;
    if (n <= 0) return;
    L.Layout(w, n);
    utlcopywords(e.points, L.P0, 3 * n);
    utlclearwords(L.X0, n);
    CRV_SPLINE_TANGENTS(L.P0, L.T0, L.T0, L.X0, &n, L.scratch);
  } else {
    const float len = CRV_LENGTH_F(e.curve);
    const float ts = std::max(1e-5f, std::min(tol, tol * len));
    int32_t nb = 0;
    if (!Breakpoints(e.curve, ts, w, nb)) return;
    float* P = w + nb;
    float* Q = w + nb + 1200;
    int32_t n = 0;
    if (e.selector == 1) {
      n = SampleSpans(e.curve, ts, w, nb, P, Q);
      if (n == 0) return;
      PTS_DEDUP(P, Q, &n);
      // Too few adaptive samples are replaced by equal steps: at least 11 normally, the full 400
      // when an edge is collapsed.
      const int32_t m = K == 0 ? 11 : kMaxPoints;
      if (n < m) {
        n = m;
        SampleEqual(e.curve, n, P, Q);
      }
    } else {
      if (*e.count > 0) {
        n = *e.count;
        if (n > kMaxPoints) return; // the point area holds 400
        tp = 1e-5f;
        SampleEqual(e.curve, n, P, Q);
      } else {
        const float t0 = 0, t1 = 1;
        const int32_t cap = kMaxPoints + 1;
        CRV_TESS_RANGE_2(&t0, &t1, &ts, e.curve, &cap, P, Q, &n);
        if (n > kMaxPoints) return;
        *e.count = n;
      }
      if (n <= 0) return;
      // The given ends replace the first and last samples. The end nearer to the first sample goes
      // there, so the curve keeps its direction whatever order the ends come in. Only that nearer
      // distance is checked against the tolerance.
      const float* e1 = e.ends;
      const float* e2 = e.ends + 3;
      const float d1 = Dist3(P, e1), d2 = Dist3(P, e2);
      const bool first = d1 < d2;
      if ((first ? d1 : d2) > tol) return;
      utlcopywords(first ? e1 : e2, P, 3);
      utlcopywords(first ? e2 : e1, P + 3 * (n - 1), 3);
    }
    L.Layout(P, n);
    utlcopywords(Q, L.T0, 3 * n);
  }

  const int32_t noClamp = surface[24] == 1 ? 1 : 0;
  Project(L, surface, cu, cv, K, flags);
  Dedup(L);
  // The end points were replaced by the caller's, so the tangents sampled there are released for
  // recomputation.
  if (e.selector == 2 && L.n >= 1) L.F(1) = L.F(L.n) = 0;

  // Pieces as pairs (first, last); a pair per point at most.
  std::vector<int32_t> pieces = {1, L.n};
  bool adjusted = false;
  if (K != 0 && L.n > 2) {
    int32_t n = L.n, count = 1;
    std::vector<int32_t> list(2 * size_t(n) + 2, 0);
    list[0] = 1;
    list[1] = n;
    const float limit = 0.001f;
    UV_BOUNDARY_ADJUST(&n, &K, flags, &cu, &cv, L.P0, &limit, &count, list.data());
    L.n = n;
    pieces.assign(list.begin(), list.begin() + 2 * std::max(count, 0));
    adjusted = count > 1;
  }
  if (!adjusted) {
    int32_t n = L.n;
    // Must run before Closure, which averages the tangents to tell a run along the seam from a
    // crossing.
    CRV_SPLINE_TANGENTS(L.P0, L.T0, L.T0, L.X0, &n, L.scratch);
    pieces = {1, L.n};
    if (cu == 1) Closure(L, 0, tp, pieces);
    if (cv == 1) {
      pieces = {1, L.n};
      Closure(L, 1, tp, pieces);
    }
    if (K != 0 && pieces.size() == 2 && L.n > 2) {
      n = L.n;
      int32_t count = 0;
      std::vector<int32_t> list(4, 0);
      UV_SEAM_SPLIT(&K, flags, &n, L.P0, L.T0, &count, list.data());
      L.n = n;
      pieces.assign(list.begin(), list.begin() + 2 * std::clamp(count, 0, 2));
    }
    if (pieces.size() == 2) pieces = {1, L.n};
  }

  if (L.n <= 0) return;
  const int32_t np = int32_t(pieces.size() / 2);
  int32_t total = 0, firstCount = 0;
  bool reverseAll = false;
  for (int32_t p = 1; p <= np; ++p) {
    const int32_t a = pieces[2 * (p - 1)], b = pieces[2 * p - 1];
    int32_t m = b - a + 1;
    if (m < 1) continue;
    // With several pieces the tangents are recomputed within each, so that points beyond a cut do
    // not bend them.
    if (np > 1) CRV_SPLINE_TANGENTS(L.P(a), L.T(a), L.T(a), &L.F(a), &m, L.scratch);
    int32_t k = 0;
    float* run = segs + 12 * total;
    GEO_TANGENTS_NORMALIZE(&m, L.P(a), L.T(a), &tp, &cu, &cv, &noClamp, reinterpret_cast<int32_t*>(L.scratch), &k,
                           run);
    // Pieces on a closed surface may need turning to join up. Words 0 and 4 of a record are its
    // start and 1 and 5 its end, so E is where the previous piece stops, and F and G are the ends
    // of this one.
    if (cu + cv >= 1 && p >= 2 && k > 0 && total > 0) {
      const float E[2] = {run[-12 + 1], run[-12 + 5]};
      const float F[2] = {run[0], run[4]};
      const float* z = run + 12 * (k - 1);
      const float G[2] = {z[1], z[5]};
      const float d1 = Dist2Uv(E, F), d2 = Dist2Uv(E, G);
      bool turn = false;
      // A squared distance near 1 is a join across the seam and counts as touching. From E = (1,
      // 0.3), an end at (0, 0.3) is the join even if the other end, (0.4, 0.5), is nearer; the
      // piece is turned when that join is G.
      if (std::max(d1, d2) > 0.9999f) {
        turn = d1 < d2 && d1 < 0.9999f;
      } else if (p == 2) {
        const float S[2] = {segs[0], segs[4]};
        const float c1 = Dist2Uv(S, F), c2 = Dist2Uv(S, G);
        // The second piece touches the start of the first, not its end. The first is reversed so
        // that the chain can grow from there, and the final reversal of everything restores its
        // direction.
        if (c1 <= 1e-4f || c2 <= 1e-4f) {
          ReverseRun(segs, firstCount);
          reverseAll = true;
          turn = c2 <= 1e-4f;
        } else {
          turn = d2 < d1;
        }
      } else {
        turn = d2 < d1;
      }
      if (turn) ReverseRun(run, k);
    }
    if (p == 1) firstCount = k;
    total += k;
  }
  if (reverseAll) ReverseRun(segs, total);
  *nseg = total;
}

} // namespace

extern "C" {

void CRV_APPROX_SEGMENTS(int32_t* curve, int32_t* surface, const int32_t* closedU, const int32_t* closedV,
                         const int32_t* collapsed, const int32_t* flags, float* work, int32_t* count, float* segs) {
  Entry e;
  e.curve = curve;
  Approx(e, surface, *closedU, *closedV, *collapsed, flags, work, count, segs);
}

// A positive points value asks for that many equal steps, and more than 400 gives no segments.
// Otherwise the adaptive sample count is written back to it.
void CRV_APPROX_SEGMENTS_B(int32_t* curve, int32_t* surface, const int32_t* closedU, const int32_t* closedV,
                           const int32_t* collapsed, const int32_t* flags, const float* ends, float* work,
                           const float* tol, int32_t* points, int32_t* count, float* segs) {
  Entry e;
  e.selector = 2;
  e.curve = curve;
  e.ends = ends;
  e.tol = tol;
  e.count = points;
  Approx(e, surface, *closedU, *closedV, *collapsed, flags, work, count, segs);
}

// The points are copied into the work array, so the caller's array is not changed; n <= 0 gives no
// segments.
void CRV_APPROX_SEGMENTS_C(const int32_t* n, const float* points, int32_t* surface, const int32_t* closedU,
                           const int32_t* closedV, const int32_t* collapsed, const int32_t* flags, float* work,
                           int32_t* count, float* segs) {
  Entry e;
  e.selector = 3;
  e.n = *n;
  e.points = points;
  Approx(e, surface, *closedU, *closedV, *collapsed, flags, work, count, segs);
}

} // extern "C"
