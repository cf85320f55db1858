/*
 * Covers the builders of B-spline curve blobs, the piecewise rational form they can be converted
 * to, and the parameters and end magnitudes worked out for a polyline. Most curve tests go through
 * one helper that sizes the blob, calls the plain or the extended entry and hands back blob, knots
 * and status together. The tests then read the header, knots, weights and coefficients at fixed
 * word offsets, so a change of layout shows up as a failure here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Marks words that the builder has not touched, both behind the blob and after a failure.
constexpr int32_t kSentinel = 0x5a5a5a5a;

// One build through either entry; the blob has room and a guard behind.
struct Build {
  // The knots are returned as well because the builder writes its normalised or computed values
  // back into the caller's array.
  std::vector<int32_t> blob;
  std::vector<float> knots;
  int32_t status = 9;
};

// An empty knot vector asks the builder to compute the knots, and empty weights make the curve
// non-rational. The defaults give the range 0 to 1, no conversion, mode 1 and three coordinates.
Build Nurb(bool extended, int32_t n, int32_t k, std::vector<float> knots, const std::vector<float>& points,
           const std::vector<float>& weights = {}, float start = 0, float end = 1, int32_t convert = 0,
           int32_t mode = 1, int32_t d = 3) {
  Build b;
  const int32_t rational = weights.empty() ? 0 : 1, company = 52054, none = 0;
  const int32_t given = knots.empty() ? 0 : n + k;
  // Computed knots still need an array of n + k to be written to. The -5 would show up in the
  // result if one were left out.
  if (knots.empty()) knots.assign(n + k, -5);
  // Eight guard words follow the needed size, so a build that is one word too long is caught.
  b.blob.assign(GeoNurbCurveWords(n, k, d, rational, convert) + 8, kSentinel);
  b.knots = knots;
  // A count of 0 is what tells the builder to compute the knots, although the array has n + k
  // entries.
  const int32_t count = given == 0 ? 0 : int32_t(knots.size());
  (extended ? GEO_BUILD_NURB_CURVE_X : GEO_BUILD_NURB_CURVE)(&n, &k, &rational, &mode, &count, &d, points.data(),
                                                             weights.data(), b.knots.data(), &none, nullptr, &start,
                                                             &end, &company, &convert, b.blob.data(), &b.status);
  return b;
}

std::vector<float> Polygon(int32_t n) {
  std::vector<float> p;
  for (int32_t i = 0; i < n; ++i) {
    // The first coordinate grows by one per point, so no two points coincide and no chord has
    // length zero.
    p.push_back(float(i));
    p.push_back(std::sin(0.7f * i));
    p.push_back(0.1f * i * i);
  }
  return p;
}

// The count knots stored from word 25.
std::vector<float> StoredKnots(int32_t count, const std::vector<int32_t>& blob) {
  std::vector<float> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(BlobReal(blob.data(), 25 + i));
  return out;
}

TEST(NurbCurveBuild, GivenKnotsAreNormalisedInTheBlobAndTheCallersArray) {
  const auto points = Polygon(5);
  const std::vector<float> weights = {1, 2, 1, 0.5f, 1};
  const Build b = Nurb(false, 5, 4, {0, 0, 0, 0, 2, 4, 4, 4, 4}, points, weights);
  ASSERT_EQ(b.status, 0);
  // The domain 0 to 4 is scaled to 0 to 1, which takes the inner knot 2 to 0.5.
  const std::vector<float> want = {0, 0, 0, 0, 0.5f, 1, 1, 1, 1};
  EXPECT_EQ(b.knots, want);
  EXPECT_EQ(StoredKnots(9, b.blob), want);
  EXPECT_EQ(b.blob[0], 102);
  // Words 21 to 24 are the point count, the order, the dimension and the rational flag.
  EXPECT_EQ((std::vector<int32_t>(b.blob.begin() + 21, b.blob.begin() + 25)), (std::vector<int32_t>{5, 4, 3, 1}));
  // Nine knots fill words 25 to 33, so the five weights start at 34 and the points at 39.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BlobReal(b.blob.data(), 34 + i), weights[i]);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(BlobReal(b.blob.data(), 39 + i), points[i]);
  EXPECT_EQ(b.blob[1], 25 + 5 + 4 + 5 * 4);
  EXPECT_EQ(b.blob[b.blob[1]], kSentinel);
}

TEST(NurbCurveBuild, KnotsWithin1e6OfTheirPredecessorAreStoredEqual) {
  // The two inner knots are different floats about 1e-7 apart. Left as they are they would form a
  // tiny span of their own in the converted curve.
  const Build b = Nurb(false, 4, 2, {0, 0, 0.5f, 0.5f + 1e-7f, 1, 1}, Polygon(4), {}, 0, 1, 1);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.knots[3], b.knots[2]);
  // The 116 form: one breakpoint at 0.5.
  ASSERT_EQ(b.blob[0], 116);
  // Three breakpoints, 0, 0.5 and 1, stored from word 24.
  EXPECT_EQ(b.blob[22], 3);
  EXPECT_EQ(BlobReal(b.blob.data(), 25), 0.5f);
}

TEST(NurbCurveBuild, RangeIsShiftedByTheExtendedEntryAndClampedByThePlainOne) {
  // With four points of order 4 the domain is the single span from 3 to 4, so the range 2.5 to 2.9
  // lies before it and normalises to -0.5 and -0.1.
  std::vector<float> knots = {0, 1, 2, 3, 4, 5, 6, 7};
  const Build x = Nurb(true, 4, 4, knots, Polygon(4), {}, 2.5f, 2.9f);
  const Build plain = Nurb(false, 4, 4, knots, Polygon(4), {}, 2.5f, 2.9f);
  ASSERT_EQ(x.status, 0);
  // The extended entry moves the range on by one domain length, -0.5 + 1 = 0.5 and -0.1 + 1 = 0.9.
  EXPECT_NEAR(BlobReal(x.blob.data(), 18), 0.5f, 1e-6);
  EXPECT_NEAR(BlobReal(x.blob.data(), 19), 0.9f, 1e-6);
  // The plain entry raises the start from -0.5 to 0 but stores the end as -0.1.
  EXPECT_EQ(BlobReal(plain.blob.data(), 18), 0.0f);
  EXPECT_NEAR(BlobReal(plain.blob.data(), 19), -0.1f, 1e-6);

  // Computed knots: the range is already normalised.
  const Build cx = Nurb(true, 6, 3, {}, Polygon(6), {}, -0.1f, 1.1f);
  const Build cp = Nurb(false, 6, 3, {}, Polygon(6), {}, -0.1f, 1.1f);
  // No shift applies here: the extended entry keeps -0.1 and 1.1 as given, and the plain one cuts
  // them to 0 and 1.
  EXPECT_EQ(BlobReal(cx.blob.data(), 18), -0.1f);
  EXPECT_EQ(BlobReal(cx.blob.data(), 19), 1.1f);
  EXPECT_EQ(BlobReal(cp.blob.data(), 18), 0.0f);
  EXPECT_EQ(BlobReal(cp.blob.data(), 19), 1.0f);
}

TEST(NurbCurveBuild, ComputedKnotsAreClampedChordLengths) {
  // n = k: two polygon points, k zeros and k ones.
  const Build two = Nurb(false, 4, 4, {}, Polygon(4));
  ASSERT_EQ(two.status, 0);
  EXPECT_EQ(two.knots, (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 1}));
  // A straight polygon of legs 1, 2, 1 with order 2: knots by chord length.
  const std::vector<float> line = {0, 0, 0, 1, 0, 0, 3, 0, 0, 4, 0, 0};
  const Build chord = Nurb(false, 4, 2, {}, line);
  // The total length is 4, and the inner points lie at 1 and 3 along it, giving 0.25 and 0.75.
  EXPECT_EQ(chord.knots, (std::vector<float>{0, 0, 0.25f, 0.75f, 1, 1}));
  // Mode 3 ignores the leg lengths and spaces the knots evenly.
  const Build uniform = Nurb(false, 4, 2, {}, line, {}, 0, 1, 0, 3);
  EXPECT_FLOAT_EQ(uniform.knots[2], 1.0f / 3);
}

TEST(NurbCurveBuild, FailuresLeaveAHeaderOfLengthZero) {
  // Each case breaks one rule. The first has the right knot count, 3 + 4 = 7, but too few points;
  // the second has 7 knots where 8 are needed; in the third the domain runs from the fourth knot
  // to the fifth, both 1.
  struct {
    const char* name;
    int32_t n, k;
    std::vector<float> knots;
  } cases[] = {{"fewer points than the order", 3, 4, {0, 0, 0, 0, 1, 1, 1}},
               {"knot count", 4, 4, {0, 0, 0, 0, 1, 1, 1}},
               {"domain of no length", 4, 4, {0, 0, 0, 1, 1, 2, 2, 2}},
               {"no points, no order", 0, 0, {}}};
  for (const auto& c : cases) {
    const int32_t rational = 0, mode = 1, d = 3, none = 0, company = 1, convert = 0;
    // In the last case the point and knot pointers are null as well, so the counts have to be
    // refused before either is read.
    const int32_t count = c.n == 0 ? 0 : int32_t(c.knots.size());
    std::vector<int32_t> blob(40, kSentinel);
    std::vector<float> knots = c.knots;
    const float start = 0, end = 1;
    int32_t status = 9;
    const std::vector<float> points = c.n == 0 ? std::vector<float>{} : Polygon(c.n);
    GEO_BUILD_NURB_CURVE(&c.n, &c.k, &rational, &mode, &count, &d, c.n == 0 ? nullptr : points.data(), nullptr,
                         knots.empty() ? nullptr : knots.data(), &none, nullptr, &start, &end, &company, &convert,
                         blob.data(), &status);
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_EQ(blob[0], 102) << c.name;
    EXPECT_EQ(blob[1], 0) << c.name;
    // Word 21 would hold the point count; it is untouched, so after a failure nothing from there
    // on can be read.
    EXPECT_EQ(blob[21], kSentinel) << c.name;
  }
}

TEST(NurbCurveBuild, ConversionGivesTheSpanFormUpToOrder15) {
  std::vector<float> knots(32, 0);
  for (int i = 16; i < 32; ++i) knots[i] = 1;
  // Order 16 is past the limit: the conversion is not made, yet the status is 0 and the curve
  // keeps the unconverted form. Callers have to look at word 0 to know which one they got.
  const Build high = Nurb(false, 16, 16, knots, Polygon(16), {}, 0, 1, 1);
  ASSERT_EQ(high.status, 0);
  EXPECT_EQ(high.blob[0], 102);
  std::vector<float> k15(30, 0);
  for (int i = 15; i < 30; ++i) k15[i] = 1;
  const Build ok = Nurb(false, 15, 15, k15, Polygon(15), {}, 0, 1, 1);
  EXPECT_EQ(ok.blob[0], 116);
  // The header, two breakpoints, and 15 coefficients for each of three coordinates on the single
  // span.
  EXPECT_EQ(ok.blob[1], 24 + 2 + 3 * 15);
}

TEST(NurbCurveBuild, WordsNeededCoverEitherFormSoThatLargeImportsFit) {
  // 195 points of order 4 with weights: more than the import's 1000 words.
  EXPECT_EQ(GeoNurbCurveWords(195, 4, 3, 1, 0), 25 + 195 + 4 + 195 * 4);
  EXPECT_GT(GeoNurbCurveWords(195, 4, 3, 1, 0), 1000);
  // 195 points of order 4 give up to 192 spans and 193 breakpoints, with four coefficients for
  // each of x, y, z and the weight on every span.
  EXPECT_EQ(GeoNurbCurveWords(195, 4, 3, 1, 1), 24 + 193 + 4 * 4 * 192);
  EXPECT_EQ(GeoNurbCurveWords(16, 16, 3, 0, 1), GeoNurbCurveWords(16, 16, 3, 0, 0));
  // Interior knots all distinct: the build fills the count exactly, the
  // guard word behind stays.
  const int32_t n = 195, k = 4;
  std::vector<float> knots(n + k);
  // Gives four knots at 0, the inner ones 1 to 191, and four at 192. With no repeated inner knot
  // the number of spans is as large as it can be.
  for (int i = 0; i < n + k; ++i) knots[i] = float(std::clamp(i - 3, 0, n - 3));
  std::vector<float> weights(n, 1.5f);
  const Build b = Nurb(false, n, k, knots, Polygon(n), weights, 0, 1, 1);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.blob[0], 116);
  EXPECT_EQ(b.blob[1], GeoNurbCurveWords(n, k, 3, 1, 1));
  EXPECT_EQ(b.blob[b.blob[1]], kSentinel);
}

TEST(PwRationalCurveBuild, CoefficientsAreRescaledToEachSpansLocalParameter) {
  // k = 3: coefficient p scaled by (2 over p) h^p.
  const int32_t k = 3, m = 3, rational = 1, company = 0, none = 0;
  const float breaks[3] = {0, 0.5f, 1};
  // Two spans, each with three coefficients for x, then y, then z; the weights are in an array of
  // their own.
  std::vector<double> c = {1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  std::vector<double> w = {1, 1, 1, 4, 4, 4};
  std::vector<int32_t> blob(24 + 3 + 4 * 3 * 2, kSentinel);
  GEO_BUILD_PW_RATIONAL_CURVE(&k, &m, breaks, c.data(), &rational, w.data(), &company, &none, nullptr, blob.data());
  EXPECT_EQ(blob[0], 116);
  EXPECT_EQ(blob[1], int32_t(blob.size()));
  EXPECT_EQ((std::vector<int32_t>{blob[21], blob[22], blob[23]}), (std::vector<int32_t>{3, 3, 1}));
  // The spans have h = 0.5, so the factors for p = 0, 1, 2 are 1, 2 * 0.5 = 1 and 0.25. The
  // weights follow z inside the span and are scaled the same way.
  const float span1[12] = {1, 1, 0.25f, 2, 2, 0.5f, 3, 3, 0.75f, 1, 1, 0.25f};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(BlobReal(blob.data(), 27 + i), span1[i]) << i;
  // The second span starts 12 words after the first, at 39. Its last weight coefficient is 4 *
  // 0.25 = 1.
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 39 + 9 + 2), 1.0f);
}

TEST(PolylineAngles, ParametersByModeAndEndMagnitudes) {
  // An L: legs (1, 0) and (0, 1), start along x, end along y.
  const float pts[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
  const float sx[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, back[3] = {-1, 0, 0};
  const int32_t n = 3, stride = 3, c = 3;
  float p[3], mag[2];
  const int32_t chord = 1, angles = 2, uniform = 3;
  // Both legs have length 1, so the chord lengths put the corner at 0.5.
  GEO_POLYLINE_ANGLES(&n, &stride, &c, pts, sx, ey, &chord, p, mag);
  EXPECT_FLOAT_EQ(p[1], 0.5f);
  // Straight ends: factor 2/3 over the parameter step.
  EXPECT_FLOAT_EQ(mag[0], 1 * (2.0f / 3) / 0.5f);
  EXPECT_FLOAT_EQ(mag[1], 1 * (2.0f / 3) / 0.5f);
  // A start direction against the first leg turns by pi there.
  const float longer[9] = {0, 0, 0, 1, 0, 0, 1, 3, 0};
  // The first leg counts as 1 + pi, about 4.14, against 3 for the second, so the middle parameter
  // becomes about 0.58 where plain chord length would give 0.25.
  GEO_POLYLINE_ANGLES(&n, &stride, &c, longer, back, ey, &angles, p, mag);
  const float pi = static_cast<float>(M_PI);
  EXPECT_FLOAT_EQ(p[1], (1 * (1 + pi)) / (1 * (1 + pi) + 3));
  EXPECT_NEAR(mag[0], 1 * 9.65685f / p[1], 1e-3);
  // The uniform mode ignores legs of 1 and 3 as well as the directions.
  GEO_POLYLINE_ANGLES(&n, &stride, &c, longer, sx, ey, &uniform, p, mag);
  EXPECT_FLOAT_EQ(p[1], 0.5f);
  EXPECT_FLOAT_EQ(p[2], 1.0f);
  // Two points: (0, 1) and the chord.
  const int32_t two = 2;
  // Starting three reals in leaves the points (1, 0, 0) and (1, 3, 0). Both magnitudes equal their
  // distance 3, although the start direction is perpendicular to the chord.
  GEO_POLYLINE_ANGLES(&two, &stride, &c, longer + 3, sx, ey, &chord, p, mag);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 1);
  EXPECT_FLOAT_EQ(mag[0], 3);
  EXPECT_FLOAT_EQ(mag[1], 3);
}

} // namespace
