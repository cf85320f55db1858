// Nearest point of a face's trimming loops (or of a surface's parameter
// square) to a parameter point: one search shared by the loop-data and the
// surface entry points, warm-started from the segment it found last.
#include <algorithm>
#include <cmath>

#include "sgm/db/blob_queries.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/face_orientation.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Four Hermite values for u, four for v, then the box as umin, umax, vmin, vmax.
constexpr int32_t kSegWords = 12;
constexpr int32_t kMdcSurface = 1010;

// One state shared by the whole process: a search leaves its loop and segment here, and the next
// one derives its starting bound from them.
TrimNearestBoundaryState gSaved;

double Clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// Power form (constant first) of one Hermite coordinate.
void ToPower(const float* h, double* c) {
  // The input order is both end values, then both end tangents. Values 0 and 1 with tangents 1 and
  // 1 give c = (0, 1, 0, 0), the straight line t.
  const double p0 = h[0], p1 = h[1], t0 = h[2], t1 = h[3];
  c[3] = t0 + t1 + 2 * (p0 - p1);
  c[2] = 3 * (p1 - p0) - 2 * t0 - t1;
  c[1] = t0;
  c[0] = p0;
}

struct Refined {
  double t = 0, pu = 0, pv = 0, dist = 0;
};

// Newton on (P - Q).P' = 0 from start, at most ten updates.
Refined Refine(const float* seg, double U, double V, double start) {
  Refined r;
  r.t = Clamp01(start);
  const int32_t rows = 3;
  double b[12];
  for (int update = 0; update < 10; ++update) {
    // Three rows of four weights: the value, the first and the second derivative at t.
    HERMITE_BASIS_DBL(&r.t, &rows, b);
    double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 4; ++j) {
        u[k] += b[4 * k + j] * seg[j];
        v[k] += b[4 * k + j] * seg[4 + j];
      }
    r.pu = u[0];
    r.pv = v[0];
    // Half the derivative of the squared distance; df is its own derivative, and a df near zero
    // stops the loop before the division.
    const double f = (u[0] - U) * u[1] + (v[0] - V) * v[1];
    if (std::fabs(f) <= 1e-5) break;
    const double df = (u[0] - U) * u[2] + (v[0] - V) * v[2] + u[1] * u[1] + v[1] * v[1];
    if (std::fabs(df) <= 1e-10) break;
    // The clamp yields exactly 0 or 1 at the ends, which the caller tests for to try the
    // neighbouring segment.
    r.t = Clamp01(r.t - f / df);
  }
  r.dist = std::sqrt((r.pu - U) * (r.pu - U) + (r.pv - V) * (r.pv - V));
  return r;
}

// Distance from (U, V) to the segment's box within threshold.
bool BoxNear(const float* seg, double U, double V, double threshold) {
  const double umin = seg[8], umax = seg[9], vmin = seg[10], vmax = seg[11];
  if (U - umax > threshold || umin - U > threshold || V - vmax > threshold || vmin - V > threshold) return false;
  const bool outU = U < umin || U > umax, outV = V < vmin || V > vmax;
  // Beyond the box in both directions the nearest box point is a corner. Being 0.4 past in u and
  // in v passes both single tests for a threshold of 0.5, but the corner is 0.57 away and the
  // segment is skipped.
  if (outU && outV) {
    const double cu = U < umin ? umin : umax, cv = V < vmin ? vmin : vmax;
    if (std::hypot(U - cu, V - cv) > threshold) return false;
  }
  return true;
}

// Segment k of the loop whose first segment starts at 0-based word first.
const float* Segment(const int32_t* loops, int32_t first, int32_t k) {
  // k is one-based: segment 1 starts at first, segment 2 twelve words later.
  return BlobReals(loops, first + kSegWords * (k - 1));
}

} // namespace

TrimNearestBoundaryState& TrimNearestBoundarySaved() { return gSaved; }
void TrimNearestBoundaryReset() { gSaved = TrimNearestBoundaryState{}; }

extern "C" {

// Newton from the middle of the segment, at most ten steps a pass, with further passes going on
// from the t reached. On acceptance p is the curve point. If the last pass is used up, as can
// happen when t is held at an end, p is q - P and dist comes from the pass before.
void HERMITE_SEG_PARAM_EST(const double* q, const float* seg, double* dist, double* p, double* tp) {
  double cu[4], cv[4];
  ToPower(seg, cu);
  ToPower(seg + 4, cv);
  // last starts at a value above the stopping limit, so that the first step is taken.
  double t = 0.5, last = 0.1;
  *tp = t;
  double P[2] = {0, 0}, D[2] = {0, 0}, r[2] = {0, 0};
  for (int pass = 0;; ++pass) {
    for (int steps = 0;; ++steps) {
      P[0] = cu[0] + t * (cu[1] + t * (cu[2] + t * cu[3]));
      P[1] = cv[0] + t * (cv[1] + t * (cv[2] + t * cv[3]));
      D[0] = cu[1] + t * (2 * cu[2] + 3 * cu[3] * t);
      D[1] = cv[1] + t * (2 * cv[2] + 3 * cv[3] * t);
      r[0] = q[0] - P[0];
      r[1] = q[1] - P[1];
      p[0] = r[0];
      p[1] = r[1];
      // Tested after the evaluation, so P, D and r belong to the final t.
      if (std::fabs(last) < 1e-8 || steps == 10) break;
      const double g = r[0] * D[0] + r[1] * D[1];
      const double dd0 = 2 * cu[2] + 6 * cu[3] * t, dd1 = 2 * cv[2] + 6 * cv[3] * t;
      double d = r[0] * dd0 + r[1] * dd1 - (D[0] * D[0] + D[1] * D[1]);
      // Keeps the divisor away from zero without changing its sign.
      if (std::fabs(d) < 1e-7) d = d >= 0 ? 1e-7 : -1e-7;
      last = g / d;
      t = Clamp01(t - last);
      *tp = t;
    }
    if (pass == 5) return; // p keeps q - P of the last evaluation
    *dist = std::hypot(r[0], r[1]);
    const double s = std::hypot(D[0], D[1]);
    // Accepts when the offset to q is perpendicular to the curve within 1e-6, or when the tangent
    // vanishes and the test would divide by zero.
    if (s < 1e-12 || std::fabs(-r[0] * D[0] - r[1] * D[1]) / s <= 1e-6) {
      p[0] = P[0];
      p[1] = P[1];
      return;
    }
    last = 0.1;
  }
}

void TRIM_NEAREST_BOUNDARY(const int32_t* loops, const double* u, const double* v, double* bu, double* bv,
                           double* t, int32_t* loop, int32_t* segment) {
  const int32_t n = loops[0];
  const double a = BlobReal(loops, 2), b = BlobReal(loops, 3), c = BlobReal(loops, 4), d = BlobReal(loops, 5);
  // The unit-square parameters are mapped to the range the loops are stored in, and distances are
  // measured there. With a = 2 and b = 4, u = 0.25 becomes 2.5; the result is mapped back at the
  // end.
  const double U = a + *u * (b - a), V = c + *v * (d - c);
  const double q[2] = {U, V};
  // Also the reach of a cold search: if no segment comes under the bound, loop and segment are
  // returned as 0.
  double best = 10.0;
  // Warm start: only the starting bound, and only inside this loop data.
  if (gSaved.loop >= 1 && gSaved.loop <= n && gSaved.segment >= 1) {
    int32_t w = 6;
    // Steps over one count word and its segments: after a first loop of four segments the next
    // count is at 6 + 1 + 48 = 55.
    for (int32_t k = 1; k < gSaved.loop; ++k) w += 1 + kSegWords * loops[w];
    if (gSaved.segment <= loops[w]) {
      double dist = 0, p[2], tt = 0;
      HERMITE_SEG_PARAM_EST(q, Segment(loops, w + 1, gSaved.segment), &dist, p, &tt);
      // The slack matters because candidates must be strictly closer than the bound; without it
      // the remembered segment could not win again.
      best = dist + 0.01;
    }
  }
  Refined result;
  int32_t bestLoop = 0, bestSeg = 0;
  int32_t w = 6; // 0-based count word of loop 1
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t count = loops[w];
    // Estimates are compared with some slack, since it is the refined distance that decides
    // against best further down.
    double threshold = best + 0.01;
    int32_t cand = 0;
    double start = 0;
    for (int32_t s = 1; s <= count; ++s) {
      const float* seg = Segment(loops, w + 1, s);
      if (!BoxNear(seg, U, V, threshold)) continue;
      double dist = 0, p[2], tt = 0;
      HERMITE_SEG_PARAM_EST(q, seg, &dist, p, &tt);
      if (dist < threshold) {
        cand = s;
        start = tt;
        // Tightening the threshold lets the box test discard more of the remaining segments.
        threshold = dist;
      }
    }
    if (cand != 0) {
      Refined r = Refine(Segment(loops, w + 1, cand), U, V, start);
      int32_t s = cand;
      if (r.t == 0.0 || r.t == 1.0) {
        // At a segment end the nearest point may lie on the segment that joins there. The loop is
        // cyclic: in a loop of four, segment 4 at t = 1 leads to segment 1, and segment 1 at t = 0
        // to segment 4.
        const int32_t other = r.t == 0.0 ? (cand == 1 ? count : cand - 1) : (cand == count ? 1 : cand + 1);
        const Refined o = Refine(Segment(loops, w + 1, other), U, V, start);
        // On equal distances, as at a shared corner, the neighbour is taken.
        if (!(o.dist > r.dist)) {
          r = o;
          s = other;
        }
      }
      if (r.dist < best) {
        best = r.dist;
        result = r;
        bestLoop = k;
        bestSeg = s;
      }
    }
    w += 1 + kSegWords * count;
  }
  *bu = (result.pu - a) / (b - a);
  *bv = (result.pv - c) / (d - c);
  *t = result.t;
  *loop = gSaved.loop = bestLoop;
  *segment = gSaved.segment = bestSeg;
}

void SRF_NEAREST_BOUNDARY_D(const int32_t* surface, const double* u, const double* v, double* bu, double* bv,
                            double* t, int32_t* loop, int32_t* segment) {
  if (surface[0] == kMdcSurface) {
    SGM_PS_CLPTTB(surface, u, v, bu, bv, t, loop, segment);
    return;
  }
  int32_t index = 0;
  // A face whose loop data cannot be located falls back to the square's sides.
  if (SgmBlobIsFace(surface) == 1 && SgmBlobGetLoopDataIndex(surface, &index) == 0 && index >= 1) {
    const int32_t code = surface[4];
    double pu = 0, pv = 0, qu = 0, qv = 0;
    // The loops are stored in the parent surface's parameters, so the point is converted by the
    // face's code before the search and the result converted back after it; t, loop and segment
    // refer to the stored loops.
    FaceToParent(code, *u, *v, &pu, &pv);
    TRIM_NEAREST_BOUNDARY(surface + index - 1, &pu, &pv, &qu, &qv, t, loop, segment);
    ParentToFace(code, qu, qv, bu, bv);
    return;
  }
  const double du = *u, dv = *v;
  // The sides in segment order: u = 0, v = 1, u = 1, v = 0. For (0.9, 0.3) the distances are 0.9,
  // 0.7, 0.1 and 0.3, so segment 3 is chosen with the point (1, 0.3) and t = 0.3. A tie goes to
  // the earlier side.
  const double dist[4] = {du, std::fabs(1 - dv), std::fabs(1 - du), dv};
  int32_t k = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (dist[i] < dist[k]) k = i;
  *loop = 1;
  *segment = k + 1;
  switch (k) {
  case 0: *bu = 0; *bv = dv; *t = dv; break;
  case 1: *bu = du; *bv = 1; *t = du; break;
  case 2: *bu = 1; *bv = dv; *t = dv; break;
  default: *bu = du; *bv = 0; *t = du; break;
  }
}

} // extern "C"

namespace {

// Single-precision front end of either double-precision entry point.
template <class Blob, class Search>
void NearestR(const Blob* blob, const float* u, const float* v, float* bu, float* bv, float* t, int32_t* loop,
              int32_t* segment, Search search) {
  // The search works on double copies, so the caller's u and v stay unchanged unless bu or bv
  // point to them.
  const double du = *u, dv = *v;
  double dbu = 0, dbv = 0, dt = 0;
  search(blob, &du, &dv, &dbu, &dbv, &dt, loop, segment);
  *bu = static_cast<float>(dbu);
  *bv = static_cast<float>(dbv);
  *t = static_cast<float>(dt);
}

} // namespace

extern "C" {

void SRF_NEAREST_BOUNDARY_R(const int32_t* surface, const float* u, const float* v, float* bu, float* bv, float* t,
                            int32_t* loop, int32_t* segment) {
  NearestR(surface, u, v, bu, bv, t, loop, segment, SRF_NEAREST_BOUNDARY_D);
}

void TRIM_NEAREST_BOUNDARY_R(const int32_t* loops, const float* u, const float* v, float* bu, float* bv, float* t,
                             int32_t* loop, int32_t* segment) {
  NearestR(loops, u, v, bu, bv, t, loop, segment, TRIM_NEAREST_BOUNDARY);
}

} // extern "C"
