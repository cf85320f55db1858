// A 3-D curve's image in a surface's unit parameter square as a chain of
// trimming segments: sampled, projected with a running start, repaired at
// collapsed edges and seams, split into ranges at seam crossings, fitted
// range by range and chained. Also the two list helpers it uses.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/db/surface_refit.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/tess/curves/uv_seam_side.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

// Tied to the offsets in the work array: 401 parameters, then 3 * 401 = 1203 coordinates, so the
// derivatives start at 401 + 1203 = 1604. Changing this value means changing those offsets.
constexpr int32_t kMaxSamples = 401;
constexpr int32_t kMaxRanges = 100;
constexpr int32_t kMaxMergedPairs = 20;
constexpr int32_t kPieceWiseLinear = 108;

bool Tessellated(int32_t type) { return type == 1036 || type == 1042; }

float Dist3(const float* a, const float* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

void Cross(const float* a, const float* b, float* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Where the samples come from and which tolerance holds.
struct Entry {
  // Decides which of the members below are read; the default stands for the first entry, which
  // needs none of them.
  int32_t number = 1;
  const float* tol = nullptr;  // entries 2 and 3
  const float* ends = nullptr; // entry 3
  int32_t* ns = nullptr;       // entry 3
  int32_t count = 0;           // entry 4
  const float* pts = nullptr;  // entry 4
};

// The work array and the lists laid out in it; indexes from 1.
struct Lists {
  // Borrowed from the caller. Points, tangents and flags each start at their own 1-based word,
  // with spare words after the points and tangents.
  float* w;
  int32_t x0 = 0, t1 = 0, u0 = 0, n = 0;
  float* X(int32_t i) const { return w + x0 - 1 + 3 * (i - 1); }
  float* T(int32_t i) const { return w + t1 - 1 + 3 * (i - 1); }
  int32_t* F(int32_t i) const { return reinterpret_cast<int32_t*>(w + u0 - 1) + (i - 1); }
  // Lies one word past the flags and so moves whenever n grows; fetch it again after an insertion.
  float* Scratch() const { return w + u0 - 1 + n + 1; }
  // Opens one point, one tangent and one flag after point i.
  void InsertAfter(int32_t i) {
    auto* words = reinterpret_cast<int32_t*>(w);
    // Each list grows into the spare words behind it and the others stay put. Thirty words are
    // left after the points, room for ten more. The flags grow into the scratch area, so nothing
    // there survives an insertion.
    SgmBlobInsertWords(words, x0 + 3 * n - 1, x0 - 1 + 3 * i, 3);
    SgmBlobInsertWords(words, t1 + 3 * n - 1, t1 - 1 + 3 * i, 3);
    SgmBlobInsertWords(words, u0 + n - 1, u0 - 1 + i, 1);
    // Raised last, because the three insertions need the old length.
    ++n;
  }
};

// The seam split of direction d (0 u, 1 v) over the lists; false when the
// ranges would not fit in limit.
bool SeamSplit(Lists& L, int32_t d, float ut, int32_t limit, int32_t& count, int32_t* ranges) {
  const int32_t o = 1 - d;
  count = 0;
  if (L.n <= 0) return true;
  double meanT = 0, meanEdge = 0, meanD = 0;
  for (int32_t i = 1; i <= L.n; ++i) {
    const float v = L.X(i)[d];
    meanT += L.T(i)[d];
    meanEdge += std::min(v, 1 - v);
    meanD += v;
  }
  meanT /= L.n;
  meanEdge /= L.n;
  meanD /= L.n;
  // The curve runs along the seam: on average it neither moves in d nor leaves the edge. Samples
  // that flip between 0 and 1 would otherwise split it into many ranges, so all go to the edge
  // nearer their mean.
  if (std::fabs(meanT) <= ut && meanEdge <= ut) {
    const float seam = meanD > 0.5 ? 1.0f : 0.0f;
    for (int32_t i = 1; i <= L.n; ++i) {
      L.X(i)[d] = seam;
      L.T(i)[d] = 0;
    }
    count = 1;
    ranges[0] = 1;
    ranges[1] = L.n;
    return true;
  }
  // A jump of more than half the square counts as a crossing. From 0.9 to 0.2 the path through the
  // seam is 0.1 + 0.2 = 0.3 long, so the new point lies at 1 with a third of the change in the
  // other parameter.
  if (L.n >= 2 && std::fabs(L.X(1)[d] - L.X(2)[d]) > 0.5f) {
    const float d1 = L.X(1)[d], d2 = L.X(2)[d];
    const float q = d1 > 0.5f ? 1 - d1 + d2 : 1 + d1 - d2;
    const float t = d1 > 0.5f ? (1 - d1) / q : d1 / q;
    const float dO = L.X(2)[o] - L.X(1)[o];
    L.InsertAfter(1);
    float* p = L.X(2);
    p[d] = d1 > 0.5f ? 1.0f : 0.0f;
    p[o] = L.X(1)[o] + t * dO;
    p[2] = 0;
    for (int32_t c = 0; c < 2; ++c) L.T(2)[c] = (1 - t) * L.T(1)[c];
    L.T(2)[2] = 0;
    *L.F(2) = *L.F(1);
  }
  // Read again, as the start may have gained a point.
  const int32_t n = L.n;
  if (n >= 2 && std::fabs(L.X(n)[d] - L.X(n - 1)[d]) > 0.5f) {
    const float dp = L.X(n - 1)[d], dn = L.X(n)[d];
    const float q = dp > 0.5f ? 1 - dp + dn : 1 + dp - dn;
    const float t = dp > 0.5f ? (1 - dp) / q : dp / q;
    const float dO = L.X(n)[o] - L.X(n - 1)[o];
    L.InsertAfter(n - 1);
    float* p = L.X(n);
    // At this end the new point takes the last point's side of the seam, so the last point does
    // not form a range alone.
    p[d] = dp > 0.5f ? 0.0f : 1.0f;
    p[o] = L.X(n - 1)[o] + t * dO;
    p[2] = 0;
    for (int32_t c = 0; c < 2; ++c) L.T(n)[c] = (1 - t) * L.T(n - 1)[c];
    L.T(n)[2] = 0;
    *L.F(n) = *L.F(n - 1);
  }
  int32_t first = 1;
  for (int32_t k = 1; k < L.n; ++k) {
    float* a = L.X(k);
    float* b = L.X(k + 1);
    if (std::fabs(a[d] - b[d]) <= 0.5f) continue;
    const bool up = b[d] > a[d];
    // Both points already sit on the seam, so they are set exactly and the other parameter is
    // kept.
    if (std::fabs(a[d] - b[d]) > 0.99999f) {
      a[d] = up ? 0.0f : 1.0f;
      b[d] = up ? 1.0f : 0.0f;
    } else {
      // Both neighbours move to the crossing. For 0.9 and 0.2 the first goes a third of the way
      // forward and the second two thirds back, so they meet at the same other parameter.
      const float da = up ? a[d] : 1 - a[d];
      const float db = up ? 1 - b[d] : b[d];
      const float r = std::fabs(da) + std::fabs(db);
      const float fa = r <= 1e-6f ? 0.5f : da / r;
      const float fb = r <= 1e-6f ? 0.5f : db / r;
      const float dO = b[o] - a[o];
      a[d] = up ? 0.0f : 1.0f;
      a[o] += fa * dO;
      b[d] = up ? 1.0f : 0.0f;
      b[o] -= fb * dO;
    }
    if (count >= limit) return false;
    ranges[2 * count] = first;
    ranges[2 * count + 1] = k;
    ++count;
    first = k + 1;
  }
  // The closing range needs a place too, so limit must exceed the number of crossings by one.
  if (count >= limit) return false;
  ranges[2 * count] = first;
  ranges[2 * count + 1] = L.n;
  ++count;
  return true;
}

// Reverses n segments in place through scratch.
void ReverseRun(float* segs, int32_t n, float* scratch) {
  if (n <= 0) return;
  // The reversal reads one array and writes another, hence the copy; scratch must hold 12 reals
  // per segment.
  std::memcpy(scratch, segs, sizeof(float) * 12 * static_cast<size_t>(n));
  TRIM_SEGMENTS_REVERSE_COPY(scratch, segs, &n);
}

float Dist2Uv(float u0, float v0, float u1, float v1) { return (u0 - u1) * (u0 - u1) + (v0 - v1) * (v0 - v1); }

// Samples of entries 1 and 2 into P, X and the derivative area; false for
// no result.
bool SampleAdaptive(int32_t* crv, int32_t srfType, float tol, float ct, int32_t k0, bool tb, bool closed,
                    float* w, int32_t nb, int32_t& N) {
  float* P = w + nb;
  float* X = w + nb + 401;
  float* D = w + nb + 1604;
  const int32_t one = 1;
  N = 0;
  float r[6];
  int32_t flag = 0;
  // One pass per interval between breakpoints. Neighbouring intervals share an end, and the repeat
  // is removed by PTS_DEDUP at the end.
  for (int32_t k = 1; k < nb; ++k) {
    // Room for what the areas hold: a later interval may not write past them.
    const int32_t cap = kMaxSamples - N;
    int32_t m = 0;
    if (cap >= 2) CRV_TESS_RANGE_4(&w[k - 1], &w[k], &ct, crv, &cap, P + N, &m);
    if (m < 2) return false;
    // The even spread of 400 parameters, 0 to 399/399, covers the whole curve, so it can replace
    // the samples of the first interval but not be appended to earlier ones.
    if (m > kMaxSamples - 1 || Tessellated(srfType) || (N > 0 && m >= cap)) {
      if (N > 0) return false;
      m = kMaxSamples - 1;
      for (int32_t l = 1; l <= m; ++l) P[l - 1] = float(l - 1) / 399.0f;
    }
    for (int32_t l = 0; l < m; ++l) {
      SgmEvalCurveFloat(crv, &P[N + l], &one, r, &flag);
      std::copy(r, r + 3, X + 3 * (N + l));
      std::copy(r + 3, r + 6, D + 3 * (N + l));
    }
    if (Tessellated(srfType)) {
      // Evaluated again with the last parameter set to exactly 1, and here a failed evaluation
      // ends the sampling.
      for (int32_t l = 1; l <= m; ++l) {
        const float t = l == m ? 1.0f : float(l - 1) / 399.0f;
        flag = 0;
        SgmEvalCurveFloat(crv, &t, &one, r, &flag);
        if (flag != 0) return false;
        std::copy(r, r + 3, X + 3 * (l - 1));
        std::copy(r + 3, r + 6, D + 3 * (l - 1));
      }
    }
    if (m == 2 && Dist3(X + 3 * N, X + 3 * N + 3) < 0.1f * tol) return false;
    N += m;
  }
  // Curves with inner breaks and surfaces with a collapsed edge ask for the densest sampling,
  // closed surfaces for a middle one.
  const int32_t nt = tb || k0 != 0 ? 401 : closed ? 51 : 21;
  if (N < nt) {
    const int32_t cap = kMaxSamples;
    // Each round of halving turns N into 2N - 1, so the target may be passed: 3 samples with 21
    // wanted become 5, 9, 17, then 33. With 401 wanted, 2 samples stop at 257, since 513 would not
    // fit.
    PARAMS_REFINE_MIDPOINTS(&N, P, &cap, &nt, &N);
    for (int32_t l = 0; l < N; ++l) {
      SgmEvalCurveFloat(crv, &P[l], &one, r, &flag);
      std::copy(r, r + 3, X + 3 * l);
      std::copy(r + 3, r + 6, D + 3 * l);
    }
  }
  PTS_DEDUP(X, D, &N);
  return true;
}

// Samples of entry 3; false for no result.
bool SampleGiven(int32_t* crv, float tol, float ct, float& ut, const Entry& e, float* w, int32_t nb, int32_t& N) {
  float* X = w + nb + 401;
  float* D = w + nb + 1604;
  const int32_t one = 1;
  float r[6];
  int32_t flag = 0;
  // A positive count asks for that many even samples and a fixed ut; otherwise the curve is
  // sampled by tolerance and the count is handed back through ns.
  if (*e.ns > 0) {
    if (*e.ns > kMaxSamples) return false;
    ut = 1e-5f;
    N = *e.ns;
    for (int32_t i = 1; i <= N; ++i) {
      const float t = i == N ? 1.0f : float(i - 1) / float(std::max(N - 1, 1));
      SgmEvalCurveFloat(crv, &t, &one, r, &flag);
      std::copy(r, r + 3, X + 3 * (i - 1));
      std::copy(r + 3, r + 6, D + 3 * (i - 1));
    }
  } else {
    const float t0 = 0, t1 = 1;
    const int32_t cap = kMaxSamples;
    N = 0;
    CRV_TESS_RANGE_2(&t0, &t1, &ct, crv, &cap, X, D, &N);
    if (N < 2 || (N == 2 && Dist3(X, X + 3) < 0.1f * tol)) return false;
    *e.ns = N;
  }
  const float* e1 = e.ends;
  const float* e2 = e.ends + 3;
  // The given ends may come in either order; the one nearer the first sample becomes the start.
  // They replace the outer samples, so the image begins and stops on the given points.
  const bool nearFirst = Dist3(X, e1) < Dist3(X, e2);
  const float* a = nearFirst ? e1 : e2;
  const float* b = nearFirst ? e2 : e1;
  if (Dist3(X, a) > tol) return false;
  std::copy(a, a + 3, X);
  std::copy(b, b + 3, X + 3 * (N - 1));
  return true;
}

void Prepare(const Entry& e, int32_t* crv, int32_t* S, const int64_t* grid, float* w, int32_t* nout, float* segs) {
  *nout = 0;
  const int32_t type = S[0];
  const int32_t cu = S[22], cv = S[23];
  // Read before the projection loop, which changes this word for a while.
  const int32_t noClampAtStart = S[24];
  const bool closed = cu != 0 || cv != 0;
  const bool tess = Tessellated(type);
  const float tol = (e.number == 2 || e.number == 3) ? *e.tol : GeoToleranceOrDefault(0);
  const float ar = SRF_AREA(S);
  float ct = 0, ut = 0;
  if (e.number != 4) {
    const float len = CRV_LENGTH_F(crv);
    // With tol 0.01 and length 2, ct is 0.03 * 0.01 * 1 = 0.0003. An ar of 4 then gives ut =
    // 0.000075. The lower limits keep both from vanishing for small input.
    ct = std::max(0.03f * tol * std::min(len, 1.0f), 1e-5f);
    ut = std::max(ct / std::max(ar, 1.0f), 1e-6f);
  } else {
    ut = 0.1f * tol / std::max(ar, 1.0f);
  }
  int32_t K = 0, FL = 0, FH = 0;
  if (grid && *grid != 0) {
    // The grid value is a 1-based word index into the pool, and 0 means no grid. K names the
    // collapsed parameter, 1 for u and otherwise v; FL and FH tell whether its low and high edge
    // collapse.
    const int32_t* g = static_cast<const int32_t*>(mempoolbase()) + (*grid - 1);
    K = g[0];
    FL = g[1];
    FH = g[2];
  }
  const bool both = FL + FH >= 2;
  const float pc = FL == 1 ? 0.0f : 1.0f;

  Lists L{w};
  int32_t N = 0;
  if (e.number != 4) {
    int32_t nb = 2;
    if (crv[0] == kPieceWiseLinear) {
      const float mergeTol = 100 * ct;
      CRV_BREAKPOINTS(crv, &mergeTol, &nb, w);
      if (nb > 400) return;
    } else {
      w[0] = 0;
      w[1] = 1;
    }
    int32_t nbp = 0;
    // Just the count is used: the words written here are overwritten by the sample parameters
    // next.
    CRV_BREAK_PARAMS(crv, &nbp, w + nb);
    const bool tb = nbp > 2;
    const bool ok = e.number == 3 ? SampleGiven(crv, tol, ct, ut, e, w, nb, N)
                                  : SampleAdaptive(crv, type, tol, ct, K, tb, closed, w, nb, N);
    if (!ok) return;
    // The points stay where they were sampled, as x0 counts from 1. The tangents move to follow
    // the points in use, and with many samples source and target overlap, hence memmove.
    L.x0 = nb + 402;
    L.n = N;
    L.t1 = L.x0 + 3 * N + 30;
    std::memmove(L.T(1), w + nb + 1604, sizeof(float) * 3 * static_cast<size_t>(N));
    L.u0 = L.t1 + 6 * N + 30;
    std::fill(L.F(1), L.F(1) + N, 0);
  } else {
    N = e.count;
    if (N < 1) return;
    L.x0 = 1;
    L.n = N;
    L.t1 = L.x0 + 3 * N + 30;
    L.u0 = L.t1 + 6 * N + 30;
    // Given points are copied into the work array, so the caller's array stays unchanged by the
    // projection that writes over X.
    std::memmove(L.X(1), e.pts, sizeof(float) * 3 * static_cast<size_t>(N));
    std::fill(L.F(1), L.F(1) + N, 0);
    CRV_SPLINE_TANGENTS(L.X(1), L.T(1), L.T(1), L.F(1), &N, L.Scratch());
  }

  // Projection with a running start.
  const int32_t ci = K == 1 ? 0 : 1; // collapsed parameter
  const int32_t fi = 1 - ci;         // free parameter
  // A start of -1 lies outside the square and stands for none; it is used for the first point and
  // again near a seam.
  float gu = -1, gv = -1;
  int32_t pending = 0;
  for (int32_t i = 1; i <= N; ++i) {
    float* x = L.X(i);
    bool cleared = false;
    // The word is cleared for one projection when the start lies within a quarter of a collapsed
    // edge, and set again below in the same turn. An exit added in between would leave the surface
    // record changed.
    if (S[24] == 1 && K != 0) {
      const float c = K == 1 ? gu : gv;
      if (both ? (c < 0.25f || c > 0.75f) : std::fabs(c - pc) <= 0.25f) {
        S[24] = 0;
        cleared = true;
      }
    }
    float uv[2] = {gu, gv};
    // Zeroed, so that a projection that fills in no normal leaves this sample without a computed
    // tangent.
    float R[12] = {};
    const float pt[3] = {x[0], x[1], x[2]};
    SRF_PROJECT_POINT_R_2(pt, S, grid, &uv[0], &uv[1], R);
    if (K != 0) {
      float& c = uv[ci];
      bool snapped = false;
      if (both) {
        if (c < 0.002f) {
          c = 0;
          snapped = true;
        } else if (c > 0.998f) {
          c = 1;
          snapped = true;
        }
      } else if (std::fabs(c - pc) <= 0.002f) {
        c = pc;
        snapped = true;
      }
      if (snapped) {
        // The first two points have no pair of predecessors to extend from, so the index is kept
        // and the point is repaired after the loop.
        if (i < 3) {
          pending = i;
        } else {
          const float* p1 = L.X(i - 1);
          const float* p2 = L.X(i - 2);
          const float dc = p1[ci] - p2[ci], df = p1[fi] - p2[fi];
          // On a collapsed edge the free parameter is arbitrary, so it follows the line of the
          // last two points. From (0.90, 0.40) and (0.95, 0.45) to c = 1 it becomes 0.45 + 0.05 *
          // 1 = 0.50.
          uv[fi] = dc > 0 ? std::clamp(p1[fi] + std::fabs(c - p1[ci]) * df / dc, 0.0f, 1.0f) : p1[fi];
        }
      }
    }
    if (closed && (i == 1 || i == N)) {
      float& d = cu ? uv[0] : uv[1];
      if (d < 1e-4f) d = 0;
      else if (d > 0.9999f) d = 1;
    }
    if (K != 0) {
      float& c = uv[ci];
      if (FL == 1 && c < 0) c = 0;
      if (FH == 1 && c > 1) c = 1;
    }
    x[0] = uv[0];
    x[1] = uv[1];
    x[2] = 0;
    if (cleared) S[24] = 1;
    if (closed && i >= 2) {
      float* prev = L.X(i - 1);
      float du = std::fabs(x[0] - prev[0]);
      if (du > 0.5f) du = std::fabs(1 - x[0] - prev[0]);
      float dv = std::fabs(x[1] - prev[1]);
      if (dv > 0.5f) dv = std::fabs(1 - x[1] - prev[1]);
      for (int32_t d = 0; d < 2; ++d) {
        // Open directions and ordinary steps are left alone; a jump above half the square in a
        // closed one is settled by choosing a side.
        if (!(d == 0 ? cu : cv) || std::fabs(x[d] - prev[d]) <= 0.5f) continue;
        const float dd = d == 0 ? du : dv, dother = d == 0 ? dv : du;
        UvSeamSide(x[d], prev[d], dd > dother);
      }
    }
    // Turns the 3-D tangent into one in (u, v). The two crosses with n remove the part along the
    // normal; the result is then split along pu and pv. With pu = (2, 0, 0), pv = (0, 1, 0) and tt
    // = (1, 0, 0) this gives du = 0.5, dv = 0.
    if (K == 0 && e.number != 4 && !tess) {
      float* t = L.T(i);
      *L.F(i) = 0;
      const float nl = std::sqrt(Dot(R + 3, R + 3));
      if (nl > 1e-8f) {
        const float n[3] = {R[3] / nl, R[4] / nl, R[5] / nl};
        float txn[3], tt[3];
        Cross(t, n, txn);
        Cross(n, txn, tt);
        const float tl = std::sqrt(Dot(tt, tt));
        if (tl > 0) {
          for (float& c : tt) c /= tl;
          const float* pu = R + 6;
          const float* pv = R + 9;
          float M[3], a[3], b[3];
          Cross(pu, pv, M);
          float s = Dot(M, M);
          // Parallel or vanishing derivatives give no usable cross product, so the surface normal
          // takes its place.
          if (std::fabs(s) <= 1e-20f) {
            std::copy(n, n + 3, M);
            s = 1;
          }
          Cross(pu, tt, a);
          Cross(tt, pv, b);
          float dv = Dot(M, a) / s, du = Dot(M, b) / s;
          const float big = std::max(std::fabs(du), std::fabs(dv));
          // Rounding noise in the minor component is removed, so a curve along a parameter line
          // keeps an exact direction.
          if (std::fabs(du) < 1e-4f * big) du = 0;
          if (std::fabs(dv) < 1e-4f * big) dv = 0;
          if (big > 1e-6f) {
            t[0] = du;
            t[1] = dv;
            t[2] = 0;
            *L.F(i) = 1;
          }
        }
      }
    } else if (e.number != 4) {
      *L.F(i) = 0;
    }
    gu = uv[0];
    gv = uv[1];
    // Near a seam the start is dropped, so that the next projection does not begin from this side,
    // except close to a collapsed edge, where it is kept.
    if (closed && ((cu && (gu < 0.1f || gu > 0.9f)) || (cv && (gv < 0.1f || gv > 0.9f)))) {
      const float c = uv[ci];
      const bool keep = K != 0 && ((FL == 1 && c <= 0.005f) || (FH == 1 && c >= 0.995f));
      if (!keep) gu = gv = -1;
    }
  }
  // Extends backwards from the next two points. For points (0.05, 0.30) and (0.10, 0.32) and a
  // start at c = 0 the free parameter becomes 0.30 - 0.05 * 0.4 = 0.28. A line steeper than 1 is
  // not extended; the neighbour's value is copied.
  if (K != 0 && pending > 0 && pending + 2 <= N) {
    float* p0 = L.X(pending);
    const float* p1 = L.X(pending + 1);
    const float* p2 = L.X(pending + 2);
    const float dc = p2[ci] - p1[ci], df = p2[fi] - p1[fi];
    p0[fi] = std::fabs(df) <= std::fabs(dc) && std::fabs(dc) > 0
                 ? std::clamp(p1[fi] - std::fabs(p1[ci] - p0[ci]) * df / dc, 0.0f, 1.0f)
                 : p1[fi];
  }

  // Repeats go; the flags follow the points that stay.
  {
    // PTS_DEDUP is not given the flags, so the surviving indexes are worked out here. They are
    // applied just when their number agrees with its result.
    std::vector<int32_t> keep;
    if (N > 2) {
      keep.push_back(1);
      for (int32_t i = 2; i <= N; ++i) {
        const float* a = L.X(i);
        const float* b = L.X(keep.back());
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        if (dx * dx + dy * dy + dz * dz > 0) keep.push_back(i);
      }
    }
    const int32_t before = N;
    PTS_DEDUP(L.X(1), L.T(1), &N);
    if (N != before && static_cast<int32_t>(keep.size()) == N)
      for (int32_t j = 0; j < N; ++j) *L.F(j + 1) = *L.F(keep[j]);
    L.n = N;
  }
  if (e.number == 3 && N >= 1) *L.F(1) = *L.F(N) = 0;

  // Ranges.
  int32_t MA = 0, MB = 0;
  int32_t A[2 * kMaxRanges] = {}, B[2 * kMaxRanges] = {};
  bool adjusted = false;
  if (K != 0 && N > 2) {
    const int32_t flags[2] = {FL, FH};
    const float limit = 0.001f;
    UV_BOUNDARY_ADJUST(&N, &K, flags, &cu, &cv, L.X(1), &limit, &MA, A);
    L.n = N;
    // Two or more ranges from the boundary adjustment are final; the seam splits below are then
    // skipped.
    adjusted = MA >= 2;
  }
  if (!adjusted) {
    // Must come before the seam splits, which average the (u, v) tangents and scale them for
    // inserted points.
    CRV_SPLINE_TANGENTS(L.X(1), L.T(1), L.T(1), L.F(1), &N, L.Scratch());
    if (cu) {
      if (!SeamSplit(L, 0, ut, kMaxRanges, MA, A)) return;
    } else {
      MA = 1;
    }
    if (cv && !SeamSplit(L, 1, ut, kMaxRanges - 1, MB, B)) return;
    N = L.n;
    if (cu && cv) {
      INDEX_RANGES_SPLIT(&MA, A, &MB, B);
    } else if (cv) {
      if (MB >= kMaxRanges) return;
      std::copy(B, B + 2 * MB, A);
      MA = MB;
    }
    if (K != 0 && MA <= 1 && N > 2) {
      const int32_t side = FL == 1 ? 1 : 2;
      UV_SEAM_SPLIT(&K, &side, &N, L.X(1), L.T(1), &MA, A);
      L.n = N;
    }
  }
  if (N <= 0) return;
  // Set this late because the splits may have added points, and a single range has to reach the
  // final N.
  if (MA == 1) {
    A[0] = 1;
    A[1] = N;
  }
  if (N == 2 && Dist2Uv(L.X(1)[0], L.X(1)[1], L.X(2)[0], L.X(2)[1]) < 1e-12f) return;

  // Segments, range by range, chained on a closed surface.
  float* scratch = L.Scratch();
  int32_t firstCount = 0;
  bool firstReversed = false;
  for (int32_t r = 0; r < MA; ++r) {
    const int32_t s = A[2 * r], last = A[2 * r + 1];
    int32_t cnt = last - s + 1;
    if (cnt < 1) continue;
    // Tangents are computed again within each range, so that points across a seam jump do not bend
    // them.
    if (MA > 1) CRV_SPLINE_TANGENTS(L.X(s), L.T(s), L.T(s), L.F(s), &cnt, scratch);
    int32_t nseg = 0;
    GEO_TANGENTS_NORMALIZE(&cnt, L.X(s), L.T(s), &ut, &cu, &cv, &noClampAtStart,
                           reinterpret_cast<int32_t*>(scratch), &nseg, segs + 12 * (*nout));
    float* run = segs + 12 * (*nout);
    // A segment keeps its start in words 0 and 4 and its end in words 1 and 5. The run is turned
    // if needed so that it continues from the previous end.
    if (closed && r >= 1 && nseg > 0 && *nout > 0) {
      const float* prevEnd = segs + 12 * (*nout - 1);
      const float* runEnd = run + 12 * (nseg - 1);
      const float eu = prevEnd[1], ev = prevEnd[5];
      const float dS = Dist2Uv(eu, ev, run[0], run[4]);
      const float dE = Dist2Uv(eu, ev, runEnd[1], runEnd[5]);
      bool reverse = false;
      // Squared distances near 1 mean an end lies across the seam, where the run should begin.
      // After an end at u = 1, a run from 0 to 0.4 stays, while one from 0.4 to 0 is reversed.
      if (std::max(dS, dE) > 0.9999f) {
        reverse = dE > dS && dS < 0.9999f;
      } else if (r == 1) {
        const float e1 = Dist2Uv(segs[0], segs[4], run[0], run[4]);
        const float e2 = Dist2Uv(segs[0], segs[4], runEnd[1], runEnd[5]);
        // The second run touches the start of the first, so the first is turned to make the two
        // meet. This works at r = 1 alone, while the chain is still just the first run.
        if (e1 <= 1e-4f || e2 <= 1e-4f) {
          ReverseRun(segs, firstCount, scratch);
          firstReversed = true;
          reverse = e2 <= 1e-4f;
        } else {
          reverse = dE < dS;
        }
      } else {
        reverse = dE < dS;
      }
      if (reverse) ReverseRun(run, nseg, scratch);
    }
    if (r == 0) firstCount = nseg;
    *nout += nseg;
  }
  // Turning the whole chain gives the first run its original direction back.
  if (firstReversed) ReverseRun(segs, *nout, scratch);
}

} // namespace

extern "C" {

void FACE_UV_CURVE_PREP(int32_t* crv, int32_t* srf, const int64_t* grid, float* w, int32_t* nout, float* segs) {
  Prepare(Entry{}, crv, srf, grid, w, nout, segs);
}

void FACE_UV_CURVE_PREP_2(int32_t* crv, int32_t* srf, const int64_t* grid, float* w, int32_t* nout,
                          const float* tol, float* segs) {
  Entry e;
  e.number = 2;
  e.tol = tol;
  Prepare(e, crv, srf, grid, w, nout, segs);
}

void FACE_UV_CURVE_PREP_3(int32_t* crv, int32_t* srf, const int64_t* grid, const float* ends, float* w,
                          const float* tol, int32_t* ns, int32_t* nout, float* segs) {
  Entry e;
  e.number = 3;
  e.tol = tol;
  e.ends = ends;
  e.ns = ns;
  Prepare(e, crv, srf, grid, w, nout, segs);
}

void FACE_UV_CURVE_PREP_4(const int32_t* n, const float* pts, int32_t* srf, const int64_t* grid, float* w,
                          int32_t* nout, float* segs) {
  Entry e;
  e.number = 4;
  e.count = *n;
  e.pts = pts;
  // The curve may be null because Prepare reads it for the other entries alone.
  Prepare(e, nullptr, srf, grid, w, nout, segs);
}

void PARAMS_REFINE_MIDPOINTS(const int32_t* n, float* t, const int32_t* cap, const int32_t* want, int32_t* nout) {
  // Read before anything is stored, as callers may pass the same variable for n and nout.
  int32_t count = *n;
  if (count < 2) {
    *nout = count;
    return;
  }
  auto* words = reinterpret_cast<int32_t*>(t);
  while (2 * count - 1 < *cap) {
    // From the front: value i moves to 2i - 1 and its midpoint follows it.
    for (int32_t i = 1, used = count; i < count; ++i, ++used) {
      const int32_t at = 2 * i - 1; // 1-based place of value i
      // Taken before the insertion shifts the right neighbour. Values 0 1 3 become 0 0.5 1 3, then
      // 0 0.5 1 2 3.
      const float mid = 0.5f * (t[at - 1] + t[at]);
      SgmBlobInsertWords(words, used, at, 1);
      t[at] = mid;
    }
    count = 2 * count - 1;
    if (count >= *want) break;
  }
  *nout = count;
}

// Cuts wherever a range of either list ends. Ranges 1-4, 5-9 against 1-6, 7-9 give 1-4, 5-6, 7-9.
// Starts are not read, so both lists must be ascending and without gaps.
void INDEX_RANGES_SPLIT(int32_t* m, int32_t* a, const int32_t* mb, const int32_t* b) {
  const int32_t ma = *m;
  const int32_t ne = ma >= 1 ? a[2 * ma - 1] : 0;
  if (ne < 1) {
    *m = 0;
    return;
  }
  int32_t out[2 * kMaxMergedPairs];
  int32_t count = 0;
  int32_t first = 1;
  while (first <= ne) {
    int32_t ea = ne;
    for (int32_t k = 0; k < ma; ++k)
      if (a[2 * k + 1] >= first) {
        ea = a[2 * k + 1];
        break;
      }
    int32_t eb = 0;
    for (int32_t k = 0; k < *mb; ++k)
      if (b[2 * k + 1] >= first) {
        eb = b[2 * k + 1];
        break;
      }
    if (count >= kMaxMergedPairs) {
      *m = 0; // more pairs than the list holds: no result
      return;
    }
    out[2 * count] = first;
    if (eb == 0) {
      out[2 * count + 1] = ne;
      ++count;
      break;
    }
    const int32_t e = std::min(ea, eb);
    out[2 * count + 1] = e;
    ++count;
    first = e + 1;
  }
  // Written back at the end because a is read throughout. The result can be longer than the input,
  // so a needs room for up to 20 pairs.
  std::copy(out, out + 2 * count, a);
  *m = count;
}

} // extern "C"
