// Seeds and branches of intersection curve tracing: the point store, the
// tangent, contact and crossing refinements on iso-lines, the seed table
// rules on hand-placed seeds, and whole branches through the evaluators.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;
constexpr float kPi = std::numbers::pi_v<float>;

// The tracing routines share one global block of words. It is reset before and after each test, so
// closed flags, tolerances or collapsed edges set by one test cannot change the next.
class CurveTracing : public ::testing::Test {
protected:
  void SetUp() override {
    SgmTracingWordsReset();
    // Default step tolerance for the tests; it also scales other limits, such as the ten step
    // tolerances within which the point store accepts a pair.
    W().TRACE_STEP_TOL = 1e-4f;
  }
  void TearDown() override { SgmTracingWordsReset(); }
  SgmTracingWords& W() { return SgmTracingWordsGet(); }
};

// x = 4u - 2, y = 4v - 2, z = 0.
GeometryBlob Plane4() { return GeometryBlob::Surface(1013, {}).Range(0, -2, 2).Range(1, -2, 2); }
// Parameters run from 0 to 1 over these ranges: u is the angle and v the height, so u = 0.5 is the
// point at x = -1 and v = 0.5 is z = 0.
GeometryBlob UnitCylinder() { return GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -1, 1); }
// Longitude in u, latitude in v. For example v = 2/3 is -90 + 120 = 30 degrees, where z = 0.5.
GeometryBlob UnitSphere() {
  return GeometryBlob::Surface(1032, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -kPi / 2, kPi / 2);
}

// A record holding only a point and first derivatives.
std::vector<float> Record(std::vector<float> p, std::vector<float> pu, std::vector<float> pv) {
  // Layout of an evaluation record: point at 0, normal at 3, u derivative at 6, v derivative at 9,
  // the rest zero. The normal is the plain cross product and is not scaled to unit length, so the
  // store has to do that itself.
  std::vector<float> e(21, 0.0f);
  for (int i = 0; i < 3; ++i) e[i] = p[i], e[6 + i] = pu[i], e[9 + i] = pv[i];
  e[3] = pu[1] * pv[2] - pu[2] * pv[1];
  e[4] = pu[2] * pv[0] - pu[0] * pv[2];
  e[5] = pu[0] * pv[1] - pu[1] * pv[0];
  return e;
}

// ---- Point store ----

TEST_F(CurveTracing, StoreWritesTheMidpointAndUnitTangent) {
  // The points lie 2e-4 apart, well within the accepted 1e-3, so the pair is stored as its
  // midpoint at z = 1e-4.
  const auto e1 = Record({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  const auto e2 = Record({0, 0, 2e-4f}, {0, 0, 1}, {0, 3, 0});
  // Two parameters and their two rates for the first surface, then the same for the second. Here
  // just u of the first surface moves, so its velocity is (2, 0, 0) and the second one adds
  // nothing to the mean.
  const float point[8] = {0.5f, 0.5f, 1, 0, 0.5f, 0.5f, 0, 0};
  std::vector<float> out(12, -9.0f);
  const int32_t capacity = 1, form = 3, width = 12;
  int32_t count = 0, overflow = 0;
  SSI_TRACE_POINT_STORE(e1.data(), e2.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(overflow, 0);
  EXPECT_FLOAT_EQ(out[2], 1e-4f);
  EXPECT_FLOAT_EQ(out[3], 1.0f); // 0.5 * (2, 0, 0) normalised
  EXPECT_FLOAT_EQ(out[8], 1.0f); // N1 = (0, 0, 2) normalised
  EXPECT_FLOAT_EQ(out[9], -1.0f); // N2 = (0,0,1) x (0,3,0) = (-3, 0, 0)
}

TEST_F(CurveTracing, StoreSkipsRepeatsAndOffCurvePointsAndFlagsOverflow) {
  const auto e1 = Record({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto near = Record({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The gap is 1.01e-3, just over the limit, so nothing may be stored.
  const auto far = Record({1, 0, 1e-3f + 1e-5f}, {1, 0, 0}, {0, 1, 0}); // 10 step tolerances is 1e-3
  const float point[8] = {0.1f, 0.1f, 1, 0, 0.1f, 0.1f, 0, 0};
  std::vector<float> out(12, 0.0f);
  const int32_t capacity = 2, form = 2, width = 6;
  int32_t count = 0, overflow = 0;
  SSI_TRACE_POINT_STORE(e1.data(), far.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  EXPECT_EQ(count, 0);
  SSI_TRACE_POINT_STORE(e1.data(), near.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  SSI_TRACE_POINT_STORE(e1.data(), near.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  EXPECT_EQ(count, 1);
  const auto e3 = Record({2, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto e4 = Record({3, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // The parameters are the same as in the calls before and the point alone has moved to x = 2.
  // That it is stored shows repeats are judged by position.
  SSI_TRACE_POINT_STORE(e3.data(), e3.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  EXPECT_EQ(overflow, 0);
  SSI_TRACE_POINT_STORE(e4.data(), e4.data(), point, out.data(), &capacity, &form, &width, &count, &overflow);
  EXPECT_EQ(overflow, 1);
  // At overflow the count stays at the capacity and the last record keeps x = 2; the point at x =
  // 3 is dropped, not written over it.
  EXPECT_EQ(count, capacity);
  EXPECT_FLOAT_EQ(out[6], 2.0f);
}

TEST_F(CurveTracing, AZeroTangentTakesTheLastOneOrTheXAxis) {
  const auto a = Record({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto b = Record({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // Both rates are zero, so the parameters give no direction and the store has to find a tangent
  // elsewhere.
  const float still[4] = {0.5f, 0.5f, 0, 0};
  // Here this is the foot point on the plane that pairs with the surface point, not the four plane
  // coefficients.
  const float plane[3] = {0, 0, 0};
  std::vector<float> out(12, 0.0f);
  const int32_t capacity = 2, form = 2, width = 6;
  int32_t count = 0, overflow = 0;
  SPI_TRACE_POINT_STORE(a.data(), plane, still, out.data(), &capacity, &form, &width, &count, &overflow);
  EXPECT_EQ(out[3], 1.0f);
  out[3] = 0.0f, out[4] = 1.0f; // a last tangent along y
  const float foot[3] = {1, 0, 0};
  SPI_TRACE_POINT_STORE(b.data(), foot, still, out.data(), &capacity, &form, &width, &count, &overflow);
  ASSERT_EQ(count, 2);
  // The second record starts at float 6 and its tangent at 9, so out[10] is the y component taken
  // over from the record before.
  EXPECT_EQ(out[10], 1.0f);
}

// ---- Refinements on iso-lines ----

TEST_F(CurveTracing, ACrossingOfTheCylinderIsRefinedOnBothSides) {
  const GeometryBlob plane = Plane4(), cylinder = UnitCylinder();
  int32_t st = 0;
  // The grid is allocated into the shared words, so the test has to free it at its end; the reset
  // in TearDown is no place to rely on for that.
  SRF_PARAM_GRID(cylinder.data(), &W().SSI_GRID_2, &st);
  ASSERT_EQ(st, 0);
  // The line lies on the first surface with v held at t, and s runs along u. On the plane x = 4s -
  // 2, so the cylinder at x = 1 and x = -1 is met at s = 0.75 and 0.25.
  const int32_t line = 1, dir = 2;
  const float t = 0.5f; // y = 0
  struct Case {
    float s0, s1, expect;
  } cases[] = {{0.6f, 0.9f, 0.75f}, {0.1f, 0.4f, 0.25f}};
  for (const Case& c : cases) {
    // These are not true distances: the same pair serves a line leaving the cylinder and one
    // entering it. What matters here is that the signs differ and bracket a crossing.
    const float d0 = 1.0f, d1 = -2.0f;
    float a = 0, b = 0, s = 0;
    int32_t found = 0;
    SSI_ISO_LINE_CROSSING_REFINE(plane.data(), cylinder.data(), &line, &dir, &t, &c.s0, &c.s1, &d0, &d1, &a, &b,
                                 &s, &found);
    ASSERT_EQ(found, 1) << c.expect;
    // x changes by 4 per unit of s, so a tolerance of 1e-4 in space is a quarter of that in s.
    EXPECT_NEAR(s, c.expect, 1e-4f / 4 + 1e-6f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    float p[3];
    ASSERT_TRUE(SgmSurfacePointFloat(cylinder.data(), a, b, p));
    EXPECT_NEAR(p[0], 4 * c.expect - 2, 1e-4f);
  }
  MEM_FREE_WORDS(&W().SSI_GRID_2);
}

TEST_F(CurveTracing, ALineThroughTheCylinderGivesASeedAtEachCrossing) {
  const GeometryBlob plane = Plane4(), cylinder = UnitCylinder();
  int32_t st = 0;
  SRF_PARAM_GRID(cylinder.data(), &W().SSI_GRID_2, &st);
  ASSERT_EQ(st, 0);
  const int32_t line = 1, dir = 2;
  const float t = 0.5f;
  // Room for ten seeds of four floats each: u and v on the first surface, then on the second.
  std::vector<float> seeds(40, -1.0f);
  std::vector<int32_t> tangency(10, -1);
  int32_t count = 0;
  SSI_ISO_LINE_CROSSINGS(plane.data(), cylinder.data(), &line, &dir, &t, &count, seeds.data(), tangency.data());
  ASSERT_EQ(count, 2);
  const float expect[2] = {0.25f, 0.75f};
  for (int i = 0; i < 2; ++i) {
    const float* seed = seeds.data() + 4 * i;
    EXPECT_NEAR(seed[0], expect[i], 1e-4f);
    // The fixed parameter of the line is copied into the seed, so it can be compared exactly; the
    // one along the line is refined and needs a tolerance.
    EXPECT_EQ(seed[1], 0.5f);
    EXPECT_EQ(tangency[i], 0);
    float p1[3], p2[3];
    ASSERT_TRUE(SgmSurfacePointFloat(plane.data(), seed[0], seed[1], p1));
    ASSERT_TRUE(SgmSurfacePointFloat(cylinder.data(), seed[2], seed[3], p2));
    EXPECT_LE(std::hypot(std::hypot(p1[0] - p2[0], p1[1] - p2[1]), p1[2] - p2[2]), 1e-4f);
  }
  MEM_FREE_WORDS(&W().SSI_GRID_2);

  // A meridian of the sphere crosses the plane z = 0.5 once.
  const GeometryBlob sphere = UnitSphere();
  // A plane is given as its normal and offset, normal . p = offset, so this is z = 0.5.
  const float cut[4] = {0, 0, 1, 0.5f};
  const int32_t meridian = 1;
  const float u = 0.25f;
  // Set by hand because the test goes straight to the crossing search without the set-up routine,
  // after the fixture has reset the words.
  W().SPI_MACHINE_EPS = REAL_MACHINE_EPSILON();
  count = 0;
  // Against a plane a seed is just one pair (u, v), so seeds[1] is the refined latitude.
  SPI_ISO_LINE_CROSSINGS(cut, &meridian, &u, sphere.data(), &count, seeds.data(), tangency.data());
  ASSERT_EQ(count, 1);
  EXPECT_EQ(seeds[0], 0.25f);
  EXPECT_NEAR(seeds[1], 2.0f / 3.0f, 1e-4f);
}

TEST_F(CurveTracing, ALineMissingTheCylinderFindsNoCrossing) {
  const GeometryBlob plane = Plane4(), cylinder = UnitCylinder();
  const int32_t line = 1, dir = 2;
  // The line at y = 1.5 passes the unit cylinder by 0.5. The opposite signs promise a crossing
  // that is not there, and found starts at 1 so that the routine has to clear it.
  const float t = 0.875f, s0 = 0.1f, s1 = 0.9f, d0 = 1.0f, d1 = -1.0f; // y = 1.5
  float a = 0, b = 0, s = 0;
  int32_t found = 1;
  SSI_ISO_LINE_CROSSING_REFINE(plane.data(), cylinder.data(), &line, &dir, &t, &s0, &s1, &d0, &d1, &a, &b, &s,
                               &found);
  EXPECT_EQ(found, 0);
}

TEST_F(CurveTracing, APlaneCrossingOfAMeridianLandsOnTheLatitude) {
  const GeometryBlob sphere = UnitSphere();
  const float plane[4] = {0, 0, 1, 0.5f};
  const int32_t dir = 1;
  // The bracket is real here: z is about 0.31 at v = 0.6 and 0.81 at v = 0.8, on either side of
  // 0.5.
  const float t = 0.25f, s0 = 0.6f, s1 = 0.8f, d0 = -1.0f, d1 = 1.0f;
  float s = 0;
  int32_t found = 0;
  SPI_ISO_LINE_CROSSING_REFINE(plane, sphere.data(), &dir, &t, &s0, &s1, &d0, &d1, &s, &found);
  ASSERT_EQ(found, 1);
  EXPECT_NEAR(s, 2.0f / 3.0f, 1e-4f);
}

TEST_F(CurveTracing, ALineOnTheOtherSurfaceToItsEndGivesTwoSeeds) {
  const GeometryBlob p1 = Plane4(), p2 = Plane4();
  const int32_t line = 1, dir = 1, room = 10;
  const float t = 0.3f;
  float s = 0.5f, a = 0.3f, b = 0.5f;
  std::vector<float> seeds(40, 0.0f);
  std::vector<int32_t> tangency(10, 0);
  int32_t count = 0;
  // Both planes are the same, so the line u = 0.3 stays in contact from s = 0.5 to its end. One
  // seed marks each end of the run, and s is moved on to 1 so that a scan can continue behind it.
  SSI_ISO_LINE_CONTACT_RUN(p1.data(), p2.data(), &line, &dir, &t, &room, &s, &a, &b, seeds.data(), &count,
                           tangency.data());
  ASSERT_EQ(count, 2);
  EXPECT_EQ(s, 1.0f);
  EXPECT_EQ(seeds[0], 0.3f);
  EXPECT_EQ(seeds[1], 0.5f);
  EXPECT_EQ(seeds[5], 1.0f);
  EXPECT_NEAR(seeds[7], 1.0f, 1e-4f);
  EXPECT_EQ(tangency[0], 1);

  // The same on a plane operand, with room for one seed only.
  const float plane[4] = {0, 0, 1, 0};
  // With room for a single seed the end of the run is left out and the count stays within the
  // room. A fresh s2 is needed since s has already moved to 1.
  const int32_t one = 1;
  float s2 = 0.5f;
  count = 0;
  SPI_ISO_LINE_CONTACT_RUN(plane, p1.data(), &dir, &t, &one, &s2, seeds.data(), &count, tangency.data());
  EXPECT_EQ(count, 1);
}

TEST_F(CurveTracing, AContactShorterThanAHundredthGivesItsStartOnly) {
  // The plane x = 1 touches the cylinder along u = 0; a circle of it leaves
  // the plane within a thousandth of a turn.
  const GeometryBlob cylinder = UnitCylinder();
  const float plane[4] = {1, 0, 0, 1};
  const int32_t dir = 2, room = 10;
  const float t = 0.5f;
  float s = 0.0f;
  std::vector<float> seeds(20, 0.0f);
  std::vector<int32_t> tangency(10, 0);
  int32_t count = 0;
  SPI_ISO_LINE_CONTACT_RUN(plane, cylinder.data(), &dir, &t, &room, &s, seeds.data(), &count, tangency.data());
  EXPECT_EQ(count, 1);
  // At s = 0.01 the circle has x = cos(0.063) = 0.998, already 0.002 off the plane or twenty step
  // tolerances. The run is too short for an end seed, and s stays at its start.
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(tangency[0], 1);
}

TEST_F(CurveTracing, TangentRefinementLeavesASingularPairAlone) {
  const GeometryBlob p1 = Plane4(), p2 = Plane4();
  // The start points are 0.4 apart in space, so there is something to improve, but the normals of
  // the two planes are parallel everywhere and give no unique solution. The parameters must come
  // back unchanged.
  float u1 = 0.5f, v1 = 0.5f, u2 = 0.6f, v2 = 0.5f;
  SSI_TANGENT_POINT_REFINE(p1.data(), p2.data(), &u1, &v1, &u2, &v2);
  EXPECT_EQ(u1, 0.5f);
  EXPECT_EQ(u2, 0.6f);
}

TEST_F(CurveTracing, TangentRefinementStopsAtOnceOnTheTouchingPoint) {
  // The ellipsoid with semi-axes 1, 2, 3 touches the unit sphere at (1, 0, 0).
  const GeometryBlob e =
      GeometryBlob::Surface(1038, {1.0f, 2.0f, 3.0f}).Range(0, -kPi, kPi).Range(1, -kPi / 2, kPi / 2);
  const GeometryBlob sphere = UnitSphere();
  // The ranges differ: the ellipsoid's angle starts at -pi, so u = 0.5 is angle 0, while the
  // sphere has angle 0 at u = 0. Both pairs give (1, 0, 0), so no step is due and exact comparison
  // holds.
  float u1 = 0.5f, v1 = 0.5f, u2 = 0.0f, v2 = 0.5f;
  SSI_TANGENT_POINT_REFINE(e.data(), sphere.data(), &u1, &v1, &u2, &v2);
  EXPECT_EQ(u1, 0.5f);
  EXPECT_EQ(v1, 0.5f);
  EXPECT_EQ(u2, 0.0f);
  EXPECT_EQ(v2, 0.5f);
}

// ---- Seed tables ----

TEST_F(CurveTracing, OperandsThatCannotMeetStopTheSetUp) {
  const GeometryBlob plane = Plane4();
  // The sphere is moved to x = 9 to 11, while the plane ends at x = 2.
  const GeometryBlob far = UnitSphere().Placement({1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0});
  int32_t status = 0;
  SSI_TRACE_SETUP(plane.data(), far.data(), &status);
  EXPECT_EQ(status, 1);
  // The seed distance is set even when the operands are found apart.
  EXPECT_FLOAT_EQ(W().TRACE_SEED_DIST, 10.0f * GeoToleranceOrDefault(0));
  const GeometryBlob sphere = UnitSphere();
  struct Case {
    float plane[4];
    int32_t status;
  } cases[] = {{{0, 0, 1, 5}, 1}, {{0, 0, 1, 0.5f}, 0}, {{1, 0, 0, -1.5f}, 1}, {{0.6f, 0.8f, 0, 0.2f}, 0}};
  for (const Case& c : cases) {
    status = -1;
    SPI_TRACE_SETUP(c.plane, sphere.data(), &status);
    EXPECT_EQ(status, c.status) << c.plane[3];
  }
}

// The value is 2 to the power -23, the gap between 1 and the next float.
TEST_F(CurveTracing, MachineEpsilonOfFourByteReals) { EXPECT_EQ(REAL_MACHINE_EPSILON(), 1.1920929e-07f); }

TEST_F(CurveTracing, FewerThanTwoSeedsStepTenGeometricTolerances) {
  const GeometryBlob p = Plane4();
  const float seeds[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  float work[6], step = 0;
  const int32_t one = 1, selector = 1;
  SSI_SEED_SPREAD_STEP(&selector, p.data(), &one, seeds, work, &step);
  EXPECT_FLOAT_EQ(step, 10.0f * GeoToleranceOrDefault(0));
  const float two[8] = {0, 0.5f, 0, 0, 1, 0.5f, 0, 0}; // 4 apart on the plane
  const int32_t n = 2;
  SSI_SEED_SPREAD_STEP(&selector, p.data(), &n, two, work, &step);
  // The two seeds are 4 apart, and the step is a fiftieth of that, 0.08, but never less than the
  // geometric tolerance.
  EXPECT_FLOAT_EQ(step, std::max(0.08f, GeoToleranceOrDefault(0)));
}

TEST_F(CurveTracing, OfTwoDuplicatesTheOneOnTheBorderSurvives) {
  const GeometryBlob p = Plane4();
  W().TRACE_SEED_DIST = 0.1f;
  const float inner[4] = {0.02f, 0.5f, 0.02f, 0.5f}, border[4] = {0.0f, 0.5f, 0.0f, 0.5f};
  for (int order = 0; order < 2; ++order) {
    const float* first = order ? border : inner;
    const float* second = order ? inner : border;
    std::vector<float> seeds(first, first + 4);
    seeds.insert(seeds.end(), second, second + 4);
    // The border seed carries flag 1 in both orders, so the check on tangency[0] shows that the
    // flag moves along with the surviving seed.
    std::vector<int32_t> tangency = {order, 1 - order};
    int32_t n = 2;
    SSI_SEEDS_DEDUP(&n, seeds.data(), p.data(), p.data(), tangency.data());
    ASSERT_EQ(n, 1);
    EXPECT_EQ(seeds[0], 0.0f);
    EXPECT_EQ(tangency[0], 1);
  }
}

TEST_F(CurveTracing, SeedsAcrossAClosedSeamAreBothKept) {
  const GeometryBlob p = Plane4();
  // So large a distance makes the 4 between the seeds in space count as close. What keeps them
  // apart must then be their parameters, first with the surface closed in u and then open.
  W().TRACE_SEED_DIST = 10.0f;
  W().SSI_CLOSED_U1 = 1;
  std::vector<float> seeds = {0.0005f, 0.5f, 0.5f, 0.5f, 0.9995f, 0.5f, 0.5f, 0.5f};
  std::vector<int32_t> tangency = {0, 0};
  int32_t n = 2;
  SSI_SEEDS_DEDUP(&n, seeds.data(), p.data(), p.data(), tangency.data());
  EXPECT_EQ(n, 2);
  W().SSI_CLOSED_U1 = 0;
  SSI_SEEDS_DEDUP(&n, seeds.data(), p.data(), p.data(), tangency.data());
  EXPECT_EQ(n, 2); // 4 apart on the plane, more than 0.1 in the parameter
}

TEST_F(CurveTracing, PlaneDuplicatesPreferTheSeedNearABoundary) {
  const GeometryBlob p = Plane4();
  W().TRACE_SEED_DIST = 1.0f; // duplicates within 0.05
  // The three seeds lie within 0.04 of one another in space, so they are one group. The middle one
  // is nearest to u = 0 and has to move to the front together with its flag.
  std::vector<float> seeds = {0.01f, 0.5f, 0.00005f, 0.5f, 0.005f, 0.5f};
  std::vector<int32_t> tangency = {0, 1, 0};
  int32_t n = 3;
  SPI_SEEDS_DEDUP(&n, seeds.data(), p.data(), tangency.data());
  ASSERT_EQ(n, 1);
  EXPECT_EQ(seeds[0], 0.00005f);
  EXPECT_EQ(tangency[0], 1);
}

TEST_F(CurveTracing, SeedsOnCollapsedEdgesAreRemoved) {
  std::vector<float> seeds = {0.0009f, 0.5f, 0.5f, 0.5f, 0.002f, 0.5f, 0.5f, 0.5f,
                              0.9995f, 0.5f, 0.5f, 0.5f, 0.5f,   0.5f, 0.5f, 0.9999f};
  std::vector<int32_t> tangency = {1, 2, 3, 4};
  int32_t n = 4;
  const int32_t dir1 = 1, edges1[2] = {1, 0}, dir2 = 2, edges2[2] = {0, 1};
  // The first surface is collapsed at u = 0 and the second at v = 1. Seed 1 at u = 0.0009 and seed
  // 4 at v = 0.9999 go. Seed 2 at 0.002 is far enough away, and seed 3 is near u = 1, which is not
  // collapsed.
  SSI_SEEDS_DROP_COLLAPSED(&n, seeds.data(), tangency.data(), &dir1, edges1, &dir2, edges2);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(tangency[0], 2);
  EXPECT_EQ(tangency[1], 3);

  std::vector<float> pairs = {0.5f, 0.004f, 0.5f, 0.006f};
  std::vector<int32_t> flags = {7, 8};
  int32_t m = 2;
  const int32_t dir = 2, edges[2] = {1, 1};
  // The plane variant has a wider limit: 0.004 is removed and 0.006 kept, whereas the surface pair
  // above keeps 0.002.
  SPI_SEEDS_DROP_COLLAPSED(&m, pairs.data(), flags.data(), &dir, edges);
  ASSERT_EQ(m, 1);
  EXPECT_EQ(flags[0], 8);
}

TEST_F(CurveTracing, ASeedNearACollapsedEdgeIsTracedLast) {
  W().SSI_COLLAPSED_DIR_1 = 1;
  W().SSI_COLLAPSED_AT0_1 = 1;
  const std::vector<float> seeds = {0.002f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f};
  struct Case {
    std::vector<int32_t> used, tangency;
    int32_t expect;
  } cases[] = {{{0, 0, 0}, {0, 0, 0}, 2}, {{0, 1, 0}, {0, 0, 1}, 1}, {{1, 1, 0}, {0, 0, 1}, 0}};
  const int32_t n = 3;
  for (const Case& c : cases) {
    int32_t index = -1;
    SSI_NEXT_SEED(&n, seeds.data(), c.used.data(), c.tangency.data(), &index);
    EXPECT_EQ(index, c.expect);
  }
}

TEST_F(CurveTracing, TangencySeedsAlongOneDirectionMakeAChordCurve) {
  const GeometryBlob p1 = Plane4(), p2 = Plane4();
  // The seeds spread by 0.6 in u but only 0.02 in v, so the curve runs along u. It starts from the
  // smallest u, the third seed, whatever the order in the table.
  const std::vector<float> seeds = {0.5f, 0.5f, 0.5f, 0.5f, 0.8f, 0.5f, 0.8f, 0.5f, 0.2f, 0.52f, 0.2f, 0.52f};
  std::vector<int32_t> used = {0, 0, 0};
  const int32_t n = 3, capacity = 50, form = 1, width = 4;
  std::vector<float> out(capacity * width, 0.0f);
  int32_t count = 0;
  SSI_TANGENT_CURVE_FROM_SEEDS(p1.data(), p2.data(), &n, seeds.data(), used.data(), &capacity, &form, &width,
                               out.data(), &count);
  ASSERT_GE(count, 2);
  // Of the three seeds, just the one the curve starts from is marked as used.
  EXPECT_EQ(used, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_NEAR(out[0], 0.2f, 1e-6f);
  EXPECT_NEAR(out[1], 0.52f, 1e-6f);
  EXPECT_NEAR(out[4 * (count - 1)], 0.8f, 1e-5f);
  EXPECT_NEAR(out[4 * (count - 1) + 2], 0.8f, 1e-3f);

  // Seeds spread in both directions build nothing.
  const std::vector<float> spread = {0.2f, 0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f, 0.8f};
  const int32_t two = 2;
  std::vector<int32_t> none = {0, 0};
  SSI_TANGENT_CURVE_FROM_SEEDS(p1.data(), p2.data(), &two, spread.data(), none.data(), &capacity, &form, &width,
                               out.data(), &count);
  // A spread of 0.6 in both directions gives no single running direction; the count is set to 0
  // and no seed is marked.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(none, (std::vector<int32_t>{0, 0}));

  const float plane[4] = {0, 0, 1, 0};
  const std::vector<float> pairs = {0.5f, 0.3f, 0.5f, 0.9f};
  const int32_t widthPlane = 2;
  // Now u is fixed and v runs from 0.3 to 0.9. Each output point is a pair, so the last v is at 2
  // * count - 1.
  SPI_TANGENT_CURVE_FROM_SEEDS(plane, p1.data(), &two, pairs.data(), none.data(), &capacity, &form, &widthPlane,
                               out.data(), &count);
  ASSERT_GE(count, 2);
  EXPECT_NEAR(out[1], 0.3f, 1e-6f);
  EXPECT_NEAR(out[2 * count - 1], 0.9f, 1e-5f);
}

// ---- Branches ----

TEST_F(CurveTracing, APlaneCylinderBranchRunsRoundTheCircleThroughItsSeed) {
  W().TRACE_STEP_TOL = 1e-5f;
  W().TRACE_SEED_DIST = 0.3f;
  // No set-up routine is called, so the closed flag of the cylinder has to be given here for the
  // branch to pass its seam.
  W().SSI_CLOSED_U2 = 1;
  const GeometryBlob s1 = Plane4(), s2 = UnitCylinder();
  // Both halves of the seed give the same point: u = 0.25 is x = -1 on the plane, and u = 0.5 is
  // angle pi on the cylinder.
  std::vector<float> seeds = {0.25f, 0.5f, 0.5f, 0.5f};
  std::vector<int32_t> used = {0}, tangency = {0};
  const int32_t n = 1, capacity = 400, form = 2, width = 6;
  std::vector<float> out(capacity * width, 0.0f);
  int32_t count = 0;
  SSI_TRACE_FROM_SEED(s1.data(), s2.data(), &n, seeds.data(), used.data(), tangency.data(), &capacity, &form,
                      &width, out.data(), &count);
  ASSERT_GT(count, 10);
  EXPECT_EQ(used[0], 1);
  bool passedSeed = false;
  for (int32_t i = 0; i < count; ++i) {
    const float* p = out.data() + i * width;
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 1e-3f) << i;
    EXPECT_NEAR(p[2], 0.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(std::hypot(p[3], p[4]), p[5]), 1.0f, 1e-4f);
    passedSeed = passedSeed || (std::fabs(p[0] + 1.0f) < 1e-4f && std::fabs(p[1]) < 1e-4f);
    if (i > 0) {
      // p[-6] and p[-5] are x and y of the record before. The stored tangent must agree with the
      // step from that point; a part of the branch left in reverse order would give a negative
      // product.
      EXPECT_GT(p[3] * (p[0] - p[-6]) + p[4] * (p[1] - p[-5]), 0.0f) << "one run, one sense " << i;
    }
  }
  // The seed at (-1, 0, 0) must itself appear among the stored points, since a branch joined from
  // two directions could lose it.
  EXPECT_TRUE(passedSeed);
}

TEST_F(CurveTracing, ABranchThatClosesOnItselfIsTracedForwardOnly) {
  // The plane x = -0.5 cuts the sphere in a circle round longitude 180.
  W().TRACE_STEP_TOL = 1e-4f;
  W().TRACE_SEED_DIST = 0.3f;
  W().SPI_CLOSED_U = 1;
  W().SPI_MACHINE_EPS = REAL_MACHINE_EPSILON();
  const GeometryBlob sphere = UnitSphere();
  const float plane[4] = {-1, 0, 0, 0.5f};
  // Longitudes 120 and 240 degrees on the equator, both with x = -0.5, so the two seeds lie on the
  // same circle. Tracing from one has to mark the other as used, or the circle would be traced
  // twice.
  std::vector<float> seeds = {1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 0.5f};
  std::vector<int32_t> used = {0, 0}, tangency = {0, 0};
  const int32_t n = 2, capacity = 1000, form = 1, width = 2;
  std::vector<float> out(capacity * width, 0.0f);
  int32_t count = 0;
  SPI_TRACE_FROM_SEED(plane, sphere.data(), &n, seeds.data(), used.data(), tangency.data(), &capacity, &form,
                      &width, out.data(), &count);
  ASSERT_GT(count, 10);
  EXPECT_EQ(used[1], 1);
  for (int32_t i = 0; i < count; ++i) {
    float p[3];
    ASSERT_TRUE(SgmSurfacePointFloat(sphere.data(), out[2 * i], out[2 * i + 1], p));
    EXPECT_NEAR(p[0], -0.5f, 1e-3f) << i;
  }
  // Forward only: the run starts at its seed and comes back to it.
  EXPECT_NEAR(out[0], 1.0f / 3.0f, 1e-5f);
  // The last u is at 2 * count - 2. The run may stop a step short of its start, hence the wide
  // tolerance of 0.05.
  EXPECT_NEAR(out[2 * count - 2], 1.0f / 3.0f, 0.05f);
}

} // namespace
