// Node queries, the analysis-frame update and the nodes of a geometry entity.
#include <vector>

#include "db/fem/node_queries.h"
#include "db/geometry/geometry_table.h"
#include "db/util/btree_index.h"
#include "fem_fixture.h"

namespace {

using namespace femtest;

// Gives nodes whose data follow from their id, so that expected values can be worked out: node 2
// lies at (2, 4, 6) with reference frame 102 and analysis frame 202.
class NodeQueries : public FemCreateTest {
 protected:
  // Nodes at (id, 2 id, 3 id) with reference frame id + 100 and analysis frame id + 200.
  void nodesWithFrames(std::vector<int32_t> ids) {
    std::vector<float> xyz;
    std::vector<int32_t> reference, analysis;
    for (int32_t id : ids) {
      xyz.insert(xyz.end(), {float(id), float(2 * id), float(3 * id)});
      reference.push_back(id + 100);
      analysis.push_back(id + 200);
    }
    int32_t failing = 0;
    // The ids are a copy owned by this function, so anything the call writes into them does not
    // reach the caller's list.
    ASSERT_EQ(DbFCreateNodes(int32_t(ids.size()), reference.data(), analysis.data(), xyz.data(), kGroup,
                             ids.data(), &failing),
              0);
  }
  // A geometry association entered as the geometry writers do.
  void associate(int32_t node, int32_t kind, int32_t geometry) {
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupNodeKeyId(node, &p), 0);
    // The two directions differ in key order and in content: the forward entry, led by the
    // geometry, holds the node's record pointer, and the reverse one, led by the node, holds three
    // data words.
    const int32_t fwd[3] = {kind, geometry, node};
    const int32_t rev[3] = {node, kind, geometry};
    const int32_t data[3] = {1, 2, 3};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geometry"), fwd, &p), 0);
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geo_node_index"), rev, data), 0);
  }
};

TEST_F(NodeQueries, NodesDataGiveZerosForAMissingNodeAndGoOn) {
  nodesWithFrames({1, 2});
  const int32_t ids[3] = {1, 99, 2};
  // Filled with -1 so that the zeros for node 99 are seen to be written, not left over. Node 2
  // comes after the missing one and must still be read.
  int32_t reference[3] = {-1, -1, -1}, analysis[3] = {-1, -1, -1};
  float xyz[9];
  std::fill(xyz, xyz + 9, -1.0f);
  EXPECT_EQ(DbGetNodesData(3, ids, reference, analysis, xyz), kDbNodeMissing);
  EXPECT_EQ(std::vector<int32_t>(reference, reference + 3), (std::vector<int32_t>{101, 0, 102}));
  EXPECT_EQ(std::vector<int32_t>(analysis, analysis + 3), (std::vector<int32_t>{201, 0, 202}));
  EXPECT_EQ(std::vector<float>(xyz, xyz + 9), (std::vector<float>{1, 2, 3, 0, 0, 0, 2, 4, 6}));
  double xyzD[3];
  int32_t one = 2;
  ASSERT_EQ(DbGetNodesDataD(1, &one, reference, analysis, nullptr, xyzD), 0);
  EXPECT_EQ(xyzD[2], 6.0);
}

TEST_F(NodeQueries, SingleNodeReadsNarrowTheirCoordinates) {
  int32_t ids[1] = {0}, failing = 0, frames[1] = {0};
  const double xyz[3] = {1e39, -1e-40, 0.25};
  // The coordinates go in as doubles. The steps below use the id found in ids[0] after the call,
  // not a fixed number.
  ASSERT_EQ(createNodes(1, frames, frames, nullptr, xyz, kGroup, ids, &failing), 0);
  DbNodeXyzItem item{ids[0], 0, 0, 0};
  ASSERT_EQ(DbGetNodeXyz(&item), 0);
  // 1e39 is beyond the float range and becomes the largest finite float, not infinity. -1e-40 is
  // smaller than the smallest normal float and becomes 0. The double read further down still
  // returns 1e39.
  EXPECT_EQ(item.x, 3.4028235e38f);
  EXPECT_EQ(item.y, 0.0f);
  EXPECT_EQ(item.z, 0.25f);
  double back[3];
  ASSERT_EQ(DbGetNodeLocation(ids[0], nullptr, back), 0);
  EXPECT_EQ(back[0], 1e39);
  float f[3] = {7, 7, 7};
  EXPECT_EQ(DbFGetNode(42, f), kDbNodeMissing);
  // A miss leaves the caller's buffer as it was, unlike the read of several nodes, which writes
  // zeros.
  EXPECT_EQ(f[0], 7.0f);
  EXPECT_NE(DbNodeExists(ids[0]), nullptr);
  EXPECT_EQ(DbNodeExists(42), nullptr);
}

TEST_F(NodeQueries, FirstNodeIdsComeInAscendingOrder) {
  nodesWithFrames({9, 3, 5});
  int32_t two[2] = {0, 0};
  ASSERT_EQ(DbGetFirstNodeIds(2, two), 0);
  EXPECT_EQ(std::vector<int32_t>(two, two + 2), (std::vector<int32_t>{3, 5}));
  // Asking for more ids than there are nodes succeeds and leaves the rest of the array untouched,
  // so the caller gets no count and has to tell the filled part by its own marker.
  std::vector<int32_t> all(5, -1);
  ASSERT_EQ(DbGetFirstNodeIds(5, all.data()), 0);
  EXPECT_EQ(all, (std::vector<int32_t>{3, 5, 9, -1, -1}));
}

TEST_F(NodeQueries, GeometryOfANodeAndNodesOfAGeometry) {
  nodesWithFrames({1, 2, 3});
  associate(1, 2, 40);
  associate(2, 2, 40);
  float xyz[3];
  int32_t kind = -1, geometry = -1;
  int32_t data[3] = {-1, -1, -1};
  ASSERT_EQ(DbGetNodeWithGeometry(1, xyz, &kind, &geometry, data), 0);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(geometry, 40);
  EXPECT_EQ(xyz[1], 2.0f);
  // Node 3 has no geometry, which is no error. Kind and geometry still hold 2 and 40 from the call
  // before and must be set to 0.
  ASSERT_EQ(DbGetNodeWithGeometry(3, xyz, &kind, &geometry, data), 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(geometry, 0);
  EXPECT_EQ(DbGetNodeWithGeometry(8, xyz, &kind, &geometry, data), kDbNodeMissing);

  int32_t count = -1;
  ASSERT_EQ(DbFCountNodesForGeometry(2, 40, &count), 0);
  EXPECT_EQ(count, 2);
  count = -1;
  // Here the count is written as 0 even though the status is not success.
  EXPECT_EQ(DbFCountNodesForGeometry(2, 41, &count), kDbNoNodesOnGeometry);
  EXPECT_EQ(count, 0);
}

TEST_F(NodeQueries, ACurveCountsTheNodesOfTheGeometryAttachedToIt) {
  nodesWithFrames({1, 2, 3, 4, 5});
  associate(1, 2, 5);
  associate(2, 2, 5);
  associate(3, 1, 7);  // on point 7, attached to curve 5
  associate(4, 2, 8);  // on curve 8, attached to curve 5
  associate(5, 3, 5);  // a surface with the curve's id counts nothing
  const auto attach = [](int32_t attachedClass, int32_t attachedId) {
    // The classes in this key are one less than the kinds used for node associations: the curve is
    // kind 2 but class 1, the point kind 1 but class 0. The key reads (class 1, curve 5, attached
    // class, attached id).
    const int32_t key[4] = {1, 5, attachedClass, attachedId};
    const uint8_t data[16] = {};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "entity-hardgeom"), key, data), 0);
  };
  attach(0, 7);
  attach(1, 8);
  int32_t count = 0;
  ASSERT_EQ(DbFCountNodesForGeometry(2, 5, &count), 0);
  // Nodes 1 and 2 lie on curve 5 itself, node 3 comes in through point 7 and node 4 through curve
  // 8: 2 + 1 + 1 = 4.
  EXPECT_EQ(count, 4);
  // Attachments are followed from the curve to the point, not back, so the point has just its own
  // node.
  ASSERT_EQ(DbFCountNodesForGeometry(1, 7, &count), 0);
  EXPECT_EQ(count, 1);
  // A surface must have its record.
  count = -1;
  void* record = nullptr;
  // Node 5 is entered on surface 5, but the surface has no record. The count must pass on the
  // status of the surface read and leave the output alone.
  EXPECT_EQ(DbFCountNodesForGeometry(3, 5, &count), mDbGetSurfaceReadKeyId(5, &record));
  EXPECT_EQ(count, -1);
}

TEST_F(NodeQueries, UpdateSetsOnlyTheAnalysisFrameAndReportsMissingNodes) {
  nodesWithFrames({1, 2});
  const int32_t ids[3] = {1, 77, 2};
  const int32_t frames[3] = {5, 6, 7};
  // The missing id sits in the middle: node 2 behind it must still get its frame, 7, while its
  // reference frame stays 102.
  EXPECT_EQ(updateNodes(3, ids, frames), kDbNodeMissing);
  int32_t analysis = 0, reference = 0;
  ASSERT_EQ(mDbGetNodeAnalysisIds(2, &analysis, &reference), 0);
  EXPECT_EQ(analysis, 7);
  EXPECT_EQ(reference, 102);
  int32_t count = 2, status = -1;
  int32_t out[2][2];
  float xyz[6];
  const int32_t both[2] = {1, 2};
  // These entry points take the count by address and report through a trailing status argument.
  // out[0] receives the reference frames and out[1] the analysis frames, so out[1][0] is the 5 set
  // on node 1 above.
  DB_GET_NODES(&count, both, out[0], out[1], xyz, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out[1][0], 5);
  DB_UPDATE_NODE_ACID(&count, both, frames, &status);
  EXPECT_EQ(status, 0);
}

}  // namespace
