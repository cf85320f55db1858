// Planar faces from closed chains of boundary curves, the bounded plane
// fitted to a curve, and the crossings of a curve with a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

using PlanarFaceTest = f7test::ToleranceDbTest;
using P3 = std::array<float, 3>;

// The builder gets a generous buffer of 64 words, which is then cut to the length it wrote in word
// 1. The matrix may be null here because the flag before it is 0.
std::vector<int32_t> Line(P3 a, P3 b) {
  std::vector<int32_t> blob(64, 0);
  const int32_t none = 0, company = 0;
  GEO_BUILD_STRAIGHT_LINE(a.data(), b.data(), &none, nullptr, &company, blob.data());
  blob.resize(blob[1]);
  return blob;
}

// A polyline from a to b through n points, as a NurbCurve: a long first
// curve leaves room for the loop's records.
std::vector<int32_t> LongEdge(P3 a, P3 b, int n) {
  std::vector<float> p;
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) p.push_back(a[c] + (b[c] - a[c]) * float(i) / float(n - 1));
  return f7test::NurbPolyline(p);
}

// Curves in slots of a fixed stride.
struct Slots {
  // A curve must fit in 600 words, or copying it would run into the next slot. Two zeroed slots
  // follow the last curve.
  static constexpr int32_t kStride = 600;
  std::vector<int32_t> words;
  // Normally the number of curves stored, but a test may overwrite it to pass a count that does
  // not match the slots.
  int32_t n = 0;
  explicit Slots(const std::vector<std::vector<int32_t>>& curves) : n(static_cast<int32_t>(curves.size())) {
    words.assign(static_cast<size_t>(kStride) * (curves.size() + 2), 0);
    for (size_t i = 0; i < curves.size(); ++i) std::copy(curves[i].begin(), curves[i].end(), words.begin() + kStride * i);
  }
  int32_t Build(std::vector<int32_t>& blob) {
    const int32_t stride = kStride;
    return GEO_BUILD_PLANAR_TRIMMED_SURFACE(&n, &stride, words.data(), blob.data());
  }
};

// The square (0, 0, 1) .. (2, 2, 1) with its first side long, the others
// out of order and one turned round.
std::vector<std::vector<int32_t>> Square(float gap = 0) {
  return {LongEdge({0, 0, 1}, {2, 0, 1}, 30), Line({0, 2, 1}, {2, 2, 1}), Line({0, 2, 1}, {gap, gap, 1}),
          Line({2, 0, 1}, {2, 2, 1})};
}

TEST_F(PlanarFaceTest, ClosedChainBecomesATrimmedBoundedPlane) {
  Slots s(Square());
  std::vector<int32_t> blob(20000, -9);
  ASSERT_EQ(s.Build(blob), 0);
  EXPECT_EQ(blob[0], 1002);
  EXPECT_EQ(blob[2], 52054);
  // A bounded plane alone takes 28 words, so a longer blob must carry trimming data as well.
  ASSERT_GT(blob[1], 28);
  // The first word past the reported length still has the fill value, so the length covers what
  // was written there.
  EXPECT_EQ(blob[blob[1]], -9);
  // The face lies in z = 1 and covers the square's middle.
  for (const auto& uv : {std::array<float, 2>{0.5f, 0.5f}, {0.1f, 0.9f}, {1, 1}}) {
    float p[3];
    ASSERT_TRUE(SgmSurfacePointFloat(blob.data(), uv[0], uv[1], p));
    EXPECT_NEAR(p[2], 1.0f, 1e-4f);
  }
}

TEST_F(PlanarFaceTest, FailuresLeaveTheBlobUntouched) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> curves;
    int32_t status;
  } cases[] = {
      {"a gap between last end and first start", Square(0.3f), 3},
      {"one open curve", {LongEdge({0, 0, 0}, {1, 1, 0}, 20)}, 3},
      {"no plane through a collinear chain",
       {LongEdge({0, 0, 0}, {1, 1, 1}, 20), Line({1, 1, 1}, {2, 2, 2}), Line({2, 2, 2}, {0, 0, 0})}, 4},
      {"a first curve too short for the loop's records",
       {Line({0, 0, 1}, {2, 0, 1}), Line({2, 0, 1}, {2, 2, 1}), Line({2, 2, 1}, {0, 2, 1}), Line({0, 2, 1}, {0, 0, 1})},
       6},
  };
  for (Case& c : cases) {
    Slots s(c.curves);
    std::vector<int32_t> blob(20000, -9);
    EXPECT_EQ(s.Build(blob), c.status) << c.name;
    // Comparing the whole buffer also catches a partly written face, not just a changed header.
    EXPECT_EQ(blob, std::vector<int32_t>(20000, -9)) << c.name;
  }
}

TEST_F(PlanarFaceTest, CurveCountOutsideOneToTwentyTouchesNothing) {
  for (const int32_t n : {21, 0}) {
    // Identical open lines could never form a loop, so status 1 rather than 3 shows that the count
    // is checked first.
    std::vector<std::vector<int32_t>> curves(21, Line({0, 0, 0}, {1, 0, 0}));
    // For a count of 0 one curve stays in the slots, and only the number passed on is 0.
    curves.resize(static_cast<size_t>(std::max(n, 1)));
    Slots s(curves);
    s.n = n;
    const std::vector<int32_t> before = s.words;
    std::vector<int32_t> blob(100, -9);
    EXPECT_EQ(s.Build(blob), 1) << n;
    EXPECT_EQ(s.words, before) << n;
    EXPECT_EQ(blob, std::vector<int32_t>(100, -9)) << n;
  }
}

TEST_F(PlanarFaceTest, NoScratchIsStatusTwo) {
  Slots s(Square());
  std::vector<int32_t> blob(20000, -9);
  // Makes the next scratch request fail. The check that follows does not abort the test, so the
  // setting is cleared again even when it fails and cannot reach later tests.
  MemWordPoolRefuseNext(1);
  EXPECT_EQ(s.Build(blob), 2);
  MemWordPoolRefuseNext(0);
}

TEST_F(PlanarFaceTest, BoundedPlaneIsCentredOnTheFitAndCoversTheCurve) {
  // The closed ring of the square's corners in z = 1.
  std::vector<int32_t> ring = f7test::NurbPolyline({0, 0, 1, 2, 0, 1, 2, 2, 1, 0, 2, 1, 0, 0, 1});
  std::vector<int32_t> plane(64, -9);
  int32_t status = -1;
  CRV_FIT_BOUNDED_PLANE(ring.data(), plane.data(), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(plane[0], 1013);
  EXPECT_EQ(plane[1], 28);
  float centre[3], corner[3];
  ASSERT_TRUE(SgmSurfacePointFloat(plane.data(), 0.5f, 0.5f, centre));
  EXPECT_NEAR(centre[0], 1, 1e-4f);
  EXPECT_NEAR(centre[1], 1, 1e-4f);
  EXPECT_NEAR(centre[2], 1, 1e-4f);
  // Every corner of the square lies inside the plane's parameter square.
  ASSERT_TRUE(SgmSurfacePointFloat(plane.data(), 0, 0, corner));
  // The square's corners lie sqrt(2), about 1.414, from its centre. A plane cut exactly to the
  // square would reach no further, so asking for 1.556 demands a margin of a tenth.
  const float reach = std::hypot(corner[0] - 1, corner[1] - 1);
  EXPECT_GT(reach, std::sqrt(2.0f) * 1.1f);
  EXPECT_NEAR(corner[2], 1, 1e-4f);
}

struct Crossings {
  int32_t count = -1;
  // Room for ten records of four floats: the point and its parameter on the curve. The fill of -9
  // shows which records were never written.
  std::vector<float> recs = std::vector<float>(40, -9);
};

// The plane is a normal and a distance, so {0, 1, 0, 0.5} means y = 0.5. A maximum above ten would
// overrun the records.
Crossings Cross(const std::vector<int32_t>& curve, std::array<float, 4> plane, int32_t max) {
  Crossings c;
  CRV_PLANE_CROSSINGS(plane.data(), curve.data(), &max, &c.count, c.recs.data());
  return c;
}

TEST_F(PlanarFaceTest, CrossingsAreFoundInOrderAndStopAtTheMaximum) {
  // A zigzag through y = 0.5 three times, at x = 0.5, 1.5 and 2.5.
  const std::vector<int32_t> zigzag = f7test::NurbPolyline({0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0});
  const std::array<float, 4> plane{0, 1, 0, 0.5f};
  const Crossings all = Cross(zigzag, plane, 10);
  ASSERT_EQ(all.count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(all.recs[4 * k], 0.5f + k, 0.01f) << k;
    EXPECT_NEAR(all.recs[4 * k + 1], 0.5f, 0.005f) << k;
    // The parameter runs from 0 to 1 over the whole polyline. Each of the three segments is
    // crossed at its middle, giving 1/6, 1/2 and 5/6.
    EXPECT_NEAR(all.recs[4 * k + 3], (0.5f + k) / 3, 0.01f) << k;
  }
  const Crossings first = Cross(zigzag, plane, 1);
  ASSERT_EQ(first.count, 1);
  EXPECT_NEAR(first.recs[0], 0.5f, 0.01f);
  // The second record must stay unwritten, not merely uncounted.
  EXPECT_EQ(first.recs[4], -9);
  const Crossings none = Cross(zigzag, {0, 0, 1, 1}, 10);
  EXPECT_EQ(none.count, 0);
  const Crossings noRoom = Cross(zigzag, plane, 0);
  EXPECT_EQ(noRoom.count, 0);
  EXPECT_EQ(noRoom.recs[0], -9);
}

TEST_F(PlanarFaceTest, CrossingOfAStraightLineIsRefinedOntoThePlane) {
  const std::vector<int32_t> line = Line({0, 0, 0}, {4, 2, 0});
  // The plane x = 1.3 cuts the line at the fraction 1.3 / 4 = 0.325, where y is 2 * 0.325 = 0.65.
  const Crossings c = Cross(line, {1, 0, 0, 1.3f}, 4);
  ASSERT_EQ(c.count, 1);
  EXPECT_NEAR(c.recs[0], 1.3f, 0.005f);
  EXPECT_NEAR(c.recs[1], 0.65f, 0.005f);
  EXPECT_NEAR(c.recs[3], 1.3f / 4, 0.002f);
}

} // namespace
