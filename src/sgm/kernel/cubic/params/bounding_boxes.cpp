// Axis-aligned boxes of curves and surfaces from sample points, widened so
// that the entity between the samples stays inside.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/trim_inside_test.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCurvePoints = 2000;
// Eleven parameters in steps of 0.1 cover 0 to 1 with both ends.
constexpr int32_t kFallbackPoints = 11;
constexpr int32_t kTrimmedSurface = 1002;

// Running extremes of the points taken.
struct Extent {
  // The limits start inverted, so the first point added sets both. taken tells an empty extent
  // from a real one.
  float lo[3] = {1e36f, 1e36f, 1e36f};
  float hi[3] = {-1e36f, -1e36f, -1e36f};
  bool taken = false;

  void add(const float* p) {
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], p[c]);
      hi[c] = std::max(hi[c], p[c]);
    }
    taken = true;
  }
};

// kMerge and kMean widen the box passed in, and kMean also returns the average of the samples.
// kAtLeastTolerance starts a fresh box and keeps its margin from falling below the tolerance.
enum CurveMode { kMerge = 0, kMean = 1, kAtLeastTolerance = 2 };

// Samples come from the tessellation or, where that is missing or doubtful, from evenly spaced
// parameters. Except in kAtLeastTolerance mode, box must hold valid limits on entry, since the
// result is merged into it.
void CurveBox(const int32_t* curve, int mode, float* box, float* mean) {
  if (mode == kAtLeastTolerance) {
    for (int c = 0; c < 3; ++c) box[c] = 1e36f, box[3 + c] = -1e36f;
  }
  if (mode == kMean) mean[0] = mean[1] = mean[2] = 0;
  const float tol = GeoToleranceOrDefault(1);
  const PoolWords points(3 * kCurvePoints);
  int32_t n = 0;
  // A refused array is no failure here: the fallback evaluates point by point and needs no pool.
  bool fallback = !points;
  if (!fallback) {
    const float t0 = 0, t1 = 1;
    CRV_TESS_RANGE(&t0, &t1, &tol, curve, &kCurvePoints, points.words(), &n);
    if (n == 0) {
      fallback = true;
    } else if (n <= 10) {
      // A short tessellation is trusted only for an open curve of more than
      // two points.
      float a[12], b[12];
      int32_t sa = 0, sb = 0;
      const int32_t level = 0;
      SgmEvalCurveFloat(curve, &t0, &level, a, &sa);
      SgmEvalCurveFloat(curve, &t1, &level, b, &sb);
      // A failed end evaluation counts as distance 0, the same as a closed curve.
      const float d = sa > 0 || sb > 0 ? 0 : std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
      fallback = sa > 0 || sb > 0 || d <= tol || n == 2;
    }
  }
  Extent e;
  float sum[3] = {0, 0, 0};
  auto take = [&](const float* p) {
    e.add(p);
    for (int c = 0; c < 3; ++c) sum[c] += p[c];
  };
  if (fallback) {
    n = kFallbackPoints;
    const int32_t level = 0;
    for (int32_t i = 0; i < kFallbackPoints; ++i) {
      const float t = 0.1f * static_cast<float>(i);
      float p[12];
      int32_t st = 0;
      SgmEvalCurveFloat(curve, &t, &level, p, &st);
      if (st <= 0) take(p);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) take(points.words() + 3 * i);
  }
  // Without a single point the box keeps its entry values, or the inverted limits in
  // kAtLeastTolerance mode.
  if (!e.taken) return;
  if (mode == kMean) {
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] / static_cast<float>(n);
  }
  for (int c = 0; c < 3; ++c) {
    // Each side grows by 2.5 percent of the extent: 0 to 10 becomes -0.25 to 10.25. An axis along
    // which the curve is flat gets no margin unless the tolerance applies.
    float margin = 0.025f * (e.hi[c] - e.lo[c]);
    if (mode == kAtLeastTolerance) margin = std::max(margin, tol);
    box[c] = std::min(box[c], e.lo[c] - margin);
    box[3 + c] = std::max(box[3 + c], e.hi[c] + margin);
  }
}

enum SurfaceMode { kGrid = 1, kGridAndEdges = 2 };

// Replaces box rather than merging into it, unlike CurveBox.
void SurfaceBox(const int32_t* surface, int32_t nu, int32_t nv, int mode, float* box) {
  const float tol = GeoToleranceOrDefault(1);
  Extent e;
  for (int c = 0; c < 3; ++c) e.lo[c] = 1e10f, e.hi[c] = -1e10f;
  // A grid needs both its end lines.
  nu = std::max(nu, 2);
  nv = std::max(nv, 2);
  // The raised counts keep these divisions away from zero; five lines give steps of 0.25.
  const float du = 1.0f / static_cast<float>(nu - 1), dv = 1.0f / static_cast<float>(nv - 1);
  const int32_t level = 0;
  for (int32_t j = 0; j < nv; ++j) {
    for (int32_t i = 0; i < nu; ++i) {
      const float u = static_cast<float>(i) * du, v = static_cast<float>(j) * dv;
      int32_t counts[2] = {0, 0};
      // Preset to the grid point, so the surface is evaluated there unless the trim test supplies
      // other parameters.
      double unused = 0, uo = u, vo = v;
      TrmSfuvioo(1, surface, u, v, 1e-5, &counts[0], &counts[1], &unused, &uo, &vo);
      const float fu = static_cast<float>(uo), fv = static_cast<float>(vo);
      float p[3];
      int32_t st = 0;
      SgmEvalSurfaceFloat(surface, &fu, &fv, &level, p, &st);
      if (st <= 0) e.add(p);
    }
  }
  if (mode == kGridAndEdges && surface[0] == kTrimmedSurface) {
    int32_t edges = 0;
    FACE_EDGE_COUNT(surface, &edges);
    // Each edge sample takes five words, of which the first three are its point. If the array is
    // refused, the box rests on the grid alone.
    const PoolWords samples(5 * static_cast<int64_t>(edges));
    if (samples) {
      FACE_EDGE_SAMPLES(surface, &edges, samples.words());
      for (int32_t k = 0; k < edges; ++k) e.add(samples.words() + 5 * k);
    }
  }
  // A surface that could not be evaluated anywhere gets a box of zeros, not the inverted starting
  // limits.
  if (!e.taken) {
    utlclearwords(box, 6);
    return;
  }
  for (int c = 0; c < 3; ++c) {
    // Twice the curve's share, 5 percent per side, and at least the tolerance, so a flat surface
    // still gets a box with thickness: 0 to 10 becomes -0.5 to 10.5.
    const float margin = std::max(0.05f * (e.hi[c] - e.lo[c]), tol);
    box[c] = e.lo[c] - margin;
    box[3 + c] = e.hi[c] + margin;
  }
}

} // namespace

extern "C" {

// The caller must initialise box; passing the same one for several curves gives their common box.
void CRV_BOUNDING_BOX(const int32_t* curve, float* box) { CurveBox(curve, kMerge, box, nullptr); }

void CRV_BOUNDING_BOX_B(const int32_t* curve, float* box) { CurveBox(curve, kAtLeastTolerance, box, nullptr); }

void CRV_BOUNDING_BOX_C(const int32_t* curve, float* box, float* mean) { CurveBox(curve, kMean, box, mean); }

// A fixed grid of 25 points; the edges of a trimmed surface are sampled only by
// SRF_BOUNDING_BOX_X.
void SRF_BOUNDING_BOX(const int32_t* surface, float* box) { SurfaceBox(surface, 5, 5, kGrid, box); }

void SRF_BOUNDING_BOX_X(const int32_t* surface, const int32_t* nu, const int32_t* nv, float* box) {
  SurfaceBox(surface, *nu, *nv, kGridAndEdges, box);
}

} // extern "C"
