// Spans of trimming segments on a surface and of curves on surfaces: the
// (u, v) written is the one evaluated, brought back across a seam, held at 1
// or extended; a reversed curve on a surface runs from its end; a nested
// CompositeTrimSurface gets its orientation word back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"

namespace {

// The bilinear patch over the corners (0, 0, 0), (2, 0, 0), (0, 1, 0),
// (2, 1, 1): a twisted quad, so that points tell parameters apart.
std::vector<int32_t> Patch() {
  // On this patch z is the product of u and v, so it is straight along either parameter but curved
  // along a diagonal.
  const float points[12] = {0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 1};
  return f7test::BilinearPatch(points);
}

// Evaluates the surface at (u, v) and compares the point with p, which ties a written point to its
// written parameters. The ASSERT leaves only this helper, so a failed evaluation does not stop the
// calling test.
void ExpectOnSurface(const std::vector<int32_t>& surface, const float* p, float u, float v) {
  const int32_t level = 0;
  float r[3];
  int32_t status = 0;
  SgmEvalSurfaceFloat(surface.data(), &u, &v, &level, r, &status);
  ASSERT_NE(status, 1);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], r[k], 1e-5) << "(" << u << ", " << v << ")";
}

// A straight segment in (u, v) from a to b with the given box.
std::vector<float> Segment(float u0, float v0, float u1, float v1) {
  const float du = u1 - u0, dv = v1 - v0;
  // For u, then for v: start, end and the derivatives at both ends, followed by the box as u min,
  // u max, v min, v max. Both derivatives equal the difference of the ends, which keeps the cubic
  // straight and evenly paced. From (1.5, 0.2) to (1.0, 0.7) du is -0.5 and the box runs from 1.0
  // to 1.5 in u.
  return {u0, u1, du, du, v0, v1, dv, dv, std::min(u0, u1), std::max(u0, u1), std::min(v0, v1), std::max(v0, v1)};
}

struct SegmentCase {
  const char* what;
  std::vector<float> seg;
  int32_t uclosed, extend;
  float lastU, firstU;
};

TEST(SegmentSpan, ParametersAsEvaluated) {
  const std::vector<int32_t> surface = Patch();
  ASSERT_FALSE(surface.empty());
  // On the closed surface a whole period comes off: 1.3 to 1.6 is written as 0.3 to 0.6, and 1.5
  // to 1.0 as 0.5 to 0, so the seam end stays next to its neighbours instead of jumping to 1. On
  // the open one 1.05 is held at 1, 1.2 is kept when extend is set, and -0.2 is left as it is.
  const SegmentCase cases[] = {
      {"held at 1", Segment(0.5f, 0.5f, 1.05f, 0.5f), 0, 0, 1.0f, 0.5f},
      {"extended", Segment(0.5f, 0.5f, 1.2f, 0.5f), 0, 1, 1.2f, 0.5f},
      {"one period on", Segment(1.3f, 0.2f, 1.6f, 0.7f), 1, 0, 0.6f, 0.3f},
      {"seam of a shifted segment", Segment(1.5f, 0.2f, 1.0f, 0.7f), 1, 0, 0.0f, 0.5f},
      {"below 0 unchanged", Segment(-0.2f, 0.5f, 0.5f, 0.5f), 0, 0, 0.5f, -0.2f},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const float t0 = 0, t1 = 1, tol = 0.001f;
    const int32_t vclosed = 0, room = 200;
    std::vector<float> pts(3 * room), uv(2 * room);
    int32_t n = 0;
    CRV_TESS_SPAN_9(&t0, &t1, &tol, c.seg.data(), surface.data(), &c.uclosed, &vclosed, &c.extend, &room, pts.data(),
                    uv.data(), &n);
    // The checks below index the last pair by n, so the test has to stop here if too few points
    // came back.
    ASSERT_GE(n, 2);
    EXPECT_NEAR(uv[0], c.firstU, 1e-6);
    EXPECT_NEAR(uv[2 * (n - 1)], c.lastU, 1e-6);
    // The extended case runs to u = 1.2, outside the patch, so the surface evaluator is not used
    // as its reference.
    if (c.extend == 0)
      for (int32_t i = 0; i < n; ++i) ExpectOnSurface(surface, &pts[3 * i], uv[2 * i], uv[2 * i + 1]);
  }
}

TEST(SegmentSpan, ParametersOfTheSegment) {
  const std::vector<int32_t> surface = Patch();
  const std::vector<float> seg = Segment(0.1f, 0.1f, 0.9f, 0.8f);
  const float t0 = 0.25f, t1 = 0.75f, tol = 0.0005f;
  const int32_t zero = 0, room = 100;
  std::vector<float> params(room), pts(3 * room);
  int32_t n = 0, m = 0;
  // This call gives the parameters on the segment and the next one the points. With the same
  // inputs both must settle on the same count.
  CRV_TESS_RANGE_7(&t0, &t1, &tol, seg.data(), surface.data(), &zero, &zero, &zero, &room, params.data(), &n);
  CRV_TESS_RANGE_8(&t0, &t1, &tol, seg.data(), surface.data(), &zero, &zero, &zero, &room, pts.data(), &m);
  // Along the segment z = (0.1 + 0.8t)(0.1 + 0.7t) has the square term 0.56 t². Over a width of
  // 0.5 it departs from its chord by 0.56 * 0.5² / 4 = 0.035, far above the tolerance of 0.0005,
  // so points between the ends are needed.
  ASSERT_GT(n, 2) << "the twisted patch bends the diagonal";
  EXPECT_EQ(params[0], 0.25f);
  EXPECT_EQ(params[n - 1], 0.75f);
  ASSERT_EQ(m, n);
  // At t = 0.75 the segment is at u = 0.7, v = 0.625.
  ExpectOnSurface(surface, &pts[3 * (m - 1)], 0.1f + 0.8f * 0.75f, 0.1f + 0.7f * 0.75f);
}

std::vector<int32_t> IsoLine(const std::vector<int32_t>& surface, float value) {
  return f7test::IsoLineU(surface, value);
}

TEST(CurveOnSurfaceSpan, IsoLinePointsAndParameters) {
  const std::vector<int32_t> surface = Patch();
  std::vector<int32_t> curve = IsoLine(surface, 0.3f);
  const float t0 = 0, t1 = 1, tol = 0.001f;
  const int32_t room = 100;
  std::vector<float> pts(3 * room), uv(2 * room);
  int32_t n = 0;
  CRV_TESS_RANGE_10(&t0, &t1, &tol, curve.data(), &room, pts.data(), uv.data(), &n);
  ASSERT_GE(n, 2);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_FLOAT_EQ(uv[2 * i], 0.3f);
    ExpectOnSurface(surface, &pts[3 * i], 0.3f, uv[2 * i + 1]);
  }
  // Word 4 reverses the curve, so t = 0 now lands on the far end of the line, v = 1.
  curve[4] = 1;
  CRV_TESS_SPAN_10(&t0, &t1, &tol, curve.data(), &room, pts.data(), uv.data(), &n);
  ASSERT_GE(n, 2);
  ExpectOnSurface(surface, &pts[0], 0.3f, 1.0f);
}

TEST(CurveOnSurfaceSpan, UnknownKindGivesNothing) {
  std::vector<int32_t> curve = IsoLine(Patch(), 0.3f);
  // Word 5 holds the 1-based position of the curve's own data, whose first word is the kind.
  curve[curve[5] - 1] = 3;
  const float t0 = 0, t1 = 1, tol = 0.001f;
  const int32_t room = 10;
  float pts[30], uv[20];
  // Starts at 9 so that the 0 expected below has to be written by the call.
  int32_t n = 9;
  CRV_TESS_SPAN_10(&t0, &t1, &tol, curve.data(), &room, pts, uv, &n);
  EXPECT_EQ(n, 0);
}

TEST(CurveOnSurfaceSpan, NestedCompositeTrimSurfaceWordRestored) {
  std::vector<int32_t> curve = IsoLine(Patch(), 0.3f);
  int32_t* tail = curve.data() + curve[5] - 1;
  // The second word of the data is again a 1-based position, counted from the start of that data,
  // and leads to the nested surface.
  int32_t* nested = tail + tail[1] - 1;
  nested[0] = 1030;
  // A value other than 0 or 1 shows that the old word is put back, not just a usual setting. Only
  // the type word was changed to 1030, so the test looks at this word and not at the points.
  nested[4] = 5;
  const float t0 = 0, t1 = 1, tol = 0.001f;
  const int32_t room = 10;
  float pts[30], uv[20];
  int32_t n = 0;
  CRV_TESS_SPAN_10(&t0, &t1, &tol, curve.data(), &room, pts, uv, &n);
  EXPECT_EQ(nested[4], 5);
}

} // namespace
