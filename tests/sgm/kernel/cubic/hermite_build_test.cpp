/*
 * Exercises the routines that build cubic Hermite segments from end points and directions, reverse
 * them, choose break indices along a point list and find the nearest point of a segment. A segment
 * is a flat array with four values per coordinate: start, end, start tangent, end tangent.
 * StartTangent and EndTangent read the three-dimensional form of 12 values, so they depend on that
 * layout. The break-index cases sit in a constant table that one parameterised test runs through;
 * the other tests build their own data.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

using Vec = std::array<float, 3>;

Vec StartTangent(const float* seg) { return {seg[2], seg[6], seg[10]}; }
Vec EndTangent(const float* seg) { return {seg[3], seg[7], seg[11]}; }
float Length(const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void ExpectVec(const Vec& got, const Vec& want, float tol, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
}

// Both tangents equal the chord b - a = (3, 4), which makes the speed constant. The x values come
// first, then the y values, and small integers allow an exact comparison.
TEST(LineHermite, ConstantSpeedFromAToB) {
  const float a[2] = {1, -2}, b[2] = {4, 2};
  float seg[8];
  const int32_t n = 2;
  GEO_LINE_HERMITE(a, b, seg, &n);
  EXPECT_EQ(std::vector<float>(seg, seg + 8), (std::vector<float>{1, 4, 3, 3, -2, 2, 4, 4}));
}

// Compares positions at t and 1 - t instead of stored values. Reversal has to swap the end points
// and also swap and negate the tangents: x values 0, 1, 1, 1 become 1, 0, -1, -1.
TEST(HermiteReverse, TracesTheSameCurveBackwards) {
  const float original[12] = {0, 1, 1, 1, 2, 0, -1, 3, 1, 1, 4, -4};
  float seg[12];
  std::copy(original, original + 12, seg);
  const int32_t n = 3, order = 0;
  GEO_HERMITE_REVERSE(seg, &n);
  for (double t : {0.0, 0.3, 1.0}) {
    const double back = 1 - t;
    double a[3], b[3];
    HERMITE_EVAL_4(seg, &t, &order, a);
    HERMITE_EVAL_4(original, &back, &order, b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << t;
  }
}

// The expected lengths fit 2 * chord / (1 + cos), with the cosine between chord and direction
// taken at the other end. With d0 along the chord and d1 across it, T0 is 2 / (1 + 0) = 2 and T1
// is 2 / (1 + 1) = 1. A backward e0 would make T1's divisor 0; a finite length of 4 is expected
// there.
TEST(HermiteFromEnds, NormalisesTheDirectionsAndTakesEachLengthFromTheOtherEnd) {
  const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0};
  float d0[3] = {2, 0, 0}, d1[3] = {0, 3, 0}, seg[12];
  GEO_HERMITE_FROM_ENDS(p0, d0, p1, d1, seg);
  ExpectVec({d0[0], d0[1], d0[2]}, {1, 0, 0}, 0, "d0");
  ExpectVec({d1[0], d1[1], d1[2]}, {0, 1, 0}, 0, "d1");
  ExpectVec(StartTangent(seg), {2, 0, 0}, 1e-6f, "T0");
  ExpectVec(EndTangent(seg), {0, 1, 0}, 1e-6f, "T1");
  EXPECT_EQ(seg[0], 0);
  EXPECT_EQ(seg[1], 1);

  float e0[3] = {-1, 0, 0}, e1[3] = {1, 0, 0};
  GEO_HERMITE_FROM_ENDS(p0, e0, p1, e1, seg);
  ExpectVec(StartTangent(seg), {-1, 0, 0}, 1e-6f, "T0 backwards");
  ExpectVec(EndTangent(seg), {4, 0, 0}, 1e-6f, "T1 backwards");
}

// The chord is about 5e-7 long, and the tangents become exactly 0 instead of following a
// meaningless direction. The short d0 is left as given while d1 is still normalised, and the end
// point is stored unchanged.
TEST(HermiteFromEnds, ShortChordGivesZeroTangentsAndShortDirectionsStay) {
  const float p0[3] = {1, 1, 1}, p1[3] = {1, 1, 1.0000005f};
  float d0[3] = {5e-7f, 0, 0}, d1[3] = {0, 0, 2}, seg[12];
  GEO_HERMITE_FROM_ENDS(p0, d0, p1, d1, seg);
  EXPECT_EQ(d0[0], 5e-7f);
  EXPECT_EQ(d1[2], 1);
  ExpectVec(StartTangent(seg), {0, 0, 0}, 0, "T0");
  ExpectVec(EndTangent(seg), {0, 0, 0}, 0, "T1");
  EXPECT_EQ(seg[9], 1.0000005f);
}

// A Hermite tangent is three times the Bezier handle, and for a quarter of the unit circle that is
// 4 tan(pi / 8) = 4 / (1 + sqrt(2)). The directions are already unit vectors, so the first call
// leaves them fit for the second.
TEST(ArcHermite, QuarterCircleTangentLengthsInBothBuilders) {
  const float p0[3] = {1, 0, 0}, p1[3] = {0, 1, 0};
  const float want = 4 / (1 + std::sqrt(2.0f));
  float d0[3] = {0, 1, 0}, d1[3] = {-1, 0, 0}, seg[12];
  GEO_HERMITE_FROM_ENDS(p0, d0, p1, d1, seg);
  EXPECT_NEAR(Length(StartTangent(seg)), want, 1e-5);
  EXPECT_NEAR(Length(EndTangent(seg)), want, 1e-5);
  EXPECT_NEAR(want, 1.6569f, 1e-4);
  GEO_ARC_HERMITE(p0, d0, p1, d1, seg);
  EXPECT_NEAR(Length(StartTangent(seg)), want, 1e-5);
  EXPECT_NEAR(Length(EndTangent(seg)), want, 1e-5);
  ExpectVec(StartTangent(seg), {0, want, 0}, 1e-5f, "T0 along d0");
}

// Both directions are perpendicular to the zero chord in the length rule, so the unit length is 2
// * 1e-20 / (1 + 0) = 2e-20, which |d0| = 2 doubles for T0.
TEST(ArcHermite, UsesTheDirectionsAsGivenAndSurvivesAZeroChord) {
  const float p[3] = {2, 2, 2};
  const float d0[3] = {0, 2, 0}, d1[3] = {1, 0, 0};
  float seg[12];
  GEO_ARC_HERMITE(p, d0, p, d1, seg);
  // Not normalised: the length scales with |d0|; the chord of 0 counts as 1e-20.
  EXPECT_NEAR(seg[6], 2 * 2e-20f, 1e-25);
  EXPECT_TRUE(std::isfinite(seg[3]));
  EXPECT_NEAR(seg[3], 2e-20f, 1e-25);
}

struct IndexCase {
  const char* name;
  std::vector<Vec> points, tangents;
  float tol;
  std::vector<int32_t> want;
};

// Names the case in test lists instead of a dump of its bytes.
void PrintTo(const IndexCase& c, std::ostream* os)
{
  *os << c.name;
}

std::vector<Vec> Repeat(Vec v, size_t n) { return std::vector<Vec>(n, v); }

// The expected indices are 1-based and run from the first point to the last. A corner brings in
// its neighbours too: the turn at point 5 gives breaks at 4, 5 and 6.
const IndexCase kIndexCases[] = {
    {"CollinearIsOneSpan",
     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
     Repeat({1, 0, 0}, 6),
     0.01f,
     {1, 6}},
    {"CornerBreaksAroundIt",
     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}},
     {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
     0.01f,
     {1, 4, 5, 6, 8}},
    {"NegativeToleranceWorksAsItsMagnitude",
     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}},
     {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
     -0.01f,
     {1, 4, 5, 6, 8}},
    // A lone deviating point close to the span start against the span: kept.
    {"LonePointNearTheStartIsIgnored",
     {{0, 0, 0}, {0.3f, 0.3f, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}},
     Repeat({1, 0, 0}, 5),
     0.01f,
     {1, 3, 5}},
    {"LonePointFarEnoughBreaks",
     {{0, 0, 0}, {0.05f, 0.5f, 0}, {10, 0, 0}, {11, 0, 0}, {12, 0, 0}},
     Repeat({1, 0, 0}, 5),
     0.01f,
     {1, 2, 3, 5}},
    {"TwoPoints", {{0, 0, 0}, {1, 1, 1}}, Repeat({1, 0, 0}, 2), 0.01f, {1, 2}},
    {"OnePoint", {{0, 0, 0}}, Repeat({1, 0, 0}, 1), 0.01f, {1}},
    // A zero tolerance works as 1e-6: a point off the line by 1e-4 breaks.
    {"ZeroToleranceIsTheFloor",
     {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1e-4f, 0}, {4, 0, 0}},
     Repeat({1, 0, 0}, 5),
     0,
     {1, 3, 4, 5}},
};

class SplineIndexList : public testing::TestWithParam<IndexCase> {};

TEST_P(SplineIndexList, BreakIndices) {
  const IndexCase& c = GetParam();
  std::vector<float> points, tangents;
  for (const Vec& p : c.points) points.insert(points.end(), p.begin(), p.end());
  for (const Vec& t : c.tangents) tangents.insert(tangents.end(), t.begin(), t.end());
  const int32_t n = static_cast<int32_t>(c.points.size());
  std::vector<int32_t> idx(n + 1, -1);
  int32_t nidx = -1;
  GEO_SPLINE_INDEX_LIST(points.data(), tangents.data(), &n, &c.tol, idx.data(), &nidx);
  // Must stop the test on a mismatch, because nidx bounds the range copied from idx next.
  ASSERT_EQ(nidx, static_cast<int32_t>(c.want.size()));
  EXPECT_EQ(std::vector<int32_t>(idx.begin(), idx.begin() + nidx), c.want);
}

// Case names become test names, so they must be unique and free of spaces. The prefix makes this
// suite Cases/SplineIndexList, separate from the plain SplineIndexList test below.
INSTANTIATE_TEST_SUITE_P(Cases, SplineIndexList, testing::ValuesIn(kIndexCases),
                         [](const testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

TEST(SplineIndexList, TangentsAtSegmentEndsAreNormalisedInPlace) {
  std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  std::vector<float> tangents = {3, 0, 0, 5, 0, 0, 2, 0, 0};
  const int32_t n = 3;
  const float tol = 0.01f;
  int32_t idx[3], nidx = 0;
  GEO_SPLINE_INDEX_LIST(points.data(), tangents.data(), &n, &tol, idx, &nidx);
  EXPECT_EQ(tangents[0], 1);
  EXPECT_EQ(tangents[6], 1);
}

TEST(NearestPointOnSegment, DistanceToTheCurveWithinItsRange) {
  float seg[12];
  const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0};
  const int32_t three = 3;
  GEO_LINE_HERMITE(a, b, seg, &three);
  // The segment runs along x from 0 to 2, so t = x / 2 for a foot inside it. The point (3, 0, 4)
  // lies past the end: t stops at 1 and the distance is sqrt(1 + 16). The tangent is expected at
  // unit length although the derivative is 2.
  struct {
    Vec q;
    float dist, t;
  } cases[] = {{{0.5f, 1, 0}, 1, 0.25f}, {{3, 0, 4}, std::sqrt(17.0f), 1}, {{-1, 0, 0}, 1, 0}};
  for (auto& c : cases) {
    float dist, nearest[3], tangent[3], t;
    HERMITE_SEG_NEAREST_POINT(c.q.data(), seg, &dist, nearest, tangent, &t);
    EXPECT_NEAR(dist, c.dist, 1e-5) << c.q[0];
    EXPECT_NEAR(t, c.t, 1e-5) << c.q[0];
    EXPECT_NEAR(tangent[0], 1, 1e-6);
  }
}

} // namespace
