/*
 * Checks the node table together with the indexes and counters that have to change with it: ids,
 * analysis and reference frames, group membership and geometry associations. Nodes are created by
 * id and then found by lookup or by a walk in id order. Several relations are entered in two
 * indexes, one for each direction, so the tests look into the indexes directly to see that a
 * removal clears both sides. The table's class entry holds the record count, the last key created
 * and a cached largest id, which deletions must keep right.
 */
#include "db/fem/node_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "mesh_fixture.h"

namespace {

using meshtest::makeNode;

class NodeTable : public MeshTest {};

// Returns a reference into the class table, so each use sees the counters as they are after the
// latest operation.
DbTableClass& nodes()
{
    return dbTableClasses()[kDbNodeClass];
}

TEST_F(NodeTable, EmptyTableGivesIdOneAndAnEmptyWalk)
{
    int32_t next = 0;
    EXPECT_EQ(mDbGetNextNodeId(&next), 0);
    // The first id offered is 1, not 0.
    EXPECT_EQ(next, 1);
    DbNodeIterator it;
    EXPECT_EQ(mDbInitNodes(&it), 0);
    EXPECT_EQ(mDbNextNode(&it), nullptr);
}

TEST_F(NodeTable, CreatedNodesAreFoundAndWalkedInIdOrder)
{
    // Out of order on purpose: the walk below must give 3, 7, 12.
    for (int32_t id : {7, 3, 12}) {
        makeNode(id, id * 1.0, 2.0, 3.0);
    }
    EXPECT_EQ(nodes().recordCount, 3);
    EXPECT_EQ(nodes().lastCreatedKey, 12);
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(7, &node), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->id, 7);
    EXPECT_EQ(node->x, 7.0);
    EXPECT_EQ(mDbGetNode(8, &node), kDbNotFound);
    // The pointer still held node 7, so a miss has to clear it.
    EXPECT_EQ(node, nullptr);
    DbPersistentPtr p{};
    EXPECT_EQ(mDbLookupNodeKeyId(4, &p), kDbNotFound);

    std::vector<int32_t> walked;
    DbNodeIterator it;
    ASSERT_EQ(mDbInitNodes(&it), 0);
    while (DbNodeRecord* n = mDbNextNode(&it)) {
        walked.push_back(n->id);
    }
    EXPECT_EQ(walked, (std::vector<int32_t>{3, 7, 12}));
    int32_t next = 0;
    EXPECT_EQ(mDbGetNextNodeId(&next), 0);
    // One more than the largest id, 12 + 1; the free ids between 3 and 12 are not offered.
    EXPECT_EQ(next, 13);
    EXPECT_EQ(nodes().largestId, 12);
}

TEST_F(NodeTable, CreationHandsBackThePointerTheIndexHolds)
{
    makeNode(2, 1.0);
    DbPersistentPtr made{};
    DbNodeRecord* node = mDbCreateNode(9, &made);
    ASSERT_NE(node, nullptr);
    DbPersistentPtr indexed{};
    ASSERT_EQ(mDbLookupNodeKeyId(9, &indexed), 0);
    // Segment and offset must both match the id index, and the address behind the pointer must be
    // the record that the creation returned.
    EXPECT_EQ(made.segment, indexed.segment);
    EXPECT_EQ(made.offset, indexed.offset);
    void* address = nullptr;
    ASSERT_EQ(dbAddressForRead(made, &address), 0);
    EXPECT_EQ(address, node);
}

TEST_F(NodeTable, ATakenIdMakesNoRecord)
{
    makeNode(4, 1.0);
    // Filled with arbitrary values so that an untouched output can be told from a cleared one.
    DbPersistentPtr made{3, 4};
    EXPECT_EQ(mDbCreateNode(4, &made), nullptr);
    EXPECT_EQ(made.segment, 3) << "no pointer for a record not made";
    // The output pointer is optional; without it a taken id still gives null.
    EXPECT_EQ(mDbCreateNode(4), nullptr);
    EXPECT_EQ(nodes().recordCount, 1);
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(4, &node), 0);
    EXPECT_EQ(node->x, 1.0) << "the first record stays";
}

TEST_F(NodeTable, NodesSurviveCommitAndReopen)
{
    makeNode(5, 1.5, 2.5, 3.5);
    ASSERT_EQ(file_->commit(), 0);
    // The commit has to come first for the node to be in the file. The record is then looked up
    // afresh, because the reopen ends the use of earlier addresses.
    ASSERT_EQ(file_->reopen(), 0);
    DbNodeRecord* node = nullptr;
    ASSERT_EQ(mDbGetNode(5, &node), 0);
    EXPECT_EQ(node->z, 3.5);
    EXPECT_EQ(nodes().recordCount, 1);
}

TEST_F(NodeTable, DeletingTheLargestNodeForgetsTheCachedLargestId)
{
    for (int32_t id : {1, 2, 3}) {
        makeNode(id);
    }
    int32_t next = 0;
    // Asking for the next id fills the cached largest id, 3 here, which the deletions are then
    // checked against.
    ASSERT_EQ(mDbGetNextNodeId(&next), 0);
    ASSERT_EQ(mDbInsertNodeAnalysisIds(2, 4, 5), 0);
    EXPECT_EQ(mDbDeleteNode(2), 0);
    EXPECT_EQ(nodes().largestId, 3) << "another node leaves the cache alone";
    EXPECT_EQ(mDbDeleteNode(3), 0);
    // -1 stands for an unknown largest id. The next request has to search again and finds node 1,
    // so it offers 2.
    EXPECT_EQ(nodes().largestId, -1);
    EXPECT_EQ(mDbDeleteNode(3), 0) << "an absent id is no error";
    EXPECT_EQ(nodes().recordCount, 1);
    int32_t a = -1;
    int32_t r = -1;
    EXPECT_EQ(mDbGetNodeAnalysisIds(2, &a, &r), 0);
    EXPECT_EQ(a, 0) << "the frame entry went with the node";
    ASSERT_EQ(mDbGetNextNodeId(&next), 0);
    EXPECT_EQ(next, 2);
}

TEST_F(NodeTable, NodeIdSpaceExhausted)
{
    // The largest id a signed 32-bit integer can hold. One more would overflow, so the request
    // fails and gives -1 instead of an id.
    makeNode(INT32_MAX);
    int32_t next = 0;
    EXPECT_EQ(mDbGetNextNodeId(&next), 13000218);
    EXPECT_EQ(next, -1);
}

TEST_F(NodeTable, SetAnalysisIdsInsertsOverwritesAndDeletes)
{
    makeNode(1);
    int32_t a = -1;
    int32_t r = -1;
    DbIndexDescriptor* d = dbClassIndex(kDbNodeClass, "node_analysis_ids");
    const int32_t id = 1;

    // Flag 1 alone on a node without an entry stores (v, 0).
    ASSERT_EQ(mDbSetNodeAnalysisIds(1, 1, 6, 99), 0);
    ASSERT_EQ(mDbGetNodeAnalysisIds(1, &a, &r), 0);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(r, 0);
    // Flag 2 overwrites only the reference frame.
    ASSERT_EQ(mDbSetNodeAnalysisIds(1, 2, 99, 8), 0);
    ASSERT_EQ(mDbGetNodeAnalysisIds(1, &a, &r), 0);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(r, 8);
    // Clears the reference frame alone. The entry is now (6, 0) and stays, since one word is still
    // nonzero.
    ASSERT_EQ(mDbSetNodeAnalysisIds(1, 2, 0, 0), 0);
    // Flag 1 with value 0 leaves both words 0: the entry goes.
    ASSERT_EQ(mDbSetNodeAnalysisIds(1, 1, 0, 0), 0);
    // Looks into the index itself, because the get call returns zeros with success both for a
    // missing entry and for zero frames.
    EXPECT_EQ(dbIndexLookup(d, &id, nullptr), kDbNotFound);
    ASSERT_EQ(mDbGetNodeAnalysisIds(1, &a, &r), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(r, 0);
    // Both flags with zeros delete, and deleting nothing is success.
    ASSERT_EQ(mDbSetNodeAnalysisIds(1, 3, 2, 3), 0);
    EXPECT_EQ(mDbSetNodeAnalysisIds(1, 3, 0, 0), 0);
    EXPECT_EQ(dbIndexLookup(d, &id, nullptr), kDbNotFound);
    EXPECT_EQ(mDbSetNodeAnalysisIds(1, 3, 0, 0), 0);
    // The plain operations.
    EXPECT_EQ(mDbInsertNodeAnalysisIds(1, 0, 0), 0);
    EXPECT_EQ(dbIndexLookup(d, &id, nullptr), kDbNotFound) << "all-zero frames are not entered";
    EXPECT_EQ(mDbInsertNodeAnalysisIds(1, 0, 4), 0);
    // Inserting never overwrites: the entry (0, 4) made just before blocks this one, where the set
    // call would have changed it.
    EXPECT_EQ(mDbInsertNodeAnalysisIds(1, 1, 4), kDbDuplicateKey);
    EXPECT_EQ(mDbDeleteNodeAnalysisIds(1), 0);
    // The plain delete reports a missing entry, whereas setting both frames to zero accepts it.
    EXPECT_EQ(mDbDeleteNodeAnalysisIds(1), kDbNotFound);
}

TEST_F(NodeTable, GroupLinksFollowTheVisibleFlag)
{
    const DbPersistentPtr shown = makeNode(1, 0, 0, 0, true);
    const DbPersistentPtr hidden = makeNode(2, 0, 0, 0, false);
    ASSERT_EQ(mDbAddNodeToGroup(shown, 10), 0);
    ASSERT_EQ(mDbAddNodeToGroup(hidden, 10), 0);
    ASSERT_EQ(mDbAddNodeToGroup(shown, 11), 0);
    EXPECT_EQ(mDbAddNodeToGroup(shown, 10), kDbDuplicateKey);
    // Keys are (group, node). The visible flag of the record decides between "group_node" and
    // "hidden_group_node", so node 2 must be in the second and missing from the first.
    const int32_t k1[2] = {10, 1};
    const int32_t k2[2] = {10, 2};
    DbPersistentPtr got{};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "group_node"), k1, &got), 0);
    EXPECT_EQ(got.offset, shown.offset);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "group_node"), k2, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "hidden_group_node"), k2, nullptr), 0);

    ASSERT_EQ(mDbDeleteNodeFromGroups(1), 0);
    // The opposite direction has the key (node, group), and its entry must go together with the
    // one led by the group.
    const int32_t m1[2] = {1, 10};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "node_group"), m1, nullptr), kDbNotFound);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "group_node"), k1, nullptr), kDbNotFound);
    // For a hidden node the removal has to clear the hidden index instead.
    ASSERT_EQ(mDbDeleteNodeFromGroups(2), 0);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbNodeClass, "hidden_group_node"), k2, nullptr), kDbNotFound);
}

// Enters an association the way the geometry writers do: both directions.
void associate(int32_t node, int32_t kind, int32_t geometry, int32_t tag)
{
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupNodeKeyId(node, &p), 0);
    const int32_t fwd[3] = {kind, geometry, node};
    const int32_t rev[3] = {node, kind, geometry};
    // Three different words from one tag, so that a read shows which association it came from: tag
    // 400 is stored as 400, 401, 402.
    const int32_t data[3] = {tag, tag + 1, tag + 2};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geometry"), fwd, &p), 0);
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geo_node_index"), rev, data), 0);
}

// Lists the nodes of one geometry through the forward index. The node is the last part of that
// key, so the ids come in ascending order, and a geometry without nodes gives an empty list.
std::vector<int32_t> nodesOn(int32_t kind, int32_t geometry)
{
    std::vector<int32_t> ids;
    DbNodeGeometryIterator it;
    mDbInitNodesByGeometry(&it, kind, geometry);
    while (DbNodeRecord* n = mDbNextNodeByGeometry(&it)) {
        ids.push_back(n->id);
    }
    return ids;
}

TEST_F(NodeTable, GeometryAssociationsAreReadAndRemovedInBothDirections)
{
    for (int32_t id = 1; id <= 4; ++id) {
        makeNode(id);
    }
    associate(1, 3, 20, 100);
    associate(2, 3, 20, 200);
    // Geometry 21 sorts right after 20, so a walk over 20 that ran on would return node 3.
    associate(3, 3, 21, 300);
    associate(2, 2, 5, 400);
    associate(4, 3, 20, 500);
    EXPECT_EQ(nodesOn(3, 20), (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(nodesOn(3, 22), (std::vector<int32_t>{}));

    int32_t kind = -1;
    int32_t geometry = -1;
    int32_t data[3] = {};
    ASSERT_EQ(mDbGetNodeGeometry(2, &kind, &geometry, data), 0);
    // Node 2 was put on (3, 20) before (2, 5), but the read takes the lowest key, and kind 2 comes
    // before kind 3.
    EXPECT_EQ(kind, 2) << "the first association in key order";
    EXPECT_EQ(geometry, 5);
    EXPECT_EQ(data[0], 400);
    EXPECT_EQ(data[2], 402);

    // Node 2 has two associations and both must go, in the reverse index read next and in the
    // forward index walked after it.
    ASSERT_EQ(mDbDetachNodeFromGeometry(2), 0);
    ASSERT_EQ(mDbGetNodeGeometry(2, &kind, &geometry, data), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(geometry, 0);
    EXPECT_EQ(nodesOn(3, 20), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(nodesOn(2, 5), (std::vector<int32_t>{}));

    // Removal from the geometry's side: it clears the entries of nodes 1 and 4 on (3, 20) in both
    // directions and leaves geometry 21 as it is.
    ASSERT_EQ(mDbDeleteNodeGeometryFwd(3, 20), 0);
    EXPECT_EQ(nodesOn(3, 20), (std::vector<int32_t>{}));
    EXPECT_EQ(nodesOn(3, 21), (std::vector<int32_t>{3}));
    ASSERT_EQ(mDbGetNodeGeometry(4, &kind, &geometry, data), 0);
    EXPECT_EQ(kind, 0) << "the mirror entry went too";
    // Deleting a node removes its associations.
    ASSERT_EQ(mDbDeleteNode(3), 0);
    EXPECT_EQ(nodesOn(3, 21), (std::vector<int32_t>{}));
}

} // namespace
