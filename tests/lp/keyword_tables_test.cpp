/*
 * Checks the keyword tables in both directions: a text and a column lead to a value, and a value
 * and a column lead to its canonical text. Lookups halve a sorted synonym table, so the first
 * tests establish the order and the comparison on which the later ones depend. The directions are
 * not exact inverses, since some values have synonyms but no text and some texts read back as
 * another value or none. The last test covers the calls that copy a text into a caller's buffer.
 */
#include "feak7/picklist.h"
#include "utilities/app/keyword_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(KeywordTables, EverySynonymTableIsInKeywordOrderAndFoundByHalving)
{
    for (int32_t column = 1; column <= KeywordColumnCount; ++column) {
        const KeywordColumn* table = appkeywordcolumn(column);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->synonymCount, 0);
        for (int32_t i = 0; i < table->synonymCount; ++i) {
            const Synonym& s = table->synonyms[i];
            if (i > 0) {
                // The order must be strict. Since the comparison ignores case, two synonyms that
                // differ only in case would count as equal and fail here too.
                EXPECT_LT(appkeywordcompare(table->synonyms[i - 1].text, s.text), 0)
                    << "column " << column << ": " << table->synonyms[i - 1].text << " before " << s.text;
            }
            EXPECT_EQ(appkeywordvalue(s.text, column), s.value) << "column " << column << ": " << s.text;
            // A lookup answers 0 when nothing matches, so a synonym with that value could not be
            // told from a miss.
            EXPECT_NE(s.value, 0);
        }
    }
}

TEST(KeywordTables, KeywordOrderFoldsOnlyLettersAndSignsBytes)
{
    EXPECT_EQ(appkeywordcompare("abc", "ABC"), 0);
    // Folding goes to capitals: Z is 90 and _ is 95, while a small z at 122 would sort behind it.
    // A table sorted by another rule would break the halving.
    EXPECT_LT(appkeywordcompare("Z", "_"), 0) << "_ after the letters";
    EXPECT_LT(appkeywordcompare("9", "A"), 0) << "digits before letters";
    EXPECT_LT(appkeywordcompare("Pt", "Pti"), 0) << "a prefix first";
    EXPECT_LT(appkeywordcompare("\xE9", "A"), 0) << "bytes above 127 are negative";
    // These two differ by 32, just like a capital and its small letter, so a fold that did not
    // test for letters would make them equal.
    EXPECT_NE(appkeywordcompare("[", "{"), 0) << "only a to z fold";
}

TEST(KeywordTables, CanonicalTextsReadBackUnlessTheyHaveNoSynonym)
{
    // Texts without a synonym of their own: written, never read back as
    // their value.
    const struct {
        int32_t value;
        int32_t reads;
    } geometry[] = {{1047, 1014}, {1048, 1015}, {1049, 1032}, {5, 0}, {1035, 0}, {2018, 0}, {1029, 1029}};
    // For example, 1047 is written as Cylinder, but Cylinder reads back as 1014. A 0 in the second
    // column means that the text is not found at all.
    for (const auto& g : geometry)
        EXPECT_EQ(appkeywordvalue(appkeywordtext(g.value, 7), 7), g.reads) << g.value;
    EXPECT_EQ(appkeywordvalue("MDC_Parent_Surface", 7), 1035);
    for (int32_t column : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14}) {
        // Values run from 1 without gaps in these columns, so the first null text ends the loop.
        // Columns 7 and 9 are left out of the list.
        for (int32_t value = 1; appkeywordtext(value, column); ++value)
            EXPECT_EQ(appkeywordvalue(appkeywordtext(value, column), column), value) << column << "/" << value;
    }
}

TEST(KeywordTables, Lookups)
{
    // The column is part of the key: Co is 2 in column 1 and 4 in column 4. Case is ignored, but
    // the text must match in full, so neither the prefix Cur nor Pt with a trailing blank is
    // found. Columns 0 and 15 lie outside the tables and give 0.
    const struct {
        const char* text;
        int32_t column;
        int32_t value;
    } cases[] = {
        {"Co", 1, 2},           {"Co", 4, 4},         {"crv", 3, 3},       {"CRV", 3, 3},
        {"curve", 3, 3},        {"Cur", 3, 0},        {"Pt ", 3, 0},       {"pT", 3, 1},
        {"PlaneVector", 2, 19}, {"vectorplane", 2, 20}, {"Cylinder", 7, 1014}, {"Parasolid", 9, 101867},
        {"MDC_V9Surface", 7, 1029}, {"u", 6, 28},     {"U", 6, 28},        {"V", 6, 29},
        {"Pro/ENGINEER", 9, 22058}, {"~", 5, 11},     {"through", 5, 2},   {"Co", 15, 0},
        {"Co", 0, 0},           {"", 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(appkeywordvalue(c.text, c.column), c.value) << '"' << c.text << "\" in " << c.column;
    EXPECT_EQ(appkeywordvalue(nullptr, 3), 0);
}

TEST(KeywordTables, Texts)
{
    EXPECT_STREQ(appkeywordtext(-1, 9), "UnknownCompanyOfOrigin");
    EXPECT_STREQ(appkeywordtext(-1, 7), "UnknownGeometryType");
    EXPECT_STREQ(appkeywordtext(1047, 7), "Cylinder");
    EXPECT_STREQ(appkeywordtext(2020, 7), "Tank");
    EXPECT_STREQ(appkeywordtext(46, 6), "VectorList");
    EXPECT_STREQ(appkeywordtext(23, 12), "Hex");
    // The lookup of PlaneVector in column 2 gives 19, yet that column has only 18 texts, so the
    // value can be read but not written.
    EXPECT_EQ(appkeywordtext(19, 2), nullptr);
    EXPECT_EQ(appkeywordtext(0, 3), nullptr);
    EXPECT_EQ(appkeywordtext(17, 3), nullptr);
    EXPECT_EQ(appkeywordtext(1, 15), nullptr);
    EXPECT_EQ(appkeywordtext(1038, 7), nullptr);
    // These count texts, not the highest value: column 7 has 91 although its values go beyond
    // 2000.
    const int32_t counts[] = {2, 18, 16, 4, 11, 46, 91, 3, 10, 4, 6, 23, 6, 3};
    for (int32_t column = 1; column <= KeywordColumnCount; ++column)
        EXPECT_EQ(appkeywordcolumn(column)->textCount, counts[column - 1]) << column;
}

TEST(KeywordTables, TextIntoBuffers)
{
    char buffer[32] = "unchanged";
    EXPECT_EQ(LpKEYWORD_TEXT(3, 3, buffer), 0);
    EXPECT_STREQ(buffer, "Curve");
    std::strcpy(buffer, "unchanged");
    EXPECT_EQ(LpKEYWORD_TEXT(19, 2, buffer), 14000200);
    EXPECT_STREQ(buffer, "unchanged");

    // The first element is the value and the second the column, both passed by address below.
    const int32_t curve[2] = {3, 3};
    char padded[8];
    std::memset(padded, 'x', sizeof padded);
    EXPECT_EQ(LP_KEYWORD_TEXT(&curve[0], &curve[1], padded, 8), 0);
    EXPECT_EQ(std::string(padded, 8), "Curve   ");
    std::memset(padded, 'x', sizeof padded);
    // A text that is too long is cut and still counts as success, so a caller cannot learn of the
    // cut from the status.
    EXPECT_EQ(LP_KEYWORD_TEXT(&curve[0], &curve[1], padded, 3), 0);
    EXPECT_EQ(std::string(padded, 8), "Curxxxxx") << "cut at the length, nothing written past it";

    const int32_t none[2] = {19, 2};
    std::memset(padded, 'x', sizeof padded);
    // On failure the buffer is not even blanked, so the caller must check the status before using
    // it.
    EXPECT_EQ(LP_KEYWORD_TEXT(&none[0], &none[1], padded, 8), 14000200);
    EXPECT_EQ(std::string(padded, 8), "xxxxxxxx");
}

} // namespace
