// Curve length and surface area of Bezier blobs against Open CASCADE's
// GCPnts_AbscissaPoint::Length and BRepGProp::SurfaceProperties.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "support/geometry_blobs.h"

namespace {

// The poles cover two space curves and one that stays in the plane z = 0. The bound is relative,
// so a length of 5 may differ by 5e-6.
TEST(LengthAreaOracle, BezierCurveLengths) {
  const double curves[][4][3] = {
      {{0, 0, 0}, {1, 2, 0.5}, {3, 2, -0.5}, {4, 0, 1}},
      {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}},
      {{1, -1, 2}, {0.5, 0.5, 2.5}, {-1, 1, 1.5}, {-2, 0, 2}},
  };
  for (const auto& poles : curves) {
    auto c = f7test::MakeBezierCubic(poles);
    c.blob.SetFloat(20, -1);
    const double want = GCPnts_AbscissaPoint::Length(GeomAdaptor_Curve(c.curve), 1e-6);
    const float got = CRV_LENGTH_F(c.blob.words.data());
    EXPECT_NEAR(got, want, 1e-6 * want) << poles[1][0];
  }
}

TEST(LengthAreaOracle, BezierPatchAreas) {
  using Pole = double (*)(int, int, int);
  // Lambdas without captures convert to plain function pointers, which lets both nets share one
  // array. Each returns coordinate c of pole (i, j), with i and j from 0 to 3.
  const Pole nets[] = {
      [](int c, int i, int j) {
        // The last term lifts the diagonal poles by 0.2, which breaks the symmetry of the twisted
        // net. Pole (3, 3) gets z = 0.3 * 1.5 * 1.5 + 0.2 = 0.875.
        const double x[3] = {i * 1.0 + 0.1 * j, j * 1.2, 0.3 * (i - 1.5) * (j - 1.5) + 0.2 * (i == j)};
        return x[c];
      },
      [](int c, int i, int j) {
        // This net is evenly spaced in x and y and curved only along i: pole (3, 2) gets z = 0.9 -
        // 0.1 = 0.8.
        const double x[3] = {i * 0.5, j * 0.75, 0.1 * i * i - 0.05 * j};
        return x[c];
      },
  };
  for (Pole pole : nets) {
    auto [blob, surface] = f7test::MakeBezierPatch(pole);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(surface, 1e-7);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    // Surface properties are taken at unit density, so the mass is the area.
    const double want = props.Mass();
    EXPECT_NEAR(SRF_AREA(blob.words.data()), want, 1e-6 * want);
  }
}

} // namespace
