// The NURBS, span-form and rational Bezier evaluators against Open CASCADE's
// curves on the same data.
#ifdef F7_HAVE_OCCT
#include <gtest/gtest.h>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "sgm/kernel/typeeval/curve_blobs.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/occ_nurbs_curve.h"

namespace {

using Result = std::array<double, 12>;

Result Oracle(const Handle(Geom_Curve) & c, double t) {
  // The twelve numbers are packed as point, first, second and third derivative, x y z each. This
  // is the order in which the evaluators write their output, so the two arrays compare slot by
  // slot.
  gp_Pnt p;
  gp_Vec d1, d2, d3;
  c->D3(t, p, d1, d2, d3);
  return {p.X(), p.Y(), p.Z(), d1.X(), d1.Y(), d1.Z(), d2.X(), d2.Y(), d2.Z(), d3.X(), d3.Y(), d3.Z()};
}

// The largest difference of each 3-vector relative to its size (at least 1).
double Worst(const Result& a, const Result& b) {
  double worst = 0;
  for (int r = 0; r < 4; ++r) {
    double diff = 0, size = 0;
    for (int q = 0; q < 3; ++q) {
      diff = std::max(diff, std::fabs(a[3 * r + q] - b[3 * r + q]));
      size = std::max(size, std::fabs(b[3 * r + q]));
    }
    // Dividing by at least 1 makes the measure relative for large vectors and absolute for small
    // ones: a difference of 1e-10 counts as 1e-12 on a vector of size 100, but as 1e-10 on one of
    // size 0.01.
    worst = std::max(worst, diff / std::max(size, 1.0));
  }
  return worst;
}

// The largest difference of each derivative relative to its largest size
// over all samples.
double WorstOverCurve(const std::vector<Result>& a, const std::vector<Result>& b) {
  double worst = 0;
  for (int r = 0; r < 4; ++r) {
    // Difference and size are collected over all samples before dividing, so they may come from
    // different parameters.
    double diff = 0, size = 1;
    for (size_t i = 0; i < a.size(); ++i)
      for (int q = 0; q < 3; ++q) {
        diff = std::max(diff, std::fabs(a[i][3 * r + q] - b[i][3 * r + q]));
        size = std::max(size, std::fabs(b[i][3 * r + q]));
      }
    worst = std::max(worst, diff / size);
  }
  return worst;
}

// 1000 parameters at least 2 % of a span away from the knots 0, 1/9, ..., 1.
std::vector<double> AwayFromKnots(int32_t spans) {
  std::vector<double> ts;
  for (int i = 0; i < 1000; ++i) {
    const double t = (i + 0.5) / 1000;
    // f is the position inside the span, from 0 to 1. For t = 0.1115 and 9 spans, t * spans is
    // 1.0035, so f is 0.0035 and the sample is dropped. The third derivative of a cubic spline can
    // jump at a knot, where the two sides could pick different spans.
    const double f = t * spans - std::floor(t * spans);
    if (f >= 0.02 && f <= 0.98) ts.push_back(t);
  }
  return ts;
}

class CurveOracle : public testing::Test {
 protected:
  // The reset before and after each test keeps the results independent of what the NURBS scratch
  // held and of the order in which the tests run.
  void SetUp() override { NurbCurveScratchReset(); }
  void TearDown() override { NurbCurveScratchReset(); }
};

TEST_F(CurveOracle, NurbsCurvesAgreeWithTheOutsideBSpline) {
  for (bool rational : {false, true}) {
    const auto c = f7test::WavyCubic(12, rational);
    const auto blob = f7test::NurbBlob(c);
    const auto outside = f7test::OccCurveOfNurbBlob(blob.data());
    double worst = 0;
    // Twelve points of order 4 make 12 - 4 + 1 = 9 spans, uniform over the parameter range 0 to 1.
    for (double t : AwayFromKnots(9)) {
      Result r;
      const int32_t order = 3;
      // The status starts at a value other than 0, so the assertion holds only if the evaluator
      // has written its success.
      int32_t status = 9;
      // The evaluator takes the data that follows the 21 header words, not the blob itself.
      CRV_EVAL_NURB(blob.data() + 21, &t, &order, r.data(), &status);
      ASSERT_EQ(status, 0);
      worst = std::max(worst, Worst(r, Oracle(outside, t)));
    }
    EXPECT_LT(worst, 1e-12) << rational;
  }
}

TEST_F(CurveOracle, SpanFormAgreesWithTheOutsideSourceInSinglePrecision) {
  for (bool rational : {false, true}) {
    const auto c = f7test::WavyCubic(12, rational);
    const auto outside = f7test::OccCurveOfNurbBlob(f7test::NurbBlob(c).data());
    const auto spans = f7test::NurbBlob(c, 1);
    ASSERT_EQ(spans[0], 116);
    std::vector<Result> ours, theirs;
    for (int i = 0; i < 1000; ++i) {
      // No filter is needed here, because these midpoints never hit a knot k/9 exactly. The
      // nearest ones include t = 0.4445, where t * 9 is 4.0005.
      const double t = (i + 0.5) / 1000;
      Result r;
      const int32_t order = 3;
      int32_t status = 9;
      CRV_EVAL_PW_RATIONAL(spans.data() + 21, &t, &order, r.data(), &status);
      ours.push_back(r);
      theirs.push_back(Oracle(outside, t));
    }
    // Single-precision coefficients: relative to each derivative's size over
    // the curve, since a derivative passing through 0 keeps its absolute error.
    EXPECT_LT(WorstOverCurve(ours, theirs), 1e-6) << rational;
  }
}

TEST(RationalBezierOracle, AgreesWithTheOutsideBezierCurve) {
  struct Case {
    std::vector<std::array<float, 4>> points;
  } cases[] = {{{{0, 0, 0, 1}, {1, 1, 0, 2}, {2, 0, 0, 1}}},
               {{{0, 0, 0, 1}, {1, 2, 1, 0.5f}, {3, 2, -1, 3}, {4, 0, 2, 1.5f}}}};
  for (const auto& c : cases) {
    // Order equal to the point count with one segment makes a single Bezier arc. Each point takes
    // d = 4 reals: x, y, z and the weight.
    const int32_t n = int32_t(c.points.size()), k = n, d = 4, s = 1, none = 0, company = 0;
    std::vector<float> breaks = {0, 1}, flat;
    TColgp_Array1OfPnt poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    for (int32_t i = 0; i < n; ++i) {
      flat.insert(flat.end(), c.points[i].begin(), c.points[i].end());
      // Open CASCADE's arrays are created with bounds 1 to n, hence i + 1. The coordinates are
      // passed as they stand, not multiplied by the weight, which goes into its own array.
      poles.SetValue(i + 1, gp_Pnt(c.points[i][0], c.points[i][1], c.points[i][2]));
      weights.SetValue(i + 1, c.points[i][3]);
    }
    Handle(Geom_BezierCurve) outside = new Geom_BezierCurve(poles, weights);
    const float start = 0, end = 1;
    std::vector<int32_t> blob(80);
    int32_t status = 9;
    GEO_BUILD_RATIONAL_BEZIER(&n, &k, &d, &s, breaks.data(), flat.data(), &none, nullptr, &start, &end, &company,
                              blob.data(), &status);
    ASSERT_EQ(status, 0);
    double worst = 0;
    for (int i = 0; i <= 100; ++i) {
      const double t = i / 100.0;
      Result r;
      const int32_t order = 3;
      CRV_EVAL_RATIONAL_BEZIER(blob.data() + 21, &t, &order, r.data(), &status);
      ASSERT_EQ(status, 0);
      worst = std::max(worst, Worst(r, Oracle(outside, t)));
    }
    EXPECT_LT(worst, 1e-12) << n;
  }
}

} // namespace
#endif
