// Collapsed edges of a surface's unit square.
#include <gtest/gtest.h>

#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

// Runs both entries on one surface and checks that they agree, so the tests need only look at the
// members. The starting values of -1 expose outputs that were never written. EXPECT is used
// because gtest's fatal assertions cannot stand in a constructor.
struct Edges {
  int32_t direction = -1, flags[2] = {-1, -1}, status = -1;
  float smallest = -1;
  explicit Edges(const std::vector<int32_t>& surface) {
    SRF_DEGENERATE_EDGES_X(surface.data(), &direction, flags, &status, &smallest);
    int32_t d = -1, f[2] = {-1, -1}, s = -1;
    SRF_DEGENERATE_EDGES(surface.data(), &d, f, &s);
    EXPECT_EQ(d, direction);
    EXPECT_EQ(f[0], flags[0]);
    EXPECT_EQ(f[1], flags[1]);
    EXPECT_EQ(s, status);
  }
};

TEST(DegenerateEdges, CollapsedEdgesGiveTheLastDirectionAndEveryFlag) {
  struct Case {
    const char* name;
    float corners[12]; // (u0, v0), (u1, v0), (u0, v1), (u1, v1)
    // Direction 1 stands for a collapsed u edge, 2 for a v edge and 0 for none. Both directions
    // share the low and high flags: with u = 0 and v = 1 collapsed, u sets low, v sets high, and
    // the direction ends as 2.
    int32_t direction, low, high;
    float smallest;
  } cases[] = {
      {"flat", {0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 3, 0}, 0, 0, 0, 2},
      {"u = 0", {0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 3, 0}, 1, 1, 0, 0},
      {"v = 1", {0, 0, 0, 2, 0, 0, 1, 3, 0, 1, 3, 0}, 2, 0, 1, 0},
      {"u = 0 and u = 1", {0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0}, 1, 1, 1, 0},
      {"u = 0 and v = 1", {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> s = f7test::BilinearPatch(c.corners);
    ASSERT_FALSE(s.empty());
    Edges e(s);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.direction, c.direction);
    EXPECT_EQ(e.flags[0], c.low);
    EXPECT_EQ(e.flags[1], c.high);
    EXPECT_NEAR(e.smallest, c.smallest, 1e-6f);
  }
}

TEST(DegenerateEdges, EndsThatMeetAroundAnOpenMiddleAreNoCollapse) {
  // The u = 0 edge of a cylinder's half runs from one point round and back.
  f7test::GeometryBlob cylinder = f7test::GeometryBlob::Surface(1014, {1.0f});
  // A full turn brings the edge back to its start, so its end points alone would look like a
  // collapse; the points between tell it apart.
  cylinder.Range(0, 0, 6.2831855f).Range(1, 0, 2).Orientation(1);
  Edges e(cylinder.words);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.direction, 0);
  EXPECT_EQ(e.flags[0] + e.flags[1], 0);
  EXPECT_GT(e.smallest, 1.0f);
}

TEST(DegenerateEdges, AFailedEvaluationEndsWithStatusOne) {
  const f7test::GeometryBlob bad = f7test::GeometryBlob::Surface(1033, {});
  Edges e(bad.words);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.direction, 0);
  EXPECT_EQ(e.flags[0] + e.flags[1], 0);
  // No edge was measured, so the smallest size keeps its huge starting value.
  EXPECT_EQ(e.smallest, 1e10f);
}

} // namespace
