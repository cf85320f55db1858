// Rays cast at surfaces from coarse samples: hits, misses and reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

// Casts a ray at a single surface and keeps what comes back. The constructor turns the surface
// into 25 sample records of 7 floats and a box of 6, which Cast then passes to the hit search
// together with the surface. The start and direction are both input and output: after a hit they
// hold the hit point and the reflected direction. Outputs begin at -9, so a value that was never
// written can be recognised.
struct Ray {
  std::vector<int32_t> surface;
  std::vector<float> samples = std::vector<float>(175), boxes = std::vector<float>(6);
  std::vector<float> points = std::vector<float>(30, -9);
  float start[3], dir[3];
  float u = -9, v = -9;
  int32_t count = -9;
  explicit Ray(std::vector<int32_t> s) : surface(std::move(s)) {
    const int32_t one = 1;
    SRF_RAY_SAMPLES(&one, surface.data(), nullptr, samples.data(), boxes.data());
  }
  void Cast(std::initializer_list<float> from, std::initializer_list<float> towards, int32_t max) {
    std::copy(from.begin(), from.end(), start);
    std::copy(towards.begin(), towards.end(), dir);
    const int32_t one = 1, offset = 1;
    // The limit max counts the start point too, so 2 leaves room for the start and one hit.
    SRF_RAY_HIT(&one, surface.data(), &offset, start, dir, &max, samples.data(), boxes.data(), &count,
                points.data(), &u, &v);
  }
};

// The corners come with u fastest, so on this square u equals x, v equals y and z is 0.
std::vector<int32_t> UnitSquare() { return f7test::BilinearPatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}); }

TEST(SurfaceRaySamples, TableSamplesRadiiAndWidenedBox) {
  Ray r(UnitSquare());
  // Samples form a 5 by 5 table with v fastest, so the thirteenth, at word 7 * 12, is the centre.
  const float* s13 = &r.samples[7 * 12];
  EXPECT_FLOAT_EQ(s13[0], 0.5f);
  EXPECT_FLOAT_EQ(s13[1], 0.5f);
  EXPECT_NEAR(s13[5], 1, 1e-6f);
  EXPECT_NEAR(s13[6], 0.16f * std::sqrt(2.0f), 1e-6f);
  // Sample 2 is (0.01, 0.25): v runs fastest.
  EXPECT_NEAR(r.samples[7], 0.01f, 1e-6f);
  EXPECT_NEAR(r.samples[8], 0.25f, 1e-6f);
  // The samples span 0.01 to 0.99, and 2.5 percent of that 0.98 is added at each end: 0.01 -
  // 0.0245 = -0.0145. The flat z direction has no extent and gets no margin.
  EXPECT_NEAR(r.boxes[0], 0.01f - 0.025f * 0.98f, 1e-6f);
  EXPECT_NEAR(r.boxes[3], 0.99f + 0.025f * 0.98f, 1e-6f);
  EXPECT_EQ(r.boxes[2], 0);
}

TEST(SurfaceRayHit, StraightDownOntoTheUnitSquare) {
  Ray r(UnitSquare());
  r.Cast({0.5f, 0.5f, 1}, {0, 0, -1}, 2);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.points[0], 0.5f);
  EXPECT_EQ(r.points[2], 1);
  EXPECT_NEAR(r.points[3], 0.5f, 1e-5f);
  EXPECT_NEAR(r.points[4], 0.5f, 1e-5f);
  EXPECT_NEAR(r.points[5], 0, 1e-6f);
  EXPECT_NEAR(r.u, 0.5f, 1e-5f);
  EXPECT_NEAR(r.v, 0.5f, 1e-5f);
  EXPECT_NEAR(r.dir[2], 1, 1e-6f) << "reflected straight up";
  EXPECT_NEAR(r.start[2], 0, 1e-6f);
}

TEST(SurfaceRayHit, OffCentreSlantedHit) {
  Ray r(UnitSquare());
  const float k = 1 / std::sqrt(3.0f);
  // All components of the direction have equal size, so dropping 0.5 in z moves x and y by 0.5 as
  // well, to (0.6, 0.7).
  r.Cast({0.1f, 0.2f, 0.5f}, {k, k, -k}, 2);
  ASSERT_EQ(r.count, 2);
  EXPECT_NEAR(r.points[3], 0.6f, 1e-4f);
  EXPECT_NEAR(r.points[4], 0.7f, 1e-4f);
  EXPECT_NEAR(r.u, 0.6f, 1e-4f);
  EXPECT_NEAR(r.v, 0.7f, 1e-4f);
}

TEST(SurfaceRayHit, MissesKeepOnePoint) {
  struct Case {
    const char* name;
    std::initializer_list<float> from, dir;
  } cases[] = {
      {"parallel", {-1, 0.5f, 1}, {1, 0, 0}},
      {"pointing away", {0.5f, 0.5f, 1}, {0, 0, 1}},
      {"starting on the surface", {0.5f, 0.5f, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    // A new Ray for each case restores the -9 markers, which the check on the second point relies
    // on.
    Ray r(UnitSquare());
    r.Cast(c.from, c.dir, 2);
    EXPECT_EQ(r.count, 1) << c.name;
    EXPECT_EQ(r.points[3], -9) << c.name;
  }
}

TEST(SurfaceRayHit, AReflectedRayThatMissesEndsTheCast) {
  // Room for three points: the ray bounced off the plate hits nothing more.
  Ray r(UnitSquare());
  r.Cast({0.5f, 0.5f, 1}, {0, 0, -1}, 3);
  // The count stays below the limit of 3, and the failed second search leaves the reflected
  // direction in place.
  EXPECT_EQ(r.count, 2);
  EXPECT_NEAR(r.dir[2], 1, 1e-6f);
}

} // namespace
