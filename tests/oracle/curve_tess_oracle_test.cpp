// Adaptive curve tessellation against Open CASCADE: every chord's middle
// projected onto the Bezier or B-spline curve of the same poles
// (GeomAPI_ProjectPointOnCurve) lies within the tolerance, and the points and
// unit tangents of CRV_TESS_RANGE_3 are the curve's at their parameters.
#include <gtest/gtest.h>

#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <algorithm>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/curve_blobs.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The B-spline of a built NurbCurve blob's stored knots and poles.
Handle(Geom_Curve) Outside(const std::vector<int32_t>& blob, int32_t n, int32_t k) {
  const int32_t* b = blob.data();
  std::vector<double> distinct;
  std::vector<int> mults;
  for (int32_t i = 0; i < n + k; ++i) {
    const double u = BlobReal(b, 25 + i);
    if (!distinct.empty() && distinct.back() == u) {
      ++mults.back();
    } else {
      distinct.push_back(u);
      mults.push_back(1);
    }
  }
  TColStd_Array1OfReal kv(1, int(distinct.size()));
  TColStd_Array1OfInteger mv(1, int(distinct.size()));
  for (size_t i = 0; i < distinct.size(); ++i) {
    kv.SetValue(int(i) + 1, distinct[i]);
    mv.SetValue(int(i) + 1, mults[i]);
  }
  TColgp_Array1OfPnt poles(1, n);
  const int32_t at = 25 + n + k;
  for (int32_t i = 0; i < n; ++i)
    poles.SetValue(i + 1, gp_Pnt(BlobReal(b, at + 3 * i), BlobReal(b, at + 3 * i + 1), BlobReal(b, at + 3 * i + 2)));
  return new Geom_BSplineCurve(poles, kv, mv, k - 1);
}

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
  const Handle(Geom_Curve) curve = Outside(blob, d.n, d.k);
  for (float tol : {0.01f, 0.001f}) {
    SCOPED_TRACE(tol);
    CompareWithOutside(blob.data(), curve, tol, 12);
  }
}

} // namespace
