// Planar points that lie on a stored surface, found by projecting each one.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/db/sgm_store.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/trimmed_faces.h"
#include "support/geometry_blobs.h"

namespace {

class PointsOnSurface : public SgmStore {};

// The unit square raised to z = 2: feet differ from the points in z only.
f7test::GeometryBlob RaisedSquare() {
  // Each coordinate has 16 values with i fastest: x first, then y, then z. Even steps of a third
  // from 0 to 1 make x follow u and y follow v.
  std::vector<float> b(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      b[i + 4 * j] = i / 3.0f;
      b[16 + i + 4 * j] = j / 3.0f;
      b[32 + i + 4 * j] = 2;
    }
  return f7test::GeometryBlob::Surface(1009, b);
}

TEST_F(PointsOnSurface, PointsOverTheSurfaceAndInsideTheFace) {
  const int32_t plain = surface(11, {});
  setBlob(3, plain, RaisedSquare().words);
  const int32_t face = surface(12, {});
  setBlob(3, face, f7test::HoledFace(0).words); // hole [0.1, 0.4] x [0.5, 0.9] of x = u + u^2 / 2
  // Point 3 has x = 0.2 + 0.2^2 / 2 = 0.22, so it sits at u = 0.2, inside the hole. Point 2 at x =
  // 1.5 is off the unit square but on the edge u = 1 of the second face, where 1 + 1 / 2 = 1.5.
  // Point 5 is off both.
  const float x[] = {0.5f, 1.5f, 0.2f + 0.02f, 0.9f, -0.3f};
  const float y[] = {0.5f, 0.5f, 0.7f, 0.2f, 0.1f};
  const int32_t n = 5;
  struct Case {
    int32_t label;
    std::vector<int32_t> found;
  };
  // The numbers found count from 1 and come in input order.
  for (const Case& c : {Case{11, {1, 3, 4}}, Case{12, {1, 2, 4}}}) {
    int32_t m = -1, status = -1;
    std::vector<int32_t> idx(n, 0);
    SRF_POINTS_ON_SURFACE(&n, &c.label, x, y, &m, idx.data(), &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(m, static_cast<int32_t>(c.found.size())) << c.label;
    for (int32_t i = 0; i < m; ++i) EXPECT_EQ(idx[i], c.found[i]) << c.label;
  }
}

// An empty list is a success with count 0. An unknown label gives a nonzero status and leaves both
// the count and the index list as they were, so the status has to be read first.
TEST_F(PointsOnSurface, NoPointsAndUnknownLabels) {
  const int32_t plain = surface(11, {});
  setBlob(3, plain, RaisedSquare().words);
  const float x[1] = {0.5f}, y[1] = {0.5f};
  int32_t n = 0, label = 11, m = -1, idx[1] = {-1}, status = -1;
  SRF_POINTS_ON_SURFACE(&n, &label, x, y, &m, idx, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(m, 0);
  n = 1;
  label = 99;
  m = -1;
  SRF_POINTS_ON_SURFACE(&n, &label, x, y, &m, idx, &status);
  EXPECT_NE(status, 0);
  EXPECT_EQ(m, -1);
  EXPECT_EQ(idx[0], -1);
}

} // namespace
