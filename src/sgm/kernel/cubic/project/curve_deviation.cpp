// How far one curve strays from another: the samples of the more finely
// tessellated curve against the other at the corresponding parameter, or
// projected onto it where that point is not close enough; and whether the
// two run in opposite directions.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/project/curve_samples.h"
#include "sgm/kernel/tess/tess_kernel.h"

using cubic_detail::CurvePoint;
using cubic_detail::Dist2;
using cubic_detail::Dot3;
using cubic_detail::Eval;

namespace {

// Two curves of 401 points need 2406 floats for points and 802 for parameters, so both fit their
// arrays. Raising kMaxPoints means checking this again.
constexpr int32_t kArrayWords = 5000;
constexpr int32_t kMaxPoints = 401;

// The cap of 400 for kind 105 stays below kMaxPoints, so resampling can't outgrow the room planned
// for one curve.
int32_t MinimumSamples(const int32_t* curve, bool closedPair) {
  switch (curve[0]) {
    case 105: return std::min(3 * curve[curve[5] - 1], 400);
    case 101: return closedPair ? 23 : 11;
    default: return 5;
  }
}

// Returns 1 for opposite directions and 0 for the same. On a closed pair both ends of c2 lie
// within tol of c1's start, so position can't tell the direction and the tangents there decide.
int32_t Orientation(const int32_t* c1, const int32_t* c2, float tol, float L1, bool* closed) {
  const CurvePoint A0 = Eval(c1, 0, 1), B0 = Eval(c2, 0, 1), B1 = Eval(c2, 1, 1);
  const float f = std::sqrt(Dist2(A0.p(), B0.p())), g = std::sqrt(Dist2(A0.p(), B1.p()));
  *closed = f < tol && g < tol;
  // For L1 = 2 and tol = 0.01 the end distance is compared with 0.2.
  const float m = std::max(0.1f * L1, tol);
  if (f <= g) {
    if (L1 <= 0 || f >= m) return 1;
    return *closed && Dot3(A0.d1(), B0.d1()) < 0 ? 1 : 0;
  }
  if (L1 <= 0 || g >= m) return 0;
  return *closed && Dot3(A0.d1(), B1.d1()) > 0 ? 0 : 1;
}

// The result is the largest distance over the samples of one curve, not a symmetric measure.
// *deviation stays -1 when an allocation fails or fewer than two samples exist; *flag is set in
// either case.
void Deviation(const int32_t* c1, const int32_t* c2, float tol, const float* threshold, float* deviation,
               int32_t* flag) {
  *deviation = -1;
  const float L1 = cubic_detail::Length(c1);
  const float h = 0.05f * L1;
  bool closed = false;
  *flag = Orientation(c1, c2, tol, L1, &closed);

  const int32_t words = kArrayWords, noClear = 0;
  int64_t pointsAt = 0, paramsAt = 0;
  // If the first allocation fails, the second isn't tried and its handle is still 0 when both are
  // released.
  if (MEM_ALLOC_WORDS(&words, &noClear, &pointsAt) != 0 || MEM_ALLOC_WORDS(&words, &noClear, &paramsAt) != 0) {
    MEM_FREE_WORDS(&pointsAt);
    MEM_FREE_WORDS(&paramsAt);
    return;
  }
  float* points = PoolFloats(pointsAt);
  float* params = PoolFloats(paramsAt);
  const float zero = 0, one = 1;
  const int32_t room = kMaxPoints;
  int32_t m1 = 0, m2 = 0;
  CRV_TESS_RANGE_5(&zero, &one, &h, c1, &room, points, params, &m1);
  // Curve 2's points and parameters start right after the m1 entries of curve 1, so this call must
  // come second.
  CRV_TESS_RANGE_5(&zero, &one, &h, c2, &room, points + 3 * m1, params + m1, &m2);

  // On equal counts curve 2 is the sampled one.
  const bool firstSampled = m1 > m2;
  const int32_t* S = firstSampled ? c1 : c2;
  const int32_t* O = firstSampled ? c2 : c1;
  float* Q = firstSampled ? points : points + 3 * m1;
  float* T = firstSampled ? params : params + m1;
  int32_t count = firstSampled ? m1 : m2;
  const int32_t least = MinimumSamples(S, closed);
  if (count < least) {
    // Too coarse a tessellation: uniform parameters in its place. Curve 1's
    // slots may run into curve 2's, whose points are not read again.
    const float w = 1.0f / static_cast<float>(least - 1);
    // With least = 5, w is 0.25 and T runs 0, 0.25, 0.5, 0.75, 1.
    for (int32_t i = 0; i < least; ++i) {
      T[i] = static_cast<float>(i) * w;
      std::copy_n(Eval(S, T[i], 0).p(), 3, Q + 3 * i);
    }
    count = least;
  }
  if (count >= 2) {
    cubic_detail::ProjectionTable table;
    bool built = false;
    for (int32_t i = 0; i < count; ++i) {
      const float* q = Q + 3 * i;
      // Curves running in opposite directions correspond at 1 - T: sample 0.2 is compared with
      // 0.8.
      const float t = *flag == 1 ? 1 - T[i] : T[i];
      const float d = std::sqrt(Dist2(Eval(O, t, 0).p(), q));
      // The distance at the corresponding parameter can't be less than the true distance to the
      // curve, so a small one needs no projection. With a threshold of 0.5, a distance of 0.3 is
      // recorded as it stands, even if a projection would give less.
      if (d <= tol || (threshold && d < *threshold)) {
        *deviation = std::max(*deviation, d);
        continue;
      }
      // The table is built at the first sample that needs it, so curves that match closely don't
      // pay for its 101 evaluations.
      if (!built) table.Build(O);
      built = true;
      float s = 0, r[3];
      table.Project(q, &s, r);
      *deviation = std::max(*deviation, std::sqrt(Dist2(r, q)));
      // Once over the threshold, the remaining samples can't change the verdict. The value
      // returned is then the maximum so far, not over all samples.
      if (threshold && *deviation > *threshold) break;
    }
  }
  MEM_FREE_WORDS(&pointsAt);
  MEM_FREE_WORDS(&paramsAt);
}

} // namespace

extern "C" {

void CRV_CRV_DEVIATION(const int32_t* c1, const int32_t* c2, const float* tol, float* deviation, int32_t* flag) {
  Deviation(c1, c2, *tol, nullptr, deviation, flag);
}

// For callers that need to know whether the threshold is exceeded; a null threshold gives the same
// result as CRV_CRV_DEVIATION.
void CRV_CRV_DEVIATION_B(const int32_t* c1, const int32_t* c2, const float* tol, const float* threshold,
                         float* deviation, int32_t* flag) {
  Deviation(c1, c2, *tol, threshold, deviation, flag);
}

// The fourth argument is ignored, so the result equals that of CRV_CRV_DEVIATION.
void CRV_CRV_DEVIATION_C(const int32_t* c1, const int32_t* c2, const float* tol, const float* /*unused*/,
                         float* deviation, int32_t* flag) {
  Deviation(c1, c2, *tol, nullptr, deviation, flag);
}

} // extern "C"
