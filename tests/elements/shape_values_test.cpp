// Values of the sets at points where they are known in closed form, and the
// guards of the nine- and thirteen-node triangles, which give exact values
// close to the points where their formulas would divide by almost nothing.

#include "elements/shape_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Span {
    int32_t first, last; // slots from 1
    double value;
};

struct Case {
    const char* what;
    int32_t shape, nodes;
    std::array<double, 3> point;
    std::vector<Span> values;
    bool othersZero; // the slots no span names are 0
    bool exact;      // the values are met exactly, not to rounding
};

const Case kCases[] = {
    {"QUAD4 inside", 4, 4, {0.25, 0.5, 0}, {{1, 1, 0.375}, {2, 3, 0.125}, {4, 4, 0.375}}, true, false},
    {"QUAD8 centre", 4, 8, {0.5, 0.5, 0}, {{1, 4, -0.25}, {5, 8, 0.5}}, true, false},
    {"QUAD5 centre", 4, 5, {0.5, 0.5, 0}, {{5, 5, 1}}, true, false},
    {"BAR4 middle", 2, 4, {0.5, 0, 0}, {{1, 2, -1.0 / 16}, {3, 4, 9.0 / 16}}, true, false},
    {"BAR3 quarter", 2, 3, {0.25, 0, 0}, {{1, 1, 0.375}, {2, 2, -0.125}, {3, 3, 0.75}}, true, false},
    {"TET10 quarter point", 5, 10, {0.25, 0.25, 0.25}, {{1, 4, -0.125}, {5, 10, 0.25}}, true, false},
    {"WEDGE15 mid-height centroid",
     7,
     15,
     {1.0 / 3, 1.0 / 3, 0.5},
     {{1, 6, -2.0 / 9}, {7, 9, 2.0 / 9}, {10, 12, 1.0 / 3}, {13, 15, 2.0 / 9}},
     true,
     false},
    {"HEX20 centre", 8, 20, {0.5, 0.5, 0.5}, {{1, 8, -0.25}, {9, 20, 0.25}}, true, false},
    {"HEX21 centre", 8, 21, {0.5, 0.5, 0.5}, {{21, 21, 1}}, true, false},
    {"HEX9 centre", 8, 9, {0.5, 0.5, 0.5}, {{9, 9, 1}}, true, false},
    {"HEX26 centre", 8, 26, {0.5, 0.5, 0.5}, {{1, 8, -0.25}, {9, 20, 0.25}, {21, 26, 0.5}}, true, false},
    {"TRIA9 centroid", 3, 9, {1.0 / 3, 1.0 / 3, 0}, {{1, 3, 0}, {4, 9, 3.0 / 8}}, true, false},
    {"TRIA13 mid-edge 3-1", 3, 13, {0.5, 0, 0}, {{1, 1, -1.0 / 16}, {3, 3, -1.0 / 16}, {8, 9, 9.0 / 16}}, true,
     false},
    // Guards.
    {"TRIA13 corner 1", 3, 13, {1, 0, 0}, {{1, 1, 1}}, true, true},
    {"TRIA13 next to corner 1", 3, 13, {0.99995, 0.00003, 0}, {{1, 1, 1}}, true, true},
    {"TRIA9 node 1 next to its node", 3, 9, {0.9995, 0, 0}, {{1, 1, 1}}, false, true},
    {"TRIA9 node 2 next to its node", 3, 9, {0, 0.9995, 0}, {{2, 2, 1}}, false, true},
    {"TRIA9 edge 1-2 next to corner 3", 3, 9, {0.0004, 0.0004, 0}, {{4, 5, 0}}, false, true},
    {"TRIA9 edge 2-3 next to corner 1", 3, 9, {0.9995, 0.0003, 0}, {{6, 7, 0}}, false, true},
    {"TRIA9 edge 3-1 next to corner 2", 3, 9, {0.0003, 0.9995, 0}, {{8, 9, 0}}, false, true},
};

TEST(ShapeValues, MatchTheirClosedFormsAndGuards)
{
    for (const Case& c : kCases) {
        ElemShapeFuncArray f;
        ASSERT_EQ(ElemShapeFuncsByShape(c.shape, c.nodes, f), 0) << c.what;
        const std::vector<float> v = f7test::evaluateAt(c.shape, c.nodes, f, c.point);
        std::vector<bool> named(size_t(c.nodes), false);
        for (const Span& s : c.values) {
            for (int32_t i = s.first; i <= s.last; ++i) {
                named[size_t(i - 1)] = true;
                if (c.exact)
                    EXPECT_EQ(v[size_t(i - 1)], float(s.value)) << c.what << ", slot " << i;
                else
                    EXPECT_NEAR(v[size_t(i - 1)], s.value, 1e-6) << c.what << ", slot " << i;
            }
        }
        if (!c.othersZero)
            continue;
        for (int32_t i = 1; i <= c.nodes; ++i) {
            if (named[size_t(i - 1)])
                continue;
            if (c.exact)
                EXPECT_EQ(v[size_t(i - 1)], 0.0f) << c.what << ", slot " << i;
            else
                EXPECT_NEAR(v[size_t(i - 1)], 0.0, 1e-6) << c.what << ", slot " << i;
        }
    }
}

// Without its guard, the nine-node triangle's corner would round below 1
// there: the guard is what makes it exact.
TEST(ShapeValues, NineNodeTriangleCornerGuardDiffersFromItsCubic)
{
    const double xi = 0.9995f;
    const double cubic = 0.5 * xi * (3 * xi - 1) * (3 * xi - 2);
    EXPECT_LT(float(cubic), 1.0f);
    ElemShapeFuncArray f;
    ASSERT_EQ(ElemShapeFuncsByShape(3, 9, f), 0);
    EXPECT_EQ(f[0](0.9995f, 0.0f, 0.0f), 1.0f);
    // Just outside the guard the cubic holds again.
    EXPECT_NEAR(f[0](0.998f, 0.0f, 0.0f), 0.5 * 0.998 * (3 * 0.998 - 1) * (3 * 0.998 - 2), 1e-6);
}

} // namespace
