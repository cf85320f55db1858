/*
 * Checks the builders that wrap a parent surface and a region block into one 1008 blob: 27 header
 * words, the block, a pad word where alignment asks for it, then the parent. Each test makes a
 * parent and a block, passes them to Build with the entry to use, and reads the returned words and
 * status_. Evaluating such a blob sends the parameters through the block's map to the parent, so
 * exchanged corners exchange the derivatives too. Build reuses storage_, so a pointer it returned
 * must not be read after the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/support/region_blocks.h"
#include "sgm/support/trim_loops.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSentinel = -777;
constexpr double kTwoPi = 6.283185307179586;

class SimplyTrimmedTest : public f7test::ToleranceDbTest {
 protected:
  // B and A take the area from the caller, while Plain and C have no such argument.
  enum class Entry { Plain, C, B, A };
  // Builds into 8-byte aligned storage from the given word offset.
  int32_t* Build(Entry entry, const std::vector<int32_t>& parent, const std::vector<int32_t>& block,
                 int32_t offset = 0, float area = 0) {
    // Halving the word count may drop one word, but the four extra doubles add eight. That covers
    // an offset of 1, the pad word and the sentinel behind the blob.
    storage_.assign((27 + block.size() + parent.size()) / 2 + 4, 0.0);
    int32_t* blob = reinterpret_cast<int32_t*>(storage_.data()) + offset;
    std::fill(blob, blob + 27 + block.size() + parent.size() + 1, kSentinel);
    const int32_t company = 52054, none = 0;
    switch (entry) {
    case Entry::Plain:
      GEO_BUILD_SIMPLY_TRIMMED(&company, parent.data(), block.data(), &none, nullptr, blob, &status_);
      break;
    case Entry::C:
      GEO_BUILD_SIMPLY_TRIMMED_C(&company, parent.data(), block.data(), &none, nullptr, blob, &status_);
      break;
    case Entry::B:
      GEO_BUILD_SIMPLY_TRIMMED_B(&company, parent.data(), block.data(), &none, nullptr, &area, blob, &status_);
      break;
    case Entry::A:
      GEO_BUILD_SIMPLY_TRIMMED_A(&company, parent.data(), block.data(), &none, nullptr, &area, blob, &status_);
      break;
    }
    return blob;
  }
  std::vector<double> storage_;
  int32_t status_ = -1;
};

// A cylinder of radius 2 whose first parameter runs a full turn, so it closes in u and stays open
// in v.
std::vector<int32_t> ClosedCylinder() {
  std::vector<int32_t> blob(29, 0);
  float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
  const float lo[2] = {0, 0}, hi[2] = {static_cast<float>(kTwoPi), 1}, origin[3] = {0, 0, 0}, r = 2;
  const int32_t w28 = 7, none = 0;
  int32_t st = 0;
  GEO_BUILD_CYLINDER(lo, hi, &w28, x, y, z, origin, &r, &none, nullptr, &none, blob.data(), &st);
  return blob;
}

TEST_F(SimplyTrimmedTest, LayoutOfTheBlobAndAnIdentityMap) {
  const auto parent = f7test::FlatBiCubic(2.0f, 2.0f);
  const auto block = f7test::QuadBlock(f7test::kIdentityCorners);
  const int32_t* blob = Build(Entry::Plain, parent, block);
  ASSERT_EQ(status_, 0);
  const int32_t lb = block[0];
  EXPECT_EQ(blob[0], 1008);
  // Word 5 is a one-based position: 28 means the block starts at index 27.
  EXPECT_EQ(blob[5], 28);
  EXPECT_EQ(blob[4], 0);
  EXPECT_EQ(std::memcmp(blob + 27, block.data(), sizeof(int32_t) * lb), 0);
  EXPECT_EQ(std::memcmp(blob + 27 + lb, parent.data(), sizeof(int32_t) * parent.size()), 0);
  EXPECT_EQ(blob[1], 27 + lb + static_cast<int32_t>(parent.size()));
  EXPECT_NEAR(BlobReal(blob, 26), 2.0f, 1e-4f); // measured by the closure test
  // Evaluated through the parent: x = 2u, y = v.
  double r[kSurfaceEvalDoubles] = {};
  int32_t st = -1;
  SgmEvalSurfaceD(blob, 0.3, 0.6, 3, r, &st);
  EXPECT_EQ(st, 0);
  // At (0.3, 0.6) the map gives x = 2 * 0.3 = 0.6 and y = 0.6. The values after Pv vanish because
  // the point depends linearly on u and v.
  const double expected[12] = {0.6, 0.6, 0, 0, 0, 2, 2, 0, 0, 0, 1, 0}; // P, N, Pu, Pv
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(r[i], expected[i], 1e-5) << i;
  for (int i = 12; i < 21; ++i) EXPECT_NEAR(r[i], 0, 1e-5) << i;
}

TEST_F(SimplyTrimmedTest, ExchangedCornersTurnTheOrientationAndTheClosureFlags) {
  const auto parent = ClosedCylinder();
  // The parent must be closed in exactly one direction, or exchanging the two flags would not
  // show.
  ASSERT_EQ(parent[22], 1);
  ASSERT_EQ(parent[23], 0);
  const auto block = f7test::QuadBlock(f7test::kSwappedCorners);
  // Without the orientation check: the 1008's own v runs round the seam.
  const int32_t* unchecked = Build(Entry::A, parent, block, 0, 5.0f);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(unchecked[4], 0);
  EXPECT_EQ(unchecked[22], 0);
  EXPECT_EQ(unchecked[23], 1);
  EXPECT_EQ(BlobReal(unchecked, 26), 5.0f);
  // Both entries notice that the map runs against the parent: word 4 becomes 1 and the closure
  // flags read 1, 0 again, where entry A left 0, 1.
  for (Entry e : {Entry::C, Entry::B}) {
    const int32_t* blob = Build(e, parent, block, 0, 5.0f);
    ASSERT_EQ(status_, 0);
    EXPECT_EQ(blob[4], 1);
    EXPECT_EQ(blob[22], 1);
    EXPECT_EQ(blob[23], 0);
  }
  // The identity map agrees with the parent: nothing is exchanged.
  const int32_t* same = Build(Entry::C, parent, f7test::QuadBlock(f7test::kIdentityCorners));
  EXPECT_EQ(same[4], 0);
  EXPECT_EQ(same[22], 1);
  EXPECT_EQ(same[23], 0);
}

TEST_F(SimplyTrimmedTest, ExchangedMapSwapsTheDerivatives) {
  const auto parent = f7test::FlatBiCubic(2.0f, 2.0f);
  const int32_t* blob = Build(Entry::A, parent, f7test::QuadBlock(f7test::kSwappedCorners));
  double r[kSurfaceEvalDoubles] = {};
  int32_t st = -1;
  // With the corners exchanged, x = 2v and y = u, so (0.25, 0.5) lands on (1, 0.25).
  SgmEvalSurfaceD(blob, 0.25, 0.5, 1, r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(r[0], 1.0, 1e-6); // x = 2 v
  EXPECT_NEAR(r[1], 0.25, 1e-6);
  EXPECT_NEAR(r[7], 1.0, 1e-6); // Pu = (0, 1, 0)
  EXPECT_NEAR(r[9], 2.0, 1e-6); // Pv = (2, 0, 0)
}

TEST_F(SimplyTrimmedTest, TrimmedFaceParentIsRefusedByThePlainEntryOnly) {
  const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<float> segs = f7test::UnitSquare();
  const int32_t n = 1, s = 4, e = 1, perEdge = 4, company = 52054, none = 0;
  int32_t size = 0;
  // This call yields the size that the storage for the face is made from, so it has to come before
  // the build.
  GEO_BUILD_TRIMMED_SURFACE_A(flat.data(), &n, &s, &e, &perEdge, &size);
  std::vector<double> store(size);
  int32_t* face = reinterpret_cast<int32_t*>(store.data());
  const float lo = 0, hi = 1;
  int32_t flags[2] = {};
  GEO_BUILD_TRIMMED_SURFACE(flat.data(), &n, &s, &e, &perEdge, segs.data(), &lo, &hi, &lo, &hi, &company, &none,
                            nullptr, flags, face);
  // Word 1 of the face holds its length, so the copy leaves out unused storage behind it.
  const std::vector<int32_t> parent(face, face + face[1]);
  const auto block = f7test::QuadBlock(f7test::kIdentityCorners);
  const int32_t* refused = Build(Entry::Plain, parent, block);
  EXPECT_EQ(status_, 1);
  // Thirty words reach past the 27 header words into the block, so a refusal must come before
  // either is written.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(refused[i], kSentinel) << i;
  const int32_t* built = Build(Entry::C, parent, block);
  EXPECT_EQ(built[0], 1008);
  EXPECT_EQ(built[1], 27 + block[0] + parent[1]);
}

TEST_F(SimplyTrimmedTest, EightByteParentGetsAPadWordWhenMisaligned) {
  const int32_t company = 3, none = 0, one = 1, counts[2] = {2, 2};
  const double coefficients[12] = {0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  const double area = 1;
  std::vector<double> store(40);
  int32_t* catia = reinterpret_cast<int32_t*>(store.data());
  GEO_BUILD_CATIA_SURFACE(&company, &none, nullptr, &one, &one, counts, coefficients, &area, catia);
  const std::vector<int32_t> parent(catia, catia + catia[1]);
  ASSERT_EQ(parent[0], 1020);
  const auto block = f7test::QuadBlock(f7test::kIdentityCorners);
  const int32_t lb = block[0];
  // An offset of one word shifts the blob by four bytes. Whatever the block's length, one of the
  // two offsets puts the parent on an 8-byte boundary and the other does not, so both cases run.
  for (int32_t offset : {0, 1}) {
    const int32_t* blob = Build(Entry::A, parent, block, offset, 1.0f);
    const bool aligned = reinterpret_cast<uintptr_t>(blob + 27 + lb) % 8 == 0;
    const int32_t pad = aligned ? 0 : 1;
    // The pad word is counted in the block's stored length, so the parent is still found at 27 +
    // blob[27].
    EXPECT_EQ(blob[27], lb + pad) << offset;
    if (pad == 1) {
      EXPECT_EQ(blob[27 + lb], 0);
    }
    EXPECT_EQ(std::memcmp(blob + 27 + lb + pad, parent.data(), sizeof(int32_t) * parent.size()), 0);
    EXPECT_EQ(blob[1], 27 + lb + pad + static_cast<int32_t>(parent.size()));
  }
}

} // namespace
