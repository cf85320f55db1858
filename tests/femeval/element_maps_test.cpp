// Element maps of the template topologies: grids with synthesized points,
// maps that reproduce their grid points, positions and local frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "femeval/element_maps.h"
#include "femeval/topo_grid.h"
#include "femeval/topo_grid_fixture.h"

namespace {

// Checks the lattice maps built over element topologies against values worked out by hand or taken
// from the node coordinates. A topology's nodes are placed on a regular grid with p points along
// each natural direction, points without a node are blended from their neighbours, and the result
// becomes a map that can be evaluated anywhere. The tests take the stages singly (grid, missing
// list, blend, map) and then through LBC_EVAL_REGION, which gives positions and, on request,
// frames. Grid positions and node rows count from 1, while the C arrays holding them count from 0.
constexpr int32_t kBar3 = 33, kQuad4 = 4, kQuad8 = 8, kQuad16 = 53, kHex8 = 28;

// The base fixture forgets the cached grids before and after each test, so a grid read from one
// database is not used with another.
class ElementMaps : public TopoGridDbTest {};

// A smooth, non-polynomial-free distortion of natural coordinates.
void distorted(const float* xi, float* x)
{
    // The squares and cross products keep the image from being a plain scaling, so misplaced nodes
    // show up. For example, (1, 1, 1) goes to (2.3, 1.45, 1.3).
    x[0] = 2.0f * xi[0] + 0.2f * xi[1] * xi[1] + 0.1f * xi[2];
    x[1] = 1.5f * xi[1] - 0.15f * xi[0] * xi[2] + 0.1f * xi[0] * xi[0];
    x[2] = 1.2f * xi[2] + 0.1f * xi[0] * xi[1];
}

// Rows count from 1: entry i holds i + 1 and selects the coordinates starting at coords[3 * i].
// With these rows the nodes are taken in the order stored.
std::vector<int32_t> identityRows(int32_t n)
{
    std::vector<int32_t> rows(n);
    for (int32_t i = 0; i < n; ++i) rows[i] = i + 1;
    return rows;
}

TEST_F(ElementMaps, EveryUsableTopologyMapReproducesItsNodes)
{
    int32_t count = 0;
    ASSERT_EQ(DbElemTopoCount(&count), 0);
    std::vector<int32_t> ids(count);
    ASSERT_EQ(DbElemTopoIds(count, ids.data()), 0);
    int32_t usable = 0;
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        int32_t dim = 0, order = 0, nodes = 0;
        // Room for 64 nodes of three coordinates each; a topology with more nodes would need a
        // larger array here.
        float parametric[3 * 64];
        ASSERT_EQ(DbFGetElemTopoInfo(id, &dim, &order, &nodes, parametric), 0);
        int32_t gd = 0, p = 0, m = 0, positions[kLbcGridPoints];
        // A non-zero return means the topology has no grid, so it is passed over rather than
        // failed. The count checked at the end keeps this from hiding a topology that stops
        // working.
        if (LBC_TOPO_GRID(&id, &gd, &p, &m, positions) != 0) continue;
        ++usable;
        std::vector<float> coords(3 * nodes);
        for (int32_t i = 0; i < nodes; ++i) {
            float xi[3] = {0, 0, 0};
            // Parametric coordinates have a stride of three whatever the dimension, so only the
            // first dim entries are copied and the rest stay zero.
            for (int32_t a = 0; a < dim; ++a) xi[a] = parametric[3 * i + a];
            distorted(xi, &coords[3 * i]);
        }
        const std::vector<int32_t> rows = identityRows(nodes);
        float map[kLbcMapWords];
        int32_t mapDim = 0, mapP = 0;
        ASSERT_EQ(LBC_BUILD_REGION_MAP(&id, &nodes, rows.data(), coords.data(), map, &mapDim, &mapP), 0);
        for (int32_t i = 0; i < nodes; ++i) {
            float at[3] = {0, 0, 0};
            for (int32_t a = 0; a < dim; ++a) at[a] = parametric[3 * i + a];
            const int32_t with = 0;
            float out[3];
            // The map interpolates its grid points, so evaluating it at a node's natural
            // coordinates must return that node's coordinates up to single-precision rounding. The
            // array out has room for one position and nothing more, and with is passed as 0.
            LBC_EVAL_MAP(&mapP, &mapDim, map, at, &with, out);
            for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(out[c], coords[3 * i + c], 2e-5f) << "node " << i + 1;
        }
    }
    // All but the 13 topologies with mid-face or mid-body nodes at 1/3 or
    // 1/4 (TRIA4, TRIA7, TRIA13, TET5, TET11, TET14, TET15, TET40, WEDGE7,
    // WEDGE16, WEDGE20, WEDGE21, WEDGE52), which lie off every lattice.
    EXPECT_EQ(usable, 27);
}

TEST_F(ElementMaps, BlendRulesAreTheCoonsWeights)
{
    struct Rule {
        int32_t dim, p, position;
        std::vector<std::pair<int32_t, float>> sources;
    };
    // Edge weights are linear in the distance to the opposite edge, and corner weights are the
    // negated products. Position 13 with p = 4 lies at (1/3, 1/3): edge points 12 and 7 get 2/3
    // and 1/3, as do 5 and 10, and corner 1 gets -(2/3 * 2/3) = -4/9. The edges add up to 2 and
    // the corners to -1, which leaves 1.
    const std::vector<Rule> rules = {
        {2, 3, 5, {{1, 0.5f}, {2, 0.5f}}},
        {2, 3, 9, {{8, 0.5f}, {6, 0.5f}, {5, 0.5f}, {7, 0.5f}, {1, -0.25f}, {2, -0.25f}, {4, -0.25f}, {3, -0.25f}}},
        {2, 4, 5, {{1, 2.0f / 3}, {2, 1.0f / 3}}},
        {2, 4, 13, {{12, 2.0f / 3}, {7, 1.0f / 3}, {5, 2.0f / 3}, {10, 1.0f / 3},
                    {1, -4.0f / 9}, {2, -2.0f / 9}, {3, -1.0f / 9}, {4, -2.0f / 9}}},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.position);
        int32_t count = 0, targets[kLbcBlendSources];
        float factors[kLbcBlendSources];
        ASSERT_EQ(LBC_GRID_BLEND(&rule.dim, &rule.p, &rule.position, &count, targets, factors), 0);
        ASSERT_EQ(count, static_cast<int32_t>(rule.sources.size()));
        for (const auto& [target, factor] : rule.sources) {
            // Sources may come in any order. As the counts already agree and the expected targets
            // differ, finding each of them rules out extra ones.
            bool found = false;
            for (int32_t k = 0; k < count; ++k)
                if (targets[k] == target) {
                    EXPECT_NEAR(factors[k], factor, 1e-6f) << target;
                    found = true;
                }
            EXPECT_TRUE(found) << target;
        }
    }
    // A body point blends 6 face, 12 edge and 8 corner points, weights summing to 1.
    const int32_t dim = 3, p = 3, centre = 21;
    int32_t count = 0, targets[kLbcBlendSources];
    float factors[kLbcBlendSources], sum = 0;
    ASSERT_EQ(LBC_GRID_BLEND(&dim, &p, &centre, &count, targets, factors), 0);
    EXPECT_EQ(count, 26);
    // At the centre the Coons formula gives 6 * 1/2 - 12 * 1/4 + 8 * 1/8 = 1, so a constant field
    // is kept.
    for (int32_t k = 0; k < count; ++k) sum += factors[k];
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // A corner has nothing to be blended from, which is answered with 1 instead of 0.
    const int32_t corner = 1;
    EXPECT_EQ(LBC_GRID_BLEND(&dim, &p, &corner, &count, targets, factors), 1);
}

TEST_F(ElementMaps, MissingListHoldsEdgesBeforeFacesBeforeTheBody)
{
    const int32_t dim = 3, p = 3;
    int32_t count = 0, list[kLbcGridPoints];
    // A 3 x 3 x 3 grid has 27 points, 8 of them corners, which leaves 19. The centre is number 21
    // yet stands last, after the faces that begin at 22: its blend reads face points, so filling
    // in list order finds every source ready.
    ASSERT_EQ(LBC_GRID_MISSING(&dim, &p, &count, list), 0);
    ASSERT_EQ(count, 19);
    EXPECT_EQ(list[0], 9);
    EXPECT_EQ(list[11], 20);
    EXPECT_EQ(list[12], 22);
    EXPECT_EQ(list[18], 21);
    // With two points per direction the grid consists of corners only, so nothing is missing.
    const int32_t flat = 2, linear = 2;
    ASSERT_EQ(LBC_GRID_MISSING(&flat, &linear, &count, list), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(ElementMaps, Quad8CentreIsTheCoonsBlend)
{
    // Four corners come first, then four mid-edge nodes pulled off their straight edges. The blend
    // puts the centre at (1.1, 0.8, 0.3), clearly apart from the corner mean (1, 1, 0).
    const float coords[] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, -0.4f, 0, 2.2f, 1, 0, 1, 2, 0.6f, 0, 1, 0};
    const int32_t topology = kQuad8, nodes = 8;
    const std::vector<int32_t> rows = identityRows(nodes);
    float grid[3 * kLbcGridPoints];
    int32_t dim = 0, p = 0;
    ASSERT_EQ(LBC_BUILD_INTERP(&topology, &nodes, rows.data(), coords, grid, &dim, &p), 0);
    ASSERT_EQ(p, 3);
    for (int32_t c = 0; c < 3; ++c) {
        float mids = 0, corners = 0;
        for (int32_t i = 0; i < 4; ++i) {
            corners += coords[3 * i + c];
            mids += coords[3 * (4 + i) + c];
        }
        // Index 8 is grid position 9, the one point of the 3 x 3 grid that has no node in this
        // topology.
        EXPECT_NEAR(grid[3 * 8 + c], 0.5f * mids - 0.25f * corners, 1e-6f);
    }
    const float centre[3] = {0.5f, 0.5f, 0};
    float position[3];
    const int32_t one = 1, none = 0;
    // The same centre through the one-call route must agree with the grid. No frames are asked
    // for, so the frame pointer may be null.
    ASSERT_EQ(LBC_EVAL_REGION(&topology, &nodes, rows.data(), coords, &one, centre, &none, position, nullptr), 0);
    for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(position[c], grid[3 * 8 + c], 1e-6f);
}

TEST_F(ElementMaps, PositionsOfCurveAndQuadrilateral)
{
    const int32_t one = 1, none = 0;
    {
        const float coords[] = {0, 0, 0, 2, 0, 0, 1, 1, 0};
        const int32_t topology = kBar3, nodes = 3;
        const std::vector<int32_t> rows = identityRows(nodes);
        // The third node of the bar is the middle one, so the midpoint of the parameter range must
        // land on it, at (1, 1, 0).
        const float at[3] = {0.5f, 0, 0};
        float position[3];
        ASSERT_EQ(LBC_EVAL_REGION(&topology, &nodes, rows.data(), coords, &one, at, &none, position, nullptr), 0);
        EXPECT_NEAR(position[0], 1.0f, 1e-6f);
        EXPECT_NEAR(position[1], 1.0f, 1e-6f);
        EXPECT_NEAR(position[2], 0.0f, 1e-6f);
    }
    {
        // Node coordinates reached through the index list, in another order.
        const float coords[] = {3, 1, 2, 0, 0, 0, 4, 0, 1, 4, 3, 0};
        // Node 1 takes row 2, node 2 row 3, node 3 row 4 and node 4 row 1. The centre is the mean
        // of the corners: x = (0 + 4 + 4 + 3) / 4 = 11/4, y = 4/4 and z = 3/4.
        const int32_t idx[] = {2, 3, 4, 1};
        const int32_t topology = kQuad4, nodes = 4;
        const float at[3] = {0.5f, 0.5f, 0};
        float position[3];
        ASSERT_EQ(LBC_EVAL_REGION(&topology, &nodes, idx, coords, &one, at, &none, position, nullptr), 0);
        EXPECT_NEAR(position[0], 11.0f / 4, 1e-6f);
        EXPECT_NEAR(position[1], 1.0f, 1e-6f);
        EXPECT_NEAR(position[2], 0.75f, 1e-6f);
    }
}

// A frame is three vectors in a row: two tangents and then the normal. Each must have length 1 and
// both tangents must be perpendicular to the normal, but they need not be perpendicular to each
// other.
void expectUnitFrame(const float* f)
{
    for (int32_t k = 0; k < 3; ++k) {
        const float* v = f + 3 * k;
        EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f, 1e-5f) << k;
    }
    for (int32_t k = 0; k < 2; ++k) {
        const float* v = f + 3 * k;
        EXPECT_NEAR(v[0] * f[6] + v[1] * f[7] + v[2] * f[8], 0.0f, 1e-5f) << k;
    }
}

TEST_F(ElementMaps, SurfaceFramesAreUnitAndNormalEvenOnACollapsedEdge)
{
    // The edge v = 1 collapsed into one point: the u tangent vanishes there.
    const float coords[] = {0, 0, 0, 2, 0, 0, 1, 1, 0, 1, 1, 0};
    const int32_t topology = kQuad4, nodes = 4, n = 3, frames = 1;
    const std::vector<int32_t> rows = identityRows(nodes);
    // The centre, a point inside the collapsed edge and one of its ends; the last two have no u
    // tangent of their own.
    const float at[] = {0.5f, 0.5f, 0, 0.3f, 1.0f, 0, 0.0f, 1.0f, 0};
    float positions[9], frame[27];
    ASSERT_EQ(LBC_EVAL_REGION(&topology, &nodes, rows.data(), coords, &n, at, &frames, positions, frame), 0);
    for (int32_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        expectUnitFrame(frame + 9 * k);
        // The surface lies in the plane z = 0, so the normal is along z; its sign is left open.
        EXPECT_NEAR(std::fabs(frame[9 * k + 8]), 1.0f, 1e-5f);
    }
    // The centre keeps its own tangents.
    EXPECT_NEAR(frame[0], 1.0f, 1e-6f);
    // The v tangent at the centre is the mean of (1, 1, 0) and (-1, 1, 0), which is (0, 1, 0).
    EXPECT_NEAR(frame[4], 1.0f, 1e-6f);
    EXPECT_NEAR(positions[4], 1.0f, 1e-6f);
}

TEST_F(ElementMaps, SolidFramesAreTheParametricDirections)
{
    float coords[24];
    const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Scales the unit cube to a box of 1 x 2 x 3, so that each direction has its own length.
    for (int32_t i = 0; i < 8; ++i)
        for (int32_t c = 0; c < 3; ++c) coords[3 * i + c] = corners[i][c] * (c + 1);
    const int32_t topology = kHex8, nodes = 8, n = 1, frames = 1;
    const std::vector<int32_t> rows = identityRows(nodes);
    const float at[] = {0.2f, 0.4f, 0.6f};
    float position[3], frame[9];
    ASSERT_EQ(LBC_EVAL_REGION(&topology, &nodes, rows.data(), coords, &n, at, &frames, position, frame), 0);
    // Unlike surface frames, these vectors keep their lengths: each is the derivative of position
    // along one natural direction.
    const float expected[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    for (int32_t k = 0; k < 9; ++k) EXPECT_NEAR(frame[k], expected[k], 1e-6f) << k;
    EXPECT_NEAR(position[2], 1.8f, 1e-6f);
}

TEST_F(ElementMaps, UnknownTopologyAndCubicGrid)
{
    const float coords[48] = {};
    const int32_t unknown = 999, nodes = 16, one = 1, none = 0;
    const std::vector<int32_t> rows = identityRows(nodes);
    const float at[3] = {0.5f, 0.5f, 0};
    float position[3];
    EXPECT_EQ(LBC_EVAL_REGION(&unknown, &nodes, rows.data(), coords, &one, at, &none, position, nullptr),
              kLbcRegionFailed);
    int32_t dim = 0, p = 0, m = 0, positions[kLbcGridPoints];
    EXPECT_EQ(LBC_TOPO_GRID(&unknown, &dim, &p, &m, positions), kLbcTopoNotFound);
    const int32_t quad16 = kQuad16;
    ASSERT_EQ(LBC_TOPO_GRID(&quad16, &dim, &p, &m, positions), 0);
    // Four points per direction give 4 * 4 = 16 grid points, as many as the topology has nodes.
    EXPECT_EQ(p, 4);
    EXPECT_EQ(m, 16);
}

} // namespace
