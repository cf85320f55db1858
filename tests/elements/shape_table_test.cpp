// Every supported pair of shape code and node count: its set is 1 at its own
// node and 0 at the others, sums to 1 and reproduces the point (with the two
// sets that do not, as rows of their own); refused topologies null their
// slots and post their message; the template database's topologies agree.

#include "db/template/template_description.h"
#include "elements/shape_test_support.h"
#include "support/output_capture.h"
#include "utilities/message/message_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using f7test::evaluateAt;
using f7test::Hook;
using f7test::OutputCapture;
using f7test::shapeDimension;

// Chooses, per row, where the sum test samples and what it expects. B8 is 1 at the centre of the
// hexahedron, so a HexBubble set sums to 4 there and reproduces 2 instead of 0.5 in each
// coordinate.
enum class Sums {
    Unity,      // sums to 1 and reproduces the point everywhere
    EdgesOnly,  // only on the edges (the nine-node triangle)
    HexBubble,  // 1 + 3 B8, and the point + 3/2 B8 (the 26-node hexahedron)
};

// One expected topology. A refused row has denominator 0 and no coordinates; the empty text yields
// no nodes, so nothing is divided by that 0.
struct Row {
    int32_t shape;
    int32_t nodes;
    const char* name; // null: no topology name
    int32_t refusal;  // message of a refused topology, else 0
    int denominator;  // node coordinates below are digits over it
    // One blank-separated token per node in slot order, one digit per natural coordinate. Over 3,
    // "21" is the point (2/3, 1/3).
    const char* coordinates;
    Sums sums = Sums::Unity;
};

// The trailing blank in these macros is needed: adjacent literals are joined, and without it the
// last corner and a following "111" would become one six-digit token. The digits are halves.
#define HEX_CORNERS "000 200 220 020 002 202 222 022 "
// Slots 9 to 12 are the bottom edges, 13 to 16 the vertical ones and 17 to 20 the top ones.
#define HEX_EDGES "100 210 120 010 001 201 221 021 102 212 122 012 "
// Bottom and top corners, then the middles of the bottom, vertical and top edges, in halves. The
// 18-node wedge appends its three face nodes.
#define WEDGE15_NODES "200 020 000 202 022 002 110 010 100 201 021 001 112 012 102 "
// Digits are thirds; the 16-node quadrilateral appends its four interior nodes to the same twelve.
#define QUAD12_NODES "00 30 33 03 10 20 31 32 23 13 02 01 "

// Node order is part of what is tested. HEX27 puts the centre in slot 21 and the faces in 22 to
// 27, while HEX26 has the same faces in 21 to 26. TRIA10 runs along its edges instead of listing
// corners first. The tests below count on 41 rows, of which 13 are refused and 2 have no name.
const Row kRows[] = {
    {2, 2, "BAR2", 0, 1, "0 1"},
    {2, 3, "BAR3", 0, 2, "0 2 1"},
    {2, 4, "BAR4", 0, 3, "0 3 1 2"},
    {3, 3, "TRIA3", 0, 1, "10 01 00"},
    {3, 4, "TRIA4", 0, 3, "30 03 00 11"},
    {3, 6, "TRIA6", 0, 2, "20 02 00 11 01 10"},
    {3, 7, "TRIA7", 0, 6, "60 06 00 33 03 30 22"},
    {3, 9, "TRIA9", 0, 3, "30 03 00 21 12 02 01 10 20", Sums::EdgesOnly},
    {3, 10, nullptr, 0, 3, "30 21 12 03 02 01 00 10 20 11"},
    {3, 13, "TRIA13", 0, 9, "90 09 00 63 36 06 03 30 60 62 34 32 61"},
    {4, 4, "QUAD4", 0, 1, "00 10 11 01"},
    {4, 5, "QUAD5", 0, 2, "00 20 22 02 11"},
    {4, 8, "QUAD8", 0, 2, "00 20 22 02 10 21 12 01"},
    {4, 9, "QUAD9", 0, 2, "00 20 22 02 10 21 12 01 11"},
    {4, 12, "QUAD12", 0, 3, QUAD12_NODES},
    {4, 16, "QUAD16", 0, 3, QUAD12_NODES "11 21 22 12"},
    {5, 4, "TET4", 0, 1, "100 010 001 000"},
    {5, 5, "TET5", 4001062, 0, ""},
    {5, 10, "TET10", 0, 2, "200 020 002 000 110 011 101 100 010 001"},
    {5, 11, "TET11", 4001063, 0, ""},
    {5, 14, "TET14", 4001064, 0, ""},
    {5, 15, "TET15", 4001065, 0, ""},
    {5, 16, "TET16", 4001066, 0, ""},
    {5, 40, "TET40", 4001067, 0, ""},
    {7, 6, "WEDGE6", 0, 1, "100 010 000 101 011 001"},
    {7, 7, "WEDGE7", 4001076, 0, ""},
    {7, 15, "WEDGE15", 0, 2, WEDGE15_NODES},
    {7, 16, "WEDGE16", 4001068, 0, ""},
    {7, 18, nullptr, 0, 2, WEDGE15_NODES "111 011 101"},
    {7, 20, "WEDGE20", 4001069, 0, ""},
    {7, 21, "WEDGE21", 4001070, 0, ""},
    {7, 24, "WEDGE24", 4001071, 0, ""},
    {7, 52, "WEDGE52", 4001073, 0, ""},
    {8, 8, "HEX8", 0, 1, "000 100 110 010 001 101 111 011"},
    {8, 9, "HEX9", 0, 2, HEX_CORNERS "111"},
    {8, 20, "HEX20", 0, 2, HEX_CORNERS HEX_EDGES},
    {8, 21, "HEX21", 0, 2, HEX_CORNERS HEX_EDGES "111"},
    {8, 26, "HEX26", 0, 2, HEX_CORNERS HEX_EDGES "110 112 011 211 101 121", Sums::HexBubble},
    {8, 27, "HEX27", 0, 2, HEX_CORNERS HEX_EDGES "111 110 112 011 211 101 121"},
    {8, 32, "HEX32", 4001077, 0, ""},
    {8, 64, "HEX64", 0, 3,
     "000 300 330 030 003 303 333 033 "
     "100 200 310 320 230 130 020 010 "
     "001 301 331 031 002 302 332 032 "
     "103 203 313 323 233 133 023 013 "
     "110 210 220 120 "
     "101 201 311 321 231 131 021 011 111 211 221 121 "
     "102 202 312 322 232 132 022 012 112 212 222 122 "
     "113 213 223 123"},
};

// Leaves room for single-precision values and for the sum of up to 64 of them.
constexpr double kTolerance = 2e-5;

// Fills slots before a selection, so that three outcomes can be told apart afterwards: a shape
// function, null from a refusal, or this address where nothing was written.
float sentinel(float, float, float)
{
    return 99.0f;
}

// The array sits in a struct so that byShape can return it by value along with the status.
struct Selected {
    int32_t status;
    ElemShapeFuncArray functions;
};
// Selects a row's set into an array prefilled with the marker. The status is handed back
// unchecked, because both supported and refused rows come through here.
Selected byShape(const Row& row)
{
    Selected s;
    for (ElemShapeFunc& f : s.functions)
        f = sentinel;
    s.status = ElemShapeFuncsByShape(row.shape, row.nodes, s.functions);
    return s;
}

// Turns a row's digits into points: "21" over 3 becomes (0.667, 0.333, 0). Coordinates a token
// does not give stay 0. A token may have at most three digits, as p has no room for more.
std::vector<std::array<double, 3>> nodeCoordinates(const Row& row)
{
    std::vector<std::array<double, 3>> nodes;
    std::istringstream in(row.coordinates);
    std::string token;
    while (in >> token) {
        std::array<double, 3> p{0, 0, 0};
        for (size_t d = 0; d < token.size(); ++d)
            p[d] = (token[d] - '0') / double(row.denominator);
        nodes.push_back(p);
    }
    return nodes;
}

// Label for failure messages; the two rows without a topology name are described by shape and node
// count.
std::string rowName(const Row& row)
{
    return row.name ? row.name : "shape " + std::to_string(row.shape) + " with " + std::to_string(row.nodes);
}

// Evaluates all n functions at each of the n nodes and expects 1 where function and node agree, 0
// elsewhere. The number of functions is taken from the list of nodes, so that many slots must hold
// callable functions.
void expectKronecker(int32_t shape, const ElemShapeFunc* functions, const std::vector<std::array<double, 3>>& nodes,
                     const std::string& what)
{
    const int32_t n = static_cast<int32_t>(nodes.size());
    for (int32_t k = 0; k < n; ++k) {
        const std::vector<float> v = evaluateAt(shape, n, functions, nodes[size_t(k)]);
        for (int32_t j = 0; j < n; ++j)
            EXPECT_NEAR(v[size_t(j)], j == k ? 1.0 : 0.0, kTolerance)
                << what << ": function " << j + 1 << " at node " << k + 1;
    }
}

TEST(ShapeTable, HoldsEverySupportedPairOnce)
{
    // Pins the table's size, so that a row lost or added by accident shows up: 41 rows less the 2
    // without a name leave 39.
    EXPECT_EQ(std::size(kRows), 41u);
    int named = 0;
    for (const Row& row : kRows)
        named += row.name != nullptr;
    EXPECT_EQ(named, 39);
}

TEST(ShapeTable, EachSetIsOneAtItsOwnNodeAndZeroAtTheOthers)
{
    for (const Row& row : kRows) {
        if (row.refusal != 0)
            continue;
        const Selected s = byShape(row);
        ASSERT_EQ(s.status, 0) << rowName(row);
        const auto nodes = nodeCoordinates(row);
        // Checks the table's own text. A missing token would otherwise shorten the list and
        // expectKronecker would quietly test fewer functions.
        ASSERT_EQ(int32_t(nodes.size()), row.nodes) << rowName(row);
        for (int32_t i = 0; i < ELEM_SHAPE_FUNC_SLOTS; ++i) {
            // Null slots are caught here, before expectKronecker evaluates the set. Slots past the
            // node count must still hold the marker.
            if (i < row.nodes)
                EXPECT_NE(s.functions[i], nullptr) << rowName(row) << " slot " << i + 1;
            else
                EXPECT_EQ(s.functions[i], sentinel) << rowName(row) << " slot " << i + 1 << " was touched";
        }
        expectKronecker(row.shape, s.functions, nodes, rowName(row));
    }
}

// Points on the three edges of the triangle.
std::vector<std::array<double, 3>> triangleEdgePoints(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> points;
    // Each pass puts one point on every edge, at eta = 0, xi = 0 and xi + eta = 1, which makes 24
    // points in all.
    for (int i = 0; i < 8; ++i) {
        const double t = unit(random);
        points.push_back({t, 0, 0});
        points.push_back({0, t, 0});
        points.push_back({t, 1.0 - t, 0});
    }
    return points;
}

TEST(ShapeTable, EachSetSumsToOneAndReproducesThePoint)
{
    // The fixed seed makes runs repeatable. All rows draw from this one generator, so inserting a
    // row or changing a number of points moves the samples of every row after it.
    std::mt19937 random(108);
    for (const Row& row : kRows) {
        if (row.refusal != 0)
            continue;
        const Selected s = byShape(row);
        ASSERT_EQ(s.status, 0) << rowName(row);
        const auto nodes = nodeCoordinates(row);
        std::vector<std::array<double, 3>> points;
        // Interior points would fail for this set: its sum is 9/4 at the centroid.
        if (row.sums == Sums::EdgesOnly)
            points = triangleEdgePoints(random);
        else
            for (int i = 0; i < 25; ++i)
                points.push_back(f7test::interiorPoint(row.shape, random));
        for (const auto& p : points) {
            const std::vector<float> v = evaluateAt(row.shape, row.nodes, s.functions, p);
            double excess = 0.0, shift = 0.0; // of the sum and of the reproduced point
            if (row.sums == Sums::HexBubble) {
                // The product of six factors is 1/64 at the centre, so the factor 64 makes b8
                // equal 1 there. It vanishes on every face, where the plain sum of 1 holds again.
                const double b8 = 64 * p[0] * p[1] * p[2] * (1 - p[0]) * (1 - p[1]) * (1 - p[2]);
                excess = 3.0 * b8;
                shift = 1.5 * b8;
            }
            // Sums are kept in double so that adding up the float values brings in hardly any
            // further rounding.
            double sum = 0.0;
            std::array<double, 3> x{0, 0, 0};
            for (int32_t i = 0; i < row.nodes; ++i) {
                sum += v[size_t(i)];
                // Weights each node's position by its function's value; the total should be the
                // sampled point itself, plus the shift.
                for (int d = 0; d < 3; ++d)
                    x[size_t(d)] += v[size_t(i)] * nodes[size_t(i)][size_t(d)];
            }
            const std::string at = rowName(row) + " at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) +
                                   ", " + std::to_string(p[2]) + ")";
            EXPECT_NEAR(sum, 1.0 + excess, kTolerance) << at;
            // Coordinates the shape does not have are left out.
            for (int d = 0; d < shapeDimension(row.shape); ++d)
                EXPECT_NEAR(x[size_t(d)], p[size_t(d)] + shift, kTolerance) << at << ", coordinate " << d + 1;
        }
    }
}

TEST(ShapeTable, NineNodeTriangleSumsToNineQuartersAtItsCentroid)
{
    ElemShapeFuncArray f;
    ASSERT_EQ(ElemShapeFuncsByShape(3, 9, f), 0);
    float v[9];
    ElemShapeFuncsEval2(9, f, 1.0f / 3, 1.0f / 3, v);
    double sum = 0;
    for (float x : v)
        sum += x;
    // The three corner functions are 0 at the centroid and the other six are 3/8 each, giving 18/8
    // = 9/4.
    EXPECT_NEAR(sum, 9.0 / 4, kTolerance);
}

// What a refusal posts: its number, severity 2, under the element library.
void expectRefusalPosted(const OutputCapture& capture, int32_t message, const std::string& what)
{
    const auto prompts = capture.callsOf(Hook::Prompt);
    // Exactly one prompt is allowed, neither none nor a repeat. On failure the assertion leaves
    // only this helper, before prompts[0] is read; the calling test goes on.
    ASSERT_EQ(prompts.size(), 1u) << what;
    EXPECT_EQ(prompts[0].kind, message) << what;
    char header[256];
    // The expected header comes from the message library itself, so the test does not hold a copy
    // of its wording.
    msggetheader(message, 2, 4000000, sizeof header, header);
    EXPECT_EQ(prompts[0].header, header) << what;
}

TEST(ShapeTable, RefusedTopologiesNullTheirSlotsAndPostTheirMessage)
{
    int refused = 0;
    for (const Row& row : kRows) {
        if (row.refusal == 0)
            continue;
        ++refused;
        {
            // The inner block ends this capture before the by-name call gets its own, so each way
            // of selecting must post its message once by itself.
            OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
            const Selected s = byShape(row);
            EXPECT_EQ(s.status, 1) << rowName(row);
            // For TET5, slots 1 to 5 become null and slot 6 onwards keeps the marker.
            for (int32_t i = 0; i < ELEM_SHAPE_FUNC_SLOTS; ++i)
                EXPECT_EQ(s.functions[i], i < row.nodes ? nullptr : sentinel) << rowName(row) << " slot " << i + 1;
            expectRefusalPosted(capture, row.refusal, rowName(row));
        }
        OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
        ElemShapeFuncArray f;
        int32_t count = -1;
        EXPECT_EQ(ElemShapeFuncsByName(row.name, &count, f), 1) << rowName(row);
        // A refused name still reports its node count along with status 1; an unknown name would
        // report 0.
        EXPECT_EQ(count, row.nodes) << rowName(row);
        expectRefusalPosted(capture, row.refusal, rowName(row) + " by name");
    }
    // Shows that the loop did reach the refused rows.
    EXPECT_EQ(refused, 13);
}

TEST(ShapeTable, EveryNameSelectsTheRowOfItsShapeAndNodeCount)
{
    for (const Row& row : kRows) {
        // Unnamed rows cannot be looked up, and refused ones are covered by the test above.
        if (row.name == nullptr || row.refusal != 0)
            continue;
        const Selected expected = byShape(row);
        ElemShapeFuncArray f;
        for (ElemShapeFunc& g : f)
            g = sentinel;
        int32_t count = -1;
        ASSERT_EQ(ElemShapeFuncsByName(row.name, &count, f), 0) << row.name;
        EXPECT_EQ(count, row.nodes) << row.name;
        // Compares every slot, including those past the node count, so selecting by name must also
        // leave the markers there alone.
        for (int32_t i = 0; i < ELEM_SHAPE_FUNC_SLOTS; ++i)
            EXPECT_EQ(f[i], expected.functions[i]) << row.name << " slot " << i + 1;
    }
}

// Functions that topologies of different dimensions hand out as one.
TEST(ShapeTable, SetsShareTheirCommonFunctions)
{
    struct Slot {
        int32_t shape, nodes, slot;
    };
    // Slots count from 1. Each group is one formula: xi, for example, belongs to the bar's second
    // node and to the first corner of the triangle and the tetrahedron.
    const std::vector<std::vector<Slot>> shared = {
        {{2, 2, 2}, {3, 3, 1}, {5, 4, 1}},    // xi
        {{3, 3, 2}, {5, 4, 2}},               // eta
        {{2, 3, 2}, {3, 6, 1}, {5, 10, 1}},   // xi (2 xi - 1)
        {{3, 6, 2}, {5, 10, 2}},              // eta (2 eta - 1)
        {{3, 6, 4}, {5, 10, 5}},              // 4 xi eta
        {{3, 4, 4}, {3, 7, 7}, {3, 10, 10}},  // 27 L1 L2 L3
        {{4, 5, 5}, {4, 9, 9}},               // 16 xi eta (1 - xi)(1 - eta)
    };
    for (const auto& group : shared) {
        ElemShapeFuncArray first;
        ASSERT_EQ(ElemShapeFuncsByShape(group[0].shape, group[0].nodes, first), 0);
        for (const Slot& s : group) {
            ElemShapeFuncArray f;
            ASSERT_EQ(ElemShapeFuncsByShape(s.shape, s.nodes, f), 0);
            // Compares addresses, which is stricter than equal values: a second function with the
            // same formula would fail.
            EXPECT_EQ(f[s.slot - 1], first[group[0].slot - 1])
                << "shape " << s.shape << " with " << s.nodes << " nodes, slot " << s.slot;
        }
    }
}

// The template database stores each topology's node order and natural
// coordinates; every topology with a set is 1 at its own stored node.
TEST(ShapeTable, TemplateTopologiesAgreeWithTheSelection)
{
    TemplateDescription description;
    std::string error;
    ASSERT_TRUE(loadTemplateDescription(F7_SOURCE_DIR "/data/template", description, error)) << error;
    int withSets = 0, refused = 0, unnamed = 0;
    for (const TemplateTopology& t : description.topologies) {
        ElemShapeFuncArray f;
        int32_t count = -1;
        OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
        const int32_t status = ElemShapeFuncsByName(t.name.c_str(), &count, f);
        // The count has to be looked at before the status, since unknown and refused names both
        // return 1 and only the count tells them apart.
        if (count == 0) {
            ++unnamed;
            continue;
        }
        EXPECT_EQ(count, t.nodeCount) << t.name;
        if (status != 0) {
            ++refused;
            continue;
        }
        ++withSets;
        // This local array hides the helper function of the same name for the rest of the loop
        // body.
        ElemShapeFuncArray byShape;
        ASSERT_EQ(ElemShapeFuncsByShape(t.shape, t.nodeCount, byShape), 0) << t.name;
        // Stops at count because the slots beyond it are uninitialised in both arrays.
        EXPECT_TRUE(std::equal(f, f + count, byShape)) << t.name;
        ASSERT_EQ(t.dimensionality, shapeDimension(t.shape)) << t.name;
        std::vector<std::array<double, 3>> nodes;
        for (const auto& c : t.coordinates) {
            // Stored coordinates are used as they are, without a denominator; those a topology
            // lacks stay 0.
            std::array<double, 3> p{0, 0, 0};
            std::copy(c.begin(), c.end(), p.begin());
            nodes.push_back(p);
        }
        expectKronecker(t.shape, f, nodes, "template " + t.name);
    }
    // Matches the table: 39 named rows, of which 13 are refused, leave 26 with a set.
    EXPECT_EQ(withSets, 26);
    EXPECT_EQ(refused, 13);
    EXPECT_EQ(unnamed, 1); // the point
}

} // namespace
