// Mass properties: volumes, moments and inertia of the solid bounded by a
// surface list, of curves and of solids, the revolved-body drivers, the
// post-processing routines and the solid integration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"

namespace {

using f7test::BoxFaces;
using f7test::BoxSolid;
using f7test::StraightCubic;
using f7test::SurfaceList;

constexpr float kPi = 3.1415927f;

// Checks as many values as want holds, so got must have at least that many. A tolerance of 0
// demands equality, which the tests use for outputs that must stay at -7.
void ExpectValues(const float* got, std::vector<float> want, float tol) {
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "value " << k + 1;
}

TEST(SurfaceListMassProperties, UnitCubeVolumeMomentsAndInertia) {
  const SurfaceList cube(BoxFaces(1, 1, 1));
  const int32_t n = cube.count(), order = 4;
  float total = -7;
  int32_t status = -7;
  SRF_LIST_VOLUME(&n, cube.base.data(), cube.position.data(), &total, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(total, 1, 1e-5);

  float moments[3], volume = 0, centroid[3];
  EXPECT_EQ(SRF_LIST_MOMENTS(&n, cube.base.data(), cube.position.data(), &order, moments, &volume, centroid), 0);
  ExpectValues(moments, {0.5f, 0.5f, 0.5f}, 1e-5f);
  EXPECT_NEAR(volume, 1, 1e-5);
  ExpectValues(centroid, {0.5f, 0.5f, 0.5f}, 1e-5f);

  float tensor[6];
  const float density = 1;
  EXPECT_EQ(SRF_LIST_INERTIA(&n, cube.base.data(), cube.position.data(), &density, &order, tensor), 0);
  // The order is xx, xy, xz, yy, yz, zz, with products negated, taken about the origin and not the
  // centroid. For the unit cube the integral of y^2 + z^2 is 1 / 3 + 1 / 3, and that of x y is 1 /
  // 4.
  ExpectValues(tensor, {2 / 3.0f, -0.25f, -0.25f, 2 / 3.0f, -0.25f, 2 / 3.0f}, 1e-5f);
}

// The false argument turns the faces inward, which flips the sign of every boundary integral. The
// volume is still written, but SRF_LIST_MOMENTS returns -1 and leaves the centroid alone.
TEST(SurfaceListMassProperties, InwardNormalsNegateTheVolumeAndWithholdTheCentroid) {
  const SurfaceList cube(BoxFaces(1, 1, 1, false));
  const int32_t n = cube.count(), order = 4;
  float total = 0;
  int32_t status = -7;
  SRF_LIST_VOLUME(&n, cube.base.data(), cube.position.data(), &total, &status);
  EXPECT_NEAR(total, -1, 1e-5);
  float moments[3], volume = 0, centroid[3] = {-7, -7, -7};
  EXPECT_EQ(SRF_LIST_MOMENTS(&n, cube.base.data(), cube.position.data(), &order, moments, &volume, centroid), -1);
  EXPECT_NEAR(volume, -1, 1e-5);
  ExpectValues(centroid, {-7, -7, -7}, 0);
}

// With a count of 0 the null pointers are acceptable, and the sums are written as 0. Only
// SRF_LIST_MOMENTS returns -1, because a zero volume gives it nothing to divide the moments by.
TEST(SurfaceListMassProperties, EmptyListGivesZeros) {
  const int32_t none = 0, order = 4;
  float total = -7, moments[3] = {-7, -7, -7}, volume = -7, centroid[3] = {-7, -7, -7}, tensor[6];
  int32_t status = -7;
  const float density = 2;
  SRF_LIST_VOLUME(&none, nullptr, nullptr, &total, &status);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(SRF_LIST_MOMENTS(&none, nullptr, nullptr, &order, moments, &volume, centroid), -1);
  ExpectValues(moments, {0, 0, 0}, 0);
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(centroid[0], -7);
  EXPECT_EQ(SRF_LIST_INERTIA(&none, nullptr, nullptr, &density, &order, tensor), 0);
  ExpectValues(tensor, {0, 0, 0, 0, 0, 0}, 0);
}

TEST(CurveMassProperties, StraightLineMomentsAndInertia) {
  const auto line = StraightCubic({0, 0, 0}, {2, 0, 0});
  const int32_t order = 4;
  float moments[3], length = 0, centroid[3];
  EXPECT_EQ(CRV_MOMENTS_DRIVER(line.data(), &order, moments, &length, centroid), 0);
  ExpectValues(moments, {2, 0, 0}, 1e-5f);
  EXPECT_NEAR(length, 2, 1e-5);
  ExpectValues(centroid, {1, 0, 0}, 1e-5f);

  float tensor[6];
  const float density = 3;
  CRV_INERTIA_TENSOR_DRIVER(line.data(), &density, &order, tensor);
  // The integral of x^2 from 0 to 2 is 8 / 3, times density 3 gives 8 about y and z. The line lies
  // on the x axis, so xx is 0.
  ExpectValues(tensor, {0, 0, 0, 8, 0, 8}, 1e-4f);
}

TEST(CurveMassProperties, SegmentRevolvedAboutZ) {
  // Parallel to z at distance 1 in the y-z plane: a cylinder of radius 1 and
  // height 2 when revolved about z.
  const auto seg = StraightCubic({0, 1, 0}, {0, 1, 2});
  const int32_t order = 4, i = 3, j = 2;
  float moments[3], total = 0, centroid[3];
  EXPECT_EQ(CRV_REVOLVED_CENTROID_DRIVER(seg.data(), &i, &j, &order, moments, &total, centroid), 0);
  // The factor 2 pi is left out: the total is the integral of the radius y = 1 over a length of 2.
  // The axial moment is the integral of y z, also 2, which puts the centroid at z = 1.
  EXPECT_NEAR(total, 2, 1e-5);
  ExpectValues(moments, {0, 0, 2}, 1e-5f);
  ExpectValues(centroid, {0, 0, 1}, 1e-5f);

  // Thin shell of area density 1: Izz = r^2 x 4 pi, Ixx = Iyy = 2 pi + 16 pi / 3.
  const int32_t axial = 0;
  const float density = 1;
  float tensor[6] = {-7, -7, -7, -7, -7, -7};
  CRV_REVOLVED_INERTIA_DRIVER(seg.data(), &i, &axial, &density, &order, tensor);
  ExpectValues(tensor, {22 * kPi / 3, 0, 0, 22 * kPi / 3, 0, 4 * kPi}, 1e-4f);
}

TEST(CurveMassProperties, AxisSelectors) {
  const auto seg = StraightCubic({0, 1, 0}, {0, 1, 2});
  const int32_t order = 4;
  // Both selectors are 1-based coordinates: i is the axis and j the radial direction, which must
  // differ from i. The inertia drivers also take j = 0, as in (3, 0), while the centroid driver
  // refuses it.
  struct Case {
    int32_t i, j;
    bool centroid, inertia;
  } cases[] = {{2, 2, false, false}, {4, 1, false, false}, {3, 0, false, true}, {1, 2, true, true},
               {0, 1, false, false}, {3, 1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.i << ", " << c.j << ")");
    float moments[3] = {-7, -7, -7}, total = -7, centroid[3] = {-7, -7, -7};
    const int32_t r = CRV_REVOLVED_CENTROID_DRIVER(seg.data(), &c.i, &c.j, &order, moments, &total, centroid);
    if (c.centroid) {
      // Only the refusal code 1 is ruled out, since accepted selectors need not give a centroid.
      // For (3, 1) the radius x is 0 along the whole segment.
      EXPECT_NE(r, 1);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(total, -7);
      EXPECT_EQ(moments[0], -7);
    }
    float tensor[6] = {-7, -7, -7, -7, -7, -7};
    const float density = 1;
    CRV_REVOLVED_INERTIA_DRIVER(seg.data(), &c.i, &c.j, &density, &order, tensor);
    // An accepted call overwrites the product slot, so a remaining -7 shows a refusal. The surface
    // driver below is checked by its return value of 1 instead.
    EXPECT_EQ(tensor[1] == -7, !c.inertia);
    const auto face = f7test::BilinearPatch({0, 1, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(SRF_REVOLVED_INERTIA_DRIVER(face.data(), &c.i, &c.j, &density, &order, tensor) == 1, !c.inertia);
  }
}

TEST(SurfaceMassProperties, PlanarRectangleRevolvedAboutZ) {
  // y in [1, 2], z in [0, 1] at x = 0: an annular solid of volume 3 pi.
  const auto face = f7test::BilinearPatch({0, 1, 0}, {0, 1, 0}, {0, 0, 1});
  const int32_t order = 4, i = 3, j = 2;
  float moments[3], total = 0, centroid[3];
  EXPECT_EQ(SRF_REVOLVED_CENTROID_DRIVER(face.data(), &i, &j, &order, moments, &total, centroid), 0);
  // The total is the integral of y over the rectangle, 1.5, and 2 pi times that equals the ring
  // volume pi (4 - 1) * 1.
  EXPECT_NEAR(2 * kPi * total, 3 * kPi, 1e-4);
  ExpectValues(centroid, {0, 0, 0.5f}, 1e-5f);

  float area = 0;
  EXPECT_EQ(SRF_MOMENTS_DRIVER(face.data(), &order, moments, &area, centroid), 0);
  EXPECT_NEAR(area, 1, 1e-5);
  ExpectValues(centroid, {0, 1.5f, 0.5f}, 1e-5f);
  float tensor[6];
  const float density = 2;
  // This is the tensor of the flat patch itself, not of the revolved body. The integral of y^2
  // over [1, 2] is 7 / 3 and that of z^2 over [0, 1] is 1 / 3; density 2 scales both.
  EXPECT_EQ(SRF_INERTIA_TENSOR_DRIVER(face.data(), &density, &order, tensor), 0);
  // Products: -2 * integral of y z = -2 * 1.5 * 0.5.
  ExpectValues(tensor, {2 * (7 / 3.0f + 1 / 3.0f), 0, 0, 2 / 3.0f, -1.5f, 2 * 7 / 3.0f}, 1e-4f);
}

TEST(SolidMassProperties, BoxVolumeForEveryOrderAndPieceCount) {
  const auto box = BoxSolid(1, 2, 3);
  const int32_t n = 1;
  for (int32_t order = 2; order <= 10; ++order)
    for (int32_t m : {1, 2, 3}) {
      // Reset for each combination, so a result from an earlier order or piece count cannot pass
      // for the current one.
      float v = -7;
      int32_t status = -7;
      SOL_INTEGRATE(box.data(), CB_SOL_VOLUME, &order, &m, &n, &v, &status);
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(v, 6, 2e-5) << order << " " << m;
    }
}

TEST(SolidMassProperties, BoxMomentsAndInertia) {
  const float a = 1, b = 2, c = 3;
  const auto box = BoxSolid(a, b, c);
  const int32_t order = 4;
  float moments[3], volume = 0, centroid[3];
  EXPECT_EQ(SOL_MOMENTS_DRIVER(box.data(), &order, moments, &volume, centroid), 0);
  EXPECT_NEAR(volume, 6, 1e-4);
  ExpectValues(centroid, {0.5f, 1, 1.5f}, 1e-5f);
  float tensor[6];
  const float density = 1;
  SOL_INERTIA_TENSOR_DRIVER(box.data(), &density, &order, tensor);
  const float V = a * b * c;
  // These are the integrals of x^2, y^2 and z^2: 2, 8 and 18 for sides 1, 2 and 3. The diagonal
  // adds the two other axes, so the first entry is 26, and the xy product is -6 * 1 * 2 / 4 = -3.
  const float xx = V * a * a / 3, yy = V * b * b / 3, zz = V * c * c / 3;
  ExpectValues(tensor, {yy + zz, -V * a * b / 4, -V * a * c / 4, xx + zz, -V * b * c / 4, xx + yy}, 1e-3f);
}

// With m = 0 the integrators must still write their output, so each call starts from -7 and has to
// bring it to 0.
TEST(Integrators, NoPiecesGiveZero) {
  const int32_t m = 0, n = 1, order = 4, close = 0, field = 1;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, tol = 0.005f;
  float v = -7;
  int32_t status = -7;
  SOL_INTEGRATE(BoxSolid(1, 2, 3).data(), CB_SOL_VOLUME, &order, &m, &n, &v, &status);
  EXPECT_EQ(v, 0);
  v = -7;
  const auto line = StraightCubic({0, 0, 0}, {2, 0, 0});
  INTEGRAL_CURVE_DRIVER(line.data(), CB_CRV_MOMENTS, &order, &m, &close, &n, &field, identity, &v);
  EXPECT_EQ(v, 0);
  v = -7;
  const auto face = f7test::BilinearPatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  INTEGRAL_SURFACE_DRIVER(face.data(), CB_SRF_VOLUME, &order, &m, &n, &field, identity, &tol, &v, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v, 0);
}

TEST(MassPostProcessing, DivideAndPack) {
  const float a[3] = {2, 4, 6};
  float b[3] = {-7, -7, -7};
  const int32_t three = 3;
  // A divisor of 0 or below is refused with -1 and b keeps its values. The list moments above show
  // the same outcome for volumes of 0 and -1.
  for (float s : {0.0f, -1.0f}) {
    EXPECT_EQ(VEC_DIVIDE_N(a, &s, &three, b), -1);
    EXPECT_EQ(b[0], -7);
  }
  const float two = 2, nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(VEC_DIVIDE_N(a, &two, &three, b), 0);
  ExpectValues(b, {1, 2, 3}, 0);
  // NaN is not refused: the call reports 0 and the quotients are NaN, so a return of 0 does not
  // promise finite results.
  EXPECT_EQ(VEC_DIVIDE_N(a, &nan, &three, b), 0);
  EXPECT_TRUE(std::isnan(b[0]));

  const float six[6] = {1, 2, 3, 4, 5, 6}, density = 2;
  float t[6];
  INERTIA_TENSOR_PACK(six, &density, t);
  // The first three inputs are the products and the last three the diagonal sums. With density 2
  // the diagonal is 2 * 4, 2 * 5, 2 * 6 in slots 1, 4 and 6, and the negated products -2 * 1, -2 *
  // 2, -2 * 3 fill slots 2, 3 and 5.
  ExpectValues(t, {8, -2, -4, 10, -6, 12}, 0);

  // Axial 2 pi d q1 into the slot of axis i, transverse pi d q2 into the other
  // two, products 0.
  const int axial[3] = {0, 3, 5};
  const float q[2] = {1, 10};
  for (int32_t i = 1; i <= 3; ++i) {
    float r[6] = {-7, -7, -7, -7, -7, -7};
    REVOLVED_MOMENT_TERMS(q, &density, &i, r);
    for (int k : {1, 2, 4}) EXPECT_EQ(r[k], 0) << i << " " << k;
    // Density 2 makes the axial entry 2 pi * 2 * 1 = 4 pi and the transverse ones pi * 2 * 10 = 20
    // pi. The differing q values would expose a swapped slot.
    for (int k : {0, 3, 5}) EXPECT_NEAR(r[k], k == axial[i - 1] ? 4 * kPi : 20 * kPi, 1e-4) << i << " " << k;
  }
}

} // namespace
