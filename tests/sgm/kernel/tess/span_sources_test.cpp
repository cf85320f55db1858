// The span walk's curve source gives exactly what SgmEvalCurveFloat gives at
// request level 1, whatever the curve's range, orientation, placement and
// order, and in whatever order it is asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/curves/span_sources.h"
#include "sgm/kernel/tess/tess_blobs.h"

namespace {

// Stores the bits of x unchanged in an integer word; a plain conversion would cut 0.36 down to 0.
void SetReal(std::vector<int32_t>& blob, int32_t word, float x) { blob[size_t(word)] = std::bit_cast<int32_t>(x); }

// A rotation about an oblique axis with a translation, in the header's
// placement words.
void Place(std::vector<int32_t>& blob) {
  // Rows of four again: three rotation terms, then the translation (1.5, -2, 0.25) at indices 3, 7
  // and 11. They fill words 6 to 17 of the blob.
  const float m[12] = {0.36f, 0.48f, -0.8f, 1.5f, -0.8f, 0.6f, 0.0f, -2.0f, 0.48f, 0.64f, 0.6f, 0.25f};
  for (int32_t k = 0; k < 12; ++k) SetReal(blob, 6 + k, m[k]);
  blob[3] = 1;
}

// Each flag is a separate edit to the same base curve, so a failing variant points to the feature
// that broke. Order 4 keeps the knots the base curve comes with.
struct Variant {
  const char* what;
  bool rational, reversed, placed, window;
  int32_t order;
};

TEST(CurveSource, GivesWhatTheFloatEvaluatorGives) {
  const Variant variants[] = {
      {"plain", false, false, false, false, 4},     {"rational", true, false, false, false, 4},
      {"reversed", false, true, false, false, 4},   {"placed", false, false, true, false, 4},
      {"window", false, false, false, true, 4},     {"all at once", true, true, true, true, 4},
      {"order 2", false, false, false, false, 2},   {"order 5", false, true, true, true, 5},
      {"order 5 rational", true, false, true, false, 5},
      {"order 3", false, false, false, false, 3},   {"order 6", false, false, false, false, 6},
      {"order 7 rational", true, true, false, false, 7}, {"order 8", false, false, true, true, 8},
      {"order 8 rational", true, false, false, true, 8},
  };
  for (const Variant& v : variants) {
    f7test::NurbData d = f7test::WavyCubic(12, v.rational);
    if (v.order != 4) {
      d.k = v.order;
      d.knots.clear();
      const int32_t spans = d.n - d.k + 1;
      // Clamped uniform knots: the first k are 0, the last k equal the span count, and those
      // between rise by 1. With n = 12 and k = 3 there are 10 spans and 15 knots: 0 0 0 1 2 ... 9
      // 10 10 10.
      for (int32_t i = 0; i < d.n + d.k; ++i) d.knots.push_back(float(std::clamp(i - (d.k - 1), 0, spans)));
    }
    std::vector<int32_t> blob = f7test::NurbBlob(d);
    ASSERT_FALSE(blob.empty()) << v.what;
    if (v.reversed) blob[4] = 1;
    if (v.placed) Place(blob);
    if (v.window) {
      // Both ends are read before either is written, since each new end is worked out from the old
      // range. A range of 0 to 10 becomes 2.3 to 7.1, so the window need not start or end on a
      // knot.
      const float lo = std::bit_cast<float>(blob[18]), hi = std::bit_cast<float>(blob[19]);
      SetReal(blob, 18, lo + 0.23f * (hi - lo));
      SetReal(blob, 19, lo + 0.71f * (hi - lo));
    }
    // Built only after all edits to the blob, then kept for all 803 requests, so whatever it might
    // carry over from one parameter to the next is tested too.
    const tess::CurveSource source(blob.data());
    // Along the curve, then back and forth across its spans.
    for (int i = 0; i <= 802; ++i) {
      // The first 401 requests climb from 0 to 1 in steps of 1/400. After that i * 263 modulo 401
      // jumps about: i = 401, 402, 403 give 0, 263 and 125. As 401 is prime, the next 401 requests
      // meet each of the same parameters once more.
      const float t = float(i <= 400 ? i : (i * 263) % 401) / 400.0f;
      const int32_t level = 1;
      float r[12] = {}, p[3] = {}, q[3] = {}, uv[2];
      int32_t status = 0;
      SgmEvalCurveFloat(blob.data(), &t, &level, r, &status);
      // Only status 1 counts as a failure here; other values are let through.
      ASSERT_NE(status, 1) << v.what;
      ASSERT_TRUE(tess::CurveSource::eval(&source, t, p, q, uv)) << v.what;
      // The bytes are compared, so a difference in the last bit, or 0 against -0, fails. The
      // evaluator's result holds the point in r[0..2] and the first derivative in r[3..5].
      EXPECT_EQ(std::memcmp(p, r, sizeof p), 0) << v.what << " point at " << t;
      EXPECT_EQ(std::memcmp(q, r + 3, sizeof q), 0) << v.what << " derivative at " << t;
    }
  }
}

// Curves of other types go through the evaluator itself.
TEST(CurveSource, OtherCurvesAsEvaluated) {
  const float a[3] = {0, 0, 0}, b[3] = {2, 1, 0}, ta[3] = {1, 2, 0}, tb[3] = {3, -1, 1};
  const f7test::GeometryBlob cubic = f7test::HermiteCubic(a, b, ta, tb);
  const tess::CurveSource source(cubic.words.data());
  // Both ends and one parameter between them, again compared bit for bit.
  for (float t : {0.0f, 0.3f, 1.0f}) {
    const int32_t level = 1;
    float r[12] = {}, p[3], q[3], uv[2];
    int32_t status = 0;
    SgmEvalCurveFloat(cubic.words.data(), &t, &level, r, &status);
    ASSERT_TRUE(tess::CurveSource::eval(&source, t, p, q, uv));
    EXPECT_EQ(std::memcmp(p, r, sizeof p), 0) << t;
    EXPECT_EQ(std::memcmp(q, r + 3, sizeof q), 0) << t;
  }
}

} // namespace
