// The projection of a point onto a surface along a direction.
#include <gtest/gtest.h>

#include <cmath>

#include "sgm/kernel/typeeval/classify/classify_blobs.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"

namespace {

using f7test::GeometryBlob;

TEST(ProjectAlong, TheRayMeetsTheSquareAhead) {
  const GeometryBlob square = f7test::SquarePatch();
  const struct {
    float p[3], d[3];
    int32_t status;
    float u, v;
  } cases[] = {
      {{0.3f, 0.4f, 1}, {0, 0, -1}, 0, 0.3f, 0.4f},
      {{0.3f, 0.4f, 1}, {0, 0, -5}, 0, 0.3f, 0.4f},         // any length
      {{0.1f, 0.2f, 2}, {0.2f, 0.3f, -1}, 0, 0.5f, 0.8f},   // slanted
      {{0.3f, 0.4f, 0}, {0, 0, 1}, 0, 0.3f, 0.4f},          // on the surface: t = 0
      {{1, 1, -1}, {0, 0, 1}, 0, 1, 1},                    // the corner
      {{0.3f, 0.4f, 1}, {0, 0, 1}, 1, 0, 0},                // behind the point
      {{0.3f, 0.4f, 1}, {1, 0, 0}, 1, 0, 0},                // parallel
      {{0.3f, 0.4f, 1}, {1, 0, -1}, 1, 0, 0},               // meets the plane beyond the square
      {{0.3f, 0.4f, 1}, {0, 0, 0}, 1, 0, 0},                // no direction
  };
  for (const auto& c : cases) {
    float u = -1, v = -1, hit[3] = {7, 7, 7};
    int32_t status = -1;
    SRF_PROJECT_POINT_ALONG(c.p, c.d, square.data(), &u, &v, hit, &status);
    ASSERT_EQ(status, c.status) << c.p[0] << " " << c.d[0] << " " << c.d[2];
    if (status != 0) {
      EXPECT_EQ(u, -1) << "a miss leaves the parameters";
      EXPECT_EQ(hit[0], 7);
      continue;
    }
    EXPECT_NEAR(u, c.u, 1e-6);
    EXPECT_NEAR(v, c.v, 1e-6);
    EXPECT_NEAR(hit[0], c.u, 1e-6);
    EXPECT_NEAR(hit[1], c.v, 1e-6);
    EXPECT_NEAR(hit[2], 0, 1e-6);
  }
}

TEST(ProjectAlong, TheNearestMeetingOfAWavySurfaceLiesOnTheRay) {
  // z = 0.4 sin-like heights: a ray along x at a low height crosses the
  // surface; the hit lies on both.
  std::vector<float> p(48, 0.0f);
  const float z[4] = {0, 0.6f, -0.6f, 0};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = float(i);
      p[16 + i + 4 * j] = float(j);
      p[32 + i + 4 * j] = z[i];
    }
  const GeometryBlob wave = GeometryBlob::Surface(1009, p);
  const float start[3] = {0.5f, 1.5f, 2}, d[3] = {0.2f, 0, -1};
  float u = -1, v = -1, hit[3];
  int32_t status = -1;
  SRF_PROJECT_POINT_ALONG(start, d, wave.data(), &u, &v, hit, &status);
  ASSERT_EQ(status, 0);
  // On the ray: the offset from the start is parallel to d, ahead of it.
  const float w[3] = {hit[0] - start[0], hit[1] - start[1], hit[2] - start[2]};
  const float t = w[2] / d[2];
  EXPECT_GT(t, 0);
  EXPECT_NEAR(w[0], t * d[0], 1e-5);
  EXPECT_NEAR(w[1], 0, 1e-5);
  EXPECT_NEAR(hit[0], 3 * u, 1e-4) << "x runs with u";
  EXPECT_NEAR(hit[1], 3 * v, 1e-4);
}


TEST(ProjectAlong, ARayThroughASphereMeetsItsNearSide) {
  const float r = 2.3f;
  const GeometryBlob sphere =
      GeometryBlob::Surface(1032, {r}).Range(0, 0, 6.2831855f).Range(1, -1.5707964f, 1.5707964f);
  const struct {
    float p[3], d[3];
  } cases[] = {
      {{5, 0.3f, 0.2f}, {-1, 0, 0}},    {{-6, 1.1f, -0.4f}, {1, 0, 0}},  {{0.4f, -7, 0.9f}, {0, 1, 0}},
      {{0.2f, 0.5f, 8}, {0, 0, -1}},    {{0.3f, -0.2f, -9}, {0, 0, 3}},  {{4, 4, 1}, {-1, -1, -0.3f}},
      {{-3, 5, -2}, {0.5f, -1, 0.45f}}, {{0, 0, 0}, {0.3f, 0.4f, 1}},    // from inside: the one crossing ahead
  };
  for (const auto& c : cases) {
    // The smallest t >= 0 with |p + t d| = r.
    double pd = 0, pp = 0, dd = 0;
    for (int k = 0; k < 3; ++k) {
      pd += double(c.p[k]) * c.d[k];
      pp += double(c.p[k]) * c.p[k];
      dd += double(c.d[k]) * c.d[k];
    }
    const double root = std::sqrt(pd * pd - dd * (pp - double(r) * r));
    const double near = (-pd - root) / dd >= 0 ? (-pd - root) / dd : (-pd + root) / dd;
    float u = -1, v = -1, hit[3];
    int32_t status = -1;
    SRF_PROJECT_POINT_ALONG(c.p, c.d, sphere.data(), &u, &v, hit, &status);
    ASSERT_EQ(status, 0) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(hit[k], c.p[k] + near * c.d[k], 1e-4) << c.p[0] << " " << c.p[1] << " " << c.p[2] << " axis " << k;
  }
}

}  // namespace
