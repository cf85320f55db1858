// The plane that best fits a curve, a surface or a list of points: moment
// sums (integrated or summed), four least-squares candidates scored by the
// squared distances of sample points, the best one kept.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// The sample buffer has to hold kSampleCapacity points of three floats, which is 3000 words here.
constexpr int32_t kSampleWords = 5000;
constexpr int32_t kSampleCapacity = 1000;
constexpr int32_t kGrabWords = 2000;
// Sized for the surface integrand, the larger of the two; the curve integrand fills 13. Both put
// the ten sums that CommonFit reads first, in the same order.
constexpr int32_t kMomentWords = 23;
// Lies above the 1e10 limit in CommonFit, so a fit in which all four candidates fail is reported
// as failed.
constexpr float kFailedScore = 1e12f;

// One candidate plane n . p + d = 0; false when it fails.
bool Candidate(int k, const float* S, double* n, double* d) {
  // S1..S10 at S[0..9]; matrices by columns (symmetric, so rows alike).
  const double s1 = S[0], s2 = S[1], s3 = S[2], s4 = S[3], s5 = S[4], s6 = S[5], s7 = S[6], s8 = S[7], s9 = S[8],
               s10 = S[9];
  double m[9], r[3];
  // The right side is negated because the equations are written with all terms on one side, such
  // as a x + b y + z + c = 0.
  auto set = [&](std::initializer_list<double> mm, std::initializer_list<double> rr) {
    std::copy(mm.begin(), mm.end(), m);
    int q = 0;
    for (double x : rr) r[q++] = -x;
  };
  // The candidates differ in the coefficient fixed at 1: z, y, x, and last the constant term. A
  // plane whose fixed coefficient is really zero cannot be expressed that way: x = 2 is out of
  // reach for candidate 1, but candidate 3 finds it.
  switch (k) {
  case 1: set({s1, s4, s7, s4, s2, s8, s7, s8, s10}, {s5, s6, s9}); break;
  case 2: set({s1, s5, s7, s5, s3, s9, s7, s9, s10}, {s4, s6, s8}); break;
  case 3: set({s2, s6, s8, s6, s3, s9, s8, s9, s10}, {s4, s5, s7}); break;
  default: set({s1, s4, s5, s4, s2, s6, s5, s6, s3}, {s7, s8, s9}); break;
  }
  int32_t status = 0;
  SOLVE3_CRAMER(m, r, &status);
  // Only a determinant of exactly zero ends here. A nearly singular system still yields a plane,
  // and its score against the sample points decides whether it is kept.
  if (status != 0) return false;
  const double a = r[0], b = r[1], c = r[2];
  double raw[3] = {a, b, 1}, rawD = c;
  if (k == 2) raw[1] = 1, raw[2] = b, raw[0] = a;
  if (k == 3) raw[0] = 1, raw[1] = a, raw[2] = b;
  if (k == 4) raw[0] = a, raw[1] = b, raw[2] = c, rawD = 1;
  const long double sq = static_cast<long double>(raw[0]) * raw[0] + static_cast<long double>(raw[1]) * raw[1] +
                         static_cast<long double>(raw[2]) * raw[2];
  const float L = static_cast<float>(std::sqrt(sq));
  // In candidates 1 to 3 one coefficient is 1, so L is at least 1 and the limit matters for
  // candidate 4. There L is the reciprocal of the plane's distance from the origin.
  if (L <= (k == 4 ? 1e-12f : 1e-6f)) return false;
  for (int q = 0; q < 3; ++q) n[q] = raw[q] / L;
  *d = rawD / L;
  return true;
}

// The fit over words 1-10 of the moment record and count sample points:
// status 0 with the plane's point nearest the centroid and its normal.
int32_t CommonFit(const float* S, const float* points, int32_t count, float* plane) {
  // S[9] is the total weight, meaning length, area or number of points. It is the divisor for the
  // centroid, and a record left at zero by a failed integration is stopped here as well.
  if (S[9] <= 1e-6f) return 1;
  const double G[3] = {static_cast<double>(S[6]) / S[9], static_cast<double>(S[7]) / S[9],
                       static_cast<double>(S[8]) / S[9]};
  float best = 0;
  double bestN[3] = {0, 0, 0}, bestD = 0;
  for (int k = 1; k <= 4; ++k) {
    double n[3] = {0, 0, 0}, d = 0, score = kFailedScore;
    if (Candidate(k, S, n, &d)) {
      score = 0;
      // Without sample points a usable candidate scores 0, so the first usable one is kept.
      for (int32_t p = 0; p < count; ++p) {
        const float* x = points + 3 * p;
        const double e = n[0] * x[0] + n[1] * x[1] + n[2] * x[2] + d;
        score += e * e;
      }
    }
    // The first candidate is taken even if it failed, to give best a starting value. The strict
    // comparison keeps the earlier one on a tie.
    if (k == 1 || score < best) {
      best = static_cast<float>(score);
      std::copy(n, n + 3, bestN);
      bestD = d;
    }
  }
  if (best >= 1e10f) return 1;
  // s is the centroid's signed distance from the plane, and stepping back by it along the normal
  // gives the plane's point. For z = 1 and centroid (2, 3, 1.5), s is 0.5 and the point is (2, 3,
  // 1).
  const float s = static_cast<float>(bestN[0] * G[0] + bestN[1] * G[1] + bestN[2] * G[2] + bestD);
  for (int q = 0; q < 3; ++q) {
    plane[q] = static_cast<float>(G[q] - s * bestN[q]);
    plane[3 + q] = static_cast<float>(bestN[q]);
  }
  return 0;
}

float Distance(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void CurveSamples(const int32_t* curve, float tol, int32_t N, float* params, int32_t* count, float* points) {
  int32_t m = 0;
  const float t0 = 0, t1 = 1;
  // params is a pool array of kGrabWords words, so the request is capped there as well as at N.
  const int32_t cap = std::min(N, kGrabWords);
  CRV_TESS_RANGE_4(&t0, &t1, &tol, curve, &cap, params, &m);
  const int32_t level = 0;
  int32_t st = 0;
  float eval[12];
  auto at = [&](float t, int32_t slot) {
    SgmEvalCurveFloat(curve, &t, &level, eval, &st);
    std::copy(eval, eval + 3, points + 3 * (slot - 1));
  };
  // The start point always; a curve without intervals is that point alone.
  at(0.0f, 1);
  *count = 1;
  // An interval adds its midpoint and its end, so 3 parameters give 1 + 2 * 2 = 5 points. When the
  // midpoint takes the last slot, the interval's end overwrites it, so the list still finishes on
  // an interval end.
  for (int32_t j = 0; j + 1 < m && *count < N; ++j) {
    *count += 1;
    at(0.5f * (params[j] + params[j + 1]), *count);
    *count = std::min(N, *count + 1);
    at(params[j + 1], *count);
  }
}

void SurfaceSamples(const int32_t* surface, float tol, int32_t N, float* params, int32_t* count, float* points) {
  // Limits the grid by the square root of N: for N = 1000 the cap is 2 * 31 = 62.
  const int32_t cap = std::min(2 * static_cast<int32_t>(std::floor(std::sqrt(static_cast<float>(N)))), kGrabWords);
  int32_t nu = 0, nv = 0, st = 0;
  SRF_SUBDIVIDE_UV(surface, &tol, &cap, &nu, &nv, params, &st);
  if (st != 0) {
    // Without a subdivision the corners are sampled.
    params[0] = params[2] = 0;
    params[1] = params[3] = 1;
    nu = nv = 2;
  }
  const int32_t level = 0;
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      float eval[3];
      int32_t es = 0;
      // The u parameters come first in params and the v parameters start right after them at nu,
      // which is also how the fallback above lays out its corners.
      SgmEvalSurfaceFloat(surface, params + i, params + nu + j, &level, eval, &es);
      if (es == 1) continue;
      bool near = false;
      // Drops a point that lies within tol of one already kept, so places where grid points
      // coincide, such as a pole or a closed seam, are not scored several times. The cost grows
      // with the square of the number kept.
      for (int32_t k = 0; k < *count && !near; ++k) near = Distance(points + 3 * k, eval) <= tol;
      if (near) continue;
      *count = std::min(N, *count + 1);
      std::copy(eval, eval + 3, points + 3 * (*count - 1));
      if (*count == N) return;
    }
}

// Shifts a blob's placement by -p through its translation words, marking it
// placed while shifted; the words it changed are put back as they were.
struct PlacementShift {
  int32_t* blob;
  // Holds the flag word first, then the three translation words, which sit 4 words apart from word
  // 9 on. They are kept as raw integers because adding p back in float could round differently.
  int32_t saved[4];
  PlacementShift(int32_t* b, const float* p) : blob(b) {
    saved[0] = b[3];
    for (int q = 0; q < 3; ++q) {
      saved[1 + q] = b[9 + 4 * q];
      float* t = reinterpret_cast<float*>(b + 9 + 4 * q);
      *t -= p[q];
    }
    blob[3] = 1;
  }
  // Being a destructor, it restores the blob on the early returns of GEO_FIT_PLANE too. Until then
  // the caller's entity is really changed, so nobody else may read it.
  ~PlacementShift() {
    blob[3] = saved[0];
    for (int q = 0; q < 3; ++q) blob[9 + 4 * q] = saved[1 + q];
  }
};

} // namespace

extern "C" {

// Solves a 3 x 3 system stored by columns and replaces rhs with the solution.
void SOLVE3_CRAMER(const double* matrix, double* rhs, int32_t* status) {
  auto M = [&](int i, int j) -> long double { return matrix[(i - 1) + 3 * (j - 1)]; };
  auto det3 = [](const long double c[3][3]) {
    // c[j][i]: column j, row i.
    return c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) + c[0][1] * (c[1][2] * c[2][0] - c[1][0] * c[2][2]) +
           c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
  };
  long double cols[3][3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) cols[j][i] = M(i + 1, j + 1);
  double det = static_cast<double>(det3(cols));
  *status = 0;
  // A determinant of exactly zero is reported with a zeroed solution. A tiny one is raised to
  // 1e-20 with its sign kept, so -3e-25 becomes -1e-20 and the quotients stay bounded.
  if (std::fabs(det) <= 1e-20) {
    if (det == 0) {
      *status = 1;
      rhs[0] = rhs[1] = rhs[2] = 0;
      return;
    }
    det = std::copysign(1e-20, det);
  }
  // The solution is collected apart from rhs, because rhs is still needed as the replacement
  // column for the remaining unknowns.
  double x[3];
  for (int k = 0; k < 3; ++k) {
    long double c[3][3];
    std::copy(&cols[0][0], &cols[0][0] + 9, &c[0][0]);
    for (int i = 0; i < 3; ++i) c[k][i] = rhs[i];
    x[k] = static_cast<double>(det3(c) / det);
  }
  std::copy(x, x + 3, rhs);
}

// Builds the same first ten sums as the integrands, with weight 1 per point, so CommonFit can
// serve point lists as well.
void PTS_MOMENT_SUMS(const int32_t* n, const float* points, float* record) {
  std::fill(record, record + 10, 0.0f);
  for (int32_t k = 0; k < *n; ++k) {
    const float x = points[3 * k], y = points[3 * k + 1], z = points[3 * k + 2];
    const float v[9] = {x * x, y * y, z * z, x * y, x * z, y * z, x, y, z};
    for (int q = 0; q < 9; ++q) record[q] += v[q];
  }
  record[9] = static_cast<float>(*n);
}

void CB_SEGMENT_MOMENTS(const float* first, const float* second, const int32_t* mode, float* values) {
  // Mode 1 gives the exact moments of a straight segment. From the origin to (3, 0, 0), s is 3,
  // the x sum is 3 * 1.5 = 4.5 and the x * x sum is 3 * 9 / 3 = 9.
  if (*mode == 1) {
    const float* A = first;
    const float e[3] = {second[0] - first[0], second[1] - first[1], second[2] - first[2]};
    const float s = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    // The integral over t in [0, 1] of (A + t e)_a (A + t e)_b, times s.
    auto product = [&](int a, int b) { return s * (A[a] * A[b] + (A[a] * e[b] + A[b] * e[a]) / 2 + e[a] * e[b] / 3); };
    values[0] = product(0, 0);
    values[1] = product(1, 1);
    values[2] = product(2, 2);
    values[3] = product(0, 1);
    values[4] = product(0, 2);
    values[5] = product(1, 2);
    for (int q = 0; q < 3; ++q) values[6 + q] = s * (A[q] + e[q] / 2);
    values[9] = s;
    values[10] = values[1] + values[2];
    values[11] = values[0] + values[2];
    values[12] = values[0] + values[1];
    return;
  }
  const float x = first[0], y = first[1], z = first[2];
  // The speed turns an integral over the parameter into one over arc length, so the plain 1 in the
  // list below adds up to the curve's length.
  const float s = std::sqrt(first[3] * first[3] + first[4] * first[4] + first[5] * first[5]);
  const float v[13] = {x * x, y * y, z * z, x * y, x * z, y * z, x, y, z, 1, y * y + z * z, x * x + z * z,
                       x * x + y * y};
  for (int q = 0; q < 13; ++q) values[q] = v[q] * s;
}

void CB_SRF_MOMENT_SET(const float* sample, float* values) {
  float m[3];
  const int32_t one = 1;
  VEC_CROSS_N(&one, sample + 6, sample + 9, m);
  // The length of the cross product is the area element: derivatives (2, 0, 0) and (0, 3, 0) give
  // 6. The entries built on m instead of dA keep the normal's direction.
  const float dA = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  const float x = sample[0], y = sample[1], z = sample[2], xyz = x * y * z;
  const float v[23] = {x * x * dA, y * y * dA, z * z * dA, x * y * dA, x * z * dA, y * z * dA, x * dA, y * dA,
                       z * dA, dA, m[0] * x, m[0] * x * (y * y + z * z), m[1] * y * (x * x + z * z),
                       m[2] * z * (x * x + y * y), m[2] * xyz, m[0] * xyz, m[1] * xyz, m[1] * x * y, m[0] * x * y,
                       m[0] * x * z, (y * y + z * z) * dA, (x * x + z * z) * dA, (x * x + y * y) * dA};
  std::copy(v, v + 23, values);
}

// points needs room for 3 * N floats. An N below 1 or a refused pool array leaves count at 0, with
// no other sign of failure.
void GEOM_SAMPLE_POINTS(const int32_t* entity, const int32_t* kind, const int32_t* N, int32_t* count, float* points) {
  const float tol = GeoToleranceOrDefault(1);
  *count = 0;
  if (*N < 1) return;
  const PoolWords params(kGrabWords);
  if (!params) return;
  if (*kind == 1)
    CurveSamples(entity, tol, *N, params.words(), count, points);
  else
    SurfaceSamples(entity, tol, *N, params.words(), count, points);
}

void GEO_FIT_PLANE(int32_t* entity, const int32_t* kind, float* plane, int32_t* status) {
  *status = 0;
  const PoolWords samples(kSampleWords);
  if (!samples) {
    *status = 1;
    return;
  }
  float record[kMomentWords] = {};
  const bool curve = *kind != 0;
  float eval[12];
  const float zero = 0;
  const int32_t level = 0;
  int32_t st = 0;
  if (curve)
    SgmEvalCurveFloat(entity, &zero, &level, eval, &st);
  else
    SgmEvalSurfaceFloat(entity, &zero, &zero, &level, eval, &st);
  if (st == 1) {
    *status = 1;
    return;
  }
  const float P0[3] = {eval[0], eval[1], eval[2]};
  float fit[6];
  {
    // Works relative to the entity's own first point, because float sums of squares lose detail
    // far from the origin: near 1e8, the square of 10000, neighbouring floats are 8 apart.
    const PlacementShift shift(entity, P0);
    // The kinds have to be translated: here 0 means a surface, while GEOM_SAMPLE_POINTS expects 1
    // for a curve and takes anything else as a surface.
    const int32_t sampleKind = curve ? 1 : 2, N = kSampleCapacity, order = 4, one = 1;
    int32_t count = 0;
    GEOM_SAMPLE_POINTS(entity, &sampleKind, &N, &count, samples.words());
    if (curve) {
      const int32_t close = 0, n = 13;
      CRV_INTEGRATE(entity, CB_SEGMENT_MOMENTS, &order, &one, &close, &n, record);
      const float* s = samples.words();
      const float chord = count >= 2 ? Distance(s, s + 3 * (count - 1)) : 0.0f;
      // A chord as long as the curve means a straight line, which lies in infinitely many planes;
      // status -1 sets this apart from a failure. A zero record does not pass the strict test and
      // goes on to CommonFit.
      if (std::fabs(chord - record[9]) < 1e-6f * record[9]) {
        *status = -1;
        return;
      }
    } else {
      const int32_t n = 23;
      SRF_INTEGRATE(entity, CB_SRF_MOMENT_SET, &order, &one, &n, record, status);
      if (*status > 0) return;
    }
    *status = CommonFit(record, samples.words(), count, fit);
  }
  if (*status != 0) return;
  // The shift is undone for the plane's point; a normal does not change under translation. plane
  // is written only when status is 0.
  for (int q = 0; q < 3; ++q) {
    plane[q] = fit[q] + P0[q];
    plane[3 + q] = fit[3 + q];
  }
}

// The points are shifted in a copy, so the caller's values stay exactly as
// they were.
void GEO_FIT_PLANE_X(const int32_t* n, float* points, float* plane, int32_t* status) {
  // A negative count is treated as 0, and an empty list then gets status 1 from CommonFit, since
  // its weight is 0.
  const int32_t count = std::max(*n, 0);
  const float P0[3] = {count > 0 ? points[0] : 0.0f, count > 0 ? points[1] : 0.0f, count > 0 ? points[2] : 0.0f};
  std::vector<float> shifted(points, points + 3 * count);
  for (int32_t k = 0; k < count; ++k)
    for (int q = 0; q < 3; ++q) shifted[3 * k + q] -= P0[q];
  float record[10];
  PTS_MOMENT_SUMS(&count, shifted.data(), record);
  float fit[6];
  *status = CommonFit(record, shifted.data(), count, fit);
  if (*status != 0) return;
  for (int q = 0; q < 3; ++q) {
    plane[q] = fit[q] + P0[q];
    plane[3 + q] = fit[3 + q];
  }
}

} // extern "C"
