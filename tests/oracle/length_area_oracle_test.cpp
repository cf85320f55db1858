// Curve length and surface area of Bezier blobs against Open CASCADE's
// GCPnts_AbscissaPoint::Length and BRepGProp::SurfaceProperties.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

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
  const Pole nets[] = {
      [](int c, int i, int j) {
        const double x[3] = {i * 1.0 + 0.1 * j, j * 1.2, 0.3 * (i - 1.5) * (j - 1.5) + 0.2 * (i == j)};
        return x[c];
      },
      [](int c, int i, int j) {
        const double x[3] = {i * 0.5, j * 0.75, 0.1 * i * i - 0.05 * j};
        return x[c];
      },
  };
  for (Pole pole : nets) {
    std::vector<float> values(48);
    TColgp_Array2OfPnt net(1, 4, 1, 4);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) values[16 * c + i + 4 * j] = static_cast<float>(pole(c, i, j));
        net.SetValue(i + 1, j + 1, gp_Pnt(pole(0, i, j), pole(1, i, j), pole(2, i, j)));
      }
    auto blob = GeometryBlob::Surface(1009, values);
    const TopoDS_Face face = BRepBuilderAPI_MakeFace(new Geom_BezierSurface(net), 1e-7);
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    const double want = props.Mass();
    EXPECT_NEAR(SRF_AREA(blob.words.data()), want, 1e-6 * want);
  }
}

} // namespace
