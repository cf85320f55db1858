/*
 * Expands small formats with ioformatwrite and compares the finished text, the status code or the
 * raw buffer with what is expected. Most tests go through expand, which passes collect as the line
 * callback, gathers the lines in the shared g_lines and joins them with '|'. Tests that need a
 * string block, another callback, no callback or a look at the buffer call the writer directly.
 * Because g_lines outlives each run, it has to be cleared before every run that collects.
 */
#include "utilities/io/format_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;

// Builds the string from the given length, so trailing blanks are kept and no terminator is relied
// on. Returning 0 lets the writing go on.
int32_t collect(int32_t length, const char* line)
{
    g_lines.emplace_back(line, static_cast<size_t>(length));
    return 0;
}

// Any status other than 0 stops the writer; 777 is unlike the other codes tested here, so it can
// be recognised when it comes back as the result.
int32_t refuse(int32_t, const char*)
{
    return 777;
}

float noData()
{
    // All exponent bits set with a non-zero fraction make a NaN. The bits are copied with memcpy
    // because reading an integer through a float pointer is undefined.
    uint32_t bits = 0x7FFFFFFF;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Runs the writer with a collecting callback and returns the lines joined by '|'.
std::string expand(const char* format, std::vector<int32_t> ints = {}, std::vector<float> reals = {},
                   std::vector<const char*> texts = {}, int32_t width = 80, int32_t* status = nullptr)
{
    g_lines.clear();
    std::vector<char> line(static_cast<size_t>(width) + 1);
    // The last member is 0 for separate string pointers; the string block test passes its field
    // width there instead.
    IoFormatStrings strings{texts.data(), static_cast<int32_t>(texts.size()), 0};
    int32_t rc = ioformatwrite(format, ints, reals, strings, width, line.data(), collect, 'X');
    // A caller that passes status checks the code itself, so an expected error does not fail the
    // test here.
    if (status)
        *status = rc;
    else
        EXPECT_EQ(rc, 0) << format;
    std::string out;
    // The separator goes before each line except the first, so an empty line shows up as two bars
    // in a row, as in "ab|cd||e".
    for (size_t i = 0; i < g_lines.size(); ++i)
        out += (i ? "|" : "") + g_lines[i];
    return out;
}

struct IntCase {
    const char* format;
    int32_t value;
    const char* text;
};

TEST(FormatWriterIntegers, WidthPrecisionAndJustification)
{
    // Precision counts digits only, so -7 with .4 becomes "-0007", five characters. A width that
    // is too small never cuts an integer: 12345 in width 2 is written whole.
    const IntCase cases[] = {
        {"%I%", 42, "42"},
        {"%I5%", 42, "   42"},
        {"%I5L%", 42, "42   "},
        {"%I5R%", 42, "   42"},
        {"%I.4%", 7, "0007"},
        {"%I7.4%", 7, "   0007"},
        {"%I.4%", -7, "-0007"},
        {"%X%", 255, "FF"},
        {"%X.4%", 255, "00FF"},
        {"%I2%", 12345, "12345"},
        {"<%I%>", 0, "<0>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.format, {c.value}), c.text) << c.format;
}

TEST(FormatWriterIntegers, StarTakesWidthAndPrecisionFromTheArguments)
{
    // Arguments are taken from left to right: 6 is the width, 3 the precision and 5 the value,
    // giving "005" after three blanks.
    EXPECT_EQ(expand("%I*.*%", {6, 3, 5}), "   005");
    // The second point's value is read and not used.
    EXPECT_EQ(expand("%I4.2.*%", {9, 5}), "  05");
}

struct RealCase {
    const char* format;
    float value;
    const char* text;
};

TEST(FormatWriterReals, FixedExponentAndGeneralForms)
{
    // A narrow width first costs decimals: 123.4567 in F4.3 shrinks to "123.", which just fits. In
    // F2.3 not even that fits, so the full "123.457" is written. The C after E or G leaves out the
    // letter E but keeps the exponent's sign.
    const RealCase cases[] = {
        {"%F%", 2.5f, "2.5"},
        {"%F%", 100.0f, "100."},
        {"%F%", 0.0f, "0."},
        {"%F.0%", 3.0f, "3."},
        {"%F.2%", 2.5f, "2.50"},
        {"%F8.2%", 2.5f, "    2.50"},
        {"%F4.3%", 123.4567f, "123."},
        {"%F2.3%", 123.4567f, "123.457"},
        {"%E%", 150000.0f, "1.5E+5"},
        {"%E%", 1.0f, "1.E+0"},
        {"%E.2%", 0.00125f, "1.25E-3"},
        {"%E.0%", 2.0f, "2.E+0"},
        {"%EC%", 150000.0f, "1.5+5"},
        {"%G%", 5.0f, "5."},
        {"%G%", 2.5f, "2.5"},
        {"%G%", 1e10f, "1.E+10"},
        {"%GC%", 1e-5f, "1.-5"},
        {"%F%", noData(), "NaN"},
        {"%E6%", noData(), "   NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expand(c.format, {}, {c.value}), c.text) << c.format;
}

TEST(FormatWriterItems, TextsBlanksAndUnknownLetters)
{
    EXPECT_EQ(expand("[%A%]", {}, {}, {"abc"}), "[abc]");
    EXPECT_EQ(expand("[%A6L%]", {}, {}, {"abc"}), "[abc   ]");
    EXPECT_EQ(expand("a%W%b%3W%c"), "a b   c");
    EXPECT_EQ(expand("%Q%x"), "???x");
    EXPECT_EQ(expand("100%%"), "100%");
}

TEST(FormatWriterItems, StringBlockFieldsEndAtNulOrLoseTrailingBlanks)
{
    // Two fields of width 5: "ab" ended by a NUL, and "cd" filling its field with blanks.
    const char fields[10] = {'a', 'b', '\0', 'x', 'y', 'c', 'd', ' ', ' ', ' '};
    g_lines.clear();
    char line[41];
    // The second field starts at offset 5, whatever follows the NUL in the first, so 'x' and 'y'
    // never appear. No NUL ends the array; the width alone bounds the last field.
    IoFormatStrings strings{fields, 2, 5};
    ASSERT_EQ(ioformatwrite("[%A%][%A%]", {}, {}, strings, 40, line, collect, 'X'), 0);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "[ab][cd]");
}

TEST(FormatWriterRepeats, CountsAndGroups)
{
    // Without a width, repeated integers are parted by one blank. With a width the padding does
    // that work and no extra blank is added, as the next check shows.
    EXPECT_EQ(expand("%3I%", {1, 2, 3}), "1 2 3");
    EXPECT_EQ(expand("%3I2%", {1, 2, 3}), " 1 2 3");
    EXPECT_EQ(expand("%2(x=%I%;)%", {4, 5}), "x=4;x=5;");
    // The inner group runs twice in each of the two outer rounds, so four integers are used in
    // order.
    EXPECT_EQ(expand("%2(<%2(%I%)%>)%", {1, 2, 3, 4}), "<12><34>");
    EXPECT_EQ(expand("%*I%", {2, 8, 9}), "8 9");
    // A count below one expands nothing and takes no argument.
    EXPECT_EQ(expand("a%0I%b%I%", {5}), "ab5");
    EXPECT_EQ(expand("a%*(%I%)%b", {0}), "ab");
    // A close outside any group is plain text.
    EXPECT_EQ(expand("a)%I%", {3}), "a)3");
}

TEST(FormatWriterLines, FullLinesGoToTheCallback)
{
    EXPECT_EQ(expand("abcdefgh", {}, {}, {}, 5), "abcde|fgh");
    // An item that does not fit the rest of the line starts a new one.
    EXPECT_EQ(expand("abc%I4%", {42}, {}, {}, 5), "abc|  42");
    // An item longer than a line is spread over lines.
    EXPECT_EQ(expand("%A%", {}, {}, {"abcdefghijkl"}, 5), "abcde|fghij|kl");
    EXPECT_EQ(expand("ab%N%cd%N%%N%e"), "ab|cd||e");
}

TEST(FormatWriterLines, CallbackStatusEndsTheWriting)
{
    // The eight characters overflow a width of 5, so the first full line reaches refuse.
    char line[6];
    EXPECT_EQ(ioformatwrite("abcdefgh", {}, {}, {}, 5, line, refuse, 'X'), 777);
}

TEST(FormatWriterEndModes, FinishTheBuffer)
{
    char line[9];
    // The '#' filling shows which characters the writer touched: 'P' puts a NUL after the text,
    // 'F' blanks the rest of the width, 'C' gives up the eighth character for a NUL, and 'X'
    // leaves the rest as it was.
    std::memset(line, '#', sizeof line);
    ASSERT_EQ(ioformatwrite("ab%I%", std::vector<int32_t>{7}, {}, {}, 8, line, nullptr, 'P'), 0);
    EXPECT_STREQ(line, "ab7");

    std::memset(line, '#', sizeof line);
    ASSERT_EQ(ioformatwrite("ab", {}, {}, {}, 8, line, nullptr, 'F'), 0);
    EXPECT_EQ(std::string(line, 8), "ab      ");

    std::memset(line, '#', sizeof line);
    ASSERT_EQ(ioformatwrite("abcdefgh", {}, {}, {}, 8, line, nullptr, 'C'), 0);
    EXPECT_STREQ(line, "abcdefg");

    std::memset(line, '#', sizeof line);
    ASSERT_EQ(ioformatwrite("ab", {}, {}, {}, 8, line, nullptr, 'X'), 0);
    EXPECT_EQ(line[2], '#');
}

TEST(FormatWriterErrors, OverflowWithoutCallback)
{
    char line[5];
    EXPECT_EQ(ioformatwrite("abcdef", {}, {}, {}, 4, line, nullptr, 'X'), kIoFormatNoCallback);
    // Exactly four characters fill the line without needing a second one, so the absent callback
    // does not matter.
    EXPECT_EQ(ioformatwrite("abcd", {}, {}, {}, 4, line, nullptr, 'X'), 0);
}

TEST(FormatWriterErrors, MissingArgumentsAreReportedNotRead)
{
    struct Case {
        const char* format;
        std::vector<int32_t> ints;
        std::vector<float> reals;
        std::vector<const char*> texts;
    };
    // Each case runs out at a different point. In "%I*%" the 5 is used up as the width, leaving no
    // value, and in the last case the second round of the group finds no real.
    const Case cases[] = {
        {"%I% %I%", {1}, {}, {}},
        {"%F%", {}, {}, {}},
        {"%A%", {}, {}, {}},
        {"%I*%", {5}, {}, {}},
        {"%*I%", {}, {}, {}},
        {"%3I%", {1, 2}, {}, {}},
        {"%2(%F%)%", {}, {1.0f}, {}},
    };
    for (const auto& c : cases) {
        int32_t status = 0;
        expand(c.format, c.ints, c.reals, c.texts, 80, &status);
        EXPECT_EQ(status, kIoFormatTooFewArguments) << c.format;
    }
    // Lines finished before the missing argument have been handed over.
    int32_t status = 0;
    EXPECT_EQ(expand("ab%N%%I%", {}, {}, {}, 80, &status), "ab");
    EXPECT_EQ(status, kIoFormatTooFewArguments);
}

} // namespace
