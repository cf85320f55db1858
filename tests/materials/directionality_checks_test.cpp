/*
 * Checks five routines that complete a material record for one directionality each: isotropic,
 * orthotropic, anisotropic and the two plane-stress forms. A test sets some property words, marks
 * others as given by fields, and passes the record to a check through run. The check writes
 * derived words back into the same record, reports the first missing word by kind and index, and
 * counts field-given words by group. Expected values come from closed formulas, or from a second
 * record completed in another way.
 */
#include "materials/util/directionality_checks.h"

#include "material_record_fixture.h"
#include "materials/util/elastic_constants.h"

#include <gtest/gtest.h>

namespace {

using CheckFn = int32_t (*)(float*, const int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*);

// One check's outputs.
struct Outcome {
    int32_t result = -1;
    // Kind tells the group of the first missing word and index its place in it, counted from 1.
    // The groups start at word 2 for kind 1, 54 for 2, 75 for 3, 24 for 4, 42 for 5 and 17 for 6,
    // so kind 4 with index 2 means word 25. Both are 0 when no word is reported missing.
    int32_t kind = -1, index = -1;
    int32_t stiffness = -1, thermal = -1, moisture = -1, conductivity = -1;
};

// The record is changed in place, so a test reads the derived words from r afterwards, and a
// second run on it starts from what the first one left.
Outcome run(CheckFn check, TestRecord& r)
{
    Outcome o;
    o.result = check(r.data(), r.fields.data(), &o.kind, &o.index, &o.stiffness, &o.thermal, &o.moisture,
                     &o.conductivity);
    return o;
}

// Steel by Hooke's law, E and nu given.
TestRecord steel()
{
    return TestRecord({{2, 200000.0f}, {5, 0.3f}});
}

// E1 181000, E2 = E3 10300, nu12 0.28, nu23 0.4, G12 = G31 7170, G23 3680.
TestRecord graphite()
{
    // Word 7 is nu31 = nu13 E3 / E1, with nu13 equal to nu12: 0.28 * 10300 / 181000 = 0.0159.
    return TestRecord({{2, 181000.0f}, {3, 10300.0f}, {4, 10300.0f}, {5, 0.28f}, {6, 0.4f}, {7, 0.0159f},
                       {8, 7170.0f}, {9, 3680.0f}, {10, 7170.0f}});
}

} // namespace

TEST(MatCheckIso, EAndNuCompleteEveryStiffnessForm)
{
    TestRecord r = steel();
    const Outcome o = run(MAT_CHECK_ISO_PROPS, r);
    EXPECT_EQ(o.result, kMatCheckComplete);
    EXPECT_EQ(o.kind, 0);
    // G = E / (2 (1 + nu)) = 200000 / 2.6.
    expectNear(r[8], 76923.08);
    EXPECT_EQ(r[3], 200000.0f);
    EXPECT_EQ(r[4], 200000.0f);
    EXPECT_EQ(r[6], 0.3f);
    EXPECT_EQ(r[7], 0.3f);
    EXPECT_EQ(r[9], r[8]);
    EXPECT_EQ(r[10], r[8]);
    // C11 = C22 = C33 = E (1 - nu) / ((1 + nu)(1 - 2 nu)), C12, C44 = G.
    for (int32_t w : {54, 57, 59})
        expectNear(r[w], 269230.8);
    for (int32_t w : {55, 56, 58})
        expectNear(r[w], 115384.6);
    for (int32_t w : {60, 63, 65})
        EXPECT_EQ(r[w], r[8]);
    // Words 54 to 59 hold the normal block by rows, 60 to 65 the shear block by rows and 66 to 74
    // the coupling terms. Outside the normal block, an isotropic material has non-zero terms just
    // on the shear diagonal.
    for (int32_t w : {61, 62, 64, 66, 70, 74})
        EXPECT_EQ(r[w], 0.0f) << w;
    // Plane stress: E / (1 - nu^2), nu E / (1 - nu^2), G.
    expectNear(r[75], 219780.2);
    expectNear(r[76], 65934.07);
    EXPECT_EQ(r[77], 0.0f);
    expectNear(r[78], 219780.2);
    EXPECT_EQ(r[79], 0.0f);
    expectNear(r[80], 76923.08);
}

TEST(MatCheckIso, AGivenShearModulusIsReplaced)
{
    TestRecord r = steel();
    // This disagrees with E and nu, which give 76923.08. The pair wins, and the result is still
    // complete.
    r[8] = 80000.0f;
    EXPECT_EQ(run(MAT_CHECK_ISO_PROPS, r).result, kMatCheckComplete);
    expectNear(r[8], 76923.08);
    expectNear(r[60], 76923.08);
}

TEST(MatCheckIso, OneConstantIsIncompleteAndBadPairsAreInvalid)
{
    struct Case {
        std::initializer_list<std::pair<int32_t, float>> words;
        int32_t result, kind, index;
    };
    const Case cases[] = {
        {{{14, 166666.7f}}, kMatCheckIncomplete, 1, 1},           // only K: "E"
        {{{2, 200000.0f}}, kMatCheckIncomplete, 1, 4},            // only E: "NU"
        {{{14, 1000.0f}, {15, 3000.0f}}, kMatCheckInvalid, 0, 0}, // 3K = lambda
        {{{2, 200000.0f}, {5, 0.5f}}, kMatCheckInvalid, 0, 0},    // incompressible
        {{{16, 7.8e-9f}}, kMatCheckNoStiffness, 0, 0},
    };
    for (const Case& c : cases) {
        TestRecord r(c.words);
        const Outcome o = run(MAT_CHECK_ISO_PROPS, r);
        EXPECT_EQ(o.result, c.result) << c.words.begin()->first;
        EXPECT_EQ(o.kind, c.kind) << c.words.begin()->first;
        // With kind 0 no word is named, so the index is not compared.
        if (c.kind != 0) {
            EXPECT_EQ(o.index, c.index) << c.words.begin()->first;
        }
    }
}

TEST(MatCheckIso, ScalarExpansionAndConductivityFillTheirTensors)
{
    TestRecord given = steel();
    given[24] = 1.2e-5f;
    given[17] = 50.0f;
    given.field(42);
    Outcome o = run(MAT_CHECK_ISO_PROPS, given);
    EXPECT_EQ(o.result, kMatCheckComplete);
    EXPECT_EQ(given[25], 1.2e-5f);
    EXPECT_EQ(given[26], 1.2e-5f);
    // Expansion stores its three direct terms first, in 24 to 26. Conductivity is packed by rows,
    // so its direct terms are 17, 20 and 22, and the ones between them are zero here.
    for (int32_t w : {27, 28, 29, 18, 19, 21})
        EXPECT_EQ(given[w], 0.0f) << w;
    EXPECT_EQ(given[20], 50.0f);
    EXPECT_EQ(given[22], 50.0f);
    // Moisture given only as a field: zero words, counted once.
    for (int32_t w = 42; w <= 47; ++w)
        EXPECT_EQ(given[w], 0.0f) << w;
    EXPECT_EQ(o.thermal, 0);
    EXPECT_EQ(o.moisture, 1);
    EXPECT_EQ(o.conductivity, 0);

    // With no expansion or conductivity given at all, the tensors are filled with zeros and not
    // reported as missing.
    TestRecord none = steel();
    o = run(MAT_CHECK_ISO_PROPS, none);
    for (int32_t w = 24; w <= 29; ++w)
        EXPECT_EQ(none[w], 0.0f) << "unset, not left undefined: " << w;
    for (int32_t w = 17; w <= 22; ++w)
        EXPECT_EQ(none[w], 0.0f) << w;
}

TEST(MatCheckIso, FieldGivenStiffnessIsCountedAndNotCompleted)
{
    TestRecord r({{5, 0.3f}});
    r.field(2);
    const Outcome o = run(MAT_CHECK_ISO_PROPS, r);
    EXPECT_EQ(o.stiffness, 1);
    EXPECT_EQ(o.kind, 0);
    // The field counts as given, so no word is named as missing. There is still no number for E to
    // compute with, hence invalid and not incomplete.
    EXPECT_EQ(o.result, kMatCheckInvalid);
}

TEST(MatCheckOrtho, NineConstantsGiveTheStiffnessAndPlaneStressTerms)
{
    TestRecord r = graphite();
    const Outcome o = run(MAT_CHECK_ORTHO_PROPS, r);
    EXPECT_EQ(o.result, kMatCheckComplete);
    float want[21];
    int32_t flag = 0;
    // A fresh record, since the check has already written into r. Its array counts from 0, so w[1]
    // is word 2, the first of the nine constants.
    const TestRecord g = graphite();
    MAT_ORTHO_STIFFNESS(&g.w[1], want, &flag);
    for (int k = 0; k < 21; ++k)
        EXPECT_EQ(r[54 + k], want[k]) << k;
    // Plane stress of the 3D stiffness is the lamina's reduced stiffness.
    expectNear(r[75], 181811.0, 1e-4);
    expectNear(r[76], 2896.9, 1e-4);
    expectNear(r[78], 10346.2, 1e-4);
    EXPECT_EQ(r[80], 7170.0f);
}

TEST(MatCheckOrtho, Nu13StandsInForNu31)
{
    // Both given: the stiffness uses nu31 = nu13 E3 / E1; word 7 keeps its value.
    TestRecord both = graphite();
    // Far from the 0.0159 that nu13 gives, so any use of this word would show in the stiffness.
    both[7] = 0.9f;
    both[13] = 0.28f;
    EXPECT_EQ(run(MAT_CHECK_ORTHO_PROPS, both).result, kMatCheckComplete);
    EXPECT_EQ(both[7], 0.9f);
    TestRecord ref = graphite();
    ref[7] = static_cast<float>(0.28 * 10300.0 / 181000.0);
    run(MAT_CHECK_ORTHO_PROPS, ref);
    // Covers the 21 stiffness terms and the six plane-stress terms.
    for (int32_t w = 54; w <= 80; ++w)
        EXPECT_EQ(both[w], ref[w]) << w;

    // Only nu13: complete, and word 7 stays missing.
    TestRecord only = graphite();
    only.unset(7);
    only[13] = 0.28f;
    const Outcome o = run(MAT_CHECK_ORTHO_PROPS, only);
    EXPECT_EQ(o.result, kMatCheckComplete);
    EXPECT_EQ(o.kind, 0);
    EXPECT_TRUE(only.isUnset(7));
    EXPECT_EQ(only[54], ref[54]);
}

TEST(MatCheckOrtho, TheFirstMissingConstantIsNamed)
{
    struct Case {
        std::vector<int32_t> missing;
        // With nu13 present there are ten constants for nine places. Without word 3 nine are still
        // left, so a bare count would take the set for complete.
        bool nu13;
        int32_t kind, index;
    };
    const Case cases[] = {
        {{7, 9}, true, 1, 8},  // nu31 stood in for by nu13: G23 is the one
        {{7, 9}, false, 1, 6}, // otherwise nu31 itself
        {{3}, true, 1, 2},     // nine of ten with both Poisson words: E22
        {{2, 3}, false, 1, 1},
        {{25}, false, 4, 2},   // expansion group with two of three
        {{3, 25}, false, 1, 2}, // the stiffness comes first
        {{20}, false, 6, 4},
    };
    for (const Case& c : cases) {
        TestRecord r = graphite();
        // Expansion and conductivity are filled completely, so the words removed below are the
        // only gaps.
        r[24] = 1e-6f;
        r[25] = 3e-5f;
        r[26] = 3e-5f;
        r[17] = 5.0f;
        r[20] = 0.5f;
        r[22] = 0.5f;
        if (c.nu13)
            r[13] = 0.28f;
        for (int32_t w : c.missing)
            r.unset(w);
        const Outcome o = run(MAT_CHECK_ORTHO_PROPS, r);
        EXPECT_EQ(o.result, kMatCheckIncomplete) << testing::PrintToString(c.missing);
        EXPECT_EQ(o.kind, c.kind) << testing::PrintToString(c.missing);
        EXPECT_EQ(o.index, c.index) << testing::PrintToString(c.missing);
    }
}

TEST(MatCheckOrtho, UnusableConstantsStillGiveWhatTheyCan)
{
    // E1 = 0 with nu13 given: no division, result 3.
    TestRecord zero = graphite();
    zero[2] = 0.0f;
    // Turning nu13 into nu31 divides by E1, so this has to be caught before the conversion.
    zero[13] = 0.28f;
    EXPECT_EQ(run(MAT_CHECK_ORTHO_PROPS, zero).result, kMatCheckInvalid);
    TestRecord plain = graphite();
    plain[2] = 0.0f;
    EXPECT_EQ(run(MAT_CHECK_ORTHO_PROPS, plain).result, kMatCheckInvalid);

    // Incomplete (G23 missing): the in-plane constants still give Q, and a
    // given nu13 becomes nu31.
    TestRecord partial = graphite();
    partial.unset(9);
    partial[13] = 0.28f;
    const Outcome o = run(MAT_CHECK_ORTHO_PROPS, partial);
    EXPECT_EQ(o.result, kMatCheckIncomplete);
    EXPECT_EQ(o.index, 8);
    // Unlike in a complete set, where word 7 is left alone, the converted value is stored here:
    // about 0.01593.
    expectNear(partial[7], 0.28 * 10300.0 / 181000.0);
    expectNear(partial[75], 181811.0, 1e-5);
    expectNear(partial[78], 10346.2, 1e-5);

    // Word 16 belongs to no stiffness group, so there is nothing to call incomplete.
    TestRecord nothing({{16, 1.5e-9f}});
    EXPECT_EQ(run(MAT_CHECK_ORTHO_PROPS, nothing).result, kMatCheckNoStiffness);
}

TEST(MatCheckOrtho, CompleteTensorsDropTheirShearTerms)
{
    TestRecord r = graphite();
    r[24] = 1e-6f;
    r[25] = 3e-5f;
    // A field counts as the third direct term: the expansion is complete, its shear terms become
    // 0, and the thermal count is 1.
    r.field(26);
    r[17] = 5.0f;
    r[20] = 0.5f;
    r[22] = 0.5f;
    r[42] = 0.1f;
    const Outcome o = run(MAT_CHECK_ORTHO_PROPS, r);
    EXPECT_EQ(o.kind, 5) << "moisture with one of three";
    EXPECT_EQ(o.index, 2);
    EXPECT_EQ(o.thermal, 1);
    for (int32_t w : {27, 28, 29, 18, 19, 21})
        EXPECT_EQ(r[w], 0.0f) << w;
    // Moisture has just one of its three direct terms, so the group is left as it was and its
    // shear words stay unset.
    EXPECT_TRUE(r.isUnset(45));
}

TEST(MatCheckAniso, AFullStiffnessGivesEngineeringConstants)
{
    TestRecord r;
    // The stiffness of the steel used above, so the constants must come back as E 200000, nu 0.3
    // and G 76923.08.
    const float packed[21] = {269230.8f, 115384.6f, 115384.6f, 269230.8f, 115384.6f, 269230.8f, 76923.08f, 0, 0,
                              76923.08f, 0, 76923.08f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 21; ++k)
        r[54 + k] = packed[k];
    const Outcome o = run(MAT_CHECK_ANISO_PROPS, r);
    EXPECT_EQ(o.result, kMatCheckComplete);
    const double want[9] = {200000, 200000, 200000, 0.3, 0.3, 0.3, 76923.08, 76923.08, 76923.08};
    for (int k = 0; k < 9; ++k)
        expectNear(r[2 + k], want[k], 1e-5);
    expectNear(r[75], 219780.2, 1e-5);
    expectNear(r[80], 76923.08, 1e-5);

    // Missing terms count as 0 but the group is incomplete.
    TestRecord some = r;
    some.unset(70);
    const Outcome s = run(MAT_CHECK_ANISO_PROPS, some);
    EXPECT_EQ(s.result, kMatCheckIncomplete);
    EXPECT_EQ(s.kind, 2);
    // Word 70 is the 17th term counted from 54.
    EXPECT_EQ(s.index, 17);
}

TEST(MatCheckAniso, SingularOrUnreducibleStiffnessIsInvalid)
{
    TestRecord r;
    for (int32_t w = 54; w <= 74; ++w)
        r[w] = 0.0f;
    r[54] = 1000.0f;
    r[57] = 1000.0f; // C33 = 0
    const Outcome o = run(MAT_CHECK_ANISO_PROPS, r);
    // Plane stress subtracts Ci3 Cj3 / C33, which has no value for C33 = 0. Neither the
    // engineering constants nor the plane-stress terms are written.
    EXPECT_EQ(o.result, kMatCheckInvalid);
    for (int32_t w : {2, 10, 75, 80})
        EXPECT_TRUE(r.isUnset(w)) << w;

    // C33 given but the shear block singular.
    r[59] = 1000.0f;
    // The reduction now works and gives 1000 - 0 / 1000 = 1000 for word 75. The zero shear block
    // still has no inverse, so the result stays invalid.
    EXPECT_EQ(run(MAT_CHECK_ANISO_PROPS, r).result, kMatCheckInvalid);
    EXPECT_EQ(r[75], 1000.0f) << "the plane-stress terms are still kept";
}

TEST(MatCheck2DOrtho, ALaminaGetsItsReducedStiffness)
{
    TestRecord r({{2, 181000.0f}, {3, 10300.0f}, {5, 0.28f}, {8, 7170.0f}});
    const Outcome o = run(MAT_CHECK_2D_ORTHO_PROPS, r);
    EXPECT_EQ(o.result, kMatCheckComplete);
    // Q11 = E1 / (1 - nu12 nu21) with nu21 = 0.28 * 10300 / 181000 = 0.01593, so 181000 / 0.99554.
    // Q22 divides E2 by the same number, and Q12 is 0.28 Q22.
    expectNear(r[75], 181811.0, 1e-5);
    expectNear(r[76], 2896.9, 1e-5);
    EXPECT_EQ(r[77], 0.0f);
    expectNear(r[78], 10346.2, 1e-5);
    EXPECT_EQ(r[79], 0.0f);
    EXPECT_EQ(r[80], 7170.0f);

    TestRecord zero({{2, 0.0f}, {3, 10300.0f}, {5, 0.28f}, {8, 7170.0f}});
    EXPECT_EQ(run(MAT_CHECK_2D_ORTHO_PROPS, zero).result, kMatCheckInvalid);
    // The shear term is G12 itself and needs no division by E1, so it survives while the others
    // become 0.
    EXPECT_EQ(zero[80], 7170.0f);
    EXPECT_EQ(zero[75], 0.0f);

    // Both the stiffness and the expansion have gaps here. The stiffness is reported first, as
    // word 3.
    TestRecord part({{2, 181000.0f}, {5, 0.28f}, {8, 7170.0f}, {24, 1e-6f}});
    const Outcome p = run(MAT_CHECK_2D_ORTHO_PROPS, part);
    EXPECT_EQ(p.result, kMatCheckIncomplete);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.index, 2);
}

TEST(MatCheck2DAniso, PlaneStressTermsGiveInPlaneConstants)
{
    TestRecord r({{75, 181811.0f}, {76, 2896.9f}, {77, 0.0f}, {78, 10346.2f}, {79, 0.0f}, {80, 7170.0f}});
    EXPECT_EQ(run(MAT_CHECK_2D_ANISO_PROPS, r).result, kMatCheckComplete);
    // E1 = Q11 - Q12^2 / Q22 = 181811 - 811 and nu12 = Q12 / Q22 = 0.28. The constants that
    // involve the third direction can't be found from plane stress and are set to 0.
    const double want[9] = {181000, 10300, 0, 0.28, 0, 0, 7170, 0, 0};
    for (int k = 0; k < 9; ++k)
        expectNear(r[2 + k], want[k], 2e-5);

    // Q22 = 0 would be a divisor for E1 and nu12, so the in-plane constants become 0 and just the
    // shear modulus is kept.
    TestRecord q22({{75, 181811.0f}, {76, 2896.9f}, {77, 0.0f}, {78, 0.0f}, {79, 0.0f}, {80, 7170.0f}});
    EXPECT_EQ(run(MAT_CHECK_2D_ANISO_PROPS, q22).result, kMatCheckInvalid);
    EXPECT_EQ(q22[2], 0.0f);
    EXPECT_EQ(q22[3], 0.0f);
    EXPECT_EQ(q22[5], 0.0f);
    EXPECT_EQ(q22[8], 7170.0f);

    TestRecord part({{75, 1.0f}, {76, 1.0f}, {78, 1.0f}, {80, 1.0f}, {24, 1.0f}, {25, 1.0f}});
    // Word 77 counts as given through its field, so the first gap is word 79, the fifth from 75.
    part.field(77);
    const Outcome o = run(MAT_CHECK_2D_ANISO_PROPS, part);
    EXPECT_EQ(o.result, kMatCheckIncomplete);
    EXPECT_EQ(o.kind, 3);
    EXPECT_EQ(o.index, 5);
    EXPECT_EQ(o.stiffness, 1);
}
