// Moving along a curve by arc length; straight and planar curves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;

// x from 0 to 10 at constant speed.
GeometryBlob TenLong() { return f7test::Segment({0, 0, 0}, {10, 0, 0}); }

// Each result starts at -9, so a test can see which of them a call left unwritten.
struct Move {
  float point[3] = {-9, -9, -9};
  float result = -9, residual = -9;
  int32_t iterations = -9, status = -9;
  // The caller supplies the total length; the default of 10 matches TenLong, and other values let
  // a test spoil the first estimate.
  void Run(const GeometryBlob& c, float us, int32_t direction, float ds, float totl = 10, int32_t max = 20,
           float eps = 1e-4f) {
    MOV_ON_CRV(c.data(), &us, &direction, &ds, &totl, &max, &eps, point, &result, &residual, &iterations, &status);
  }
};

// Direction 1 moves forward and 0 back. A move that runs off the curve stops at its end and
// returns the distance left over: from 0.9, one unit is covered and one of the two remains, with
// status -1.
TEST(MoveOnCurve, ArcLengthAlongAStraightLine) {
  const GeometryBlob line = TenLong();
  struct Case {
    const char* name;
    float us;
    int32_t direction;
    float ds;
    float result, residual;
    int32_t status;
  } cases[] = {
      {"three forward from 0.2", 0.2f, 1, 3, 0.5f, 0, 0},
      {"three back from 0.8", 0.8f, 0, 3, 0.5f, 0, 0},
      {"past the end forward", 0.9f, 1, 2, 1, 1, -1},
      {"back from the start", 0, 0, 2.5f, 0, 2.5f, -1},
      {"no distance", 0.3f, 1, 0, 0.3f, 0, 0},
  };
  for (const Case& c : cases) {
    Move m;
    m.Run(line, c.us, c.direction, c.ds);
    EXPECT_EQ(m.status, c.status) << c.name;
    EXPECT_NEAR(m.result, c.result, 1e-4f) << c.name;
    EXPECT_NEAR(m.residual, c.residual, 1e-4f) << c.name;
    // x is 10 times the parameter on this line, so the point can be checked from the expected
    // result.
    EXPECT_NEAR(m.point[0], 10 * c.result, 1e-3f) << c.name;
    EXPECT_EQ(m.point[1], 0) << c.name;
  }
}

TEST(MoveOnCurve, NoLengthWritesOnlyTheStatus) {
  Move m;
  m.Run(TenLong(), 0.2f, 1, 3, 0);
  EXPECT_EQ(m.status, 3);
  EXPECT_EQ(m.result, -9);
  EXPECT_EQ(m.residual, -9);
  EXPECT_EQ(m.iterations, -9);
  EXPECT_EQ(m.point[0], -9);
}

TEST(MoveOnCurve, NoIterationsReportTheFirstEstimate) {
  Move m;
  testing::internal::CaptureStdout();
  // A length of 12 in place of 10 makes the estimate 0.2 + 3 / 12 = 0.45, short of the true 0.5.
  // With no iterations allowed, that estimate is returned with status 1 and a printed report,
  // which is captured for comparison.
  m.Run(TenLong(), 0.2f, 1, 3, 12, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(m.status, 1);
  EXPECT_FLOAT_EQ(m.result, 0.2f + 3.0f / 12);
  EXPECT_EQ(out, " FAILURE IN MOV_ON_CRV: US =   0.20000, DS =      3.00000\n"
                 " TOTL =     12.00000, EPS =      0.00010\n"
                 " F =      0.00000, FU =      0.00000\n");
}

TEST(MoveOnCurve, NewtonOnAnUnevenCurve) {
  // Speed grows along the curve: the first estimate from TOTL is off.
  const GeometryBlob c = f7test::HermiteCubic({0, 0, 0}, {10, 0, 0}, {1, 0, 0}, {19, 0, 0});
  // Here x = 9t^2 + t. The first estimate, 4 / 10 = 0.4, reaches only x = 1.84, while x = 4 needs
  // t of about 0.613, so the move has to iterate.
  Move m;
  m.Run(c, 0, 1, 4);
  ASSERT_EQ(m.status, 0);
  EXPECT_NEAR(m.point[0], 4, 1e-3f);
  EXPECT_GT(m.iterations, 1);
}

TEST(StraightPlanarTest, LineArcAndSpaceCurve) {
  float plane[4] = {7, 7, 7, 7};
  int32_t straight = -1, planar = -1;
  const GeometryBlob line = f7test::Segment({1, 2, 3}, {4, -1, 5});
  CRV_STRAIGHT_PLANAR_TEST(line.data(), &straight, &planar, plane);
  EXPECT_EQ(straight, 1);
  EXPECT_EQ(planar, 1);
  EXPECT_EQ(plane[0], 7) << "a straight curve leaves the plane alone";

  std::vector<int32_t> arc(27);
  // A quarter of the unit circle at height 2, from the x axis to the y axis.
  const float z = 2, centre[2] = {0, 0}, start[2] = {1, 0}, end[2] = {0, 1};
  const int32_t none = 0, company = 0;
  GEO_BUILD_ARC(&z, centre, start, end, &none, nullptr, &company, arc.data());
  CRV_STRAIGHT_PLANAR_TEST(arc.data(), &straight, &planar, plane);
  EXPECT_EQ(straight, 0);
  EXPECT_EQ(planar, 1);
  EXPECT_NEAR(plane[0], 0, 1e-5f);
  EXPECT_NEAR(plane[1], 0, 1e-5f);
  EXPECT_NEAR(plane[2], 1, 1e-5f) << "counterclockwise: d x w points up";
  // The plane satisfies normal . point + plane[3] = 0, so height 2 gives -2.
  EXPECT_NEAR(plane[3], -2, 1e-5f);

  // The end tangents point along x and z while the chord is (1, 1, 1); no single plane holds all
  // three.
  const GeometryBlob twisted = f7test::HermiteCubic({0, 0, 0}, {1, 1, 1}, {3, 0, 0}, {0, 0, 3});
  CRV_STRAIGHT_PLANAR_TEST(twisted.data(), &straight, &planar, plane);
  EXPECT_EQ(straight, 0);
  EXPECT_EQ(planar, 0);
}

} // namespace
