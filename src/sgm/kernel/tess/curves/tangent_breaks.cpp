// Tangent breaks of NURBS-like curves: the interior knots (or span
// parameters) at which the tangent line turns by 0.15 rad or more, found by
// evaluating just before and just after each. Knots are carried through the
// stored range and orientation first, so the breaks are normalised
// parameters whatever the curve's range. The tessellation's pieces of a
// NurbCurve end instead at the knots where it is not twice continuously
// differentiable, whatever its turn there, and those of a
// PieceWiseRationalPolynomialCurve also at the span joints where its
// tangent turns at all: no chord's model holds across such a knot.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/curves/range_plan.h"
#include "sgm/kernel/tess/curves/span_sources.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kNurb = 102, kPwRational = 116, kMaxCandidates = 1000;
constexpr float kBreakAngle = 0.15f;
// The turn at a joint of polynomial spans that single precision tells from
// a smooth joint.
constexpr float kSpanCornerAngle = 1e-4f;

void Ends(int32_t* nb, float* list) {
  list[0] = 0.0f;
  list[1] = 1.0f;
  *nb = 2;
}

// The first derivative at t; zero where the evaluation fails, as the
// evaluator's cleared result gives it.
void Derivative(const tess::CurveSource& curve, float t, float* d) {
  float p[3], uv[2];
  if (!tess::CurveSource::eval(&curve, t, p, d, uv)) std::fill(d, d + 3, 0.0f);
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between the tangent lines at tl and tr; 0 where a derivative
// is zero.
float Turn(const tess::CurveSource& source, float tl, float tr) {
  float d1[3], d2[3];
  Derivative(source, tl, d1);
  Derivative(source, tr, d2);
  const float p = Length(d1) * Length(d2);
  if (p == 0.0f) return 0.0f;
  const float c[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
  return std::asin(std::min(1.0f, Length(c) / p));
}

// Whether a knot value x of a NurbCurve tail ends a piece of the
// tessellation: taken at least k - 2 times (the degree less one), the
// curve's curvature or its tangent jumps there, and no cubic through a
// chord's ends holds across it; taken fewer times, both are continuous
// there, and its tangent line turns no faster there than its bending
// elsewhere, so that no tangent break need be looked for.
bool PieceEnd(const int32_t* tail, float x) {
  const float* knots = BlobReals(tail, 4);
  const auto [from, to] = std::equal_range(knots, knots + tail[0] + tail[1], x);
  return to - from >= tail[1] - 2;
}

void Breaks(const int32_t* curve, int32_t* nb, float* list, bool corners) {
  const int32_t* tail = curve + curve[5] - 1;
  if (curve[0] != kNurb && curve[0] != kPwRational) return Ends(nb, list);
  // Candidates: lo and the distinct knots above it (knot count + 1 at most),
  // or the span parameters; the block is sized from that count.
  const int32_t knots = curve[0] == kNurb ? tail[0] + tail[1] : tail[1];
  if (knots < 0 || (curve[0] == kPwRational && knots > kMaxCandidates)) return Ends(nb, list);
  const int32_t words = knots + 1, noZero = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noZero, &index) != 0) return Ends(nb, list);
  float* S = PoolFloats(index);
  const float lo = BlobReal(curve, 18), hi = BlobReal(curve, 19), d = hi - lo;
  int32_t m = 0;
  if (curve[0] == kPwRational) {
    m = knots;
    utlcopywords(tail + 3, S, m);
  } else {
    GEO_PARAMS_IN_RANGE(&knots, BlobReals(tail, 4), &lo, &hi, &m, S);
  }
  if (m > kMaxCandidates || d == 0.0f) {
    MEM_FREE_WORDS(&index);
    return Ends(nb, list);
  }
  // The candidates that end pieces, found in the stored units.
  std::vector<bool> ends;
  if (corners && curve[0] == kNurb) {
    ends.resize(size_t(m));
    for (int32_t i = 0; i < m; ++i) ends[size_t(i)] = PieceEnd(tail, S[i]);
  }
  for (int32_t i = 0; i < m; ++i) S[i] = (S[i] - lo) / d;
  if (curve[4] != 0) {
    std::reverse(S, S + m);
    std::reverse(ends.begin(), ends.end());
    for (int32_t i = 0; i < m; ++i) S[i] = 1.0f - S[i];
  }
  list[0] = 0.0f;
  int32_t count = 1;
  const tess::CurveSource source(curve);
  for (int32_t i = 0; i + 2 < m; ++i) {
    const float k = S[i + 1];
    if (!ends.empty()) {
      if (ends[size_t(i + 1)]) list[count++] = k;
      continue;
    }
    if (Turn(source, k - 0.001f * (k - S[i]), k + 0.001f * (S[i + 2] - k)) >= kBreakAngle) {
      list[count++] = k;
    } else if (corners && curve[0] == kPwRational) {
      // A joint of polynomial spans may be a corner of any angle: the turn
      // is measured where the spans' own bending adds next to nothing.
      const float ulp = 4 * (std::nextafter(k, 2.0f) - k);
      const float tl = k - std::max(1e-5f * (k - S[i]), ulp), tr = k + std::max(1e-5f * (S[i + 2] - k), ulp);
      if (tl > S[i] && tr < S[i + 2] && Turn(source, tl, tr) >= kSpanCornerAngle) list[count++] = k;
    }
  }
  list[count++] = 1.0f;
  *nb = count;
  MEM_FREE_WORDS(&index);
}

} // namespace

namespace tess {

void PieceBreaks(const int32_t* curve, int32_t* nb, float* list) { Breaks(curve, nb, list, true); }

} // namespace tess

extern "C" {

void CRV_BREAK_PARAMS(const int32_t* curve, int32_t* nb, float* list) { Breaks(curve, nb, list, false); }

} // extern "C"
