// The Lagrange and serendipity sets against an outside library's bases of the
// same spaces, when the build found it. Its reference elements span [-1, 1]
// in the tensor-product directions where ours span [0, 1], and its simplex
// corners are ours in another order: nodes are paired by where each of our
// functions is 1, then both sets are compared at random points.

#ifdef F7_HAVE_GMSH

#include "elements/shape_test_support.h"
#include "support/sanitizer.h"

#include <gmsh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Compares our shape functions with Gmsh's, one element type at a time. Each case fetches the
// library's reference nodes, builds our function array for the same shape and node count, and uses
// the node positions to work out which of our functions belongs to which of theirs. Only with that
// pairing complete are both sets evaluated at the same interior points and compared. The library
// is started once for the suite, and without F7_HAVE_GMSH nothing here is compiled.
struct OracleCase {
    const char* what;
    int32_t shape, nodes;
    const char* family;
    int order;
    bool serendipity;
    std::array<bool, 3> doubled; // directions that run over [-1, 1] there
};

// The range flags are set per direction: a wedge is doubled only along its third axis, since its
// triangle already spans [0, 1]. The serendipity flag separates sets of equal order, such as QUAD8
// from QUAD9 and HEX20 from HEX27.
const OracleCase kCases[] = {
    {"BAR2", 2, 2, "Line", 1, false, {true, false, false}},
    {"BAR3", 2, 3, "Line", 2, false, {true, false, false}},
    {"BAR4", 2, 4, "Line", 3, false, {true, false, false}},
    {"TRIA3", 3, 3, "Triangle", 1, false, {false, false, false}},
    {"TRIA6", 3, 6, "Triangle", 2, false, {false, false, false}},
    {"10-node triangle", 3, 10, "Triangle", 3, false, {false, false, false}},
    {"QUAD4", 4, 4, "Quadrangle", 1, false, {true, true, false}},
    {"QUAD8", 4, 8, "Quadrangle", 2, true, {true, true, false}},
    {"QUAD9", 4, 9, "Quadrangle", 2, false, {true, true, false}},
    {"QUAD12", 4, 12, "Quadrangle", 3, true, {true, true, false}},
    {"QUAD16", 4, 16, "Quadrangle", 3, false, {true, true, false}},
    {"TET4", 5, 4, "Tetrahedron", 1, false, {false, false, false}},
    {"TET10", 5, 10, "Tetrahedron", 2, false, {false, false, false}},
    {"WEDGE6", 7, 6, "Prism", 1, false, {false, false, true}},
    {"WEDGE15", 7, 15, "Prism", 2, true, {false, false, true}},
    {"18-node wedge", 7, 18, "Prism", 2, false, {false, false, true}},
    {"HEX8", 8, 8, "Hexahedron", 1, false, {true, true, true}},
    {"HEX20", 8, 20, "Hexahedron", 2, true, {true, true, true}},
    {"HEX27", 8, 27, "Hexahedron", 2, false, {true, true, true}},
    {"HEX64", 8, 64, "Hexahedron", 3, false, {true, true, true}},
};

class ShapeOracle : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The false keeps the library from reading configuration files, so a user's own settings
        // cannot change the result.
        gmsh::initialize(0, nullptr, false);
        gmsh::option::setNumber("General.Terminal", 0);
    }
    static void TearDownTestSuite() { gmsh::finalize(); }
};

TEST_F(ShapeOracle, SetsMatchTheOutsideBasesOfTheirSpaces)
{
#if F7_TEST_ASAN
    GTEST_SKIP() << "the outside library frees a prism closure of new[] with delete";
#endif
    // A fixed seed gives the same points on every run. The generator runs on from case to case, so
    // inserting a case changes the points of those after it.
    std::mt19937 random(1081);
    for (const OracleCase& c : kCases) {
        const int type = gmsh::model::mesh::getElementType(c.family, c.order, c.serendipity);
        std::string name;
        int dim = 0, order = 0, count = 0, primary = 0;
        std::vector<double> theirNodes;
        gmsh::model::mesh::getElementProperties(type, name, dim, order, count, theirNodes, primary);
        // Count and dimension must agree before the loops below use them to index the library's
        // node list.
        ASSERT_EQ(count, c.nodes) << c.what;
        ASSERT_EQ(dim, f7test::shapeDimension(c.shape)) << c.what;
        // Maps -1, 0, 1 to 0, 0.5, 1 in doubled directions. The input holds only as many values as
        // the shape has dimensions, so the loop stops there and the rest stay 0.
        const auto ours = [&c](const double* theirs) {
            std::array<double, 3> p{0, 0, 0};
            for (size_t d = 0; d < size_t(f7test::shapeDimension(c.shape)); ++d)
                p[d] = c.doubled[d] ? (theirs[d] + 1.0) / 2.0 : theirs[d];
            return p;
        };
        // The inverse map, for example 0.25 to -0.5. It returns three values for every shape
        // because the library expects three per point.
        const auto theirs = [&c](const std::array<double, 3>& p) {
            std::vector<double> t(3, 0.0);
            for (size_t d = 0; d < 3; ++d)
                t[d] = c.doubled[d] ? 2.0 * p[d] - 1.0 : p[d];
            return t;
        };

        ElemShapeFuncArray f;
        ASSERT_EQ(ElemShapeFuncsByShape(c.shape, c.nodes, f), 0) << c.what;
        // Their node k is our slot pair[k]: the one function that is 1 there.
        std::vector<int> pair(size_t(count), -1);
        // Together with pair this makes the matching one to one: pair catches two of our functions
        // at one node, taken catches one of ours at two nodes.
        std::vector<bool> taken(size_t(count), false);
        for (int k = 0; k < count; ++k) {
            const std::vector<float> v =
                f7test::evaluateAt(c.shape, c.nodes, f, ours(&theirNodes[size_t(k * dim)]));
            for (int i = 0; i < count; ++i) {
                if (std::fabs(v[size_t(i)] - 1.0f) < 1e-5f) {
                    EXPECT_EQ(pair[size_t(k)], -1) << c.what << ": two of our functions are 1 at node " << k;
                    pair[size_t(k)] = i;
                } else {
                    EXPECT_NEAR(v[size_t(i)], 0.0, 1e-5) << c.what << ": function " << i + 1 << " at node " << k;
                }
            }
            ASSERT_NE(pair[size_t(k)], -1) << c.what << ": none of our functions is 1 at their node " << k;
            ASSERT_FALSE(taken[size_t(pair[size_t(k)])]) << c.what;
            taken[size_t(pair[size_t(k)])] = true;
        }

        std::vector<std::array<double, 3>> points;
        std::vector<double> local;
        for (int i = 0; i < 20; ++i) {
            points.push_back(f7test::interiorPoint(c.shape, random));
            const std::vector<double> t = theirs(points.back());
            local.insert(local.end(), t.begin(), t.end());
        }
        int components = 0, orientations = 0;
        std::vector<double> basis;
        // Results come point by point with all functions of a point together, so function k at
        // point g is at g * count + k: with 4 nodes, function 3 at point 2 is entry 11.
        gmsh::model::mesh::getBasisFunctions(type, local, "Lagrange", components, basis, orientations);
        ASSERT_EQ(components, 1);
        ASSERT_EQ(basis.size(), points.size() * size_t(count)) << c.what;
        for (size_t g = 0; g < points.size(); ++g) {
            const std::vector<float> v = f7test::evaluateAt(c.shape, c.nodes, f, points[g]);
            for (int k = 0; k < count; ++k)
                EXPECT_NEAR(v[size_t(pair[size_t(k)])], basis[g * size_t(count) + size_t(k)], 2e-5)
                    << c.what << ": our function " << pair[size_t(k)] + 1 << " at point " << g;
        }
    }
}

} // namespace

#endif
