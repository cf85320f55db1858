// Evaluation locations of nodes, elements, faces and edges: parametric
// centres, node locations, points, directions and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_queries.h"
#include "femeval/element_maps.h"
#include "fields/fem_field_fixture.h"
#include "loadsbcs/expect_near3.h"
#include "loadsbcs/femeval/elem_loc_params.h"
#include "loadsbcs/femeval/fem_locations.h"
#include "regions/posted_messages.h"
#include "utilities/memory/word_pool.h"

namespace {

// Every test starts from the unit cube as element 1 on nodes 1 to 8, and some add their own
// elements beside it. The topology, node and element builders come from the base fixture.
// Whole-region queries go through locs, while the smaller exported steps are called directly with
// their arguments by pointer.
class FemLocationsTest : public FemFieldTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the nodes and the element are built on what it
        // prepares. Tests reuse ids for different topologies (element 2 is a point, a tetrahedron
        // or a 20-node hexahedron), so the element data is reset here and again in TearDown,
        // before the base fixture ends.
        FemFieldTest::SetUp();
        LbcElemDataReset();
        // Each row is id, x, y, z. Nodes 1 to 4 run round the square z = 0 and nodes 5 to 8 lie
        // above them in the same order, so node 7 is at (1, 1, 1).
        nodes({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0},
               {5, 0, 0, 1}, {6, 1, 0, 1}, {7, 1, 1, 1}, {8, 0, 1, 1}});
        element(1, topology(8, 8), {1, 2, 3, 4, 5, 6, 7, 8});
    }
    void TearDown() override
    {
        LbcElemDataReset();
        FemFieldTest::TearDown();
    }
    // An element whose nodes sit at their natural coordinates, numbered from first.
    static int32_t naturalElement(int32_t id, int32_t topo, int32_t first)
    {
        int32_t dim = 0, order = 0, count = 0;
        float params[3 * 64];
        // The params array has room for 64 nodes. A failure is only an EXPECT here, since ASSERT
        // macros need a function that returns void.
        EXPECT_EQ(DbFGetElemTopoInfo(topo, &dim, &order, &count, params), 0);
        std::vector<std::vector<float>> rows;
        std::vector<int32_t> ids;
        for (int32_t k = 0; k < count; ++k) {
            // A node row carries its id as a float in front of the coordinates. Components beyond
            // the topology's dimension are written as 0, so a surface element lies in the plane z
            // = 0 whatever the table holds there.
            rows.push_back({float(first + k), params[3 * k], dim > 1 ? params[3 * k + 1] : 0.0f,
                            dim > 2 ? params[3 * k + 2] : 0.0f});
            ids.push_back(first + k);
        }
        // The nodes must exist before the element that names them.
        nodes(rows);
        element(id, topo, ids);
        return count;
    }
    // Results of one lbc_fem_locs call. The entities' locations follow each other without gaps,
    // and counts[i] tells how many belong to entity i. A location takes three floats in points and
    // directions, nine in frames, and one entry in nodeIds and positions.
    struct Out {
        int32_t status = 0;
        std::vector<int32_t> counts, nodeIds, positions;
        std::vector<float> points, directions, frames;
    };
    // The three lists are parallel, and types sets the length, so ids and subIds must be at least
    // as long. In the calls below, 124 goes with a whole element and sub id 0, 123 with a node,
    // 153 with a face number and 154 with an edge number. Category 2 gives one centre per entity,
    // category 3 the locations at nodes.
    static Out locs(int32_t category, std::vector<int32_t> types, std::vector<int32_t> ids,
                    std::vector<int32_t> subIds, int32_t frameCode = -1)
    {
        // The call receives bare pointers and no capacities, so the buffers are sized beforehand
        // for 64 locations per entity. Two entities give room for 128 locations: 384 floats of
        // points and 1152 of frames.
        const size_t room = 64 * types.size();
        Out o;
        o.counts.resize(types.size());
        o.nodeIds.resize(room);
        o.positions.resize(room);
        o.points.resize(3 * room);
        o.directions.resize(3 * room);
        o.frames.resize(9 * room);
        o.status = lbc_fem_locs(category, frameCode, int32_t(types.size()), types.data(), ids.data(), subIds.data(),
                                o.counts.data(), o.points.data(), o.directions.data(), o.nodeIds.data(),
                                o.positions.data(), o.frames.data());
        return o;
    }
};

TEST_F(FemLocationsTest, FaceCentresAndSignsOfSolids)
{
    // The corners are natural coordinates, three per corner. The expected result is the centre's
    // parameters, the 1-based axes index1 and index2 that span the face, and the sign that turns
    // their cross product outward. For u = 0, axes 2 and 3 give +u, so the sign is -1.
    struct Case {
        std::vector<float> corners;
        float u, v, w;
        int32_t index1, index2, sign;
    };
    // For tetrahedra the expected centres fit collapsed parameters: xi = u(1-w), eta =
    // v(1-u)(1-w), zeta = w. On zeta = 0, (1/3, 0.5, 0) gives eta = 0.5 * 2/3 = 1/3, the
    // triangle's centroid. On the slanted face (0.5, 1, 1/3) gives 1/3 for all three. Wedges
    // collapse only u and v, so w stays at 0.5 halfway up.
    const Case cases[] = {
        {{1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1}, 1, 0.5f, 0.5f, 2, 3, 1},      // hexahedron face u = 1
        {{0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}, 0, 0.5f, 0.5f, 2, 3, -1},     // u = 0
        {{1, 0, 0, 0, 1, 0, 0, 0, 0}, kLbcThird, 0.5f, 0, 1, 2, -1},         // tetrahedron face zeta = 0
        {{1, 0, 0, 0, 0, 1, 0, 0, 0}, 0.5f, 0, kLbcThird, 3, 1, -1},         // eta = 0
        {{0, 1, 0, 0, 0, 1, 0, 0, 0}, 0, 0.5f, kLbcThird, 2, 3, -1},         // xi = 0
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.5f, 1, kLbcThird, 3, 1, 1},          // the slanted face
        {{1, 0, 1, 0, 1, 1, 0, 0, 1}, kLbcThird, 0.5f, 1, 1, 2, 1},          // wedge face zeta = 1
        {{1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1}, 0.5f, 1, 0.5f, 3, 1, 1},      // wedge's slanted face
    };
    for (const Case& c : cases) {
        // Three floats per corner: 12 values make a four-cornered face and 9 a triangle.
        const int32_t n = int32_t(c.corners.size() / 3);
        float centre[3];
        int32_t sign = 0, i1 = 0, i2 = 0;
        ASSERT_EQ(LBC_ELEM_CTR(&n, c.corners.data(), centre, &sign, &i1, &i2), 0);
        expectNear3(centre, c.u, c.v, c.w);
        EXPECT_EQ(i1, c.index1);
        EXPECT_EQ(i2, c.index2);
        EXPECT_EQ(sign, c.sign);
    }
    const int32_t three = 3;
    // Three corners that coincide at (1, 1, 1) span no face, so the call has to return the failure
    // code instead of a centre.
    const float odd[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float centre[3];
    int32_t sign = 0, i1 = 0, i2 = 0;
    EXPECT_EQ(LBC_ELEM_CTR(&three, odd, centre, &sign, &i1, &i2), kLbcRegionFailed);
}

TEST_F(FemLocationsTest, TheFaceAtXOneIsEvaluatedAtItsCentreWithTheOutwardNormal)
{
    // The test does not assume which face number lies at x = 1. It tries all six, skips those
    // whose centre is elsewhere, and finally requires exactly one match, so a loop that skipped
    // everything would fail.
    int32_t found = 0;
    for (int32_t face = 1; face <= 6; ++face) {
        const Out o = locs(2, {153}, {1}, {face});
        ASSERT_EQ(o.status, 0);
        ASSERT_EQ(o.counts[0], 1);
        if (std::abs(o.points[0] - 1.0f) > 1e-5f)
            continue;
        ++found;
        expectNear3(o.points.data(), 1, 0.5f, 0.5f);
        expectNear3(o.directions.data(), 1, 0, 0);
        // A face centre is not a node, so its node id is 0.
        EXPECT_EQ(o.nodeIds[0], 0);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(FemLocationsTest, EveryFaceNormalPointsOutOfTheCube)
{
    for (int32_t face = 1; face <= 6; ++face) {
        const Out o = locs(2, {153}, {1}, {face});
        ASSERT_EQ(o.status, 0);
        const float* p = o.points.data();
        const float* d = o.directions.data();
        // The vector from the cube's centre to a face centre has length 0.5. Its dot product with
        // the outward unit normal is therefore 0.5; an inward normal would give -0.5 and a tangent
        // 0.
        const float out[3] = {p[0] - 0.5f, p[1] - 0.5f, p[2] - 0.5f};
        EXPECT_NEAR(VEC_DOT3(d, out), 0.5f, 1e-5f) << "face " << face;
    }
}

TEST_F(FemLocationsTest, NodeLocationsOfAWholeElementAndOfANode)
{
    // Two entities in one call: the element fills locations 0 to 7 and the node entity comes right
    // after at location 8, which is why the same point (1, 1, 1) is expected at indices 6 and 8.
    const Out o = locs(3, {124, 123}, {1, 7}, {0, 0});
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.counts[0], 8);
    ASSERT_EQ(o.counts[1], 1);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(o.nodeIds[k], k + 1);
        EXPECT_EQ(o.positions[k], k + 1);
    }
    expectNear3(&o.points[3 * 6], 1, 1, 1);   // the element's node 7
    expectNear3(&o.points[3 * 8], 1, 1, 1);   // the node entity
    const Out centre = locs(2, {124}, {1}, {0});
    ASSERT_EQ(centre.counts[0], 1);
    expectNear3(centre.points.data(), 0.5f, 0.5f, 0.5f);
}

TEST_F(FemLocationsTest, APointElementTakesItsNodesCoordinates)
{
    element(2, topology(1, 1), {3});
    // Node 3 is at (1, 1, 0), and the single location must be exactly there. Frame code 0 replaces
    // the helper's default of -1, the code with which the bar at the end of this file fails for
    // want of an orientation.
    const Out o = locs(2, {124}, {2}, {0}, 0);
    ASSERT_EQ(o.status, 0);
    ASSERT_EQ(o.counts[0], 1);
    expectNear3(o.points.data(), 1, 1, 0);
}

TEST_F(FemLocationsTest, EdgeSidesOfSurfaceElements)
{
    struct Case {
        std::vector<float> params;
        int32_t side, tangent, sign;
    };
    // Sides of the unit square run counter-clockwise: 1 is v = 0, 2 is u = 1, 3 is v = 1 and 4 is
    // u = 0. The tangent is the axis along the side, and the sign is +1 where the
    // counter-clockwise walk increases that parameter. An interior point gives side 0 with tangent
    // 1 and sign 1. With two points the side must hold both: (0, 0) lies on sides 1 and 4, and (0,
    // 1) settles it as 4.
    const Case cases[] = {
        {{0.5f, 0, 0}, 1, 1, 1},
        {{0, 0.5f, 0}, 4, 2, -1},
        {{1, 0.5f, 0}, 2, 2, 1},
        {{0.5f, 1, 0}, 3, 1, -1},
        {{0.5f, 0.5f, 0}, 0, 1, 1},
        {{0, 0, 0, 0, 1, 0}, 4, 2, -1},
        {{0, 1, 0, 1, 1, 0}, 3, 1, -1},
        {{0, 0, 0, 1, 0, 0}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const int32_t n = int32_t(c.params.size() / 3);
        // The side starts at -1 so that an output left untouched differs from 0, the answer for an
        // interior point.
        int32_t side = -1, tangent = 0, sign = 0;
        LBC_EDGE_PARAM_SIDE(&n, c.params.data(), &side, &tangent, &sign);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(tangent, c.tangent);
        EXPECT_EQ(sign, c.sign);
    }
}

} // namespace

namespace {

// Inside the triangle a, b, c of the (u, v) plane, strictly.
bool insideTriangle(const float* p, const float* a, const float* b, const float* c)
{
    // Twice the signed area of the triangle o, x, y: positive when y lies to the left of the line
    // from o to x, zero when it lies on it. Only the first two components are read.
    auto side = [](const float* o, const float* x, const float* y) {
        return (x[0] - o[0]) * (y[1] - o[1]) - (x[1] - o[1]) * (y[0] - o[0]);
    };
    // Inside means the same side of all three edges. Both signs are accepted, so the corners may
    // run either way round, and a point on an edge gives 0 and is rejected.
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

TEST_F(FemLocationsTest, ElementCentresLieInsideTheirElements)
{
    // Shape and node count of linear and quadratic triangles, tetrahedra,
    // wedges, quadrilaterals and hexahedra; nodes at their natural
    // coordinates, so the element is its own parametric domain.
    const std::pair<int32_t, int32_t> shapes[] = {{3, 3}, {3, 6}, {4, 4}, {4, 8}, {4, 9}, {5, 4},
                                                  {5, 10}, {7, 6}, {7, 15}, {8, 8}, {8, 20}, {8, 27}};
    for (const auto& [shape, count] : shapes) {
        const int32_t topo = topology(shape, count);
        int32_t dim = 0, order = 0, nodeCount = 0, corners = 0;
        float params[3 * 64];
        ASSERT_EQ(DbFGetElemTopoInfo(topo, &dim, &order, &nodeCount, params), 0);
        ASSERT_EQ(DbFGetElemTopNCorner(topo, &corners), 0);
        std::vector<float> coords(params, params + 3 * nodeCount);
        // Components beyond the topology's dimension are cleared, so a surface shape lies in z =
        // 0. For a triangle only the third component is touched.
        for (int32_t i = 0; i < nodeCount; ++i)
            for (int32_t c = dim; c < 3; ++c)
                coords[3 * i + c] = 0.0f;
        std::vector<int32_t> idx(nodeCount);
        // The connectivity is 1-based: entry i + 1 refers to the i-th row of coords.
        for (int32_t i = 0; i < nodeCount; ++i)
            idx[i] = i + 1;
        float centre[3] = {}, point[3] = {}, frame[9];
        // The centre comes back as parameters, which for collapsed shapes are not natural
        // coordinates. It is therefore evaluated to a point first, and the checks below look at
        // that point.
        ASSERT_EQ(LBC_ELEM_CTR_UVW(&topo, &corners, coords.data(), centre), 0);
        const int32_t one = 1, noFrames = 0;
        ASSERT_EQ(LBC_EVAL_REGION(&topo, &nodeCount, idx.data(), coords.data(), &one, centre, &noFrames, point, frame),
                  0);
        const float* k = coords.data();
        bool inside = false;
        // The corner count picks the shape's test, so linear and quadratic variants share one.
        // Four corners mean a tetrahedron only in three dimensions; a quadrilateral falls through
        // to the box test together with the hexahedra.
        if (corners == 3) {
            inside = insideTriangle(point, k, k + 3, k + 6);
        } else if (corners == 6) {
            inside = insideTriangle(point, k, k + 3, k + 6) && point[2] > 0.0f && point[2] < 1.0f;
        } else if (corners == 4 && dim == 3) {
            // Each face plane keeps the point on the side of the opposite corner.
            inside = true;
            for (int32_t f = 0; f < 4; ++f) {
                // Face f is made of the three corners other than f, taken cyclically: f = 1 gives
                // corners 2, 3 and 0.
                const float* a = k + 3 * ((f + 1) % 4);
                const float* b = k + 3 * ((f + 2) % 4);
                const float* c = k + 3 * ((f + 3) % 4);
                const float* o = k + 3 * f;
                // Six times the signed volume of the tetrahedron a, b, c, q; its sign tells on
                // which side of the plane through a, b and c the point q lies.
                auto vol = [&](const float* q) {
                    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
                    const float w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
                    return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                           u[2] * (v[0] * w[1] - v[1] * w[0]);
                };
                // A positive product puts the point and the opposite corner on the same side,
                // whichever way the face is wound. A point in the plane gives 0 and fails.
                inside = inside && vol(point) * vol(o) > 0.0f;
            }
        } else {
            inside = true;
            // Only the shape's own dimensions are tested, since a quadrilateral's third coordinate
            // is 0 and would fail the strict lower bound.
            for (int32_t c = 0; c < dim; ++c)
                inside = inside && point[c] > 0.0f && point[c] < 1.0f;
        }
        EXPECT_TRUE(inside) << "shape " << shape << " nodes " << count << " at " << point[0] << ", " << point[1]
                            << ", " << point[2];
    }
}

} // namespace

namespace {

void sub(const float* a, const float* b, float* d)
{
    for (int32_t c = 0; c < 3; ++c)
        d[c] = a[c] - b[c];
}

float norm(const float* a)
{
    return std::sqrt(VEC_DOT3(a, a));
}

// Mean of the coordinates of the nodes at positions up to the corner count.
void cornerMean(const int32_t* ids, const int32_t* positions, int32_t count, int32_t corners, float* mean)
{
    mean[0] = mean[1] = mean[2] = 0.0f;
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Positions are 1-based places in the element's node list, where the corners come first,
        // so a larger position is not a corner and is left out.
        if (positions[i] > corners)
            continue;
        float xyz[3];
        // ASSERT leaves only this helper; the caller goes on with an incomplete mean, though the
        // test is already marked as failed.
        ASSERT_EQ(DbFGetNode(ids[i], xyz), 0);
        for (int32_t c = 0; c < 3; ++c)
            mean[c] += xyz[c];
        ++k;
    }
    // At least one node must be a corner, since the sum is divided by their number.
    for (int32_t c = 0; c < 3; ++c)
        mean[c] /= float(k);
}

TEST_F(FemLocationsTest, FacesOfTetrahedraAndWedgesAreEvaluatedAtTheirCentroidsWithOutwardNormals)
{
    // Skewed solids with plane faces, so that natural and physical
    // coordinates differ.
    nodes({{11, 2, 0.2f, 0}, {12, 0.3f, 1.5f, 0.1f}, {13, 0.1f, 0.2f, 1.8f}, {14, 0, 0, 0},
           {21, 2, 0, 0}, {22, 0, 1.5f, 0}, {23, 0, 0, 0}, {24, 2.2f, 0.1f, 1.1f}, {25, 0.2f, 1.6f, 1.1f}, {26, 0.2f, 0.1f, 1.1f}});
    element(2, topology(5, 4), {11, 12, 13, 14});
    // The wedge's top triangle is its bottom one moved by (0.2, 0.1, 1.1). Its side faces are thus
    // parallelograms: plane, and with the mean of their corners as centroid, which the checks
    // below rely on.
    element(3, topology(7, 6), {21, 22, 23, 24, 25, 26});
    struct Solid {
        int32_t id, faces, corners;
    };
    for (const Solid& solid : {Solid{2, 4, 4}, Solid{3, 5, 6}}) {
        // The element's own centre is the reference for what counts as outward.
        const Out centre = locs(2, {124}, {solid.id}, {0});
        ASSERT_EQ(centre.status, 0);
        for (int32_t face = 1; face <= solid.faces; ++face) {
            const Out o = locs(2, {153}, {solid.id}, {face});
            ASSERT_EQ(o.status, 0) << "element " << solid.id << " face " << face;
            int32_t count = 0, ids[16], positions[16];
            float natural[48];
            ASSERT_EQ(DbFGetAllFaceNodes(1, &solid.id, &face, &count, ids, natural, positions), 0);
            float mean[3];
            cornerMean(ids, positions, count, solid.corners, mean);
            expectNear3(o.points.data(), mean[0], mean[1], mean[2], 1e-4f);
            // The unit direction is normal to the face and points away from
            // the element's centre.
            const float* d = o.directions.data();
            EXPECT_NEAR(norm(d), 1.0f, 1e-4f);
            float out[3];
            sub(o.points.data(), centre.points.data(), out);
            EXPECT_GT(VEC_DOT3(d, out), 0.0f) << "element " << solid.id << " face " << face;
            // Each node of the face must lie in the plane through the evaluated point
            // perpendicular to the direction. With unit length and the outward check this fixes
            // the direction completely.
            for (int32_t i = 0; i < count; ++i) {
                float xyz[3], along[3];
                ASSERT_EQ(DbFGetNode(ids[i], xyz), 0);
                sub(xyz, o.points.data(), along);
                EXPECT_NEAR(VEC_DOT3(d, along), 0.0f, 1e-4f) << "element " << solid.id << " face " << face;
            }
        }
    }
}

TEST_F(FemLocationsTest, EdgesOfTrianglesAndQuadrilateralsPointOutOfTheirElements)
{
    nodes({{31, 2, 0.2f, 0}, {32, 0.4f, 1.6f, 0}, {33, 0, 0, 0},
           {41, 0, 0, 0}, {42, 2, 0, 0}, {43, 2.2f, 1.4f, 0}, {44, 0.1f, 1.2f, 0}});
    element(4, topology(3, 3), {31, 32, 33});
    element(5, topology(4, 4), {41, 42, 43, 44});
    struct Surface {
        int32_t id, edges;
    };
    for (const Surface& surface : {Surface{4, 3}, Surface{5, 4}}) {
        const Out centre = locs(2, {124}, {surface.id}, {0});
        ASSERT_EQ(centre.status, 0);
        for (int32_t edge = 1; edge <= surface.edges; ++edge) {
            int32_t count = 0, ids[4], positions[4];
            float natural[12];
            ASSERT_EQ(DbFGetAllElemEdgeNodes(1, &surface.id, &edge, &count, ids, natural, positions), 0);
            float a[3], b[3], along[3], out[3];
            // Both elements are linear, so an edge is the straight segment between its two nodes
            // and its centre is their midpoint.
            ASSERT_EQ(DbFGetNode(ids[0], a), 0);
            ASSERT_EQ(DbFGetNode(ids[1], b), 0);
            sub(b, a, along);
            const Out o = locs(2, {154}, {surface.id}, {edge});
            ASSERT_EQ(o.status, 0);
            expectNear3(o.points.data(), (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0, 1e-4f);
            const float* d = o.directions.data();
            EXPECT_NEAR(norm(d), 1.0f, 1e-4f);
            // The direction of an edge location is perpendicular to the edge, not along it.
            EXPECT_NEAR(VEC_DOT3(d, along), 0.0f, 1e-4f) << "element " << surface.id << " edge " << edge;
            sub(o.points.data(), centre.points.data(), out);
            EXPECT_GT(VEC_DOT3(d, out), 0.0f) << "element " << surface.id << " edge " << edge;
            // At its nodes, the edge's locations are the nodes themselves.
            const Out at = locs(3, {154}, {surface.id}, {edge});
            ASSERT_EQ(at.status, 0);
            // Exactly two locations, in the same order as the edge's node query returned them.
            ASSERT_EQ(at.counts[0], 2);
            expectNear3(at.points.data(), a[0], a[1], a[2], 1e-4f);
            expectNear3(at.points.data() + 3, b[0], b[1], b[2], 1e-4f);
        }
    }
}

} // namespace

namespace {

TEST_F(FemLocationsTest, TheLargestNodeCountOfAListOfTopologies)
{
    // Repeated topologies are in the list on purpose, and the largest one is neither first nor
    // last.
    const std::vector<int32_t> list = {topology(4, 4), topology(4, 4), topology(8, 20), topology(8, 20),
                                       topology(3, 6)};
    const int32_t n = int32_t(list.size());
    int32_t most = 0;
    ASSERT_EQ(LBC_LIST_MAX_NODES(&n, list.data(), &most), 0);
    EXPECT_EQ(most, 20);
    const int32_t none = 0;
    // An empty list succeeds and sets the result to 0, overwriting the 20 left from the call
    // before.
    EXPECT_EQ(LBC_LIST_MAX_NODES(&none, list.data(), &most), 0);
    EXPECT_EQ(most, 0);
    const int32_t unknown[2] = {4, 9999};
    const int32_t two = 2;
    EXPECT_EQ(LBC_LIST_MAX_NODES(&two, unknown, &most), -1);
    const size_t before = messages().size();
    // The next pool allocation is made to fail; the call must return -1 and post a message. The
    // refusal is switched off right afterwards so that it cannot reach later allocations.
    MemWordPoolRefuseNext(1);
    EXPECT_EQ(LBC_LIST_MAX_NODES(&n, list.data(), &most), -1);
    MemWordPoolRefuseNext(0);
    EXPECT_GT(messages().size(), before);
}

TEST_F(FemLocationsTest, CornersOfWholeElementsAndOfFaces)
{
    const int32_t hex8 = topology(8, 8), hex20 = topology(8, 20);
    // The 20 nodes get ids 101 to 120, so a node's id is 100 plus its position in the element.
    naturalElement(2, hex20, 101);
    const int32_t n = 1, whole = 0, face = 17, id = 2, none = 0, second = 2;
    int32_t counts[2] = {}, ids[128] = {}, positions[128] = {};
    // Only the eight corners of the 20 nodes are returned.
    ASSERT_EQ(LBC_GET_ELEM_CRN_NODE_INFO(&n, &whole, &id, &none, &hex20, counts, ids, positions), 0);
    ASSERT_EQ(counts[0], 8);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(positions[k], k + 1);
        EXPECT_EQ(ids[k], 101 + k);
    }
    ASSERT_EQ(LBC_GET_ELEM_CRN_NODE_INFO(&n, &face, &id, &second, &hex20, counts, ids, positions), 0);
    ASSERT_EQ(counts[0], 4);
    for (int32_t k = 0; k < 4; ++k) {
        // A face's positions refer to the whole element, not to the face. Which four corners they
        // are is left open, but the id must match the position.
        EXPECT_GE(positions[k], 1);
        EXPECT_LE(positions[k], 8);
        EXPECT_EQ(ids[k], 100 + positions[k]);
    }
    // Two elements of different topologies: the lists follow each other.
    const int32_t two = 2, both[2] = {1, 2}, subs[2] = {0, 0}, topologies[2] = {hex8, hex20};
    ASSERT_EQ(LBC_GET_ELEM_CRN_NODE_INFO(&two, &whole, both, subs, topologies, counts, ids, positions), 0);
    EXPECT_EQ(counts[0], 8);
    EXPECT_EQ(counts[1], 8);
    // Only the corners take up space, so the second element starts at entry 8 with node 101.
    // Positions start again from 1 for each element, which makes the last one 8.
    EXPECT_EQ(ids[7], 8);
    EXPECT_EQ(ids[8], 101);
    EXPECT_EQ(positions[15], 8);

    const size_t before = messages().size();
    MemWordPoolRefuseNext(1);
    EXPECT_EQ(LBC_GET_ELEM_CRN_NODE_INFO(&n, &whole, &id, &none, &hex20, counts, ids, positions), -1);
    MemWordPoolRefuseNext(0);
    ASSERT_GT(messages().size(), before);
    EXPECT_NE(messages().back().find("329"), std::string::npos) << messages().back();
}

TEST_F(FemLocationsTest, ElementDataGivesTheNodesAndTheirParametricTable)
{
    const int32_t tet10 = topology(5, 10);
    // The nodes get ids 201 to 210, placed at the topology's parametric coordinates.
    ASSERT_EQ(naturalElement(3, tet10, 201), 10);
    int32_t count = 0, dim = 0, ids[64] = {};
    float coords[3 * 64] = {}, params[3 * 64] = {}, table[3 * 64] = {};
    const int32_t id = 3;
    ASSERT_EQ(LBC_GET_ELEM_DATA(&id, &tet10, &count, ids, coords, &dim, params), 0);
    EXPECT_EQ(dim, 3);
    ASSERT_EQ(count, 10);
    int32_t d = 0, order = 0, n = 0;
    ASSERT_EQ(DbFGetElemTopoInfo(tet10, &d, &order, &n, table), 0);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(ids[k], 201 + k);
        for (int32_t c = 0; c < 3; ++c) {
            // Exact comparison is possible because the same table supplied the node coordinates,
            // and with three dimensions no component was cleared.
            EXPECT_EQ(params[3 * k + c], table[3 * k + c]) << k;
            EXPECT_EQ(coords[3 * k + c], table[3 * k + c]) << k;
        }
    }
    // No element 99 exists in this mesh, so the query must fail.
    const int32_t missing = 99;
    EXPECT_EQ(LBC_GET_ELEM_DATA(&missing, &tet10, &count, ids, coords, &dim, params), -1);
}

// One entity through the exported steps gives what the whole-region entry
// gives for it.
TEST_F(FemLocationsTest, OneFaceThroughItsCornerInformationAndLocations)
{
    // The exported steps take 17 for a face, where the whole-region entry takes 153.
    const int32_t hex8 = topology(8, 8), face = 17, id = 1, n = 1, category = 1, frames = -1;
    for (int32_t sub = 1; sub <= 6; ++sub) {
        int32_t cornerCount = 0, cornerIds[16], cornerPositions[16];
        ASSERT_EQ(LBC_GET_ELEM_CRN_NODE_INFO(&n, &face, &id, &sub, &hex8, &cornerCount, cornerIds, cornerPositions),
                  0);
        int32_t count = 0, nodeIds[64], positions[64];
        float points[3 * 64], directions[3 * 64], frame[9 * 64];
        // The corner count, ids and positions from the step before are inputs here, so that call
        // has to come first.
        ASSERT_EQ(LBC_ELEM_LOCS(&category, &n, &hex8, &id, &face, &sub, &cornerCount, cornerIds, cornerPositions,
                                &frames, &count, points, directions, nodeIds, positions, frame),
                  0);
        const Out o = locs(1, {153}, {1}, {sub});
        ASSERT_EQ(o.status, 0);
        ASSERT_EQ(count, o.counts[0]);
        ASSERT_EQ(count, 4);
        for (int32_t k = 0; k < 3 * count; ++k) {
            EXPECT_EQ(points[k], o.points[k]);
            EXPECT_EQ(directions[k], o.directions[k]);
        }
        // The face of the unit cube: its four corners, each with the face's
        // outward normal, the axis along which the corners share a side.
        int32_t axis = -1;
        // On a face of the cube the four corners agree in exactly one coordinate, and that axis is
        // the normal's. It stays -1 if the points do not form such a face.
        for (int32_t a = 0; a < 3; ++a)
            if (points[a] == points[3 + a] && points[a] == points[6 + a] && points[a] == points[9 + a])
                axis = a;
        ASSERT_GE(axis, 0);
        for (int32_t k = 0; k < count; ++k) {
            SCOPED_TRACE(k);
            float xyz[3];
            ASSERT_EQ(DbFGetNode(nodeIds[k], xyz), 0);
            for (int32_t a = 0; a < 3; ++a) {
                EXPECT_EQ(points[3 * k + a], xyz[a]);
                // The shared coordinate is 1 or 0, so the first corner is enough to tell whether
                // the outward normal is +1 or -1 along the axis; the other two components are 0.
                const float outward = a != axis ? 0.0f : points[a] > 0.5f ? 1.0f : -1.0f;
                EXPECT_NEAR(directions[3 * k + a], outward, 1e-6f);
            }
        }
    }
}

// A bar without an orientation has no frame: the status is posted as the
// message, naming the element, and the locations fail.
TEST_F(FemLocationsTest, AFrameThatCannotBeMadePostsItsStatusNamingTheElement)
{
    nodes({{21, 0, 0, 0}, {22, 2, 0, 0}});
    element(9, topology(2, 2), {21, 22});
    // The collector has to exist before the call whose message it is to record.
    f7test::PostedMessages posted;
    const Out o = locs(2, {124}, {9}, {0}, -1);
    EXPECT_EQ(o.status, -1);
    // Exactly one message is expected, so the failure must not be posted a second time on its way
    // out.
    ASSERT_EQ(posted.all().size(), 1u);
    EXPECT_EQ(posted.all()[0].code, 29002030);
    EXPECT_NE(posted.all()[0].text.find("(element 9)"), std::string::npos) << posted.all()[0].text;
}

} // namespace
