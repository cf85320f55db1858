// Curves on surfaces approximated by trimming segments in the unit square.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;

constexpr float kSentinel = -777.0f;

struct Approx {
  std::vector<float> work = std::vector<float>(20000, kSentinel);
  std::vector<float> segs = std::vector<float>(12 * 500, 0);
  int32_t count = -1;
  int32_t nb = 2; // breakpoints ahead of the points
  void Run(std::vector<int32_t>& curve, std::vector<int32_t>& surface, int32_t cu = 0, int32_t cv = 0,
           int32_t collapsed = 0, std::vector<int32_t> flags = {0, 0}) {
    CRV_APPROX_SEGMENTS(curve.data(), surface.data(), &cu, &cv, &collapsed, flags.data(), work.data(), &count,
                        segs.data());
  }
  const float* Point(int32_t i) const { return &work[nb + 3 * (i - 1)]; }
  const float* Seg(int32_t k) const { return &segs[12 * (k - 1)]; }
  // Points written as (u, v, 0) from the start of the point area.
  int32_t UvPoints() const {
    int32_t i = 1;
    while (i <= 400 && Point(i)[2] == 0.0f && Point(i)[0] != kSentinel) ++i;
    return i - 1;
  }
};

// (0, 0) to (2, 3) in the plane z = 0: u = x / 2, v = y / 3.
std::vector<int32_t> AffinePatch() { return f7test::BilinearPatch({0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3, 0}); }

TEST(CurveApproxSegments, AStraightSegmentOnAnAffinePatchIsOneRecordThroughElevenPoints) {
  std::vector<int32_t> surface = AffinePatch();
  GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 2.5f, 0});
  Approx a;
  a.Run(line.words, surface);
  ASSERT_EQ(a.count, 1);
  const float* s = a.Seg(1);
  EXPECT_NEAR(s[0], 0.25f, 1e-5f);
  EXPECT_NEAR(s[1], 0.75f, 1e-5f);
  EXPECT_NEAR(s[4], 0.5f / 3, 1e-5f);
  EXPECT_NEAR(s[5], 2.5f / 3, 1e-5f);
  // The straight image's tangents follow its chord.
  EXPECT_NEAR(s[2] * (s[5] - s[4]), s[6] * (s[1] - s[0]), 1e-5f);
  EXPECT_NEAR(s[8], 0.25f, 1e-5f);
  EXPECT_NEAR(s[11], 2.5f / 3, 1e-5f);
  // Eleven points in (u, v), each with a tangent flag set.
  EXPECT_EQ(a.UvPoints(), 11);
  EXPECT_EQ(a.work[a.nb + 33], kSentinel);
  const int32_t* flags = reinterpret_cast<const int32_t*>(&a.work[a.nb + 33 + 30 + 66 + 30]);
  for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(flags[i], 1) << i;
}

// An order-2 PieceWiseLinear curve of n breakpoints along x at y = 1.5.
std::vector<int32_t> Polyline(int32_t n) {
  GeometryBlob b = GeometryBlob::Curve(108, {});
  b.words.push_back(3);
  b.words.push_back(n);
  for (int32_t i = 0; i < n; ++i) b.words.push_back(std::bit_cast<int32_t>(float(i) / float(n - 1)));
  for (int32_t i = 0; i < n; ++i)
    for (float x : {0.2f + 1.6f * float(i) / float(n - 1), 1.5f, 0.0f}) b.words.push_back(std::bit_cast<int32_t>(x));
  b.words[1] = int32_t(b.words.size());
  return b.words;
}

TEST(CurveApproxSegments, PolylinesAreLimitedToFourHundredPoints) {
  std::vector<int32_t> surface = AffinePatch();
  struct Case {
    int32_t breaks;
    bool fits;
  } cases[] = {{201, true}, {202, false}, {401, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breaks);
    std::vector<int32_t> curve = Polyline(c.breaks);
    Approx a;
    a.nb = c.breaks;
    a.Run(curve, surface);
    if (!c.fits) {
      EXPECT_EQ(a.count, 0);
      continue;
    }
    // 200 spans of two points each fill the area; the repeats go.
    ASSERT_EQ(a.count, 1);
    EXPECT_NEAR(a.Seg(1)[0], 0.1f, 1e-5f);
    EXPECT_NEAR(a.Seg(1)[1], 0.9f, 1e-5f);
    EXPECT_NEAR(a.Seg(1)[4], 0.5f, 1e-5f);
  }
  // With 401 breakpoints nothing was written over the work array.
  std::vector<int32_t> curve = Polyline(401);
  Approx a;
  a.Run(curve, surface);
  EXPECT_EQ(a.work[0], kSentinel);
}

// The cylinder of radius 1 about z, u the angle over [0, 2 pi], v = z / 2.
std::vector<int32_t> Cylinder() {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 6.2831855f).Range(1, 0, 2);
  s.words[22] = 1;
  return s.words;
}

// A cubic close to the arc of the unit circle from angle a0 to a1 at a
// height rising from z0 to z1.
GeometryBlob Arc(float a0, float a1, float z0, float z1) {
  const float k = 4 * std::tan((a1 - a0) / 4); // the arc's Bezier tangent length
  const float p0[3] = {std::cos(a0), std::sin(a0), z0}, p1[3] = {std::cos(a1), std::sin(a1), z1};
  const float t0[3] = {-std::sin(a0) * k, std::cos(a0) * k, z1 - z0};
  const float t1[3] = {-std::sin(a1) * k, std::cos(a1) * k, z1 - z0};
  return f7test::HermiteCubic(p0, p1, t0, t1);
}

TEST(CurveApproxSegments, ACurveCrossingTheCylindersSeamGivesTwoPiecesMeetingOnIt) {
  std::vector<int32_t> surface = Cylinder();
  GeometryBlob arc = Arc(-0.5f, 0.5f, 0.5f, 1.0f);
  Approx a;
  a.Run(arc.words, surface, 1, 0);
  ASSERT_GE(a.count, 2);
  int32_t joints = 0;
  for (int32_t k = 1; k < a.count; ++k) {
    const float* s = a.Seg(k);
    const float* t = a.Seg(k + 1);
    if (std::fabs(s[1] - t[0]) < 1e-6f) {
      EXPECT_NEAR(s[5], t[4], 1e-6f) << k;
      continue;
    }
    ++joints;
    EXPECT_EQ(s[1], 1.0f);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(s[5], t[4]);
    EXPECT_NEAR(s[5], 0.375f, 2e-3f); // z = 0.75 at the seam
  }
  EXPECT_EQ(joints, 1);
  EXPECT_NEAR(a.Seg(1)[0], 1 - 0.5f / 6.2831855f, 1e-3f);
  EXPECT_NEAR(a.Seg(a.count)[1], 0.5f / 6.2831855f, 1e-3f);
}

TEST(CurveApproxSegmentsC, ACrossingAtTheLastStepDropsTheLastPoint) {
  std::vector<int32_t> surface = Cylinder();
  std::vector<float> points;
  const float angles[4] = {-0.3f, -0.2f, -0.1f, 0.05f};
  for (int32_t i = 0; i < 4; ++i) points.insert(points.end(), {std::cos(angles[i]), std::sin(angles[i]), 0.2f * (i + 1)});
  const int32_t n = 4, one = 1, zero = 0, flags[2] = {0, 0};
  Approx a;
  CRV_APPROX_SEGMENTS_C(&n, points.data(), surface.data(), &one, &zero, &zero, flags, a.work.data(), &a.count,
                        a.segs.data());
  ASSERT_GE(a.count, 1);
  for (int32_t k = 1; k <= a.count; ++k) EXPECT_GT(a.Seg(k)[0], 0.9f) << k;
  // The third point moved onto the seam two thirds of the way to the last.
  EXPECT_EQ(a.Seg(a.count)[1], 1.0f);
  EXPECT_NEAR(a.Seg(a.count)[5], 0.3f + 0.1f * 2 / 3, 2e-3f);
}

// The sphere of radius 2: u the longitude, v the latitude from pole to pole.
std::vector<int32_t> Sphere() {
  GeometryBlob s = GeometryBlob::Surface(1032, {2.0f}).Range(0, 0, 6.2831855f).Range(1, -1.5707964f, 1.5707964f);
  s.words[22] = 1;
  return s.words;
}

TEST(CurveApproxSegments, ACurveOnASurfaceWithACollapsedEdgeTakesAtLeastFourHundredSamples) {
  std::vector<int32_t> surface = Sphere();
  int32_t direction = -1, flags[2] = {-1, -1}, status = -1;
  SRF_DEGENERATE_EDGES(surface.data(), &direction, flags, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(direction, 2);
  ASSERT_EQ(flags[0] + flags[1], 2);
  GeometryBlob line = f7test::Segment({2, 0, 0}, {0, 2, 0}); // a chord inside, projected outwards
  Approx a;
  a.Run(line.words, surface, 1, 0, direction, {flags[0], flags[1]});
  EXPECT_EQ(a.UvPoints(), 400);
}

TEST(CurveApproxSegmentsB, GivenEndsReplaceTheCurvesEndsInEitherOrder) {
  std::vector<int32_t> surface = AffinePatch();
  GeometryBlob line = f7test::Segment({0.5f, 0.5f, 0}, {1.5f, 2.5f, 0});
  const int32_t zero = 0;
  const float tol = 0.01f;
  struct Case {
    float ends[6];
    int32_t expected;
    float u0;
  } cases[] = {
      {{0.502f, 0.5f, 0, 1.5f, 2.5f, 0}, 1, 0.251f},
      {{1.5f, 2.5f, 0, 0.502f, 0.5f, 0}, 1, 0.251f}, // swapped: the nearer comes first
      {{0.6f, 0.5f, 0, 1.6f, 2.5f, 0}, 0, 0},        // both beyond the tolerance
  };
  for (const Case& c : cases) {
    Approx a;
    int32_t points = 0, flags[2] = {0, 0};
    CRV_APPROX_SEGMENTS_B(line.words.data(), surface.data(), &zero, &zero, &zero, flags, c.ends, a.work.data(), &tol,
                          &points, &a.count, a.segs.data());
    EXPECT_EQ(a.count, c.expected);
    if (c.expected == 0) continue;
    EXPECT_NEAR(a.Seg(1)[0], c.u0, 1e-5f);
    EXPECT_GE(points, 2); // the samples taken come back
  }
  // Equal-parameter samples.
  Approx a;
  int32_t points = 7, flags[2] = {0, 0};
  const float ends[6] = {0.5f, 0.5f, 0, 1.5f, 2.5f, 0};
  CRV_APPROX_SEGMENTS_B(line.words.data(), surface.data(), &zero, &zero, &zero, flags, ends, a.work.data(), &tol,
                        &points, &a.count, a.segs.data());
  EXPECT_EQ(points, 7);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.UvPoints(), 7);
}

TEST(CurveApproxSegmentsC, CallerPointsAreFittedFromTheirOwnTangents) {
  std::vector<int32_t> surface = AffinePatch();
  std::vector<float> points;
  for (int32_t i = 0; i <= 8; ++i) points.insert(points.end(), {0.2f + 0.2f * float(i), 1.5f, 0});
  const int32_t n = 9, zero = 0, flags[2] = {0, 0};
  Approx a;
  CRV_APPROX_SEGMENTS_C(&n, points.data(), surface.data(), &zero, &zero, &zero, flags, a.work.data(), &a.count,
                        a.segs.data());
  ASSERT_EQ(a.count, 1);
  EXPECT_NEAR(a.Seg(1)[0], 0.1f, 1e-5f);
  EXPECT_NEAR(a.Seg(1)[1], 0.9f, 1e-5f);
  EXPECT_NEAR(a.Seg(1)[4], 0.5f, 1e-5f);
  // Points from word 1, tangents 30 words after them.
  EXPECT_EQ(a.work[2], 0.0f);
  EXPECT_EQ(a.work[3 * 9], kSentinel);
  EXPECT_NE(a.work[3 * 9 + 30], kSentinel);
}

} // namespace

namespace {

TEST(CurveApproxSegments, ACurveOverThePoleAreaOfASphereGivesSegments) {
  std::vector<int32_t> surface = Sphere();
  int32_t direction = -1, flags[2] = {-1, -1}, status = -1;
  SRF_DEGENERATE_EDGES(surface.data(), &direction, flags, &status);
  ASSERT_EQ(status, 0);
  GeometryBlob line = f7test::Segment({1.0f, 0.2f, 1.6f}, {-1.0f, 0.2f, 1.6f}); // passes near the north pole
  Approx a;
  a.Run(line.words, surface, 1, 0, direction, {flags[0], flags[1]});
  EXPECT_GE(a.count, 1);
  for (int32_t k = 1; k <= a.count; ++k) {
    const float* s = a.Seg(k);
    for (int c : {0, 1, 4, 5}) {
      EXPECT_GE(s[c], -1e-4f) << k;
      EXPECT_LE(s[c], 1.0f + 1e-4f) << k;
    }
  }
}

} // namespace
