/*
 * Builds the mesh that the tests query: topology rows in the cache, nodes with coordinates, and
 * elements whose node lists live in the record store. Topologies go in during set-up, and nodes
 * must exist before an element names them, because the element stores their persistent pointers
 * and adds its id to each of them. The topology cache and the element switches are shared by the
 * whole process, so they are reset on both sides of a test. Failed steps are recorded as test
 * failures and do not stop the helper.
 */
#include "mesh_fixture.h"

#include <algorithm>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/node_element_links.h"
#include "db/util/record_heap.h"

namespace meshtest {

namespace {

DbElemTopoRecord topology(int32_t id, const char* name, int32_t shape, int32_t corners, int32_t dimensionality,
                          int32_t edgeOrder, const std::vector<int32_t>& edges, int32_t faceEdges, int32_t faceNodes,
                          const std::vector<int32_t>& faces, const std::vector<float>& parametric, int32_t nodeCount)
{
    DbElemTopoRecord r{};
    r.id = id;
    // The record starts zeroed and the copy leaves out the last byte, so a name that is too long
    // is cut but still terminated.
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.shape = shape;
    r.corners = corners;
    r.dimensionality = dimensionality;
    r.parametricDim = dimensionality;
    r.edgeOrder = edgeOrder;
    r.nodeCount = nodeCount;
    // The edge list is flat, with edgeOrder nodes for each edge: the 12 numbers of QUAD8 at order
    // 3 make 4 edges. The lists must fit the record's arrays, since the copies stop only at the
    // end of the list.
    r.edgeCount = static_cast<int32_t>(edges.size()) / edgeOrder;
    std::copy(edges.begin(), edges.end(), r.edges);
    r.faceEdges = faceEdges;
    r.faceNodes = faceNodes;
    // Each face takes its edges, its nodes and one number in the leading list. For HEX8 that is 4
    // + 4 + 1 = 9, and 54 / 9 gives 6 faces.
    r.faceCount = faces.empty() ? 0 : static_cast<int32_t>(faces.size()) / (faceEdges + faceNodes + 1);
    std::copy(faces.begin(), faces.end(), r.faces);
    std::copy(parametric.begin(), parametric.end(), r.nodeValues);
    return r;
}

} // namespace

void addTopologies()
{
    // Quadrilaterals; the quadratic edges are listed along the edge (corner, mid-side, corner).
    const std::vector<float> quad = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0, 1, 0.5f, 0.5f, 1, 0, 0.5f};
    EXPECT_EQ(DbElemTopoCacheAdd(topology(kQuad4, "QUAD4", 4, 4, 2, 2, {1, 2, 2, 3, 3, 4, 4, 1}, 0, 0, {},
                                std::vector<float>(quad.begin(), quad.begin() + 8), 4)),
              0);
    EXPECT_EQ(DbElemTopoCacheAdd(topology(kQuad8, "QUAD8", 4, 4, 2, 3, {1, 5, 2, 2, 6, 3, 3, 7, 4, 4, 8, 1}, 0, 0, {}, quad, 8)),
              0);
    // Hexahedron: face 1 is the bottom (edges 1 to 4, and its corners listed again).
    const std::vector<int32_t> hexEdges = {1, 2, 2, 3, 3, 4, 4, 1, 5, 6, 6, 7, 7, 8, 8, 5, 1, 5, 2, 6, 3, 7, 4, 8};
    std::vector<int32_t> faces = {1, 2, 3, 4, 5, 6};
    // Each row holds four edge numbers and then four corners, both counted from 1. Edge 10 in the
    // third row is the tenth pair of hexEdges, (2, 6), which joins two corners of that face.
    const int32_t defs[6][8] = {{1, 2, 3, 4, 1, 2, 3, 4},     {5, 6, 7, 8, 5, 6, 7, 8},
                                {1, 10, 5, 9, 1, 2, 6, 5},    {2, 11, 6, 10, 2, 3, 7, 6},
                                {3, 12, 7, 11, 3, 4, 8, 7},   {4, 9, 8, 12, 4, 1, 5, 8}};
    for (const auto& d : defs) {
        faces.insert(faces.end(), d, d + 8);
    }
    std::vector<float> hex;
    // The loop counts from 0 while node numbers start at 1: n = 4 is node 5 at (0, 0, 1), and n =
    // 6 is node 7 at (1, 1, 1).
    for (int32_t n = 0; n < 8; ++n) {
        hex.push_back(static_cast<float>((n == 1 || n == 2 || n == 5 || n == 6) ? 1 : 0));
        hex.push_back(static_cast<float>((n == 2 || n == 3 || n == 6 || n == 7) ? 1 : 0));
        hex.push_back(static_cast<float>(n >= 4 ? 1 : 0));
    }
    EXPECT_EQ(DbElemTopoCacheAdd(topology(kHex8, "HEX8", 8, 8, 3, 2, hexEdges, 4, 4, faces, hex, 8)), 0);
}

DbPersistentPtr makeNode(int32_t id, double x, double y, double z, bool visible)
{
    DbNodeRecord* node = mDbCreateNode(id);
    EXPECT_NE(node, nullptr);
    DbPersistentPtr pointer{};
    EXPECT_EQ(mDbLookupNodeKeyId(id, &pointer), 0);
    if (node != nullptr) {
        node->x = x;
        node->y = y;
        node->z = z;
        node->visible = visible ? 1 : 0;
    }
    return pointer;
}

DbPersistentPtr makeElement(int32_t id, int32_t topology, const std::vector<int32_t>& nodes, bool visible)
{
    DbPersistentPtr pointer{};
    EXPECT_EQ(mDbCreateElement(id, &pointer), 0);
    const auto n = static_cast<int32_t>(nodes.size());
    DbPersistentPtr list{};
    EXPECT_EQ(dbMalloc(0, n * static_cast<int32_t>(sizeof(DbPersistentPtr)), &list), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(list, &a), 0);
    auto* slots = static_cast<DbPersistentPtr*>(a);
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < n; ++i) {
        slots[i] = DbPersistentPtr{};
        if (nodes[i] != 0) {
            EXPECT_EQ(mDbLookupNodeKeyId(nodes[i], &slots[i]), 0) << nodes[i];
        }
    }
    // The address held so far is that of the node list, so the element's own address has to be
    // fetched before its fields are written.
    EXPECT_EQ(dbAddressForWrite(pointer, &a), 0);
    auto* element = static_cast<DbElementRecord*>(a);
    element->topology = static_cast<uint8_t>(topology);
    element->nodeCount = static_cast<uint8_t>(n);
    element->visible = visible ? 1 : 0;
    element->nodes = list;
    for (int32_t i = 0; i < n; ++i) {
        // A collapsed element may name a node in several slots. The slots keep the repeats, but
        // the node is linked to the element at its first occurrence only, so its element count
        // rises by one.
        if (nodes[i] != 0 && std::find(seen.begin(), seen.end(), nodes[i]) == seen.end()) {
            seen.push_back(nodes[i]);
            EXPECT_EQ(mDbAddElementToNode(slots[i], id), 0);
        }
    }
    return pointer;
}

int32_t elementCountOf(int32_t nodeId)
{
    DbNodeRecord* node = nullptr;
    EXPECT_EQ(mDbGetNode(nodeId, &node), 0);
    // A missing node gives -1, which keeps it apart from a node that belongs to no element.
    return node != nullptr ? node->elementCount : -1;
}

} // namespace meshtest

void MeshTest::SetUp()
{
    StoreTest::SetUp();
    // The cache may still hold rows of an earlier test, so it is emptied before the topologies are
    // added.
    DbElemTopoCacheReset();
    meshtest::addTopologies();
    dbElementSwitches() = DbElementSwitches{0, 0};
}

void MeshTest::TearDown()
{
    dbElementSwitches() = DbElementSwitches{0, 0};
    DbElemTopoCacheReset();
    StoreTest::TearDown();
}
