// Trimming loops to one curve and cubic Hermite segments through point rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/fit/fit_kernel.h"

namespace {

using Blob = std::vector<int32_t>;

// Checks how one loop of a trimmed surface becomes a single curve, and how rows of points with
// directions become cubic segments. The loop tests fill gLoops, encode its sizes with Trimmed and
// call SgmRefitTrimCurves, which gets edges through Extract and hands the kept ones to Join; Join
// records its arguments in gComposite for the assertions. Since Extract reads gLoops during the
// call, it must not change between Trimmed and the call. The segment tests use no shared state and
// run the numeric functions on small rows with results worked out by hand.
Blob Line(float x0, float x1, float y = 0)
{
  Blob b(64, 0);
  const float s[3] = {x0, y, 0}, e[3] = {x1, y, 0};
  const float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const int32_t xform = 0, company = 52054;
  GEO_BUILD_STRAIGHT_LINE(s, e, &xform, m, &company, b.data());
  b.resize(b[1]);
  return b;
}

// A quarter circle about the origin from (r, 0, 0) to (0, r, 0), so its length is about 1.57 r.
// Like Line, it is cut to the length in word 1, which lets tests compare whole vectors.
Blob Arc(float r)
{
  Blob b(64, 0);
  const float z[3] = {0, 0, 1}, c[3] = {0, 0, 0}, s[3] = {r, 0, 0}, e[3] = {0, r, 0};
  const float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const int32_t xform = 0, company = 52054;
  GEO_BUILD_ARC(z, c, s, e, &xform, m, &company, b.data());
  b.resize(b[1]);
  return b;
}

// The loops' edge curves, handed out by the injected extraction.
std::vector<std::vector<Blob>> gLoops;
// What the last Join call received. A count of 0 after a reset shows that no composite was built.
struct Composite {
  int32_t n = 0;
  std::vector<int32_t> starts;
  std::vector<Blob> members;
} gComposite;

// Edges whose extraction fails: the buffer keeps what was there, here the
// words of another curve.
std::vector<std::pair<int32_t, int32_t>> gFailing;

// Loop and edge numbers count from 1. The curve is copied even when the edge is listed as failing,
// so only the return value tells the caller to drop it.
int32_t Extract(const int32_t*, int32_t loop, int32_t edge, int32_t* curve)
{
  const Blob& b = gLoops.at(loop - 1).at(edge - 1);
  std::copy(b.begin(), b.end(), curve);
  return std::find(gFailing.begin(), gFailing.end(), std::pair(loop, edge)) == gFailing.end() ? 0 : 1;
}

// Stands in for the composite builder: it copies each member out of the pool and writes only the
// type word 105 to the result.
void Join(const int32_t* n, const int32_t* starts, int32_t* pool, const int32_t*, const float*, const int32_t*,
          float*, float* length, int32_t* blob)
{
  EXPECT_EQ(*length, -1);
  gComposite = Composite{};
  gComposite.n = *n;
  for (int32_t i = 0; i < *n; ++i) {
    gComposite.starts.push_back(starts[i]);
    // Starts are word positions counted from 1, and word 1 of a member gives its length.
    const int32_t* m = pool + starts[i] - 1;
    gComposite.members.emplace_back(m, m + m[1]);
  }
  blob[0] = 105;
}

// A trimmed surface whose loop data lists each loop's edge count and edge
// sizes: loop-count word L (tail word 0), the parameter box, no segments
// (the extraction is injected), the parent at offset 7 from L (eight words,
// the last a float, as a real parent's tail may end), then the edge lists.
Blob Trimmed()
{
  // The header takes 27 words, so the tail starts at index 27, which word 5 states as 28 counting
  // from 1. The parent at offset 7, also counted from 1, is then at index 33, and its eight words
  // put the first edge list at index 41.
  Blob b(27, 0);
  b[0] = 1002;
  b[5] = 28;
  b.insert(b.end(), {int32_t(gLoops.size()), 7, 0, 0, 0, 0});
  const float last = 1.5f;
  int32_t lastWord = 0;
  std::memcpy(&lastWord, &last, 4);
  b.insert(b.end(), {1013, 8, 0, 0, 0, 0, 0, lastWord});
  for (const auto& loop : gLoops) {
    // Two loops of one edge each give the words 1, size, 1, size.
    b.push_back(int32_t(loop.size()));
    for (const auto& e : loop)
      b.push_back(e[1]);
  }
  // The total length is known only after the edge lists are in.
  b[1] = int32_t(b.size());
  return b;
}

class LoopCurveRefit : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A value inherited from the shell would change the member types the tests expect.
    unsetenv("REFITSPLINE");
    SgmFitStateReset();
    SgmFitServicesGet().extractEdge = Extract;
    SgmFitServicesGet().buildComposite = Join;
    gComposite = Composite{};
    gFailing.clear();
    // The fill of -7 lets a test tell an untouched buffer from one where the call wrote 0.
    curve.assign(20000, -7);
  }
  void TearDown() override
  {
    unsetenv("REFITSPLINE");
    SgmFitStateReset();
  }
  Blob curve;
};

} // namespace

TEST_F(LoopCurveRefit, RefusesOtherBlobsAndMissingLoops)
{
  gLoops = {{Line(0, 1)}, {Line(0, 2)}};
  Blob s = Trimmed();
  // Loops are numbered from 1, so with two loops both 0 and 3 are out of range.
  EXPECT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 0, curve.data()), 2);
  EXPECT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 3, curve.data()), 2);
  EXPECT_EQ(curve[0], -7);
  s[0] = 1001;
  EXPECT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 1);
  EXPECT_EQ(curve[0], -7);
}

TEST_F(LoopCurveRefit, OneEdgeLoopGivesThatEdgeUnchanged)
{
  gLoops = {{Line(0, 1)}, {Arc(2)}};
  Blob s = Trimmed();
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 2, curve.data()), 0);
  EXPECT_EQ(Blob(curve.begin(), curve.begin() + curve[1]), gLoops[1][0]);
  // A lone edge is returned directly, without a call to Join.
  EXPECT_EQ(gComposite.n, 0);
}

TEST_F(LoopCurveRefit, ShortEdgesAreLeftOutOfTheComposite)
{
  // With a tolerance of 0.01 the edges of length 0.004 and 0.003 drop out; the line of length 1
  // and the arc of about 1.57 stay.
  gLoops = {{Line(0, 1)}, {Line(0, 1), Line(1, 1.004f), Arc(1), Line(0, 0.003f, 1)}};
  Blob s = Trimmed();
  ASSERT_EQ(SgmRefitTrimCurves(0, 0.01, s.data(), 2, curve.data()), 0);
  EXPECT_EQ(curve[0], 105);
  ASSERT_EQ(gComposite.n, 2);
  // The second kept member starts right after the first, so the dropped edge leaves no gap in the
  // pool.
  EXPECT_EQ(gComposite.starts, (std::vector<int32_t>{1, 1 + gLoops[1][0][1]}));
  EXPECT_EQ(gComposite.members[0], gLoops[1][0]);
  EXPECT_EQ(gComposite.members[1], gLoops[1][2]);
}

TEST_F(LoopCurveRefit, LoopWithNoEdgeKeptWritesNoCurve)
{
  gLoops = {{Line(0, 0.001f), Line(0, 0.002f)}};
  Blob s = Trimmed();
  ASSERT_EQ(SgmRefitTrimCurves(0, 0.01, s.data(), 1, curve.data()), 0);
  // An empty result is still status 0; the caller has to look at the type word to see that there
  // is no curve.
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(gComposite.n, 0);
}

// An edge that cannot be extracted is no edge of the loop, whatever its
// place in the buffer holds.
TEST_F(LoopCurveRefit, EdgesThatCannotBeExtractedAreLeftOut)
{
  gLoops = {{Line(0, 1), Arc(2), Line(0, 3, 1)}};
  Blob s = Trimmed();
  gFailing = {{1, 2}};
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  ASSERT_EQ(gComposite.n, 2);
  EXPECT_EQ(gComposite.members[0], gLoops[0][0]);
  EXPECT_EQ(gComposite.members[1], gLoops[0][2]);

  // With one edge left the loop is treated like a one-edge loop and gives that arc itself.
  gFailing = {{1, 1}, {1, 3}};
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  EXPECT_EQ(Blob(curve.begin(), curve.begin() + curve[1]), gLoops[0][1]);

  gFailing = {{1, 1}, {1, 2}, {1, 3}};
  // The first call left a count of 2 here and the second left a curve in the buffer, so both are
  // reset before checking that nothing is built.
  gComposite = Composite{};
  curve.assign(20000, -7);
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  EXPECT_EQ(curve[0], 0);
  EXPECT_EQ(gComposite.n, 0);
}

TEST_F(LoopCurveRefit, RefitSplineTurnsTessellatedEdgesIntoPiecewiseCubics)
{
  gLoops = {{Arc(1), Arc(3)}};
  Blob s = Trimmed();
  setenv("REFITSPLINE", "RefitCubicSpline", 1);
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  ASSERT_EQ(gComposite.n, 2);
  for (const Blob& m : gComposite.members)
    EXPECT_EQ(m[0], 101);
  // The second start follows from the converted member's length, not from the arc's.
  EXPECT_EQ(gComposite.starts[1], 1 + gComposite.members[0][1]);
  // Without the variable (and in mode 0) the arcs stay arcs.
  unsetenv("REFITSPLINE");
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  EXPECT_EQ(gComposite.members[0][0], 104);
  // A value that only begins like the keyword is not it.
  setenv("REFITSPLINE", "RefitCubic", 1);
  ASSERT_EQ(SgmRefitTrimCurves(0, 1e-3, s.data(), 1, curve.data()), 0);
  EXPECT_EQ(gComposite.members[0][0], 104);
}

// ---- Segments ----

namespace {

// Points and directions as flat triples with z = 0, the layout the fit takes. Directions need not
// have unit length.
struct Row {
  std::vector<double> p, d;
  void add(double x, double y, double dx, double dy)
  {
    p.insert(p.end(), {x, y, 0});
    d.insert(d.end(), {dx, dy, 0});
  }
  int32_t n() const { return int32_t(p.size() / 3); }
};

} // namespace

TEST(RefitCurveSegment, FitOfTwoPointsIsExact)
{
  Row r;
  r.add(0, 0, 1, 0);
  r.add(1, 1, 0, 1);
  double dev = -1, cosine = -1;
  int32_t far = -1, turn = -1;
  SgmRefitCurveSegment(5, r.p.data(), r.d.data(), 2, &dev, &far, &cosine, &turn, nullptr, nullptr, nullptr);
  // With no point between the ends there is nothing to deviate, so the fit reports deviation 0,
  // cosine 1 and point 1 for both.
  EXPECT_EQ(dev, 0);
  EXPECT_EQ(far, 1);
  EXPECT_EQ(cosine, 1);
  EXPECT_EQ(turn, 1);
}

TEST(RefitCurveSegment, FitReportsTheFarthestAndMostTurnedPoints)
{
  Row r;
  // Point i = 4 is off the line by 0.3 and point i = 2 has direction (1, 0.5), whose cosine with
  // the x axis is 1 / sqrt(1.25), about 0.894. Reported positions count from 1, hence 5 and 3.
  for (int i = 0; i <= 6; ++i)
    r.add(i, i == 4 ? 0.3 : 0.0, 1, i == 2 ? 0.5 : 0.0);
  double dev = 0, cosine = 0;
  int32_t far = 0, turn = 0;
  SgmRefitCurveSegment(5, r.p.data(), r.d.data(), r.n(), &dev, &far, &cosine, &turn, nullptr, nullptr, nullptr);
  EXPECT_NEAR(dev, 0.3, 1e-6);
  EXPECT_EQ(far, 5);
  EXPECT_NEAR(cosine, 1 / std::sqrt(1.25), 1e-6);
  EXPECT_EQ(turn, 3);
  EXPECT_NEAR(r.d[6], 1 / std::sqrt(1.25), 1e-12); // directions left normalised
}

TEST(RefitCurveSegment, StraightRowIsOneSegment)
{
  Row r;
  for (int i = 0; i < 8; ++i)
    r.add(0.5 * i, 0.25 * i, 2, 1);
  // Each segment takes 12 values, four per coordinate: start, end, start tangent, end tangent. The
  // last point is (0.5 * 7, 0.25 * 7) = (3.5, 1.75).
  double tol = 1e-4, segs[12 * 8] = {};
  int32_t count = 0;
  SgmRefitCurveSegment(1, r.p.data(), r.d.data(), r.n(), &tol, segs, &count, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(segs[0], 0);    // x start
  EXPECT_EQ(segs[1], 3.5);  // x end
  EXPECT_EQ(segs[5], 1.75); // y end
  int32_t ends[8] = {}, entries = 0;
  // Mode 2 returns point indices counted from 0 and includes the first point, so one segment gives
  // two entries.
  SgmRefitCurveSegment(2, r.p.data(), r.d.data(), r.n(), &tol, ends, &entries, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(ends[0], 0);
  EXPECT_EQ(ends[1], 7);
}

TEST(RefitCurveSegment, CornerEndsASegment)
{
  Row r;
  for (int i = 0; i <= 4; ++i)
    r.add(i, 0, 1, 0);
  // The corner is point 4 at (4, 0), which keeps the direction along x; the next point already
  // heads along y. Nine points make 8 the last index.
  for (int i = 1; i <= 4; ++i)
    r.add(4, i, 0, 1);
  double tol = 1e-3;
  int32_t ends[16] = {}, entries = 0;
  SgmRefitCurveSegment(2, r.p.data(), r.d.data(), r.n(), &tol, ends, &entries, nullptr, nullptr, nullptr, nullptr);
  // More breaks than the corner are allowed; only the corner and the last point are required.
  ASSERT_GE(entries, 3);
  EXPECT_EQ(ends[entries - 1], 8);
  EXPECT_NE(std::find(ends, ends + entries, 4), ends + entries);
}

TEST(RefitSegment, HermiteTangentLengthsComeFromTheOtherEndsCosine)
{
  const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0};
  double d0[3] = {0, 3, 0}, d1[3] = {1, 0, 0}, seg[12];
  // The chord has L = 2. The start direction has cosine 0 with it and the end direction cosine 1,
  // so the start tangent is 4 / 2 = 2 long and the end tangent 4 / 1 = 4.
  SgmRefitSegmentHermite(0, p0, d0, p1, d1, seg);
  EXPECT_EQ(d0[1], 1); // normalised in place
  EXPECT_NEAR(seg[4 + 2], 2, 1e-12); // start tangent y: d0 * 2L / (1 + 1)
  EXPECT_NEAR(seg[3], 4, 1e-12);     // end tangent x: d1 * 2L / (0 + 1)
  double back[3] = {-1, 0, 0};
  // Mode 1 multiplies by 1 minus the cosine instead. With a cosine of -1 the divisor 1 + cosine of
  // mode 0 would be 0, while this form gives 2 * 4 = 8.
  SgmRefitSegmentHermite(1, p0, d0, p1, back, seg);
  EXPECT_NEAR(seg[4 + 2], 8, 1e-12); // (1 - (-1)) * 2L
}

TEST(RefitSegment, ProjectionFindsTheFootOrTheNearestEnd)
{
  const double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
  double d0[3] = {1, 0, 0}, d1[3] = {1, 0, 0}, seg[12];
  // Both tangents get length 2 * 1 / (1 + 1) = 1, so x equals t along the segment and the expected
  // parameters can be read off the points.
  SgmRefitSegmentHermite(0, p0, d0, p1, d1, seg);
  // The first point has its foot inside at t = 0.3. The other two lie beyond the ends, so t stops
  // at 1 or 0 and the distance is taken to that end.
  struct Case {
    double q[3], dist, t;
  } cases[] = {{{0.3, 0.2, 0}, 0.2, 0.3}, {{2, 1, 0}, std::sqrt(2.0), 1}, {{-1, 0, 0}, 1, 0}};
  for (const auto& c : cases) {
    double dist = 0, foot[3], tan[3], t = -1;
    SgmRefitSegmentProject(1, seg, c.q, &dist, foot, tan, &t);
    EXPECT_NEAR(dist, c.dist, 1e-9);
    EXPECT_NEAR(t, c.t, 1e-9);
    EXPECT_NEAR(tan[0], 1, 1e-12);
  }
  // The same line as a rational power form with a constant weight 2.
  const double power[16] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  // Coefficients run from the cubic term down to the constant, with the weight as the fourth
  // group: x = 2t over weight 2 gives t again, so the foot of (0.6, -0.5) is at t = 0.6.
  double dist = 0, foot[3], tan[3], t = -1;
  const double q[3] = {0.6, -0.5, 0};
  SgmRefitSegmentProject(2, power, q, &dist, foot, tan, &t);
  EXPECT_NEAR(t, 0.6, 1e-9);
  EXPECT_NEAR(dist, 0.5, 1e-9);
}
