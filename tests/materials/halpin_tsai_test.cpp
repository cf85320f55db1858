// Halpin-Tsai composites: the equations against their textbook values, the
// fraction checks, the suitability warnings, the stored factors kept on
// override, and the two-phase expansion.
#include "material_db_fixture.h"
#include "material_record_fixture.h"

#include "materials/hal/halpin_tsai.h"
#include "materials/util/comp/composite_synthesis.h"
#include "materials/util/comp/named_constituent.h"
#include "materials/util/stiffness_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Gives each test two isotropic constituents in the material database and a shortcut to the
// synthesis. Words 2 to 10 of a record hold E1 E2 E3, nu12 nu23 nu31, G12 G23 G31; for an
// isotropic material words 2 and 5 are enough here.
class HalpinTsaiTest : public MaterialChecksTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because make needs what it prepares.
        MaterialChecksTest::SetUp();
        glass_ = make("glass", 1, {{2, 72000.0f}, {5, 0.22f}, {16, 2.5f}, {23, 800.0f}, {24, 5e-6f}});
        epoxy_ = make("epoxy", 1, {{2, 3500.0f}, {5, 0.35f}, {16, 1.2f}, {23, 1200.0f}, {24, 6e-5f}});
        // Messages from making the constituents are dropped, so codes() lists only what a test
        // itself causes.
        prompts().clear();
    }
    // Runs the synthesis into r and returns its status. A fibre or matrix id of 0 stands for the
    // glass or epoxy of the fixture, and a null factors pointer sends the factors to a local array
    // that is then discarded.
    int32_t synth(int32_t code, float vf, float vm, TestRecord* r, int32_t theory = 1, int32_t override = 0,
                  float* factors = nullptr, int32_t fibre = 0, int32_t matrix = 0)
    {
        float own[9] = {};
        const float ratios[2] = {10.0f, 2.0f};
        return MatHalSynthCompositeProps(0, 3, fibre ? fibre : glass_, matrix ? matrix : epoxy_, code, theory,
                                         override, vf, vm, ratios, factors ? factors : own, r->data());
    }
    int32_t glass_ = 0, epoxy_ = 0;
};

TEST_F(HalpinTsaiTest, GlassInEpoxyFollowsTheTextbookEquations)
{
    TestRecord r;
    float xi[9] = {};
    ASSERT_EQ(synth(1, 0.6f, 0.4f, &r, 1, 0, xi), 0);
    // The fraction-dependent part of the factors: 40 * 0.6^10 = 0.2419. It gives 2.2419 for E2 (p
    // + 2) and 1.2419 for G12 (p + 1).
    const double p = 40.0 * std::pow(0.6, 10);
    EXPECT_NEAR(xi[1], 2.2419, 1e-4);
    expectNear(r[2], 0.6 * 72000.0 + 0.4 * 3500.0, 1e-6);
    // With Ef / Em = 20.571 and xi = 2.2419, eta = 19.571 / 22.813 = 0.8579, and E2 = 3500 * (1 +
    // 2.2419 * 0.8579 * 0.6) / (1 - 0.8579 * 0.6), about 15536.
    expectNear(r[3], 15535.7, 2e-5);
    expectNear(r[4], r[3], 1e-7);
    // nu12 follows the rule of mixtures: 0.6 * 0.22 + 0.4 * 0.35 = 0.272.
    expectNear(r[5], 0.272, 1e-6);
    expectNear(r[8], 4762.8, 5e-5);
    expectNear(r[10], r[8], 1e-7);
    // G23 with xi = 1 / (4 - 3 nu_m), nu23 from it.
    const double gf = 72000.0 / 2.44, gm = 3500.0 / 2.7, xi5 = 1.0 / (4.0 - 3.0 * 0.35);
    const double eta = (gf / gm - 1.0) / (gf / gm + xi5);
    const double g23 = gm * (1.0 + xi5 * eta * 0.6) / (1.0 - eta * 0.6);
    expectNear(r[9], g23, 1e-5);
    // nu23 is not mixed but derived from E = 2G(1 + nu) in the transverse plane. G23 is about 3553
    // here, so nu23 is about 15536 / 7106 - 1 = 1.19.
    expectNear(r[6], r[4] / (2.0 * g23) - 1.0, 1e-4);
    EXPECT_NEAR(xi[3], p + 1.0, 1e-5);
    EXPECT_EQ(r[37], 1.0f);
    expectNear(r[16], 0.6 * 2.5 + 0.4 * 1.2, 1e-6);
    // Word 23 is weighted by fraction times word 16, not by fraction alone: 1776 / 1.98 = 897,
    // where a plain volume average would give 960.
    expectNear(r[23], (0.4 * 1200.0 * 1.2 + 0.6 * 800.0 * 2.5) / (0.6 * 2.5 + 0.4 * 1.2), 1e-6);
    // The fibre is isotropic; the matrix suits. These equations give
    // nu23 above 1, a stiffness that is not positive definite.
    EXPECT_GT(r[6], 1.0f);
    // Both messages are notes: the status was 0 and the record is filled. The comparison also
    // fixes their order.
    EXPECT_EQ(codes(), (std::vector<int32_t>{kMsgHalIsotropicFibre, kMsgStiffnessUnusable}));
    EXPECT_EQ(r[38], 1.0f);
    EXPECT_NE(textOf(kMsgHalIsotropicFibre).find("glass"), std::string::npos);
    // The expansion lies between the phases' and closer to the stiff fibre's.
    EXPECT_GT(r[24], 5e-6f);
    // The upper bound is the volume average, 3e-6 + 2.4e-5 = 2.7e-5; the stiffer glass holds the
    // composite below it.
    EXPECT_LT(r[24], 0.6f * 5e-6f + 0.4f * 6e-5f);
}

TEST_F(HalpinTsaiTest, TheFractionsMustAddUpToOne)
{
    struct Case {
        float vf, vm;
        int32_t status;
        std::vector<int32_t> codes;
    };
    // A sum of 0.9 is reported but accepted, two zeros are refused with a message, and a sum of
    // 1.1 passes with no message.
    for (const Case& c : {Case{0.6f, 0.4f, 0, {}}, Case{0.6f, 0.3f, 0, {kMsgHalFractionsShort}},
                          Case{0.0f, 0.0f, 1, {kMsgHalNoFractions}}, Case{0.7f, 0.4f, 0, {}}}) {
        prompts().clear();
        EXPECT_EQ(MAT_HAL_CHECK_FRACTIONS(&c.vf, &c.vm), c.status) << c.vf << " " << c.vm;
        EXPECT_EQ(codes(), c.codes) << c.vf << " " << c.vm;
    }
    const float vf = 0.6f, vm = 0.3f;
    prompts().clear();
    MAT_HAL_CHECK_FRACTIONS(&vf, &vm);
    EXPECT_NE(textOf(kMsgHalFractionsShort).find("0.9"), std::string::npos) << textOf(kMsgHalFractionsShort);
    TestRecord r;
    prompts().clear();
    EXPECT_EQ(synth(1, 0.0f, 0.0f, &r), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgHalNoFractions});
    // The refusal comes before any result is written: word 2 is still unset.
    EXPECT_TRUE(r.isUnset(2));
}

TEST_F(HalpinTsaiTest, ANonZeroOverrideKeepsTheStoredFactors)
{
    // The second factor, 5, differs from the 2.2419 that would be computed for this fraction, so
    // E2 shows which one was used: about 21333 with the stored factor against 15536 with the
    // computed one.
    float stored[9] = {1.0f, 5.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    TestRecord r;
    ASSERT_EQ(synth(1, 0.6f, 0.4f, &r, 1, 1, stored), 0);
    EXPECT_EQ(stored[1], 5.0f);
    const double ratio = 72000.0 / 3500.0, eta = (ratio - 1.0) / (ratio + 5.0);
    expectNear(r[3], 3500.0 * (1.0 + 5.0 * eta * 0.6) / (1.0 - eta * 0.6), 1e-5);
}

TEST_F(HalpinTsaiTest, CodesOutsideOneToFiveAreRejected)
{
    TestRecord r;
    for (int32_t code : {0, 6})
        EXPECT_EQ(synth(code, 0.6f, 0.4f, &r), 1) << code;
    // A bad code is signalled by the status alone, unlike bad fractions, which also show a
    // message.
    EXPECT_TRUE(codes().empty());
}

TEST_F(HalpinTsaiTest, EqualParticleAndMatrixGiveTheirPropertiesBack)
{
    TestRecord r;
    // Phases of equal stiffness make eta = (1 - 1) / (1 + xi) = 0, so each Halpin-Tsai property
    // falls back to the matrix value whatever the fraction or factor.
    ASSERT_EQ(synth(5, 0.3f, 0.7f, &r, 1, 0, nullptr, epoxy_, epoxy_), 0);
    expectNear(r[2], 3500.0, 1e-6);
    expectNear(r[4], 3500.0, 1e-6);
    expectNear(r[8], 3500.0 / 2.7, 1e-6);
    expectNear(r[5], 0.35, 1e-5);
    // Equal compliances: the expansion is the volume average.
    expectNear(r[24], 6e-5, 1e-5);
    EXPECT_TRUE(codes().empty());
}

TEST_F(HalpinTsaiTest, TheFactorsOfEachCode)
{
    const float vf = 0.5f, ratios[2] = {10.0f, 4.0f}, nu = 0.35f;
    // At a fraction of one half this is 40 / 1024, about 0.039.
    const float p = 40.0f * std::pow(0.5f, 10);
    struct Case {
        int32_t code, theory;
        std::vector<float> xi;
    };
    // Fills the array before the call; where the table expects it back, the routine must leave
    // that slot alone. The expected factors are positive, so none can be mistaken for it.
    const float keep = -7.0f;
    for (const Case& c : {Case{1, 1, {1, p + 2, 1, p + 1, 1 / (4 - 3 * nu), keep}},
                          Case{1, 2, {1, p + 2, 1, p + 1, p + 2, keep}},
                          Case{1, 3, {1, p + 2, 1, p + 1, keep, keep}},
                          Case{2, 1, {20 + p, p + 2, 1, p + 1, 1 / (4 - 3 * nu), keep}},
                          Case{3, 1, {1, 20 + p, p + 2, 1, std::pow(10.0f, 1.73f) + p, p + 2}},
                          Case{4, 1, {20 + p, 8 + p, p + 2, 1, std::pow(7.0f, 1.73f) + p, p + 2}},
                          Case{5, 1, {p + 2, p + 1, keep, keep, keep, keep}}}) {
        std::vector<float> xi(9, keep);
        // The factors 20 and 8 are twice the ratios 10 and 4, and the 7 raised to 1.73 is their
        // mean. For code 1 the theory changes only the fifth factor.
        ASSERT_EQ(MAT_HAL_XI_FACTORS(&c.code, &vf, &c.theory, ratios, &nu, xi.data()), 0);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(xi[k], c.xi[k], 1e-5f * std::fabs(c.xi[k])) << c.code << " " << c.theory << " xi" << k + 1;
    }
}

TEST_F(HalpinTsaiTest, IsotropicConsistency)
{
    struct Case {
        float e, nu, g;
        int32_t inconsistent;
    };
    // E = 1000 and nu = 0.25 call for G = 1000 / 2.5 = 400. A G of 403 (0.75 % off) still passes
    // and 408 (2 % off) does not. With E = 0, the relation E = 2G(1 + nu) still holds if nu = -1
    // or G = 0.
    for (const Case& c : {Case{1000, 0.25f, 400, 0}, Case{1000, 0.25f, 408, 1}, Case{1000, 0.25f, 403, 0},
                          Case{0, 0.3f, 10, 1}, Case{0, -1.0f, 10, 0}, Case{0, 0.3f, 0, 0}}) {
        TestRecord r{{2, c.e}, {5, c.nu}, {8, c.g}};
        EXPECT_EQ(MAT_IS_ISOTROPIC_CONSISTENT(r.data()), c.inconsistent) << c.e << " " << c.nu << " " << c.g;
    }
    // With G unset there is nothing to contradict E and nu.
    TestRecord noG{{2, 1000.0f}, {5, 0.25f}};
    EXPECT_EQ(MAT_IS_ISOTROPIC_CONSISTENT(noG.data()), 0);
}

TEST_F(HalpinTsaiTest, TransverseIsotropyAboutAxisOne)
{
    // E1 E2 E3 nu12 nu23 nu31 G12 G23 G31
    const std::vector<float> fibre = {230000, 15000, 15000, 0.2f, 0.25f, 0.2f * 15000 / 230000, 9000, 6000, 9000};
    const auto check = [](std::vector<float> eng) {
        TestRecord r;
        for (int32_t k = 0; k < 9; ++k)
            r[2 + k] = eng[static_cast<size_t>(k)];
        return MAT_CHECK_TRANSVERSE_ISOTROPY(r.data());
    };
    EXPECT_EQ(check(fibre), 0);
    // Each change breaks one condition: E3 = E2, G31 = G12, G23 = E2 / (2(1 + nu23)) = 15000 / 2.5
    // = 6000, and nu31 = nu12 E3 / E1 = 0.013.
    for (auto [index, value] : {std::pair{2, 16000.0f}, std::pair{8, 7000.0f}, std::pair{7, 10000.0f},
                                std::pair{5, 0.02f}}) {
        std::vector<float> changed = fibre;
        changed[static_cast<size_t>(index)] = value;
        EXPECT_EQ(check(changed), 1) << index;
    }
}

TEST_F(HalpinTsaiTest, UnsuitableConstituentsAreWarnedAboutAndStillSynthesised)
{
    // E3 = 20000 against E2 = 15000 spoils the symmetry about axis 1, so this material suits
    // neither as a fibre nor as an isotropic matrix.
    const int32_t carbon = make("carbon", 2,
                                {{2, 230000.0f}, {3, 15000.0f}, {4, 20000.0f}, {5, 0.2f}, {6, 0.25f}, {7, 0.013f},
                                 {8, 9000.0f}, {9, 6000.0f}, {10, 9000.0f}});
    TestRecord r;
    prompts().clear();
    EXPECT_EQ(synth(2, 0.6f, 0.4f, &r, 1, 0, nullptr, carbon, carbon), 0);
    EXPECT_EQ(codes(), (std::vector<int32_t>{kMsgHalFibreNotTransverse, kMsgHalNotIsotropic}));
    EXPECT_FALSE(r.isUnset(3));
    prompts().clear();
    // Code 5 wants an isotropic first constituent too. The epoxy matrix suits, so the warning
    // appears once; only the first message is fixed, as others may follow it.
    EXPECT_EQ(synth(5, 0.6f, 0.4f, &r, 1, 0, nullptr, carbon), 0);
    ASSERT_FALSE(codes().empty());
    EXPECT_EQ(codes()[0], kMsgHalNotIsotropic);
    EXPECT_EQ(shownCount(kMsgHalNotIsotropic), 1);
}

TEST_F(HalpinTsaiTest, ConstituentNamesWithAndWithoutThePrefix)
{
    const int32_t code = 1;
    std::vector<float> record(120);
    char out[32];
    int32_t outLength = 0, allG1 = 1, noG1 = 1, allC10 = 1, noC10 = 1, ok = 1, field = 0;
    for (const std::string name : {"m:glass", "glass"}) {
        const int32_t length = static_cast<int32_t>(name.size());
        prompts().clear();
        // The length is passed separately and the name comes back blank-padded to 32 characters
        // with no terminator, which is why out is read with an explicit count.
        ASSERT_EQ(MAT_HAL_GET_FIBER(name.data(), &length, &code, record.data(), out, &outLength, &allG1, &noG1,
                                    &allC10, &noC10, &ok, &field),
                  0)
            << name;
        EXPECT_EQ(std::string(out, 32), padded("glass"));
        // The vector counts from 0, so this is word 2, the modulus.
        EXPECT_EQ(record[1], 72000.0f);
    }
    struct Case {
        std::string name;
        int32_t message;
        std::string shown;
    };
    // A bare prefix counts as a blank name. The blank message says which constituent is concerned,
    // the other one which name was looked for.
    for (const Case& c : {Case{"   ", kMsgConstituentBlank, "matrix"}, Case{"m:", kMsgConstituentBlank, "matrix"},
                          Case{"m:resin", kMsgConstituentMissing, "resin"}}) {
        const int32_t length = static_cast<int32_t>(c.name.size());
        prompts().clear();
        EXPECT_EQ(MAT_HAL_GET_MATRIX(c.name.data(), &length, record.data(), out, &outLength, &allG1, &noG1, &allC10,
                                     &noC10, &ok, &field),
                  1);
        EXPECT_EQ(codes(), std::vector<int32_t>{c.message});
        EXPECT_NE(textOf(c.message).find(c.shown), std::string::npos) << textOf(c.message);
    }
}

TEST_F(HalpinTsaiTest, EqualCompliancesGiveTheVolumeAverageExpansion)
{
    // The fibre comes first in each array: expansion holds two blocks of 6 and compliance two of
    // 36, where i * 7 steps along a diagonal. The expected average is 0.25 * 1 + 0.75 * 5 = 4.
    const float fractions[2] = {0.25f, 0.75f};
    float expansion[12], compliance[72] = {}, composite[36] = {}, out[6];
    for (int32_t i = 0; i < 6; ++i) {
        expansion[i] = 1.0f;
        expansion[6 + i] = 5.0f;
        compliance[i * 7] = compliance[36 + i * 7] = 1e-3f;
        composite[i * 7] = 1e-3f;
    }
    MAT_HAL_EXPANSION(fractions, expansion, compliance, composite, out);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 4.0f);
    // Stiffer fibre, a composite compliance between: the exact two-phase
    // result of the one-dimensional series model is the Voigt-weighted one.
    for (int32_t i = 0; i < 6; ++i)
        compliance[i * 7] = 1e-4f;
    for (int32_t i = 0; i < 6; ++i)
        composite[i * 7] = 1.0f / (0.25f * 1e4f + 0.75f * 1e3f);
    MAT_HAL_EXPANSION(fractions, expansion, compliance, composite, out);
    // (2500 + 3750) / 3250 = 1.923, well below the volume average of 4 because the stiff fibre
    // dominates.
    const double want = (0.25 * 1e4 * 1.0 + 0.75 * 1e3 * 5.0) / (0.25 * 1e4 + 0.75 * 1e3);
    expectNear(out[0], want, 1e-5);
}

} // namespace
