// Where a cutting curve on a surface enters and leaves the unit parameter
// square: a fence stands on each side of the square, the first and last
// crossings of the curve with the fences name the entry and exit sides, and
// the curve's range is cut between them. A closed curve crossing the seam
// once is rebuilt to start on the seam.
#include <algorithm>
#include <bit>
#include <cmath>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// kRoom limits the crossings taken per fence, kMostSamples the points of a rebuilt curve.
constexpr int32_t kCurveOnSurface = 110, kRoom = 10, kMostSamples = 400;

using trimcut::CurvePoint;
using trimcut::Dist3;
using trimcut::Put;
using trimcut::Real;
using trimcut::SurfacePoint;

// The surface parameters of the curve point at t, projected without a start.
void Project(const int32_t* curve, const int32_t* surface, float t, float* u, float* v) {
  float p[3], res[12];
  CurvePoint(curve, t, p);
  *u = -1;
  *v = -1;
  SRF_PROJECT_POINT_R(p, surface, u, v, res);
}

// Sides are numbered 1 for u = 0, 2 for v = 1, 3 for u = 1 and 4 for v = 0, so 1 pairs with 3 and
// 2 with 4.
int32_t Opposite(int32_t side) { return side > 2 ? side - 2 : side + 2; }

// Works on the curve in place: word 4 is cleared and the range in words 18 and 19 is rewritten,
// and an early return with a nonzero status can leave those edits behind.
void CurveSides(int32_t* curve, int32_t* surface, float tol, int32_t* a, int32_t* b, int32_t* c, int32_t* status) {
  const float g = GeoToleranceOrDefault(1);
  *status = 0;
  *c = 0;
  const float L = CRV_LENGTH_F(curve);
  curve[4] = 0;
  float scale = std::min(L, std::sqrt(std::max(SRF_AREA(surface), 0.0f)));
  int32_t d = 0, f[2] = {0, 0}, st = 0;
  SRF_DEGENERATE_EDGES(surface, &d, f, &st);
  const int32_t cu = surface[22], cv = surface[23];
  const bool closedSurface = cu + cv != 0;
  if (closedSurface) {
    float p1[3], p2[3];
    // One point is on the seam, the other at the centre. The fences reach 2 * scale to either
    // side, so the 0.2 holds them to 0.4 of this distance: 10 apart gives at most -4 to 4.
    SurfacePoint(surface, cu == 1 ? 0.0f : 0.5f, cu == 1 ? 0.5f : 0.0f, p1);
    SurfacePoint(surface, 0.5f, 0.5f, p2);
    scale = std::min(scale, 0.2f * Dist3(p1, p2));
  }
  // The side line, then the fence of that side in the same place; later
  // the samples of the seam rotation and its rebuilt curve.
  PoolWords work(int64_t(surface[1]) + 20000);
  if (!work) {
    *status = 1;
    return;
  }
  int32_t* area = work.ints();
  float p0[3], p1[3];
  CurvePoint(curve, 0, p0);
  CurvePoint(curve, 1, p1);
  const bool closedCurve = Dist3(p0, p1) < g;

  float E = 0, tmin = 100, tmax = -100;
  // The first pass uses the curve as given. A second, for open curves only, repeats the search on
  // a lengthened range.
  for (int32_t pass = 0;; ++pass) {
    *a = 0;
    *b = 0;
    if (pass == 1) {
      if (curve[0] == kCurveOnSurface) {
        const int32_t tail = curve[5] - 1;
        curve[tail + curve[tail + 1] - 1 + 24] = 1;
      }
      // E is the longest side line met in the first pass, so the extension follows the size of the
      // surface. With E = 4 and L = 2, k is 3 and a range of 0 to 1 becomes -3 to 4.
      const float t0 = Real(curve, 18), t1 = Real(curve, 19), r = t1 - t0, k = 1.5f * E / L;
      Put(curve, 18, t0 - k * r);
      Put(curve, 19, t1 + k * r);
    }
    tmin = 100;
    tmax = -100;
    int32_t hits = 0, sideMin = 0, sideMax = 0;
    for (int32_t m = 1; m <= 4; ++m) {
      // A side collapsed to a point has no line to build a fence on.
      if ((d == 1 && ((f[0] != 0 && m == 1) || (f[1] != 0 && m == 3))) ||
          (d == 2 && ((f[0] != 0 && m == 4) || (f[1] != 0 && m == 2))))
        continue;
      const int32_t direction = m % 2 == 1 ? 1 : 2, company = 0, noXform = 0;
      const float value = m == 1 || m == 4 ? 0.0f : 1.0f;
      const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
      GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &value, surface, &company, &noXform, identity, area);
      if (pass == 0 && !closedCurve) E = std::max(E, CRV_LENGTH_F(area));
      const float threshold = 2 * g;
      float deviation = 0;
      int32_t flag = 0;
      // Must run before the fence is built, which overwrites the side line in area. A curve within
      // 2 * g of a side runs along it and has no distinct crossing there, hence status 1.
      CRV_CRV_DEVIATION_B(curve, area, &g, &threshold, &deviation, &flag);
      if (deviation <= threshold) {
        *status = 1;
        return;
      }
      const bool seamSide = cu == 1 ? direction == 1 : direction == 2;
      // For an open curve the seam is no boundary, so its two sides get no fence. Seam sides in a
      // or b therefore imply a closed curve.
      if (closedSurface && !closedCurve && seamSide) continue;
      const float lower = -2 * scale, upper = 2 * scale;
      int32_t fenceStatus = 0;
      GEO_BUILD_FENCE_SURFACE(surface, &m, &lower, &upper, &company, area, &fenceStatus);
      if (fenceStatus != 0) continue;
      const int32_t room = kRoom;
      int32_t n = 0, tangent[kRoom];
      float tuv[3 * kRoom];
      CRV_SRF_INTERSECT(curve, area, &tol, &room, &n, tuv, tangent);
      n = std::clamp(n, 0, kRoom);
      int32_t cnt = 0;
      // A crossing may set both the minimum and the maximum. A lone hit at 0.4 counts 2 on a
      // closed surface, enough to pass the test for two hits; on an open one the cap by n brings
      // it back to 1.
      for (int32_t i = 0; i < n; ++i) {
        const float t = tuv[3 * i];
        if (t < tmin - 1e-8f) {
          tmin = t;
          sideMin = m;
          ++cnt;
        }
        if (t > tmax + 1e-8f) {
          tmax = t;
          sideMax = m;
          ++cnt;
        }
      }
      if (!closedSurface) cnt = std::min(cnt, n);
      hits += cnt;
    }
    *a = sideMin;
    *b = sideMax;
    if (hits >= 2 && tmin >= 0 && tmin <= 1 && tmax >= 0 && tmax <= 1) break;
    if (pass == 0 && !closedCurve) continue;
    // Reached in the first pass only by a closed curve that did not give a usable pair of
    // crossings.
    if (pass == 0) *c = 1;
    *status = 2;
    return;
  }

  // Read again because the second pass may have widened the range. A range of 2 to 6 with
  // crossings at 0.25 and 0.75 becomes 3 to 5.
  const float t0 = Real(curve, 18), t1 = Real(curve, 19), r = t1 - t0;
  Put(curve, 18, t0 + tmin * r);
  Put(curve, 19, t0 + tmax * r);
  if (!closedSurface) {
    for (int32_t k = 0; k < 2; ++k) {
      int32_t* side = k == 0 ? a : b;
      if (*side != 0) continue;
      float u = 0, v = 0;
      Project(curve, surface, static_cast<float>(k), &u, &v);
      if (u <= 0.001f) *side = 1;
      if (v >= 0.999f) *side = 2;
      if (u >= 0.999f) *side = 3;
      if (v <= 0.001f) *side = 4;
    }
    *c = closedCurve ? 1 : 0;
    return;
  }
  const auto seam = [&](int32_t s) { return cu == 1 ? s == 1 || s == 3 : s == 2 || s == 4; };
  for (int32_t k = 0; k < 2; ++k) {
    int32_t* side = k == 0 ? a : b;
    if (!seam(*side)) continue;
    float u = 0, v = 0;
    // On the seam both parameter ends describe the same place, so the side is decided a little
    // along the cut curve: u = 0.97 gives side 3, u = 0.02 side 1.
    Project(curve, surface, k == 0 ? 0.01f : 0.99f, &u, &v);
    *side = cu == 1 ? (u >= 0.5f ? 3 : 1) : (v >= 0.5f ? 2 : 4);
  }
  if (!seam(*a) && !seam(*b)) {
    *c = closedCurve ? 1 : 0;
    return;
  }
  // Two separate crossings: the cut range already runs from seam to seam.
  if (std::fabs(tmax - tmin) > 1e-5f) return;

  // Once across the seam: start the curve there.
  Put(curve, 18, t0);
  Put(curve, 19, t1);
  // The curve already starts on the seam, and its full range has just been restored.
  if (tmin <= 1e-5f) return;
  float* points = work.words();
  float* tangents = points + 3 * kMostSamples;
  int32_t* index = reinterpret_cast<int32_t*>(tangents + 3 * kMostSamples);
  int32_t* rebuilt = index + kMostSamples;
  const float chord = 50 * tol, one = 1, zero = 0;
  int32_t first = 0, second = 0;
  const int32_t most = kMostSamples;
  CRV_TESS_RANGE_2(&tmin, &one, &chord, curve, &most, points, tangents, &first);
  first = std::clamp(first, 1, kMostSamples);
  const int32_t rest = kMostSamples - first + 1;
  // The second piece starts on the last point of the first, since t = 1 and t = 0 coincide on a
  // closed curve. Pieces of 30 and 20 samples give 49 points, not 50.
  CRV_TESS_RANGE_2(&zero, &tmin, &chord, curve, &rest, points + 3 * (first - 1), tangents + 3 * (first - 1), &second);
  const int32_t n = first - 1 + std::clamp(second, 1, rest);
  GEO_BUILD_PW_CUBIC_ARCS(&n, points, tangents, &tol, index, rebuilt);
  // The result is copied over the input, so the caller's buffer must hold four times the curve's
  // current length.
  if (rebuilt[1] > 4 * curve[1]) {
    *status = 1;
    return;
  }
  utlcopywords(rebuilt, curve, rebuilt[1]);
  *b = Opposite(*a);
}

} // namespace

extern "C" {

void TRIMSRF_CURVE_SIDES(int32_t* curve, int32_t* surface, const float* tol, int32_t* a, int32_t* b, int32_t* c,
                         int32_t* status) {
  CurveSides(curve, surface, *tol, a, b, c, status);
}

} // extern "C"
