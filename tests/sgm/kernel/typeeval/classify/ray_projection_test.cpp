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

}  // namespace
