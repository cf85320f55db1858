/*
 * Checks how text becomes a value, first in the three parsers and then through smexeassstring,
 * which assigns text to a variable of a given type. A parser returns the place where it stopped;
 * when that is the start of the text, nothing was read and the output is untouched. The
 * assignments differ in what an error leaves behind: scalars keep their old value, while arrays
 * are still filled or zeroed.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"

#include <cstring>
#include <limits>

namespace {

using TextToValueTest = SmTest;

TEST_F(TextToValueTest, Parsers)
{
    // 0x without a hex digit behind it reads as the plain 0 in front, one character. A number
    // beyond the range is held at the limit, but all its digits are still used up.
    struct IntCase {
        const char* text;
        int32_t value;
        int32_t used; // characters read; 0 when nothing is
    } const ints[] = {
        {"0x1f", 31, 4},       {"  -12 rest", -12, 5}, {"+7", 7, 2},      {"0x", 0, 1},
        {"0xg", 0, 1},         {"x1", 0, 0},           {"-", 0, 0},       {"", 0, 0},
        {"99999999999", std::numeric_limits<int32_t>::max(), 11},
        {"-99999999999", std::numeric_limits<int32_t>::min(), 12},
    };
    for (const auto& c : ints) {
        // A start value that no successful row expects, so a failed parse can be seen to leave it
        // alone.
        int32_t v = -1;
        const char* end = smparseint(c.text, &v);
        EXPECT_EQ(end - c.text, c.used) << c.text;
        if (c.used)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1) << c.text;
    }

    // The beginning of TRUE or FALSE in either case will do, but the word must end there: tr is
    // accepted, truest and 10 are not. The -1 is the start value left in place.
    struct LogicalCase {
        const char* text;
        int32_t value;
        int32_t used;
    } const logicals[] = {
        {"T", 1, 1},      {" tr", 1, 3},   {"TRUE", 1, 4}, {"f", 0, 1},  {"False x", 0, 5},
        {"1", 1, 1},      {"0", 0, 1},     {"truest", -1, 0}, {"yes", -1, 0}, {"10", -1, 0},
    };
    for (const auto& c : logicals) {
        int32_t v = -1;
        const char* end = smparselogical(c.text, &v);
        EXPECT_EQ(end - c.text, c.used) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }

    // An exponent without digits spoils the whole number, so 1e reads nothing instead of 1. The 0
    // in the failing rows is not compared.
    struct RealCase {
        const char* text;
        float value;
        int32_t used;
    } const reals[] = {
        {"1.5", 1.5f, 3}, {".5", 0.5f, 2}, {"5.", 5.0f, 2}, {"-2e3", -2000.0f, 4}, {"1E-1x", 0.1f, 4},
        {"1e", 0, 0},     {"1e+", 0, 0},   {".", 0, 0},     {"e5", 0, 0},
    };
    for (const auto& c : reals) {
        float v = -1.0f;
        const char* end = smparsereal(c.text, &v);
        EXPECT_EQ(end - c.text, c.used) << c.text;
        EXPECT_FLOAT_EQ(v, c.used ? c.value : -1.0f) << c.text;
    }
}

TEST_F(TextToValueTest, ScalarsTakeOneValueOrStayUnchanged)
{
    SmValue i = smtestvalue(SmClassLocal, SmTypeInteger, "i");
    smexeassstring(&i, "0x1f");
    EXPECT_EQ(i.data.integer, 31);
    // The text holds a valid 12, but the rest behind it refuses the assignment, so 31 from the
    // line before stays.
    smexeassstring(&i, "12 x");
    EXPECT_EQ(i.data.integer, 31);
    SmValue r = smtestvalue(SmClassLocal, SmTypeReal, "r");
    r.data.real = 4.0f;
    smexeassstring(&r, "1e");
    EXPECT_EQ(r.data.real, 4.0f);
    // Brackets and blanks around a single value are accepted for a scalar too.
    smexeassstring(&r, " [2.5] ");
    EXPECT_EQ(r.data.real, 2.5f);
    SmValue l = smtestvalue(SmClassLocal, SmTypeLogical, "l");
    smexeassstring(&l, "tr");
    EXPECT_EQ(l.data.logical, 1);
    SmValue w = smtestvalue(SmClassLocal, SmTypeWidget, "w");
    smexeassstring(&w, "1");
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Values of these types cannot be assigned: 12 x",
                                                  "(KCL) Values of these types cannot be assigned: 1e",
                                                  "(KCL) Values of these types cannot be assigned: 1"}));
}

TEST_F(TextToValueTest, ArraysFillAndZeroTheRest)
{
    int32_t bounds[] = {1, 1, 3};
    // Filled with nines, so that an element set to zero differs from one left alone.
    int32_t data[3] = {9, 9, 9};
    SmValue a = smtestvalue(SmClassLocal, SmTypeInteger, "a");
    a.bounds = bounds;
    a.data.pointer = data;
    smexeassstring(&a, "[1, 2]");
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 2);
    EXPECT_EQ(data[2], 0);
    EXPECT_TRUE(errors().empty());
    // Three elements take 1, 2 and 3, and the surplus 4 is reported; the values that fit are kept.
    smexeassstring(&a, "1 2 3 4");
    EXPECT_EQ(data[2], 3);
    // Text without any number zeroes the array and is reported as well.
    smexeassstring(&a, "none");
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Values of these types cannot be assigned: 1 2 3 4",
                                                  "(KCL) Values of these types cannot be assigned: none"}));

    float reals[2] = {};
    // One dimension from 0 to 1, which makes two elements.
    int32_t two[] = {1, 0, 1};
    SmValue ra = smtestvalue(SmClassLocal, SmTypeReal, "ra");
    ra.bounds = two;
    ra.data.pointer = reals;
    smexeassstring(&ra, "[0.5,-1]");
    EXPECT_EQ(reals[0], 0.5f);
    EXPECT_EQ(reals[1], -1.0f);
}

TEST_F(TextToValueTest, StringsTakeTheWholeTextUpToTheirMaximum)
{
    char data[6] = "";
    SmValue s = smtestvalue(SmClassLocal, SmTypeString, "s");
    s.stringMax = 5;
    s.data.text = data;
    // A string takes brackets and leading blanks as they are. The first five characters are two
    // blanks, the bracket, a and the comma; the rest is cut without an error.
    smexeassstring(&s, "  [a, b] and more");
    EXPECT_STREQ(data, "  [a,");
    SmValue v = smtestvalue(SmClassGlobalRecord, SmTypeString, "v");
    v.flags = SmFlagVirtualString;
    smexeassstring(&v, "grown to fit");
    // A virtual string has no fixed maximum: it grows to the 12 characters of the text.
    EXPECT_EQ(v.stringMax, 12);
    EXPECT_STREQ(v.data.text, "grown to fit");
    smvirtstrfree(&v, 1);
    // Neither a maximum nor a buffer is set and it is not virtual, so there is nowhere to put the
    // text.
    SmValue none = smtestvalue(SmClassLocal, SmTypeString, "none");
    smexeassstring(&none, "x");
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Values of these types cannot be assigned: x"});
}

} // namespace
