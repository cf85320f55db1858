// Surfaces replaced by one bicubic patch and solids by one tricubic
// hyperpatch, with the deviation of the replacement; and the cached solid
// volume.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"

namespace {

using f7test::Vec3;

// Feeds hand-built surface and solid blobs to the conversions that replace them with one cubic
// patch or hyperpatch, then compares the returned values, deviation and status with what the blob
// stores or its geometry implies. The two fixtures differ in whether a tolerance is available,
// which decides whether a conversion may succeed. Outputs are preset to values such as 7 or 5, so
// a result that was written can be told from one left alone. The volume query uses no fixture and
// works on a value cached inside the blob itself.
class SinglePatchConversion : public f7test::ToleranceDbTest {};
class SinglePatchWithoutTolerance : public f7test::NoToleranceDbTest {};

std::vector<float> Floats(const std::vector<int32_t>& words, int from, int n) {
  std::vector<float> out;
  for (int k = 0; k < n; ++k) out.push_back(std::bit_cast<float>(words[from + k]));
  return out;
}

// The point and normal of a Bezier patch at (u, v).
std::vector<double> BezierEval(const std::vector<float>& patch, double u, double v) {
  // The buffer has room for 21 values, but only the first six are returned: the point in 0 to 2
  // and the normal in 3 to 5.
  double out[21] = {};
  const int32_t level = 1;
  const float tol = 1e-6f;
  int32_t st = 0;
  PATCH_EVAL_BEZIER(patch.data(), &u, &v, &level, &tol, out, &st);
  return std::vector<double>(out, out + 6);
}

TEST_F(SinglePatchConversion, BiCubicConvertsToItsOwnValues) {
  // A curved patch so that the exact path has something to reproduce.
  auto blob = f7test::BilinearPatch(Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 1, 0});
  // The patch values start at word 27 as 16 x, 16 y and 16 z, so this rewrites only z. It becomes
  // u * v at the thirds: k = 5 gives 1 * 1 / 9, k = 15 gives 3 * 3 / 9 = 1.
  for (int k = 0; k < 16; ++k) blob.words[27 + 32 + k] = std::bit_cast<int32_t>(float((k % 4) * (k / 4)) / 9.0f);
  std::vector<float> patch(48, 0);
  float deviation = 7;
  int32_t st = 9;
  SRF_TO_PARAMETRIC_BICUBIC(blob.words.data(), patch.data(), &deviation, &st);
  ASSERT_EQ(st, 0);
  const auto own = Floats(blob.words, 27, 48);
  for (int k = 0; k < 48; ++k) EXPECT_NEAR(patch[k], own[k], 1e-5) << "value " << k;
  EXPECT_GE(deviation, 0.0f);
  EXPECT_LT(deviation, 1e-4f);
}

TEST_F(SinglePatchConversion, PlanarFaceRebuildsFlatWithTheSurfacesNormal) {
  // A bounded plane of the frame x, y, z over [0, 2] x [0, 1]; then the same
  // plane with its normal turned.
  for (float zsign : {1.0f, -1.0f}) {
    // Turning y together with z keeps the frame right-handed, since x cross y must equal z; the
    // patch centre therefore moves to y = -0.5 in the second pass.
    float x[3] = {1, 0, 0}, y[3] = {0, zsign, 0}, z[3] = {0, 0, zsign}, origin[3] = {0, 0, 3};
    const float lo[2] = {0, 0}, hi[2] = {2, 1};
    const int32_t form = 1, none = 0, noClamp = 0;
    std::vector<int32_t> plane(64, 0);
    int32_t st = 9;
    GEO_BUILD_BOUNDED_PLANE(lo, hi, &form, x, y, z, origin, &none, nullptr, &noClamp, plane.data(), &st);
    ASSERT_EQ(st, 0);
    // Word 1 holds the blob's length in words, so the oversized build buffer is cut to the part in
    // use.
    plane.resize(plane[1]);
    std::vector<float> patch(48, 0);
    float deviation = 7;
    SRF_TO_PARAMETRIC_BICUBIC(plane.data(), patch.data(), &deviation, &st);
    ASSERT_EQ(st, 0) << "normal sign " << zsign;
    for (int k = 32; k < 48; ++k) EXPECT_NEAR(patch[k], 3.0f, 1e-4) << "z of value " << k;
    const auto centre = BezierEval(patch, 0.5, 0.5);
    EXPECT_NEAR(centre[0], 1.0, 1e-3);
    EXPECT_NEAR(centre[1], 0.5 * zsign, 1e-3);
    // The product is positive only if the normal follows the sign of the frame's z, which a flat
    // patch at the right height could still get wrong.
    EXPECT_GT(centre[5] * zsign, 0.0) << "normal sign " << zsign;
    EXPECT_GE(deviation, 0.0f);
    EXPECT_LT(deviation, 0.01f);
  }
}

TEST_F(SinglePatchConversion, TriCubicSolidConvertsExactly) {
  auto box = f7test::BoxSolid(2, 3, 4);
  std::vector<float> h(192, 0);
  float deviation = 7;
  int32_t st = 9;
  SOL_TO_PARAMETRIC_TRICUBIC(box.words.data(), h.data(), &deviation, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(deviation, 0.0f);
  // A solid's 192 values, 64 per coordinate, start at word 28, one later than a surface's, because
  // word 27 holds the cached volume.
  const auto own = Floats(box.words, 28, 192);
  for (int k = 0; k < 192; ++k) EXPECT_NEAR(h[k], own[k], 1e-5) << "value " << k;
}

TEST_F(SinglePatchConversion, BrepSolidIsNotParametric) {
  auto body = f7test::GeometryBlob::Solid(2002, std::vector<float>(4, 0));
  std::vector<float> h(192, 5);
  float deviation = 7;
  int32_t st = 0;
  SOL_TO_PARAMETRIC_TRICUBIC(body.words.data(), h.data(), &deviation, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(h[0], 5.0f);
}

TEST_F(SinglePatchWithoutTolerance, NoToleranceNoConversion) {
  auto blob = f7test::BilinearPatch(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0});
  std::vector<float> patch(48, 5);
  float deviation = 7;
  int32_t st = 0;
  SRF_TO_PARAMETRIC_BICUBIC(blob.words.data(), patch.data(), &deviation, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(patch[0], 5.0f);
  EXPECT_EQ(deviation, 7.0f);
  auto box = f7test::BoxSolid(1, 1, 1);
  std::vector<float> h(192, 5);
  SOL_TO_PARAMETRIC_TRICUBIC(box.words.data(), h.data(), &deviation, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(h[0], 5.0f);
}

TEST(SolidSizeQuery, CachedVolumeIsReturnedAndAMissingOneIsStored) {
  auto box = f7test::BoxSolid(2, 3, 4);
  // Deliberately not the true volume of 24, so getting 2.5 back proves the cache was read and
  // nothing was computed.
  box.words[27] = std::bit_cast<int32_t>(2.5f);
  float volume = 0;
  int32_t st = 9;
  EXPECT_EQ(SOL_SIZE_QUERY(box.words.data(), &volume, &st), 2.5f);
  EXPECT_EQ(volume, 2.5f);
  // A negative volume counts as missing: the query computes 2 * 3 * 4 = 24 and writes it into the
  // caller's blob, which must therefore be writable.
  box.words[27] = std::bit_cast<int32_t>(-1.0f);
  EXPECT_NEAR(SOL_SIZE_QUERY(box.words.data(), &volume, &st), 24.0f, 1e-3);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(std::bit_cast<float>(box.words[27]), 24.0f, 1e-3);
}

} // namespace
