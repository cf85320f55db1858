/*
 * Checks the pointer-argument bindings on return codes, status words and untouched outputs. The
 * fixture builds one trimmed face per test in two calls: the first reports a size, the store is
 * allocated from it, and the second fills the store that Face() then exposes as words. Outputs are
 * preset to odd values such as -5, 77 or -9, so a test can tell that a call left them alone. The
 * array copy test needs no face and runs without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "sgm/support/trim_loops.h"
#include "sgm/utilities/blob_words.h"

namespace {

class StoreBindingsTest : public f7test::ToleranceDbTest {
 protected:
  // A trimmed flat patch: the unit square as one loop of two edges of two
  // segments each, and the hole [0.25, 0.75]^2 of four one-segment edges.
  void SetUp() override {
    ToleranceDbTest::SetUp();
    const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
    segs_ = f7test::SquareWithHole();
    // perEdge runs over the loops fastest: entry loop + 2 * edge, both from 0. The outer loop
    // reads entries 0 and 2 (2, 2), the hole entries 1, 3, 5 and 7 (1 each), and the zeros at 4
    // and 6 pad the outer loop's missing edges.
    const int32_t n = 2, s[2] = {4, 4}, e[2] = {2, 4}, perEdge[8] = {2, 1, 2, 1, 0, 1, 0, 1};
    const int32_t company = 52054, none = 0;
    int32_t size = 0;
    GEO_BUILD_TRIMMED_SURFACE_A(flat.data(), &n, s, e, perEdge, &size);
    store_.assign(size, 0.0);
    const float lo = 0, hi = 1;
    int32_t flags[2] = {};
    GEO_BUILD_TRIMMED_SURFACE(flat.data(), &n, s, e, perEdge, segs_.data(), &lo, &hi, &lo, &hi, &company, &none,
                              nullptr, flags, Face());
  }
  // Valid only after SetUp has sized store_; resizing store_ later would leave earlier pointers
  // dangling.
  int32_t* Face() { return reinterpret_cast<int32_t*>(store_.data()); }
  std::vector<float> segs_;
  std::vector<double> store_;
};

TEST_F(StoreBindingsTest, ReorientStubChangesNothingAndReportsItsCall) {
  std::vector<int32_t> blob = f7test::FlatBiCubic(1.0f, 1.0f);
  const std::vector<int32_t> before = blob;
  const int32_t a = 1, code = 2, b = 3;
  int32_t status = 77;
  testing::internal::CaptureStderr();
  const int32_t r = SGM_U_SURFACE_REORIENT(blob.data(), &a, &code, &b, &status);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 43);
  EXPECT_EQ(err, "invalid call to stub SgmUSurfaceReorient !\n");
  EXPECT_EQ(status, 77);
  EXPECT_EQ(blob, before);
}

TEST_F(StoreBindingsTest, EdgeExtractionAndLoopCount) {
  EXPECT_EQ(SGM_BLOB_NUM_LOOPS(Face()), 2);
  const auto flat = f7test::FlatBiCubic(1.0f, 1.0f);
  EXPECT_EQ(SGM_BLOB_NUM_LOOPS(flat.data()), 0);
  std::vector<int32_t> curve(Face()[1], -5);
  struct Case {
    int32_t loop, edge, result;
  } cases[] = {{1, 1, 0}, {2, 4, 0}, {0, 1, 1}, {1, 3, 1}, {3, 1, 1}};
  // Loops and edges count from 1. Loop 1 has two edges, so (1, 3) fails although loop 2 does have
  // an edge 3.
  for (const Case& c : cases) {
    std::fill(curve.begin(), curve.end(), -5);
    EXPECT_EQ(SGM_DB_EXT_EDG_TS(Face(), &c.loop, &c.edge, curve.data()), c.result) << c.loop << "," << c.edge;
    if (c.result == 0) {
      EXPECT_EQ(curve[0], 110);
    } else {
      EXPECT_EQ(curve[0], -5) << "nothing written";
    }
  }
}

TEST_F(StoreBindingsTest, CachedAreaLeavesTheCallersValues) {
  std::vector<int32_t> face(30, 0);
  face[0] = 1010;
  SetBlobReal(face.data(), 26, 3.5f);
  int32_t status = 42;
  float area = -9;
  // The 3.5 at word 26 differs from the preset -9, so copying it out would show in area.
  SGM_SOLID_VOLUME_GET(face.data(), &status, &area);
  EXPECT_EQ(status, 42);
  EXPECT_EQ(area, -9.0f);
  EXPECT_EQ(BlobReal(face.data(), 26), 3.5f);
}

TEST_F(StoreBindingsTest, TrimBufferIsEmptyAfterAFailedConversion) {
  const int32_t mode = 0;
  EXPECT_EQ(SGM_TRIM_BUFFER_FROM_FACE(&mode, Face()), 21011004); // not a kernel face
  EXPECT_EQ(SGM_TRIM_BUFFER_COUNT(), 0);
  const int32_t capacity = 100;
  std::vector<int32_t> out(100, -5);
  int32_t status = -1;
  // Capacity matches the buffer, so status 1 comes from the empty trim buffer and not from lack of
  // room.
  SGM_TRIM_BUFFER_COPY(&capacity, out.data(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out[0], -5);
}

TEST(RealArrayCopy, OverlappingCopyOneWordUpLosesNothing) {
  std::vector<float> a = {1, 2, 3, 4, 5, 6};
  const int32_t n = 5;
  // The target starts one word above the source, so a plain ascending copy would overwrite each
  // value before reading it and fill the array with 1.
  REAL_ARRAY_COPY(a.data(), a.data() + 1, &n);
  EXPECT_EQ(a, (std::vector<float>{1, 1, 2, 3, 4, 5}));
  const int32_t none = 0, negative = -3;
  REAL_ARRAY_COPY(a.data() + 3, a.data(), &none);
  REAL_ARRAY_COPY(a.data() + 3, a.data(), &negative);
  EXPECT_EQ(a, (std::vector<float>{1, 1, 2, 3, 4, 5}));
}

} // namespace
