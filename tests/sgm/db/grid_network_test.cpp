// Grid-form network access: patch numbering, Hermite and power forms, grid
// lines, and the Bezier net.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "refit_blobs.h"
#include "sgm/db/grid_network.h"
#include "sgm/eval/geometry_eval.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BezierSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax3.hxx>
#endif

namespace {

using refit_test::CylinderNetwork;
using refit_test::PowerPoint;

double H(int k, double x) {
  // The cubic Hermite basis on 0 to 1, in the order start value, end value, start slope, end
  // slope. At x = 0 only case 0 is non-zero, with value 1, and at x = 1 only case 1, so the first
  // two coefficients are the end points themselves.
  switch (k) {
  case 0: return (2 * x - 3) * x * x + 1;
  case 1: return (3 - 2 * x) * x * x;
  case 2: return (x - 1) * (x - 1) * x;
  default: return x * x * (x - 1);
  }
}

TEST(GridNetworkPatchCoef, RefusesPatchNumbersOutsideTheGridAndOtherBlobs) {
  Words net = CylinderNetwork(4, 3);
  ASSERT_FALSE(net.empty());
  double co[48];
  // A grid of 4 by 3 lines has 3 * 2 = 6 patches, numbered from 1. So 0, 7 and -1 are refused,
  // while 6 is the last valid number.
  for (int32_t n : {0, 3 * 2 + 1, -1}) EXPECT_EQ(SgmBicubicGridPatchCoef(1, net.data(), n, co), 1) << n;
  EXPECT_EQ(SgmBicubicGridPatchCoef(1, net.data(), 6, co), 0);
  Words other = net;
  // Word 5 is a 1-based start, so subtracting 1 reaches the first type-data word, which tells the
  // grid form from others.
  other[net[5] - 1] = 4; // not the grid form
  EXPECT_EQ(SgmBicubicGridPatchCoef(0, other.data(), 1, co), 1);
  Words plane = refit_test::Plane();
  EXPECT_EQ(SgmBicubicGridPatchCoef(0, plane.data(), 1, co), 1);
}

// Corners of every patch are the grid points, numbered u fastest, and the
// power form describes the same cubic as the Hermite form.
TEST(GridNetworkPatchCoef, PatchCornersAndPowerFormAgreeWithTheHermiteData) {
  const int32_t d = 5, c = 4;
  Words net = CylinderNetwork(d, c);
  ASSERT_FALSE(net.empty());
  const double a = std::numbers::pi / 2;
  int32_t n = 1;
  // The counter n advances with the inner u loop and is not reset per row, so n = r * (d - 1) + k
  // + 1. With d = 5, patch k = 2 of row r = 1 is number 7.
  for (int32_t r = 0; r < c - 1; ++r)
    for (int32_t k = 0; k < d - 1; ++k, ++n) {
      double h[48], p[48];
      // The first argument selects the form: 0 gives Hermite data, 1 gives power coefficients.
      // Both hold 16 numbers per coordinate, with x from 0, y from 16 and z from 32.
      ASSERT_EQ(SgmBicubicGridPatchCoef(0, net.data(), n, h), 0);
      ASSERT_EQ(SgmBicubicGridPatchCoef(1, net.data(), n, p), 0);
      // Grid lines are evenly spaced over the quarter turn and the unit height: with d = 5, line k
      // = 1 stands at an angle of pi / 8.
      const double u0 = a * k / (d - 1.0), v0 = r / (c - 1.0);
      EXPECT_NEAR(h[0], 2 * std::cos(u0), 1e-12);       // x of P00
      EXPECT_NEAR(h[16 + 0], 2 * std::sin(u0), 1e-12);  // y of P00
      EXPECT_NEAR(h[32 + 0], v0, 1e-12);                // z of P00
      EXPECT_NEAR(h[32 + 4], (r + 1) / (c - 1.0), 1e-12); // z of P01
      for (double s : {0.0, 0.3, 1.0})
        for (double t : {0.0, 0.6, 1.0}) {
          const V3 q = PowerPoint(p, s, t);
          for (int x = 0; x < 3; ++x) {
            double want = 0;
            for (int i = 0; i < 4; ++i)
              for (int j = 0; j < 4; ++j) want += h[16 * x + 4 * j + i] * H(j, t) * H(i, s);
            EXPECT_NEAR(q[x], want, 1e-6) << n << " " << s << " " << t;
          }
        }
    }
}

TEST(GridNetworkData, ListsTheGridLinesOrTheUnitSquareWhenTheyDoNotFit) {
  Words net = CylinderNetwork(4, 3);
  int32_t d = 0, c = 0;
  SgmGridDims(net.data(), &d, &c);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(c, 3);
  std::vector<float> values(7, -5);
  // Four u lines followed by three v lines need exactly 7 values, so v begins at values[4]. A
  // capacity of 6 is one short, and the call then reports a 2 by 2 grid with 0, 1 for each
  // direction instead of a truncated list.
  SgmGridGetData(net.data(), 7, &d, &c, values.data());
  EXPECT_EQ(d, 4);
  EXPECT_EQ(c, 3);
  EXPECT_FLOAT_EQ(values[0], 0);
  for (int i = 1; i < 4; ++i) EXPECT_GT(values[i], values[i - 1]);
  EXPECT_FLOAT_EQ(values[4], 0);
  SgmGridGetData(net.data(), 6, &d, &c, values.data());
  EXPECT_EQ(d, 2);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 4), (std::vector<float>{0, 1, 0, 1}));
}

// Bernstein evaluation of one patch of the net.
V3 NetPoint(const std::vector<float>& net, int32_t width, int32_t k, int32_t r, double s, double t) {
  auto B = [](int i, double x) {
    const double c[4] = {1, 3, 3, 1};
    // The case x = 0, i = 0 relies on std::pow(0, 0) being 1; likewise for 1 - x at the other end.
    // This makes the patch corners come out exactly as the corner control points.
    return c[i] * std::pow(x, i) * std::pow(1 - x, 3 - i);
  };
  V3 p{};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      for (int x = 0; x < 3; ++x) p[x] += B(i, s) * B(j, t) * net[3 * ((3 * r + j) * width + 3 * k + i) + x];
  return p;
}

TEST(GridNetworkPatches, BezierNetGivesThePatchesPoints) {
  // Four grid lines give 3 * 4 - 2 = 10 control points along u and three give 7 along v, so the
  // net takes 3 * 10 * 7 = 210 floats.
  const int32_t d = 4, c = 3, width = 3 * d - 2;
  Words net = CylinderNetwork(d, c);
  std::vector<float> bez(3 * width * (3 * c - 2));
  ASSERT_EQ(SgmGridToPatches(net.data(), bez.data()), 0);
  int32_t n = 1;
  for (int32_t r = 0; r < c - 1; ++r)
    for (int32_t k = 0; k < d - 1; ++k, ++n) {
      double p[48];
      ASSERT_EQ(SgmBicubicGridPatchCoef(1, net.data(), n, p), 0);
      for (double s : {0.0, 0.25, 0.7, 1.0})
        for (double t : {0.0, 0.4, 1.0}) EXPECT_V3_NEAR(NetPoint(bez, width, k, r, s, t), PowerPoint(p, s, t), 1e-5);
    }
  Words plane = refit_test::Plane();
  EXPECT_EQ(SgmGridToPatches(plane.data(), bez.data()), 1);
}

#ifdef F7_HAVE_OCCT
// A quarter cylinder refitted CUBIC at 1e-3: every patch stays within the
// tolerance of the cylinder, and the Bezier net as outside Bezier patches
// gives the same points.
TEST(GridNetworkPeer, RefittedCylinderPatchesStayOnTheCylinder) {
  const double R = 2;
  Geom_CylindricalSurface cylinder(gp_Ax3(gp::XOY()), R);
  Words blob = refit_test::Cylinder(static_cast<float>(R), static_cast<float>(std::numbers::pi / 2));
  int32_t* result = nullptr;
  ASSERT_EQ(SurfaceRefit(2, blob.data(), -1, 0, 1e-3, &result), 0);
  ASSERT_EQ(result[0], 1003);
  int32_t d = 0, c = 0;
  // The refit chooses the number of grid lines itself, so the net can be sized only after the
  // dimensions are read from the result.
  SgmGridDims(result, &d, &c);
  const int32_t width = 3 * d - 2;
  std::vector<float> bez(3 * width * (3 * c - 2));
  ASSERT_EQ(SgmGridToPatches(result, bez.data()), 0);
  int32_t n = 1;
  double worst = 0;
  for (int32_t r = 0; r < c - 1; ++r)
    for (int32_t k = 0; k < d - 1; ++k, ++n) {
      double p[48];
      ASSERT_EQ(SgmBicubicGridPatchCoef(1, result, n, p), 0);
      // The pole array counts from 1 with u as its first index, hence the i + 1, j + 1 below,
      // while the net is 0-based with u running fastest.
      TColgp_Array2OfPnt poles(1, 4, 1, 4);
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const float* b = &bez[3 * ((3 * r + j) * width + 3 * k + i)];
          poles.SetValue(i + 1, j + 1, gp_Pnt(b[0], b[1], b[2]));
        }
      Geom_BezierSurface peer(poles);
      // Steps of 0.125 and 0.25 give 9 by 5 samples per patch. The limit lies slightly above 1 so
      // that the far edges are included.
      for (double s = 0; s <= 1.0001; s += 0.125)
        for (double t = 0; t <= 1.0001; t += 0.25) {
          const V3 q = PowerPoint(p, s, t);
          // The foot on the cylinder: same height, the angle of the point.
          const double angle = std::atan2(q[1], q[0]);
          // The cylinder's axis is z, so its second parameter is the height. With angle and height
          // equal, the distance to the foot is purely radial: the difference between hypot(x, y)
          // and R.
          const gp_Pnt foot = cylinder.Value(angle, q[2]);
          worst = std::max(worst, foot.Distance(gp_Pnt(q[0], q[1], q[2])));
          const gp_Pnt b = peer.Value(s, t);
          EXPECT_V3_NEAR((V3{b.X(), b.Y(), b.Z()}), q, 1e-5);
        }
    }
  // The largest deviation over all patches is compared once with the same 1e-3 that was given to
  // the refit.
  EXPECT_LT(worst, 1e-3);
  SurfaceRefit(1, nullptr, 0, 0, 0, &result);
}
#endif

} // namespace
