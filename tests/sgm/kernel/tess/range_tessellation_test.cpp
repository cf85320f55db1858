// The range tessellation: piece plans by curve type, composite joints stored
// once, the composite's orientation and placement, tangent breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "sgm/kernel/tess/curves/range_plan.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/db/float_eval.h"
#include "tess_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

struct Span {
  float start, end;
};

// Keeps just the parameter window of each planned piece. An empty break list is handed over as
// null with a count of 0, the form for curves without breaks.
std::vector<Span> Plan(const int32_t* curve, float t0, float t1, const std::vector<float>& breaks = {}) {
  std::vector<Span> out;
  for (const tess::RangePiece& p :
       tess::PlanRange(curve, t0, t1, breaks.empty() ? nullptr : breaks.data(), int32_t(breaks.size())))
    out.push_back({p.start, p.end});
  return out;
}

// The size check returns from this helper before the loop could index past the shorter list; the
// calling test itself runs on.
void ExpectPieces(const std::vector<Span>& got, const std::vector<Span>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].start, want[i].start, 1e-6) << i;
    EXPECT_NEAR(got[i].end, want[i].end, 1e-6) << i;
  }
}

// The segment count N is appended behind the header, and word 1 is then set to the blob's length.
// The order matters, since the length has to include the added word.
GeometryBlob Catia(int32_t N) {
  GeometryBlob b = GeometryBlob::Curve(114, {});
  b.words.push_back(N);
  b.words[1] = int32_t(b.words.size());
  return b;
}

TEST(RangePlan, CatiaCurveStepsByItsSegments) {
  const GeometryBlob c = Catia(4);
  ExpectPieces(Plan(c.data(), 0, 1), {{0, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1}});
  // Steps of 1/4 are counted from the window's start and not from the segment boundaries: 0.3,
  // 0.55, 0.8, and a last step cut short at 1. A backward window plans nothing.
  ExpectPieces(Plan(c.data(), 0.3f, 1), {{0.3f, 0.55f}, {0.55f, 0.8f}, {0.8f, 1}});
  EXPECT_TRUE(Plan(c.data(), 0.8f, 0.3f).empty());
}

const float kA[3] = {0, 0, 0}, kB[3] = {1, 0, 0}, kC[3] = {1, 1, 0}, kD[3] = {1, 3, 0};

// Three members over stored boundaries (0, 1, 2, 4); the middle one curved.
GeometryBlob ThreeMembers(bool fillers = false) {
  // The middle member leaves kB along +x and reaches kC along -x, so it bulges out to x = 1.5
  // halfway and needs points of its own. The composite's range is 0 to 4, which puts the joints at
  // t = 0.25 and 0.5.
  const float t[3] = {2, 0, 0}, u[3] = {-2, 0, 0};
  return f7test::Composite({f7test::Segment(kA, kB), f7test::HermiteCubic(kB, kC, t, u), f7test::Segment(kC, kD)},
                           {0, 1, 2, 4}, fillers)
      .Range(0, 0, 4);
}

TEST(RangePlan, CompositeWindowsOnTheMemberChain) {
  const GeometryBlob c = ThreeMembers();
  ExpectPieces(Plan(c.data(), 0, 1), {{0, 1}, {0, 1}, {0, 1}});
  // The window maps to 0.5 and 3 on the stored boundaries. That is halfway through member 1, which
  // covers 0 to 1, and halfway through member 3, which covers 2 to 4; the pieces are given in each
  // member's own parameter.
  ExpectPieces(Plan(c.data(), 0.125f, 0.75f), {{0.5f, 1}, {0, 1}, {0, 0.5f}});
  {
    SCOPED_TRACE("starting on a boundary");
    // t = 0.25 is stored value 1, shared by members 1 and 2. The lower member wins, so the plan
    // opens with a piece of no length at its end.
    ExpectPieces(Plan(c.data(), 0.25f, 1), {{1, 1}, {0, 1}, {0, 1}});
  }
  {
    SCOPED_TRACE("walked from the lower end");
    // Swapped ends give the same pieces in the same ascending order, unlike the curve of type 114
    // above, for which a backward window is empty.
    ExpectPieces(Plan(c.data(), 0.75f, 0.125f), {{0.5f, 1}, {0, 1}, {0, 0.5f}});
  }
}

// Only breaks strictly inside the window cut it. With breaks 0, 0.5 and 1, the window from 0.6 has
// none inside and stays whole, and a break equal to the window's end adds no empty piece.
TEST(RangePlan, NurbsWindowCutAtInteriorBreaks) {
  const std::vector<int32_t> c = f7test::NurbPolyline(f7test::Turn(0.5f));
  ExpectPieces(Plan(c.data(), 0, 1, {0, 0.5f, 1}), {{0, 0.5f}, {0.5f, 1}});
  ExpectPieces(Plan(c.data(), 0.6f, 1, {0, 0.5f, 1}), {{0.6f, 1}});
  {
    SCOPED_TRACE("a break at the window end");
    ExpectPieces(Plan(c.data(), 0, 0.5f, {0, 0.5f, 1}), {{0, 0.5f}});
  }
}

// Member counts of the span routine itself, to check the joints.
int32_t SpanCount(const GeometryBlob& m, float tol) {
  // Runs the single-curve routine over the whole member with the same room as the range call, so
  // its count can be compared with the member's share of the composite's points.
  const float t0 = 0, t1 = 1;
  const int32_t room = 500;
  std::vector<float> params(room);
  int32_t n = 0;
  CRV_TESS_SPAN_4(&t0, &t1, &tol, m.data(), &room, params.data(), &n);
  return n;
}

TEST(RangeTessellation, CompositeJointsAreStoredOnce) {
  for (bool fillers : {false, true}) {
    const GeometryBlob c = ThreeMembers(fillers);
    const float t0 = 0, t1 = 1, tol = 0.001f;
    const int32_t room = 500;
    std::vector<float> params(room);
    int32_t n = 0;
    CRV_TESS_RANGE_4(&t0, &t1, &tol, c.data(), &room, params.data(), &n);
    const float t[3] = {2, 0, 0}, u[3] = {-2, 0, 0};
    const int32_t middle = SpanCount(f7test::HermiteCubic(kB, kC, t, u), tol);
    ASSERT_GT(middle, 2);
    // The straight members give two points each and the middle one its own count; each of the two
    // joints is shared by two members, so 2 is taken off.
    ASSERT_EQ(n, 2 + middle + 2 - 2);
    EXPECT_EQ(params[0], 0.0f);
    // Index 1 is the joint at 0.25 because member 1 adds nothing between its ends; likewise n - 2
    // is the joint at 0.5, with just the curve's end behind it.
    EXPECT_FLOAT_EQ(params[1], 0.25f);
    EXPECT_FLOAT_EQ(params[n - 2], 0.5f);
    EXPECT_EQ(params[n - 1], 1.0f);
    // Strict ascent would fail on a joint stored twice, even if the total happened to agree.
    for (int32_t i = 0; i + 1 < n; ++i) EXPECT_LT(params[i], params[i + 1]) << i;
  }
}

TEST(RangeTessellation, CompositeOrientationReversesTheOutput) {
  GeometryBlob c = ThreeMembers();
  const float t0 = 0, t1 = 1, tol = 0.001f;
  const int32_t room = 500;
  std::vector<float> pts(3 * room), tan(3 * room), recs(6 * room), params(room);
  int32_t n = 0, m = 0;
  CRV_TESS_RANGE_2(&t0, &t1, &tol, c.data(), &room, pts.data(), tan.data(), &n);
  CRV_TESS_RANGE_3(&t0, &t1, &tol, c.data(), &room, recs.data(), params.data(), &m);
  // The same blob is changed in place after the forward runs, so both sets of results come from
  // identical geometry and differ by the orientation flag alone.
  c.Orientation(1);
  std::vector<float> rpts(3 * room), rtan(3 * room), rrecs(6 * room), rparams(room);
  int32_t rn = 0, rm = 0;
  CRV_TESS_RANGE_2(&t0, &t1, &tol, c.data(), &room, rpts.data(), rtan.data(), &rn);
  CRV_TESS_RANGE_3(&t0, &t1, &tol, c.data(), &room, rrecs.data(), rparams.data(), &rm);
  ASSERT_EQ(rn, n);
  ASSERT_EQ(rm, m);
  // Point i of the reversed run is point n - 1 - i of the forward one, with its tangent negated.
  // In the six-word records the tangent sits in words 3 to 5, behind the position.
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(rpts[3 * i + k], pts[3 * (n - 1 - i) + k]);
      EXPECT_EQ(rtan[3 * i + k], -tan[3 * (n - 1 - i) + k]);
      EXPECT_EQ(rrecs[6 * i + 3 + k], -recs[6 * (m - 1 - i) + 3 + k]);
    }
  // Parameters are mirrored as well as reordered, so they still ascend: the joint at 0.5 stays
  // there and the one at 0.25 moves to 0.75.
  for (int32_t i = 0; i < m; ++i) EXPECT_FLOAT_EQ(rparams[i], 1 - params[m - 1 - i]);
  EXPECT_EQ(rpts[0], kD[0]);
  EXPECT_EQ(rpts[1], kD[1]);
}

TEST(RangeTessellation, CompositePlacementAlsoOnAFullOutput) {
  GeometryBlob c = ThreeMembers();
  // Three rows of four, the shift in the last column: (x, y, z) goes to (10 - y, 20 + x, 30 + z).
  // So kA lands on (10, 20, 30) and kB on (10, 21, 30).
  c.Placement({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30}); // a quarter turn about z, then a shift
  const float t0 = 0, t1 = 1, tol = 0.001f;
  // Room for 500 points lets the run finish, while room for 3 stops it inside the composite. The
  // points stored up to then must be placed all the same.
  for (int32_t room : {500, 3}) {
    std::vector<float> pts(3 * room), tan(3 * room);
    int32_t n = 0;
    CRV_TESS_RANGE_2(&t0, &t1, &tol, c.data(), &room, pts.data(), tan.data(), &n);
    ASSERT_GE(n, 3);
    if (room == 3) {
      EXPECT_EQ(n, 3);
    }
    EXPECT_FLOAT_EQ(pts[0], 10);
    EXPECT_FLOAT_EQ(pts[1], 20);
    EXPECT_FLOAT_EQ(pts[3], 10) << "(1, 0, 0) turned to (0, 1, 0)";
    EXPECT_FLOAT_EQ(pts[4], 21);
    // The first tangent (1, 0, 0) becomes (0, 1, 0). Had the shift been applied to it too, its x
    // would be 10.
    EXPECT_NEAR(tan[0], 0, 1e-6) << "tangents only turned";
    EXPECT_NEAR(tan[1], 1, 1e-6);
  }
}

TEST(RangeTessellation, EqualStepsMakeNoPieces) {
  const GeometryBlob c = ThreeMembers();
  const float t0 = 0, t1 = 1;
  // n is read as the number of points wanted and written back as the number stored. Five points
  // mean steps of 0.25, so points 2 and 3 fall exactly on the joints kB and kC.
  int32_t n = 5;
  std::vector<float> pts(15);
  CRV_TESS_RANGE_11(&t0, &t1, c.data(), &n, pts.data());
  ASSERT_EQ(n, 5);
  EXPECT_FLOAT_EQ(pts[3], 1) << "t = 0.25 is the end of member 1";
  EXPECT_FLOAT_EQ(pts[6], 1);
  EXPECT_FLOAT_EQ(pts[7], 1) << "t = 0.5 is the end of member 2";
  // One point leaves no step to divide the window by, and the routine answers with 0 points.
  n = 1;
  CRV_TESS_RANGE_11(&t0, &t1, c.data(), &n, pts.data());
  EXPECT_EQ(n, 0);
}

TEST(RangeTessellation, NoCapacityWritesNothing) {
  const GeometryBlob c = ThreeMembers();
  const float t0 = 0, t1 = 1, tol = 0.01f;
  const int32_t room = 0;
  float pts[3] = {-5, -5, -5};
  // The count starts at a wrong value, so a routine that returned early without setting it would
  // be caught. The -5 in the points does the same for a stray write.
  int32_t n = 9;
  CRV_TESS_RANGE(&t0, &t1, &tol, c.data(), &room, pts, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pts[0], -5);
  CRV_TESS_SPAN(&t0, &t1, &tol, c.data(), &room, pts, &n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pts[0], -5);
}

TEST(RangeTessellation, BackwardWindowOfAPlainCurveGivesNothing) {
  const GeometryBlob s = f7test::Segment(kA, kB);
  const float t0 = 0.8f, t1 = 0.2f, tol = 0.01f;
  const int32_t room = 10;
  float pts[30];
  int32_t n = 9;
  CRV_TESS_RANGE(&t0, &t1, &tol, s.data(), &room, pts, &n);
  EXPECT_EQ(n, 0);
}

// The curve's largest distance from the polyline's chords, at 100 samples
// between every pair of consecutive points, by the curve's own evaluator.
double ChordDeviation(const int32_t* curve, const float* pts, const float* params, int32_t n) {
  // Distance is taken to the chord as a bounded segment: s is clamped to 0 to 1, so a curve point
  // beyond a chord's end is measured to that end. A chord of no length uses s = 0, its start,
  // which also avoids dividing by zero.
  const int32_t level = 0;
  double worst = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const float* a = pts + 3 * i;
    const double e[3] = {double(a[3]) - a[0], double(a[4]) - a[1], double(a[5]) - a[2]};
    const double L2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
    // Samples 1 to 99 lie strictly between the two points, which are themselves on the curve.
    for (int k = 1; k < 100; ++k) {
      const float t = params[i] + (params[i + 1] - params[i]) * float(k) / 100.0f;
      float p[3];
      int32_t status = 0;
      SgmEvalCurveFloat(curve, &t, &level, p, &status);
      const double f[3] = {double(p[0]) - a[0], double(p[1]) - a[1], double(p[2]) - a[2]};
      const double s = L2 > 0 ? std::clamp((f[0] * e[0] + f[1] * e[1] + f[2] * e[2]) / L2, 0.0, 1.0) : 0.0;
      worst = std::max(worst, std::hypot(f[0] - s * e[0], f[1] - s * e[1], f[2] - s * e[2]));
    }
  }
  return worst;
}

// CRV_TESS_RANGE_5 over [0, 1] into arrays of room points.
struct Polyline {
  // The arrays are sized by room, but only the first n entries are filled. Callers check n against
  // room, since a run that filled its arrays may have stopped before the curve's end.
  std::vector<float> pts, params;
  int32_t n = 0;
  Polyline(const int32_t* curve, float tol, int32_t room) : pts(3 * size_t(room)), params(size_t(room)) {
    const float t0 = 0, t1 = 1;
    CRV_TESS_RANGE_5(&t0, &t1, &tol, curve, &room, pts.data(), params.data(), &n);
  }
  double deviation(const int32_t* curve) const { return ChordDeviation(curve, pts.data(), params.data(), n); }
};

// A wavy NURBS curve of 40 control points in a box of size 4 (where single
// precision resolves 1e-4 well), plain and rational, over its whole range:
// every chord within the tolerance, the walk at its end, and the
// points-only entry on the same points as the entry that also gives
// parameters.
TEST(RangeTessellation, NurbsChordsStayWithinTheTolerance) {
  for (bool rational : {false, true}) {
    f7test::NurbData d = f7test::WavyCubic(40, rational);
    // Forty poles of a cubic make 37 spans, so dividing by 37 brings the knots to 0 to 1, the
    // window tessellated below.
    for (float& u : d.knots) u /= float(d.n - 3);
    for (float& x : d.points) x *= 0.1f;
    const std::vector<int32_t> curve = f7test::NurbBlob(d);
    ASSERT_FALSE(curve.empty());
    for (float tol : {1e-2f, 1e-3f, 1e-4f}) {
      const float t0 = 0, t1 = 1;
      const int32_t room = 100000;
      std::vector<float> pts(3 * room), params(room), only(3 * room);
      int32_t n = 0, m = 0;
      CRV_TESS_RANGE_5(&t0, &t1, &tol, curve.data(), &room, pts.data(), params.data(), &n);
      ASSERT_GT(n, 2) << tol;
      // A count equal to room could mean the walk ran out of space, and the deviation would then
      // cover just part of the curve.
      ASSERT_LT(n, room) << tol;
      EXPECT_EQ(params[0], 0.0f);
      EXPECT_EQ(params[n - 1], 1.0f);
      EXPECT_LE(ChordDeviation(curve.data(), pts.data(), params.data(), n), tol) << tol << " rational " << rational;
      CRV_TESS_RANGE(&t0, &t1, &tol, curve.data(), &room, only.data(), &m);
      ASSERT_EQ(m, n) << tol;
      EXPECT_TRUE(std::equal(only.begin(), only.begin() + 3 * n, pts.begin())) << tol;
    }
  }
}

// A curve of degree p with a corner of angle a at the knot 0.43 taken p
// times, where it is only continuous: p + 1 poles along a gentle bend, then
// p more on a bend turned by a at the corner pole.
std::vector<int32_t> KinkedNurbs(int32_t p, float a, bool rational, int32_t convert = 0) {
  // The counts have to fit together: 2p + 1 poles and order p + 1 need 3p + 2 knots, which the
  // three loops supply as p + 1, p and p + 1. For p = 3 that is 7 poles and 11 knots.
  f7test::NurbData d{2 * p + 1, p + 1, {}, {}, {}};
  for (int32_t i = 0; i <= p; ++i) d.knots.push_back(0);
  for (int32_t i = 0; i < p; ++i) d.knots.push_back(0.43f);
  for (int32_t i = 0; i <= p; ++i) d.knots.push_back(1);
  const float step = 1.7f / float(p);
  // x runs from -1.7 up to 0, so pole p lies at the origin. The second loop starts at i = 1
  // because both sides share that pole, and its rotation by a therefore turns about the corner.
  for (int32_t i = 0; i <= p; ++i) {
    const float x = step * float(i - p);
    d.points.insert(d.points.end(), {x, -0.21f * x * x, 0.05f * x});
  }
  for (int32_t i = 1; i <= p; ++i) {
    const float x = step * float(i), y = 0.17f * x * x;
    d.points.insert(d.points.end(), {x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0.05f * x});
  }
  // The weights cycle through 0.8, 1.17 and 1.54, uneven enough that the rational curve differs
  // from the plain one on the same poles.
  if (rational)
    for (int32_t i = 0; i < d.n; ++i) d.weights.push_back(0.8f + 0.37f * float(i % 3));
  return f7test::NurbBlob(d, convert);
}

// Two Hermite cubics meeting at an angle a, on stored boundaries (0, 1.3, 2).
GeometryBlob KinkedComposite(float a) {
  const float o[3] = {0, 0, 0}, j[3] = {2, 0, 0}, t0[3] = {2, 0.6f, 0}, t1[3] = {2, -0.6f, 0.1f};
  const float c = std::cos(a), s = std::sin(a);
  const float e[3] = {2 + 2.3f * c, 2.3f * s, 0.2f};
  // The second member starts along the direction a. Its end tangent has 0.7 added at right angles
  // to that direction, which bends the member instead of leaving it straight.
  const float u0[3] = {2.3f * c, 2.3f * s, 0}, u1[3] = {2.3f * c + 0.7f * s, 2.3f * s - 0.7f * c, 0};
  return f7test::Composite({f7test::HermiteCubic(o, j, t0, t1), f7test::HermiteCubic(j, e, u0, u1)}, {0, 1.3f, 2})
      .Range(0, 0, 2);
}

// Every point of a kinked curve lies within the tolerance of its polyline,
// however small the kink: a NurbCurve's corner is a point of the polyline,
// and a curve of polynomial spans (the same curve converted) whose joints
// are not known for corners keeps no chord across one.
TEST(RangeTessellation, KinkedCurvesStayWithinTheToleranceAtTheirCorners) {
  for (const float a : {0.02f, 0.05f, 0.12f, 0.2f}) {
    std::vector<std::pair<std::string, std::vector<int32_t>>> curves;
    // Three degrees, plain and rational, as given and converted, make 12 curves; with the
    // composite that is 13 for each angle, each run at three tolerances.
    for (const int32_t p : {2, 3, 5})
      for (const bool rational : {false, true})
        for (const int32_t convert : {0, 1})
          curves.emplace_back("degree " + std::to_string(p) + (rational ? " rational" : "") +
                                  (convert ? " in spans" : ""),
                              KinkedNurbs(p, a, rational, convert));
    curves.emplace_back("composite", KinkedComposite(a).words);
    for (const auto& [name, curve] : curves) {
      ASSERT_FALSE(curve.empty()) << name;
      for (const float tol : {1e-2f, 1e-3f, 1e-4f}) {
        const int32_t room = 100000;
        const Polyline line(curve.data(), tol, room);
        ASSERT_GT(line.n, 2) << name;
        ASSERT_LT(line.n, room) << name;
        EXPECT_LE(line.deviation(curve.data()), tol)
            << name << " kink " << a << " tolerance " << tol << ", " << line.n << " points";
      }
    }
  }
  // The curve of straight sides at 0.12 rad, at 1e-3.
  f7test::NurbData d{7, 4, {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {}};
  // Four poles lie on each straight side, so the corner is the only place where the curve leaves a
  // line. A single chord from end to end would miss it by 3 sin(0.06), about 0.18, far above the
  // tolerance.
  for (int32_t i = 1; i <= 3; ++i) d.points.insert(d.points.end(), {3 + i * std::cos(0.12f), i * std::sin(0.12f), 0});
  const std::vector<int32_t> straight = f7test::NurbBlob(d);
  const Polyline line(straight.data(), 1e-3f, 1000);
  EXPECT_LE(line.deviation(straight.data()), 1e-3f) << line.n << " points";
}

// A polyline turning by large angles is tessellated into its own vertices:
// each piece ends at a corner, and none gets a point just short of it.
TEST(RangeTessellation, PolylineGivesItsVertices) {
  std::vector<float> points;
  float x = 0, y = 0, heading = 0;
  for (int32_t i = 0; i < 9; ++i) {
    points.insert(points.end(), {x, y, 0.1f * float(i % 2)});
    // The turn grows from vertex to vertex, from 0.57 rad at vertex 1 to 1.59 rad at vertex 7, and
    // z alternates, so no two sides line up.
    heading += 0.4f + 0.17f * float(i);
    x += (0.7f + 0.11f * float(i % 3)) * std::cos(heading);
    y += (0.7f + 0.11f * float(i % 3)) * std::sin(heading);
  }
  const std::vector<int32_t> curve = f7test::NurbPolyline(points);
  for (const float tol : {1e-2f, 1e-4f}) {
    const Polyline line(curve.data(), tol, 100);
    // The sides are straight, so the tighter tolerance must not add points either: nine vertices
    // bound eight equal spans, and vertex i sits at i/8.
    ASSERT_EQ(line.n, 9) << tol;
    for (int32_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(line.params[size_t(i)], float(i) / 8) << tol << " vertex " << i;
  }
}

// A curve of degree 2 has its curvature jump at every simple knot, where
// no cubic through a chord's ends holds across: its chords stay within the
// tolerance all the same, plain and rational, its knots uneven.
TEST(RangeTessellation, QuadraticChordsStayWithinTheToleranceAcrossItsKnots) {
  for (const bool rational : {false, true}) {
    f7test::NurbData d = f7test::WavyCubic(40, rational);
    // The cubic's poles are reused at order 3, so the knots must be rebuilt to 40 + 3 = 43: three
    // at each end and 37 inside, with steps between 0.6 and 1.38.
    d.k = 3;
    d.knots = {0, 0, 0};
    float at = 0;
    for (int32_t i = 0; i < d.n - 3; ++i) d.knots.push_back(at += 0.6f + 0.13f * float((i * 5) % 7));
    at += 0.9f;
    d.knots.insert(d.knots.end(), {at, at, at});
    // Dividing by the last knot makes the final three exactly 1.
    for (float& u : d.knots) u /= at;
    for (float& x : d.points) x *= 0.1f;
    const std::vector<int32_t> curve = f7test::NurbBlob(d);
    ASSERT_FALSE(curve.empty());
    for (const float tol : {1e-2f, 1e-3f, 1e-4f}) {
      const Polyline line(curve.data(), tol, 100000);
      ASSERT_GT(line.n, 2) << tol;
      EXPECT_LE(line.deviation(curve.data()), tol) << tol << " rational " << rational << ", " << line.n << " points";
    }
  }
}

TEST(TangentBreaks, KnotsWhereTheTangentTurnsEnough) {
  struct Case {
    float angle;
    int32_t nb;
  } cases[] = {{0.2f, 3}, {0.1f, 2}, {3.14159265f, 2}};
  for (const Case& c : cases) {
    const std::vector<int32_t> curve = f7test::NurbPolyline(f7test::Turn(c.angle));
    ASSERT_FALSE(curve.empty());
    std::vector<float> list(1000);
    int32_t nb = 0;
    CRV_BREAK_PARAMS(curve.data(), &nb, list.data());
    ASSERT_EQ(nb, c.nb) << c.angle;
    EXPECT_EQ(list[0], 0.0f);
    EXPECT_EQ(list[nb - 1], 1.0f);
    if (nb == 3) {
      EXPECT_FLOAT_EQ(list[1], 0.5f);
    }
  }
  const GeometryBlob line = f7test::Segment(kA, kB);
  std::vector<float> list(1000);
  int32_t nb = 0;
  CRV_BREAK_PARAMS(line.data(), &nb, list.data());
  EXPECT_EQ(nb, 2);
}

TEST(TangentBreaks, NurbsTessellationKeepsTheCorner) {
  const std::vector<int32_t> curve = f7test::NurbPolyline(f7test::Turn(1.0f));
  const float t0 = 0, t1 = 1, tol = 0.01f;
  const int32_t room = 50;
  std::vector<float> pts(3 * room), params(room);
  int32_t n = 0;
  CRV_TESS_RANGE_5(&t0, &t1, &tol, curve.data(), &room, pts.data(), params.data(), &n);
  // Two straight sides need just their ends and the corner; without the break at 0.5 a chord could
  // pass the corner by.
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(params[1], 0.5f);
  EXPECT_NEAR(pts[3], 1, 1e-6);
  EXPECT_NEAR(pts[4], 0, 1e-6);
}

} // namespace

namespace {

TEST(TangentBreaks, NoScratchGivesTheEnds) {
  const std::vector<int32_t> curve = f7test::NurbPolyline(f7test::Turn(1.0f));
  std::vector<float> list(1000);
  int32_t nb = 0;
  // The next request for scratch memory is refused, and the routine falls back to the two ends
  // without reporting an error. The reset afterwards keeps the refusal from reaching later tests.
  MemWordPoolRefuseNext(1);
  CRV_BREAK_PARAMS(curve.data(), &nb, list.data());
  MemWordPoolRefuseNext(0);
  ASSERT_EQ(nb, 2);
  EXPECT_EQ(list[1], 1.0f);
}

TEST(CurveResample, ThroughAtMost400Points) {
  // Fine enough a tolerance that the tessellation fills its 401 slots.
  f7test::NurbData d = f7test::WavyCubic(40, false);
  for (float& u : d.knots) u /= float(d.n - 3);
  const std::vector<int32_t> curve = f7test::NurbBlob(d);
  {
    const float t0 = 0, t1 = 1, tol = 0.01f * 0.005f; // the model tolerance is not readable here
    const int32_t room = 401;
    std::vector<float> pts(3 * room), tan(3 * room);
    int32_t n = 0;
    CRV_TESS_RANGE_2(&t0, &t1, &tol, curve.data(), &room, pts.data(), tan.data(), &n);
    // This checks the premise: at 0.00005 the walk uses up its 401 slots, so the resampling below
    // has to work from a tessellation that was cut off by its room.
    ASSERT_EQ(n, room);
  }
  const float mintol = 1e-4f;
  std::vector<int32_t> blob(13 * 400 + 10);
  int32_t status = 9;
  CRV_SAMPLE_400(curve.data(), &mintol, blob.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(blob[0], 101);
  const int32_t level = 0;
  // The ends are the telling places: a curve fitted through points that stopped early would miss
  // the original's end at t = 1.
  for (float t : {0.0f, 1.0f}) {
    float a[3], b[3];
    int32_t sa = 0, sb = 0;
    SgmEvalCurveFloat(curve.data(), &t, &level, a, &sa);
    SgmEvalCurveFloat(blob.data(), &t, &level, b, &sb);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-4) << t;
  }
  MemWordPoolRefuseNext(1);
  CRV_SAMPLE_400(curve.data(), &mintol, blob.data(), &status);
  MemWordPoolRefuseNext(0);
  // Here refused scratch memory is reported as a failure, because there is no simpler curve to
  // fall back on.
  EXPECT_EQ(status, 1);
}

} // namespace
