// Which eight-node lists are wedges given as bricks.
#include "import/degenerate_brick.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Runs a table of eight-node lists through IsDegenerateBrick and expects true just where a single
// pair of positions shares an id, whichever positions these are and whatever the id, INT32_MIN
// included.
TEST(DegenerateBrick, OneRepeatedPairAnywhereAndNothingElseIsAWedge)
{
    struct Case
    {
        std::array<int32_t, 8> nodes;
        bool wedge;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7, 8}, false},
        {{1, 1, 3, 4, 5, 6, 7, 8}, true},
        {{1, 2, 3, 4, 5, 6, 8, 8}, true},
        {{8, 2, 3, 4, 5, 6, 7, 8}, true},
        {{1, 2, 3, 1, 5, 6, 7, 8}, true},
        {{1, 2, 3, 4, 5, 6, 7, 4}, true},
        {{1, 2, 3, 3, 5, 6, 7, 7}, false},
        {{1, 2, 3, 3, 3, 6, 7, 8}, false},
        {{4, 4, 4, 4, 4, 4, 4, 4}, false},
        {{0, 0, 3, 4, 5, 6, 7, 9}, true},
        {{-1, 2, 3, 4, 5, 6, 7, -1}, true},
        {{INT32_MIN, 2, 3, 4, INT32_MIN, 6, 7, INT32_MAX}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDegenerateBrick(c.nodes.data(), 8), c.wedge) << c.nodes[0] << " " << c.nodes[7];
    // The list is {1, 1, 3, 4, 5, 6, 7, 8}, a wedge when the count is 8, so the count alone turns
    // the answer to false.
    EXPECT_FALSE(IsDegenerateBrick(cases[1].nodes.data(), 7));
    EXPECT_FALSE(IsDegenerateBrick(cases[1].nodes.data(), 20));
}

} // namespace
