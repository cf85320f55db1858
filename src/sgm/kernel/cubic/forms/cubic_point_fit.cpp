// A chain of cubic segments fitted to ordered points: duplicates pruned,
// too-short lists densified along a natural spline, the points shared out
// among the segments, and each segment a least-squares Hermite fit under
// chord-length parameters with its end tangents free or fixed in direction.
#include <algorithm>
#include <cmath>

#include "utilities/app/interrupt_poll.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/outside_services.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Points are pruned in place first, so the caller's list and count shrink. A list with fewer than
// 3m+1 points then goes through a spline that is sampled more densely; both routes end in the same
// splitter. The splitter walks the segments in order, handing each junction's direction from the
// segment before it to the one after. Each segment alternates a linear least-squares solve with a
// parameter correction, working in power form and converting to Hermite at the end. Scratch arrays
// come from the word pool and are freed by the routine that took them.
constexpr int32_t kThree = 3;
// Largest set of basis curves in one fit: two free end tangents at three axes each, plus the two
// end-point curves, 3 + 3 + 2 = 8.
constexpr int32_t kMaxBasis = 8;
// The Hermite blending polynomials in power form, highest first.
constexpr float kH1[4] = {2, -3, 0, 1}, kH2[4] = {-2, 3, 0, 0}, kH3[4] = {1, -2, 1, 0}, kH4[4] = {1, -1, 0, 0};

// Basis curve: the vector times one blending polynomial, coordinate by
// coordinate.
void Basis(const float* v, const float* h, float* curve) {
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 4; ++i) curve[4 * c + i] = v[c] * h[i];
}

float* Point(float* points, int32_t k) { return points + 3 * k; }

// The shared walk of the two prunings; keepFrom > 0 stops at the first
// removal that would leave fewer points than that.
void Prune(float* points, int32_t* n, float tol, int32_t keepFrom) {
  int32_t N = *n;
  if (N < 2) return;
  // Point a is the last one kept and b the candidate after it. The first point survives, while a
  // final point too close to its predecessor is dropped.
  int32_t a = 0, b = 1;
  while (b < N) {
    if (MATH_DIST3F(Point(points, a), Point(points, b)) <= tol) {
      // Stops the whole walk, so later duplicates stay in the list too.
      if (keepFrom > 0 && N - 1 < keepFrom) break;
      // The tail moves down over b, and b stays put so that the point shifted into its place is
      // tested against the same a.
      std::copy(points + 3 * (b + 1), points + 3 * N, points + 3 * b);
      --N;
    } else {
      a = b++;
    }
  }
  *n = N;
}

bool IsZero(const float* v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

using PruneStage = void (*)(float*, int32_t*, const int32_t*, const float*, int32_t*);

// Drops the segment count, which this pruning doesn't need, so that both prunings share the
// PruneStage signature.
void PruneCheck(float* points, int32_t* n, const int32_t*, const float* tol, int32_t* status) {
  PTS_PRUNE_CHECK(points, n, tol, status);
}

void Fit(PruneStage prune, float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
         const int32_t* ef, const float* et, const int32_t* passes, const float* tol, float* dev, float* cubics,
         int32_t* status) {
  *status = 0;
  // Status 1 means fewer than two points were left after pruning, status 2 that a later stage
  // failed.
  int32_t pruned = 0;
  prune(points, n, m, tol, &pruned);
  if (pruned != 0) {
    *status = 1;
    return;
  }
  int32_t stage = 0;
  // 3m + 1 points give every segment at least four when neighbours share their junction: with m =
  // 2, seven points make 0..3 and 3..6.
  if (*n < 3 * *m + 1) GEO_SAMPLE_SETUP(points, n, m, sf, st, ef, et, passes, tol, &stage, dev, cubics);
  else GEO_SAMPLE_SPLIT(points, n, m, sf, st, ef, et, passes, tol, &stage, dev, cubics);
  if (stage != 0) *status = 2;
}

// Steps per span, 7m / (n - 1) rounded up, so that the (n - 1) * h + 1 samples number at least 7m
// + 1. For n = 3 and m = 2 it gives 15 / 2 = 7 steps and 15 samples. It needs n of at least 2.
int32_t DensifySteps(int32_t n, int32_t m) { return (n + 7 * m - 2) / (n - 1); }

} // namespace

extern "C" {

void PTS_PRUNE_DUPLICATES(float* points, int32_t* n, const float* tol) { Prune(points, n, *tol, 0); }

void PTS_PRUNE_DUPLICATES_KEEP(float* points, int32_t* n, const int32_t* m, const float* tol) {
  // A list already at or below 3m + 1 points loses nothing, since its first duplicate ends the
  // walk.
  Prune(points, n, *tol, 3 * *m + 1);
}

void PTS_PRUNE_CHECK(float* points, int32_t* n, const float* tol, int32_t* status) {
  PTS_PRUNE_DUPLICATES(points, n, tol);
  *status = *n < 2 ? 1 : 0;
}

void PTS_PRUNE_CHECK_KEEP(float* points, int32_t* n, const int32_t* m, const float* tol, int32_t* status) {
  PTS_PRUNE_DUPLICATES_KEEP(points, n, m, tol);
  *status = *n < 2 ? 1 : 0;
}

// Pruning here has no lower limit, so duplicates can push a long list below 3m + 1 points and onto
// the densifying route.
void CRV_FIT_CUBIC_SEGMENTS(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                            const int32_t* ef, const float* et, const int32_t* passes, const float* tol, float* dev,
                            float* cubics, int32_t* status) {
  Fit(PruneCheck, points, n, m, sf, st, ef, et, passes, tol, dev, cubics, status);
}

// A list that arrives with at least 3m + 1 points keeps that many and so goes straight to the
// splitter.
void CRV_FIT_CUBIC_SEGMENTS_KEEP(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                                 const int32_t* ef, const float* et, const int32_t* passes, const float* tol,
                                 float* dev, float* cubics, int32_t* status) {
  Fit(PTS_PRUNE_CHECK_KEEP, points, n, m, sf, st, ef, et, passes, tol, dev, cubics, status);
}

void GEO_SAMPLE_SETUP(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                      const int32_t* ef, const float* et, const int32_t* passes, const float* tol, int32_t* status,
                      float* dev, float* cubics) {
  const int32_t h = DensifySteps(*n, *m);
  // Room for n * (h + 1) points, a little more than the (n - 1) * h + 1 written: for n = 3 and h =
  // 7, 72 floats against 45 used.
  const int32_t words = 3 * *n * (h + 1), clear = 1;
  int64_t at = 0;
  if (MEM_ALLOC_WORDS(&words, &clear, &at) != 0) {
    *status = 1;
    return;
  }
  CRV_FIT_DENSIFY(points, n, m, sf, st, ef, et, passes, tol, PoolFloats(at), dev, cubics, status);
  MEM_FREE_WORDS(&at);
}

void CRV_FIT_DENSIFY(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                     const int32_t* ef, const float* et, const int32_t* passes, const float* tol, float* samples,
                     float* dev, float* cubics, int32_t* status) {
  *status = 0;
  // Twelve floats for each of the n - 1 spans: four Hermite coefficients for each of three
  // coordinates.
  const int32_t words = 12 * (*n - 1), noClear = 0;
  int64_t at = 0;
  if (MEM_ALLOC_WORDS(&words, &noClear, &at) != 0) {
    *status = 1;
    return;
  }
  float* segments = PoolFloats(at);
  int32_t spline = 0;
  CRV_SPLINE_THROUGH_POINTS(points, n, &kThree, segments, &spline);
  // On a stop request the status stays 0 and neither dev nor cubics is written.
  if (APP_CHECK_CONTINUE() == 0) {
    MEM_FREE_WORDS(&at);
    return;
  }
  // If the spline fails, Hermite segments built from the polyline stand in for it, and the
  // sampling below runs unchanged.
  if (spline != 0) CRV_POLYLINE_HERMITE(points, n, &kThree, segments);
  const int32_t h = DensifySteps(*n, *m);
  const float step = 1.0f / static_cast<float>(h);
  int32_t count = 0;
  for (int32_t i = 0; i + 1 < *n; ++i) {
    // Each span leaves out its end, which the next span emits as its start; the last span has no
    // successor and emits it itself. This avoids duplicate samples at the original points.
    const int32_t last = i + 2 == *n ? h : h - 1;
    for (int32_t j = 0; j <= last; ++j) {
      const float s = static_cast<float>(j) * step;
      GEO_HERMITE_EVAL(segments + 12 * i, &s, &kThree, samples + 3 * count++);
    }
  }
  GEO_SAMPLE_SPLIT(samples, &count, m, sf, st, ef, et, passes, tol, status, dev, cubics);
  MEM_FREE_WORDS(&at);
}

void GEO_SAMPLE_SPLIT(float* points, int32_t* n, const int32_t* m, const int32_t* sf, const float* st,
                      const int32_t* ef, const float* et, const int32_t* passes, const float* tol, int32_t* status,
                      float* dev, float* cubics) {
  *status = 0;
  const int32_t M = *m, N = *n, clear = 1;
  int64_t at = 0;
  // One segment has no junctions, so the caller's end conditions apply directly; the scratch holds
  // one parameter per point.
  if (M == 1) {
    if (MEM_ALLOC_WORDS(n, &clear, &at) != 0) {
      *status = 1;
      return;
    }
    CRV_FIT_ONE_SEGMENT(points, n, sf, st, ef, et, passes, tol, dev, cubics, PoolFloats(at));
    MEM_FREE_WORDS(&at);
    return;
  }
  // The M - 1 junctions are counted twice, so N + M - 1 points are shared out, and the first r
  // segments take one extra. N = 8 and M = 2 give q = 4 and r = 1: points 0..4, then 4..7.
  const int32_t q = (N + M - 1) / M;
  int32_t r = (N + M - 1) % M;
  // The longest segment has q + 1 points when r is positive and q otherwise, so q + r parameters
  // suffice. The same block is reused for every segment.
  const int32_t words = q + r;
  if (MEM_ALLOC_WORDS(&words, &clear, &at) != 0) {
    *status = 1;
    return;
  }
  float* params = PoolFloats(at);
  *dev = 0;
  const int32_t one = 1;
  int32_t start = 0, startFlag = *sf;
  float junction[3] = {};
  const float* startDir = st;
  for (int32_t s = 0; s < M; ++s) {
    int32_t count = q;
    if (r > 0) {
      ++count;
      --r;
    }
    const int32_t end = start + count - 1;
    const int32_t* endFlag = ef;
    const float* endDir = et;
    float next[3] = {};
    if (s + 1 < M) {
      // The junction's direction from the cubic through the four points
      // around it, at the fixed parameter 2/3.
      float values[12], coefs[12], u[2];
      // Takes points end - 2 to end + 1, so the junction is the third of the four, which sits at
      // 2/3 when they are evenly spaced. With N at least 3M + 1 both neighbours have four points
      // or more, which keeps these indices in range.
      for (int32_t c = 0; c < 3; ++c)
        for (int32_t k = 0; k < 4; ++k) values[4 * c + k] = points[3 * (end - 2 + k) + c];
      CRV_PTS4_CHORD_CUBIC(values, coefs, u);
      const float at23 = 0.6666667f;
      CUBIC_CRV_TANGENT(coefs, &at23, next);
      // Both segments at a junction get the same direction but solve their own tangent length, so
      // they share a tangent line, not necessarily a derivative.
      endFlag = &one;
      endDir = next;
    }
    float segDev = 0;
    CRV_FIT_ONE_SEGMENT(points + 3 * start, &count, &startFlag, startDir, endFlag, endDir, passes, tol, &segDev,
                        cubics + 12 * s, params);
    *dev = std::max(*dev, segDev);
    // The direction is copied out because next ends with this iteration, while startDir must stay
    // valid through the next one. The copy waits until after the fit, which may still be reading
    // the old junction.
    std::copy_n(next, 3, junction);
    startFlag = 1;
    startDir = junction;
    start = end;
  }
  MEM_FREE_WORDS(&at);
}

void CUBIC_THROUGH_4_PARAMS(const float* values, const float* u, float* coefs, int32_t* status) {
  const float u1 = u[0], u2 = u[1];
  // Written as a negated test so that a NaN parameter is rejected as well.
  if (!(u1 >= 0 && u1 <= 1 && u2 >= 0 && u2 <= 1)) {
    *status = 1;
    return;
  }
  // Rows (0 0 0 1), (u1^3 u1^2 u1 1), (u2^3 ...), (1 1 1 1), by columns.
  float a[16] = {0, u1 * u1 * u1, u2 * u2 * u2, 1, 0, u1 * u1, u2 * u2, 1, 0, u1, u2, 1, 1, 1, 1, 1};
  const int32_t four = 4;
  const float tol = 1e-6f;
  // The inverse replaces a. Equal parameters, or one at 0 or 1, repeat a row and make the matrix
  // singular; on a failed inversion coefs is left unwritten.
  MATRIX_INVERT(a, &four, &tol, status);
  if (*status != 0) return;
  for (int32_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 4; ++i) {
      float sum = 0;
      for (int32_t j = 0; j < 4; ++j) sum += a[i + 4 * j] * values[4 * c + j];
      coefs[4 * c + i] = sum;
    }
}

void CRV_PTS4_CHORD_CUBIC(const float* values, float* coefs, float* u) {
  float p[4][3];
  for (int32_t k = 0; k < 4; ++k)
    for (int32_t c = 0; c < 3; ++c) p[k][c] = values[4 * c + k];
  const float d1 = MATH_DIST3F(p[0], p[1]), d2 = MATH_DIST3F(p[1], p[2]), d3 = MATH_DIST3F(p[2], p[3]);
  const float L = d1 + d2 + d3;
  // Starts as failed, so four coincident points, whose chord length is zero, also reach the evenly
  // spaced fallback. In that case u is not set.
  int32_t status = 1;
  if (L != 0) {
    // Chords of 1, 2 and 1 give parameters 0.25 and 0.75.
    u[0] = d1 / L;
    u[1] = (d1 + d2) / L;
    CUBIC_THROUGH_4_PARAMS(values, u, coefs, &status);
  }
  if (status != 0) CRV_PTS4_TO_POWER(values, coefs, &kThree);
}

void CRV_FIT_ONE_SEGMENT(float* points, const int32_t* n, const int32_t* sf, const float* st, const int32_t* ef,
                         const float* et, const int32_t* passes, const float* tol, float* dev, float* cubic,
                         float* params) {
  const int32_t N = *n;
  params[0] = 0;
  // Running chord length, scaled below to end at 1: points at distances 0, 1 and 4 along a line
  // get 0, 0.25 and 1.
  for (int32_t k = 1; k < N; ++k) params[k] = params[k - 1] + MATH_DIST3F(Point(points, k), Point(points, k - 1));
  const float total = params[N - 1];
  for (int32_t k = 1; k < N; ++k) params[k] = params[k] / total;
  float coefs[12];
  int32_t inversion = 0;
  float e = 0;
  CRV_FIT_HERMITE_LSQ(points, params, n, sf, st, ef, et, &inversion, coefs);
  MAX_POINT_DEVIATION(points, params, n, coefs, &e);
  // Zero passes keep the first fit. Parameters are corrected against the current curve before each
  // new solve, as the solve treats them as fixed.
  for (int32_t r = 1; r <= *passes; ++r) {
    CRV_FIT_REPARAM_NEWTON(points, params, n, coefs);
    // A stop here leaves dev and cubic unwritten.
    if (APP_CHECK_CONTINUE() == 0) return;
    CRV_FIT_HERMITE_LSQ(points, params, n, sf, st, ef, et, &inversion, coefs);
    float e2 = 0;
    MAX_POINT_DEVIATION(points, params, n, coefs, &e2);
    // Compares the change in deviation between passes with tol, not the deviation itself. The last
    // fit is the one returned, even if an earlier pass was closer.
    const bool settled = std::fabs(e - e2) < *tol;
    e = e2;
    if (settled) break;
  }
  *dev = e;
  POWER_TO_HERMITE(coefs, cubic, &kThree);
}

// One entry of the normal matrix: the dot products of basis curves g and h, summed over the
// parameters. Curve numbers count from 1.
float CRV_FIT_NORMAL_ENTRY(const float* basis, const float* params, const int32_t* n, const int32_t* g,
                           const int32_t* h) {
  float sum = 0;
  for (int32_t k = 0; k < *n; ++k) {
    float a[3], b[3];
    GEO_CUBIC_EVAL(basis + 12 * (*g - 1), &params[k], &kThree, a);
    GEO_CUBIC_EVAL(basis + 12 * (*h - 1), &params[k], &kThree, b);
    sum += VEC_DOT3(a, b);
  }
  return sum;
}

float CRV_FIT_RHS_ENTRY(const float* basis, const float* params, const int32_t* n, const float* points,
                        const float* weights, const int32_t* first, const int32_t* last, const int32_t* g) {
  float sum = 0;
  for (int32_t k = 0; k < *n; ++k) {
    float a[3], d[3];
    GEO_CUBIC_EVAL(basis + 12 * (*g - 1), &params[k], &kThree, a);
    // The residual is the point less the weighted curves first to last, so only what the unknowns
    // must explain is projected onto curve g.
    for (int32_t c = 0; c < 3; ++c) d[c] = points[3 * k + c];
    for (int32_t j = *first; j <= *last; ++j) {
      float b[3];
      GEO_CUBIC_EVAL(basis + 12 * (j - 1), &params[k], &kThree, b);
      for (int32_t c = 0; c < 3; ++c) d[c] -= weights[j - 1] * b[c];
    }
    sum += VEC_DOT3(a, d);
  }
  return sum;
}

void CRV_FIT_HERMITE_LSQ(const float* points, const float* params, const int32_t* n, const int32_t* sf,
                         const float* st, const int32_t* ef, const float* et, int32_t* status, float* coefs) {
  static const float kUnit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float basis[12 * kMaxBasis] = {};
  int32_t f = 0;
  // A flagged end with a zero vector fixes nothing: it is fitted as free.
  auto end = [&](int32_t flag, const float* v, const float* h) {
    // A fixed direction costs one unknown, its signed length; a free end costs three, one per
    // axis. The system size f therefore runs from 2 to 6.
    if (flag != 0 && !IsZero(v)) {
      Basis(v, h, basis + 12 * f++);
    } else {
      for (const float* e : kUnit) Basis(e, h, basis + 12 * f++);
    }
  };
  end(*sf, st, kH3);
  end(*ef, et, kH4);
  // The end points enter as two curves with weight 1 rather than as unknowns, so the segment
  // passes through its first and last point.
  Basis(points, kH1, basis + 12 * f);
  Basis(points + 3 * (*n - 1), kH2, basis + 12 * (f + 1));
  float weights[kMaxBasis] = {};
  weights[f] = weights[f + 1] = 1;
  float N[36], r[6];
  // Numbered from 1, curve f is the last unknown and has weight 0, so it subtracts nothing; f + 1
  // and f + 2 are the end-point curves.
  const int32_t first = f, last = f + 2;
  for (int32_t g = 1; g <= f; ++g) {
    for (int32_t h = 1; h <= f; ++h) N[(g - 1) + f * (h - 1)] = CRV_FIT_NORMAL_ENTRY(basis, params, n, &g, &h);
    r[g - 1] = CRV_FIT_RHS_ENTRY(basis, params, n, points, weights, &first, &last, &g);
  }
  const float tol = 1e-6f;
  MATRIX_INVERT(N, &f, &tol, status);
  for (int32_t i = 0; i < 12; ++i) coefs[i] = basis[12 * f + i] + basis[12 * (f + 1) + i];
  for (int32_t g = 0; g < f; ++g) {
    float x = 0;
    // N now holds the inverse, stored by columns with stride f, and x is the solved weight of
    // curve g.
    for (int32_t h = 0; h < f; ++h) x += N[g + f * h] * r[h];
    for (int32_t i = 0; i < 12; ++i) coefs[i] += x * basis[12 * g + i];
  }
}

void MAX_POINT_DEVIATION(const float* points, const float* params, const int32_t* n, const float* coefs,
                         float* dev) {
  *dev = 0;
  // Measured at each point's own parameter, so it can exceed the distance to the nearest spot on
  // the curve.
  for (int32_t k = 0; k < *n; ++k) {
    float s[3];
    GEO_CUBIC_EVAL(coefs, &params[k], &kThree, s);
    *dev = std::max(*dev, MATH_DIST3F(s, points + 3 * k));
  }
}

void CRV_FIT_REPARAM_NEWTON(const float* points, float* params, const int32_t* n, const float* coefs) {
  // The end parameters stay at 0 and 1, since the curve is tied to the end points there.
  for (int32_t k = 1; k + 1 < *n; ++k) {
    const float t = params[k];
    float num = 0, den = 0;
    for (int32_t c = 0; c < 3; ++c) {
      const float* q = coefs + 4 * c;
      const float S = ((q[0] * t + q[1]) * t + q[2]) * t + q[3] - points[3 * k + c];
      const float S1 = (3 * q[0] * t + 2 * q[1]) * t + q[2];
      const float S2 = 6 * q[0] * t + 2 * q[1];
      // One Newton step on S · S' = 0, where the curve is perpendicular to the offset from the
      // point. For x(t) = t, a point at 0.6 and t = 0.5, num is -0.1 and den 1, which moves t to
      // 0.6.
      num += S1 * S;
      den += S1 * S1 + S * S2;
    }
    if (den != 0) params[k] = t - num / den;
  }
}

} // extern "C"
