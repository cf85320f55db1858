// Piecewise cubics rewritten as cubic NURBS curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

using f7test::Hermite;
using f7test::PwCubic;

// The tangents equal the chord of 3, so the cubic moves at an even speed along x.
const Hermite kLine{{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 0}};
// The segments meet at (1, 1, 0) with tangents (0, 2, 1) and (0, 1, 0.5), equal in direction but
// not in length.
const std::vector<Hermite> kTwo{{{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 2, 1}},
                                {{1, 1, 0}, {2, 0, 1}, {0, 1, 0.5f}, {1, -1, 0}}};

std::vector<int32_t> Convert(const std::vector<int32_t>& source, int32_t capacity, int32_t* status) {
  // Four words beyond the stated capacity are filled with 77 too, so a write past the end shows up
  // instead of corrupting memory.
  std::vector<int32_t> out(capacity + 4, 77);
  GEO_CONVERT_PWCUBIC_TO_NURB(source.data(), &capacity, out.data(), status);
  return out;
}

TEST(CubicToNurb, OneSegmentIsItsBezierPolygon) {
  const auto source = PwCubic({0, 1}, {kLine});
  int32_t status = -1;
  // One segment needs 25 header words, 8 knots and 4 points of 3 reals: 45, given here with
  // nothing to spare.
  const auto out = Convert(source, 45, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out[0], 102);
  EXPECT_EQ(out[1], 45);
  EXPECT_EQ(out[2], 52054);
  EXPECT_EQ(out[21], 4);
  EXPECT_EQ(out[22], 4);
  EXPECT_EQ(out[23], 3);
  EXPECT_EQ(out[24], 0);
  const float knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(BlobReal(out.data(), 25 + i), knots[i]) << i;
  for (int k = 0; k < 4; ++k) {
    // The inner Bezier points lie a third of the tangent from the ends: 0 + 3 / 3 = 1 and 3 - 3 /
    // 3 = 2, so x runs 0, 1, 2, 3.
    EXPECT_NEAR(BlobReal(out.data(), 33 + 3 * k), k, 1e-6) << k;
    EXPECT_EQ(BlobReal(out.data(), 34 + 3 * k), 0);
    EXPECT_EQ(BlobReal(out.data(), 35 + 3 * k), 0);
  }
  EXPECT_EQ(out[45], 77);
}

TEST(CubicToNurb, TwoSegmentsShareTheirJunction) {
  const auto source = PwCubic({0, 0.4f, 1}, kTwo);
  int32_t status = -1;
  const auto out = Convert(source, 57, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out[1], 57);
  // Two segments of four points share one, leaving 7. With 7 + 4 = 11 knots the points start at
  // word 36 and the blob ends at 36 + 21 = 57.
  EXPECT_EQ(out[21], 7);
  // The junction's knot appears three times, which makes the cubic pass through the junction point
  // and lets its derivatives differ on the two sides.
  const float knots[11] = {0, 0, 0, 0, 0.4f, 0.4f, 0.4f, 1, 1, 1, 1};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(BlobReal(out.data(), 25 + i), knots[i]) << i;
  // Point 4 is the junction (1, 1, 0), stored once; point 7 the end.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(BlobReal(out.data(), 36 + 9 + c), kTwo[0].p1[c], 1e-6);
    EXPECT_NEAR(BlobReal(out.data(), 36 + 18 + c), kTwo[1].p1[c], 1e-6);
  }
}

TEST(CubicToNurb, RefusedSourcesAndShortOutputsLeaveTheOutputAlone) {
  auto source = PwCubic({0, 1}, {kLine});
  int32_t status = -1;
  // One word below the 45 needed gives status 2.
  auto out = Convert(source, 44, &status);
  EXPECT_EQ(status, 2);
  for (int32_t w : out) EXPECT_EQ(w, 77);
  // The source's own length bounds the capacity too.
  source.resize(60, 0);
  source[1] = 60;
  // A capacity of 50 would hold the 45-word result, but it is less than the 60 that the source
  // states as its length, so it is refused as well.
  out = Convert(source, 50, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(out[0], 77);
  // The capacity is ample now, so status 1 comes from the source's kind alone.
  source[0] = 102;
  out = Convert(source, 100, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out[0], 77);
}

TEST(CubicToNurb, PlacementAndTransformFlagAreCarried) {
  auto source = PwCubic({0, 1}, {kLine});
  source[3] = 1;
  // Twelve different values in words 6 to 17 would reveal a swapped or skipped matrix entry.
  for (int i = 0; i < 12; ++i) SetBlobReal(source.data(), 6 + i, 0.5f + i);
  int32_t status = -1;
  const auto out = Convert(source, 45, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out[3], 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(BlobReal(out.data(), 6 + i), 0.5f + i);
}

#ifdef F7_HAVE_OCCT
TEST(CubicToNurb, NurbsCurveTracesTheCubicsWithTheirDerivatives) {
  const auto source = PwCubic({0, 0.4f, 1}, kTwo);
  int32_t status = -1;
  const auto out = Convert(source, 57, &status);
  ASSERT_EQ(status, 0);
  TColgp_Array1OfPnt poles(1, 7);
  for (int k = 0; k < 7; ++k)
    poles.SetValue(k + 1, gp_Pnt(BlobReal(out.data(), 36 + 3 * k), BlobReal(out.data(), 37 + 3 * k),
                                 BlobReal(out.data(), 38 + 3 * k)));
  TColStd_Array1OfReal knots(1, 3);
  TColStd_Array1OfInteger mults(1, 3);
  const int m[3] = {4, 3, 4};
  // Geom_BSplineCurve wants each knot once with its multiplicity. Words 25, 29 and 32 are the
  // first places of 0, 0.4 and 1, and the multiplicities 4 + 3 + 4 account for all 11 knots.
  const int at[3] = {25, 29, 32};
  for (int i = 0; i < 3; ++i) {
    knots.SetValue(i + 1, BlobReal(out.data(), at[i]));
    mults.SetValue(i + 1, m[i]);
  }
  Geom_BSplineCurve curve(poles, knots, mults, 3);
  for (double t : {0.0, 0.1, 0.25, 0.4, 0.55, 0.8, 1.0}) {
    double ref[12];
    const int32_t order = 2;
    int32_t st = -1;
    // The reference is evaluated from the source cubics, starting at their segment count in word
    // 21, so the two results share no NURBS code.
    CRV_EVAL_PW_CUBIC(source.data() + 21, &t, &order, ref, &st);
    ASSERT_EQ(st, 0);
    gp_Pnt p;
    gp_Vec d1, d2;
    curve.D2(t, p, d1, d2);
    const double got[9] = {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z()};
    // Second derivatives jump at the junction; compare them off it.
    const int upto = std::fabs(t - 0.4) < 1e-9 ? 6 : 9;
    for (int i = 0; i < upto; ++i)
      EXPECT_NEAR(got[i], ref[i], 1e-6 * std::max(1.0, std::fabs(ref[i]))) << t << " " << i;
  }
}
#endif

} // namespace
