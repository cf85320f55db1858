/*
 * Checks the queries that lead from elements to nodes, from nodes to elements, and from an
 * element's edge or face to its nodes. Each test first makes nodes and then elements, and passes
 * output arrays filled with a marker value, so that untouched slots can be told from written ones.
 * The queries differ in layout: some give each input a block of fixed size, while edges and faces
 * pack their results one after another and need the counts to be split. They also differ in
 * whether a missing element is an error.
 */
#include "db/fem/mesh_queries.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/util/store_status.h"
#include "mesh_fixture.h"

namespace {

using meshtest::kHex8;
using meshtest::kQuad4;
using meshtest::kQuad8;
using meshtest::makeElement;
using meshtest::makeNode;

class MeshQueries : public MeshTest {
protected:
    void nodes(int32_t n)
    {
        for (int32_t id = 1; id <= n; ++id) {
            makeNode(id);
        }
    }
};

TEST_F(MeshQueries, NodeIdsOfElementsInFixedBlocks)
{
    nodes(8);
    makeElement(1, kQuad8, {1, 2, 3, 4, 5, 0, 7, 8});
    makeElement(2, kQuad4, {4, 3, 2, 1});
    const int32_t ids[3] = {2, 9, 1};
    std::vector<int32_t> out(18, -1);
    EXPECT_EQ(mDbGetElementsNodeIds(3, 6, ids, out.data()), 0);
    // Blocks are 6 wide and follow the order of the ids asked for. Element 2 fills slots 0 to 3,
    // the missing 9 leaves slots 6 to 11 at -1, and element 1 has its 8 nodes cut to 6, with the
    // empty slot given as 0.
    EXPECT_EQ(out, (std::vector<int32_t>{4, 3, 2, 1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 3, 4, 5, 0}))
        << "a missing element leaves its block; a shorter element fills only its slots";

    int32_t all[64];
    int32_t count = -1;
    EXPECT_EQ(DbFGetElemNodes(1, &count, all), 0);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(all[5], 0);
    EXPECT_EQ(all[7], 8);
    EXPECT_EQ(DbFGetElemNodes(9, &count, all), 13000021);
    EXPECT_EQ(count, 0);
    // An element that exists but has no nodes gets its own status, different from that of a
    // missing element.
    makeElement(3, kQuad4, {});
    EXPECT_EQ(DbFGetElemNodes(3, &count, all), 13000020);
}

TEST_F(MeshQueries, CornerNodesInBlocksOfEight)
{
    nodes(8);
    makeElement(1, kQuad8, {1, 2, 3, 4, 5, 6, 7, 8});
    makeElement(2, kQuad4, {8, 7, 6, 5});
    const int32_t ids[3] = {1, 2, 5};
    std::vector<int32_t> out(24, -1);
    // The missing element 5 makes the call report an error, yet the blocks of elements 1 and 2 are
    // filled. Block width is 8 for any shape, so the mid-side nodes of the QUAD8 are left out and
    // its last four slots stay -1.
    EXPECT_EQ(mDbGetElementsCornerNodes(3, ids, out.data()), 13000021);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 16),
              (std::vector<int32_t>{1, 2, 3, 4, -1, -1, -1, -1, 8, 7, 6, 5, -1, -1, -1, -1}));
    EXPECT_EQ(out[16], -1);
    EXPECT_EQ(mDbGetElementsCornerNodes(2, ids, out.data()), 0);
    // Topology 77 is not in the cache, so the number of corners cannot be found.
    makeElement(3, 77, {1, 2, 3});
    const int32_t unknown[1] = {3};
    EXPECT_EQ(mDbGetElementsCornerNodes(1, unknown, out.data()), 13000007);
}

TEST_F(MeshQueries, ElementsOfNodesStopWhenABlockIsFull)
{
    nodes(6);
    makeElement(3, kQuad4, {1, 2, 3, 4});
    makeElement(1, kQuad4, {1, 4, 5, 6});
    makeElement(2, kQuad4, {1, 6, 5, 2});
    const int32_t ids[3] = {2, 99, 1};
    int32_t counts[3] = {-1, -1, -1};
    std::vector<int32_t> out(9, 0);
    // The elements were made in the order 3, 1, 2 but are listed by rising id. Node 99 does not
    // exist and counts 0 without an error, and its block is skipped: the results of node 1 start
    // at slot 2 * 3 = 6.
    EXPECT_EQ(mDbGetElementsOfNodes(3, ids, 3, counts, out.data()), 0);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{2, 0, 3}));
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 2), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(std::vector<int32_t>(out.begin() + 6, out.end()), (std::vector<int32_t>{1, 2, 3}));

    const int32_t one[1] = {1};
    // Node 1 has three elements and the block takes two, so the status reports the overflow while
    // the count gives what was stored. A block size of 0 is instead answered with count 0 and
    // status 0.
    EXPECT_EQ(mDbGetElementsOfNodes(1, one, 2, counts, out.data()), 13000096);
    EXPECT_EQ(counts[0], 2);
    counts[0] = 5;
    EXPECT_EQ(mDbGetElementsOfNodes(1, one, 0, counts, out.data()), 0);
    EXPECT_EQ(counts[0], 0);
}

TEST_F(MeshQueries, EdgeNodesComeInSlotOrderWithNaturalCoordinates)
{
    nodes(8);
    makeElement(1, kQuad8, {1, 2, 3, 4, 5, 6, 7, 8});
    makeElement(2, kQuad4, {5, 6, 7, 8});
    const int32_t ids[3] = {1, 2, 9};
    const int32_t edges[3] = {1, 3, 1};
    int32_t counts[3] = {-1, -1, -1};
    int32_t found[16];
    int32_t positions[16];
    float natural[48];
    EXPECT_EQ(DbFGetAllElemEdgeNodes(3, ids, edges, counts, found, natural, positions), 13000021);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 3), (std::vector<int32_t>{3, 2, 0}));
    // Edge 1 of the quadratic element is listed (1, 5, 2) but comes in slot order.
    EXPECT_EQ(std::vector<int32_t>(positions, positions + 5), (std::vector<int32_t>{1, 2, 5, 3, 4}));
    // Results are packed: three entries of element 1, then two of element 2. Edge 3 of a QUAD4
    // joins slots 3 and 4, which hold nodes 7 and 8. The missing element 9 adds nothing but a
    // count of 0.
    EXPECT_EQ(std::vector<int32_t>(found, found + 5), (std::vector<int32_t>{1, 2, 5, 7, 8}));
    // Three floats belong to each entry, so offset 6 is the third one, mid-side node 5 at (0.5,
    // 0). A two-dimensional topology has no third coordinate and gets -1 there.
    EXPECT_EQ(std::vector<float>(natural + 6, natural + 9), (std::vector<float>{0.5f, 0, -1.0f}));
    EXPECT_EQ(std::vector<float>(natural + 9, natural + 12), (std::vector<float>{1, 1, -1.0f}));
}

TEST_F(MeshQueries, FaceNodesCountEachSharedCornerOnce)
{
    nodes(8);
    makeElement(1, kHex8, {1, 2, 3, 4, 5, 6, 7, 8});
    const int32_t ids[2] = {1, 1};
    const int32_t faces[2] = {1, 3};
    int32_t counts[2] = {-1, -1};
    int32_t found[16];
    int32_t positions[16];
    float natural[48];
    EXPECT_EQ(DbFGetAllFaceNodes(2, ids, faces, counts, found, natural, positions), 0);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 2), (std::vector<int32_t>{4, 4}));
    // Neighbouring edges of a face share corners, and each corner is given once, in slot order.
    // Face 3 is listed as 1, 2, 6, 5 but comes out as 1, 2, 5, 6.
    EXPECT_EQ(std::vector<int32_t>(found, found + 8), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 5, 6}));
    EXPECT_EQ(std::vector<float>(natural + 18, natural + 21), (std::vector<float>{0, 0, 1})) << "node 5";

    const int32_t zero[2] = {1, 0};
    counts[0] = counts[1] = -1;
    // Face number 0 ends the call at that pair, so later counts keep whatever the caller put
    // there.
    EXPECT_EQ(DbFGetAllFaceNodes(2, ids, zero, counts, found, natural, positions), 13000036);
    EXPECT_EQ(counts[0], 4) << "pairs before the zero are answered";
    EXPECT_EQ(counts[1], -1);
}

TEST_F(MeshQueries, UnknownTopologyLeavesEdgeCountsAndMarksFaces)
{
    nodes(4);
    makeElement(1, 77, {1, 2, 3, 4});
    const int32_t ids[1] = {1};
    const int32_t numbers[1] = {1};
    int32_t counts[1] = {-1};
    int32_t found[8];
    int32_t positions[8];
    float natural[24];
    // The edge query passes over an unknown topology with status 0 and leaves the count alone, so
    // a caller must preset the counts to notice it. The face query reports an error and sets the
    // count to 0.
    EXPECT_EQ(DbFGetAllElemEdgeNodes(1, ids, numbers, counts, found, natural, positions), 0);
    EXPECT_EQ(counts[0], -1);
    EXPECT_EQ(DbFGetAllFaceNodes(1, ids, numbers, counts, found, natural, positions), 13000021);
    EXPECT_EQ(counts[0], 0);
}

} // namespace
