// The span walk driven by sources of its own: trial steps, the drop test,
// capacity and the end processing; the breakpoint refinement of curves on
// tessellated surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "sgm/kernel/tess/curves/span_walk.h"

namespace {

using tess::SpanOutput;
using tess::SpanSource;

// A curve given by a function, recording every parameter it is asked for.
struct Recording {
  explicit Recording(std::function<void(float, float*, float*)> g) : f(std::move(g)) {}
  std::function<void(float, float*, float*)> f;
  // Mutable because eval reaches the recording through a const pointer. The default of failFrom
  // lies far beyond the parameters used here, so nothing fails unless a test lowers it.
  mutable std::vector<float> asked;
  mutable float failFrom = 1e30f;

  static bool eval(const void* c, float t, float* p, float* d, float* uv) {
    const auto* self = static_cast<const Recording*>(c);
    // Noted before the failure check, so a refused request is listed as well.
    self->asked.push_back(t);
    if (t >= self->failFrom) return false;
    self->f(t, p, d);
    uv[0] = t;
    uv[1] = 0;
    return true;
  }
  // Holds a pointer to this recording, which must outlive the source.
  SpanSource source() const { return {&Recording::eval, this}; }

  // The walk from t0, as the span entries start it.
  int32_t walk(float t0, float t1, float tol, int32_t maxcount, const SpanOutput& out) const {
    // The walk expects the start already evaluated. This call becomes asked[0], and its result is
    // not looked at, so t0 has to lie below failFrom.
    float p[3], d[3], uv[2];
    eval(this, t0, p, d, uv);
    return tess::SpanWalk(t0, t1, tol, source(), maxcount, out, p, d, uv);
  }
};

Recording Line() {
  return Recording([](float t, float* p, float* d) {
    p[0] = 2 * t, p[1] = t, p[2] = 0;
    d[0] = 2, d[1] = 1, d[2] = 0;
  });
}

// A quarter circle of radius 1 over [0, 1].
Recording Arc() {
  return Recording([](float t, float* p, float* d) {
    // The angle is a quarter turn times t, so the derivative by t carries the factor 1.5707963.
    // Leaving it out would give the walk a wrong speed.
    const float a = 1.5707963f * t;
    p[0] = std::cos(a), p[1] = std::sin(a), p[2] = 0;
    d[0] = -1.5707963f * std::sin(a), d[1] = 1.5707963f * std::cos(a), d[2] = 0;
  });
}

// The plane cubic (t, t^3 - t, 0) over [0, 1] scaled to size 3.
Recording Cubic() {
  return Recording([](float t, float* p, float* d) {
    // The third coordinate is t itself, so the curve lies in the plane x = 3z and is still a plane
    // cubic.
    p[0] = 3 * t, p[1] = 3 * (t * t * t - t), p[2] = t;
    d[0] = 3, d[1] = 3 * (3 * t * t - 1), d[2] = 1;
  });
}

TEST(SpanWalk, FirstTrialIsHalvedStepOrTheSpanEnd) {
  struct Case {
    float t1, first;
  } cases[] = {{0.3f, 0.17f}, {0.1f, 0.1f}};
  // Line and tolerance are the same in both cases. The span of 0.1 is shorter than the trial step
  // of 0.17, so its end is tried instead.
  for (const Case& c : cases) {
    const Recording r = Line();
    std::vector<float> params(100);
    r.walk(0.0f, c.t1, 0.02f, 100, {.params = params.data()});
    // After the start and the derivative look-up just inside it.
    ASSERT_GE(r.asked.size(), 3u);
    EXPECT_NEAR(r.asked[1], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.asked[2], c.first) << c.t1;
  }
}

TEST(SpanWalk, StraightLineGivesItsTwoEnds) {
  const Recording r = Line();
  std::vector<float> pts(300), params(100);
  const int32_t n = r.walk(0.0f, 1.0f, 0.01f, 100, {.points = pts.data(), .params = params.data()});
  // Whatever the walk tries in between lies on the chord and is dropped.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(params[0], 0.0f);
  EXPECT_EQ(params[1], 1.0f);
  EXPECT_FLOAT_EQ(pts[3], 2.0f);
}

TEST(SpanWalk, EqualEndsGiveTwoEqualPoints) {
  const Recording r = Arc();
  std::vector<float> pts(30, -7.0f);
  // A span of no length still gives a start and an end. The -7 after them shows that no third
  // point is written.
  EXPECT_EQ(r.walk(0.4f, 0.4f, 0.01f, 10, {.points = pts.data()}), 2);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(pts[k], pts[3 + k]);
  EXPECT_EQ(pts[6], -7.0f);
}

TEST(SpanWalk, ChordsStayWithinTheTolerance) {
  for (float tol : {0.02f, 0.005f, 0.001f}) {
    const Recording r = Cubic();
    std::vector<float> pts(3 * 2000), params(2000);
    const int32_t n = r.walk(0.0f, 1.0f, tol, 2000, {.points = pts.data(), .params = params.data()});
    ASSERT_GT(n, 3);
    EXPECT_EQ(params[n - 1], 1.0f);
    float worst = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
      // The curve's largest distance from the chord, sampled finely.
      const float* a = &pts[3 * i];
      const float* b = &pts[3 * i + 3];
      const float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const float L2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
      // Takes 49 parameters strictly between the two ends, where the distance from the chord is
      // not zero by construction.
      for (int k = 1; k < 50; ++k) {
        const float t = params[i] + (params[i + 1] - params[i]) * k / 50.0f;
        float p[3], d[3];
        r.f(t, p, d);
        const float f[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
        // s is the foot of the point on the chord as a fraction of its length, and g is what
        // remains at right angles to it. With e = (2, 0, 0) and f = (1, 0.5, 0), s is 0.5 and g is
        // (0, 0.5, 0), a distance of 0.5.
        const float s = (f[0] * e[0] + f[1] * e[1] + f[2] * e[2]) / L2;
        const float g[3] = {f[0] - s * e[0], f[1] - s * e[1], f[2] - s * e[2]};
        worst = std::max(worst, std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]));
      }
    }
    EXPECT_LE(worst, tol) << tol;
    // The lower bound catches a walk that meets the tolerance merely by making all its steps far
    // too short.
    EXPECT_GE(worst, 0.5f * tol) << "no wasted points at " << tol;
  }
}

// Thirty turns of the unit circle at 1e-4 take more than 5000 points: the
// walk still ends at t1 with every chord's sagitta within the tolerance.
TEST(SpanWalk, LongSpanRunsToItsEndWithinTheTolerance) {
  constexpr float kTurns = 188.49556f; // 30 turns in radians
  const Recording r([](float t, float* p, float* d) {
    const float a = kTurns * t;
    p[0] = std::cos(a), p[1] = std::sin(a), p[2] = 0;
    d[0] = -kTurns * std::sin(a), d[1] = kTurns * std::cos(a), d[2] = 0;
  });
  const float tol = 1e-4f;
  std::vector<float> params(20000);
  const int32_t n = r.walk(0.0f, 1.0f, tol, 20000, {.params = params.data()});
  // A chord of angle w has the sagitta 1 - cos(w / 2), which reaches 1e-4 at about w = 0.0283. The
  // 188.5 radians therefore need some 6700 chords, above 5000 and well below the room of 20000.
  ASSERT_GT(n, 5000);
  ASSERT_LT(n, 20000);
  EXPECT_EQ(params[n - 1], 1.0f);
  // Worked out in double because the sagitta is the small difference of two numbers near 1; in
  // float only about three digits of 1e-4 would be left.
  double worst = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    worst = std::max(worst, 1 - std::cos(0.5 * double(kTurns) * (double(params[i + 1]) - params[i])));
  EXPECT_LE(worst, tol);
}

TEST(SpanWalk, NegativeToleranceDropsNothing) {
  const Recording r = Line();
  std::vector<float> params(200);
  // The same line keeps two points at a tolerance of 0.01. Its distance from the chord is about 0,
  // which is not within -0.01, so the points between the ends stay.
  EXPECT_GT(r.walk(0.0f, 1.0f, -0.01f, 200, {.params = params.data()}), 2);
}

TEST(SpanWalk, FullOutputStopsShortOfTheEnd) {
  const Recording r = Arc();
  // One element more than the capacity passed below, so that a write past the end shows up as a
  // changed -1.
  std::vector<float> params(3, -1.0f);
  EXPECT_EQ(r.walk(0.0f, 1.0f, 0.0001f, 2, {.params = params.data()}), 2);
  // When the room runs out the last slot keeps the point reached so far; t1 is not forced into it.
  EXPECT_LT(params[1], 1.0f);
  EXPECT_EQ(params[2], -1.0f);
}

TEST(SpanWalk, FailedEvaluationEndsTheWalkWithWhatWasWritten) {
  Recording r = Arc();
  // Requests from 0.5 on are refused, so the count returned covers only points before it and t1 is
  // not added.
  r.failFrom = 0.5f;
  std::vector<float> params(200);
  const int32_t n = r.walk(0.0f, 1.0f, 0.001f, 200, {.params = params.data()});
  ASSERT_GE(n, 2);
  EXPECT_LT(params[n - 1], 0.5f);
}

TEST(SpanFinish, MergesTheLastTwoWhenTooClose) {
  // The last two parameters are 0.0005 apart. The merge keeps the end itself, so 1 replaces 0.9995
  // and the count falls from 5 to 4.
  std::vector<float> params = {0.0f, 0.3f, 0.6f, 0.9995f, 1.0f};
  EXPECT_EQ(tess::SpanFinish(5, 100, {.params = params.data()}), 4);
  EXPECT_EQ(params[3], 1.0f);
  // The same for points: the last two are 0.00005 apart, and the true end point takes the place of
  // the one before it.
  std::vector<float> pts = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 3.00005f, 0, 0};
  EXPECT_EQ(tess::SpanFinish(5, 100, {.points = pts.data()}), 4);
  EXPECT_EQ(pts[9], 3.00005f);
  // Count and capacity are both 5 here, and in that case no merge takes place.
  EXPECT_EQ(tess::SpanFinish(5, 5, {.points = pts.data()}), 5) << "a full output keeps its points";
  // A single point makes no chord, so the count becomes 0.
  EXPECT_EQ(tess::SpanFinish(1, 5, {.points = pts.data()}), 0);
}

// The refinement from breakpoints: a straight uv polyline keeps only its
// ends; a curved one gets points until every chord is within tol.
TEST(SpanFromBreakpoints, StraightBreakpointsAreDropped) {
  const Recording r = Line();
  // Five breakpoints bound four intervals, and the call is given the number of intervals, 4, not
  // the number of values.
  const std::vector<float> breaks = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  std::vector<float> params(50);
  const int32_t n =
      tess::SpanFromBreakpoints(0.0f, 1.0f, 0.01f, r.source(), 50, {.params = params.data()}, 4, breaks.data(), 0, 1, 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(params[0], 0.0f);
  EXPECT_EQ(params[1], 1.0f);
}

TEST(SpanFromBreakpoints, CurvedSpanIsRefinedWithinItsWindow) {
  const Recording r = Arc();
  // The window from 0.2 to 0.9 cuts through both intervals, so only 0.5 lies inside it and the
  // output has to begin and end at the window's ends, not at 0 and 1.
  const std::vector<float> breaks = {0.0f, 0.5f, 1.0f};
  std::vector<float> pts(3 * 200), params(200);
  const int32_t n = tess::SpanFromBreakpoints(0.2f, 0.9f, 0.001f, r.source(), 200,
                                              {.points = pts.data(), .params = params.data()}, 2, breaks.data(), 0,
                                              1, 0);
  ASSERT_GT(n, 5);
  EXPECT_EQ(params[0], 0.2f);
  EXPECT_EQ(params[n - 1], 0.9f);
  for (int32_t i = 0; i + 1 < n; ++i) {
    // Inserted points have to end up in order between their neighbours, without duplicates.
    ASSERT_LT(params[i], params[i + 1]);
    // The sagitta of a chord of the unit circle.
    const float half = 1.5707963f * (params[i + 1] - params[i]) / 2;
    // The bound is half as large again as the tolerance of 0.001 given to the call.
    EXPECT_LE(1 - std::cos(half), 0.0015f) << i;
  }
}

TEST(SpanFromBreakpoints, InsertionStopsAtTheCapacity) {
  // At 1e-6 the arc would need more than 500 chords, so the refinement is sure to meet the
  // capacity of 5. The sixth element must keep its -1.
  const Recording r = Arc();
  const std::vector<float> breaks = {0.0f, 1.0f};
  std::vector<float> params(6, -1.0f);
  EXPECT_EQ(tess::SpanFromBreakpoints(0.0f, 1.0f, 1e-6f, r.source(), 5, {.params = params.data()}, 1,
                                      breaks.data(), 0, 1, 0),
            5);
  EXPECT_EQ(params[5], -1.0f);
}

} // namespace
