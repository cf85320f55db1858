// Node and element creation in the record store, the shape table and the
// float narrowing of coordinates.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <map>
#include <vector>

#include "db/fem/creation_group.h"
#include "db/fem/element_table.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_element_links.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_table.h"
#include "db/util/float_narrowing.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "fem_fixture.h"

namespace {

using namespace femtest;

// Checks both helpers at the edges of the float range: dbNarrowToFloat must return a finite float
// for each input in the table, infinity and NaN included, while dbFitsFloat tells whether the
// value had to be held at the limit.
TEST(FloatNarrowing, DoublesBeyondTheFloatRangeAreHeldAndTinyOnesBecomeZero) {
  // The largest finite float written as a double, so the cast back is exact and the limit itself
  // still fits, while 1e39 is held at it.
  const double largest = 3.4028234663852886e38;
  // The smallest normal float is kept, whereas 1e-40, which a float could hold only as a
  // subnormal, must come back as zero and still count as fitting.
  const double smallest = 1.1754943508222875e-38;
  // fits: kept as a float without becoming infinite, what the import asks.
  struct Case {
    double in;
    float out;
    bool fits;
  } cases[] = {
      {1e-40, 0.0f, true},
      {-1e-40, 0.0f, true},
      {smallest, float(smallest), true},
      {1e39, float(largest), false},
      {-1e39, float(-largest), false},
      {largest, float(largest), true},
      {-largest, float(-largest), true},
      {1.7e308, float(largest), false},
      {std::numeric_limits<double>::infinity(), float(largest), false},
      {std::numeric_limits<double>::quiet_NaN(), float(largest), false},
      {1.5, 1.5f, true},
      {-2.25e10, -2.25e10f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const float f = dbNarrowToFloat(c.in);
    // A NaN result would compare unequal and fail here, so the NaN row proves that it was replaced
    // by the largest float. The sign of a zero is not checked, because -0.0f equals 0.0f.
    EXPECT_EQ(f, c.out);
    EXPECT_TRUE(std::isfinite(f));
    // 1e39 and the limit narrow to the same float, so only this answer tells a held value from one
    // already in range.
    EXPECT_EQ(dbFitsFloat(c.in), c.fits);
  }
}

// The shape alone does not settle the code: shape 8 gives 28 with 8 nodes, 27 with 27 nodes and 57
// with 64.
TEST(ShapeTable, ShapeAndNodeCountGiveTheTopologyCode) {
  struct Case {
    int32_t shape, nodes, status, topology;
  } cases[] = {{8, 27, 0, 27}, {2, 3, 0, 33}, {8, 8, 0, 28}, {8, 64, 0, 57}, {6, 6, 1, -5}, {3, 5, 1, -5}};
  for (const Case& c : cases) {
    // A marker value: the two refused pairs, 6/6 and 3/5, return 1 and must leave the output as it
    // was.
    int32_t topology = -5;
    EXPECT_EQ(FemGetCorvala25Etop(c.shape, c.nodes, &topology), c.status) << c.shape << "/" << c.nodes;
    EXPECT_EQ(topology, c.topology);
  }
}

// Ties the shape table to the topology records: a row's shape and node count are turned into a
// code, and the record found under that code must give the same pair back.
TEST_F(FemCreateTest, EveryRowOfTheShapeTableIsATopologyOfTheDatabase) {
  const FemShapeTopology* table = femShapeTable();
  for (int32_t r = 0; r < kFemShapeTableRows; ++r) {
    SCOPED_TRACE(table[r].topology);
    int32_t topology = 0;
    ASSERT_EQ(FemGetCorvala25Etop(table[r].shape, table[r].nodeCount, &topology), 0);
    const DbElemTopoRecord* row = DbElemTopoFind(topology, nullptr);
    // Stops at the first code without a record, since the checks below read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->shape, table[r].shape);
    EXPECT_EQ(row->nodeCount, table[r].nodeCount);
  }
}

TEST_F(FemCreateTest, AssignedNodeIdsAreWrittenBackAndCached) {
  std::vector<int32_t> ids{0, 0, 0};
  // makeNodes takes its list by value, so the ids it is assigned, 1 to 3, are not seen here.
  makeNodes(ids);
  std::vector<int32_t> back{0, 0, 0};
  std::vector<float> xyz{1, 2, 3, 4, 5, 6, 7, 8, 9};
  int32_t frames[3] = {0, 0, 0}, failing = -1;
  DbTableClass& cls = dbTableClasses()[kDbNodeClass];
  // Forgets the cached largest id, so the creation has to find it from the stored nodes: 3 is in
  // use, hence 4, 5 and 6, and the cache must then hold 6.
  cls.largestId = -1;
  ASSERT_EQ(DbFCreateNodes(3, frames, frames, xyz.data(), kGroup, back.data(), &failing), 0);
  EXPECT_EQ(back, (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(largestNodeId(), 6);
  EXPECT_EQ(failing, -1);
  DbNodeRecord* n = nullptr;
  // Node 5 is the second of the call, so its coordinates are the second triple: 4, 5, 6.
  ASSERT_EQ(mDbGetNode(5, &n), 0);
  EXPECT_EQ(n->x, 4.0);
  EXPECT_EQ(n->z, 6.0);
  EXPECT_EQ(n->visible, 1);
}

TEST_F(FemCreateTest, IdsZeroOnAnEmptyTableGiveOneTwoThree) {
  std::vector<int32_t> ids{0, 0, 0};
  std::vector<float> xyz(9, 1.0f);
  int32_t frames[3] = {0, 0, 0}, failing = 0;
  ASSERT_EQ(DbFCreateNodes(3, frames, frames, xyz.data(), kGroup, ids.data(), &failing), 0);
  // With no node stored the largest id counts as 0, so assignment starts at 1.
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(largestNodeId(), 3);
  EXPECT_TRUE(nodeExists(3));
}

TEST_F(FemCreateTest, GivenIdsBelowTheNextFreeOneAreLookedUpAndCreated) {
  // 10 comes first and makes 11 the next free id. 5 is below that, so only a lookup can tell
  // whether it is taken, and creating it must not lower the largest id.
  makeNodes({10, 5});
  EXPECT_TRUE(nodeExists(10));
  EXPECT_TRUE(nodeExists(5));
  EXPECT_EQ(largestNodeId(), 10);
}

TEST_F(FemCreateTest, ARepeatedGivenIdGives13000004NamingIt) {
  std::vector<int32_t> ids{7, 7};
  std::vector<float> xyz(6, 0.0f);
  int32_t frames[2] = {0, 0}, failing = 0;
  EXPECT_EQ(DbFCreateNodes(2, frames, frames, xyz.data(), kGroup, ids.data(), &failing), kDbStatusDuplicateKey);
  // failing holds the refused id, not its position in the call, which would be 1. The first 7 was
  // stored before the second was refused, and it stays.
  EXPECT_EQ(failing, 7);
  EXPECT_TRUE(nodeExists(7));
  EXPECT_EQ(largestNodeId(), 7);
}

TEST_F(FemCreateTest, AZeroAmongGivenIdsTakesTheNextFreeIdAndMakesNoNodeZero) {
  std::vector<int32_t> ids{5, 0, 9, 0};
  std::vector<float> xyz(12, 0.0f);
  int32_t frames[4] = {0, 0, 0, 0}, failing = 0;
  ASSERT_EQ(DbFCreateNodes(4, frames, frames, xyz.data(), kGroup, ids.data(), &failing), 0);
  // A zero takes one more than the largest id so far: after the given 5 it becomes 6, after the
  // given 9 it becomes 10. The results replace the zeros in the caller's array.
  EXPECT_EQ(ids, (std::vector<int32_t>{5, 6, 9, 10}));
  EXPECT_FALSE(nodeExists(0));
  EXPECT_EQ(largestNodeId(), 10);
}

// A batch that begins with a 0 keeps the ids given after it.
TEST_F(FemCreateTest, GivenIdsAfterALeadingZeroStayGiven) {
  // Makes 11 the largest id, so the leading zero becomes 12. The given 50 then raises the largest,
  // the next zero becomes 51, and 60 is kept.
  makeNodes({11});
  std::vector<int32_t> ids{0, 50, 0, 60};
  std::vector<float> xyz(12, 0.0f);
  int32_t frames[4] = {0, 0, 0, 0}, failing = 0;
  ASSERT_EQ(DbFCreateNodes(4, frames, frames, xyz.data(), kGroup, ids.data(), &failing), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{12, 50, 51, 60}));
  for (int32_t id : {11, 12, 50, 51, 60}) EXPECT_TRUE(nodeExists(id)) << id;
  EXPECT_EQ(largestNodeId(), 60);
}

// Each new node joins the creation group in both directions, visible, with
// its own record's pointer.
TEST_F(FemCreateTest, CreatedNodesJoinTheCreationGroupWithTheirRecords) {
  // Mixes two given ids with an assigned one, so nodes that got their id either way are checked
  // for their group entries.
  std::vector<int32_t> ids{4, 9, 0};
  std::vector<float> xyz(9, 0.0f);
  int32_t frames[3] = {0, 0, 0}, failing = 0;
  ASSERT_EQ(DbFCreateNodes(3, frames, frames, xyz.data(), kGroup, ids.data(), &failing), 0);
  ASSERT_EQ(ids, (std::vector<int32_t>{4, 9, 10}));
  DbIndexDescriptor* nodeGroup = dbClassIndex(kDbNodeClass, "node_group");
  for (int32_t id : ids) {
    SCOPED_TRACE(id);
    // This index is keyed by node id, then group. Searching from group 0 finds the node's first
    // entry without knowing which group it joined.
    const int32_t probe[2] = {id, 0};
    int32_t member[2] = {0, 0};
    ASSERT_EQ(dbIndexSearch(nodeGroup, kDbIndexFirstAtOrAbove, probe, member, nullptr), 0);
    ASSERT_EQ(member[0], id);
    const int32_t group = member[1];
    EXPECT_NE(group, 0);
    DbPersistentPtr record{}, linked{};
    ASSERT_EQ(mDbLookupNodeKeyId(id, &record), 0);
    // The opposite index is keyed by group, then node. Its entry must point at the very record
    // that the id lookup finds, so both segment and offset are compared.
    const int32_t key[2] = {group, id};
    ASSERT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "group_node"), key, &linked), 0);
    EXPECT_EQ(linked.segment, record.segment);
    EXPECT_EQ(linked.offset, record.offset);
    // A visible node must be absent from the index of hidden members.
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "hidden_group_node"), key, nullptr), kDbNotFound);
    // One group only.
    const int32_t next[2] = {id, group + 1};
    // Searching from one group higher must find nothing or another node's entry: after node 4
    // comes the entry of 9, while 10 has none after it.
    int32_t after[2] = {0, 0};
    const int32_t st = dbIndexSearch(nodeGroup, kDbIndexFirstAtOrAbove, next, after, nullptr);
    EXPECT_TRUE(st == kDbNotFound || after[0] != id);
  }
}

TEST_F(FemCreateTest, DoubleCoordinatesAndFramesAreStored) {
  int32_t ids[1] = {0}, failing = 0;
  // 1e300 is far outside the float range, so it reads back unchanged only if coordinates given as
  // doubles are stored without narrowing.
  const double xyz[3] = {1e300, -0.5, 2.0};
  const int32_t reference[1] = {3}, analysis[1] = {4};
  ASSERT_EQ(createNodes(1, reference, analysis, nullptr, xyz, kGroup, ids, &failing), 0);
  DbNodeRecord* n = nullptr;
  ASSERT_EQ(mDbGetNode(ids[0], &n), 0);
  EXPECT_EQ(n->x, 1e300);
  int32_t a = 0, r = 0;
  // The analysis frame comes first here, while createNodes takes the reference frame first. The
  // different values 3 and 4 would show a swap.
  ASSERT_EQ(mDbGetNodeAnalysisIds(ids[0], &a, &r), 0);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(r, 3);
}

TEST_F(FemCreateTest, AHexahedronIsCreatedWithItsNodesShapeAndCentroid) {
  makeNodes({1, 2, 3, 4, 5, 6, 7, 8});
  int32_t id = 0;
  // The node limit 0 lets the helper use the length of the list, 8. The 4 and 12 are the geometry
  // kind and id read back at the end.
  ASSERT_EQ(createElement(kHex8, {1, 2, 3, 4, 5, 6, 7, 8}, &id, 0, 4, 12), 0);
  EXPECT_EQ(id, 1);
  const DbElementRecord* e = element(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->topology, kHex8);
  EXPECT_EQ(e->shape, 8);
  EXPECT_EQ(e->nodeCount, 8);
  EXPECT_EQ(e->visible, 1);
  // Nodes lie at (id, 2 id, 3 id), so the mean of the ids 1 to 8, 4.5, is also x, and z is 3 * 4.5
  // = 13.5.
  EXPECT_FLOAT_EQ(e->centroid[0], 4.5f);
  EXPECT_FLOAT_EQ(e->centroid[2], 13.5f);
  std::vector<int32_t> nodes(8, 0);
  ASSERT_EQ(mDbGetElementNodeIds(1, 8, nodes.data()), 0);
  EXPECT_EQ(nodes, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  int32_t kind = 0, geometry = 0;
  ASSERT_EQ(mDbGetElementGeometry(1, &kind, &geometry), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(geometry, 12);
}

// Corners near the largest float: their sum is beyond it, their mean not.
TEST_F(FemCreateTest, TheCentroidOfCornersNearTheLargestFloatIsTheirMean) {
  const float big = 3.4e38f;
  std::vector<int32_t> ids{1, 2, 3, 4};
  std::vector<float> xyz{big, 0, -big, big, 1, -big, big, 1, -big, big, 0, -big};
  int32_t frames[4] = {0, 0, 0, 0}, failing = 0;
  ASSERT_EQ(DbFCreateNodes(4, frames, frames, xyz.data(), kGroup, ids.data(), &failing), 0);
  int32_t id = 0;
  ASSERT_EQ(createElement(kQuad4, {1, 2, 3, 4}, &id), 0);
  const DbElementRecord* e = element(id);
  ASSERT_NE(e, nullptr);
  // Adding the four corners in float would reach 1.36e39, an infinity, and dividing by 4 would not
  // bring it back. The exact comparison catches this for both signs.
  EXPECT_EQ(e->centroid[0], big);
  EXPECT_FLOAT_EQ(e->centroid[1], 0.5f);
  EXPECT_EQ(e->centroid[2], -big);
}

TEST_F(FemCreateTest, AMissingNodeGives13000213AndNoElement) {
  // Node 3 is left out, so the third slot of the brick names a node that is not stored.
  makeNodes({1, 2, 4, 5, 6, 7, 8});
  int32_t id = 0;
  EXPECT_EQ(createElement(kHex8, {1, 2, 3, 4, 5, 6, 7, 8}, &id), kDbNotFound);
  EXPECT_EQ(element(1), nullptr);
  // Starts at -1 so that an unwritten count cannot pass for 0. The count shows that the refused
  // creation left no partial element behind.
  int32_t count = -1;
  ASSERT_EQ(mDbGetElementCount(&count), 0);
  EXPECT_EQ(count, 0);
  // The element is made once the node is there.
  makeNodes({3});
  // Set to 0 so that an id is assigned again. The same node list must work now that 3 is stored.
  id = 0;
  ASSERT_EQ(createElement(kHex8, {1, 2, 3, 4, 5, 6, 7, 8}, &id), 0);
  EXPECT_NE(element(id), nullptr);
}

// A strip of quads in one call: each shared node is in the list of every
// element that names it and counts each of them once, a repeated node too.
TEST_F(FemCreateTest, ElementsOfOneCallSharingNodesGetTheirListsLinksAndCentroids) {
  std::vector<int32_t> ids;
  // Two rows of nodes, 1 to 61 and 101 to 161, where k and 100 + k form one rung of the strip.
  for (int32_t k = 1; k <= 61; ++k) ids.insert(ids.end(), {k, 100 + k});
  makeNodes(ids);
  const int32_t count = 61;
  std::vector<int32_t> nodes, topologies(count, kQuad4), kinds(count, 0), geometry(count, 0), made(count, 0);
  // Neighbouring quads share a rung: the first is 1, 2, 102, 101 and the last 60, 61, 161, 160.
  for (int32_t k = 0; k < 60; ++k) nodes.insert(nodes.end(), {1 + k, 2 + k, 102 + k, 101 + k});
  // The 61st element names node 6 twice and takes all its nodes from the strip.
  nodes.insert(nodes.end(), {5, 6, 6, 105});
  int32_t failing = 0;
  ASSERT_EQ(DbFCreateElems(count, 4, topologies.data(), kinds.data(), geometry.data(), nodes.data(), kGroup,
                           made.data(), &failing),
            0);
  for (int32_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    const DbElementRecord* e = element(made[k]);
    ASSERT_NE(e, nullptr);
    const int32_t* want = &nodes[4 * k];
    std::vector<int32_t> back(4, 0);
    ASSERT_EQ(mDbGetElementNodeIds(made[k], 4, back.data()), 0);
    EXPECT_EQ(back, std::vector<int32_t>(want, want + 4));
    // Coordinates are multiples of the node id, so the sum of the ids over 4 gives the centroid. A
    // repeated node counts as often as it is named: (5 + 6 + 6 + 105) / 4 = 30.5 for the last
    // element.
    EXPECT_FLOAT_EQ(e->centroid[0], float(want[0] + want[1] + want[2] + want[3]) / 4.0f);
    EXPECT_FLOAT_EQ(e->centroid[2], 3.0f * float(want[0] + want[1] + want[2] + want[3]) / 4.0f);
  }
  // Node 6 is in the quads that start at 5 and at 6 and in the last element, which makes 3
  // although that element names it twice. The ends of the strip, such as 1 and 161, are used once.
  struct Uses {
    int32_t node, elements;
  } uses[] = {{1, 1}, {2, 2}, {5, 3}, {6, 3}, {105, 3}, {106, 2}, {61, 1}, {161, 1}};
  for (const Uses& u : uses) {
    DbNodeRecord* n = nullptr;
    ASSERT_EQ(mDbGetNode(u.node, &n), 0);
    EXPECT_EQ(n->elementCount, u.elements) << u.node;
  }
  EXPECT_EQ(elementsOfGroup(kGroup).size(), size_t(count));
}

TEST_F(FemCreateTest, ElementsMadeWhileTheNodeLinksAreBuiltJoinTheLinks) {
  makeNodes({1, 2, 3, 4, 5, 6});
  int32_t id = 0;
  ASSERT_EQ(createElement(kQuad4, {1, 2, 3, 4}, &id), 0);
  // Built when only the first element exists, so the two made next can appear in the links only if
  // their creation adds them.
  ASSERT_EQ(mDbBuildNodeElementLinks(), 0);
  const std::vector<int32_t> nodes{4, 3, 5, 6, 6, 5, 4, 4};
  int32_t topologies[2] = {kQuad4, kQuad4}, kinds[2] = {0, 0}, geometry[2] = {0, 0}, made[2] = {0, 0};
  int32_t failing = 0;
  ASSERT_EQ(DbFCreateElems(2, 4, topologies, kinds, geometry, nodes.data(), kGroup, made, &failing), 0);
  const auto elementsOf = [](int32_t node) {
    std::vector<std::pair<int32_t, int32_t>> hits;
    DbNodeElementIterator it;
    mDbInitElementsByNode(&it, node);
    int32_t element = 0, position = 0, topology = 0;
    while (mDbNextElementByNode(&it, &element, &position, &topology) == 0) hits.emplace_back(element, position);
    return hits;
  };
  // Hits come in element order with positions counted from 1. The third element is 6, 5, 4, 4, so
  // node 4 is listed for it once, at its first place, 3.
  EXPECT_EQ(elementsOf(4), (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {2, 1}, {3, 3}}));
  EXPECT_EQ(elementsOf(6), (std::vector<std::pair<int32_t, int32_t>>{{2, 4}, {3, 1}}));
  mDbFreeNodeElementLinks();
}

// Bricks with eight distinct nodes and bricks that name a node more than
// once, with the node links built: every node lists each element that names
// it once, in the order the elements were made, at its first place there.
TEST_F(FemCreateTest, BricksWithAndWithoutRepeatedNodesLinkEachNodeOnce) {
  makeNodes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // Built on a model without elements, so the links checked below all come from the one creation
  // call.
  ASSERT_EQ(mDbBuildNodeElementLinks(), 0);
  const std::vector<int32_t> nodes{1, 2, 3, 4, 5, 6, 7, 8,     // all distinct
                                   5, 6, 7, 8, 9, 10, 11, 12,  // all distinct, sharing a face
                                   1, 2, 3, 3, 5, 6, 7, 7,     // two pairs
                                   4, 4, 4, 4, 9, 9, 9, 9,     // two nodes four times
                                   12, 2, 3, 4, 5, 6, 7, 12};  // one pair at the ends
  const int32_t count = 5;
  std::vector<int32_t> topologies(count, kHex8), kinds(count, 0), geometry(count, 0), made(count, 0);
  int32_t failing = 0;
  ASSERT_EQ(DbFCreateElems(count, 8, topologies.data(), kinds.data(), geometry.data(), nodes.data(), kGroup,
                           made.data(), &failing),
            0);
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> expected;
  for (int32_t e = 0; e < count; ++e) {
    for (int32_t j = 0; j < 8; ++j) {
      auto& hits = expected[nodes[size_t(8 * e + j)]];
      // Elements are walked in the order they were made, so comparing with the last hit is enough
      // to skip a repeat. In the third brick node 3 is recorded at place 3 and skipped at place 4.
      if (hits.empty() || hits.back().first != made[size_t(e)]) hits.emplace_back(made[size_t(e)], j + 1);
    }
    std::vector<int32_t> back(8, 0);
    ASSERT_EQ(mDbGetElementNodeIds(made[size_t(e)], 8, back.data()), 0);
    // The element itself keeps its repeated nodes; only the links leave the repeats out.
    EXPECT_EQ(back, std::vector<int32_t>(nodes.begin() + 8 * e, nodes.begin() + 8 * e + 8)) << e;
  }
  for (const auto& [node, hits] : expected) {
    std::vector<std::pair<int32_t, int32_t>> got;
    DbNodeElementIterator it;
    mDbInitElementsByNode(&it, node);
    int32_t element = 0, position = 0, topology = 0;
    while (mDbNextElementByNode(&it, &element, &position, &topology) == 0) got.emplace_back(element, position);
    EXPECT_EQ(got, hits) << node;
    DbNodeRecord* n = nullptr;
    ASSERT_EQ(mDbGetNode(node, &n), 0);
    // The count in the node record must agree with the links: the fourth brick names node 4 four
    // times but adds 1 to its count.
    EXPECT_EQ(n->elementCount, int32_t(hits.size())) << node;
  }
  mDbFreeNodeElementLinks();
}

TEST_F(FemCreateTest, AMissingNodeInALaterElementOfTheCallStopsThere) {
  makeNodes({1, 2, 3, 101, 102, 103});
  // The first quad is complete. The second fails on its last node, 999, after three nodes that
  // exist.
  const std::vector<int32_t> nodes{1, 2, 102, 101, 2, 3, 103, 999};
  int32_t topologies[2] = {kQuad4, kQuad4}, kinds[2] = {0, 0}, geometry[2] = {0, 0}, made[2] = {0, 0};
  int32_t failing = 0;
  EXPECT_EQ(DbFCreateElems(2, 4, topologies, kinds, geometry, nodes.data(), kGroup, made, &failing), kDbNotFound);
  // The call is not undone as a whole: the element made before the failure stays, and stays in its
  // group.
  EXPECT_NE(element(1), nullptr);
  EXPECT_EQ(element(2), nullptr);
  DbNodeRecord* n = nullptr;
  ASSERT_EQ(mDbGetNode(2, &n), 0);
  // Node 2 is named by both quads, so a count of 1 shows that the refused quad was not counted on
  // the nodes found before 999.
  EXPECT_EQ(n->elementCount, 1);
  EXPECT_EQ(elementsOfGroup(kGroup), std::vector<int32_t>{1});
}

TEST_F(FemCreateTest, TooFewNodeSlotsForTheTopologyGive13000072) {
  makeNodes({1, 2, 3, 4, 5, 6, 7, 8});
  int32_t id = 0;
  // All eight nodes exist, so the refusal comes from the slot count alone: 8 slots are passed for
  // a topology of 20 nodes.
  EXPECT_EQ(createElement(kHex20, {1, 2, 3, 4, 5, 6, 7, 8}, &id, 8), kDbTooFewNodeSlots);
  EXPECT_EQ(element(1), nullptr);
}

TEST_F(FemCreateTest, AbsentMidSideNodesLeaveEmptySlotsAndTheCornersMakeTheCentroid) {
  makeNodes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // The tenth slot is empty between two filled ones, and the resize leaves slots 12 to 20 empty as
  // well.
  std::vector<int32_t> nodes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10};
  nodes.resize(20, 0);
  int32_t id = 0;
  ASSERT_EQ(createElement(kHex20, nodes, &id), 0);
  const DbElementRecord* e = element(id);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->nodeCount, 20);
  // Only the corners 1 to 8 count: 2 * 4.5 = 9. Taking nodes 9 and 10 in would give 2 * 55 / 10 =
  // 11.
  EXPECT_FLOAT_EQ(e->centroid[1], 9.0f);
  std::vector<int32_t> back(20, -1);
  ASSERT_EQ(mDbGetElementNodeIds(id, 20, back.data()), 0);
  // Zeros come back in their places, so nodes after a gap are not moved up: 10 stays in slot 11.
  EXPECT_EQ(back, nodes);
}

TEST_F(FemCreateTest, ARunOfLikeElementsReadsTheTopologyOnce) {
  makeNodes({1, 2, 3, 4});
  int32_t id = 0;
  ASSERT_EQ(createElement(kQuad4, {1, 2, 3, 4}, &id), 0);
  DbElemTopoCacheReset();
  // With the cache emptied and the next engine lookup set to fail, the second quad can be made
  // only from the topology kept from the first, although it comes in a separate call.
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  id = 0;
  ASSERT_EQ(createElement(kQuad4, {4, 3, 2, 1}, &id), 0);
  EXPECT_EQ(id, 2);
  // No lookup was expected to use up the fault, so it has to be cleared before it hits later code.
  KdbFaultInjector::reset();
}

TEST_F(FemCreateTest, AnUnknownTopologyIsReportedAndFlagged) {
  makeNodes({1, 2});
  int32_t id = 0;
  // Both nodes exist, so the code 99 is what fails. It gives the engine error status, not
  // kDbNotFound, and sets the error flag.
  EXPECT_EQ(createElement(99, {1, 2}, &id), kDbStatusEngineError);
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during select - elem topology"), std::string::npos);
}

TEST_F(FemCreateTest, ElementIdsAreAssignedOrRefusedWhenTaken) {
  makeNodes({1, 2, 3, 4});
  std::vector<int32_t> nodes{1, 2, 3, 4, 4, 3, 2, 1};
  int32_t topologies[2] = {kQuad4, kQuad4}, kinds[2] = {0, 0}, geometry[2] = {0, 0};
  std::vector<int32_t> ids{0, 0};
  int32_t failing = 0;
  ASSERT_EQ(DbFCreateElems(2, 4, topologies, kinds, geometry, nodes.data(), kGroup, ids.data(), &failing), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
  // 7 is free and is created first, while 2 was assigned by the call before, so the creation stops
  // there. Element 7 stays and becomes the largest id.
  ids = {7, 2};
  EXPECT_EQ(DbFCreateElems(2, 4, topologies, kinds, geometry, nodes.data(), kGroup, ids.data(), &failing),
            kDbStatusDuplicateKey);
  EXPECT_EQ(failing, 2);
  EXPECT_NE(element(7), nullptr);
  EXPECT_EQ(dbTableClasses()[kDbElementClass].largestId, 7);
  // A 0 after a given id takes the next free id: no element 0.
  ids = {9, 0};
  ASSERT_EQ(DbFCreateElems(2, 4, topologies, kinds, geometry, nodes.data(), kGroup, ids.data(), &failing), 0);
  EXPECT_EQ(ids, (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(element(0), nullptr);
}

// The largest id leaves no next one: refused, for nodes and elements, given
// or assigned after it.
TEST_F(FemCreateTest, TheLargestIdIsRefusedWithTheIdRangeError) {
  constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
  std::vector<float> xyz(6, 0.0f);
  int32_t frames[2] = {0, 0}, failing = 0;
  std::vector<int32_t> ids{kLargest};
  EXPECT_EQ(DbFCreateNodes(1, frames, frames, xyz.data(), kGroup, ids.data(), &failing), kDbNodeIdsExhausted);
  EXPECT_EQ(failing, kLargest);
  EXPECT_FALSE(nodeExists(kLargest));

  // 2147483646 is the last usable id. It is stored, but the zero after it would need 2147483647,
  // so the second node is refused and the first stays.
  ids = {kLargest - 1, 0};
  EXPECT_EQ(DbFCreateNodes(2, frames, frames, xyz.data(), kGroup, ids.data(), &failing), kDbNodeIdsExhausted);
  EXPECT_TRUE(nodeExists(kLargest - 1));
  EXPECT_FALSE(nodeExists(kLargest));
  EXPECT_EQ(largestNodeId(), kLargest - 1);

  // One existing node fills all four slots, so only the element id can cause the refusal.
  std::vector<int32_t> nodes{kLargest - 1, kLargest - 1, kLargest - 1, kLargest - 1};
  int32_t topologies[1] = {kQuad4}, kinds[1] = {0}, geometry[1] = {0};
  ids = {kLargest};
  EXPECT_EQ(DbFCreateElems(1, 4, topologies, kinds, geometry, nodes.data(), kGroup, ids.data(), &failing),
            kDbElementIdsExhausted);
  EXPECT_EQ(element(kLargest), nullptr);
}

TEST_F(FemCreateTest, GroupZeroJoinsTheActiveGroupOfTheCurrentViewport) {
  KdbRef<Group> g;
  ASSERT_EQ(Group::insert(g, 4, "other", Db::m_current), KdbResult::Success);
  // Makes group 4 active while the fixture's group 1 exists too, so an element that lands in group
  // 1 by mistake is noticed below.
  currentViewport(4);
  makeNodes({1, 2, 3, 4});
  int32_t topology = kQuad4, kind = 0, geometry = 0, id = 0, failing = 0;
  const int32_t nodes[4] = {1, 2, 3, 4};
  ASSERT_EQ(DbFCreateElems(1, 4, &topology, &kind, &geometry, nodes, 0, &id, &failing), 0);
  EXPECT_EQ(elementsOfGroup(4), std::vector<int32_t>{id});
  EXPECT_TRUE(elementsOfGroup(kGroup).empty());
  EXPECT_EQ(nodesInGroup(0, {0}), 0);
  EXPECT_TRUE(messages().empty());
}

// The active group found last is kept only while the rows it came from are
// unchanged: a new active group, and a rollback of one, are followed.
TEST_F(FemCreateTest, GroupZeroFollowsChangesAndRollbacksOfTheActiveGroup) {
  KdbRef<Group> four, five;
  ASSERT_EQ(Group::insert(four, 4, "four", Db::m_current), KdbResult::Success);
  ASSERT_EQ(Group::insert(five, 5, "five", Db::m_current), KdbResult::Success);
  currentViewport(4);
  int32_t group = 0;
  ASSERT_EQ(dbCreationGroup(DbCreationKind::Elements, 0, &group), 0);
  EXPECT_EQ(group, 4);
  ASSERT_EQ(dbCreationGroup(DbCreationKind::Nodes, 0, &group), 0);
  EXPECT_EQ(group, 4);

  KdbRef<Viewport> vp;
  ASSERT_EQ(Viewport::lookup(vp, 1, Db::m_current), KdbResult::Success);
  // Changing the viewport must outdate the kept answer at once, without waiting for a commit.
  vp.set_activeGroup(five);
  ASSERT_EQ(dbCreationGroup(DbCreationKind::Elements, 0, &group), 0);
  EXPECT_EQ(group, 5);
  // Fixes group 5 as the state that the rollback below returns to.
  ASSERT_EQ(Db::m_current->commit(), KdbResult::Success);

  // This change stays uncommitted: it must be seen while pending and be gone after the rollback,
  // so the answers are 4 and then 5.
  vp.set_activeGroup(four);
  ASSERT_EQ(dbCreationGroup(DbCreationKind::Elements, 0, &group), 0);
  EXPECT_EQ(group, 4);
  ASSERT_EQ(Db::m_current->rollback(), KdbResult::Success);
  ASSERT_EQ(dbCreationGroup(DbCreationKind::Elements, 0, &group), 0);
  EXPECT_EQ(group, 5);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FemCreateTest, NoActiveGroupOrNoViewportIsRefused) {
  currentViewport(0);
  EXPECT_EQ(nodesInGroup(0, {0}), 13000008);
  KdbRef<ControlInfo> control;
  ASSERT_EQ(Db::m_current->lookupByAutoId(*ControlInfo::entity, 1, &control), KdbResult::Success);
  KdbRef<Viewport> vp;
  ASSERT_EQ(Viewport::insert(vp, 2, Db::m_current), KdbResult::Success);
  control.set_currentVp(vp);
  // Removed after the control row was pointed at it, so that row names a viewport that is gone.
  // Viewport 1 still exists without an active group; falling back to it would give 13000008
  // instead.
  vp.remove();
  // The current viewport is gone: no viewport answers.
  EXPECT_EQ(nodesInGroup(0, {0}), 13000014);
  EXPECT_TRUE(messages().empty());
}

TEST_F(FemCreateTest, AMissingGroupGives13000008AndElementsAlsoAlert) {
  EXPECT_EQ(nodesInGroup(77, {0}), 13000008);
  EXPECT_TRUE(messages().empty());
  int32_t topology = kQuad4, kind = 0, geometry = 0, id = 0, failing = 0;
  const int32_t nodes[4] = {1, 2, 3, 4};
  // Nodes 1 to 4 do not exist in this test, yet the answer is the code for the group, so the group
  // is checked before the nodes.
  EXPECT_EQ(DbFCreateElems(1, 4, &topology, &kind, &geometry, nodes, 77, &id, &failing), 13000008);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAlert during select - group table"), std::string::npos);
  // An alert only leaves a message. Unlike the abort for an unknown topology, it does not set the
  // error flag.
  EXPECT_EQ(DbErrorFlagIsSet(), 0);
  // A negative group asks for no lookup: the nodes join group 0.
  EXPECT_EQ(nodesInGroup(-1, {0}), 0);
}

}  // namespace
