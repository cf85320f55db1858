/*
 * Checks keyword abbreviation, text-to-integer conversion, and the in-place case and justification
 * helpers, which take the text length through a pointer.
 */
#include "utilities/strings/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextUtilsTest, Abbreviations)
{
    // n is the least number of matching characters: Del passes at 3 and fails at 4. Case is
    // ignored, but a mismatch or a letter beyond the keyword fails.
    struct Case {
        const char* word;
        const char* keyword;
        int32_t n;
        int32_t expected;
    } const cases[] = {
        {"Del", "DELETE", 3, 1}, {"Del", "DELETE", 4, 0}, {"Deletes", "DELETE", 3, 0},
        {"delete", "DELETE", 3, 1}, {"Dx", "DELETE", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringabbrev(c.word, c.keyword, c.n), c.expected) << c.word << " " << c.n;
}

TEST(TextUtilsTest, TextToInteger)
{
    // Blanks are skipped even between digits, and a trailing minus negates. Status 1 marks a
    // skipped letter, 2 a value past int32, which yields 0.
    struct Case {
        const char* text;
        int32_t value;
        int32_t status;
    } const cases[] = {
        {" -42", -42, 0}, {"12a3", 123, 1}, {"     ", 0, 0}, {"2147483647", 2147483647, 0},
        {"2147483648", 0, 2}, {"4 2  ", 42, 0}, {"7-", -7, 0},
    };
    for (const auto& c : cases) {
        const int32_t length = static_cast<int32_t>(std::string(c.text).size());
        int32_t status = -1;
        EXPECT_EQ(STR_TO_INT(c.text, &length, &status), c.value) << c.text;
        EXPECT_EQ(status, c.status) << c.text;
    }
}

TEST(TextUtilsTest, CaseAndJustification)
{
    char text[] = "  mIxEd 1 ";
    const int32_t length = 10;
    STR_UPPER(text, &length);
    EXPECT_STREQ(text, "  MIXED 1 ");
    EXPECT_EQ(STR_LOWER(text, &length), 10);
    EXPECT_STREQ(text, "  mixed 1 ");
    // Returns the length without trailing blanks: 7 here, 0 for the blank text below.
    EXPECT_EQ(STR_LEFT_JUSTIFY(text, &length), 7);
    EXPECT_STREQ(text, "mixed 1   ");
    char blank[] = "    ";
    const int32_t four = 4;
    EXPECT_EQ(STR_LEFT_JUSTIFY(blank, &four), 0);
    EXPECT_EQ(STR_LENGTH("abc"), 3);
}

} // namespace
