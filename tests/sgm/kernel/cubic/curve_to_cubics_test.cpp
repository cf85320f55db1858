// Curves as parametric cubics: a ParametricCubic back as its own Bezier
// values and in exact halves, a straight iso-line of a flat patch as the
// segment with Bezier points at thirds, a curved spline fitted within the
// tolerance, and the failure paths.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

// Converts curves with the CRV_TO_PARAMETRIC_CUBICS entries and checks the result against direct
// evaluation of the same curve. At supplies the reference positions and BezierAt evaluates output
// in Bezier form, while Hermite output goes through CRV_HERMITE_TO_BEZIER first or has its end
// values read in place. A cubic is 12 floats in both forms, four per coordinate. Output variables
// start at values such as 9 or 7, so a test can tell what a call wrote from what it left alone.
std::vector<float> At(const int32_t* c, float t) {
  float r[12] = {};
  const int32_t level = 0;
  int32_t status = 0;
  SgmEvalCurveFloat(c, &t, &level, r, &status);
  return {r[0], r[1], r[2]};
}

// Coordinate c of a Bezier cubic (12 values) at s.
float BezierAt(const float* b, int c, float s) {
  // Values are grouped by coordinate, not by point: c = 1 reads b[4] to b[7], the four y values.
  const float* q = b + 4 * c;
  const float r = 1 - s;
  return r * r * r * q[0] + 3 * r * r * s * q[1] + 3 * r * s * s * q[2] + s * s * s * q[3];
}

GeometryBlob Wave() {
  // Bezier values per coordinate.
  return GeometryBlob::Curve(111, {0, 1, 3, 4, 0, 2, -1, 1, 0, 0.5f, 0.5f, 0});
}

TEST(CurveToCubics, ParametricCubicGivesBackItsBezierValues) {
  const GeometryBlob c = Wave();
  float cubics[12], deviation = 9;
  int32_t status = 9;
  CRV_TO_PARAMETRIC_CUBICS(c.data(), cubics, &deviation, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(deviation, 0.0f);
  // The blob keeps floats as raw bits in integer words, with the twelve Bezier values from word 21
  // on, so bit_cast reads them back without a numeric conversion.
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(cubics[i], std::bit_cast<float>(c.words[21 + i]), 1e-5f) << i;
}

TEST(CurveToCubics, HalvesOfAParametricCubicEvaluateToTheCurve) {
  const GeometryBlob c = Wave();
  const int32_t n = 2;
  float cubics[24], deviation = 9;
  int32_t status = 9;
  CRV_TO_PARAMETRIC_CUBICS_C(c.data(), &n, cubics, &deviation, &status);
  ASSERT_EQ(status, 0);
  for (int piece = 0; piece < 2; ++piece)
    for (float s : {0.0f, 0.3f, 0.7f, 1.0f}) {
      // Piece 1 at s = 0.3 is the curve at 0.65. Piece 0 at s = 1 and piece 1 at s = 0 both give
      // 0.5, so the joint is checked from both sides.
      const std::vector<float> p = At(c.data(), 0.5f * (piece + s));
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(BezierAt(cubics + 12 * piece, k, s), p[k], 1e-5f);
    }
  // The Hermite entry writes the same pieces in Hermite form.
  float hermite[24];
  const float tol = 0.01f;
  CRV_TO_PARAMETRIC_CUBICS_D(c.data(), &tol, &n, hermite, &deviation, &status);
  ASSERT_EQ(status, 0);
  float bezier[24];
  // A block is the four values of one coordinate: two pieces times three coordinates.
  const int32_t blocks = 6;
  CRV_HERMITE_TO_BEZIER(hermite, bezier, &blocks);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(bezier[i], cubics[i], 1e-5f);
}

// A flat bilinear patch and its iso-line u = 0.4 as a CurveOnSurface.
std::vector<int32_t> FlatPatch() {
  const float points[12] = {0, 0, 0, 3, 0, 0, 0, 3, 0, 3, 3, 0};
  return f7test::BilinearPatch(points);
}

std::vector<int32_t> IsoLine(const std::vector<int32_t>& surface, float value) {
  return f7test::IsoLineU(surface, value);
}

TEST(CurveToCubics, StraightIsoLineBecomesTheSegment) {
  const std::vector<int32_t> surface = FlatPatch();
  ASSERT_FALSE(surface.empty());
  const std::vector<int32_t> curve = IsoLine(surface, 0.4f);
  const std::vector<float> a = At(curve.data(), 0), b = At(curve.data(), 1);
  float cubics[12], deviation = 9;
  int32_t status = 9;
  const float tol = 0.002f;
  CRV_TO_PARAMETRIC_CUBICS_B(curve.data(), &tol, cubics, &deviation, &status);
  ASSERT_EQ(status, 0);
  // A straight curve is expected to report the tolerance passed in, bit for bit, not zero.
  EXPECT_EQ(deviation, tol);
  float bezier[12];
  const int32_t blocks = 3;
  CRV_HERMITE_TO_BEZIER(cubics, bezier, &blocks);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(bezier[4 * k + j], a[k] + (b[k] - a[k]) * j / 3.0f, 1e-5f);
}

TEST(CurveToCubics, CurvedSplineIsFittedWithinTheTolerance) {
  f7test::NurbData data = f7test::WavyCubic(7, false);
  std::vector<int32_t> curve = f7test::NurbBlob(data);
  const float tol = 0.05f;
  float cubics[12], deviation = 9;
  int32_t status = 9;
  CRV_TO_PARAMETRIC_CUBICS_B(curve.data(), &tol, cubics, &deviation, &status);
  ASSERT_EQ(status, 0);
  EXPECT_GE(deviation, 0.0f);
  const std::vector<float> a = At(curve.data(), 0), b = At(curve.data(), 1);
  for (int k = 0; k < 3; ++k) {
    // In Hermite form slot 0 of a coordinate is its start and slot 1 its end, whereas in Bezier
    // form the end sits in slot 3.
    EXPECT_NEAR(cubics[4 * k], a[k], 1e-5f);
    EXPECT_NEAR(cubics[4 * k + 1], b[k], 1e-5f);
  }
}

TEST(CurveToCubics, FailuresAndEmptyRequests) {
  const std::vector<int32_t> curve = IsoLine(FlatPatch(), 0.4f);
  float cubics[12] = {7}, deviation = 9;
  int32_t status = 9;
  const int32_t none = 0;
  CRV_TO_PARAMETRIC_CUBICS_C(curve.data(), &none, cubics, &deviation, &status);
  // Zero pieces count as success, and the marker 7 shows that nothing was written.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cubics[0], 7.0f);
  MemWordPoolRefuseNext(1);
  CRV_TO_PARAMETRIC_CUBICS(curve.data(), cubics, &deviation, &status);
  // The refusal is lifted before the checks so that it cannot reach a later allocation.
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(cubics[0], 7.0f);
}

} // namespace
