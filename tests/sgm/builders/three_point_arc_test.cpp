// Arcs through three points (placement, scale, the side of the middle
// point), the plane rotations and the circle they rest on, and smooth runs
// of trimming segments.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

using P3 = std::array<float, 3>;

// The outputs start with marks, 9 for the centre and -7 for the 27 words of an arc, so a test can
// tell whether the builder wrote to them.
struct ArcResult {
  int32_t status = -1;
  P3 centre{9, 9, 9};
  std::vector<int32_t> blob = std::vector<int32_t>(27, -7);
};

// The builder's return value is expected to be 0 even for degenerate points; failure shows in
// status alone.
ArcResult ThreePoints(P3 a, P3 b, P3 c) {
  ArcResult r;
  const float tol = 0.005f;
  EXPECT_EQ(GEO_BUILD_ARC_THREE_POINTS(a.data(), b.data(), c.data(), &tol, r.centre.data(), r.blob.data(), &r.status),
            0);
  return r;
}

P3 PointAt(const std::vector<int32_t>& blob, float t) {
  P3 p{};
  EXPECT_TRUE(SgmCurvePointFloat(blob.data(), t, p.data()));
  return p;
}

// A tolerance of 0 demands exact equality, which the degenerate cases use for untouched values.
void ExpectNear(P3 a, P3 b, float tol, const char* what) {
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[j], b[j], tol) << what << " coordinate " << j;
}

TEST(ArcThroughThreePoints, HalfCirclesFollowTheMiddlePoint) {
  struct Case {
    const char* name;
    P3 middle;
    // The arc's z axis follows the order of the points: with the middle below the x axis the same
    // ends turn clockwise, so z points down.
    float zSign;
  } cases[] = {
      {"upper half", {0, 1, 0}, 1},
      {"lower half", {0, -1, 0}, -1},
  };
  for (const Case& c : cases) {
    const ArcResult r = ThreePoints({1, 0, 0}, c.middle, {-1, 0, 0});
    ASSERT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.blob[0], 104) << c.name;
    EXPECT_EQ(r.blob[1], 27) << c.name;
    EXPECT_EQ(r.blob[2], 52054) << c.name;
    EXPECT_EQ(r.blob[3], 1) << c.name;
    ExpectNear(r.centre, {0, 0, 0}, 1e-5f, c.name);
    // The normalised points lie 50 times as far apart; the placement undoes it.
    EXPECT_NEAR(BlobReal(r.blob.data(), 24), 50.0f, 1e-3f) << c.name;
    // Words 8, 12 and 16 are the third column of the 3 x 4 placement. Its axes are shrunk by 1 /
    // 50, so multiplying by 50 gives back a unit vector. The 50 arises because the points span 2
    // and the largest extent is scaled to 100.
    const P3 zAxis{BlobReal(r.blob.data(), 8) * 50, BlobReal(r.blob.data(), 12) * 50,
                   BlobReal(r.blob.data(), 16) * 50};
    ExpectNear(zAxis, {0, 0, c.zSign}, 1e-5f, c.name);
    ExpectNear(PointAt(r.blob, 0), {1, 0, 0}, 1e-5f, c.name);
    // Holds because this middle point halves the arc; in general the middle point sits at some
    // other parameter.
    ExpectNear(PointAt(r.blob, 0.5f), c.middle, 1e-5f, c.name);
    ExpectNear(PointAt(r.blob, 1), {-1, 0, 0}, 1e-5f, c.name);
  }
}

TEST(ArcThroughThreePoints, PassesThroughSkewPointsFromFirstToLast) {
  const P3 a{3, -1, 2}, b{4.5f, 0.5f, 1}, c{2, 2, 0.5f};
  const ArcResult r = ThreePoints(a, b, c);
  ASSERT_EQ(r.status, 0);
  ExpectNear(PointAt(r.blob, 0), a, 1e-4f, "start");
  ExpectNear(PointAt(r.blob, 1), c, 1e-4f, "end");
  auto dist = [](P3 p, P3 q) { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]); };
  // One radius for all three points shows that the reported centre is the circle's and not merely
  // a point of its plane.
  const float ra = dist(a, r.centre);
  EXPECT_NEAR(dist(b, r.centre), ra, 1e-4f);
  EXPECT_NEAR(dist(c, r.centre), ra, 1e-4f);
  // Some point of the arc is the middle point.
  float best = 1e9f;
  // The radius is about 1.77 and the arc about 6.07 long, so 2000 even steps lie about 0.003
  // apart. The nearest sample is then at most about 0.0015 from the middle point, inside the 2e-3
  // allowed.
  for (int i = 0; i <= 2000; ++i) best = std::min(best, dist(PointAt(r.blob, i / 2000.0f), b));
  EXPECT_LT(best, 2e-3f);
}

TEST(ArcThroughThreePoints, DegeneratePointsFailAndWriteNothing) {
  struct Case {
    const char* name;
    P3 a, b, c;
  } cases[] = {
      {"collinear", {0, 0, 0}, {1, 1, 1}, {3, 3, 3}},
      {"first and middle coincide", {1, 2, 3}, {1, 2, 3}, {2, 0, 0}},
      {"all coincide", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const ArcResult r = ThreePoints(c.a, c.b, c.c);
    EXPECT_EQ(r.status, 1) << c.name;
    // Such points fix neither a plane nor a circle, so the blob and the centre must keep their
    // initial marks.
    EXPECT_EQ(r.blob, std::vector<int32_t>(27, -7)) << c.name;
    ExpectNear(r.centre, {9, 9, 9}, 0, c.name);
  }
}

TEST(MachineConstant, KnownCodesOnly) {
  struct Case {
    int32_t code;
    // Codes 3 and 0 are unknown and leave the caller's 42 in place, so a caller has to set the
    // value beforehand.
    float value;
  } cases[] = {{1, 1e-6f}, {2, -1e9f}, {3, 42.0f}, {0, 42.0f}};
  for (const Case& c : cases) {
    float v = 42.0f;
    GEO_MACHINE_CONSTANT(&c.code, &v);
    EXPECT_EQ(v, c.value) << c.code;
  }
}

TEST(PointsRelativeToOrigin, LargestExtentBecomesOneHundred) {
  // The x extent 0.001 is below the tolerance and counts as 1; y spans 4.
  float pts[9] = {1, 1, 1, 1.001f, 5, 1, 1, 3, 2};
  const int32_t n = 3, d = 3;
  const float tol = 0.01f;
  float scale = 0, origin[3];
  POINTS_RELATIVE_TO_ORIGIN(pts, &n, &d, &tol, &scale, origin);
  // The y extent 4 is the largest, so the scale is 100 / 4 = 25. The second point's y becomes (5 -
  // 1) * 25 = 100 and the third point's z (2 - 1) * 25 = 25.
  EXPECT_FLOAT_EQ(scale, 25.0f);
  EXPECT_EQ(origin[0], 1.0f);
  EXPECT_FLOAT_EQ(pts[4], 100.0f);
  EXPECT_FLOAT_EQ(pts[8], 25.0f);
  EXPECT_EQ(pts[0], 0.0f);
}

TEST(FrameDirectionAngles, TurnsTheDirectionOntoZAndTheThirdTowardsY) {
  // Includes a direction already on z and one along negative y, where some components vanish,
  // beside two general ones.
  const P3 dirs[] = {{0, 0, 2}, {1, 2, 3}, {-3, 0.5f, -1}, {0, -4, 0}};
  for (const P3& d : dirs) {
    const float zero[3] = {0, 0, 0}, p[3] = {0.3f, -0.7f, 0.2f};
    float k[9];
    FRAME_DIRECTION_ANGLES(zero, d.data(), p, k);
    // Component j of v after the turn. The matrix is stored by columns, so column j is the three
    // floats from 3 * j.
    auto row = [&](const float* v, int j) { return v[0] * k[3 * j] + v[1] * k[3 * j + 1] + v[2] * k[3 * j + 2]; };
    const float len = std::hypot(d[0], d[1], d[2]);
    EXPECT_NEAR(row(d.data(), 0), 0, 1e-5f);
    EXPECT_NEAR(row(d.data(), 1), 0, 1e-5f);
    EXPECT_NEAR(row(d.data(), 2), len, 1e-5f);
    // The turn about z is fixed by the third point, which must land in the plane x = 0 on the
    // positive y side.
    EXPECT_NEAR(row(p, 0), 0, 1e-5f);
    EXPECT_GT(row(p, 1), 0);
    // Orthonormal columns.
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        const float dot = k[3 * a] * k[3 * b] + k[3 * a + 1] * k[3 * b + 1] + k[3 * a + 2] * k[3 * b + 2];
        EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5f);
      }
  }
}

TEST(PlaneNormalThreePoints, FollowsTheOrderAndLeavesStatusOnSuccess) {
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {1, 3, 0}, eps = 1e-6f;
  float n[3] = {9, 9, 9};
  int32_t status = 77;
  GEO_PLANE_NORMAL_THREE_POINTS(a, b, c, &eps, n, &status);
  // Success does not write status, so the caller has to clear it before the call; only then does a
  // 1 afterwards mean failure.
  EXPECT_EQ(status, 77);
  ExpectNear({n[0], n[1], n[2]}, {0, 0, 1}, 1e-6f, "a b c");
  GEO_PLANE_NORMAL_THREE_POINTS(a, c, b, &eps, n, &status);
  ExpectNear({n[0], n[1], n[2]}, {0, 0, -1}, 1e-6f, "a c b");
  // Two equal points span no plane.
  GEO_PLANE_NORMAL_THREE_POINTS(a, a, b, &eps, n, &status);
  EXPECT_EQ(status, 1);
}

TEST(CircleThreePoints2D, AnglesRunCounterclockwiseThroughTheMiddle) {
  struct Case {
    const char* name;
    float a[2], b[2], c[2];
    // Degrees, with start below end so that the span is traversed counterclockwise. In the last
    // case the first point is at 90, the middle at 0 and the last at 180, which is written as -180
    // to keep the order: 270 degrees from last to first.
    float start, end;
  } cases[] = {
      {"upper half", {1, 0}, {0, 1}, {-1, 0}, 0, 180},
      {"lower half runs from the last point", {1, 0}, {0, -1}, {-1, 0}, -180, 0},
      {"three quarters", {0, 1}, {1, 0}, {-1, 0}, -180, 90},
  };
  for (const Case& c : cases) {
    float centre[2], radius = 0, s = 0, e = 0;
    int32_t status = -1;
    const float tol = 1e-3f;
    GEO_CIRCLE_THREE_POINTS_2D(c.a, c.b, c.c, &tol, centre, &radius, &s, &e, &status);
    ASSERT_EQ(status, 0) << c.name;
    EXPECT_NEAR(centre[0], 0, 1e-5f) << c.name;
    EXPECT_NEAR(centre[1], 0, 1e-5f) << c.name;
    EXPECT_NEAR(radius, 1, 1e-5f) << c.name;
    EXPECT_NEAR(s, c.start, 1e-3f) << c.name;
    EXPECT_NEAR(e, c.end, 1e-3f) << c.name;
  }
}

// A segment of a list whose start and end tangents point at the angles (in
// degrees) given.
std::array<float, 12> Seg(double startDeg, double endDeg, double len = 1) {
  std::array<float, 12> s{};
  const double a = startDeg * M_PI / 180, b = endDeg * M_PI / 180;
  // Entries 2 and 3 are the start and end tangents in the first coordinate, 6 and 7 those in the
  // second. The positions stay zero, because the split looks at directions.
  s[2] = float(len * std::cos(a));
  s[3] = float(len * std::cos(b));
  s[6] = float(len * std::sin(a));
  s[7] = float(len * std::sin(b));
  return s;
}

struct Runs {
  std::vector<int32_t> runs, lengths;
};

// Packs the lists end to end with one count each, as the splitter expects them.
Runs Split(const std::vector<std::vector<std::array<float, 12>>>& lists) {
  const int32_t n = static_cast<int32_t>(lists.size());
  std::vector<int32_t> counts;
  std::vector<float> segs;
  for (const auto& l : lists) {
    counts.push_back(static_cast<int32_t>(l.size()));
    for (const auto& s : l) segs.insert(segs.end(), s.begin(), s.end());
  }
  // Keeps the vector from being empty, so data() is a valid pointer even for a list without
  // segments.
  segs.push_back(0);
  // Room for eight runs in each list.
  Runs r{std::vector<int32_t>(n, -1), std::vector<int32_t>(n * 8, -1)};
  GEO_ANGLE_BETWEEN_SEGMENTS(&n, counts.data(), segs.data(), r.runs.data(), r.lengths.data());
  return r;
}

TEST(SmoothSegmentRuns, TurnsAboveOneDegreeEndARun) {
  struct Case {
    const char* name;
    std::vector<std::array<float, 12>> list;
    // A turn is measured from one segment's end tangent to the next one's start. In the first case
    // 0.5 degrees joins and 2 degrees splits, giving 2 and 1. The single segment bends by 45
    // degrees within itself, which does not count, and an empty list still reports one run, of
    // length 0.
    std::vector<int32_t> lengths;
  } cases[] = {
      {"half a degree, then two", {Seg(0, 0), Seg(0.5, 0.5), Seg(2.5, 2.5)}, {2, 1}},
      {"a reversal", {Seg(0, 0), Seg(180, 180)}, {1, 1}},
      {"170 degrees is not 10", {Seg(0, 0), Seg(170, 170)}, {1, 1}},
      {"a vanishing tangent never ends a run", {Seg(0, 0, 1e-7), Seg(90, 90), Seg(90, 90)}, {3}},
      {"no segments", {}, {0}},
      {"one segment", {Seg(0, 45)}, {1}},
  };
  for (const Case& c : cases) {
    const Runs r = Split({c.list});
    EXPECT_EQ(r.runs[0], static_cast<int32_t>(c.lengths.size())) << c.name;
    for (size_t k = 0; k < c.lengths.size(); ++k) EXPECT_EQ(r.lengths[k], c.lengths[k]) << c.name << " run " << k;
  }
}

TEST(SmoothSegmentRuns, ListsFollowOneAnotherAndFillByColumns) {
  const Runs r = Split({{Seg(0, 0), Seg(30, 30), Seg(30, 30)}, {Seg(0, 0), Seg(0, 0)}});
  EXPECT_EQ(r.runs, (std::vector<int32_t>{2, 1}));
  // (list, run) at list + 2 (run - 1).
  EXPECT_EQ(r.lengths[0], 1);
  // With one-based numbers, list 1 and run 2 give 1 + 2 * (2 - 1) = 3, which is index 2. The
  // second list's first run sits between the two runs of the first.
  EXPECT_EQ(r.lengths[2], 2);
  EXPECT_EQ(r.lengths[1], 2);
}

TEST(SmoothSegmentRuns, TheLimitIsTheCallersInTheXEntry) {
  const std::vector<float> segs = [] {
    std::vector<float> v;
    for (const auto& s : {Seg(0, 0), Seg(20, 20), Seg(60, 60)}) v.insert(v.end(), s.begin(), s.end());
    return v;
  }();
  const int32_t n = 1, count = 3;
  // In radians. The turns are 20 and 40 degrees, so the first stays within the limit and the
  // second ends the run.
  const float limit = 0.5f; // about 29 degrees
  int32_t runs = 0, lengths[4] = {};
  GEO_ANGLE_BETWEEN_SEGMENTS_X(&n, &count, segs.data(), &limit, &runs, lengths);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(lengths[0], 2);
  EXPECT_EQ(lengths[1], 1);
}

} // namespace
