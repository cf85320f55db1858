/*
 * Checks how coupling words decide the class of a property record: 2 or 3 from the 3D classifier,
 * 4 or 5 from the 2D one, the higher number meaning that coupling counts. A test fills a
 * TestRecord, hands its storage to the function and compares the result. The classifiers also
 * write to that storage, so after a 2 or 4 the tests look for words that have become unset.
 */
#include "materials/util/material_classify.h"

#include "material_record_fixture.h"

#include <gtest/gtest.h>

namespace {

// With 1 the coupling terms decide the class; with 0 even an empty record comes out as 3 or 5.
const int32_t kAllow = 1;

} // namespace

TEST(MatClassify3D, CouplingTermsAgainstAnUnsetMainBlockCountWhenNonZero)
{
    TestRecord zero({{61, 0.0f}});
    EXPECT_EQ(MAT_CLASSIFY_3D(zero.data(), &kAllow), 2);
    for (int32_t w : {61, 62, 64, 66, 70, 74, 27, 28, 29, 45, 46, 47, 18, 19, 21})
        EXPECT_TRUE(zero.isUnset(w)) << w;

    // With no main term set there is no scale to call 1e-30 small against, so it counts.
    TestRecord tiny({{61, 1e-30f}});
    EXPECT_EQ(MAT_CLASSIFY_3D(tiny.data(), &kAllow), 3);
    EXPECT_EQ(tiny[61], 1e-30f) << "an anisotropic record is left as it was";

    const int32_t refuse = 0;
    TestRecord plain;
    EXPECT_EQ(MAT_CLASSIFY_3D(plain.data(), &refuse), 3);
}

TEST(MatClassify3D, EachGroupIsMeasuredAgainstItsOwnLargestTerm)
{
    struct Case {
        int32_t mainWord;
        float main;
        int32_t couplingWord;
        float coupling;
        int32_t result;
    };
    // The ratio to the main term decides, with the limit at 1e-6: 0.05 / 1e5 = 5e-7 gives 2, 0.2 /
    // 1e5 = 2e-6 gives 3.
    const Case cases[] = {
        {54, 1e5f, 66, 0.05f, 2},   // stiffness: below 1e-6 of C11
        {54, 1e5f, 66, -0.2f, 3},   // above, by magnitude
        {65, 1e5f, 62, 0.2f, 3},    // C66 is a main term, C46 a coupling one
        {24, 1e-5f, 27, 1e-12f, 2}, // thermal expansion
        {25, 1e-5f, 29, 1e-10f, 3},
        {43, 1e-3f, 46, 1e-8f, 3},  // moisture expansion
        {20, 50.0f, 19, 1e-5f, 2},  // conductivity
        {22, 50.0f, 21, 1e-3f, 3},
        {75, 1e5f, 77, 1.0f, 3},    // in-plane coupling
        {80, 1e5f, 79, 0.01f, 2},
        {81, 1e5f, 95, 1.0f, 3},    // membrane-bending coupling
    };
    for (const Case& c : cases) {
        TestRecord r({{c.mainWord, c.main}, {c.couplingWord, c.coupling}});
        EXPECT_EQ(MAT_CLASSIFY_3D(r.data(), &kAllow), c.result) << c.mainWord << " " << c.couplingWord;
    }
}

TEST(MatCrossTerms, MembraneBendingCouplingAgainstTheSmallerBlock)
{
    TestRecord none({{95, 1e-30f}});
    EXPECT_EQ(MAT_CROSS_TERMS_PRESENT(none.data()), 1);
    TestRecord zero({{95, 0.0f}});
    EXPECT_EQ(MAT_CROSS_TERMS_PRESENT(zero.data()), 0);

    // Membrane 100, bending 10: the base is 10.
    struct Case {
        float coupling;
        bool withBending;
        int32_t result;
    };
    // With bending the limit is 10 * 1e-6 = 1e-5, which 2e-5 exceeds and 5e-6 does not. Without it
    // the limit is 100 * 1e-6 = 1e-4: an unset block is passed over, not taken as a base of zero.
    for (const Case c : {Case{2e-5f, true, 1}, Case{5e-6f, true, 0}, Case{5e-6f, false, 0}, Case{2e-4f, false, 1}}) {
        TestRecord r({{81, 100.0f}, {84, -60.0f}, {98, c.coupling}});
        if (c.withBending)
            r[90] = 10.0f;
        EXPECT_EQ(MAT_CROSS_TERMS_PRESENT(r.data()), c.result) << c.coupling << " " << c.withBending;
    }
}

TEST(MatClassify2D, InPlaneRecordsDropTheirOutOfPlaneWords)
{
    // The coupling words 77 and 27 are zero, so the result is 4. Words 54, 26 and 22 are nonzero
    // and must still be dropped, without affecting the class.
    TestRecord r({{75, 181811.0f}, {76, 2896.9f}, {77, 0.0f}, {78, 10346.2f}, {80, 7170.0f}, {24, 1e-6f},
                  {25, 3e-5f}, {27, 0.0f}, {54, 5.0f}, {26, 2e-5f}, {22, 1.0f}});
    EXPECT_EQ(MAT_CLASSIFY_2D(r.data(), &kAllow), 4);
    for (int32_t w : {54, 60, 74, 77, 79, 26, 27, 28, 29, 44, 45, 46, 47, 18, 19, 21, 22})
        EXPECT_TRUE(r.isUnset(w)) << w;
    EXPECT_EQ(r[75], 181811.0f);
    EXPECT_EQ(r[24], 1e-6f);

    struct Case {
        std::initializer_list<std::pair<int32_t, float>> words;
        int32_t result;
    };
    const Case cases[] = {
        {{{27, 1e-20f}}, 5},                 // shear expansion with no normal one
        {{{24, 1e-5f}, {27, 1e-12f}}, 4},
        {{{25, 1e-5f}, {27, 1e-10f}}, 5},
        {{{42, 1e-3f}, {45, 1e-8f}}, 5},
        {{{17, 2.0f}, {18, 1e-7f}}, 4},
        {{{18, 1.0f}}, 5},
        {{{78, 1e4f}, {79, 0.5f}}, 5},
        {{{93, 1.0f}}, 5},
    };
    for (const Case& c : cases) {
        TestRecord t(c.words);
        EXPECT_EQ(MAT_CLASSIFY_2D(t.data(), &kAllow), c.result) << c.words.begin()->first;
    }
    const int32_t refuse = 0;
    TestRecord plain;
    EXPECT_EQ(MAT_CLASSIFY_2D(plain.data(), &refuse), 5);
}
