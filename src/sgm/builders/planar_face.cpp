// Planar faces from closed chains of boundary curves (a TrimmedSurface over
// the curves' best-fit BoundedPlane), and the crossings of a curve with a
// plane.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "sgm/kernel/tess/loops/boundary_loops.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// Fits planes to curves, finds where a curve crosses a plane, and builds planar faces. For a face,
// the boundary curves are packed together, checked as a closed chain and joined into one
// composite, which replaces them in the caller's array. CRV_FIT_BOUNDED_PLANE then supplies the
// base surface, a trim loop is made on it, and the result goes to blob. Each failure has its own
// code and returns before blob is written, though curves may already be rearranged.
constexpr int32_t kHostCompany = 52054, kMostCurves = 20, kPlaneWords = 28;
constexpr int32_t kTessPoints = 1000;

enum PlanarStatus : int32_t { kBuilt = 0, kCurveCount = 1, kNoScratch = 2, kNoChain = 3, kNoPlane = 4, kNoWidth = 5,
                              kNoLoop = 6 };

// This is a signed distance only if the normal has length 1: normal (0, 0, 1) with offset 3 puts
// the point (0, 0, 5) at 2. The tolerance tests depend on that.
float Side(const float* plane, const float* x) { return plane[0] * x[0] + plane[1] * x[1] + plane[2] * x[2] - plane[3]; }

// A box bound outside the unit square moved to the square's side it stands
// for.
float IntoSquare(float v, float side) { return v < 0 || v > 1 ? side : v; }

} // namespace

extern "C" {

void CRV_FIT_BOUNDED_PLANE(int32_t* curve, int32_t* plane, int32_t* status) {
  float fit[6];
  const int32_t isCurve = 1;
  GEO_FIT_PLANE(curve, &isCurve, fit, status);
  if (*status != 0) return;
  const float* q = fit;
  const float* n = fit + 3;
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len == 0) {
    *status = 1;
    return;
  }
  float record[4] = {n[0] / len, n[1] / len, n[2] / len, 0};
  record[3] = record[0] * q[0] + record[1] * q[1] + record[2] * q[2];
  float box[6] = {1e6f, 1e6f, 1e6f, -1e6f, -1e6f, -1e6f};
  CRV_BOUNDING_BOX(curve, box);
  float centre[3] = {q[0], q[1], q[2]};
  SRF_BOUNDING_PLANE(record, centre, box, plane, status);
}

void CRV_PLANE_CROSSINGS(const float* plane, const int32_t* curve, const int32_t* max, int32_t* count,
                         float* crossings) {
  *count = 0;
  if (*max <= 0) return; // no room for a record
  const PoolWords work(4000);
  if (!work) return;
  const float tol = GeoToleranceOrDefault(1);
  float* X = work.words();
  float* T = X + 3 * kTessPoints;
  const float t0 = 0, t1 = 1;
  int32_t m = 0;
  CRV_TESS_RANGE_5(&t0, &t1, &tol, curve, &kTessPoints, X, T, &m);
  auto record = [&](const float* x, float t) {
    float* r = crossings + 4 * *count;
    r[0] = x[0];
    r[1] = x[1];
    r[2] = x[2];
    r[3] = t;
    return ++*count == *max;
  };
  float before = m > 0 ? Side(plane, X) : 0;
  for (int32_t i = 1; i < m; ++i) {
    const float here = Side(plane, X + 3 * i);
    const float product = before * here;
    const float lo = T[i - 1], hi = T[i];
    before = here;
    if (product > 0) continue;
    if (std::fabs(here) <= tol) {
      if (record(X + 3 * i, hi)) return;
      continue;
    }
    // Newton's method starts in the middle of the segment and is held inside it, so a shallow
    // slope cannot carry t into a neighbour. With lo = 0.2, hi = 0.3, f = 0.1 and g = 5, t goes
    // from 0.25 to 0.23. Only a point within tolerance is recorded.
    float t = (lo + hi) / 2;
    for (int32_t step = 0; step < 5; ++step) {
      float e[12];
      int32_t st = 0;
      const int32_t level = 1;
      SgmEvalCurveFloat(curve, &t, &level, e, &st);
      if (st != 0) return;
      const float f = Side(plane, e);
      if (std::fabs(f) <= tol) {
        if (record(e, t)) return;
        break;
      }
      const float g = plane[0] * e[3] + plane[1] * e[4] + plane[2] * e[5];
      if (std::fabs(g) <= 1e-8f) break;
      t = std::fmin(std::fmax(t - f / g, lo), hi);
    }
  }
}

int32_t GEO_BUILD_PLANAR_TRIMMED_SURFACE(const int32_t* n, const int32_t* stride, int32_t* curves, int32_t* blob) {
  const int32_t nc = *n;
  if (nc > kMostCurves || nc < 1) return kCurveCount;
  // Pack the curves back to back; P holds their 1-based starts.
  int32_t P[kMostCurves + 1];
  P[0] = 1;
  const int32_t R = curves[1];
  for (int32_t i = 0; i < nc; ++i) {
    const int32_t* from = curves + static_cast<int64_t>(i) * *stride;
    const int32_t len = from[1];
    // Source and target can overlap, hence memmove: with a stride of 100 and lengths 80 and 60,
    // the second curve moves from word 100 to word 80 and P becomes 1, 81, 141. The stride must
    // not be less than a curve's length.
    if (i > 0) std::memmove(curves + P[i] - 1, from, sizeof(int32_t) * static_cast<size_t>(len));
    P[i + 1] = P[i] + len;
  }
  const int32_t T = P[nc] - 1;
  const PoolWords work(10 * static_cast<int64_t>(nc) + 2 * static_cast<int64_t>(T) + 10000);
  if (!work) return kNoScratch;
  float* w = work.words();
  int32_t* wi = work.ints();

  int32_t closed = 0, status = 0;
  float gap = 0;
  CRV_CHAIN_CURVES(&nc, P, curves, wi + nc + 1, w + 2 * nc + 1, w + 5 * nc + 1, w + 8 * nc + 1,
                   wi + 8 * nc + T + 2, &closed, &status, &gap);
  if (status != 0 || closed == 0) return kNoChain;

  const int32_t none = 0, company = kHostCompany;
  float length = -1.0f;
  int32_t* composite = wi + 8 * nc + 1;
  GEO_BUILD_COMPOSITE_CURVE(&nc, P, curves, &none, nullptr, &company, w, &length, composite);
  // The composite is built apart because the curves are its input. It has to be copied out before
  // the plane is fitted into the front of the same scratch, since with one curve it starts at word
  // 9 and the plane takes 28.
  utlcopywords(composite, curves, composite[1]);

  int32_t* plane = wi;
  CRV_FIT_BOUNDED_PLANE(curves, plane, &status);
  if (status != 0) return kNoPlane;

  // Behind the plane: the loop's edge count, its segments per edge, then
  // the loops' work area.
  int32_t* pieces = wi + kPlaneWords;
  int32_t* perEdge = pieces + nc;
  const int64_t tableRoom = 2 * static_cast<int64_t>(nc) + 16;
  float* segs = w + kPlaneWords + nc + tableRoom;
  // What is left of the work array behind the tables: for nc = 2, segs starts at 28 + 2 + 20 = 50
  // and rcap is 2 * T + 9970.
  const int32_t rcap = static_cast<int32_t>(10 * static_cast<int64_t>(nc) + 2 * T + 10000 - kPlaneWords - nc - tableRoom);
  int32_t loops = 1, zero = 0, flags[2] = {0, 0}, total = 0;
  float box[4];
  P[0] = 1;
  SRF_MAKE_TRIM_LOOPS(&loops, P, &R, curves, plane, &zero, &zero, &zero, flags, &zero, &rcap, segs, &total, box,
                      pieces, perEdge, &status);
  if (status != 0) return kNoLoop;

  // A low bound of -0.02 becomes 0 and a high bound of 1.03 becomes 1; values already within 0 to
  // 1 pass unchanged.
  const float uLo = IntoSquare(box[0], 0), uHi = IntoSquare(box[1], 1);
  const float vLo = IntoSquare(box[2], 0), vHi = IntoSquare(box[3], 1);
  if (std::fabs(uHi - uLo) <= 1e-5f || std::fabs(vHi - vLo) <= 1e-5f) return kNoWidth;

  int32_t reversed[2] = {0, 0};
  GEO_BUILD_TRIMMED_SURFACE(plane, &loops, P, pieces, perEdge, reinterpret_cast<float*>(curves), &uLo, &uHi, &vLo,
                            &vHi, &company, &none, nullptr, reversed, blob);
  return kBuilt;
}

} // extern "C"
