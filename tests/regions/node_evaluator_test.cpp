// The node evaluator and its cached entries: nodes of a region collected
// once per count and get, ascending and distinct, the evaluated ones left
// out on request, and the ownership of a node by a surface.
#include <gtest/gtest.h>

#include <vector>

#include "db/results/fem_index.h"
#include "mesh_region_fixture.h"
#include "posted_messages.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/node_evaluator.h"
#include "regions/femeval/region_factory.h"
#include "regions/femeval/unassoc_nodes.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using NodeEvaluation = MeshRegionTest;

// Exercises the count and get entries of the node evaluator and the cache between them. A count
// leaves its collected nodes in the cache, the next get for the same region hands them out, and
// the get empties the cache whether it succeeds or runs out of room. This helper calls the get
// directly, passing the room in and receiving the number of nodes through the same argument. Other
// tests cover the shared mesh index, the region type entries and which surface owns a node.
std::vector<int32_t> nodesOf(int32_t lbcId, int32_t regionId, int32_t exclude = 1, int32_t room = 8) {
  std::vector<int32_t> ids(static_cast<size_t>(room), -1);
  int32_t count = room;
  EXPECT_EQ(RegnNodeEvalGet(lbcId, regionId, exclude, &count, ids.data()), 0);
  ids.resize(static_cast<size_t>(count));
  return ids;
}

bool cacheIsEmpty() {
  const RegnNodeEvaluator& cached = RegnGetCachedEvaluators().node;
  return RegnEvaluatorLbcId(cached) == 0 && RegnEvaluatorAppRegionId(cached) == 0 && cached.count() == 0;
}

// Runs without the fixture, so no database is set up. The pair 0, 0 is also what an empty cache
// carries, and the get leaves the array untouched.
TEST(NodeEvaluationWithoutDatabase, TheEmptyPairCountsNoNodes) {
  int32_t count = -1;
  EXPECT_EQ(RegnNodeEvalCount(0, 0, &count), 0);
  EXPECT_EQ(count, 0);
  int32_t room = 4, ids[4] = {-1, -1, -1, -1};
  EXPECT_EQ(RegnNodeEvalGet(0, 0, 1, &room, ids), 0);
  EXPECT_EQ(room, 0);
  EXPECT_EQ(ids[0], -1);
}

// The mesh index and face connectivity that region evaluations share are
// read once per mesh, and again as soon as a node or element is made.
TEST_F(NodeEvaluation, TheMeshIndexIsBuiltOnceAndAgainWhenTheMeshChanges) {
  makeNodes({1, 2, 3, 4, 5, 6, 7, 8});
  makeElement(10, kQuad4, {1, 2, 3, 4});
  ASSERT_EQ(RegnBuildConnectivity(), 0);
  const int32_t built = FEMIndexGet()->generation;
  ASSERT_EQ(RegnBuildConnectivity(), 0);
  EXPECT_EQ(FEMIndexGet()->generation, built);
  // The new element uses nodes that already exist, so the element alone must cause the rebuild.
  // Node 9 below does the same without belonging to an element.
  makeElement(11, kQuad4, {5, 6, 7, 8});
  ASSERT_EQ(RegnBuildConnectivity(), 0);
  EXPECT_EQ(FEMIndexGet()->generation, built + 1);
  EXPECT_EQ(FEMIndexGet()->elementCount, 2);
  makeNodes({9});
  ASSERT_EQ(RegnBuildConnectivity(), 0);
  EXPECT_EQ(FEMIndexGet()->nodeCount, 9);
}

TEST_F(NodeEvaluation, NodesNamedTwiceComeOnceAscending) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123, 123}, {7, 3, 7});
  int32_t count = 0;
  ASSERT_EQ(RegnNodeEvalCount(id, 1, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(nodesOf(id, 1), (std::vector<int32_t>{3, 7}));
  EXPECT_TRUE(cacheIsEmpty());
}

TEST_F(NodeEvaluation, AGetAfterTheCountUsesItsNodesAndTheNextGetCollectsAgain) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123}, {3, 7});
  memdebugsettings().statistics = true;
  // Every collection takes one node list (application 7).
  const auto lists = [] { return memstatistics(7).blocksAllocated; };
  const double before = lists();
  int32_t count = 0;
  ASSERT_EQ(RegnNodeEvalCount(id, 1, &count), 0);
  ASSERT_EQ(count, 2);
  const double counted = lists();
  EXPECT_GT(counted, before);
  EXPECT_EQ(nodesOf(id, 1), (std::vector<int32_t>{3, 7}));
  // The get took no new list, so it used the one from the count. It also emptied the cache, which
  // is why the following get must allocate again.
  EXPECT_EQ(lists(), counted);
  EXPECT_EQ(nodesOf(id, 1), (std::vector<int32_t>{3, 7}));
  EXPECT_GT(lists(), counted);
  memdebugsettings().statistics = false;
}

TEST_F(NodeEvaluation, TooLittleRoomFailsLeavesTheCountAndEmptiesTheCache) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123}, {3, 7});
  int32_t count = 0;
  ASSERT_EQ(RegnNodeEvalCount(id, 1, &count), 0);
  f7test::PostedMessages posted;
  int32_t room = 1, ids[1] = {-1};
  EXPECT_EQ(RegnNodeEvalGet(id, 1, 1, &room, ids), kRegnArrayTooSmallCode);
  // The room stays 1 and is not raised to the 2 needed. The cached nodes are dropped as well, so a
  // retry has to collect them again.
  EXPECT_EQ(room, 1);
  EXPECT_EQ(ids[0], -1);
  EXPECT_TRUE(cacheIsEmpty());
  EXPECT_FALSE(posted.all().empty());
}

TEST_F(NodeEvaluation, EvaluatedNodesOfThisRegionAreLeftOutOnRequest) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123, 123}, {3, 5, 7});
  // Only the first row leaves a node out. Node 7 was evaluated for region 2, and the row with id 5
  // has type 124 instead of 123, so both nodes remain.
  evaluated(id, {{123, 3, 0, 1}, {123, 7, 0, 2}, {124, 5, 0, 1}});
  EXPECT_EQ(nodesOf(id, 1, 1), (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(nodesOf(id, 1, 0), (std::vector<int32_t>{3, 5, 7}));
}

TEST_F(NodeEvaluation, ARegionOfAnUndefinedIdFailsWithItsCode) {
  const int32_t id = newLbc();
  f7test::PostedMessages posted;
  int32_t count = -1;
  EXPECT_EQ(RegnNodeEvalCount(id, 5, &count), kLbcInvalidAppRegionIdCode);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RegnAppRegionFemType(id, 5, &count), kLbcInvalidAppRegionIdCode);
  EXPECT_EQ(count, 0);
}

TEST_F(NodeEvaluation, TheRegionTypeEntriesReadTheRegion) {
  const int32_t id = newLbc();
  // Both entries have id 4 and differ only in sub id, and they count as two.
  fillRegion(id, 2, {154, 154}, {4, 4}, {1, 2});
  int32_t fem = 0, geo = -1, count = 0;
  EXPECT_EQ(RegnAppRegionFemType(id, 2, &fem), 0);
  EXPECT_EQ(RegnAppRegionGeoType(id, 2, &geo), 0);
  EXPECT_EQ(RegnAppRegionCount(id, 2, &count), 0);
  EXPECT_EQ(fem, 154);
  EXPECT_EQ(geo, 0);
  EXPECT_EQ(count, 2);
}

TEST_F(NodeEvaluation, ASurfaceOwnsANodeUnlessAllItsElementsLieOnAnotherSurface) {
  makeNodes({1, 2, 3, 4, 5, 6, 9});
  // Surfaces 20 and 21 exist only as ids on these elements, which is all that ownership needs.
  // Nodes 2 and 5 are shared by both elements, and node 9 is in neither.
  makeElement(10, kQuad4, {1, 2, 5, 4}, 3, 20);
  makeElement(11, kQuad4, {2, 3, 6, 5}, 3, 21);
  struct Case {
    int32_t kind, geoId, node;
    bool owned;
  } cases[] = {
      {3, 20, 1, true},   // its element is on the surface
      {3, 21, 1, false},  // every element on another surface
      {3, 21, 2, true},   // one of them is on it
      {4, 21, 1, true},   // geometry of another kind
      {2, 21, 1, true},   // curves own every node
      {3, 21, 9, true},   // no element
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.geoId << " node " << c.node);
    EXPECT_EQ(RegnNodeOwnedBy(RegnGeoNodeIdList(c.kind, c.geoId, nullptr), c.node), c.owned);
  }
}

}  // namespace
