// The samples whose discs a ray meets, nearest along the ray first.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using V3 = std::array<float, 3>;

// Groups of 25 samples with their boxes; samples not placed lie far off.
struct Samples {
  std::vector<float> records, boxes;

  explicit Samples(int groups) : records(7 * 25 * groups), boxes(6 * groups) {
    for (int j = 0; j < 25 * groups; ++j) set(j + 1, {1000.0f + j, 1000, 0}, {0, 0, 1}, 0.1f);
  }
  void set(int number, V3 p, V3 n, float size) {
    float* r = records.data() + 7 * (number - 1);
    for (int c = 0; c < 3; ++c) r[c] = p[c], r[3 + c] = n[c];
    r[6] = size;
  }
  // Each group's box of its points.
  Samples& boxed() {
    for (size_t g = 0; g < boxes.size() / 6; ++g) {
      float* b = boxes.data() + 6 * g;
      for (int c = 0; c < 3; ++c) b[c] = 1e30f, b[3 + c] = -1e30f;
      for (int j = 0; j < 25; ++j) {
        const float* p = records.data() + 7 * (25 * g + j);
        for (int c = 0; c < 3; ++c) b[c] = std::min(b[c], p[c]), b[3 + c] = std::max(b[3 + c], p[c]);
      }
    }
    return *this;
  }
  std::vector<int32_t> nearest(V3 o, V3 d, int32_t k, int32_t boxFlag = 0, int32_t total = -1) const {
    if (total < 0) total = static_cast<int32_t>(records.size() / 7);
    std::vector<int32_t> result(k, -1);
    PT_SET_NEAREST(o.data(), d.data(), &total, records.data(), boxes.data(), &k, result.data(), &boxFlag);
    return result;
  }
};

// A 5 x 5 grid of samples at integer (x, y) in z = 0, number 5 y + x + 1.
Samples Grid(float size = 0.1f) {
  Samples s(1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) s.set(5 * y + x + 1, {float(x), float(y), 0}, {0, 0, 1}, size);
  return s.boxed();
}

TEST(RayNearestSamples, PerpendicularRayThroughASample) {
  const auto grid = Grid();
  EXPECT_EQ(grid.nearest({2, 3, 5}, {0, 0, -1}, 2), (std::vector<int32_t>{18, 0}));
  // k = 1 works.
  EXPECT_EQ(grid.nearest({2, 3, 5}, {0, 0, -1}, 1), (std::vector<int32_t>{18}));
}

TEST(RayNearestSamples, NearerAlongTheRayFirst) {
  Samples s(2);
  s.set(3, {0, 0, 0}, {0, 0, 1}, 0.1f);
  s.set(30, {0, 0, 2}, {0, 0, 1}, 0.1f);
  s.set(40, {0.05f, 0, -1}, {0, 0, 1}, 0.1f);
  s.boxed();
  EXPECT_EQ(s.nearest({0, 0, 5}, {0, 0, -1}, 3), (std::vector<int32_t>{30, 3, 40}));
  // Only the k nearest stay; keys at t <= -0.4 behind the origin are not hits.
  EXPECT_EQ(s.nearest({0, 0, 5}, {0, 0, -1}, 2), (std::vector<int32_t>{30, 3}));
  EXPECT_EQ(s.nearest({0, 0, 1}, {0, 0, -1}, 2), (std::vector<int32_t>{3, 40}));
  // Equal keys: the later sample first.
  Samples twins(1);
  twins.set(4, {0, 0, 0}, {0, 0, 1}, 0.1f);
  twins.set(9, {0.01f, 0, 0}, {0, 0, 1}, 0.1f);
  twins.boxed();
  EXPECT_EQ(twins.nearest({0, 0, 5}, {0, 0, -1}, 2), (std::vector<int32_t>{9, 4}));
}

TEST(RayNearestSamples, RayWithinASamplePlane) {
  Samples s(1);
  s.set(7, {0, 0, 0}, {0, 0, 1}, 1);
  s.boxed();
  // Passes within 0.1 s of the point: key c along the ray.
  EXPECT_EQ(s.nearest({-5, 0.05f, 0}, {1, 0, 0}, 1), (std::vector<int32_t>{7}));
  // Farther off, or with the point behind: not inserted.
  EXPECT_EQ(s.nearest({-5, 0.2f, 0}, {1, 0, 0}, 2)[0], 0);
  EXPECT_EQ(s.nearest({5, 0.05f, 0}, {1, 0, 0}, 2)[0], 0);
}

TEST(RayNearestSamples, MissKeepsTheNearestPlaneHitLast) {
  const auto grid = Grid();
  // Through (0.4, 0.3): nearest to sample 1 at the origin.
  EXPECT_EQ(grid.nearest({0.4f, 0.3f, 5}, {0, 0, -1}, 3), (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(grid.nearest({3.3f, 1.2f, 5}, {0, 0, -1}, 1), (std::vector<int32_t>{9}));
}

TEST(RayNearestSamples, BoxesAndShortListsContributeNothing) {
  const auto grid = Grid();
  // The line misses the box [0, 4] x [0, 4] x [0, 0]: not even a plane hit
  // counts, unless the box test is off.
  EXPECT_EQ(grid.nearest({6, 2, 5}, {0, 0, -1}, 2), (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(grid.nearest({6, 2, 5}, {0, 0, -1}, 2, 1), (std::vector<int32_t>{0, 15}));
  // Fewer than 25 samples make no group.
  EXPECT_EQ(grid.nearest({2, 3, 5}, {0, 0, -1}, 2, 0, 24), (std::vector<int32_t>{0, 0}));
}

} // namespace
