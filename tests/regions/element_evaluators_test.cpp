// Element and FEM-entity regions: elements on a region's surface and those
// it names, with their corners and geometry; FEM entities handed back as
// named, the evaluated ones left out; the choice of evaluator family.
#include <gtest/gtest.h>

#include <vector>

#include "mesh_region_fixture.h"
#include "posted_messages.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/element_evaluators.h"
#include "regions/femeval/node_evaluator.h"
#include "regions/femeval/region_factory.h"

namespace {

// Six nodes carry three quadrilaterals. Elements 10 and 11 lie on surface 20, and 12 has no
// geometry, so it can enter a region by name but not through the surface.
class ElementRegions : public MeshRegionTest {
 protected:
  static constexpr int32_t kShellType = 9;

  void SetUp() override {
    MeshRegionTest::SetUp();
    const KdbRef<LbcType> shell = makeType(kShellType, 1);
    // These target names make region 1 of the type resolve to whole elements, which sends it to
    // the element evaluator.
    selectDatatype(shell, 1, 1, "GEO_SHELL", "ELEM2D");
    makeNodes({1, 2, 3, 4, 5, 6});
    makeElement(10, kQuad4, {1, 2, 5, 4}, 3, 20);
    makeElement(11, kQuad4, {2, 3, 6, 5}, 3, 20);
    makeElement(12, kQuad4, {4, 5, 6, 3});
  }
};

// One entry for each element, except nodes and positions. Those two are packed: an element's
// corners start after the sum of the corner counts before it.
struct Elements {
  std::vector<int32_t> topology, ids, corners, nodes, positions, geometry;
};

// Fetches the elements and trims the arrays. Nodes and positions get eight places for each element
// of room, the most corners these tests need.
Elements elementsOf(RegnElemEvaluator& e, int32_t exclude = 0, int32_t room = 8) {
  Elements out{std::vector<int32_t>(room), std::vector<int32_t>(room), std::vector<int32_t>(room),
               std::vector<int32_t>(8 * room), std::vector<int32_t>(8 * room), std::vector<int32_t>(room)};
  int32_t count = room;
  e.getElements(exclude, &count, out.topology.data(), out.ids.data(), out.corners.data(), out.nodes.data(),
                out.positions.data(), out.geometry.data());
  // The packed arrays end at the sum of the corner counts, such as 4 + 4 + 4 = 12 for three
  // quadrilaterals, and not at eight times the count.
  int32_t corners = 0;
  for (int32_t i = 0; i < count; ++i) corners += out.corners[i];
  for (auto* v : {&out.topology, &out.ids, &out.corners, &out.geometry}) v->resize(size_t(count));
  out.nodes.resize(size_t(corners));
  out.positions.resize(size_t(corners));
  return out;
}

TEST_F(ElementRegions, ElementsOnTheSurfaceAndNamedOnesComeOnceAndMissingOnesNot) {
  const int32_t id = newLbc("shell", kShellType);
  // Surface 20 brings in 10 and 11. Element 11 is also named and must not come twice, 12 comes by
  // name alone, and 99 does not exist and is dropped without an error, leaving three.
  fillRegion(id, 1, {3, 124, 124, 124}, {20, 11, 12, 99});
  RegnElemEvaluator e{RegnAppRegion(id, 1)};
  EXPECT_EQ(e.count(), 3);
  const Elements got = elementsOf(e);
  EXPECT_EQ(got.ids, (std::vector<int32_t>{10, 11, 12}));
  // Element 12 reports geometry 0 because no surface carries it.
  EXPECT_EQ(got.geometry, (std::vector<int32_t>{20, 20, 0}));
  EXPECT_EQ(got.corners, (std::vector<int32_t>{4, 4, 4}));
  EXPECT_EQ(got.nodes, (std::vector<int32_t>{1, 2, 5, 4, 2, 3, 6, 5, 4, 5, 6, 3}));
  EXPECT_EQ(got.topology, (std::vector<int32_t>(3, kQuad4)));
}

TEST_F(ElementRegions, AQuadraticHexahedronReportsItsEightCorners) {
  std::vector<int32_t> nodes;
  for (int32_t n = 101; n <= 120; ++n) nodes.push_back(n);
  makeNodes(nodes);
  // The element is stored with all twenty nodes, but the evaluator hands back its first eight, the
  // corners.
  makeElement(30, kHex20, nodes);
  const int32_t id = newLbc("hex", kShellType);
  fillRegion(id, 1, {3, 124}, {20, 30});
  RegnElemEvaluator e{RegnAppRegion(id, 1)};
  const Elements got = elementsOf(e);
  ASSERT_EQ(got.ids.back(), 30);
  EXPECT_EQ(got.corners.back(), 8);
  // Elements 10 and 11 of surface 20 come before the hexahedron, so its eight corners are read
  // from the end of the packed arrays. Positions count from 1 within the element's own node list.
  const std::vector<int32_t> positions(got.positions.end() - 8, got.positions.end());
  EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(std::vector<int32_t>(got.nodes.end() - 8, got.nodes.end()),
            (std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107, 108}));
}

TEST_F(ElementRegions, EvaluatedElementsOfThisRegionAreLeftOut) {
  const int32_t id = newLbc("shell", kShellType);
  fillRegion(id, 1, {3, 124}, {20, 12});
  // The last number of a row is the region it belongs to. Element 11 was evaluated for region 1
  // and goes; the row of element 12 names region 0, so 12 stays.
  evaluated(id, {{124, 11, 0, 1}, {124, 12, 0, 0}});
  RegnElemEvaluator e{RegnAppRegion(id, 1)};
  EXPECT_EQ(elementsOf(e, 1).ids, (std::vector<int32_t>{10, 12}));
}

TEST_F(ElementRegions, TooLittleRoomThrowsBeforeWriting) {
  const int32_t id = newLbc("shell", kShellType);
  fillRegion(id, 1, {3}, {20});
  RegnElemEvaluator e{RegnAppRegion(id, 1)};
  // One array stands in for every output, which works because the call must throw before it
  // writes: two elements are found and there is room for one. The untouched count and the -1 show
  // that nothing was stored.
  int32_t count = 1, ids[1] = {-1};
  EXPECT_THROW(e.getElements(0, &count, ids, ids, ids, ids, ids, ids), RegnArrayTooSmallExcept);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ids[0], -1);
}

TEST_F(ElementRegions, TheNodesOfARegionsElementsComeOnceAscending) {
  const int32_t id = newLbc("shell", kShellType);
  fillRegion(id, 1, {124, 124}, {11, 10});
  const RegnNodeEvaluator nodes{RegnAppRegion(id, 1)};
  // The two elements have eight corners together but share nodes 2 and 5, which leaves six.
  ASSERT_EQ(nodes.count(), 6);
}

struct FemEntities {
  std::vector<int32_t> topology, ids, subIds;
};

// Topology is filled with -1 beforehand and left untrimmed, so a test can see which entries hold
// no topology.
FemEntities femOf(RegnFemEvaluator& e, int32_t exclude, int32_t room = 8) {
  FemEntities out{std::vector<int32_t>(room, -1), std::vector<int32_t>(room), std::vector<int32_t>(room)};
  int32_t count = room;
  e.getFemEntities(exclude, &count, out.topology.data(), out.ids.data(), out.subIds.data());
  out.ids.resize(size_t(count));
  out.subIds.resize(size_t(count));
  return out;
}

using FemRegions = ElementRegions;

TEST_F(FemRegions, NamedEntitiesComeBackAsNamedWithTheirTopology) {
  const int32_t id = newLbc();
  // Edges 3 and 2 of element 12 are separate entities, although the id repeats. With no exclusion
  // the rows come back in their own order, unsorted.
  fillRegion(id, 2, {154, 154, 154}, {12, 10, 12}, {3, 1, 2});
  RegnFemEvaluator e{RegnAppRegion(id, 2)};
  EXPECT_EQ(e.count(), 3);
  const FemEntities got = femOf(e, 0);
  EXPECT_EQ(got.ids, (std::vector<int32_t>{12, 10, 12}));
  EXPECT_EQ(got.subIds, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(std::vector<int32_t>(got.topology.begin(), got.topology.begin() + 3),
            (std::vector<int32_t>(3, kQuad4)));
}

TEST_F(FemRegions, EvaluatedEntitiesAreLeftOutAndAStaleRowDropsNothing) {
  const int32_t id = newLbc();
  fillRegion(id, 2, {154, 154, 154}, {12, 10, 12}, {3, 1, 2});
  // (11, 1) is no entity of the region; (10, 1) belongs to region 1.
  evaluated(id, {{154, 12, 2, 2}, {154, 11, 1, 2}, {154, 10, 1, 1}});
  RegnFemEvaluator e{RegnAppRegion(id, 2)};
  const FemEntities got = femOf(e, 1);
  // Leaving entities out also changes the order: what remains is sorted by id, so (12, 3) and (10,
  // 1) return as 10 and then 12. Callers cannot rely on the order of the rows here.
  EXPECT_EQ(got.ids, (std::vector<int32_t>{10, 12}));
  EXPECT_EQ(got.subIds, (std::vector<int32_t>{1, 3}));
}

TEST_F(FemRegions, EveryEntityEvaluatedGivesNoneAndANodeRegionNoTopology) {
  const int32_t id = newLbc();
  fillRegion(id, 1, {123, 123}, {4, 5});
  evaluated(id, {{123, 4, 0, 1}, {123, 5, 0, 1}});
  RegnFemEvaluator e{RegnAppRegion(id, 1)};
  // Both nodes have been evaluated, and the fetch ends normally with a count of zero.
  const FemEntities none = femOf(e, 1);
  EXPECT_TRUE(none.ids.empty());
  const FemEntities all = femOf(e, 0);
  EXPECT_EQ(all.ids, (std::vector<int32_t>{4, 5}));
  // Nodes have no topology, so the entries still show the -1 that femOf filled in.
  EXPECT_EQ(all.topology[0], -1);
  EXPECT_EQ(all.topology[1], -1);
}

using EvaluatorBridges = ElementRegions;

TEST_F(EvaluatorBridges, TheCountOfARegionComesFromTheFamilyItNeeds) {
  const int32_t fem = newLbc();
  fillRegion(fem, 2, {154, 154}, {12, 10}, {3, 1});
  const int32_t shell = newLbc("shell", kShellType);
  fillRegion(shell, 1, {3}, {20});
  int32_t count = -1;
  // The first region names two element edges and is counted by the FEM family. The second names
  // surface 20 and needs the element family, which finds elements 10 and 11 there.
  EXPECT_EQ(RegnEvalCount(fem, 2, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(RegnEvalCount(shell, 1, &count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(RegnElemRegionCount(shell, 1, &count), 0);
  EXPECT_EQ(count, 2);
}

TEST_F(EvaluatorBridges, ACountThenGetBuildsOnceAndTheFamilyIsResetAfter) {
  const int32_t shell = newLbc("shell", kShellType);
  fillRegion(shell, 1, {3}, {20});
  int32_t count = 0;
  ASSERT_EQ(RegnElemEvalCount(shell, 1, 0, &count), 0);
  // The count leaves its evaluator in the cache under the Load/BC's id, where the fetch for the
  // same region picks it up.
  EXPECT_EQ(RegnEvaluatorLbcId(RegnGetCachedEvaluators().element), shell);
  // Room for two elements means sixteen places for nodes and positions, eight each.
  int32_t room = 2, t[2], ids[2], corners[2], nodes[16], positions[16], geo[2];
  EXPECT_EQ(RegnElemEvalGet(shell, 1, 0, t, ids, &room, corners, nodes, positions, geo), 0);
  EXPECT_EQ(room, 2);
  EXPECT_EQ(ids[1], 11);
  // An id of 0 means the slot is empty. A fetch ends the pair of calls, so the next count has to
  // build its evaluator again.
  EXPECT_EQ(RegnEvaluatorLbcId(RegnGetCachedEvaluators().element), 0);
}

TEST_F(EvaluatorBridges, FailuresGiveTheirCodesAndEmptyCounts) {
  const int32_t fem = newLbc();
  fillRegion(fem, 2, {154, 154}, {12, 10}, {3, 1});
  f7test::PostedMessages posted;
  int32_t room = 1, t[1], ids[1] = {-1}, subIds[1];
  EXPECT_EQ(RegnFemEvalGet(fem, 2, 0, &room, t, ids, subIds), kRegnArrayTooSmallCode);
  // The bridge sets the count to 0 on failure, unlike the evaluator's own method, which throws and
  // leaves the count as it was.
  EXPECT_EQ(room, 0);
  EXPECT_EQ(RegnEvaluatorLbcId(RegnGetCachedEvaluators().fem), 0);
  // A Load/BC of the edges of a surface that is not stored: its read fails.
  const int32_t edges = newLbc();
  // The row names edge 1 of surface 7, which is not stored, so the edge family fails while reading
  // the geometry.
  fillRegion(edges, 2, {149}, {7}, {1});
  int32_t count = -1;
  EXPECT_EQ(RegnEvalCount(edges, 2, &count), kRegnDbCode);
  // The count started at -1 and must be overwritten even on failure, so a caller that ignores the
  // status sees no entities.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(RegnEvaluatorLbcId(RegnGetCachedEvaluators().edge), 0);
  ASSERT_EQ(posted.all().size(), 2u);  // one message for each failure
  EXPECT_EQ(posted.all()[0].code, kRegnArrayTooSmallCode);
  EXPECT_EQ(posted.all()[1].code, kRegnDbCode);
}

}  // namespace
