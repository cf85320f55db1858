// Pick-list text read into items: entity picks with ranges, paths and
// parameter groups, free numbers and words, sublists and repeats,
// immediates, and the parse's limits and failures.
#include "lp_fixture.h"
#include "picklist_text.h"

#include <string>
#include <vector>

namespace {

using picktest::items;
using Items = std::vector<std::string>;

// The tests drive the parser through two helpers: read() for texts that must parse and failure()
// for texts that must not. Each test is then a table of texts with the items or the status
// expected.
class PicklistParse : public LpTest {
protected:
    // A failing status is reported together with the text. The empty result that follows keeps
    // items() from walking a null list, since it reads the first node without a check.
    Items read(const std::string& text)
    {
        LpNode* list = nullptr;
        const int32_t status = LpParsePicklist(text.c_str(), &list);
        EXPECT_EQ(status, 0) << text;
        return status == 0 ? items(list) : Items{};
    }
    int32_t failure(const std::string& text)
    {
        // The pointer starts at its own address, which is not null, so the check below proves that
        // the parser itself cleared it. Had it started as null, a parser that never touched it
        // would pass as well.
        LpNode* list = reinterpret_cast<LpNode*>(&list);
        const int32_t status = LpParsePicklist(text.c_str(), &list);
        EXPECT_EQ(list, nullptr) << "a failed parse gives no list";
        return status;
    }
};

// A range counts towards its end with step 1 unless a step is given: 5:1 runs downwards by itself,
// and 1:10:3 gives 1, 4, 7, 10. In 1:3.2 the part after the dot belongs to every label, giving
// 1.2, 2.2, 3.2. T and B stand for the colons only when written without blanks, while a blank
// before a colon does not end the range. Parameter groups come out last one first, as (v 1) before
// (u 0.5).
TEST_F(PicklistParse, EntityPicks)
{
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"", {}},
        {"Point 1", {"(Point (Label 1))"}},
        {"Node 5", {"(Node (Id 5))"}},
        {"Grid 3 Line 4 Patch 5 Hyperpatch 6",
         {"(Point (Label 3))", "(Curve (Label 4))", "(Surface (Label 5))", "(Solid (Label 6))"}},
        {"Point 5:1",
         {"(Point (Label 5))", "(Point (Label 4))", "(Point (Label 3))", "(Point (Label 2))", "(Point (Label 1))"}},
        {"Point 1:10:3", {"(Point (Label 1))", "(Point (Label 4))", "(Point (Label 7))", "(Point (Label 10))"}},
        {"Point 1T10B3", {"(Point (Label 1))", "(Point (Label 4))", "(Point (Label 7))", "(Point (Label 10))"}},
        {"Point 1 T 10", {"(Point (Label 1))", "T", "10"}},
        {"Point 1 2,3", {"(Point (Label 1))", "(Point (Label 2))", "(Point (Label 3))"}},
        {"Curve 3.1.2", {"(Curve (Label 3.1.2))"}},
        {"Curve 1:3.2", {"(Curve (Label 1.2))", "(Curve (Label 2.2))", "(Curve (Label 3.2))"}},
        {"Curve 2(U 0.5)", {"(Curve (Label 2) (u 0.5))"}},
        {"Curve 2(Side 1)(U 0.5)", {"(Curve (Label 2) (u 0.5) (Side 1))"}},
        {"Curve 2(U 0.5)(V 1) 3", {"(Curve (Label 2) (v 1) (u 0.5))", "(Curve (Label 3))"}},
        {"Point", {"Point"}},
        {"Axis 1", {"Axis", "1"}},
        {"MPC 4 Connector 7", {"(MPC (Id 4))", "(CONNECTOR (Id 7))"}},
        {"Point 1 :3", {"(Point (Label 1))", "(Point (Label 2))", "(Point (Label 3))"}},
        {"Hex8", {"Hex8"}},
        {"Point 5:1:-2", {"(Point (Label 5))", "(Point (Label 3))", "(Point (Label 1))"}},
        {"Point 3:3:-1", {"(Point (Label 3))"}},
        {"Point -3", {"(Point (Label -3))"}},
        {"Element 12.3.1", {"(Element (Id 12.3.1))"}},
        {"[1e38 -1e38 1e-300]", {"(PointImmediate 1e38 -1e38 1e-300)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

// Repeats are spliced into the list around them, whereas plain parentheses make a nested list. In
// 2(1 2(a)) the inner 2 is a count too, so one round gives 1, a, a and the outer count doubles it.
// A place left empty between commas is kept as the item "~", so later items hold their position.
TEST_F(PicklistParse, FreeItemsSublistsAndRepeats)
{
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"1:4", {"1", "2", "3", "4"}},
        {"4:1", {"4", "3", "2", "1"}},
        {"1:9:4", {"1", "5", "9"}},
        {"1T10B3 x", {"1", "4", "7", "10", "x"}},
        {"1, ,2", {"1", "~", "2"}},
        {"abc 1.5 -7", {"abc", "1.5", "-7"}},
        {"3(1 2)", {"1", "2", "1", "2", "1", "2"}},
        {"0(1 2)", {}},
        {"2()", {}},
        {"()", {"()"}},
        {"(a (2 3)) 4", {"(a (2 3))", "4"}},
        {"(1 (2 3))", {"(2 3)"}}, // an integer before "(" is a repeat count, blanks or not
        {"2(1 2(a))", {"1", "a", "a", "1", "a", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

// Brackets, angle brackets and braces are shorthand for the same kind of list that the spelled-out
// keywords make. Coordinate references such as x1 or yp7 stay text in the list and are only put in
// upper case. An axis takes two points, each either a pick or a bracketed point, in any mixture.
TEST_F(PicklistParse, Immediates)
{
    const struct {
        const char* text;
        Items expected;
    } cases[] = {
        {"[1 2 3]", {"(PointImmediate 1 2 3)"}},
        {"[1 2 x1 Coord 4]", {"(PointImmediate 1 2 X1 4)"}},
        {"[1 2 yp7]", {"(PointImmediate 1 2 YP7)"}},
        {"ScreenPick 1 2 3", {"(ScreenPick 1 2 3)"}},
        {"<0 0 1>", {"(VectorImmediate 0 0 1)"}},
        {"VectorImmediate 1 0 0", {"(VectorImmediate 1 0 0)"}},
        {"{Point 1 2}", {"(AxisImmediate (Point (Label 1)) (Point (Label 2)))"}},
        {"{[0 0 0] Grid 2}", {"(AxisImmediate (PointImmediate 0 0 0) (Point (Label 2)))"}},
        {"{Point 1 [1 2 3]}", {"(AxisImmediate (Point (Label 1)) (PointImmediate 1 2 3))"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), c.expected) << c.text;
}

TEST_F(PicklistParse, Failures)
{
    // The 32 digits are one more than a number's text may have. The last check of this test drops
    // one digit and the remaining 31 are accepted.
    const std::string tooLong(32, '7');
    const struct {
        std::string text;
        // The exact status matters: a tab at the start gives another code than a tab later on, and
        // label 2147483647 gives the code that LpAtoi returns for the same number, not the general
        // one.
        int32_t status;
    } cases[] = {
        {"Curve 2(V 0.5)", 14000311},
        {"Curve 2(U 0.5)(U 0.5)", 14000311},
        {"[1 2 w]", 14000311},
        {"\t1", 14000310},
        {"1 \t", 14000311},
        {"(1 2", 14000311},
        {")", 14000311},
        {"2147483648(1)", 14000311},
        {"Point 2147483647", 14000304},
        {"Curve 2.1.2.3.4", 14000311},
        {"Curve 2." + tooLong, 14000311},
        {"Curve 2(U 0." + tooLong + ")", 14000311},
        {"[1 2 " + tooLong + "]", 14000311},
        {std::string(256, 'w'), 14000311},
        // Ranges whose step never reaches the end, ids that cannot name a
        // finite element, a coordinate no number holds.
        {"Point 5:1:0", 14000311},
        {"Point 1:5:0", 14000311},
        {"1:10:0", 14000311},
        {"1:10:-1", 14000311},
        {"10:1:2", 14000311},
        {"Point 1:10:-1", 14000311},
        {"Node 1.5", 14000311},
        {"MPC 2.1", 14000311},
        {"Node -5:-1", 14000311},
        {"Node 3:-1", 14000311},
        {"Element -2", 14000311},
        {"[1e400 0 0]", 14000311},
        {"[0 0 -1e400]", 14000311},
        {"[1e39 0 0]", 14000311},
        {"[0 -3.5e38 0]", 14000311},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(c.text), c.status) << c.text;
    // This is the other side of the limit tested above: a word of 255 characters is one item, and
    // one of 256 is refused.
    EXPECT_EQ(read(std::string(255, 'w')).size(), 1u);
    // 3.4e38 lies just below the largest float, about 3.4028e38, while 3.5e38 in the table above
    // lies just beyond it and fails.
    EXPECT_EQ(read("[3.4e38 0 -3.4e38]").size(), 1u) << "the largest floats are coordinates";
    EXPECT_EQ(read("Curve 2." + tooLong.substr(1)), Items{"(Curve (Label 2." + tooLong.substr(1) + "))"});
}

TEST_F(PicklistParse, NestingLimits)
{
    // The limit counts open lists. The top level and 63 sublists make 64, and the extra pair in
    // the failing text below would open the 65th.
    const std::string open63(63, '('), close63(63, ')');
    EXPECT_EQ(read(open63 + "1" + close63).size(), 1u) << "the top-level list and 63 sublists";
    EXPECT_EQ(failure(open63 + "(1)" + close63), 14000309);
    std::string repeats;
    // A repeat opens no sublist, so this text stays clear of the nesting limit and meets the one
    // on parser states instead. With 50 open repeats it fails. The last check cuts off the first
    // "1(" and passes with 49, giving a single x because each count is 1.
    for (int32_t i = 0; i < 50; ++i)
        repeats += "1(";
    EXPECT_EQ(failure(repeats + "x" + std::string(50, ')')), 14000311) << "more than 150 parser states";
    EXPECT_EQ(read(repeats.substr(2) + "x" + std::string(49, ')')), Items{"x"});
}

TEST_F(PicklistParse, ARangeThatCannotFitIsRefusedAtOnce)
{
    // One MiB shared among 100000 items would leave about 10 bytes for each, less than a node with
    // its two pointers takes on a 64-bit build. The 10000 items at the end have about 104 bytes
    // each, and they fit.
    lpstate().heapLimit = uint64_t{1} << 20;
    for (const char* text : {"Point 1:100000", "Node 100000:1", "1:100000", "Point 1:2000000000:3", "Element 1:100000",
                             "Connector 1:2000000000", "Fast 100000:1"}) {
        // The use is measured before each text and compared as a difference, so whatever earlier
        // texts left on the heap does not count. Growth below 1024 bytes shows that the size of
        // the range was judged before its items were built.
        const uint64_t before = lpstate().current->heapUsed;
        EXPECT_EQ(failure(text), 14000001) << text;
        EXPECT_LT(lpstate().current->heapUsed - before, 1024u) << text << ": nothing past the first item was made";
    }
    // What fits is expanded whole.
    EXPECT_EQ(read("Point 1:1000").size(), 1000u);
    EXPECT_EQ(read("1:10000").size(), 10000u);
}

// With # as its end a range runs to the highest label there is. The first three texts come out
// empty without any failure, but Coord 2:# counts down through 2, 1 and 0, which makes three
// items.
TEST_F(PicklistParse, AWholeKindRangeWithoutAModelDatabaseEnumeratesNothing)
{
    for (const char* text : {"Seam 1:#", "Connector 1:#", "Coord 1:#"})
        EXPECT_EQ(read(text), Items{}) << text;
    // No frame: the highest label is 0, so the range runs down to it.
    EXPECT_EQ(read("Coord 2:#").size(), 3u);
}

// Repeats have no range whose size could be judged, so the limit has to stop them too. In the last
// text each count is modest, but together they ask for 40000 times 40000, or 1.6 billion items.
TEST_F(PicklistParse, RunawayExpansionsStopAtTheHeapLimit)
{
    lpstate().heapLimit = uint64_t{1} << 20;
    for (const char* text : {"Point 1:2000000000", "1:2000000000", "2000000000(1 2)", "40000(40000(1))"})
        EXPECT_EQ(failure(text), 14000001) << text;
}

} // namespace
