// The section-property entry: type names, forms, dimension lists, GENERAL
// sections and the static type table.
#include "feak7/beam_sections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the single-precision entry with a form, a type name and a dimension list, and checks the
// status, the count and the 30-value buffer it fills. Every call made through entry or entryOpt
// starts from a fresh EntryResult filled with markers, so a written 0 can be told from a position
// left alone. Form 1 yields 17 values and form 2 yields 30, each with its own order of positions.
// GENERAL sections take another path, which copies given values into place instead of computing
// them. The last test reads the static type table directly.
constexpr float kPi = 3.14159265f;
// Exactly representable as a float, so it can be compared with EXPECT_EQ.
constexpr float kUntouched = -777.0f;

struct EntryResult
{
    int32_t status = -1;
    // A marker as well: refused calls must leave the count alone, and no form reports -5.
    int32_t count = -5;
    std::vector<float> v = std::vector<float>(30, kUntouched);
    // k counts from 1, like the positions named in the tests.
    float operator()(int k) const { return v[k - 1]; }
};

// The name travels as characters plus a length, so trailing blanks in type reach the entry. An
// empty dims gives a count of 0.
EntryResult entry(int32_t form, const std::string& type, const std::vector<float>& dims)
{
    EntryResult r;
    const int32_t length = static_cast<int32_t>(type.size()), n = static_cast<int32_t>(dims.size());
    r.status = BEAMLIB_SECTION_PROPS(&form, type.data(), &length, dims.data(), &n, r.v.data(), &r.count);
    return r;
}

EntryResult entryOpt(int32_t form, const std::string& type, const std::vector<float>& dims, int32_t option)
{
    EntryResult r;
    const int32_t length = static_cast<int32_t>(type.size()), n = static_cast<int32_t>(dims.size());
    r.status =
        BEAMLIB_SECTION_PROPS_OPT(&form, type.data(), &length, dims.data(), &n, &option, r.v.data(), &r.count);
    return r;
}

// Leaves the status to the caller, because writing nothing goes with 1 for a refused call but with
// 0 for GENERAL in an unknown form.
void expectUntouched(const EntryResult& r, const std::string& what)
{
    EXPECT_EQ(r.count, -5) << what;
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(r(k), kUntouched) << what << " value " << k;
}

}  // namespace

// Radius 2 gives A = pi * 4, I1 = I2 = pi * 16 / 4 = 4 pi and J = pi * 16 / 2 = 8 pi. Values 7 to
// 14 are four recovery points as coordinate pairs, the first at (2, 0) and the last at (0, -2).
TEST(BeamSectionEntry, BarFormOfARod)
{
    const EntryResult r = entry(1, "ROD", {2});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 17);
    EXPECT_FLOAT_EQ(r(1), 4 * kPi);
    EXPECT_FLOAT_EQ(r(2), 4 * kPi);
    EXPECT_FLOAT_EQ(r(3), 4 * kPi);
    EXPECT_FLOAT_EQ(r(4), 8 * kPi);
    EXPECT_EQ(r(7), 2.0f);
    EXPECT_EQ(r(8), 0.0f);
    EXPECT_EQ(r(13), 0.0f);
    EXPECT_EQ(r(14), -2.0f);
    EXPECT_FLOAT_EQ(r(15), 0.9f);
    EXPECT_FLOAT_EQ(r(16), 0.9f);
    EXPECT_EQ(r(18), kUntouched);  // only 17 values are written
}

TEST(BeamSectionEntry, TypeNamesCompareBlankPadded)
{
    EXPECT_FLOAT_EQ(entry(1, "ROD      ", {2})(1), 4 * kPi);
    // Same letters in lower case, or a longer name, select nothing.
    for (const char* name : {"rod", "ROD1", "R", "", "GENERALS"}) {
        // An unmatched name is not reported as an error: the status is 0 and the values are zeros,
        // so the status alone cannot tell a caller that the name was wrong.
        const EntryResult r = entry(1, name, {2});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.count, 17) << name;
        for (int k = 1; k <= 17; ++k)
            EXPECT_EQ(r(k), 0.0f) << name << " value " << k;
    }
    // "I" is not taken for "I1", nor "T" for "T1".
    EXPECT_EQ(entry(1, "I1", {4.5f, 0.5f, 8, 10})(1), 14.0f);
    // 5111 is also what the tapered T1 routine returns for its web check, so the blank-padded name
    // did reach T1.
    EXPECT_EQ(entry(1, "T1  ", {0.5f, 5, 0.6f, 0.5f}).status, 5111);
}

TEST(BeamSectionEntry, UnknownFormWritesNothing)
{
    for (int32_t form : {0, 3, -1}) {
        const EntryResult r = entry(form, "ROD", {2});
        EXPECT_EQ(r.status, 1) << form;
        expectUntouched(r, "form " + std::to_string(form));
    }
}

// The bar form takes up to 8 dimensions and the tapered form up to 6; one more is refused before
// the count or any value is written.
TEST(BeamSectionEntry, DimensionListsLongerThanTheBufferAreRefused)
{
    const std::vector<float> nine(9, 1.0f), seven(7, 1.0f), eight(8, 1.0f), six(6, 1.0f);
    EntryResult r = entry(1, "ROD", nine);
    EXPECT_EQ(r.status, 1);
    expectUntouched(r, "bar form, 9");
    r = entry(2, "ROD", seven);
    EXPECT_EQ(r.status, 1);
    expectUntouched(r, "tapered form, 7");
    // The longest lists that fit are taken.
    r = entry(1, "ROD", eight);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 17);
    // ROD takes one dimension, so the second 1 is read as the non-structural mass.
    EXPECT_EQ(r(5), 1.0f);
    // Two flanges of 5 * 1 and a web of 8 * 0.5 give the area 14.
    r = entry(2, "I", {10, 5, 5, 0.5f, 1, 1});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 30);
    EXPECT_EQ(r(1), 14.0f);
    // No dimensions at all: they read as 0.
    EXPECT_EQ(entry(1, "ROD", std::vector<float>{}).status, 5101);
    // A negative count would reach before the buffer.
    int32_t form = 1, length = 3, negative = -1, count = -5;
    std::vector<float> values(30, kUntouched);
    const float dims[1] = {2};
    EXPECT_EQ(BEAMLIB_SECTION_PROPS(&form, "ROD", &length, dims, &negative, values.data(), &count), 1);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(values[0], kUntouched);
}

// BAR takes two dimensions, so a third is the mass, at value 5 of the bar form but value 6 of the
// tapered form. A TUBE given only its outer radius has an inner radius of 0 and matches the ROD.
TEST(BeamSectionEntry, OneValueMoreThanTheTypeTakesIsTheNonStructuralMass)
{
    EXPECT_EQ(entry(1, "BAR", {1, 2})(5), 0.0f);
    EXPECT_EQ(entry(1, "BAR", {1, 2, 0.25f})(5), 0.25f);
    EXPECT_EQ(entry(2, "BAR", {1, 2, 0.25f})(6), 0.25f);
    // Missing dimensions read as 0.
    EXPECT_EQ(entry(1, "TUBE", {2})(1), entry(1, "ROD", {2})(1));
}

// A failed section check differs from a refused call: the count is set and the record is written,
// here with zeros.
TEST(BeamSectionEntry, FailedChecksReturnTheCodeWithTheRecordAsWritten)
{
    const EntryResult r = entry(1, "I", {10, 0.4f, 5, 0.5f, 5, 5});
    EXPECT_EQ(r.status, 5205);
    EXPECT_EQ(r.count, 17);
    for (int k = 1; k <= 17; ++k)
        EXPECT_EQ(r(k), 0.0f) << k;
    const EntryResult rod = entry(2, "ROD", {0});
    EXPECT_EQ(rod.status, 5101);
    EXPECT_EQ(rod.count, 30);
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(rod(k), 0.0f) << k;
}

// The tapered form puts I12 at 4 and J at 5, where the bar form has J at 4. Radius 1 gives I1 = pi
// / 4 and J = pi / 2.
TEST(BeamSectionEntry, TaperedFormOfARodReturnsEndAAndTheBeamValues)
{
    const EntryResult r = entry(2, "ROD", {1});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 30);
    EXPECT_FLOAT_EQ(r(1), kPi);
    EXPECT_FLOAT_EQ(r(2), kPi / 4);
    EXPECT_FLOAT_EQ(r(3), kPi / 4);
    EXPECT_EQ(r(4), 0.0f);
    EXPECT_FLOAT_EQ(r(5), kPi / 2);
    EXPECT_EQ(r(7), 1.0f);
    EXPECT_EQ(r(14), -1.0f);
    EXPECT_FLOAT_EQ(r(15), 0.9f);
    EXPECT_FLOAT_EQ(r(16), 0.9f);
    for (int k = 17; k <= 30; ++k)
        EXPECT_EQ(r(k), 0.0f) << k;
}

TEST(BeamSectionEntry, TaperedEndValuesLandInTheirPositions)
{
    // L: CW of both ends at 21 and 22, N1, N2 of both ends at 27 to 30.
    const EntryResult r = entry(2, "L", {3, 4, 0.5f, 0.4f});
    ASSERT_EQ(r.status, 0);
    // Checked to be positive first, since two zeros would pass the comparison of the ends too.
    EXPECT_GT(r(21), 0.0f);
    EXPECT_EQ(r(21), r(22));
    EXPECT_GT(r(27), 0.0f);
    EXPECT_GT(r(28), 0.0f);
    EXPECT_EQ(r(27), r(29));
    EXPECT_EQ(r(28), r(30));
    for (int k : {6, 17, 18, 19, 20, 23, 24, 25, 26})
        EXPECT_EQ(r(k), 0.0f) << k;
}

TEST(BeamSectionEntry, TheOptionChangesNothingWithTheNoOpSolver)
{
    const struct {
        const char* type;
        std::vector<float> dims;
    } cases[] = {
        {"ROD", {2}}, {"TUBE", {2, 1}}, {"L", {3, 4, 0.5f, 0.4f}}, {"I", {10, 6, 4, 0.5f, 1.2f, 0.8f}},
        {"CHAN", {3, 6, 0.4f, 0.5f}}, {"T", {5, 6, 0.8f, 0.5f}}, {"BOX", {4, 6, 0.5f, 0.4f}}, {"BAR", {2, 3}},
        {"H", {4, 3, 2, 0.5f}}, {"Z", {2, 0.5f, 5, 6}}, {"BOX1", {5, 7, 0.6f, 0.4f, 0.3f, 0.5f}},
        {"CROSS", {3, 1, 4, 0.6f}}, {"HEXA", {1, 4, 2}}, {"HAT", {3, 0.3f, 4, 1}}, {"T1", {4, 5, 0.6f, 0.5f}},
        {"I1", {4.5f, 0.5f, 8, 10}}, {"CHAN1", {2.5f, 0.4f, 5, 6}}, {"CHAN2", {0.4f, 0.5f, 3, 5}},
        {"T2", {5, 6, 0.8f, 0.5f}},
    };
    for (const auto& c : cases) {
        const EntryResult plain = entry(2, c.type, c.dims), zero = entryOpt(2, c.type, c.dims, 0),
                          one = entryOpt(2, c.type, c.dims, 1);
        EXPECT_EQ(plain.status, 0) << c.type;
        // Guards the comparisons below: an unrecognised name would give status 0 and equal,
        // all-zero records.
        EXPECT_GT(plain(1), 0.0f) << c.type;
        EXPECT_EQ(plain.v, zero.v) << c.type;
        EXPECT_EQ(plain.v, one.v) << c.type;
    }
}

// Distinct inputs make each output show which given value it came from. The 21 values also show
// that the limit of 8 or 6 dimensions does not apply to GENERAL.
TEST(BeamSectionEntry, GeneralSectionsMapTheGivenValues)
{
    std::vector<float> given(21);
    for (int k = 0; k < 21; ++k)
        given[k] = 100.0f + k + 1;  // given k is 100 + k
    // Bar form: A, I1, I2, J; points; K1, K2; I12 last.
    EntryResult bar = entry(1, "GENERAL   ", given);
    EXPECT_EQ(bar.status, 0);
    EXPECT_EQ(bar.count, 17);
    // Given 4, which is I12, moves to position 17, and given 5, which is J, moves up to 4.
    // Positions 5 and 6 are not written, and given 16 to 21 are not used.
    const float barExpected[17] = {101, 102, 103, 105, kUntouched, kUntouched, 106, 107, 108,
                                   109, 110, 111, 112, 113, 114, 115, 104};
    for (int k = 1; k <= 17; ++k)
        EXPECT_EQ(bar(k), barExpected[k - 1]) << k;
    // Tapered form: end A's section, points, K1, K2, then CW and N of both ends.
    EntryResult beam = entry(2, "GENERAL", given);
    EXPECT_EQ(beam.count, 30);
    const float u = kUntouched;
    // Given 6 to 15 shift by one place, 16 and 17 go to 21 and 22, and 18 to 21 go to 27 to 30.
    // The gaps keep the caller's contents.
    const float beamExpected[30] = {101, 102, 103, 104, 105, u, 106, 107, 108, 109, 110, 111, 112, 113, 114,
                                    115, u, u, u, u, 116, 117, u, u, u, u, 118, 119, 120, 121};
    for (int k = 1; k <= 30; ++k)
        EXPECT_EQ(beam(k), beamExpected[k - 1]) << k;
    // Any other form: 0 and nothing written.
    const EntryResult other = entry(3, "GENERAL", given);
    EXPECT_EQ(other.status, 0);
    expectUntouched(other, "GENERAL form 3");
    // Lower case is no GENERAL but an unknown type, whose list is checked.
    EXPECT_EQ(entry(1, "general", given).status, 1);
    const EntryResult lower = entry(1, "general", {1, 2});
    EXPECT_EQ(lower.status, 0);
    EXPECT_EQ(lower(1), 0.0f);
}

// The row order is part of the check, since rows are compared by index. The null name in row 19
// lets a reader walk the table without knowing its length.
TEST(BeamSectionEntry, TheTypeTableListsNineteenTypesAndAnEmptyRow)
{
    const struct {
        const char* name;
        int32_t dimensions;
    } expected[] = {{"ROD", 1},  {"TUBE", 2},  {"L", 4},     {"I", 6},     {"CHAN", 4},  {"T", 4},    {"BOX", 4},
                    {"BAR", 2},  {"H", 4},     {"Z", 4},     {"BOX1", 6},  {"CROSS", 4}, {"HEXA", 3}, {"HAT", 4},
                    {"T1", 4},   {"I1", 4},    {"CHAN1", 4}, {"CHAN2", 4}, {"T2", 4}};
    for (int row = 0; row < 19; ++row) {
        const BeamSectionType& t = BeamSectionTypeTable[row];
        ASSERT_NE(t.name, nullptr) << row;
        EXPECT_STREQ(t.name, expected[row].name);
        EXPECT_EQ(t.dimensions, expected[row].dimensions) << t.name;
    }
    EXPECT_EQ(BeamSectionTypeTable[19].name, nullptr);
    EXPECT_EQ(BeamSectionTypeTable[19].dimensions, 0);
    // Row 10 is BOX1 and row 0 is ROD.
    EXPECT_STREQ(BeamSectionTypeTable[10].diagramIcon, "bl_box1_dia.icon");
    EXPECT_STREQ(BeamSectionTypeTable[10].sectionIcon, "bl_box1_sec.icon");
    EXPECT_STREQ(BeamSectionTypeTable[0].diagramIcon, "bl_rod_dia.icon");
}
