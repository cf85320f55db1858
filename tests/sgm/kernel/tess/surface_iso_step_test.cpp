// Stepping along iso-parameter lines of a surface: the single-precision
// entries, the store-backed main entry and the equal steps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::GeometryBlob;

// On the closed cylinder the running parameter goes once round from 0 to 1, so a parameter
// difference times this factor is an angle in radians.
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// One run of an entry: its points (3 each), tangents and parameters.
struct Iso {
  // The order of these vectors matters: members are initialised as declared, so points is already
  // filled when tangents copies it. The value 7 marks words that no entry has written.
  std::vector<float> points, tangents, params;
  int32_t count = -1;
  explicit Iso(int32_t capacity) : points(3 * capacity + 3, 7.0f), tangents(points), params(capacity + 1, 7.0f) {}
};

// Entry 2, 3 or 4 on the line; the outputs it does not fill stay 7.
Iso Step(int32_t entry, const GeometryBlob& s, int32_t direction, float fixed, float t0, float t1, float tol,
         int32_t capacity = 2000) {
  Iso r(capacity);
  // Entry 2 returns points with tangents, entry 3 parameters alone, entry 4 points with
  // parameters. Another entry number calls nothing and leaves count at -1.
  if (entry == 2)
    SRF_TESS_ISO_2(&direction, &fixed, &t0, &t1, &tol, s.data(), &capacity, r.points.data(), r.tangents.data(),
                   &r.count);
  if (entry == 3) SRF_TESS_ISO_3(&direction, &fixed, &t0, &t1, &tol, s.data(), &capacity, r.params.data(), &r.count);
  if (entry == 4)
    SRF_TESS_ISO_4(&direction, &fixed, &t0, &t1, &tol, s.data(), &capacity, r.points.data(), r.params.data(),
                   &r.count);
  return r;
}

TEST(SrfTessIso, TooLittleRoomOrABackwardRangeGivesNothing) {
  const GeometryBlob s = f7test::StretchedPatch();
  for (int32_t entry : {2, 3, 4}) {
    SCOPED_TRACE(entry);
    const Iso small = Step(entry, s, 1, 0.3f, 0, 1, 0.01f, 1);
    EXPECT_EQ(small.count, 0);
    EXPECT_EQ(small.points[0], 7.0f);
    EXPECT_EQ(small.params[0], 7.0f);
    // The default capacity of 2000 leaves plenty of room here, so the zero count comes from the
    // range running from 0.6 back to 0.2.
    EXPECT_EQ(Step(entry, s, 1, 0.3f, 0.6f, 0.2f, 0.01f).count, 0);
  }
}

TEST(SrfTessIso, AnEmptyRangeGivesItsOnePoint) {
  const GeometryBlob s = f7test::StretchedPatch();
  for (int32_t entry : {2, 3, 4}) {
    SCOPED_TRACE(entry);
    const Iso r = Step(entry, s, 2, 0.4f, 0.5f, 0.5f, 0.01f);
    ASSERT_EQ(r.count, 1);
    if (entry != 3) {
      // Direction 2 runs u along a fixed v: u = 0.5 gives x = 0.5 + 0.25 / 2 = 0.625, and y is the
      // fixed 0.4.
      EXPECT_NEAR(r.points[0], 0.5f + 0.125f, 1e-6f);
      EXPECT_NEAR(r.points[1], 0.4f, 1e-6f);
    }
    if (entry != 2) {
      EXPECT_EQ(r.params[0], 0.5f);
    }
  }
}

TEST(SrfTessIso, AStraightLineKeepsItsEndsOnly) {
  // x = u + u^2 / 2 bends the parameter but not the lines.
  const GeometryBlob s = f7test::StretchedPatch();
  // Direction 1 holds u, so u = 0.3 puts the line at x = 0.3 + 0.09 / 2 = 0.345 and it ends at v =
  // 1. Direction 2 holds v = 0.25 and ends at u = 1, where x = 1 + 1 / 2 = 1.5.
  struct Case {
    int32_t direction;
    float fixed, end[3], tangent[3];
  } cases[] = {{1, 0.3f, {0.345f, 1, 0}, {0, 1, 0}}, {2, 0.25f, {1.5f, 0.25f, 0}, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    const Iso r = Step(2, s, c.direction, c.fixed, 0, 1, 0.001f);
    ASSERT_EQ(r.count, 2);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(r.points[3 + k], c.end[k], 1e-6f);
      EXPECT_NEAR(r.tangents[k], c.tangent[k], 1e-6f);
      // Along u the derivative of x is 1 + u, which reaches 2 at the far end, so expecting 1 there
      // also checks that the tangent is scaled to unit length.
      EXPECT_NEAR(r.tangents[3 + k], c.tangent[k], 1e-6f);
    }
    const Iso p = Step(4, s, c.direction, c.fixed, 0, 1, 0.001f);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.params[0], 0.0f);
    EXPECT_EQ(p.params[1], 1.0f);
  }
}

TEST(SrfTessIso, ChordsOfACircleStayWithinTheTolerance) {
  const GeometryBlob s = f7test::ClosedCylinder();
  const float tol = 0.002f;
  const Iso r = Step(4, s, 2, 0.5f, 0, 1, tol);
  ASSERT_GT(r.count, 10);
  EXPECT_EQ(r.params[0], 0.0f);
  EXPECT_EQ(r.params[r.count - 1], 1.0f);
  // Entry 3 has no points to return but must choose the same steps as entry 4, so the parameters
  // are compared exactly and not within a tolerance.
  const Iso p = Step(3, s, 2, 0.5f, 0, 1, tol);
  ASSERT_EQ(p.count, r.count);
  for (int32_t i = 0; i < r.count; ++i) {
    EXPECT_EQ(p.params[i], r.params[i]);
    EXPECT_NEAR(std::hypot(r.points[3 * i], r.points[3 * i + 1]), 1.0f, 1e-5f);
    EXPECT_NEAR(r.points[3 * i + 2], 1.0f, 1e-6f);
  }
  for (int32_t i = 0; i + 1 < r.count; ++i) {
    // The sag check below needs this order: a repeated parameter would span no angle and pass with
    // a sag of zero.
    ASSERT_LT(r.params[i], r.params[i + 1]);
    // The sag of a chord of the unit circle over the angle it spans.
    const float half = (r.params[i + 1] - r.params[i]) * kTwoPi / 2;
    // The bound is 1.25 * 0.002 = 0.0025, which allows a half angle of about 0.0707 rad. A chord
    // may then span about 0.1415 rad, so the full turn takes at least 45 chords.
    EXPECT_LE(1 - std::cos(half), 1.25f * tol) << i;
  }
}

TEST(SrfTessIso, DroppedPointsKeepTheMergedChordWithinTheTolerance) {
  // A gentle arc of radius 100 over 0.02 rad: each point lies close to the
  // line through its neighbours, but the whole arc sags 0.005 from its chord.
  GeometryBlob wide = GeometryBlob::Surface(1014, {100.0f}).Range(0, 0, 0.02f).Range(1, 0, 1);
  // With this tolerance a chord may sag 0.0025, which on radius 100 is a half angle of about
  // 0.00707 rad. The whole arc has a half angle of 0.01 rad, so the two ends alone are not enough
  // and at least one inner point must survive.
  const float tol = 0.002f;
  const Iso r = Step(4, wide, 2, 0.5f, 0, 1, tol);
  ASSERT_GT(r.count, 2);
  for (int32_t i = 0; i + 1 < r.count; ++i) {
    const float half = (r.params[i + 1] - r.params[i]) * 0.02f / 2;
    // The cosine is taken in double because it differs from 1 by only some 1e-5 here, and the
    // factor 100 would enlarge the rounding of a float result.
    EXPECT_LE(100 * (1 - std::cos(double(half))), 1.25 * tol) << i;
  }
}

TEST(SrfTessIso, ToleranceZeroStepsAsTheSmallestAndANegativeOneDropsNothing) {
  const GeometryBlob cyl = f7test::ClosedCylinder();
  // Both runs cover a quarter turn, where the curve needs its points, so dropping or not dropping
  // makes no difference and the parameters must agree exactly.
  const Iso zero = Step(3, cyl, 2, 0.5f, 0, 0.25f, 0);
  const Iso floor = Step(3, cyl, 2, 0.5f, 0, 0.25f, -1e-5f);
  ASSERT_GT(zero.count, 20);
  ASSERT_EQ(zero.count, floor.count);
  for (int32_t i = 0; i < zero.count; ++i) EXPECT_EQ(zero.params[i], floor.params[i]);
  // On a straight line every point between the ends stays.
  const GeometryBlob flat = f7test::StretchedPatch();
  EXPECT_EQ(Step(2, flat, 1, 0.3f, 0, 1, 0.01f).count, 2);
  // The size of the tolerance is the same as in the line above and only the sign differs, so the
  // extra points are those that the positive tolerance drops.
  EXPECT_GT(Step(2, flat, 1, 0.3f, 0, 1, -0.01f).count, 3);
}

TEST(SrfTessIso, TangentsAreUnitAlongTheRunningParameter) {
  const GeometryBlob s = f7test::ClosedCylinder();
  const Iso r = Step(2, s, 2, 0.5f, 0.1f, 0.4f, 0.001f);
  ASSERT_GT(r.count, 3);
  // The circle has radius 1, so (-y, x, 0) already has length 1 and comparing components checks
  // direction and length together.
  for (int32_t i = 0; i < r.count; ++i) {
    const float* P = &r.points[3 * i];
    const float* T = &r.tangents[3 * i];
    // Counterclockwise round z: (-y, x, 0).
    EXPECT_NEAR(T[0], -P[1], 1e-5f);
    EXPECT_NEAR(T[1], P[0], 1e-5f);
    EXPECT_NEAR(T[2], 0, 1e-6f);
  }
}

TEST(SrfTessIso, TheMainEntryWalksInDoublePrecision) {
  const GeometryBlob s = f7test::ClosedCylinder();
  const int32_t direction = 2, capacity = 500;
  const float fixed = 0.5f, t0 = 0, t1 = 1, tol = 0.002f;
  std::vector<float> points(3 * capacity);
  int32_t count = -1;
  SRF_TESS_ISO(&direction, &fixed, &t0, &t1, &tol, s.data(), &capacity, points.data(), &count);
  ASSERT_GT(count, 10);
  EXPECT_NEAR(points[0], 1, 1e-6f);
  EXPECT_NEAR(points[1], 0, 1e-6f);
  // The last point lies a full turn after the first and so comes back to (1, 0). Index 3 * count -
  // 3 is the x of that point.
  EXPECT_NEAR(points[3 * count - 3], 1, 1e-5f);
  EXPECT_NEAR(points[3 * count - 2], 0, 1e-5f);
  // With room for one point it gives the start alone.
  const int32_t one = 1;
  // Entries 2, 3 and 4 return a count of 0 for the same capacity, so this result must not be
  // carried over to them.
  SRF_TESS_ISO(&direction, &fixed, &t0, &t1, &tol, s.data(), &one, points.data(), &count);
  EXPECT_EQ(count, 1);
}

TEST(SrfTessIso, EqualStepsEndAtTheLastStepNotAtT1) {
  const GeometryBlob s = f7test::ClosedCylinder();
  const int32_t direction = 2, two = 2;
  const float fixed = 0.25f, t0 = 0.1f, t1 = 0.7f;
  // There is room for three points although two are asked for, so the third shows a write past the
  // end.
  std::vector<float> points(9, 7.0f);
  SRF_TESS_ISO_5(&direction, &fixed, &t0, &t1, s.data(), &two, points.data());
  for (int i = 0; i < 2; ++i) {
    // The last parameter is built as t0 + (t1 - t0), whose float rounding may differ from t1 in
    // the last bit. The points are compared exactly, so passing t1 itself could break the test.
    float u = i == 0 ? t0 : t0 + (t1 - t0), v = fixed, P[3];
    ASSERT_TRUE(SgmSurfacePointFloat(s.data(), u, v, P));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(points[3 * i + k], P[k]);
  }
  EXPECT_EQ(points[6], 7.0f);
  // A count of 1 writes nothing.
  const int32_t one = 1;
  std::vector<float> none(3, 7.0f);
  SRF_TESS_ISO_5(&direction, &fixed, &t0, &t1, s.data(), &one, none.data());
  EXPECT_EQ(none[0], 7.0f);
}

} // namespace
