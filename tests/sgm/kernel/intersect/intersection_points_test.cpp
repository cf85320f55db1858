// Curve/surface and curve/curve intersection points and plane intersections.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/intersect_kernel.h"
#include "support/geometry_blobs.h"

namespace {

using Blob = std::vector<int32_t>;

// Runs the intersection routines on lines, circles, cubics and planes whose meetings can be worked
// out by hand, and checks the builder of a swept surface as well. Line and Circle make curve
// blobs, and CurveSurface and CurveCurve size the output arrays from the room they pass, call the
// routine and return the arrays with the count. Only the first count entries of those arrays are
// results; the rest keep the filler -9, which is no valid parameter. Parameters along a curve run
// from 0 to 1.
Blob Line(std::array<float, 3> s, std::array<float, 3> e)
{
  Blob b(64, 0);
  const float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const int32_t xform = 0, company = 52054;
  GEO_BUILD_STRAIGHT_LINE(s.data(), e.data(), &xform, m, &company, b.data());
  // Word 1 holds the blob's length in words. Cutting the vector to it lets whole blobs be
  // compared, as the tabulated cylinder test does.
  b.resize(b[1]);
  return b;
}

Blob Circle(float r)
{
  Blob b(64, 0);
  const float z[3] = {0, 0, 1}, c[3] = {0, 0, 0}, s[3] = {r, 0, 0};
  const float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const int32_t xform = 0, company = 52054;
  // The same point is given as start and end, which makes the arc a full circle with t = 0 at (r,
  // 0, 0).
  GEO_BUILD_ARC(z, c, s, s, &xform, m, &company, b.data());
  b.resize(b[1]);
  return b;
}

// The unit square z = 0.
Blob UnitPlane() { return f7test::GeometryBlob::Surface(1013, {}).words; }

// Each meeting takes three floats in tuv, the curve's t and then the surface's u and v, and one
// entry in flags: 0 for a plain meeting, 1 for an end of a curve lying in the surface.
struct Meetings {
  int32_t count = -1;
  std::vector<float> tuv;
  std::vector<int32_t> flags;
};

Meetings CurveSurface(const Blob& curve, const Blob& surface, int32_t room, float tol = 1e-4f)
{
  Meetings m;
  m.tuv.assign(3 * room, -9);
  m.flags.assign(room, -9);
  CRV_SRF_INTERSECT(curve.data(), surface.data(), &tol, &room, &m.count, m.tuv.data(), m.flags.data());
  return m;
}

TEST(CurveSurfaceIntersect, ALineThroughAPlaneMeetsItOnce)
{
  const Blob line = Line({0.3f, 0.3f, -1}, {0.6f, 0.7f, 1});
  // A room of 1 is filled exactly by the single meeting; a larger room must not add a second one.
  for (int32_t room : {1, 4}) {
    const Meetings m = CurveSurface(line, UnitPlane(), room);
    ASSERT_EQ(m.count, 1) << room;
    EXPECT_NEAR(m.tuv[0], 0.5f, 1e-4f);
    EXPECT_NEAR(m.tuv[1], 0.45f, 1e-4f);
    EXPECT_NEAR(m.tuv[2], 0.5f, 1e-4f);
    EXPECT_EQ(m.flags[0], 0);
  }
}

TEST(CurveSurfaceIntersect, ACurveStartingOnTheSurfaceGivesTZeroFirst)
{
  // The line leaves the plane at its first point, so the meeting is exactly t = 0, and the flag
  // stays 0 because the curve does not lie in the surface.
  const Meetings m = CurveSurface(Line({0.3f, 0.3f, 0}, {0.6f, 0.7f, 1}), UnitPlane(), 3);
  ASSERT_EQ(m.count, 1);
  EXPECT_EQ(m.tuv[0], 0.0f);
  EXPECT_NEAR(m.tuv[1], 0.3f, 1e-4f);
  EXPECT_EQ(m.flags[0], 0);
}

TEST(CurveSurfaceIntersect, ACurveInTheSurfaceGivesItsEnds)
{
  const Blob line = Line({0.2f, 0.2f, 0}, {0.8f, 0.7f, 0});
  Meetings m = CurveSurface(line, UnitPlane(), 2);
  ASSERT_EQ(m.count, 2);
  EXPECT_EQ(m.tuv[0], 0.0f);
  EXPECT_EQ(m.tuv[3], 1.0f);
  EXPECT_NEAR(m.tuv[4], 0.8f, 1e-4f);
  EXPECT_NEAR(m.tuv[5], 0.7f, 1e-4f);
  EXPECT_EQ(m.flags[0], 1);
  EXPECT_EQ(m.flags[1], 1);
  // With room for one meeting, the start is kept and the end dropped.
  m = CurveSurface(line, UnitPlane(), 1);
  ASSERT_EQ(m.count, 1);
  EXPECT_EQ(m.tuv[0], 0.0f);
}

TEST(CurveSurfaceIntersect, NoMeetingsForAPointCurveOrACurveAway)
{
  EXPECT_EQ(CurveSurface(Line({0.5f, 0.5f, -1}, {0.5f, 0.5f, -1}), UnitPlane(), 3).count, 0)
      << "no tangent at t = 0";
  // This line lies over the square, but z runs from 1 to 2 and never comes down to 0.
  EXPECT_EQ(CurveSurface(Line({0.1f, 0.1f, 1}, {0.9f, 0.8f, 2}), UnitPlane(), 3).count, 0);
}

TEST(CurveSurfaceIntersect, AWavyCurveMeetsThePlaneInOrderUpToTheRoom)
{
  // z = 10 (t - 0.2)(t - 0.5)(t - 0.8) over x = 0.1 + 0.8 t, y = 0.5: a
  // ParametricCubic with its Bezier values per coordinate.
  const Blob wave = f7test::GeometryBlob::Curve(111, {0.1f, 0.1f + 0.8f / 3, 0.1f + 1.6f / 3, 0.9f, 0.5f, 0.5f, 0.5f,
                                                      0.5f, -0.8f, 1.4f, -1.4f, 0.8f})
                        .words;
  // The cubic is -0.8 at t = 0 with slope 6.6, so its second Bezier value is -0.8 + 6.6 / 3 = 1.4;
  // the other end mirrors it. As u equals x, the roots 0.2, 0.5 and 0.8 give u = 0.26, 0.5 and
  // 0.74.
  Meetings m = CurveSurface(wave, UnitPlane(), 5);
  ASSERT_EQ(m.count, 3);
  const float roots[] = {0.2f, 0.5f, 0.8f};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(m.tuv[3 * i], roots[i], 1e-3f) << i;
    EXPECT_NEAR(m.tuv[3 * i + 1], 0.1f + 0.8f * roots[i], 1e-3f) << i;
    EXPECT_EQ(m.flags[i], 0) << i;
  }
  // Three meetings exist but only two fit: the count stops at the room, and the ones kept are the
  // first along the curve.
  m = CurveSurface(wave, UnitPlane(), 2);
  ASSERT_EQ(m.count, 2);
  EXPECT_NEAR(m.tuv[3], 0.5f, 1e-3f);
}

TEST(CurveSurfaceIntersect, ANearMissGivesNoPoint)
{
  // z = 4 (t - 0.5)^2 + 0.01 comes within 0.01 of the plane at t = 0.5.
  const float lift = 0.01f;
  const Blob near = f7test::GeometryBlob::Curve(111, {0.1f, 0.1f + 0.8f / 3, 0.1f + 1.6f / 3, 0.9f, 0.5f, 0.5f, 0.5f,
                                                      0.5f, 1 + lift, -1.0f / 3 + lift, -1.0f / 3 + lift, 1 + lift})
                        .words;
  // The gap of 0.01 is a hundred times the tolerance of 1e-4, so the closest approach must not be
  // reported as a meeting.
  EXPECT_EQ(CurveSurface(near, UnitPlane(), 5).count, 0);
}

// For each meeting, params holds a pair, the first curve's parameter and then the second's, dist
// the gap, and p1 and p2 the points on the two curves, three floats each.
struct CurveMeetings {
  int32_t count = -1;
  std::vector<float> params, dist, p1, p2;
};

// The curves are not const because the routine may change a placement while it works, and puts it
// back before returning.
CurveMeetings CurveCurve(Blob& a, Blob& b, float tol = 1e-3f)
{
  const int32_t room = 10;
  CurveMeetings m;
  m.params.assign(2 * room, -9);
  m.dist.assign(room, -9);
  m.p1.assign(3 * room, -9);
  m.p2.assign(3 * room, -9);
  CRV_CRV_INTERSECT(a.data(), b.data(), &tol, &room, &m.count, m.params.data(), m.dist.data(), m.p1.data(),
                    m.p2.data());
  return m;
}

TEST(CurveCurveIntersect, StraightSegments)
{
  Blob a = Line({0, 0, 0}, {2, 2, 0}), b = Line({0, 2, 0}, {2, 0, 0});
  CurveMeetings m = CurveCurve(a, b);
  ASSERT_EQ(m.count, 1);
  EXPECT_NEAR(m.params[0], 0.5f, 1e-6f);
  EXPECT_NEAR(m.params[1], 0.5f, 1e-6f);
  EXPECT_NEAR(m.dist[0], 0.0f, 1e-6f);
  EXPECT_NEAR(m.p1[0], 1.0f, 1e-6f);

  // The lines cross at (2, 0), beyond the first segment: the first's end
  // point (1, 0) is closest to the second segment.
  Blob c = Line({0, 0, 0}, {1, 0, 0}), d = Line({2, -1, 0}, {2, 1, 0});
  m = CurveCurve(c, d);
  // A count of 1 does not mean that the curves touch: without a crossing the closest approach is
  // returned, and only dist tells the two apart.
  ASSERT_EQ(m.count, 1);
  EXPECT_EQ(m.params[0], 1.0f);
  EXPECT_NEAR(m.params[1], 0.5f, 1e-4f);
  EXPECT_NEAR(m.dist[0], 1.0f, 1e-4f);
  EXPECT_NEAR(m.p2[0], 2.0f, 1e-4f);

  // Parallel segments: their closest approach.
  Blob e = Line({0, 0, 0}, {1, 0, 0}), f = Line({0.5f, 1, 0}, {1.5f, 1, 0});
  m = CurveCurve(e, f);
  ASSERT_EQ(m.count, 1);
  // The segments overlap from x = 0.5 to 1, where every pair of facing points is 1 apart, so only
  // the distance is checked and not the parameters.
  EXPECT_NEAR(m.dist[0], 1.0f, 1e-4f);
}

TEST(CurveCurveIntersect, ACircleAndALineThroughItsCentre)
{
  Blob circle = Circle(1), line = Line({-2, -2, 0}, {2, 2, 0});
  const Blob before = circle;
  const float tol = 1e-3f;
  const CurveMeetings m = CurveCurve(circle, line, tol);
  EXPECT_EQ(circle, before) << "the swept curve's placement is put back";
  ASSERT_EQ(m.count, 2);
  // In the order the line meets the circle: from (-2, -2) it reaches the
  // circle's point at 225 degrees first, then the one at 45 degrees.
  const float h = std::sqrt(0.5f), onLine = 0.5f - h / 4;
  // The circle's parameter is the angle over 360 degrees: 225 / 360 = 0.625 and 45 / 360 = 0.125.
  // The line runs from -2 to 2 in x, so x lies at (x + 2) / 4, which gives 0.323 for -h and 0.677
  // for h.
  const struct {
    float t1, t2, x;
  } expected[2] = {{0.625f, onLine, -h}, {0.125f, 1 - onLine, h}};
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_LE(m.dist[i], tol) << i;
    EXPECT_NEAR(m.params[2 * i], expected[i].t1, 1e-3f) << i;
    EXPECT_NEAR(m.params[2 * i + 1], expected[i].t2, 1e-3f) << i;
    EXPECT_NEAR(m.p1[3 * i], expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(m.p1[3 * i + 1], expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(m.p2[3 * i], expected[i].x, 1e-3f) << i;
  }
}

TEST(CurveCurveIntersect, CurvesApartGiveTheirClosestApproach)
{
  Blob circle = Circle(1), line = Line({3, -1, 0}, {3, 1, 0});
  const CurveMeetings m = CurveCurve(circle, line);
  ASSERT_EQ(m.count, 1);
  // The nearest points are (1, 0) and (3, 0). The circle both starts and ends at (1, 0), so its
  // parameter could be 0 or 1 and is left unchecked.
  EXPECT_NEAR(m.dist[0], 2.0f, 1e-3f);
  EXPECT_NEAR(m.params[1], 0.5f, 1e-3f);
}

TEST(TabulatedCylinder, TheCurveIsCopiedAfterTheSweepDirection)
{
  const Blob line = Line({0, 0, 0}, {1, 0, 0});
  Blob blob(30 + line[1] + 5, -7);
  const float end[3] = {0, 0, 3};
  const int32_t none = 0, company = 0;
  int32_t status = -1;
  GEO_BUILD_TABULATED_CYLINDER(end, line.data(), &none, nullptr, &company, blob.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(blob[0], 1006);
  EXPECT_EQ(blob[1], 30 + line[1]);
  // 28 is a position counted from 1, that is word 27, where the three floats of the sweep vector
  // start; the curve follows at word 30.
  EXPECT_EQ(blob[5], 28);
  float v[3];
  std::memcpy(v, &blob[27], sizeof v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(Blob(blob.begin() + 30, blob.begin() + 30 + line[1]), line);
}

TEST(PlaneIntersect, AnglesGapsAndTheLine)
{
  const float o[3] = {0, 0, 0}, tol = 1e-5f;
  struct Case {
    std::array<float, 3> na, nb, pb;
    int32_t status;
    float angle, gap;
  };
  const float c120 = std::cos(2.0943951f), s120 = std::sin(2.0943951f);
  for (const Case& c : {Case{{0, 0, 2}, {1, 0, 0}, {0, 0, 0}, 0, 90, 0},
                        Case{{1, 0, 0}, {c120, s120, 0}, {0, 0, 0}, 0, 60, 0},
                        Case{{0, 0, 1}, {0, 0, -4}, {1, 2, 3}, 1, 0, 3},
                        Case{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 2, 0, 0}}) {
    float angle = -9, gap = -9;
    int32_t status = -9;
    // Normals need not have unit length, and the angle is folded into 0 to 90 degrees, so 120
    // comes back as 60. Parallel planes give status 1 and their gap, here 3 from the z of (1, 2,
    // 3) even with opposed normals; a zero normal gives status 2.
    PLANE_INTERSECT_2(o, c.na.data(), c.pb.data(), c.nb.data(), &tol, &angle, &gap, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_NEAR(angle, c.angle, 1e-3f);
    EXPECT_NEAR(gap, c.gap, 1e-5f);
  }
  // z = 1 and x = 2 meet in the line x = 2, z = 1 along y.
  const float pa[3] = {5, 5, 1}, na[3] = {0, 0, 1}, pb[3] = {2, -3, 7}, nb[3] = {2, 0, 0};
  float point[3], point2[3];
  int32_t status = -9;
  for (int32_t reverse : {0, 1}) {
    PLANE_INTERSECT(pa, na, pb, nb, &tol, &reverse, point, point2, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(point[0], 2, 1e-5f);
    EXPECT_NEAR(point[1], 5, 1e-5f) << "the point of the line nearest pa";
    EXPECT_NEAR(point[2], 1, 1e-5f);
    // The second point is the first plus na x nb, not scaled to unit length, so it lies 2 away
    // along y; reverse only turns the direction round.
    EXPECT_NEAR(point2[1] - point[1], reverse == 0 ? 2 : -2, 1e-5f) << "na x nb = (0, 2, 0)";
  }
}

} // namespace
