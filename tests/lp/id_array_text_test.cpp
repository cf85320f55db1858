/*
 * Checks how lists of ids are written as compact text behind a keyword, with evenly spaced runs
 * folded into ranges. The plain builder is called once without a buffer to learn the room needed
 * and again to write. The geometry variants add a keyword chosen by number and report a failure
 * when the size is too small, and the string variable variants must find or make storage for the
 * finished text. Sizes, terminators, blank padding and untouched bytes are checked along with the
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lp/id_array_text.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/sm_types.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

std::string text(const char* keyword, const std::vector<int32_t>& ids, int32_t* needed = nullptr)
{
    const auto count = static_cast<int32_t>(ids.size());
    // A size of 0 with no buffer only measures. The second call must return the same number, since
    // the need does not depend on the room offered.
    const int32_t n = appintarraylistbuild(keyword, count, ids.data(), 0, nullptr);
    std::string buffer(static_cast<size_t>(n) + 1, 'x');
    EXPECT_EQ(appintarraylistbuild(keyword, count, ids.data(), n, buffer.data()), n);
    if (needed != nullptr) {
        *needed = n;
    }
    const std::string out = buffer.c_str();
    // The returned need covers the terminator and may be larger than the exact length, so it is
    // checked only as a lower bound.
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
    // A run needs three ids with one common step. In 7, 9, 12, 15 the step from 7 to 9 is 2 and
    // the next is 3, so 7 stands alone and 9:15:3 follows. Steps may be negative, but equal ids
    // form no run: 9, 6, 3, 3, 3 gives 9:3:-3 and then 3,3. A keyword gets one blank behind it
    // even if it brings its own, and one that starts with a blank is dropped.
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
    // The size of 6 counts characters without the terminator, which lands in buffer[6]. The byte
    // after it must keep its x.
    const int32_t n = appintarraylistbuild("Node", 4, ids, 6, buffer);
    EXPECT_EQ(std::string(buffer), "Node 1");
    // The return value is the full need even when the text was cut, so a caller can detect the cut
    // and allocate again.
    EXPECT_EQ(n, appintarraylistbuild("Node", 4, ids, 0, nullptr));
    EXPECT_EQ(buffer[7], 'x');
}

TEST(IdArrayText, GeometryTextsNeedRoomForEveryPieceAndItsSpare)
{
    const int32_t one[] = {1};
    char text[16];
    // "Point" 5 + 1, its blank 2, the piece 1 + 1: 10, though "Point 1" and
    // its terminator fit in 8.
    EXPECT_EQ(LpGeometryText(1, 1, one, 9, text), 14000199);
    // A size one below the need of 10 is reported as a failure although the complete text was
    // written.
    EXPECT_STREQ(text, "Point 1");
    EXPECT_EQ(LpGeometryText(1, 1, one, 10, text), 0);
    EXPECT_EQ(LpGeometryText(1, 1, one, 4, text), 14000199);
    EXPECT_STREQ(text, "Poin") << "written as far as the size allows";

    memresetfortests();
    memdebugsettings().statistics = true;
    const int32_t ids[] = {4, 5, 6};
    const int32_t kind = 3, count = 3;
    char padded[12];
    int32_t size = 40;
    // The arguments go by address and the result is padded with blanks to 12 characters, without a
    // terminator. The nine characters of "Curve 4:6" therefore get three blanks.
    EXPECT_EQ(LP_GEOMETRY_TEXT(&kind, &count, ids, &size, padded, sizeof padded), 0);
    EXPECT_EQ(std::string(padded, sizeof padded), "Curve 4:6   ");
    // The size limits the text before it is padded: eight characters survive, four blanks fill the
    // rest, and the failure code is returned with the partial text in place.
    size = 8;
    EXPECT_EQ(LP_GEOMETRY_TEXT(&kind, &count, ids, &size, padded, sizeof padded), 14000199);
    EXPECT_EQ(std::string(padded, sizeof padded), "Curve 4:    ");
    EXPECT_EQ(memstatistics(5).bytesHeld, 0) << "the scratch text released";
    memresetfortests();
}

TEST(IdArrayText, StringVariablesGetStorageSizedForTheText)
{
    SmValue variable{};
    variable.slot = -1;
    variable.storageClass = SmClassGlobalRecord;
    variable.dataType = SmTypeString;
    variable.flags = SmFlagVirtualString;
    // Room for a single character forces the call to provide larger storage before the text can be
    // stored.
    variable.stringMax = 1;
    const int32_t ids[] = {1, 2, 3, 7};
    const int32_t count = 4;
    // The length passed is 8, so the four trailing blanks belong to the keyword. They are reduced
    // to the one blank in front of the ids.
    const char keyword[] = "Node    ";
    EXPECT_EQ(APP_INT_ALIST_VSTRING(keyword, &count, ids, &variable, sizeof keyword - 1), 0);
    EXPECT_STREQ(variable.data.text, "Node 1:3,7");
    EXPECT_GE(variable.stringMax, 10);
    EXPECT_EQ(appintalistvstring("Node", 0, ids, &variable), 0);
    EXPECT_STREQ(variable.data.text, "Node ");
    smvirtstrfree(&variable, 1);

    // The variants are copied after the storage was freed, so each gets its own data pointer and
    // none uses the released text.
    SmValue number = variable;
    number.dataType = SmTypeInteger;
    number.data.pointer = nullptr;
    EXPECT_EQ(appintalistvstring("Node", count, ids, &number), 20001);
    int32_t bounds[] = {1, 1, 3};
    SmValue array = variable;
    array.bounds = bounds;
    array.data.pointer = nullptr;
    EXPECT_EQ(appintalistvstring("Node", count, ids, &array), 20001) << "an array is no scalar";
    EXPECT_EQ(appintalistvstring("Node", count, ids, nullptr), 20001);
    SmValue fixed = variable;
    // Without the virtual string flag the storage cannot grow. Ten characters do not fit in three,
    // and the old text is left as it was rather than cut.
    fixed.flags = 0;
    char text[4] = "abc";
    fixed.data.text = text;
    fixed.stringMax = 3;
    EXPECT_EQ(appintalistvstring("Node", count, ids, &fixed), 7000127) << "no new storage for a fixed string";
    EXPECT_STREQ(text, "abc");
}

} // namespace
