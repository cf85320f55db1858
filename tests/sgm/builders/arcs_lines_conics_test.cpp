// Arc angles and radius, the arc-from-angles frame, the straight line, and
// the conic's classification, standard position and stored parameters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Builds an arc in the plane z = 0.5 without a transform. The blob starts at -7, so words that
// were not written stand out.
std::vector<int32_t> Arc(std::array<float, 2> centre, std::array<float, 2> start, std::array<float, 2> end) {
  std::vector<int32_t> blob(27, -7);
  const float z = 0.5f;
  const int32_t none = 0, company = 9;
  GEO_BUILD_ARC(&z, centre.data(), start.data(), end.data(), &none, nullptr, &company, blob.data());
  return blob;
}

float W(const std::vector<int32_t>& b, int32_t i) { return BlobReal(b.data(), i); }

TEST(ArcBuild, AnglesRunCounterclockwise) {
  struct Case {
    const char* name;
    std::array<float, 2> centre, start, end;
    float radius, s, e;
  } cases[] = {
      {"quarter turns clockwise become three", {0, 0}, {1, 0}, {0, -1}, 1, 0, float(3 * M_PI / 2)},
      {"same direction is a full circle", {1, 1}, {3, 1}, {3, 1.00001f}, 2, 0, kTwoPi},
      {"end distance changes only the end angle", {0, 0}, {2, 0}, {0, 5}, 2, 0, float(M_PI / 2)},
      {"start below the axis starts near 2 pi", {0, 0}, {1, -0.1f}, {1, 0.1f}, std::hypot(1.0f, 0.1f),
       std::atan2(-0.1f, 1.0f) + kTwoPi, std::atan2(0.1f, 1.0f) + kTwoPi},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> b = Arc(c.centre, c.start, c.end);
    EXPECT_EQ(b[0], 104) << c.name;
    EXPECT_EQ(b[1], 27) << c.name;
    EXPECT_EQ(b[2], 9) << c.name;
    EXPECT_FLOAT_EQ(W(b, 21), 0.5f) << c.name;
    EXPECT_FLOAT_EQ(W(b, 22), c.centre[0]) << c.name;
    EXPECT_FLOAT_EQ(W(b, 24), c.radius) << c.name;
    EXPECT_NEAR(W(b, 25), c.s, 1e-6) << c.name;
    EXPECT_NEAR(W(b, 26), c.e, 1e-5) << c.name;
  }
}

TEST(ArcFromAngles, AxesThatGiveNoFrameWriteNothing) {
  // The axes are 45 degrees apart, not perpendicular, so no frame can be made from them and the
  // build stops before its first write.
  float a1[3] = {1, 0, 0}, a2[3] = {1, 1, 0};
  const float centre[3] = {0, 0, 0}, s = 0, e = 1, r = 1;
  const int32_t none = 0;
  std::vector<int32_t> blob(27, -7);
  int32_t status = 0;
  GEO_BUILD_ARC_FROM_ANGLES(a1, a2, centre, &s, &e, &r, &none, nullptr, blob.data(), &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(blob, std::vector<int32_t>(27, -7));
}

TEST(ArcFromAngles, FrameAxesNormalisedAndTransformComposedAfterIt) {
  // Length 2 on purpose: the checks below read these same arrays to see that the builder
  // normalised them in place.
  float a1[3] = {0, 2, 0}, a2[3] = {-2, 0, 0};
  const float centre[3] = {1, 2, 3}, s = float(-M_PI / 2), e = float(M_PI / 2), r = 3;
  // Shift by (10, 0, 0) after the frame.
  const float shift[12] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0};
  const int32_t placed = 1;
  std::vector<int32_t> blob(27, -7);
  int32_t status = -1;
  GEO_BUILD_ARC_FROM_ANGLES(a1, a2, centre, &s, &e, &r, &placed, shift, blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ((std::array<float, 3>{a1[0], a1[1], a1[2]}), (std::array<float, 3>{0, 1, 0}));
  EXPECT_EQ((std::array<float, 3>{a2[0], a2[1], a2[2]}), (std::array<float, 3>{-1, 0, 0}));
  EXPECT_EQ(blob[2], 22058);
  EXPECT_EQ(blob[3], 1);
  // Columns x = axis1, y = axis2, z = their cross product, origin shifted.
  const float want[12] = {0, -1, 0, 11, 1, 0, 0, 2, 0, 0, 1, 3};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(W(blob, 6 + i), want[i]) << i;
  EXPECT_FLOAT_EQ(W(blob, 24), 3);
  EXPECT_NEAR(W(blob, 25), 3 * M_PI / 2, 1e-6);
  // The start of -pi/2 is stored as 3 pi/2, and the end moves by the same 2 pi, so the arc still
  // sweeps pi.
  EXPECT_NEAR(W(blob, 26), 3 * M_PI / 2 + M_PI, 1e-5);
}

TEST(StraightLineBuild, CopiesBothEnds) {
  // Both ends are the same point on purpose: a line of no length is built like any other.
  const float a[3] = {1, 2, 3}, b[3] = {1, 2, 3};
  const int32_t none = 0, company = 4;
  std::vector<int32_t> blob(27, -7);
  GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, blob.data());
  EXPECT_EQ(blob[0], 106);
  EXPECT_EQ(blob[1], 27);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(W(blob, 21 + i), a[i]);
    EXPECT_EQ(W(blob, 24 + i), b[i]);
  }
}

// def must stay the first member, because BuildConic fills the struct by position and leaves the
// others at their defaults. The blob has room for 33 words, the length a parabola needs; ellipses
// take 31 and hyperbolas 32.
struct Conic {
  std::array<float, 11> def;
  std::vector<int32_t> blob = std::vector<int32_t>(33, -7);
  int32_t status = -1;
};

// The definition holds the six coefficients of A x^2 + B xy + C y^2 + D x + E y + F = 0, then z,
// then the x and y of the start and of the end. The builder works on the copy inside the returned
// struct.
Conic BuildConic(std::array<float, 11> def) {
  Conic c{def};
  const int32_t none = 0, company = 0;
  GEO_BUILD_CONIC(c.def.data(), &none, nullptr, &company, c.blob.data(), &c.status);
  return c;
}

TEST(ConicBuild, UnitCircleIsAFullEllipse) {
  // x^2 + y^2 - 1 = 0 at z = 2. Start and end are both (1, 0), and equal ends mean the whole
  // ellipse, hence the parameters 0 to 2 pi.
  const Conic c = BuildConic({1, 0, 1, 0, 0, -1, 2, 1, 0, 1, 0});
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.blob[21], 1);
  EXPECT_EQ(c.blob[1], 31);
  const float want[] = {2, 1, 1, 0, kTwoPi, 0, 0, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(W(c.blob, 22 + i), want[i]) << 22 + i;
}

TEST(ConicBuild, FailuresLeaveWordOneUnset) {
  struct Case {
    const char* name;
    std::array<float, 11> def;
  } cases[] = {
      {"imaginary ellipse", {1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}},
      {"degenerate: a pair of lines", {1, 0, -1, 0, 0, 0, 0, 1, 1, 1, -1}},
      {"no conic at all", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    const Conic c = BuildConic(k.def);
    EXPECT_EQ(c.status, 1) << k.name;
    EXPECT_EQ(c.blob[0], 107) << k.name;
    EXPECT_EQ(c.blob[1], 0) << k.name;
  }
}

TEST(ConicBuild, HyperbolaAxisFlagFollowsTheTransverseAxis) {
  struct Case {
    std::array<float, 11> def;
    // x^2 - y^2 = 1 opens along x and stores -1, while y^2 - x^2 = 1 opens along y and stores 1.
    // The second case is the first with x and y exchanged, ends included, so the parameters agree.
    float flag;
  } cases[] = {{{1, 0, -1, 0, 0, -1, 0, 1, 0, 2, std::sqrt(3.0f)}, -1.0f},
               {{-1, 0, 1, 0, 0, -1, 0, 0, 1, std::sqrt(3.0f), 2}, 1.0f}};
  for (const Case& k : cases) {
    const Conic c = BuildConic(k.def);
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.blob[21], 2);
    EXPECT_EQ(c.blob[1], 32);
    EXPECT_FLOAT_EQ(W(c.blob, 23), 1);
    EXPECT_FLOAT_EQ(W(c.blob, 24), 1);
    EXPECT_EQ(W(c.blob, 31), k.flag);
    // Ends at (1, 0) and (2, sqrt 3) on the x branch: parameters 0 and pi/3.
    EXPECT_NEAR(W(c.blob, 25), 0, 1e-6);
    // The branch is x = 1 / cos t, y = tan t, and t = pi/3 gives (2, sqrt 3).
    EXPECT_NEAR(W(c.blob, 26), M_PI / 3, 1e-6);
  }
}

TEST(ConicBuild, HyperbolaEndOnTheOtherBranchLiesHalfATurnOn) {
  // The end (-1, 0) lies on the left branch, where 1 / cos t = -1 gives t = pi.
  const Conic c = BuildConic({1, 0, -1, 0, 0, -1, 0, 1, 0, -1, 0});
  ASSERT_EQ(c.status, 0);
  EXPECT_NEAR(W(c.blob, 26), M_PI, 1e-6);
}

TEST(ConicBuild, ParabolaRunsOverTheEndsXCoordinates) {
  // -x^2 + y = 0 is y = x^2, running from (-1, 1) to (2, 4). The stored range is therefore -1 to
  // 2.
  const Conic c = BuildConic({-1, 0, 0, 0, 1, 0, 0, -1, 1, 2, 4});
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.blob[21], 3);
  EXPECT_EQ(c.blob[1], 33);
  const float want[] = {-1, 2, 0, 1, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(W(c.blob, 23 + i), want[i]) << 23 + i;
}

TEST(ConicParams, CoefficientsDividedByFOnlyWhenFIsNotZero) {
  struct Case {
    std::array<float, 6> in, out;
  } cases[] = {{{2, 0, 2, 0, 0, -4}, {0.5f, 0, 0.5f, 0, 0, -1}}, {{-2, 0, 0, 0, 3, 0}, {-2, 0, 0, 0, 3, 0}}};
  for (const Case& k : cases) {
    std::array<float, 11> def = {};
    std::copy(k.in.begin(), k.in.end(), def.begin());
    def[7] = def[9] = 1;
    float standard[11], x0, y0, theta;
    int32_t kind = -1, status = -1;
    CONIC_PARAMS(def.data(), &kind, standard, &x0, &y0, &theta, &status);
    // The result is read from def itself, since CONIC_PARAMS changes its input in place.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(def[i], k.out[i]) << i;
  }
}

TEST(ConicParams, EqualSquaresWithAMixedTermTurnAQuarterOfPi) {
  for (float b : {1.0f, -1.0f}) {
    // With A = C the usual angle from B / (A - C) would divide by zero, so the turn is pi/4 for
    // either sign of B. That turn removes the mixed term, as standard[1] shows.
    std::array<float, 11> def = {2, b, 2, 0, 0, -1, 0, 1, 0, 1, 0};
    float standard[11], x0, y0, theta;
    int32_t kind = -1, status = -1;
    CONIC_PARAMS(def.data(), &kind, standard, &x0, &y0, &theta, &status);
    EXPECT_EQ(status, 0) << b;
    EXPECT_EQ(kind, 1) << b;
    EXPECT_FLOAT_EQ(theta, float(M_PI / 4)) << b;
    EXPECT_EQ(standard[1], 0) << b;
    // The start (1, 0) rotated by -pi/4.
    EXPECT_NEAR(standard[7], std::sqrt(0.5), 1e-6) << b;
    EXPECT_NEAR(standard[8], -std::sqrt(0.5), 1e-6) << b;
  }
}

TEST(ConicParams, CentreMovesTheEnds) {
  // (x - 2)^2 + (y + 1)^2 = 1.
  std::array<float, 11> def = {1, 0, 1, -4, 2, 4, 0, 3, -1, 2, 0};
  float standard[11], x0, y0, theta;
  int32_t kind = -1, status = -1;
  CONIC_PARAMS(def.data(), &kind, standard, &x0, &y0, &theta, &status);
  ASSERT_EQ(status, 0);
  EXPECT_FLOAT_EQ(x0, 2);
  EXPECT_FLOAT_EQ(y0, -1);
  // Moving the centre to the origin leaves the constant term -1, and the earlier division by 4
  // makes it -0.25. The ends move along with the centre: (3, -1) becomes (1, 0), and (2, 0)
  // becomes (0, 1).
  EXPECT_FLOAT_EQ(standard[5], -0.25f); // divided by |F| = 4 first
  EXPECT_FLOAT_EQ(standard[7], 1);
  EXPECT_FLOAT_EQ(standard[8], 0);
  EXPECT_FLOAT_EQ(standard[9], 0);
  EXPECT_FLOAT_EQ(standard[10], 1);
}

} // namespace
