/*
 * Tests conversions between NUL-terminated text and fixed-length buffers padded with blanks,
 * mostly at the edges: full, all blank, or too long for the target.
 */
#include "utilities/strings/padded_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PaddedTextTest, FixNullTerminatesAfterTheLastNonBlankWithinLengthMinusOne)
{
    struct Case {
        const char* buffer;
        const char* expected;
    } const cases[] = {
        {"ab   ", "ab"},
        {"     ", ""},
        {"abcde", "abcd"}, // a full buffer loses its last character
        {"a b  ", "a b"},
    };
    for (const auto& c : cases) {
        char buffer[5];
        // Copies five characters without the literal's NUL, as in a fixed-length field.
        std::memcpy(buffer, c.buffer, 5);
        msgfixnull(5, buffer);
        EXPECT_STREQ(buffer, c.expected) << c.buffer;
    }
}

TEST(PaddedTextTest, BlankPadAndTrimBlanks)
{
    char buffer[8] = {'a', 'b', '\0', 'x', 'y', 'z', 'w', 'v'};
    // Padding starts at the first NUL, index 2, and overwrites the leftover characters behind it.
    stringblankpad(buffer, 8);
    EXPECT_EQ(std::string(buffer, 8), "ab      ");
    // The result is the index of the last non-blank, 1 for "ab", and -1 if there is none.
    EXPECT_EQ(stringtrimblanks(buffer, 8), 1);
    EXPECT_EQ(std::string(buffer, 8), std::string("ab\0\0\0\0\0\0", 8));
    char blank[3] = {' ', ' ', ' '};
    EXPECT_EQ(stringtrimblanks(blank, 3), -1);
}

TEST(PaddedTextTest, CopyNStopsAtNAndAtNul)
{
    char out[8];
    stringcopyn(out, "abcdef", 3);
    EXPECT_STREQ(out, "abc");
    stringcopyn(out, "ab", 5);
    EXPECT_STREQ(out, "ab");
}

TEST(PaddedTextTest, TerminatedToBlankPaddedAndBack)
{
    char padded[5];
    utlCStrToFStr(5, "ab", padded);
    EXPECT_EQ(std::string(padded, 5), "ab   ");
    utlCStrToFStr(5, "abcdefg", padded);
    EXPECT_EQ(std::string(padded, 5), "abcde");
    char plain[8];
    // Length 0 means no padding: the text is copied whole with its NUL.
    utlCStrToFStr(0, "xyz", plain);
    EXPECT_STREQ(plain, "xyz");

    char text[6];
    utlFStrToCStr(5, 3, "ab   ", text);
    EXPECT_STREQ(text, "ab");
    utlFStrToCStr(5, 5, "a b  ", text);
    EXPECT_STREQ(text, "a b");
}

TEST(PaddedTextTest, StripTrailingCharacter)
{
    char text[] = "name///";
    UtilStrStripTrailing(text, '/');
    EXPECT_STREQ(text, "name");
    // A null pointer must be accepted and ignored.
    UtilStrStripTrailing(nullptr, '/');
}

} // namespace
