// Parameters at fractions of a curve's length and back, directly and for
// stored curves by label.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/db/sgm_store.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

constexpr float kTol = 0.005f; // no database: the default tolerance

// The blob with its cached length cleared (-1), as the builders leave it.
GeometryBlob Uncached(GeometryBlob b) {
  b.SetFloat(20, -1);
  return b;
}
GeometryBlob Line(f7test::Vec3 a, f7test::Vec3 b) { return Uncached(f7test::StraightCubic(a, b)); }

// The line from (0, 0, 0) to (3, 0, 0) with x = 1.5 (t + t^2), speeding up:
// the length fraction at t is (t + t^2) / 2.
GeometryBlob Accelerating() { return Uncached(GeometryBlob::Curve(111, {0, 0.5f, 1.5f, 3, 0, 0, 0, 0, 0, 0, 0, 0})); }
// In Bezier form the x values 0, 0.5, 1.5, 3 expand to 1.5 (t + t^2). x only grows on [0, 1], so
// the length up to t is x(t), and dividing by the full 3 gives the fraction: t = 0.5 gives 1.125 /
// 3 = 0.375.
float FractionAt(float t) { return (t + t * t) / 2; }
std::vector<float> FractionsAt(const std::vector<float>& t) {
  std::vector<float> f;
  for (float x : t) f.push_back(FractionAt(x));
  return f;
}

// Turns length fractions into parameters. The curve comes by value, so anything the call writes
// into the blob ends with this copy. The outputs start at -7, outside [0, 1], so an entry left
// unwritten fails the callers' comparisons.
std::vector<float> ArcParamsA(GeometryBlob curve, const std::vector<float>& in, int32_t* status) {
  std::vector<float> out(in.size(), -7);
  const int32_t n = static_cast<int32_t>(in.size());
  CRV_ARC_PARAMS_A(curve.words.data(), &n, in.data(), out.data(), status);
  return out;
}

// The opposite direction with the same setup: parameters in, length fractions out.
std::vector<float> ArcParamsB(GeometryBlob curve, const std::vector<float>& in, int32_t* status) {
  std::vector<float> out(in.size(), -7);
  const int32_t n = static_cast<int32_t>(in.size());
  CRV_ARC_PARAMS_B(curve.words.data(), &n, in.data(), out.data(), status);
  return out;
}

TEST(ArcParams, UniformLineMapsFractionsToThemselves) {
  const auto line = Line({0, 0, 0}, {3, 4, 0});
  const std::vector<float> in = {0, 0.1f, 0.25f, 0.5f, 0.5f, 0.9f, 1};
  int32_t status = -1;
  const auto a = ArcParamsA(line, in, &status);
  ASSERT_EQ(status, 0);
  // eps = tol / n along a line of length 5.
  const float eps = kTol / static_cast<float>(in.size()) / 5;
  // With seven inputs eps is 0.005 / 7 / 5, about 1.4e-4. An error in length becomes an error in
  // parameter when divided by the speed, which is 5 all along this line.
  for (size_t j = 0; j < in.size(); ++j) EXPECT_NEAR(a[j], in[j], eps) << j;
  EXPECT_EQ(a.front(), 0);
  EXPECT_EQ(a.back(), 1);
  EXPECT_EQ(a[4], a[3]); // the repeated fraction repeats its result
  status = -1;
  const auto b = ArcParamsB(line, in, &status);
  ASSERT_EQ(status, 0);
  for (size_t j = 0; j < in.size(); ++j) EXPECT_NEAR(b[j], in[j], 1e-6f) << j;
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 1);
  EXPECT_EQ(b[4], b[3]);
}

TEST(ArcParams, NonUniformLineBothWays) {
  const std::vector<float> t = {0.2f, 0.35f, 0.5f, 0.8f};
  const auto f = FractionsAt(t);
  int32_t status = -1;
  // The expected fractions are 0.12, 0.23625, 0.375 and 0.72. Treating the speed as constant would
  // hand back the parameters themselves and fail.
  const auto fractions = ArcParamsB(Accelerating(), t, &status);
  ASSERT_EQ(status, 0);
  for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(fractions[j], f[j], 1e-5f) << j;
  status = -1;
  // The speed is lowest at t = 0.2, where it is 2.1, so the error there may reach 0.005 / 4 / 2.1,
  // about 6e-4, which is still inside the 1e-3 allowed below.
  const auto params = ArcParamsA(Accelerating(), f, &status);
  ASSERT_EQ(status, 0);
  // The residual bound kTol / n in length over the speed 1.5 (1 + 2t).
  for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(params[j], t[j], 1e-3f) << j;
}

TEST(ArcParams, FallingInputsAreHandledToo) {
  const std::vector<float> t = {0.8f, 0.5f, 0.2f};
  const auto f = FractionsAt(t);
  int32_t status = -1;
  const auto params = ArcParamsA(Accelerating(), f, &status);
  ASSERT_EQ(status, 0);
  for (size_t j = 0; j < t.size(); ++j) EXPECT_NEAR(params[j], t[j], 1e-3f) << j;
  // After an end value the search starts from the segment at that end.
  const std::vector<float> ends = {1, FractionAt(0.3f), 0, FractionAt(0.7f)};
  // The inputs 1, 0.195, 0, 0.595 put an inner value after each end, so the search has to move
  // down from 1 and then up from 0.
  const auto again = ArcParamsA(Accelerating(), ends, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(again[1], 0.3f, 1e-3f);
  EXPECT_NEAR(again[3], 0.7f, 1e-3f);
  const auto back = ArcParamsB(Accelerating(), {1, 0.3f, 0, 0.7f}, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(back[1], FractionAt(0.3f), 1e-5f);
  EXPECT_NEAR(back[3], FractionAt(0.7f), 1e-5f);
}

TEST(ArcParams, ShortCurvesAndFailures) {
  // Shorter than the tolerance: the inputs come back.
  const auto tiny = Line({0, 0, 0}, {0.001f, 0, 0});
  int32_t status = -1;
  EXPECT_EQ(ArcParamsA(tiny, {0.3f, 0.6f}, &status), (std::vector<float>{0.3f, 0.6f}));
  EXPECT_EQ(status, 0);
  status = -1;
  EXPECT_EQ(ArcParamsB(tiny, {0.3f, 0.6f}, &status), (std::vector<float>{0.3f, 0.6f}));
  EXPECT_EQ(status, 0);
  // No work array.
  for (int entry = 0; entry < 2; ++entry) {
    status = -1;
    // The refused request must surface as status 1. Setting the count back to 0 after the call
    // keeps an unused refusal from reaching later tests.
    MemWordPoolRefuseNext(1);
    entry == 0 ? ArcParamsA(Accelerating(), {0.5f}, &status) : ArcParamsB(Accelerating(), {0.5f}, &status);
    MemWordPoolRefuseNext(0);
    EXPECT_EQ(status, 1) << entry;
  }
}

TEST(ChordLength, PolygonThroughEqualSteps) {
  // On a line the polygon is the chord.
  const auto line = Line({0, 0, 0}, {3, 4, 0});
  const float t0 = 0.25f, t1 = 0.75f;
  std::vector<float> result = {-1, -1, -1};
  const int32_t n = 4, k = 3;
  CRV_CHORD_LENGTH_UNIFORM(line.data(), nullptr, &n, &k, &t0, &t1, result.data());
  // Half the parameter range of a uniform line of length 5 is 2.5 for any number of steps. The
  // other two of the k = 3 results must be overwritten with 0.
  EXPECT_NEAR(result[0], 2.5f, 1e-5f);
  EXPECT_EQ(result[1], 0);
  EXPECT_EQ(result[2], 0);
  // A bent curve: the polygon grows towards the length with n.
  const auto bent = Uncached(GeometryBlob::Curve(111, {0, 1, 2, 3, 0, 2, 2, 0, 0, 0, 0, 0}));
  float coarse = 0, fine = 0;
  const int32_t one = 1, two = 2, many = 64, zero = 0;
  const float a = 0, b = 1;
  CRV_CHORD_LENGTH_UNIFORM(bent.data(), nullptr, &two, &one, &a, &b, &coarse);
  // The 64 steps also pass through the midpoint (1.5, 1.5) used by the two steps, so by the
  // triangle inequality the finer polygon cannot be shorter. The two chords alone add up to about
  // 4.24.
  CRV_CHORD_LENGTH_UNIFORM(bent.data(), nullptr, &many, &one, &a, &b, &fine);
  EXPECT_LT(coarse, fine);
  float none = -1;
  CRV_CHORD_LENGTH_UNIFORM(bent.data(), nullptr, &zero, &one, &a, &b, &none);
  EXPECT_EQ(none, 0);
}

class ArcParamsById : public SgmStore {};

TEST_F(ArcParamsById, LengthsAndParametersOfAStoredCurve) {
  const int32_t id = curve(21, {});
  setBlob(2, id, Accelerating().words);
  const int32_t label = 21, n = 3;
  // The entries by label work in lengths, not fractions: 1.5 is half of the full length 3.
  const float lengths[3] = {0, 1.5f, 3};
  float params[3] = {-7, -7, -7};
  int32_t status = -1;
  CRV_ARC_PARAMS_A_BY_ID(&label, &n, lengths, params, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(params[0], 0);
  EXPECT_NEAR(params[1], (std::sqrt(5.0f) - 1) / 2, 1e-3f); // (t + t^2) / 2 = 1 / 2
  EXPECT_NEAR(params[2], 1, 1e-5f);
  const float at[3] = {0.2f, 0.5f, 1};
  float out[3] = {-7, -7, -7};
  status = -1;
  CRV_ARC_PARAMS_BY_ID(&label, &n, at, out, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(out[0], 3 * FractionAt(0.2f), 1e-4f);
  EXPECT_NEAR(out[1], 3 * FractionAt(0.5f), 1e-4f);
  EXPECT_NEAR(out[2], 3, 1e-4f);
}

TEST_F(ArcParamsById, BadRequests) {
  const int32_t id = curve(21, {});
  setBlob(2, id, Accelerating().words);
  const int32_t tinyId = curve(22, {});
  setBlob(2, tinyId, Line({0, 0, 0}, {1e-7f, 0, 0}).words);
  const float in[1] = {0.5f};
  float out[1] = {-7};
  struct Case {
    int32_t label, n;
    bool one;
  };
  // No inputs and a curve of length 1e-7 must give exactly status 1; for the label 99, which was
  // never stored, any nonzero status will do.
  for (const Case& c : {Case{21, 0, true}, Case{22, 1, true}, Case{99, 1, false}}) {
    for (int entry = 0; entry < 2; ++entry) {
      int32_t status = 0;
      if (entry == 0) {
        CRV_ARC_PARAMS_A_BY_ID(&c.label, &c.n, in, out, &status);
      } else {
        CRV_ARC_PARAMS_BY_ID(&c.label, &c.n, in, out, &status);
      }
      if (c.one) {
        EXPECT_EQ(status, 1) << c.label << " " << entry;
      } else {
        EXPECT_NE(status, 0) << c.label << " " << entry;
      }
    }
  }
  // All six calls share this output, so one write by any of them would show here.
  EXPECT_EQ(out[0], -7);
}

} // namespace
