// The stepping routines of the surface/surface and surface/plane tracing:
// directions and their edge tests, start-point snapping, the Newton systems,
// and whole branches traced through the real evaluators.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;
constexpr float kPi = std::numbers::pi_v<float>;

// The words are shared state that outlives a test, so both hooks reset them: a closed or collapsed
// flag left behind would change how the next test's edges are handled.
class Tracing : public ::testing::Test {
protected:
  void SetUp() override { SgmTracingWordsReset(); }
  void TearDown() override { SgmTracingWordsReset(); }
  SgmTracingWords& W() { return SgmTracingWordsGet(); }
};

// An evaluation record with the given first derivatives (N = Pu x Pv).
std::vector<float> Record(std::vector<float> pu, std::vector<float> pv) {
  // Entries 0 to 2 hold the position, 3 to 5 the normal, 6 to 8 Pu and 9 to 11 Pv. Whatever is not
  // set here, the position included, stays zero.
  std::vector<float> e(21, 0.0f);
  for (int i = 0; i < 3; ++i) e[6 + i] = pu[i], e[9 + i] = pv[i];
  // The cross product is not normalised, so a zero pu or pv gives a zero normal; the step length
  // test builds its degenerate surface that way.
  e[3] = pu[1] * pv[2] - pu[2] * pv[1];
  e[4] = pu[2] * pv[0] - pu[0] * pv[2];
  e[5] = pu[0] * pv[1] - pu[1] * pv[0];
  return e;
}

// The plane z = 0 against a plane whose normal is (1, s, 0): the curve runs
// along y with an x component of -s, so at u1 = 0 the u1 rate is -s times
// the v1 rate.
struct SlantedPair {
  std::vector<float> e1 = Record({1, 0, 0}, {0, 1, 0});
  std::vector<float> e2;
  // Pu = (0, 0, 1) and Pv = (s, -1, 0) give the normal (1, s, 0); crossing (0, 0, 1) with it gives
  // the direction (-s, 1, 0).
  explicit SlantedPair(float s) : e2(Record({0, 0, 1}, {s, -1, 0})) {}
};

TEST_F(Tracing, TangentSurfacesSetBothFlagsAndKeepTheRates) {
  const auto e = Record({1, 0, 0}, {0, 1, 0});
  // A point holds u1, v1 and their rates, then u2, v2 and theirs. The rates 7 to 10 are markers:
  // finding 7 and 10 afterwards shows they were not overwritten.
  float point[8] = {0.5f, 0.5f, 7, 8, 0.5f, 0.5f, 9, 10};
  const float sign = 1;
  int32_t edge = 0, tangent = 0;
  SSI_TRACE_DIRECTION(point, e.data(), e.data(), &sign, &edge, &tangent);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(tangent, 1);
  EXPECT_EQ(point[2], 7);
  EXPECT_EQ(point[7], 10);
}

// The u1 rate at the edge u1 = 0 is about minus the slant. At 0.005 it is small enough to be set
// to zero and the branch runs on along the edge; at 0.02 it counts as leaving. With u1 closed
// there is a seam instead of an edge, so both slants pass unchanged.
TEST_F(Tracing, ARateGrazingAnEdgeIsFlattenedAndOneLeavingEndsTheBranch) {
  struct Case {
    float slant;
    int32_t closedU1;
    int32_t edge;
    bool flattened;
  } cases[] = {{0.005f, 0, 0, true}, {0.02f, 0, 1, false}, {0.005f, 1, 0, false}, {0.02f, 1, 0, false}};
  for (const Case& c : cases) {
    SgmTracingWordsReset();
    W().SSI_CLOSED_U1 = c.closedU1;
    SlantedPair pair(c.slant);
    float point[8] = {0.0f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0};
    const float sign = 1;
    int32_t edge = 0, tangent = 1;
    SSI_TRACE_DIRECTION(point, pair.e1.data(), pair.e2.data(), &sign, &edge, &tangent);
    SCOPED_TRACE(testing::Message() << "slant " << c.slant << " closed " << c.closedU1);
    EXPECT_EQ(tangent, 0);
    EXPECT_EQ(edge, c.edge);
    EXPECT_GT(point[3], 0.99f);
    if (c.flattened)
      EXPECT_EQ(point[2], 0.0f);
    else
      EXPECT_NEAR(point[2], -c.slant * point[3], 1e-6f);
  }
}

TEST_F(Tracing, SignTurnsTheRates) {
  SlantedPair pair(0.0f);
  float a[8] = {0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0}, b[8] = {0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0};
  const float plus = 1, minus = -1;
  int32_t edge = 0, tangent = 0;
  SSI_TRACE_DIRECTION(a, pair.e1.data(), pair.e2.data(), &plus, &edge, &tangent);
  SSI_TRACE_DIRECTION(b, pair.e1.data(), pair.e2.data(), &minus, &edge, &tangent);
  EXPECT_EQ(edge, 0);
  for (int i : {2, 3, 6, 7}) EXPECT_FLOAT_EQ(a[i], -b[i]);
  // On surface 2 the curve runs along -v: Pv2 = (0, -1, 0).
  EXPECT_FLOAT_EQ(a[3], 1.0f);
  EXPECT_FLOAT_EQ(a[7], -1.0f);
}

// Differences (d1, d2) whose squares, added in float as the snap adds them,
// make exactly x: d2 small, so that its square moves the sum by less than
// one unit in the last place.
// over is the first d2 beyond it whose sum exceeds x.
struct ExactSum {
  float d1 = 0, d2 = -1, over = -1;
  // With d1 at 98 per cent of the root, about 4 per cent of x is left for the square of d2. For x
  // = 0.005, d1 is about 0.0693 and d2 about 0.0141.
  explicit ExactSum(float x) : d1(0.98f * std::sqrt(x)) {
    float t = std::sqrt(x - d1 * d1) * 0.999f;
    // The walk starts 0.1 per cent low and climbs one float at a time. Near 0.0141 neighbouring
    // floats are about 1e-9 apart, so the gap of 1.4e-5 takes some 15000 steps, well within the
    // bound.
    for (int i = 0; i < 100000 && over < 0; ++i, t = std::nextafter(t, 1.0f)) {
      float sum = 0.0f;
      sum += d1 * d1;
      sum += t * t;
      if (sum == x && d2 < 0) d2 = t;
      if (sum > x && d2 > 0) over = t;
    }
  }
};

// The limits apply to the sum of squares, not to the distance, and are inclusive: a sum of exactly
// 0.005 or 0.001 snaps, the next float sum above it does not.
TEST_F(Tracing, StartPointsSnapAtTheirSumOfSquares) {
  struct Case {
    bool plane;
    float limit;
  } cases[] = {{false, 0.005f}, {true, 0.001f}};
  for (const Case& c : cases) {
    const ExactSum exact(c.limit);
    const float d = exact.d2;
    ASSERT_GT(exact.over, 0.0f);
    for (float d2 : {d, exact.over}) {
      // The surface routine reads this as one record of u1, v1, u2, v2, the plane routine as two
      // records of u, v. Either way record 1 begins at the origin of the first square.
      const std::vector<float> starts = {0.0f, 0.0f, 0.5f, 0.6f};
      std::vector<int32_t> used = {0, 0};
      const int32_t n = c.plane ? 2 : 1, k = 2;
      int32_t nearest = 0, closed = 0;
      // The differences to record 1 are d1 and d2 in the first square and zero in the second, so
      // the sum is the one ExactSum searched for.
      float point[8] = {exact.d1, d2, 0.25f, 0.5f, 0.5f, 0.6f, 0, 0};
      if (c.plane)
        SPI_SNAP_START_POINT(point, &k, &n, starts.data(), used.data(), &nearest, &closed);
      else
        SSI_SNAP_START_POINT(point, &k, &n, starts.data(), used.data(), &nearest, &closed);
      const bool snapped = d2 == d;
      SCOPED_TRACE(testing::Message() << (c.plane ? "plane" : "surfaces") << " snapped " << snapped);
      EXPECT_EQ(nearest, 1);
      EXPECT_EQ(used[0], snapped ? 1 : 0);
      EXPECT_EQ(point[1], snapped ? 0.0f : d2);
      EXPECT_EQ(point[2], 0.25f); // rates kept
      EXPECT_EQ(closed, 0);
    }
  }
}

TEST_F(Tracing, AnOwnUsedStartPointNearestClosesTheBranch) {
  const std::vector<float> starts = {0.3f, 0.4f, 0.5f, 0.6f};
  // Record 1 is the branch's own, k = 1, and already used, so meeting it again means the curve has
  // come round. The point is 0.01 away, a sum of 1e-4 against the limit of 0.005.
  std::vector<int32_t> used = {1};
  const int32_t n = 1, k = 1;
  int32_t nearest = 0, closed = 0;
  float point[8] = {0.31f, 0.4f, 1, 0, 0.5f, 0.6f, 1, 0};
  SSI_SNAP_START_POINT(point, &k, &n, starts.data(), used.data(), &nearest, &closed);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(point[0], 0.3f);
}

TEST_F(Tracing, NewtonCorrectionBringsTwoPlanesTogether) {
  // Surface 1: z = 0 spanned by x and y; surface 2: x = 0.3 spanned by y and z.
  double r1[21] = {}, r2[21] = {};
  r1[6] = 1, r1[10] = 1;
  r2[7] = 1, r2[11] = 1;
  const double D[3] = {-0.3, 0.2, 0.1}; // P1 - P2
  float c[4] = {9, 9, 9, 9};
  int32_t singular = 1;
  SSI_NEWTON_CORRECTION(r1, r2, D, &c[0], &c[1], &c[2], &c[3], &singular);
  ASSERT_EQ(singular, 0);
  // c1 Pu1 + c2 Pv1 - c3 Pu2 - c4 Pv2 = -D.
  EXPECT_NEAR(c[0], 0.3, 1e-6);
  // Three equations cannot fix four unknowns: Pv1 and Pu2 both point along y, so only the
  // difference of their corrections is determined. The last check expects one of the two to be
  // held at zero and accepts either.
  EXPECT_NEAR(c[1] - c[2], -0.2, 1e-6);
  EXPECT_NEAR(-c[3], -0.1, 1e-6);
  EXPECT_TRUE(c[1] == 0.0f || c[2] == 0.0f);
}

TEST_F(Tracing, SmallMinorsLeaveTheCorrectionsUnwritten) {
  double r1[21] = {}, r2[21] = {};
  // A 3 by 3 minor built from derivatives of 1e-4 is at most about 1e-12, too small to divide by.
  // The caller's values must then survive, here the nines.
  r1[6] = 1e-4, r1[10] = 1e-4;
  r2[7] = 1e-4, r2[11] = 1e-4;
  const double D[3] = {1, 1, 1};
  float c[4] = {9, 9, 9, 9};
  int32_t singular = 0;
  SSI_NEWTON_CORRECTION(r1, r2, D, &c[0], &c[1], &c[2], &c[3], &singular);
  EXPECT_EQ(singular, 1);
  EXPECT_EQ(c[0], 9);
}

TEST_F(Tracing, PlaneCorrectionLandsOnThePlane) {
  // The surface z = 0.1 + x / 10 near the origin, the plane z = 0.
  double r[21] = {};
  r[2] = 0.1;
  r[6] = 1, r[8] = 0.1;
  r[10] = 1;
  r[3] = -0.1, r[5] = 1;
  const float plane[4] = {0, 0, 1, 0};
  // D is the surface point less its foot on the plane. A move of cu changes z by 0.1 cu, so cu
  // must be -1; moving along v does not change the height, so cv stays 0.
  const double D[3] = {0, 0, 0.1};
  float cu = 0, cv = 0;
  int32_t singular = 1;
  SPI_NEWTON_CORRECTION(plane, r, D, &cu, &cv, &singular);
  ASSERT_EQ(singular, 0);
  EXPECT_NEAR(0.1 + cu * 0.1, 0.0, 1e-6);
  EXPECT_NEAR(cv, 0.0, 1e-6);
}

TEST_F(Tracing, ChordsMarkTheStartPointsOnThem) {
  const std::vector<float> starts = {0.5f, 0.5f, 0.9f, 0.9f, 0.5f, 0.503f};
  std::vector<int32_t> used = {0, 0, 0};
  const int32_t n = 3, k = 2;
  int32_t closed = 0, edge = 0;
  // The chord runs along v = 0.5 from u = 0.4 to 0.6. Record 1 lies on it, record 3 is 0.003 off
  // and still counts, and record 2, the branch's own, is far away, so nothing closes.
  const float P[4] = {0.4f, 0.5f, 1, 0}, Q[4] = {0.6f, 0.5f, 1, 0};
  SPI_CHORD_START_POINTS(P, Q, &k, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(used, (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(edge, 0);
  // Back over its own start point: the branch closes.
  used = {0, 0, 0};
  const float R[4] = {0.8f, 0.8f, 1, 1}, S[4] = {1.0f, 1.0f, 1, 1};
  SPI_CHORD_START_POINTS(R, S, &k, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(edge, 1);
  // A chord of no length ends the branch.
  closed = edge = 0;
  SPI_CHORD_START_POINTS(P, P, &k, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(closed, 0);
}

TEST_F(Tracing, AChordOfNoLengthInASquareMarksNothingAway) {
  const std::vector<float> starts = {0.1f, 0.1f, 0.1f, 0.1f, 0.7f, 0.7f, 0.7f, 0.7f};
  std::vector<int32_t> used = {0, 0};
  const int32_t n = 2, k = 1;
  int32_t closed = 0, edge = 0;
  const float P[8] = {0.7f, 0.7f, 1, 0, 0.7f, 0.7f, 1, 0};
  const float Q[8] = {0.4f, 0.4f, 1, 0, 0.4f, 0.4f, 1, 0};
  // Equal ends leave no direction to project on, so a record counts only if it sits at the point
  // itself: neither does at 0.4, record 2 does at 0.7.
  SSI_CHORD_START_POINTS(Q, Q, &k, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(closed, 0);
  SSI_CHORD_START_POINTS(P, P, &k, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 1})); // the record at P itself
  // A chord in plane 1 alone: records beyond its ends stay free.
  used = {0, 0};
  // Square 2 rests exactly on record 2, so that square alone would report a hit. In square 1 the
  // chord stops at u = 0.35 while the record is at 0.7, so it must stay free; with own = 2 a false
  // hit could also close the branch.
  const float A[8] = {0.3f, 0.3f, 1, 0, 0.7f, 0.7f, 0, 0}, B[8] = {0.35f, 0.3f, 1, 0, 0.7f, 0.7f, 0, 0};
  const int32_t own = 2;
  SSI_CHORD_START_POINTS(A, B, &own, &n, starts.data(), used.data(), &closed, &edge);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(edge, 0);
}

TEST_F(Tracing, ZeroChordsMarkNothingOnSegments) {
  const std::vector<float> starts = {0.5f, 0.5f, 0.5f, 0.5f};
  std::vector<int32_t> used = {0};
  const int32_t n = 1;
  // The record is the midpoint in square 1 and equals the resting point in square 2, yet it is not
  // marked: this routine wants a chord with length in both squares, as the second pair has.
  const float P[8] = {0.4f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0}, Q[8] = {0.6f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0};
  SSI_MARK_ON_SEGMENT(P, Q, &n, starts.data(), used.data());
  EXPECT_EQ(used[0], 0);
  const float R[8] = {0.4f, 0.5f, 0, 0, 0.5f, 0.4f, 0, 0}, S[8] = {0.6f, 0.5f, 0, 0, 0.5f, 0.6f, 0, 0};
  SSI_MARK_ON_SEGMENT(R, S, &n, starts.data(), used.data());
  EXPECT_EQ(used[0], 1);
}

TEST_F(Tracing, BoundaryHitsPutThePointOnTheEdge) {
  const std::vector<float> starts = {0.0f, 0.5f};
  std::vector<int32_t> used = {0};
  const int32_t n = 1, k = 1;
  // Along the edge: placed, but the branch goes on.
  int32_t edge = 0, closed = 1;
  // u is 0.00005 from the edge u = 0, near enough to be put on it. The rate across the edge is a
  // thousandth of the rate along it, so this is not a crossing.
  float along[4] = {0.00005f, 0.3f, -0.001f, 1.0f};
  SPI_BOUNDARY_HIT(along, &edge, &k, &n, starts.data(), used.data(), &closed);
  EXPECT_EQ(along[0], 0.0f);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(closed, 1);
  // Across it: the branch ends and snaps to the start point there.
  float across[4] = {0.00005f, 0.49f, -1.0f, 0.1f};
  // closed still holds the 1 set above, so the 0 below shows that this call clears it. The start
  // point is 0.01 away in v, a sum of 1e-4 within the plane limit of 0.001.
  SPI_BOUNDARY_HIT(across, &edge, &k, &n, starts.data(), used.data(), &closed);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(across[1], 0.5f);
  EXPECT_EQ(used[0], 1);
}

TEST_F(Tracing, SeamStartSwapRestartsAcrossTheSeam) {
  W().SPI_CLOSED_U = 1;
  W().TRACE_STEP_TOL = 1e-3f;
  const std::vector<float> starts = {0.0f, 0.4f, 0.5f, 0.5f, 1.0f, 0.4f};
  std::vector<int32_t> used = {1, 0, 0};
  const int32_t n = 3;
  int32_t k = 1, edge = 0;
  // At u = 0 with a rate of -1 the branch heads out through the seam. Record 3 has the same v at u
  // = 1, so it is the same point in space, and the used mark must move there with k.
  float point[4] = {0.0f, 0.4f, -1.0f, 0.0f};
  SPI_SEAM_START_SWAP(&n, starts.data(), point, &k, used.data(), &edge);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(point[0], 1.0f);
  EXPECT_EQ(used, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(edge, 0);
  // No twin: the branch ends.
  const std::vector<float> lone = {0.0f, 0.4f};
  std::vector<int32_t> one = {1};
  const int32_t n1 = 1;
  k = 1;
  float p2[4] = {0.0f, 0.4f, -1.0f, 0.0f};
  SPI_SEAM_START_SWAP(&n1, lone.data(), p2, &k, one.data(), &edge);
  EXPECT_EQ(edge, 1);
}

TEST_F(Tracing, SeamTwinsAreMarked) {
  W().SSI_CLOSED_U2 = 1;
  // Record 1 has u2 = 0 and v2 = 0.6. Record 2 is its twin, with u2 = 1 and the same v2, although
  // u1 and v1 differ; record 3 is on the seam too, but at v2 = 0.2. Record j itself is left
  // unmarked.
  const std::vector<float> starts = {0.2f, 0.3f, 0.0f, 0.6f, 0.8f, 0.9f, 1.0f, 0.6f, 0.1f, 0.1f, 1.0f, 0.2f};
  std::vector<int32_t> used = {0, 0, 0};
  const int32_t n = 3, j = 1;
  SSI_MARK_SEAM_TWIN(&j, &n, starts.data(), used.data());
  EXPECT_EQ(used, (std::vector<int32_t>{0, 1, 0}));
}

// ---- Whole branches through the evaluators ----

// The plane z = 0 over [-2, 2]^2 and the unit cylinder about z for heights
// -1 to 1: they meet in the unit circle, at v2 = 0.5.
GeometryBlob Plane4() { return GeometryBlob::Surface(1013, {}).Range(0, -2, 2).Range(1, -2, 2); }
GeometryBlob UnitCylinder() { return GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -1, 1); }
GeometryBlob UnitSphere() {
  return GeometryBlob::Surface(1032, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -kPi / 2, kPi / 2);
}

std::vector<float> Eval(const GeometryBlob& s, float u, float v) {
  std::vector<float> e(21, 0.0f);
  const int32_t level = 3;
  int32_t st = 0;
  SgmEvalSurfaceFloat(s.data(), &u, &v, &level, e.data(), &st);
  return e;
}

TEST_F(Tracing, APlaneCylinderBranchFollowsTheCircleToTheSeam) {
  W().TRACE_STEP_TOL = 1e-5f;
  W().TRACE_SEED_DIST = 0.3f;
  W().SSI_CLOSED_U2 = 1;
  const GeometryBlob s1 = Plane4(), s2 = UnitCylinder();
  std::vector<float> starts = {0.5f, 0.75f, 0.25f, 0.5f};
  std::vector<int32_t> used = {1};
  const int32_t n = 1, k = 1;
  // Both parameter pairs name the space point (0, 1, 0): x = 4 * 0.5 - 2 and y = 4 * 0.75 - 2 on
  // the plane, a quarter turn at height 0 on the cylinder.
  float point[8] = {0.5f, 0.75f, 0, 0, 0.25f, 0.5f, 0, 0};
  auto e1 = Eval(s1, point[0], point[1]), e2 = Eval(s2, point[4], point[5]);
  const float sign = 1;
  int32_t edge = 0, tangent = 0, closed = 0, end = 0;
  SSI_TRACE_DIRECTION(point, e1.data(), e2.data(), &sign, &edge, &tangent);
  ASSERT_EQ(edge, 0);
  const float du2 = point[6];
  ASSERT_NE(du2, 0.0f);
  int steps = 0;
  float last = point[4];
  // Each round takes a step, which leaves both records at the new point, and then derives the next
  // direction from those records. The cap of 200 ends the test if neither flag is ever raised.
  while (!edge && !end && steps < 200) {
    SSI_TRACE_STEP(s1.data(), s2.data(), point, e1.data(), e2.data(), &n, &k, starts.data(), used.data(), &closed,
                   &edge, &end);
    ++steps;
    const float x = 4 * point[0] - 2, y = 4 * point[1] - 2;
    EXPECT_NEAR(std::hypot(x, y), 1.0f, 1e-3f) << "step " << steps;
    EXPECT_NEAR(point[5], 0.5f, 1e-4f);
    EXPECT_NEAR(e1[0], e2[0], 1e-3f);
    EXPECT_NEAR(e1[1], e2[1], 1e-3f);
    // The change in u2 times the first u2 rate stays positive while the branch keeps its sense;
    // the small allowance covers a step that hardly moves.
    EXPECT_GT((point[4] - last) * du2, -1e-6f); // keeps going one way round
    last = point[4];
    if (!edge) SSI_TRACE_DIRECTION(point, e1.data(), e2.data(), &sign, &edge, &tangent);
  }
  EXPECT_EQ(end, 0);
  EXPECT_EQ(edge, 1);
  EXPECT_GT(steps, 3);
  // The end must lie exactly on the seam, not merely near it; which side it is depends on the
  // sense of travel.
  EXPECT_TRUE(point[4] == 0.0f || point[4] == 1.0f);
}

TEST_F(Tracing, APlaneSphereBranchStaysOnTheLatitude) {
  W().TRACE_STEP_TOL = 1e-5f;
  W().TRACE_SEED_DIST = 0.3f;
  W().SPI_CLOSED_U = 1;
  W().SPI_MACHINE_EPS = FLT_EPSILON;
  const GeometryBlob s = UnitSphere();
  // A plane is its normal n and offset d with n . x = d, so this one is z = 0.5.
  const float plane[4] = {0, 0, 1, 0.5f};
  // v covers -90 to 90 degrees, so 2/3 gives -90 + 120 = 30, and sin 30 = 0.5 is the height of the
  // plane.
  const float v0 = 2.0f / 3.0f; // latitude 30 degrees
  std::vector<float> starts = {0.25f, v0};
  std::vector<int32_t> used = {1};
  const int32_t n = 1, k = 1;
  float point[4] = {0.25f, v0, 0, 0};
  auto e = Eval(s, point[0], point[1]);
  // The plane's record holds a position and then the normal. The normal is enough for the first
  // direction; the steps fill in the position, checked below through record[2].
  float record[6] = {0, 0, 0, 0, 0, 1};
  const float sign = 1;
  int32_t edge = 0, tangent = 0, closed = 0, end = 0;
  SPI_TRACE_DIRECTION(point, e.data(), record, &sign, &edge, &tangent);
  ASSERT_EQ(edge, 0);
  ASSERT_LT(point[2], 0.0f);
  int steps = 0;
  while (!edge && !end && steps < 200) {
    SPI_TRACE_STEP(plane, s.data(), point, e.data(), record, &n, &k, starts.data(), used.data(), &closed, &edge,
                   &end);
    ++steps;
    EXPECT_NEAR(e[2], 0.5f, 1e-3f) << "step " << steps;
    EXPECT_NEAR(record[2], 0.5f, 1e-6f);
    EXPECT_NEAR(point[1], v0, 1e-3f);
    if (!edge) SPI_TRACE_DIRECTION(point, e.data(), record, &sign, &edge, &tangent);
  }
  EXPECT_EQ(end, 0);
  EXPECT_EQ(edge, 1);
  EXPECT_GT(steps, 1);
  EXPECT_EQ(point[0], 0.0f);
}

TEST_F(Tracing, TangentPointOfAnEllipsoidAndATouchingPlane) {
  // Semi-axes 1, 2, 3; the plane x = 1 touches at longitude 0 on the equator.
  const GeometryBlob s =
      GeometryBlob::Surface(1038, {1.0f, 2.0f, 3.0f}).Range(0, -kPi, kPi).Range(1, -kPi / 2, kPi / 2);
  const float plane[4] = {1, 0, 0, 1};
  // Longitude 0 is the middle of its range, so the touching point is (0.5, 0.5) and the guess is
  // 0.01 off in both parameters.
  float u = 0.51f, v = 0.49f;
  SPI_TANGENT_POINT(plane, s.data(), &u, &v);
  EXPECT_NEAR(u, 0.5f, 1e-4f);
  EXPECT_NEAR(v, 0.5f, 1e-4f);
}

TEST_F(Tracing, StepLengthOfADegenerateNormalIsATenthOfTheScale) {
  W().TRACE_SEED_DIST = 0.5f;
  const auto flat = Record({1, 0, 0}, {0, 0, 0});
  const auto e2 = Record({0, 0, 1}, {0, 1, 0});
  float h = 0;
  // The room to an edge is 0.5 against a rate of 0.1, a ratio of 5, so the edges do not shorten
  // the step and 0.5 / 10 remains.
  const float mid[8] = {0.5f, 0.5f, 0.1f, 0.1f, 0.5f, 0.5f, 0.1f, 0.1f};
  SSI_STEP_LENGTH(mid, flat.data(), e2.data(), &h);
  EXPECT_FLOAT_EQ(h, 0.05f);
  // Near an edge the step is scaled by the room left over the rate.
  const float nearEdge[8] = {0.99f, 0.5f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
  SSI_STEP_LENGTH(nearEdge, flat.data(), e2.data(), &h);
  EXPECT_NEAR(h, 0.05f * 0.01f, 1e-9f);
}

TEST_F(Tracing, NearACollapsedSideTheRateLandsOnIt) {
  W().SPI_COLLAPSED_DIR = 2;
  W().SPI_COLLAPSED_AT0 = 1;
  const std::vector<float> e(21, 0.0f);
  const float record[6] = {0, 0, 0, 0, 0, 1};
  const float sign = 1;
  struct Case {
    float du, dv, expected;
  } cases[] = {{0.001f, -1.0f, -0.003f}, {0.02f, -1.0f, -1.0f}};
  for (const Case& c : cases) {
    // v is 0.003 from the collapsed side v = 0. With du = 0.001 the rate dv is cut from -1 to
    // -0.003, so that v + dv is 0; du = 0.02 is too much sideways motion and dv is kept.
    float point[4] = {0.5f, 0.003f, c.du, c.dv};
    int32_t edge = 0, tangent = 7;
    SPI_TRACE_DIRECTION(point, e.data(), record, &sign, &edge, &tangent);
    EXPECT_EQ(point[3], c.expected);
    EXPECT_EQ(point[2], c.du);
    EXPECT_EQ(tangent, 7); // no tangent is computed there
    EXPECT_EQ(edge, 0);
  }
}

TEST_F(Tracing, APlanePredictionCrossingAnEdgeEndsTheStepAtTheNearestStartPoint) {
  const std::vector<float> starts = {0.0f, 0.0f};
  std::vector<int32_t> used = {0};
  const int32_t n = 1;
  // Crossing the edge u = 1: the start point is marked though it lies far away.
  int32_t edge = 0;
  const float P[4] = {0.5f, 0.5f, 1.0f, 0.1f};
  float Q[4] = {1.0f, 0.55f, 1.0f, 0.1f};
  SPI_CLIP_STEP(Q, P, &n, const_cast<float*>(starts.data()), used.data(), &edge);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(used[0], 1);
  EXPECT_EQ(Q[0], 1.0f);
  EXPECT_EQ(Q[1], 0.55f);
  // Running along the edge the prediction is left alone.
  used = {0};
  edge = 0;
  // The rate across the edge is a hundredth of the rate along it, so reaching u = 1 is not taken
  // as a crossing.
  const float R[4] = {0.9f, 0.5f, 0.01f, 1.0f};
  float S[4] = {1.0f, 0.6f, 0.01f, 1.0f};
  SPI_CLIP_STEP(S, R, &n, const_cast<float*>(starts.data()), used.data(), &edge);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(used[0], 0);
}

TEST_F(Tracing, APoleOnThePlaneEndsTheStepThere) {
  W().TRACE_SEED_DIST = 0.3f;
  W().TRACE_STEP_TOL = 1e-5f;
  W().SPI_COLLAPSED_DIR = 2;
  W().SPI_COLLAPSED_AT0 = 1;
  W().SPI_COLLAPSED_ON_PLANE = 1;
  W().SPI_AT0_ON_PLANE = 1;
  const GeometryBlob s = GeometryBlob::Surface(1032, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -kPi / 2, kPi / 2);
  const float plane[4] = {0, 0, 1, -1}; // touches the south pole
  std::vector<float> starts = {0.3f, 0.5f};
  std::vector<int32_t> used = {1};
  const int32_t n = 1, k = 1;
  // v is 0.005 from the pole side and falling, so the step ends on v = 0. All u name the same
  // space point there, and 0.3 is carried over.
  float point[4] = {0.3f, 0.005f, 0.0f, -1.0f};
  // Both records start at zero, so the nonzero values checked below must come from the step, which
  // has to fill them at the pole.
  std::vector<float> e(21, 0.0f);
  float record[6] = {};
  int32_t closed = 0, edge = 0, end = 0;
  SPI_TRACE_STEP(plane, s.data(), point, e.data(), record, &n, &k, starts.data(), used.data(), &closed, &edge, &end);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(point[0], 0.3f);
  EXPECT_EQ(point[1], 0.0f);
  EXPECT_EQ(point[3], -1.0f);
  EXPECT_NEAR(e[2], -1.0f, 1e-6f);
  EXPECT_NEAR(record[2], -1.0f, 1e-6f);
  EXPECT_EQ(record[5], 1.0f);
}

TEST_F(Tracing, AStepStuckOnAnEdgeDoublesThenEnds) {
  // Two flat squares; surface 2 collapses at u2 = 0, which the point nearly
  // reaches. A step that cannot move in square 1 ends with the end flag.
  W().TRACE_SEED_DIST = 10.0f;
  W().TRACE_STEP_TOL = 1e-5f;
  W().SSI_COLLAPSED_DIR_2 = 1;
  W().SSI_COLLAPSED_AT0_2 = 1;
  const GeometryBlob plane = GeometryBlob::Surface(1013, {});
  // With both rates of square 1 at zero, lengthening the step cannot move that point, so the end
  // flag is expected. With 0.5 it does move, and reaching u2 = 0 ends the branch as an edge alone.
  for (float du1 : {0.0f, 0.5f}) {
    std::vector<float> starts = {0.9f, 0.9f, 0.9f, 0.9f};
    std::vector<int32_t> used = {1};
    const int32_t n = 1, k = 1;
    float point[8] = {0.5f, 0.5f, du1, 0.0f, 0.0005f, 0.5f, -1.0f, 0.0f};
    std::vector<float> e1(21, 0.0f), e2(21, 0.0f);
    int32_t closed = 0, edge = 0, end = 0;
    SSI_TRACE_STEP(plane.data(), plane.data(), point, e1.data(), e2.data(), &n, &k, starts.data(), used.data(),
                   &closed, &edge, &end);
    SCOPED_TRACE(testing::Message() << "du1 " << du1);
    EXPECT_EQ(edge, 1);
    EXPECT_EQ(end, du1 == 0.0f ? 1 : 0);
    EXPECT_EQ(point[4], 0.0f);
    EXPECT_EQ(e2[0], 0.0f); // records at the new point
  }
}

TEST_F(Tracing, ASingularCorrectorMovesHalfWayBackEachRound) {
  // Surface 2 is a speck (derivatives of 1e-4): every Newton minor is below
  // 1e-6, so each of the ten rounds halves the way back to the point.
  W().TRACE_SEED_DIST = 1.0f;
  W().TRACE_STEP_TOL = 1e-5f;
  const GeometryBlob plane = GeometryBlob::Surface(1013, {});
  const GeometryBlob speck = GeometryBlob::Surface(1013, {}).Range(0, 0, 1e-4f).Range(1, 0, 1e-4f);
  std::vector<float> starts = {0.9f, 0.9f, 0.9f, 0.9f};
  std::vector<int32_t> used = {1};
  const int32_t n = 1, k = 1;
  float point[8] = {0.3f, 0.3f, 0.1f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
  std::vector<float> e1(21, 0.0f), e2(21, 0.0f);
  int32_t closed = 0, edge = 0, end = 0;
  SSI_TRACE_STEP(plane.data(), speck.data(), point, e1.data(), e2.data(), &n, &k, starts.data(), used.data(),
                 &closed, &edge, &end);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(edge, 0);
  // The zero normals make the step a tenth of the scale, 0.1, and a u1 rate of 0.1 turns that into
  // a prediction of 0.31. Ten halvings leave 0.01 / 1024, about 1e-5, of the move; nine would
  // leave about 2e-5, which the tolerance of 1e-7 tells apart.
  EXPECT_NEAR(point[0], 0.3f + 0.01f / 1024, 1e-7f);
  EXPECT_EQ(point[1], 0.3f);
}

} // namespace
