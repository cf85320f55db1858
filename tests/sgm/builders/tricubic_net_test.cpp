// The tricubic net builder: layout, corner values, the cells reproducing a
// tricubic solid, and zero-width intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/hyperpatch_eval.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// A curved ParametricTriCubic with company code 77.
GeometryBlob CurvedSolid() {
  // Three blocks of 64 values, one for each coordinate, with i running fastest inside a block.
  std::vector<float> h(192);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const int at = i + 4 * j + 16 * k;
        // The mixed and squared terms make the solid curved, so a builder that merely joined the
        // corners by straight lines would not pass.
        h[at] = 2 * i / 3.0f + 0.1f * j * k;
        h[64 + at] = j / 3.0f + 0.05f * i * i - 0.02f * k;
        h[128 + at] = 3 * k / 3.0f + 0.03f * i * j * k;
      }
  GeometryBlob b = GeometryBlob::Solid(2001, h);
  b.words[2] = 77;
  return b;
}

struct Built {
  std::vector<int32_t> blob;
  int32_t status = -1;
};
Built Build(const std::vector<float>& u, const std::vector<float>& v, const std::vector<float>& w,
            const GeometryBlob& solid) {
  const int32_t nu = int32_t(u.size()), nv = int32_t(v.size()), nw = int32_t(w.size());
  // Fewer than two breaks in a direction give no interval there and so no cells at all.
  const int64_t cells = std::max(0, nu - 1) * std::max(0, nv - 1) * std::max(0, nw - 1);
  Built b;
  // Header of 31 words, the breaks, 192 words for each cell, and 4 marked words to show writes
  // past the end.
  b.blob.assign(31 + nu + nv + nw + 192 * cells + 4, -7);
  GEO_BUILD_TRICUBIC_NET(&nu, &nv, &nw, u.data(), v.data(), w.data(), solid.data(), b.blob.data(), &b.status);
  return b;
}

class TricubicNetBuild : public testing::Test {
 protected:
  // Reset before and after, so that nothing the evaluator keeps between calls passes from one test
  // to another.
  void SetUp() override { HypevlDblReset(); }
  void TearDown() override { HypevlDblReset(); }
  const GeometryBlob solid_ = CurvedSolid();
};

TEST_F(TricubicNetBuild, OneCellHoldsTheCornersAtItsCornerControlValues) {
  const Built b = Build({0, 1}, {0, 1}, {0, 1}, solid_);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.blob[0], 2013);
  EXPECT_EQ(b.blob[1], 31 + 6 + 192);
  EXPECT_EQ(b.blob[2], 77);
  EXPECT_EQ(b.blob[3], 0);
  EXPECT_EQ(b.blob[5], 29);
  EXPECT_EQ(b.blob[28], 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(BlobReal(b.blob.data(), 31 + i), float(i % 2));
  // The cell follows the 31 header words and the 2 + 2 + 2 breaks.
  const int cell = 37;
  // A tricubic cell meets its control net at the eight corners, so these can be compared with
  // points of the solid. The index is i + 4j + 16k: 51 = 3 + 0 + 48 stands for u = 1, v = 0, w =
  // 1.
  for (int index : {0, 3, 12, 15, 48, 51, 60, 63}) {
    const double u = index & 3 ? 1 : 0, v = (index >> 2) & 3 ? 1 : 0, w = index >> 4 ? 1 : 0;
    double r[33] = {};
    int32_t st = -1;
    SgmEvalSolidD(solid_.data(), u, v, w, 0, r, &st);
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(BlobReal(b.blob.data(), cell + 64 * x + index), r[x], 1e-5) << index;
  }
}

TEST_F(TricubicNetBuild, CellsReproduceATricubicSolidWithItsDerivatives) {
  const Built b = Build({0, 0.4f, 1}, {0, 1}, {0, 0.5f, 0.7f, 1}, solid_);
  ASSERT_EQ(b.status, 0);
  // 31 + (3 + 2 + 4) + 6 * 192 = 1192.
  EXPECT_EQ(b.blob[1], 1192); // 2 x 1 x 3 cells
  EXPECT_EQ(b.blob[b.blob[1]], -7);
  // The second point lies on the inner u break 0.4 and the last on the far end of all three
  // directions.
  const double points[][3] = {{0.1, 0.2, 0.3}, {0.4, 0.9, 0.6}, {0.75, 0.5, 0.95}, {1, 1, 1}};
  for (const auto& p : points) {
    double net[33] = {}, want[33] = {};
    int32_t sn = -1, sw = -1;
    SgmEvalSolidD(b.blob.data(), p[0], p[1], p[2], 4, net, &sn);
    SgmEvalSolidD(solid_.data(), p[0], p[1], p[2], 4, want, &sw);
    ASSERT_EQ(sn, 0);
    ASSERT_EQ(sw, 0);
    // Eleven vectors, the point first. The derivatives agree only if each cell's are scaled by its
    // own break widths, here 0.4 and 0.6 in u.
    for (int q = 0; q < 11; ++q) {
      for (int x = 0; x < 3; ++x) EXPECT_NEAR(net[3 * q + x], want[3 * q + x], 2e-4) << q << " " << x;
    }
  }
}

TEST_F(TricubicNetBuild, RepeatedBreakStopsAtThatInterval) {
  const Built b = Build({0, 0.5f, 0.5f, 1}, {0, 1}, {0, 1}, solid_);
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(b.blob[1], 0); // the header's, no length on failure
  // The header, then 4 + 2 + 2 breaks. The cell over u from 0 to 0.5 starts here and the empty
  // interval's place is 192 words on.
  const int first = 31 + 4 + 2 + 2;
  EXPECT_NE(b.blob[first], -7);       // the first cell was built
  EXPECT_EQ(b.blob[first + 192], -7); // the empty one was not
}

TEST_F(TricubicNetBuild, SingleBreakGivesNoCells) {
  const Built b = Build({0.5f}, {0, 1}, {0, 1}, solid_);
  // Having no cells is not an error: the length is just the header and 1 + 2 + 2 breaks.
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(b.blob[1], 31 + 5);
  EXPECT_EQ(b.blob[36], -7);
}

} // namespace
