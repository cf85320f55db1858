// Selection by shape code and node count and by topology name: what is
// found, what is unknown (nothing touched, nothing posted), the by-reference
// binding's blank-padded names, and the evaluation entries' counts.

#include "elements/shape_test_support.h"
#include "support/output_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using f7test::OutputCapture;

// Marker for slots a selection has not written. Tests compare its address, so a slot that still
// equals it was left alone; the 99 it returns is never looked at here.
float sentinel(float, float, float)
{
    return 99.0f;
}

// A slot array whose every entry starts as the marker, so that a failed selection can be checked
// for stray writes. One changed slot is enough to make untouched() false.
struct Filled {
    Filled()
    {
        for (ElemShapeFunc& f : functions)
            f = sentinel;
    }
    bool untouched() const
    {
        for (ElemShapeFunc f : functions)
            if (f != sentinel)
                return false;
        return true;
    }
    ElemShapeFuncArray functions;
};

TEST(ShapeSelection, TwentySevenNodeHexahedronByNameIsOneAtTheCentreInSlot21)
{
    ElemShapeFuncArray f;
    int32_t count = 0;
    // The assertion has to stop the test on failure, because f starts uninitialised and the
    // evaluation below would call through its slots.
    ASSERT_EQ(ElemShapeFuncsByName("HEX27", &count, f), 0);
    ASSERT_EQ(count, 27);
    float v[27];
    ElemShapeFuncsEval3(27, f, 0.5f, 0.5f, 0.5f, v);
    // Eight corners and twelve edges come first, so the centre is slot 21, index 20. The
    // comparison is exact, without a tolerance; 0.5 has an exact float form.
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(v[i], i == 20 ? 1.0f : 0.0f) << "slot " << i + 1;
}

TEST(ShapeSelection, TenNodeTriangleAndEighteenNodeWedgeAreReachedByShapeOnly)
{
    ElemShapeFuncArray f;
    EXPECT_EQ(ElemShapeFuncsByShape(3, 10, f), 0);
    EXPECT_EQ(ElemShapeFuncsByShape(7, 18, f), 0);
    // Both node counts were just selected by shape, yet these names must be unknown. Starting
    // count at -1 shows that the 0 is really written.
    for (const char* name : {"TRIA10", "WEDGE18"}) {
        Filled g;
        int32_t count = -1;
        EXPECT_EQ(ElemShapeFuncsByName(name, &count, g.functions), 1) << name;
        EXPECT_EQ(count, 0) << name;
    }
}

TEST(ShapeSelection, PairsThatAreNoTopologyTouchNothingAndPostNothing)
{
    // Mostly valid numbers in wrong combinations: six nodes fit a triangle or wedge but not shape
    // 4 or 5, and 65 is one more than the largest hexahedron. The negative pairs check that a sign
    // is not dropped.
    const struct {
        int32_t shape, nodes;
    } pairs[] = {{6, 5}, {4, 6}, {1, 1}, {0, 0}, {2, 1}, {3, 5}, {5, 6}, {7, 19}, {8, 65}, {-8, 8}, {8, -8}};
    for (const auto& p : pairs) {
        OutputCapture capture(OutputCapture::kLines | OutputCapture::kDefaults | OutputCapture::kPrompt);
        Filled f;
        EXPECT_EQ(ElemShapeFuncsByShape(p.shape, p.nodes, f.functions), 1) << p.shape << ", " << p.nodes;
        EXPECT_TRUE(f.untouched()) << p.shape << ", " << p.nodes;
        EXPECT_TRUE(capture.calls().empty()) << p.shape << ", " << p.nodes;
    }
}

TEST(ShapeSelection, NamesMatchExactlyOrAreUnknown)
{
    // Wrong case, a blank before or after, a name cut short or extended, an empty text and null
    // must all fail. The trailing blank matters: the binding tested below accepts it, these two
    // entries do not.
    const char* unknown[] = {"quad4", "QUAD4 ", " QUAD4", "Quad4", "QUAD", "QUAD44", "Point", "", "HEX8\n", nullptr};
    for (const auto select : {ElemShapeFuncsByName, ElemShapeFuncsLookup}) {
        for (const char* name : unknown) {
            // The null entry needs its own branch, since a std::string must not be built from a
            // null pointer.
            const std::string what = name ? "\"" + std::string(name) + "\"" : "null";
            OutputCapture capture(OutputCapture::kLines | OutputCapture::kDefaults | OutputCapture::kPrompt);
            Filled f;
            int32_t count = -1;
            EXPECT_EQ(select(name, &count, f.functions), 1) << what;
            EXPECT_EQ(count, 0) << what;
            EXPECT_TRUE(f.untouched()) << what;
            EXPECT_TRUE(capture.calls().empty()) << what;
        }
        // Counterpart to the failures: the exact name works through the same entry.
        ElemShapeFuncArray f;
        int32_t count = 0;
        EXPECT_EQ(select("QUAD4", &count, f), 0);
        EXPECT_EQ(count, 4);
    }
}

TEST(ShapeSelection, BlankPaddedNamesAreFoundThroughTheBinding)
{
    // Blanks may only trail. The first text is 44 characters and still means HEX8; the second has
    // a Z after 30 blanks and must be unknown, however far out it stands.
    const std::string longBlank = "HEX8" + std::string(40, ' ');
    const std::string blankThenMore = "HEX8" + std::string(30, ' ') + "Z";
    const struct {
        std::string text;
        // The count separates two failures that share status 1: TET5 is known but refused and
        // reports 5, an unknown name reports 0. A length of 3 cuts QUAD4 to QUA, which is unknown.
        int32_t length, status, count;
    } cases[] = {
        {"QUAD4   ", 8, 0, 4},
        {"QUAD4", 5, 0, 4},
        {"QUAD4xyz", 5, 0, 4}, // the length ends the text
        {longBlank, int32_t(longBlank.size()), 0, 8},
        {"TET5  ", 6, 1, 5},
        {"QUAD4", 3, 1, 0},
        {"quad4   ", 8, 1, 0},
        {" QUAD4", 6, 1, 0},
        {blankThenMore, int32_t(blankThenMore.size()), 1, 0},
        {"WEDGE15X  ", 10, 1, 0},
        {"        ", 8, 1, 0},
        {"QUAD4", 0, 1, 0},
    };
    for (const auto& c : cases) {
        OutputCapture capture(OutputCapture::kLines | OutputCapture::kPrompt);
        Filled f;
        int32_t count = -1;
        EXPECT_EQ(ELEM_SHAPE_FUNCS_LOOKUP(c.text.data(), &count, f.functions, c.length), c.status)
            << "\"" << c.text << "\" of " << c.length;
        EXPECT_EQ(count, c.count) << "\"" << c.text << "\" of " << c.length;
    }
    ElemShapeFuncArray byName, bound;
    int32_t count = 0;
    ASSERT_EQ(ElemShapeFuncsByName("WEDGE15", &count, byName), 0);
    ASSERT_EQ(ELEM_SHAPE_FUNCS_LOOKUP("WEDGE15 ", &count, bound, 8), 0);
    // Only the 15 selected slots are compared; those beyond were never initialised.
    EXPECT_TRUE(std::equal(byName, byName + 15, bound));
}

TEST(ShapeSelection, SmallerSelectionKeepsTheSlotsBeyondItsNodes)
{
    ElemShapeFuncArray hex, f;
    int32_t count = 0;
    ASSERT_EQ(ElemShapeFuncsByName("HEX8", &count, hex), 0);
    std::copy(std::begin(hex), std::end(hex), f);
    // BAR2 overwrites slots 1 and 2 of the hexahedron's set and leaves 3 to 8 as they were, so a
    // caller reusing an array must go by count, not by what the slots hold.
    ASSERT_EQ(ElemShapeFuncsByName("BAR2", &count, f), 0);
    ASSERT_EQ(count, 2);
    ElemShapeFuncArray bar;
    ASSERT_EQ(ElemShapeFuncsByShape(2, 2, bar), 0);
    EXPECT_EQ(f[0], bar[0]);
    EXPECT_EQ(f[1], bar[1]);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(f[i], hex[i]) << "slot " << i + 1;
}

TEST(ShapeSelection, EvaluationOfNoNodesWritesNothing)
{
    ElemShapeFuncArray f;
    ASSERT_EQ(ElemShapeFuncsByShape(8, 8, f), 0);
    // Zero and a negative count both mean no work. The 7s in v would show a write by any of the
    // three entries.
    for (int32_t n : {0, -1}) {
        float v[2] = {7.0f, 7.0f};
        ElemShapeFuncsEval1(n, f, 0.5f, v);
        ElemShapeFuncsEval2(n, f, 0.5f, 0.5f, v);
        ElemShapeFuncsEval3(n, f, 0.5f, 0.5f, 0.5f, v);
        EXPECT_EQ(v[0], 7.0f);
        EXPECT_EQ(v[1], 7.0f);
    }
    // A count below the node count evaluates only that many.
    float v[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // The origin is node 1 of HEX8, so slot 1 gives 1 and slot 3 gives 0. With a count of 3, the
    // fourth value must keep its 7.
    ElemShapeFuncsEval3(3, f, 0.0f, 0.0f, 0.0f, v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[2], 0.0f);
    EXPECT_EQ(v[3], 7.0f);
}

} // namespace
