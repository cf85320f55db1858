/*
 * Checks three unrelated groups of helpers: comparing and copying text of a given length,
 * reordering the 48 floats of a surface patch, and comparing matrices within a tolerance. Each
 * test calls the helpers directly on local arrays and shares no data with the others.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "sgm/db/store_services.h"
#include "sgm/utilities/counted_text.h"
#include "sgm/utilities/matrix_compare.h"

namespace {

TEST(CountedText, ComparisonStopsAtTheFirstDifferenceOrACommonEnd)
{
    struct Case {
        const char* a;
        const char* b;
        int32_t n;
        int32_t want;
    };
    // The first pair differs where "k7" has ended, so the shorter text ranks lower; the last stops
    // at the common end although 8 characters are allowed.
    const Case cases[] = {{"k7", "k7refitfile", 11, -1},
                          {"k7refitfileXYZ", "k7refitfile", 11, 0},
                          {"Dbl x", "Dbl y", 4, 0},
                          {"abd", "abc", 3, 1},
                          {"ab", "ab", 8, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(UtilStrCompareN(c.a, c.b, c.n), c.want) << c.a << " " << c.b;
    }
    EXPECT_EQ(UtilStrLength("abc"), 3);
}

TEST(CountedText, CopyPadsMovesAndClears)
{
    char six[6];
    UtilStrCopyPad(six, 6, "abc", 3, " ");
    EXPECT_EQ(std::string(six, 6), "abc   ");
    char two[2];
    UtilStrCopyPad(two, 2, "abc", 3, " ");
    EXPECT_EQ(std::string(two, 2), "ab");
    char area[16] = "0123456789abcde";
    // Source and target overlap; a plain forward byte copy would repeat 0123 instead of moving the
    // text.
    UtilStrCopyPad(area + 4, 8, area, 8, " ");
    EXPECT_EQ(std::string(area, 12), "012301234567");
    char cleared[4] = {'x', 'x', 'x', 'x'};
    UtilStrCopyPad(cleared, 4, "", 0, "");
    EXPECT_EQ(std::memcmp(cleared, "\0\0\0\0", 4), 0);
}

TEST(PatchReorient, CodeOneTwiceGivesThePatchBackAndClosureIsFound)
{
    float patch[48];
    for (int i = 0; i < 48; ++i) {
        patch[i] = static_cast<float>(i);
    }
    float start[48];
    std::memcpy(start, patch, sizeof patch);
    int32_t closed = -1;
    EXPECT_EQ(AsmUPatchGraphicsReorient(patch, 1, 1, 0, &closed), 0);
    // Code one swaps rows and columns within a 4 x 4 block: row 0, column 1 now holds what stood
    // at row 1, column 0.
    EXPECT_EQ(patch[1], start[4]);
    EXPECT_EQ(AsmUPatchGraphicsReorient(patch, 1, 1, 0, &closed), 0);
    EXPECT_EQ(std::memcmp(patch, start, sizeof patch), 0);
    EXPECT_EQ(closed, 0);
    AsmUPatchGraphicsReorient(patch, 0, 0, 1, &closed);
    EXPECT_EQ(closed, 0);
    for (int block = 0; block < 3; ++block) {
        for (int r = 0; r < 4; ++r) {
            patch[16 * block + 4 * r + 3] = patch[16 * block + 4 * r];  // last column on the first
        }
    }
    AsmUPatchGraphicsReorient(patch, 0, 0, 1, &closed);
    EXPECT_EQ(closed, 1);
}

TEST(MatrixCompare, ADifferenceOfExactlyTheToleranceIsEqual)
{
    const float a[2] = {1.0f, 2.0f};
    const float b[2] = {1.5f, 2.0f};
    // The tolerance travels as the bit pattern of a float in an int32_t. The first elements differ
    // by exactly 0.5.
    EXPECT_EQ(MathMatEqual(a, b, 2, 1, std::bit_cast<int32_t>(0.5f)), 1);
    EXPECT_EQ(MathMatEqual(a, b, 1, 2, std::bit_cast<int32_t>(0.25f)), 0);
}

} // namespace
