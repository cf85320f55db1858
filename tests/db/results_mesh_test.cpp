// The results mesh index (positions of nodes, elements and connectors, id
// lookups) and the face connectivity of solid elements over it.
#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "connectors/connector_fixture.h"
#include "db/fem/fem_create.h"
#include "db/results/fem_connect.h"
#include "db/results/fem_index.h"
#include "fem_fixture.h"

namespace {

// These are topology numbers, not node counts: the 8-node hexahedron is 28 and the 6-node wedge is
// 26.
constexpr int32_t kGroup = 1;
constexpr int32_t kQuad4 = 4;
constexpr int32_t kWedge6 = 26;
constexpr int32_t kHex8 = 28;
constexpr int32_t kHex20 = 20;

// Takes the vector by reference because GmIdIndexInit sorts it in place; the positions that
// GmIdIndexFind returns refer to the sorted order.
GmIdIndex makeIndex(std::vector<int32_t>& ids) {
  GmIdIndex x{};
  GmIdIndexInit(&x, static_cast<int32_t>(ids.size()), ids.data(), 0);
  return x;
}

// With an even step the position can be computed: (40 - 10) / 10 = 3. An id between steps, such as
// 45, must be rejected, and so must 0 and 110, which fit the step but lie outside the range.
TEST(GmIdIndex, EvenlySpacedIdsAreFoundByTheirStep) {
  std::vector<int32_t> ids = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  GmIdIndex x = makeIndex(ids);
  EXPECT_EQ(x.step, 10);
  EXPECT_EQ(GmIdIndexFind(&x, 40), 3);
  EXPECT_EQ(GmIdIndexFind(&x, 45), -1);
  EXPECT_EQ(GmIdIndexFind(&x, 110), -1);
  EXPECT_EQ(GmIdIndexFind(&x, 0), -1);
}

TEST(GmIdIndex, UnevenIdsAreBisectedAndFewIdsScannedAfterSorting) {
  std::vector<int32_t> doubling = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
  GmIdIndex x = makeIndex(doubling);
  // A step of 0 marks uneven spacing, so the ids themselves have to be searched.
  EXPECT_EQ(x.step, 0);
  EXPECT_EQ(GmIdIndexFind(&x, 64), 6);
  EXPECT_EQ(GmIdIndexFind(&x, 3), -1);
  std::vector<int32_t> five = {9, 3, 7, 1, 5};
  GmIdIndex y = makeIndex(five);
  EXPECT_EQ(five, (std::vector<int32_t>{1, 3, 5, 7, 9}));
  // After sorting, 7 is at position 3, although it was at position 2 in the input.
  EXPECT_EQ(GmIdIndexFind(&y, 7), 3);
  EXPECT_EQ(GmIdIndexFind(&y, 4), -1);
}

// Builds small meshes and reads neighbours back by element id. The mesh index is global and
// outlives a test's database, so it is reset on both sides of each test; otherwise a later test
// could see the mesh of an earlier one.
class ResultsMeshTest : public FemCreateTest {
 protected:
  void SetUp() override {
    FEMIndexReset();
    FemCreateTest::SetUp();
  }
  void TearDown() override {
    FEMIndexReset();
    FemCreateTest::TearDown();
  }
  // Creates the ids from first to last, both included. All nodes sit at the origin, which is
  // enough because the tests here depend on node ids and not on coordinates.
  void nodes(int32_t first, int32_t last) {
    std::vector<int32_t> ids(static_cast<size_t>(last - first + 1));
    std::iota(ids.begin(), ids.end(), first);
    std::vector<float> xyz(ids.size() * 3, 0.0f);
    std::vector<int32_t> frames(ids.size(), 0);
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateNodes(static_cast<int32_t>(ids.size()), frames.data(), frames.data(), xyz.data(), kGroup,
                             ids.data(), &failing),
              0);
  }
  // Stores one element per call, with the node ids in the order its topology expects. That order
  // decides which local face a set of nodes belongs to.
  void element(int32_t id, int32_t topology, std::vector<int32_t> nodeIds) {
    const int32_t kind = 0, geometry = 0;
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateElems(1, static_cast<int32_t>(nodeIds.size()), &topology, &kind, &geometry, nodeIds.data(),
                             kGroup, &id, &failing),
              0);
  }
  // Two 20-node hexahedra on one face; the upper one's bottom edges carry
  // the lower one's top mid-side nodes, or one other node.
  void twentyNodePair(bool sameMidSideNodes) {
    nodes(1, 12);
    nodes(101, 112);
    nodes(201, 209);
    std::vector<int32_t> lower = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int32_t id = 101; id <= 112; ++id) lower.push_back(id);
    // Face 4 of this topology uses local nodes 4 to 7 and 16 to 19, which are nodes 5 to 8 and 109
    // to 112 in the lower element. The upper one repeats them as its first four corners and first
    // four edge nodes, with 209 replacing 111 when the faces are to differ.
    std::vector<int32_t> upper = {5, 6, 7, 8, 9, 10, 11, 12, 109, 110, sameMidSideNodes ? 111 : 209, 112};
    for (int32_t id = 201; id <= 208; ++id) upper.push_back(id);
    element(1, kHex20, lower);
    element(2, kHex20, upper);
    ASSERT_EQ(FEMConnectBuild(), 0);
  }
  // The element across each face of the element with that id.
  std::vector<int32_t> across(int32_t id) {
    const FEMIndex* x = FEMIndexGet();
    // Faces are queried by position in the index, not by element id, so the id is translated
    // first.
    const int32_t p = GmIdIndexFind(x->elementIdIndex, id);
    std::vector<int32_t> out;
    for (int32_t f = 0; f < 6; ++f) {
      // Starts at 0, which is neither an element id used here nor the -1 for no neighbour, so a
      // value that was not written would show up in the comparison.
      int32_t other = 0;
      FEMConnectGetFaceCode(p, f, &other);
      out.push_back(other);
    }
    return out;
  }
};

TEST_F(ResultsMeshTest, FaceNodesListCornersThenEdgeNodes) {
  int32_t count = 0;
  const int32_t* list = nullptr;
  ASSERT_EQ(FEMConnectFaceNodes(kHex20, 4, &count, &list), 0);
  // The node numbers are local and count from 0: four corners, then the four edge nodes.
  EXPECT_EQ(std::vector<int32_t>(list, list + count), (std::vector<int32_t>{4, 5, 6, 7, 16, 17, 18, 19}));
  ASSERT_EQ(FEMConnectFaceNodes(kWedge6, 0, &count, &list), 0);
  EXPECT_EQ(count, 3) << "a triangular face of the wedge";
  EXPECT_EQ(FEMConnectFaceNodes(2, 0, &count, &list), 1) << "a bar has no faces";
  testing::internal::CaptureStdout();
  // An unknown topology is not an error for the caller: the call prints a message, goes on with
  // another topology and returns 0.
  EXPECT_EQ(FEMConnectLoadTopology(999), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Could not find element topology 999!"), std::string::npos) << out;
  EXPECT_NE(out.find("  Continuing to use topology "), std::string::npos) << out;
}

// A failed build must not be remembered as a finished one, so the second call has to give the same
// status. The connectivity build passes that status on.
TEST_F(ResultsMeshTest, ModelWithoutNodesGivesNoNodesOnEveryCall) {
  EXPECT_EQ(FEMIndexBuild(), kFemIndexNoNodes);
  EXPECT_EQ(FEMIndexBuild(), kFemIndexNoNodes);
  EXPECT_EQ(FEMConnectBuild(), kFemIndexNoNodes);
}

TEST_F(ResultsMeshTest, ConnectorLandsAmongTheElementsByItsId) {
  nodes(1, 9);
  // The ids leave a gap at 5 for the connector, whose record has to land at position 4 and move
  // the later elements up by one.
  for (int32_t id : {1, 2, 3, 4, 6, 7, 8}) element(id, kQuad4, {1, 2, 3, 4});
  conntest::addRegion(0);
  conntest::fastener(5, 1, 0, 0, {0, 8}, {0, 9});
  ASSERT_EQ(FEMIndexBuild(), 0);
  const FEMIndex* x = FEMIndexGet();
  ASSERT_EQ(x->elementCount, 8);
  EXPECT_EQ(x->connectorCount, 1);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(x->elementIds[i], i + 1);
    EXPECT_EQ(x->elementRecords[i]->id, i + 1);
    EXPECT_EQ(x->elementRecords[i]->meshIndex, i) << "position word of element " << i + 1;
  }
  // The id array has one more entry than there are elements, and INT32_MAX closes it.
  EXPECT_EQ(x->elementIds[8], INT32_MAX);
  EXPECT_EQ(x->shapeIndex[4], -1) << "the connector is a bar";
  // The connector record has no stored node list, which segment -1 marks; code that follows the
  // nodes of an element has to check for it.
  EXPECT_EQ(x->elementRecords[4]->nodes.segment, -1);
  EXPECT_EQ(GmIdIndexFind(x->nodeIdIndex, 7), 6);
  EXPECT_EQ(x->nodeRecords[6]->meshIndex, 6);
  EXPECT_EQ(FEMIndexHas2dElements(), 1);
  EXPECT_EQ(FEMIndexHas3dElements(), 0);
  const int32_t generation = x->generation;
  // With nothing changed, a second build keeps the index and its generation, so data derived from
  // it stays current.
  ASSERT_EQ(FEMIndexBuild(), 0);
  EXPECT_EQ(FEMIndexIsCurrent(generation), 1) << "a built index answers from its counts";
}

TEST_F(ResultsMeshTest, ConnectorThatCannotBeReadEndsThePseudoElements) {
  nodes(1, 4);
  for (int32_t id : {1, 2, 3}) element(id, kQuad4, {1, 2, 3, 4});
  KdbRef<Connector> c;
  // The connector is stored with an empty connection reference, so it cannot be turned into a
  // pseudo element. The build still succeeds and holds just the three shells, with the closing
  // INT32_MAX right behind them.
  ASSERT_EQ(Connector::insert(c, 10, 10, 9, 1, KdbRef<Connection>(), Db::m_current), KdbResult::Success);  // no variant
  ASSERT_EQ(FEMIndexBuild(), 0);
  const FEMIndex* x = FEMIndexGet();
  EXPECT_EQ(x->elementCount, 3);
  EXPECT_EQ(x->elementIds[3], INT32_MAX);
  EXPECT_EQ(GmIdIndexFind(x->elementIdIndex, 10), -1);
}

// The last four corners of the first element are the first four of the second. The other five
// faces of each have to report -1, which shows that sharing some nodes is not enough.
TEST_F(ResultsMeshTest, TwoHexahedraShareOneFace) {
  nodes(1, 12);
  element(1, kHex8, {1, 2, 3, 4, 5, 6, 7, 8});
  element(2, kHex8, {5, 6, 7, 8, 9, 10, 11, 12});
  ASSERT_EQ(FEMConnectBuild(), 0);
  // Face 4 of the first is the top (corners 5, 4, 7, 6); the second's face 2 its bottom.
  const std::vector<int32_t> first = across(1), second = across(2);
  for (int32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(first[f], f == 4 ? 2 : -1) << "face " << f;
    EXPECT_EQ(second[f], f == 2 ? 1 : -1) << "face " << f;
  }
}

// The corners 5 to 8 are common to both, but the face of the 20-node element also has four edge
// nodes. Faces match only when their full node lists agree.
TEST_F(ResultsMeshTest, LinearAndTwentyNodeHexahedraShareNoFace) {
  nodes(1, 40);
  element(1, kHex8, {1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<int32_t> hex20 = {5, 6, 7, 8, 9, 10, 11, 12};
  for (int32_t i = 21; i <= 32; ++i) hex20.push_back(i);
  element(2, kHex20, hex20);
  ASSERT_EQ(FEMConnectBuild(), 0);
  EXPECT_EQ(across(1), std::vector<int32_t>(6, -1));
  EXPECT_EQ(across(2), std::vector<int32_t>(6, -1));
}

TEST_F(ResultsMeshTest, TwentyNodeHexahedraWithTheSameMidSideNodesMatch) {
  twentyNodePair(true);
  EXPECT_EQ(across(1)[4], 2);
  EXPECT_EQ(across(2)[2], 1);
}

// A single different edge node, 209 in place of 111, is enough to keep the faces apart although
// all corners agree.
TEST_F(ResultsMeshTest, TwentyNodeHexahedraWithAnotherMidSideNodeDoNotMatch) {
  twentyNodePair(false);
  EXPECT_EQ(across(1)[4], -1);
  EXPECT_EQ(across(2)[2], -1);
}

TEST_F(ResultsMeshTest, WedgeMeetsHexahedronThroughItsQuadrilateralFace) {
  nodes(1, 10);
  element(1, kHex8, {1, 2, 3, 4, 5, 6, 7, 8});
  // Wedge face 2 (corners 1, 0, 3, 4) lies on the hexahedron's face 0 (1, 2, 6, 5).
  element(2, kWedge6, {2, 1, 9, 6, 5, 10});
  ASSERT_EQ(FEMConnectBuild(), 0);
  EXPECT_EQ(across(1)[0], 2);
  EXPECT_EQ(across(2)[2], 1);
  // Face 0 of the wedge is a triangle with nothing against it.
  EXPECT_EQ(across(2)[0], -1);
}

// A face has room for one neighbour. The first two elements pair up, and the third, which has the
// same four corners, must neither get a neighbour nor disturb the existing pair.
TEST_F(ResultsMeshTest, ThirdSolidOnAMatchedFaceHasNoNeighbour) {
  nodes(1, 16);
  element(1, kHex8, {1, 2, 3, 4, 5, 6, 7, 8});
  element(2, kHex8, {5, 6, 7, 8, 9, 10, 11, 12});
  element(3, kHex8, {5, 6, 7, 8, 13, 14, 15, 16});
  ASSERT_EQ(FEMConnectBuild(), 0);
  EXPECT_EQ(across(1)[4], 2);
  EXPECT_EQ(across(2)[2], 1);
  EXPECT_EQ(across(3)[2], -1);
}

// Even two shells on the same four nodes, or two with a common edge, are not neighbours, since
// only solid elements have faces to match.
TEST_F(ResultsMeshTest, ShellsHaveNoNeighbours) {
  nodes(1, 6);
  element(1, kQuad4, {1, 2, 3, 4});
  element(2, kQuad4, {1, 2, 3, 4});
  element(3, kQuad4, {3, 4, 5, 6});
  ASSERT_EQ(FEMConnectBuild(), 0);
  EXPECT_EQ(across(1), std::vector<int32_t>(6, -1));
  EXPECT_EQ(across(2)[0], -1);
}

}  // namespace
