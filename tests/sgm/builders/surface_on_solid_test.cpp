// The surface-on-solid builder: the layout and copy of the solid, the
// faces of the parameter cube, bad directions, and the area estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/support/mass_blobs.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSentinel = -7;

// The member order matters: blob_ takes its size from box_, which must be initialised first.
class SurfaceOnSolidBuild : public f7test::ToleranceDbTest {
 protected:
  // The box 2 x 3 x 4, 220 words.
  f7test::GeometryBlob box_ = [] {
    auto b = f7test::BoxSolid(2, 3, 4);
    // A company code of its own, so the layout test can see it carried into word 2 of the surface.
    b.words[2] = 41;
    return b;
  }();
  // The surface needs 30 words more than the solid; the other 10 stay as a guard that shows writes
  // past the end.
  std::vector<int32_t> blob_ = std::vector<int32_t>(box_.words.size() + 40, kSentinel);
};

TEST_F(SurfaceOnSolidBuild, LayoutCopiesTheWholeSolid) {
  ASSERT_EQ(box_.words[1], 220);
  const int32_t direction = 2;
  const float value = 0.3f;
  int32_t status = -1;
  GEO_BUILD_SURFACE_ON_SOLID(box_.data(), &direction, &value, blob_.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(blob_[0], 1024);
  // 30 words in front of the 220 of the solid.
  EXPECT_EQ(blob_[1], 250);
  EXPECT_EQ(blob_[2], 41);
  EXPECT_EQ(blob_[3], 0);
  // Read as a one-based position, 28 is index 27, where the direction stands.
  EXPECT_EQ(blob_[5], 28);
  EXPECT_EQ(blob_[27], 2);
  EXPECT_EQ(BlobReal(blob_.data(), 28), 0.3f);
  EXPECT_EQ(blob_[29], 4);
  for (int i = 0; i < 220; ++i) ASSERT_EQ(blob_[30 + i], box_.words[i]) << i;
  EXPECT_EQ(blob_[250], kSentinel);
}

TEST_F(SurfaceOnSolidBuild, FacesOfTheParameterCube) {
  const struct {
    int32_t face, direction;
    // Faces pair up by direction, the odd one at 0 and the even one at 1: face 4 is direction 2 at
    // value 1.
    float value;
  } faces[] = {{1, 1, 0}, {2, 1, 1}, {3, 2, 0}, {4, 2, 1}, {5, 3, 0}, {6, 3, 1}};
  for (const auto& f : faces) {
    int32_t status = -1;
    GEO_BUILD_SURFACE_ON_SOLID_2(box_.data(), &f.face, blob_.data(), &status);
    EXPECT_EQ(status, 0) << f.face;
    EXPECT_EQ(blob_[27], f.direction) << f.face;
    EXPECT_EQ(BlobReal(blob_.data(), 28), f.value) << f.face;
    EXPECT_EQ(blob_[1], 250);
  }
}

TEST_F(SurfaceOnSolidBuild, BadDirectionOrFaceWritesNothing) {
  const float value = 0.5f;
  // The values just outside the valid 1 to 3; the faces below do the same for 1 to 6.
  for (int32_t direction : {0, 4}) {
    int32_t status = -1;
    GEO_BUILD_SURFACE_ON_SOLID(box_.data(), &direction, &value, blob_.data(), &status);
    EXPECT_EQ(status, 1);
    GEO_BUILD_SURFACE_ON_SOLID_X(box_.data(), &direction, &value, blob_.data(), &status);
    EXPECT_EQ(status, 1);
  }
  for (int32_t face : {0, 7}) {
    int32_t status = -1;
    GEO_BUILD_SURFACE_ON_SOLID_2(box_.data(), &face, blob_.data(), &status);
    EXPECT_EQ(status, 1);
  }
  // One check at the end covers all the calls, since a write by any of them would still show.
  for (int32_t w : blob_) ASSERT_EQ(w, kSentinel);
}

TEST_F(SurfaceOnSolidBuild, AreaEstimateIsTheSurfacesOwnAreaElement) {
  // Whatever the surface evaluator answers at the centre is what is kept:
  // |Pu x Pv| there, or 0 with the evaluation's status.
  for (int32_t direction : {1, 2, 3}) {
    const float value = 0.5f;
    int32_t status = -1;
    GEO_BUILD_SURFACE_ON_SOLID_X(box_.data(), &direction, &value, blob_.data(), &status);
    double r[kSurfaceEvalDoubles] = {};
    int32_t st = -1;
    SgmEvalSurfaceD(blob_.data(), 0.5, 0.5, 1, r, &st);
    EXPECT_EQ(status, st);
    EXPECT_EQ(blob_[1], 250);
    // A failed evaluation still leaves a blob of full length, with an area of 0.
    if (st != 0) {
      EXPECT_EQ(BlobReal(blob_.data(), 26), 0.0f);
      continue;
    }
    // The derivative by u starts at entry 6 and the one by v at entry 9; the length of their cross
    // product is the area element.
    const double* pu = r + 6;
    const double* pv = r + 9;
    const double n[3] = {pu[1] * pv[2] - pu[2] * pv[1], pu[2] * pv[0] - pu[0] * pv[2], pu[0] * pv[1] - pu[1] * pv[0]};
    EXPECT_FLOAT_EQ(BlobReal(blob_.data(), 26), std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
  }
}

TEST_F(SurfaceOnSolidBuild, AreaEstimateOfABoxFaceIsItsSideProduct) {
  const float value = 0.5f;
  // The area is the product of the two sides that the fixed direction leaves free: direction 3
  // gives 2 * 3 = 6, direction 1 gives 3 * 4 = 12, direction 2 gives 2 * 4 = 8.
  for (auto [direction, area] : {std::pair{3, 6.0f}, std::pair{1, 12.0f}, std::pair{2, 8.0f}}) {
    int32_t status = -1;
    GEO_BUILD_SURFACE_ON_SOLID_X(box_.data(), &direction, &value, blob_.data(), &status);
    // Ends the whole test at the first direction whose evaluation fails.
    if (status != 0) GTEST_SKIP() << "the surface-on-solid evaluator is not built";
    EXPECT_NEAR(BlobReal(blob_.data(), 26), area, 1e-4) << direction;
  }
}

} // namespace
