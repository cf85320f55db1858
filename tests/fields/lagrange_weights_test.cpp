// Interpolation weights of element nodes, the lattice tables against the
// full elements' shape functions, and the weights against the element maps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "feak7/elements.h"
#include "femeval/element_lattice.h"
#include "femeval/element_maps.h"
#include "femeval/topo_grid.h"
#include "femeval/topo_grid_fixture.h"
#include "fields/femeval/lagrange_weights.h"

namespace {

// Fixture for the interpolation weights, run on the element topologies of the grid database. The
// helper supplies made-up node ids and returns one weight per node. The tests compare these with
// hand-worked values and with the element maps, and check separately the lattice tables that order
// the nodes.
class LagrangeWeights : public TopoGridDbTest {
protected:
    static std::vector<float> weights(int32_t shape, int32_t nodes, std::vector<float> natural)
    {
        std::vector<int32_t> ids(nodes);
        for (int32_t i = 0; i < nodes; ++i) ids[i] = 100 + i;
        // Callers may give one or two coordinates for bars and faces; the routine is always handed
        // three, the rest being 0.
        natural.resize(3, 0.0f);
        // A weight that is never written stays at -9 and fails the comparison that follows.
        std::vector<float> w(nodes, -9.0f);
        EXPECT_EQ(FLD_LAGRANGE_WEIGHTS(&nodes, &shape, ids.data(), natural.data(), w.data()), 0);
        return w;
    }
};

TEST_F(LagrangeWeights, Quad8CentreGivesTheSerendipityValues)
{
    const std::vector<float> w = weights(4, 8, {0.5f, 0.5f});
    // Corners weigh -0.25 and midside nodes 0.5, so the sum is still 4 * -0.25 + 4 * 0.5 = 1.
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(w[i], -0.25f, 1e-6f) << i;
    for (int32_t i = 4; i < 8; ++i) EXPECT_NEAR(w[i], 0.5f, 1e-6f) << i;
}

TEST_F(LagrangeWeights, Tria3WeightsAreBarycentricAndSumToOne)
{
    // The triangle is treated as a square collapsed at u = 1, so v is scaled by 1 - u. For (0.2,
    // 0.7) the weights are 0.2, 0.8 * 0.7 = 0.56 and the remaining 0.24; the pair (0, 1) puts
    // everything on node 2.
    for (const auto& [u, v] : std::vector<std::pair<float, float>>{{0.2f, 0.7f}, {0.9f, 0.1f}, {0.0f, 1.0f}}) {
        const std::vector<float> w = weights(3, 3, {u, v});
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-6f);
        // Node 1 sits at u = 1, node 2 at v = 1 with u = 0, node 3 at the origin.
        EXPECT_NEAR(w[0], u, 1e-6f);
        EXPECT_NEAR(w[1], (1 - u) * v, 1e-6f);
    }
}

TEST_F(LagrangeWeights, Hex8CornerAndPointElement)
{
    // The origin of the natural coordinates is the corner of node 1, so the other seven weights
    // vanish.
    const std::vector<float> w = weights(8, 8, {0, 0, 0});
    EXPECT_FLOAT_EQ(w[0], 1.0f);
    for (int32_t i = 1; i < 8; ++i) EXPECT_FLOAT_EQ(w[i], 0.0f) << i;
    // A single node takes the full weight whatever the coordinate.
    EXPECT_EQ(weights(1, 1, {0.3f})[0], 1.0f);
}

TEST_F(LagrangeWeights, UnknownShapeAndCountIsRefused)
{
    // Shape 4 is accepted with 8 nodes above, but 7 nodes match no known layout and the call
    // returns 1. The weights are not read afterwards.
    const int32_t nodes = 7, shape = 4, ids[7] = {1, 2, 3, 4, 5, 6, 7};
    const float natural[3] = {0.5f, 0.5f, 0};
    float w[7];
    EXPECT_EQ(FLD_LAGRANGE_WEIGHTS(&nodes, &shape, ids, natural, w), 1);
}

// Each node function of a full element is 1 at its lattice point and 0 at
// the others: the position tables agree with the node order.
TEST_F(LagrangeWeights, PositionTablesMatchTheFullElements)
{
    // Here d is the number of axes and p the number of lattice points along each, giving p to the
    // power d nodes: BAR2 to BAR4, QUAD4, QUAD9, QUAD16, HEX8, HEX27 and HEX64.
    for (int32_t d = 1; d <= 3; ++d)
        for (int32_t p = 2; p <= 4; ++p) {
            int32_t n = 1;
            for (int32_t a = 0; a < d; ++a) n *= p;
            const std::string name = (d == 1 ? "BAR" : d == 2 ? "QUAD" : "HEX") + std::to_string(n);
            SCOPED_TRACE(name);
            ElemShapeFuncArray functions = {};
            int32_t count = 0;
            ASSERT_EQ(ElemShapeFuncsLookup(name.c_str(), &count, functions), 0);
            // Has to be fatal, since the loops below call functions up to index n - 1.
            ASSERT_EQ(count, n);
            for (int32_t position = 1; position <= n; ++position) {
                int32_t ijk[3];
                ASSERT_TRUE(FldLatticeIndices(d, p, position, ijk));
                float xi[3];
                // Lattice indices run from 0 to p - 1, and dividing by p - 1 spreads them over 0
                // to 1; for p = 4, index 1 becomes 1/3. With p starting at 2 the divisor is never
                // 0.
                for (int32_t a = 0; a < 3; ++a) xi[a] = float(ijk[a]) / float(p - 1);
                for (int32_t node = 1; node <= n; ++node)
                    EXPECT_NEAR(functions[node - 1](xi[0], xi[1], xi[2]), node == position ? 1.0f : 0.0f, 1e-5f)
                        << "position " << position << " node " << node;
            }
        }
}

// Weighted node coordinates equal the element map at the same point: the
// weights fold missing lattice points exactly as the grid synthesizes them.
TEST_F(LagrangeWeights, WeightsAgreeWithTheElementMapOfEveryUsableTopology)
{
    int32_t count = 0;
    ASSERT_EQ(DbElemTopoCount(&count), 0);
    std::vector<int32_t> ids(count);
    ASSERT_EQ(DbElemTopoIds(count, ids.data()), 0);
    // An interior point with three unequal coordinates, so that exchanged axes would change the
    // result.
    const float natural[3] = {0.31f, 0.47f, 0.22f};
    int32_t checked = 0;
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        int32_t dim = 0, p = 0, m = 0, positions[kLbcGridPoints], shape = 0;
        // Topologies without a lattice grid are passed over, and so are those with a single
        // lattice point per axis.
        if (LBC_TOPO_GRID(&id, &dim, &p, &m, positions) != 0 || p == 1) continue;
        ASSERT_EQ(DbFGetElemShape(id, &shape), 0);
        std::vector<float> coords(3 * m);
        std::vector<int32_t> rows(m), nodeIds(m);
        for (int32_t i = 0; i < m; ++i) {
            // Rows count from 1 and map each node to its own place in coords, while the node ids
            // start at 10 and so cannot be mistaken for rows.
            rows[i] = i + 1;
            nodeIds[i] = 10 + i;
            // The remainder scatters the nodes irregularly, so weights given to the wrong nodes
            // shift the sum. For i = 2 and c = 1 it is 17 % 11 = 6, giving 1.2 + 1 = 2.2.
            for (int32_t c = 0; c < 3; ++c) coords[3 * i + c] = float((7 * i + 3 * c) % 11) / 5.0f + c;
        }
        float map[kLbcMapWords];
        int32_t mapDim = 0, mapP = 0;
        ASSERT_EQ(LBC_BUILD_REGION_MAP(&id, &m, rows.data(), coords.data(), map, &mapDim, &mapP), 0);
        float position[3];
        const int32_t with = 0;
        LBC_EVAL_MAP(&mapP, &mapDim, map, natural, &with, position);
        std::vector<float> w(m);
        ASSERT_EQ(FLD_LAGRANGE_WEIGHTS(&m, &shape, nodeIds.data(), natural, w.data()), 0);
        for (int32_t c = 0; c < 3; ++c) {
            // Accumulated in double, so that the additions add hardly any rounding to the
            // single-precision products.
            double sum = 0;
            for (int32_t i = 0; i < m; ++i) sum += w[i] * coords[3 * i + c];
            EXPECT_NEAR(sum, position[c], 2e-5) << c;
        }
        ++checked;
    }
    // Guards against a loop that passes because it skipped everything. The number follows the
    // topologies in the database and has to change with them.
    EXPECT_EQ(checked, 27);
}

TEST(LatticeNodeIndex, MatchesAbscissaeToTwoDigits)
{
    const int32_t d = 2, p = 4;
    int32_t index = 0;
    // 0.333 agrees with 1/3 to two digits, so it matches the second lattice point along the first
    // axis, which is node 5, the first after the four corners.
    const float near[2] = {0.333f, 0.0f};
    EXPECT_EQ(FLD_LATTICE_NODE_INDEX(near, &index, &d, &p), 0);
    EXPECT_EQ(index, 5);
    const float third[2] = {1.0f / 3, 2.0f / 3};
    EXPECT_EQ(FLD_LATTICE_NODE_INDEX(third, &index, &d, &p), 0);
    // Node numbers count from 1, so 16 is the last node of the 4 by 4 lattice.
    EXPECT_EQ(index, 16);
    // 0.3 differs from 1/3 already in the second digit and matches no abscissa, so the call
    // returns 1.
    const float off[2] = {0.3f, 0.0f};
    EXPECT_EQ(FLD_LATTICE_NODE_INDEX(off, &index, &d, &p), 1);
}

TEST(FormatIntField, LeftJustifiedInTwelveCharacters)
{
    // Twelve characters for the field and one spare; the text is compared by length and needs no
    // terminating null.
    char text[13] = {};
    // Starts at 1, so the 0 expected below must have been written by the call.
    int32_t fail = 1;
    const int32_t length = 12, value = -27;
    FldFormatIntField(text, &length, &value, &fail);
    EXPECT_EQ(fail, 0);
    EXPECT_EQ(std::string(text, 12), "-27         ");
    // -27 needs three characters. In a field of two the call sets the fail flag and blanks the
    // field, replacing the "-2" left there by the first call.
    const int32_t shortField = 2;
    FldFormatIntField(text, &shortField, &value, &fail);
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(std::string(text, 2), "  ");
}

} // namespace
