/*
 * Tests how values become text: reals, scalars, arrays and declarations, and how long text is
 * split into output lines. The helpers valueText and declaration run the expansion into a dynamic
 * string and return a copy, while wrap gathers the lines that smwrapoutput passes to a callback.
 * The wrapping tests check widths, continuation marks and prefixes, and that text is not lost
 * between the lines.
 */
#include "sm_fixture.h"

#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_valtext.h"
#include "sm/symfunc/sm_values.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ValueTextTest = SmTest;

std::string valueText(SmValue* v, int32_t plain)
{
    SmDynString d;
    smdynstrinit(&d);
    smsymvalueexpand(v, plain, &d);
    // An expansion that adds nothing can leave the buffer null; the copy is made before the reset
    // gives the buffer up.
    std::string s = d.buffer ? d.buffer : "";
    smdynstrreset(&d);
    return s;
}

std::string declaration(SmValue* v, const char* name = nullptr)
{
    SmDynString d;
    smdynstrinit(&d);
    smbuilddcl(v, name, &d);
    std::string s = d.buffer ? d.buffer : "";
    smdynstrreset(&d);
    return s;
}

TEST_F(ValueTextTest, RealsKeepAPointOrAnExponent)
{
    struct Case {
        float value;
        const char* text;
    } const cases[] = {{1.0f, "1."}, {0.5f, "0.5"}, {-3.0f, "-3."}, {1e20f, "1E+20"}, {123456.7f, "123456.7"}, {0.0f, "0."}};
    for (const auto& c : cases) {
        char buffer[SmRealTextBytes];
        // %G drops the point of a whole number, so 1.0 would print as 1 and look like an integer;
        // smcvtreal puts the point back unless there is an exponent.
        smcvtreal("%0.8G", c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST_F(ValueTextTest, ArraysInRowMajorOrder)
{
    int32_t bounds[] = {2, 1, 2, 1, 3};
    int32_t data[] = {1, 2, 3, 4, 5, 6};
    SmValue a = smtestvalue(SmClassLocal, SmTypeInteger, "a");
    a.bounds = bounds;
    a.data.pointer = data;
    EXPECT_EQ(valueText(&a, 0), "[[1, 2, 3][4, 5, 6]]");
    EXPECT_EQ(valueText(&a, 1), "1 2 3 4 5 6");
    // The descriptor now has one dimension, 1:3; the pair after it is not read, and the first
    // three integers are printed.
    bounds[0] = 1;
    bounds[2] = 3;
    EXPECT_EQ(valueText(&a, 0), "[1, 2, 3]");
    EXPECT_EQ(valueText(&a, 1), "1 2 3");

    // A virtual array with zero dimensions: the count is stored on top of SmVirtualDims.
    int32_t empty[9] = {SmVirtualDims};
    a.bounds = empty;
    EXPECT_EQ(valueText(&a, 0), "[\"empty\"]");
    EXPECT_EQ(valueText(&a, 1), "");
    int32_t deep[1 + 2 * 21] = {21};
    for (int i = 0; i < 21; ++i)
        deep[1 + 2 * i] = deep[2 + 2 * i] = 1;
    a.bounds = deep;
    EXPECT_EQ(valueText(&a, 0), "[toomanydims]");
    EXPECT_EQ(valueText(&a, 1), "");
}

TEST_F(ValueTextTest, ScalarsOfEveryType)
{
    // The quoted form doubles the inner quote; both forms leave out the line feed.
    char quoted[] = "a\"b\nc";
    SmValue s = smtestvalue(SmClassLocal, SmTypeString, "s");
    s.stringMax = 5;
    s.data.text = quoted;
    SmValue r = smtestvalue(SmClassLocal, SmTypeReal);
    r.data.real = 2.0f;
    SmValue l = smtestvalue(SmClassLocal, SmTypeLogical);
    l.data.logical = 1;
    SmValue w = smtestvalue(SmClassLocal, SmTypeWidget);
    w.data.widget = 0xbeef;
    SmValue odd = smtestvalue(SmClassLocal, 9);
    odd.data.integer = 0x2a;
    struct Case {
        SmValue* v;
        const char* quoted;
        const char* plain;
    } const cases[] = {
        {&s, "\"a\"\"bc\"", "a\"bc"}, {&r, "2.", "2."}, {&l, "TRUE", "TRUE"},
        {&w, "(Widget(beef))", "(Widget(beef))"}, {&odd, "?2a?", "?2a?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(valueText(c.v, 0), c.quoted);
        EXPECT_EQ(valueText(c.v, 1), c.plain);
    }
}

TEST_F(ValueTextTest, Declarations)
{
    int32_t strings[] = {1, 0, 9};
    SmValue s = smtestvalue(SmClassGlobalRecord, SmTypeString, "s");
    s.stringMax = 32;
    s.bounds = strings;
    EXPECT_EQ(declaration(&s), "STRING s[32](0:9)");
    int32_t matrix[] = {2, 1, 3, -1, 4};
    SmValue m = smtestvalue(SmClassGlobalRecord, SmTypeReal, "m");
    m.bounds = matrix;
    // A low bound of 1 is left out, so 1:3 becomes 3 while -1:4 stays whole.
    EXPECT_EQ(declaration(&m, "other"), "REAL other(3,-1:4)");
    int32_t virt[9] = {SmVirtualDims + 1, 1, 5};
    SmValue v = smtestvalue(SmClassGlobalRecord, SmTypeString, "v");
    v.flags = SmFlagVirtualString;
    v.bounds = virt;
    EXPECT_EQ(declaration(&v), "STRING v[VIRTUAL](VIRTUAL)");
    SmValue ref = smtestvalue(SmClassReference, SmTypeNone, "ref");
    SmValue w = smtestvalue(SmClassGlobalRecord, SmTypeWidget, "w");
    ref.data.value = &w;
    // Both type and name come from the value behind the reference, not from the record passed in.
    EXPECT_EQ(declaration(&ref), "WIDGET w");
    SmValue u = smtestvalue(SmClassGlobalRecord, 7, "u");
    EXPECT_EQ(declaration(&u), "UNKNOWN u");
}

// The callback gets nothing but the line, so the lines gather in a global that wrap clears before
// each run.
std::vector<std::string> g_lines;
void collect(const char* line)
{
    g_lines.emplace_back(line);
}

std::vector<std::string> wrap(const std::string& text, int32_t width, const char* prefix, int32_t flags)
{
    g_lines.clear();
    smwrapoutput(text.c_str(), width, prefix, flags, collect);
    return g_lines;
}

std::string words(size_t length)
{
    std::string s;
    while (s.size() < length)
        s += "word ";
    s.resize(length);
    return s;
}

TEST_F(ValueTextTest, WrappingBreaksAtWordsAndMarksContinuations)
{
    const std::vector<std::string> lines = wrap(words(100), 80, "", 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), " @");
    EXPECT_LE(lines[0].size(), 80u);
    EXPECT_EQ(lines[0].substr(0, lines[0].size() - 2) + lines[1], words(100));

    EXPECT_EQ(wrap("short", 80, "   ", 0), std::vector<std::string>{"   short"});
    // Flag 2 leaves the prefix off the first line and flag 1 ends the text with a line feed.
    EXPECT_EQ(wrap("short", 80, "   ", 2 | 1), std::vector<std::string>{"short\n"});
    EXPECT_EQ(wrap("one\ntwo", 80, "> ", 0), (std::vector<std::string>{"> one @", "> two"}));
    EXPECT_TRUE(wrap("", 80, "", 2).size() == 1u);
    g_lines.clear();
    smwrapoutput(nullptr, 80, "", 0, collect);
    EXPECT_TRUE(g_lines.empty());
}

TEST_F(ValueTextTest, WrappingAStringContinuesItByConcatenation)
{
    const std::string text = "x = \"" + std::string(100, 'a') + "\"";
    const std::vector<std::string> lines = wrap(text, 40, "   ", 2);
    ASSERT_EQ(lines.size(), 4u);
    // The closing quote and the mark take 6 of the 40 columns and the opening text 5, which leaves
    // 29. Later lines lose 4 more to prefix and quote, so they hold 30, and 29 + 30 + 30 leaves 11
    // for the last.
    EXPECT_EQ(lines[0], "x = \"" + std::string(29, 'a') + "\" // @");
    EXPECT_EQ(lines[0].size(), 40u);
    EXPECT_EQ(lines[1].substr(0, 4), "   \"");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 6), "\" // @");
    std::string joined;
    for (const std::string& l : lines)
        joined += l;
    EXPECT_EQ(std::count(joined.begin(), joined.end(), 'a'), 100);
    EXPECT_EQ(lines[3], "   \"" + std::string(11, 'a') + "\"");
}

TEST_F(ValueTextTest, WrappingAlwaysMakesProgress)
{
    // A prefix as long as the line and a text without breaks.
    const std::string prefix(25, '-');
    const std::vector<std::string> lines = wrap(std::string(30, 'z'), 20, prefix.c_str(), 0);
    // The prefix alone exceeds the width, yet one character goes out per line; without that the
    // text would not get shorter.
    ASSERT_EQ(lines.size(), 30u);
    for (const std::string& l : lines)
        EXPECT_EQ(l, prefix + "z @");
    // A long prefix, room left, but no break within it.
    const std::vector<std::string> some = wrap(std::string(100, 'y'), 40, std::string(12, ' ').c_str(), 0);
    ASSERT_GE(some.size(), 4u);
    // 12 + 25 + 2 = 39 columns, within the width of 40.
    EXPECT_EQ(some[0], std::string(12, ' ') + std::string(25, 'y') + " @");
}

TEST_F(ValueTextTest, DollarCommentsContinueOnDollarLines)
{
    const std::vector<std::string> lines = wrap("$ " + words(60), 30, "", 0);
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i][0], '$');
    // Continuation is shown by the dollar sign, so the mark that ends other broken lines must not
    // appear.
    for (const std::string& l : lines)
        EXPECT_EQ(l.find('@'), std::string::npos);
}

} // namespace
