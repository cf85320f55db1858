// Blob evaluation of parametric cubic curves and bicubic surfaces against
// Open CASCADE's Bezier curves and surfaces of the same poles, with stored
// ranges, reversal and placement applied on both sides.
#include <gtest/gtest.h>

#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "oracle/bezier_cubics.h"

namespace {

using f7test::GeometryBlob;

// A turn of 0.7 about (1, 2, 2) and a shift, as Open CASCADE applies it.
gp_Trsf SamplePlacement() {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 2, 2)), 0.7);
  t.SetTranslationPart(gp_Vec(1.5, -2, 0.25));
  return t;
}

// The same placement in blob words; Open CASCADE then gets these float values.
void PlaceBoth(GeometryBlob& blob, gp_Trsf& t) {
  float m[12];
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) m[4 * (r - 1) + c - 1] = static_cast<float>(t.Value(r, c));
  blob.Placement({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]});
  t.SetValues(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]);
}

void ExpectClose(const double* got, const gp_XYZ& want, const char* what) {
  const double tol = 1e-6 * std::max(1.0, want.Modulus());
  EXPECT_NEAR(got[0], want.X(), tol) << what;
  EXPECT_NEAR(got[1], want.Y(), tol) << what;
  EXPECT_NEAR(got[2], want.Z(), tol) << what;
}

// A 4 x 4 net with a saddle, in eighths so floats hold it exactly.
double Pole(int c, int i, int j) {
  const double x[3] = {i * 1.0 + 0.125 * j, j * 1.25, ((i - 1.5) * (j - 1.5)) * 0.5 + 0.375 * (i == j)};
  return x[c];
}

TEST(CubicEvalOracle, BicubicSurfaceMatchesBezierSurfaceD1) {
  auto [blob, surface] = f7test::MakeBezierPatch(Pole);
  blob.Range(0, 0.1f, 0.9f).Range(1, 0.2f, 1.0f);
  gp_Trsf t = SamplePlacement();
  PlaceBoth(blob, t);
  surface->Transform(t);
  const double lu = 0.9f - 0.1f, lv = 1.0f - 0.2f;
  const int32_t level = 1;
  for (int a = 0; a <= 4; ++a)
    for (int b = 0; b <= 4; ++b) {
      const double u = a / 4.0, v = b / 4.0;
      double r[21];
      int32_t status = -1;
      SgmEvalSurfaceD(blob.data(), u, v, level, r, &status);
      ASSERT_EQ(status, 0);
      gp_Pnt p;
      gp_Vec du, dv;
      surface->D1(0.1f + lu * u, 0.2f + lv * v, p, du, dv);
      du *= lu;
      dv *= lv;
      ExpectClose(r, p.XYZ(), "P");
      ExpectClose(r + 3, du.Crossed(dv).XYZ(), "N");
      ExpectClose(r + 6, du.XYZ(), "Pu");
      ExpectClose(r + 9, dv.XYZ(), "Pv");
    }
}

TEST(CubicEvalOracle, ParametricCubicMatchesBezierCurveD2) {
  const double pts[4][3] = {{0, 0, 0}, {1.5, 2.25, -0.5}, {3.125, -1, 0.75}, {4, 0.5, 2}};
  auto [blob, curve] = f7test::MakeBezierCubic(pts);
  blob.Range(0, 0.25f, 0.75f).Orientation(1);
  gp_Trsf t = SamplePlacement();
  PlaceBoth(blob, t);
  curve->Transform(t);
  const double c = -(0.75f - 0.25f);
  const int32_t level = 2;
  for (int k = 0; k <= 24; ++k) {
    const float tt = k / 24.0f;
    float r[9];
    int32_t status = -1;
    SgmEvalCurveFloat(blob.data(), &tt, &level, r, &status);
    ASSERT_EQ(status, 0);
    gp_Pnt p;
    gp_Vec d1, d2;
    curve->D2(0.75f + c * tt, p, d1, d2);
    const double got[3][3] = {{r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}};
    ExpectClose(got[0], p.XYZ(), "P");
    ExpectClose(got[1], (d1 * c).XYZ(), "P'");
    ExpectClose(got[2], (d2 * (c * c)).XYZ(), "P''");
  }
}

} // namespace
