#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lp/id_array_text.h"

namespace {

std::string text(const char* keyword, const std::vector<int32_t>& ids, int32_t* needed = nullptr)
{
    const auto count = static_cast<int32_t>(ids.size());
    const int32_t n = appintarraylistbuild(keyword, count, ids.data(), 0, nullptr);
    std::string buffer(static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(appintarraylistbuild(keyword, count, ids.data(), n, buffer.data()), n);
    if (needed != nullptr) {
        *needed = n;
    }
    const std::string out = buffer.c_str();
    if (!out.empty()) {
        EXPECT_GE(n, static_cast<int32_t>(out.size()) + 1);
    }
    return out;
}

TEST(IdArrayText, RunsOfThreeOrMoreBecomeRanges)
{
    struct Case {
        const char* keyword;
        std::vector<int32_t> ids;
        const char* text;
    };
    const Case cases[] = {
        {"Node", {1, 2, 3, 7, 9, 12, 15}, "Node 1:3,7,9:15:3"},
        {"Node", {7, 10, 13, 16}, "Node 7:16:3"},
        {"Surfaces ", {8, 9, 10}, "Surfaces 8:10"},
        {"Patch ", {7}, "Patch 7"},
        {"Grid", {4, 5}, "Grid 4,5"},
        {"Point", {9, 6, 3, 3, 3}, "Point 9:3:-3,3,3"},
        {"", {1, 2, 3}, "1:3"},
        {" lead", {1}, "1"},
        {nullptr, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(text(c.keyword, c.ids), c.text);
    }
}

TEST(IdArrayText, AShortBufferTakesWhatFitsAndStaysTerminated)
{
    const int32_t ids[] = {1, 2, 3, 7};
    char buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    const int32_t n = appintarraylistbuild("Node", 4, ids, 6, buffer);
    EXPECT_EQ(std::string(buffer), "Node 1");
    EXPECT_EQ(n, appintarraylistbuild("Node", 4, ids, 0, nullptr));
    EXPECT_EQ(buffer[7], 'x');
}

} // namespace
