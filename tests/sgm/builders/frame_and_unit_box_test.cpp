/*
 * Pins down how three axes and an origin become a 3 by 4 row-major matrix, and how parameter
 * points, tangents and trim segments are rescaled from a box to the unit square. The routines
 * write back into the arrays they are given, so the tests pass mutable copies and compare those
 * afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "sgm/builders/builders.h"

namespace {

using V3 = std::array<float, 3>;

struct FrameCase {
  const char* name;
  V3 x, y, z;
  int32_t status;
};

TEST(FrameFromAxes, StatusFromZeroAxesAndProductsOfEitherSign) {
  // The status follows the size of the product of two axes, not its sign: x and y at 45 degrees
  // give about 0.71, at 174 degrees about -0.995, and both report 1. A left-handed but orthogonal
  // triple passes.
  const FrameCase cases[] = {
      {"orthogonal", {2, 0, 0}, {0, 3, 0}, {0, 0, 1}, 0},
      {"left-handed", {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 0},
      {"45 degrees", {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, 1},
      {"174 degrees", {1, 0, 0}, {-1, 0.1f, 0}, {0, 0, 1}, 1},
      {"zero x axis", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1},
  };
  const float origin[3] = {4, 5, 6};
  for (const auto& c : cases) {
    // Copies are needed because the call may normalise the axes in place; the matrix columns are
    // compared with the axes as the call left them.
    V3 x = c.x, y = c.y, z = c.z;
    float m[12];
    int32_t status = 9;
    GEO_FRAME_FROM_AXES(origin, x.data(), y.data(), z.data(), m, &status);
    EXPECT_EQ(status, c.status) << c.name;
    for (float w : m) EXPECT_TRUE(std::isfinite(w)) << c.name;
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(m[4 * r], x[r]);
      EXPECT_EQ(m[4 * r + 1], y[r]);
      EXPECT_EQ(m[4 * r + 2], z[r]);
      EXPECT_EQ(m[4 * r + 3], origin[r]);
    }
  }
}

TEST(FrameFromAxes, AxesAreNormalisedInPlaceOnlyWhenOffByMoreThanTheTolerance) {
  const float origin[3] = {0, 0, 0};
  // The length of z is off by 0.00009 here and by 0.0002 in the second call, so the tolerance lies
  // between the two.
  V3 x = {2, 0, 0}, y = {0, 3, 0}, z = {0, 0, 1.00009f};
  float m[12];
  int32_t status = 9;
  GEO_FRAME_FROM_AXES(origin, x.data(), y.data(), z.data(), m, &status);
  EXPECT_EQ(x, (V3{1, 0, 0}));
  EXPECT_EQ(y, (V3{0, 1, 0}));
  EXPECT_EQ(z[2], 1.00009f);
  z = {0, 0, 1.0002f};
  GEO_FRAME_FROM_AXES(origin, x.data(), y.data(), z.data(), m, &status);
  EXPECT_FLOAT_EQ(z[2], 1.0f);
  // A zero axis stays as given.
  V3 zero = {0, 0, 0};
  GEO_FRAME_FROM_AXES(origin, zero.data(), y.data(), z.data(), m, &status);
  EXPECT_EQ(zero, (V3{0, 0, 0}));
}

TEST(UnitBox, PointsTangentsAndSegmentsMapIntoTheUnitSquare) {
  const float box[4] = {2, 4, 0, 10};
  // Points are shifted and scaled, (3 - 2) / 2 = 0.5, while tangents are divided by the box
  // extents alone, 10 / 10 = 1. The third component of each stays as it was.
  float points[6] = {3, 5, 7, 2, 10, -1}, tangents[6] = {2, 10, 1, 0, 0, 3};
  const int32_t two = 2;
  UV_PTS_TO_UNIT_BOX(box, &two, points, tangents);
  EXPECT_EQ((std::array<float, 6>{points[0], points[1], points[2], points[3], points[4], points[5]}),
            (std::array<float, 6>{0.5f, 0.5f, 7, 0, 1, -1}));
  EXPECT_EQ(tangents[0], 1);
  EXPECT_EQ(tangents[1], 1);
  EXPECT_EQ(tangents[2], 1);
  EXPECT_EQ(tangents[5], 3);

  // u0 u1 du0 du1 v0 v1 dv0 dv1 umin umax vmin vmax
  float seg[12] = {2, 4, 2, -4, 0, 10, 10, 5, 2, 4, 0, 10};
  const int32_t one = 1;
  TRIM_SEGS_TO_UNIT_BOX(&one, seg, box);
  const float want[12] = {0, 1, 1, -2, 0, 1, 1, 0.5f, 0, 1, 0, 1};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(seg[i], want[i]) << i;

  // The v range has no width, yet the result is still 0 to 1, since the box is overwritten and not
  // scaled.
  float any[4] = {-3, 8, 2, 2};
  UV_BOX_SET_UNIT(nullptr, any);
  EXPECT_EQ((std::array<float, 4>{any[0], any[1], any[2], any[3]}), (std::array<float, 4>{0, 1, 0, 1}));
}

} // namespace
