// Adaptive curve tessellation against Open CASCADE: every chord's middle
// projected onto the Bezier or B-spline curve of the same poles
// (GeomAPI_ProjectPointOnCurve) lies within the tolerance, and the points and
// unit tangents of CRV_TESS_RANGE_3 are the curve's at their parameters.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>

#include <algorithm>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "oracle/outside_nurbs.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/curve_blobs.h"

namespace {

void CompareWithOutside(const int32_t* blob, const Handle(Geom_Curve)& curve, float tol, double size) {
  const float t0 = 0, t1 = 1;
  const int32_t room = 5000;
  std::vector<float> recs(6 * room), params(room);
  int32_t n = 0;
  CRV_TESS_RANGE_3(&t0, &t1, &tol, blob, &room, recs.data(), params.data(), &n);
  ASSERT_GT(n, 3);
  ASSERT_LT(n, room);
  EXPECT_EQ(params[0], 0.0f);
  EXPECT_EQ(params[n - 1], 1.0f);
  double worst = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float* r = &recs[6 * i];
    gp_Pnt p;
    gp_Vec d;
    curve->D1(params[i], p, d);
    EXPECT_LT(p.Distance(gp_Pnt(r[0], r[1], r[2])), 1e-5 * size) << i;
    const gp_Vec u = d.Normalized();
    EXPECT_LT((u - gp_Vec(r[3], r[4], r[5])).Magnitude(), 1e-4) << "tangent " << i;
    if (i + 1 < n) {
      const float* s = &recs[6 * (i + 1)];
      const gp_Pnt mid((r[0] + s[0]) / 2.0, (r[1] + s[1]) / 2.0, (r[2] + s[2]) / 2.0);
      GeomAPI_ProjectPointOnCurve peer(mid, curve);
      ASSERT_GT(peer.NbPoints(), 0);
      worst = std::max(worst, peer.LowerDistance());
    }
  }
  EXPECT_LE(worst, 1.25 * tol);
  EXPECT_GE(worst, 0.5 * tol) << "the chords use the tolerance";
}

TEST(CurveTessOracle, BezierChordsAndTangents) {
  const double pts[4][3] = {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}};
  const auto [blob, curve] = f7test::MakeBezierCubic(pts);
  for (float tol : {0.01f, 0.001f}) {
    SCOPED_TRACE(tol);
    CompareWithOutside(blob.data(), curve, tol, 4.2);
  }
}

TEST(CurveTessOracle, BSplineChordsAndTangents) {
  f7test::NurbData d = f7test::WavyCubic(12, false);
  for (float& u : d.knots) u /= float(d.n - 3); // the stored range [0, 1] is then the whole curve
  const std::vector<int32_t> blob = f7test::NurbBlob(d);
  ASSERT_FALSE(blob.empty());
  const Handle(Geom_Curve) curve = f7test::OutsideNurb(blob.data(), d.n, d.k);
  for (float tol : {0.01f, 0.001f}) {
    SCOPED_TRACE(tol);
    CompareWithOutside(blob.data(), curve, tol, 12);
  }
}

} // namespace
