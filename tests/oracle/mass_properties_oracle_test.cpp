// Volume and centroid of closed shells of bicubic Bezier faces against Open
// CASCADE's BRepGProp::VolumeProperties of the same faces sewn into a solid.
#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <array>
#include <cmath>
#include <vector>

#include "oracle/bezier_cubics.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using Vec3 = std::array<double, 3>;

// The six faces of the box [0, a] x [0, b] x [0, c], normals Pu x Pv outward,
// the four inner poles of each pushed out by bump.
std::vector<f7test::BezierPatch> Shell(double a, double b, double c, double bump) {
  const Vec3 X{a, 0, 0}, Y{0, b, 0}, Z{0, 0, c}, O{0, 0, 0};
  // Each row is a corner and the two edge vectors from it, ordered so that their cross product
  // points out of the box. In the first row Z x Y gives -X, which is outward at x = 0; swapping
  // the two vectors would turn that face inside out.
  const Vec3 sides[6][3] = {{O, Z, Y}, {X, Y, Z}, {O, X, Z}, {Y, Z, X}, {O, Y, X}, {Z, X, Y}};
  std::vector<f7test::BezierPatch> faces;
  for (const auto& s : sides) {
    const Vec3 &o = s[0], &U = s[1], &V = s[2];
    // The unit normal gives bump the meaning of a distance. All three sides must be nonzero, or
    // the length divided by below is zero.
    Vec3 n{U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) x /= len;
    // Only the inner poles move. The border of a Bezier patch depends on its outer poles alone, so
    // neighbouring faces keep common straight edges and the shell stays closed for any bump.
    faces.push_back(f7test::MakeBezierPatch([&](int k, int i, int j) {
      const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
      return o[k] + U[k] * i / 3.0 + V[k] * j / 3.0 + (inner ? bump * n[k] : 0.0);
    }));
  }
  return faces;
}

// The faces are made separately and share no edges until sewing joins those that coincide within
// 1e-6; the first shell found then becomes the solid.
GProp_GProps SewnVolume(const std::vector<f7test::BezierPatch>& faces) {
  BRepBuilderAPI_Sewing sewing(1e-6);
  for (const auto& f : faces) sewing.Add(BRepBuilderAPI_MakeFace(f.surface, 1e-7).Face());
  sewing.Perform();
  TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL);
  // An EXPECT is used because the ASSERT macros return without a value, which a function returning
  // GProp_GProps can't do.
  EXPECT_TRUE(shells.More());
  BRepBuilderAPI_MakeSolid solid(TopoDS::Shell(shells.Current()));
  GProp_GProps props;
  BRepGProp::VolumeProperties(solid.Solid(), props);
  return props;
}

TEST(MassPropertiesOracle, ClosedShellVolumeAndCentroid) {
  // The cases are a cube, a box with unequal sides that would show exchanged axes, and shells
  // bulging out and in. A bump adds a quarter of itself times the face area, as four of sixteen
  // equally weighted poles move: the third case has volume 1 + 6 * 0.25 * 0.3 = 1.45, the fourth 3
  // - 13 * 0.25 * 0.2 = 2.35.
  struct Case {
    double a, b, c, bump;
  } cases[] = {{1, 1, 1, 0}, {1, 2, 3, 0}, {1, 1, 1, 0.3}, {2, 1, 1.5, -0.2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << " x " << k.b << " x " << k.c << " bump " << k.bump);
    const auto faces = Shell(k.a, k.b, k.c, k.bump);
    std::vector<int32_t> base, position;
    for (const auto& f : faces) {
      // Positions count from 1 and are taken before the blob is appended, so the first face starts
      // at 1 and the second at one more than the first blob's word count.
      position.push_back(static_cast<int32_t>(base.size()) + 1);
      base.insert(base.end(), f.blob.words.begin(), f.blob.words.end());
    }
    const int32_t count = 6, order = 9;
    float moments[3], volume = 0, centroid[3];
    ASSERT_EQ(SRF_LIST_MOMENTS(&count, base.data(), position.data(), &order, moments, &volume, centroid), 0);
    const GProp_GProps want = SewnVolume(faces);
    // A solid built from a shell that faces inward has negative mass, so only the magnitude is
    // compared.
    const double V = std::fabs(want.Mass());
    EXPECT_NEAR(volume, V, 1e-6 * V);
    const gp_Pnt g = want.CentreOfMass();
    // A centroid coordinate can be zero or small, so its error is measured against the longest
    // side: 3e-6 for the 1 x 2 x 3 box.
    const double size = std::max({k.a, k.b, k.c});
    EXPECT_NEAR(centroid[0], g.X(), 1e-6 * size);
    EXPECT_NEAR(centroid[1], g.Y(), 1e-6 * size);
    EXPECT_NEAR(centroid[2], g.Z(), 1e-6 * size);
  }
}

} // namespace
