// Splitting, reversing and polygon tests of trimming segments.
#include <cmath>
#include <cstring>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

// Splits the three 4-value Hermite blocks of seg at s (not 0 or 1), with
// point and derivative pt[i], pt[3 + i] of block i.
void SplitBlocks(float* seg, float s, float* second, int32_t blocks, const float* pt) {
  // Each half is given its own parameter from 0 to 1, so derivatives shrink with its share of the
  // range: at s = 0.25 a derivative of 4 becomes 1 in the first half and 3 in the second. The
  // second half takes the old end values before the first overwrites them.
  for (int32_t i = 0; i < blocks; ++i) {
    float* a = seg + 4 * i;
    float* b = second + 4 * i;
    const float x = pt[i], dx = pt[3 + i];
    b[0] = x;
    b[1] = a[1];
    b[2] = dx * (1.0f - s);
    b[3] = a[3] * (1.0f - s);
    a[1] = x;
    a[2] = a[2] * s;
    a[3] = dx * s;
  }
}

// Returns true when s is an end and second was made a copy.
bool SplitAt(float* seg, const float* s, float* second, int32_t words, int32_t blocks) {
  const int32_t order = 1;
  float pt[6] = {};
  HERMITE_CRV_EVAL(seg, s, &order, pt);
  // An end leaves nothing to divide: seg stays as it is and second becomes a full copy, not an
  // empty segment.
  if (*s == 0.0f || *s == 1.0f) {
    std::memmove(second, seg, sizeof(float) * static_cast<size_t>(words));
    return true;
  }
  SplitBlocks(seg, *s, second, blocks, pt);
  return false;
}

} // namespace

extern "C" {

void TRIM_SEGMENT_REVERSE(const float* in, float* out) {
  // Built in a local record, so in and out may be the same segment. Reversing swaps the ends and
  // swaps and negates the derivatives, while the box is unaffected.
  float r[12];
  for (int32_t c = 0; c < 2; ++c) {
    const float* a = in + 4 * c;
    r[4 * c] = a[1];
    r[4 * c + 1] = a[0];
    r[4 * c + 2] = -a[3];
    r[4 * c + 3] = -a[2];
  }
  std::memcpy(r + 8, in + 8, 4 * sizeof(float));
  std::memcpy(out, r, sizeof r);
}

void TRIM_SEGMENT_SPLIT(float* seg, const float* s, float* second) {
  // The third block of the evaluator is the box; only u and v are split.
  SplitAt(seg, s, second, 12, 2);
  const int32_t one = 1;
  // Only receives the joined limits and is not read; the calls are made for the box words they
  // write back into each half.
  float box[4];
  TRIM_LOOP_UV_BOX_2(&one, seg, box);
  TRIM_LOOP_UV_BOX_2(&one, second, box);
}

// Here the third block is a coordinate like the others, so it is split too and no box is formed.
void HERMITE_SEG3_SPLIT(float* seg, const float* s, float* second, const int32_t* /*unused*/) {
  SplitAt(seg, s, second, 12, 3);
}

// Lowers an interior peak of one coordinate block to 1 by scaling both end derivatives, leaving
// the end values alone. For ends 0.9, 0.9 and derivatives 1, -1 the peak is 1.15 at s = 0.5; the
// factor is (1 - 0.9) / 0.25 = 0.4, and the new derivatives 0.4, -0.4 give exactly 1 there.
void HERMITE_SEG_EXTREMA(float* x) {
  const float p0 = x[0], p1 = x[1], t0 = x[2], t1 = x[3];
  const float a = 2.0f * (p0 - p1) + t0 + t1;
  const float b = 3.0f * (p1 - p0) - 2.0f * t0 - t1;
  const float c = t0, d = p0;
  float roots[2];
  int32_t nr = 0;
  if (a != 0.0f) {
    const float disc = b * b - 3.0f * a * c;
    if (disc < 0.0f) return;
    const float q = std::sqrt(disc);
    roots[0] = (-b + q) / (3.0f * a);
    roots[1] = (-b - q) / (3.0f * a);
    nr = 2;
  } else {
    if (std::fabs(b) <= 1e-6f) return;
    roots[0] = -c / (2.0f * b);
    nr = 1;
  }
  bool have = false;
  float best = 0.0f, bestS = 0.0f;
  for (int32_t i = 0; i < nr; ++i) {
    const float s = roots[i];
    // Written as a negation so that a root that is not a number is skipped as well.
    if (!(s > 0.0f && s < 1.0f)) continue;
    const float v = ((a * s + b) * s + c) * s + d;
    if (!have || v > best) {
      best = v;
      bestS = s;
      have = true;
    }
  }
  if (!have || best < 1.0f) return;
  const double sd = bestS;
  const int32_t rows = 1;
  double h[20];
  HERMITE_BASIS_DBL(&sd, &rows, h);
  const double w = h[2] * t0 + h[3] * t1;
  // Without a usable derivative share at the peak, or with a factor above 10, the block is left
  // unchanged.
  if (std::fabs(w) < 1e-8) return;
  const double f = (1.0 - h[0] * p0 - h[1] * p1) / w;
  if (std::fabs(f) > 10.0) return;
  x[2] = static_cast<float>(f * t0);
  x[3] = static_cast<float>(f * t1);
}

// Writes three points a segment and the end point of the last one, so pts must hold 6 n + 2
// floats: 14 for two segments.
void TRIM_SEGMENTS_TO_POLYGON(const int32_t* n, const float* segs, float* pts) {
  if (*n <= 0) return;
  for (int32_t i = 0; i < *n; ++i, segs += 12) {
    float* p = pts + 6 * i;
    p[0] = segs[0];
    p[1] = segs[4];
    p[2] = segs[0] + segs[2] / 4.0f;
    p[3] = segs[4] + segs[6] / 4.0f;
    p[4] = segs[1] - segs[3] / 4.0f;
    p[5] = segs[5] - segs[7] / 4.0f;
  }
  segs -= 12;
  pts[6 * *n] = segs[1];
  pts[6 * *n + 1] = segs[5];
}

// Adds up the angles the edges span as seen from x: about one full turn either way inside, about 0
// outside, hence the limit of 1 at the end. The polygon is closed implicitly, and a repeated
// closing point adds nothing. tol serves both as a distance to the vertices and as an angle in
// radians.
void TRIM_POLYGON_POINT_TEST(const float* x, const float* poly, const int32_t* m, const float* tol,
                             int32_t* result) {
  constexpr float kTwoPi = 6.2831855f, kPi = 3.1415927f;
  const float eps = *tol;
  auto angle = [&](const float* p, bool* on) {
    const float dx = p[0] - x[0], dy = p[1] - x[1];
    *on = std::sqrt(dx * dx + dy * dy) < eps;
    float a = std::atan2(dy, dx);
    if (a < 0.0f) a += kTwoPi;
    return a;
  };
  if (*m <= 0) {
    *result = -1;
    return;
  }
  float sum = 0.0f;
  for (int32_t i = 0; i < *m; ++i) {
    const int32_t j = (i + 1 == *m) ? 0 : i + 1;
    bool on = false;
    const float ai = angle(poly + 2 * i, &on);
    if (on) { *result = 0; return; }
    const float aj = angle(poly + 2 * j, &on);
    if (on) { *result = 0; return; }
    float d = aj - ai;
    // Neighbouring vertices seen in opposite directions mean that x lies on the edge between them.
    if (std::fabs(std::fabs(d) - kPi) < eps) { *result = 0; return; }
    // Takes the short way round where the angle wraps: from 6.2 to 0.1 the difference -6.1 becomes
    // about 0.18.
    if (d < -kPi) {
      d += kTwoPi;
    } else if (d > kPi) {
      d -= kTwoPi;
    }
    sum += d;
  }
  *result = std::fabs(sum) >= 1.0f ? 1 : -1;
}

// Pairs side 1 with 3 and side 2 with 4.
int32_t TRIM_SIDE_OPPOSITE(const int32_t* k) { return *k < 3 ? *k + 2 : *k - 2; }

} // extern "C"
