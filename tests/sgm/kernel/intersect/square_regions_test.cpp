// Fence surfaces, arc splines, walks along the unit square and the store of
// one region of a surface.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/tracing_steps.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;
constexpr float kPi = std::numbers::pi_v<float>;

// A blob keeps integers and reals in the same 32-bit words, so a real is read by its bit pattern;
// converting the integer's value would give nonsense.
float F(const std::vector<int32_t>& b, int word) { return std::bit_cast<float>(b[word]); }

// The box is (least u, greatest u, least v, greatest v) and starts as the single point (0.5, 0.5),
// so a walk that adds nothing can be told from one that grew it. The -9 filler lies outside the
// unit square, and segs has room for 8 records of 12 floats.
struct Walk {
  std::vector<float> box = {0.5f, 0.5f, 0.5f, 0.5f};
  std::vector<float> segs = std::vector<float>(12 * 8, -9.0f);
  int32_t count = -1;

  // Chained runs share the box, so it grows over all of them, but each run is handed the start of
  // segs. After a second run Ends therefore no longer describes the first.
  Walk& Run(bool clockwise, int32_t s, float u, float v, int32_t e, float ue, float ve) {
    if (clockwise)
      TRIM_SQUARE_WALK_CW(&s, &u, &v, &e, &ue, &ve, box.data(), &count, segs.data());
    else
      TRIM_SQUARE_WALK_CCW(&s, &u, &v, &e, &ue, &ve, box.data(), &count, segs.data());
    return *this;
  }
  // Segment i (from 0) as (u0, v0, u1, v1).
  std::vector<float> Ends(int i) const {
    // A record holds start, end, start tangent and end tangent for u in floats 0 to 3 and for v in
    // 4 to 7, then its box in 8 to 11. The ends are therefore at 0, 4 and 1, 5.
    const float* s = segs.data() + 12 * i;
    return {s[0], s[4], s[1], s[5]};
  }
};

TEST(SquareWalk, AcrossTheSquareBothWays) {
  Walk cw;
  // Side 1 is u = 0, side 2 is v = 1, side 3 is u = 1 and side 4 is v = 0. Clockwise goes up side
  // 1, along side 2 and down side 3, hence three segments.
  cw.Run(true, 1, 0.0f, 0.5f, 3, 1.0f, 0.5f);
  ASSERT_EQ(cw.count, 3);
  EXPECT_EQ(cw.Ends(0), (std::vector<float>{0, 0.5f, 0, 1}));
  EXPECT_EQ(cw.Ends(1), (std::vector<float>{0, 1, 1, 1}));
  EXPECT_EQ(cw.Ends(2), (std::vector<float>{1, 1, 1, 0.5f}));
  // The lower v bound stays 0.5: both ends of the walk and the box's starting point have v = 0.5.
  EXPECT_EQ(cw.box, (std::vector<float>{0, 1, 0.5f, 1}));

  Walk ccw;
  ccw.Run(false, 1, 0.0f, 0.5f, 3, 1.0f, 0.5f);
  ASSERT_EQ(ccw.count, 3);
  EXPECT_EQ(ccw.Ends(0), (std::vector<float>{0, 0.5f, 0, 0}));
  EXPECT_EQ(ccw.Ends(1), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(ccw.Ends(2), (std::vector<float>{1, 0, 1, 0.5f}));

  // Both walks together cover the square.
  Walk both;
  // The first run widens v from 0.5 up to 1, the second from 0.5 down to 0.
  both.Run(true, 1, 0.0f, 0.5f, 3, 1.0f, 0.5f).Run(false, 1, 0.0f, 0.5f, 3, 1.0f, 0.5f);
  EXPECT_EQ(both.box, (std::vector<float>{0, 1, 0, 1}));
}

TEST(SquareWalk, SegmentRecordHoldsItsTangentsAndBox) {
  Walk w;
  // Counter-clockwise runs along side 4 with u rising, so 0.9 lies ahead of 0.7 on the same side
  // and one segment ends the walk without passing a corner.
  w.Run(false, 4, 0.7f, 0.0f, 4, 0.9f, 0.0f);
  ASSERT_EQ(w.count, 1);
  const std::vector<float> seg(w.segs.begin(), w.segs.begin() + 12);
  // Subtracted in float from the same two values, because 0.2f need not have the same bits and the
  // record is compared exactly.
  const float d = 0.9f - 0.7f;
  EXPECT_EQ(seg, (std::vector<float>{0.7f, 0.9f, d, d, 0, 0, 0, 0, 0.7f, 0.9f, 0, 0}));
}

TEST(SquareWalk, EndsBehindOrAtTheStartMakeNothing) {
  struct Case {
    bool clockwise;
    int32_t side;
    float u, v, ue, ve;
  } cases[] = {
      {true, 1, 0, 0.5f, 0, 0.3f},     // behind, going up
      {false, 1, 0, 0.5f, 0, 0.7f},    // behind, going down
      {true, 2, 0.4f, 1, 0.40005f, 1}, // less than 1e-4 ahead
      {false, 3, 1, 0.2f, 1, 0.1f},
  };
  // With both ends on one side, an end behind the start does not send the walk round the square.
  // Clockwise moves up side 1 and right on side 2; counter-clockwise moves down side 1 and up side
  // 3, so v = 0.1 is behind v = 0.2 there.
  for (const Case& c : cases) {
    Walk w;
    w.Run(c.clockwise, c.side, c.u, c.v, c.side, c.ue, c.ve);
    EXPECT_EQ(w.count, 0) << "side " << c.side;
    EXPECT_EQ(w.box, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  }
}

TEST(SquareWalk, CornersCloseToTheStartArePassedWithoutASegment) {
  Walk w;
  // The start is 0.00005 below the corner (0, 1), under the 1e-4 limit, so the walk goes on from
  // the corner itself and the first segment begins at v = 1, not 0.99995.
  w.Run(true, 1, 0.0f, 0.99995f, 3, 1.0f, 0.5f);
  ASSERT_EQ(w.count, 2);
  EXPECT_EQ(w.Ends(0), (std::vector<float>{0, 1, 1, 1}));
  EXPECT_EQ(w.Ends(1), (std::vector<float>{1, 1, 1, 0.5f}));
}

TEST(SquareWalk, ABadSideStopsTheWalk) {
  Walk start;
  start.Run(true, 0, 0.0f, 0.5f, 3, 1.0f, 0.5f);
  EXPECT_EQ(start.count, 0);
  // An end side outside 1..4: once round the square, then stop.
  Walk end;
  // Side 9 is never reached: the segments end at (0, 1), (1, 1), (1, 0) and (0, 0), and the lower
  // half of side 1 is not walked again.
  end.Run(true, 1, 0.0f, 0.5f, 9, 1.0f, 0.5f);
  ASSERT_EQ(end.count, 4);
  EXPECT_EQ(end.Ends(3), (std::vector<float>{1, 0, 0, 0}));
}

// ---- Arc splines ----

TEST(ArcSpline, TwoPointsMakeOneSegment) {
  const int32_t n = 2;
  const std::vector<float> points = {0, 0, 0, 1, 1, 0};
  // The first tangent has length 2 and comes back as a unit vector; the second is too short to be
  // given a direction and must come back unchanged.
  std::vector<float> tangents = {2, 0, 0, 1e-10f, 0, 0};
  const float tol = 0.01f;
  std::vector<int32_t> index(n, 0), blob(200, 0);
  GEO_BUILD_PW_CUBIC_ARCS(&n, points.data(), tangents.data(), &tol, index.data(), blob.data());
  EXPECT_EQ(tangents, (std::vector<float>{1, 0, 0, 1e-10f, 0, 0}));
  // Word 5 is a position counted from 1, so the data begin at blob[D - 1] with the segment count.
  // Then come the knots from blob[D] and 12 coefficients per segment. For one segment that makes D
  // - 1 + 1 + 2 + 12 = D + 14 words.
  const int32_t D = blob[5];
  EXPECT_EQ(blob[0], 101);
  EXPECT_EQ(blob[2], 52054);
  EXPECT_EQ(blob[D - 1], 1);
  EXPECT_EQ(F(blob, D), 0.0f);
  EXPECT_EQ(F(blob, D + 1), 1.0f);
  EXPECT_EQ(blob[1], D + 14);
  // The segment runs from the first point to the second.
  EXPECT_EQ(F(blob, D + 2), 0.0f);
  EXPECT_EQ(F(blob, D + 3), 1.0f);
  // Five floats into the segment is the end y, after four floats for x and the start y.
  EXPECT_EQ(F(blob, D + 7), 1.0f);
}

TEST(ArcSpline, AQuarterCircleKeepsItsPointsAndSplitsByTangentLength) {
  const int32_t n = 9;
  std::vector<float> points, tangents;
  for (int i = 0; i < n; ++i) {
    const float a = 0.5f * kPi * i / (n - 1);
    points.insert(points.end(), {std::cos(a), std::sin(a), 0});
    tangents.insert(tangents.end(), {-3 * std::sin(a), 3 * std::cos(a), 0});
  }
  const float tol = 1e-7f;
  std::vector<int32_t> index(n, 0), blob(400, 0);
  GEO_BUILD_PW_CUBIC_ARCS(&n, points.data(), tangents.data(), &tol, index.data(), blob.data());
  const int32_t D = blob[5], m = blob[D - 1];
  ASSERT_GE(m, 2);
  EXPECT_EQ(blob[1], D + 13 * m + 1);
  EXPECT_EQ(F(blob, D), 0.0f);
  EXPECT_EQ(F(blob, D + m), 1.0f);
  for (int k = 1; k <= m; ++k) {
    EXPECT_GT(F(blob, D + k), F(blob, D + k - 1));
    // Skips the m + 1 knots and the k - 1 segments before this one. With m = 8 and k = 2 that is D
    // + 9 + 12 = D + 21.
    const int32_t seg = D + m + 1 + 12 * (k - 1);
    // index[k] is the number, from 1, of the input point where segment k ends, so input points may
    // have been left out between two segments.
    const float* p = &points[3 * (index[k] - 1)];
    EXPECT_NEAR(F(blob, seg + 1), p[0], 1e-6f); // end x
    EXPECT_NEAR(F(blob, seg + 5), p[1], 1e-6f); // end y
  }
  // Equal arcs: equal spans.
  if (m == n - 1) {
    // This holds only if no input point was dropped: eight equal arcs then give a first knot of 1
    // / 8 = 0.125.
    EXPECT_NEAR(F(blob, D + 1), 1.0f / m, 1e-4f);
  }
}

// ---- Fence surfaces ----

GeometryBlob UnitPlane() { return GeometryBlob::Surface(1013, {}); }
GeometryBlob UnitCylinder() {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -1, 1);
  // Word 22 marks the surface as closed in u; the fence over its top circle depends on it.
  s.words[22] = 1;
  return s;
}

struct Fence {
  std::vector<int32_t> blob = std::vector<int32_t>(400, 0);
  int32_t status = -1;
  Fence(const GeometryBlob& base, int32_t side, float lo, float hi) {
    // Unlike the 52054 found in the arc splines, so the layout test can tell that this argument
    // reached word 2.
    const int32_t company = 777;
    GEO_BUILD_FENCE_SURFACE(base.data(), &side, &lo, &hi, &company, blob.data(), &status);
  }
};

TEST(FenceSurface, LayoutAndATestEvaluation) {
  const GeometryBlob plane = UnitPlane();
  Fence f(plane, 1, -0.5f, 0.5f);
  ASSERT_EQ(f.status, 0);
  const int32_t D = f.blob[5];
  EXPECT_EQ(f.blob[0], 1023);
  EXPECT_EQ(f.blob[2], 777);
  EXPECT_EQ(f.blob[D - 1], 1);
  EXPECT_EQ(F(f.blob, D), -0.5f);
  EXPECT_EQ(F(f.blob, D + 1), 0.5f);
  // The side takes one word and the range two, then the base surface follows whole. Its own
  // length, in its word 1, gives both the end of the copy and the length of the fence.
  const std::vector<int32_t> copy(f.blob.begin() + D + 2, f.blob.begin() + D + 2 + plane.words[1]);
  EXPECT_EQ(copy, plane.words);
  EXPECT_EQ(f.blob[1], D + 2 + plane.words[1]);
  EXPECT_EQ(f.blob[22], f.blob[23]);
  float xyz[3];
  EXPECT_TRUE(SgmSurfacePointFloat(f.blob.data(), 0.5f, 0.5f, xyz));
}

TEST(FenceSurface, ClosureInUAndInVAreKeptApart) {
  // Over the cylinder's top circle: closed along the circle, open across it.
  Fence f(UnitCylinder(), 2, -0.5f, 0.5f);
  ASSERT_EQ(f.status, 0);
  // Word 22 is closure along the side curve, word 23 across it from lo to hi. Exchanging them
  // would still pass for the plane, where the two words are equal.
  EXPECT_EQ(f.blob[22], 1);
  EXPECT_EQ(f.blob[23], 0);
}

TEST(FenceSurface, AFailedTestEvaluationIsReported) {
  // The sides are numbered 1 to 4, so side 7 names no curve to build the fence over.
  Fence f(UnitPlane(), 7, -0.5f, 0.5f);
  EXPECT_NE(f.status, 0);
}

// ---- Region store ----

TEST(RegionStore, AThreeSidedRegionBecomesATrimmedSurface) {
  // The box starts inside out, least 1 and greatest 0, so the first segment replaces the bounds it
  // should. The triangle's three segments then open it to the full square.
  std::vector<float> box = {1, 0, 1, 0}, segs(12 * 3, 0);
  const float c[4][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    const float *a = c[i], *b = c[(i + 1) % 3];
    TRIM_LINE_SEGMENT(&a[0], &a[1], &b[0], &b[1], box.data(), segs.data() + 12 * i);
  }
  EXPECT_EQ(box, (std::vector<float>{0, 1, 0, 1}));
  const GeometryBlob parent = UnitPlane();
  int32_t id = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
  // One loop of three edges with one segment each, so loopSegments must equal the sum of perEdge.
  // With write 0 the surface is only built in blob and id stays 0.
  const int32_t loops = 1, edges = 3, loopSegments = 3, write = 0;
  const std::vector<int32_t> perEdge = {1, 1, 1};
  std::vector<int32_t> blob(600, 0);
  int32_t status = -1;
  TRIM_SURFACE_STORE(&id, &c1, &c2, &c3, &c4, &loops, &edges, &loopSegments, perEdge.data(), segs.data(),
                     parent.data(), box.data(), &write, blob.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(blob[0], 1002);
  EXPECT_EQ(blob[2], 52054);
  EXPECT_EQ(id, 0);
}

} // namespace
