// Rule-of-mixtures composites: the Voigt average of rotated components,
// the density words, the fetch of the components and its failures.
#include "material_db_fixture.h"
#include "material_record_fixture.h"

#include "materials/mix/mixture_synthesis.h"
#include "materials/util/comp/composite_synthesis.h"
#include "materials/util/comp/named_constituent.h"
#include "materials/util/stiffness_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the mixture code against a test database in two ways: mix() goes through the driver, while
// some tests call the fetch and the computation themselves to see the record before the driver's
// later steps. The fetch must come first, because it fills the records, the map and the flags that
// the computation takes.
class MixtureTest : public MaterialChecksTest {
protected:
    // A graphite/epoxy orthotropic material (nine constants).
    int32_t graphite(const char* name = "graphite")
    {
        // Axes 2 and 3 are alike: the moduli are equal, word 9 is 10300 / (2 * 1.4) = 3678.6, and
        // word 7 is 0.28 * 10300 / 181000 = 0.0159337.
        return make(name, 2,
                    {{2, 181000.0f}, {3, 10300.0f}, {4, 10300.0f}, {5, 0.28f}, {6, 0.4f}, {7, 0.0159337f},
                     {8, 7170.0f}, {9, 3678.6f}, {10, 7170.0f}});
    }
    // The driver's record for components of the given ids, fractions and
    // first angles; status in st.
    TestRecord mix(const std::vector<int32_t>& ids, const std::vector<float>& fractions,
                   const std::vector<float>& alphas, int32_t* st = nullptr)
    {
        // Repeated ids are listed once, in order of first appearance, because the driver takes the
        // materials to fetch separately from the components that use them.
        std::vector<int32_t> distinct;
        for (int32_t id : ids)
            if (std::find(distinct.begin(), distinct.end(), id) == distinct.end())
                distinct.push_back(id);
        std::vector<float> angles;
        // The driver reads three angles per component; the second and third stay zero, so
        // components turn about axis 3 alone.
        for (float a : alphas)
            angles.insert(angles.end(), {a, 0.0f, 0.0f});
        TestRecord r;
        const int32_t status = MatMixSynthCompositeProps(0, 2, ids.data(), static_cast<int32_t>(ids.size()),
                                                         distinct.data(), static_cast<int32_t>(distinct.size()),
                                                         fractions.data(), angles.data(), r.data());
        // A caller that passes no st expects success, so a failure is reported here.
        if (st)
            *st = status;
        else
            EXPECT_EQ(status, 0);
        return r;
    }
};

TEST_F(MixtureTest, TwoIsotropicPhasesOfEqualPoissonRatioAverageTheirModulus)
{
    const int32_t a = make("steel", 1, {{2, 200000.0f}, {5, 0.3f}, {16, 2.0f}, {23, 500.0f}, {24, 1e-5f}});
    const int32_t b = make("soft", 1, {{2, 100000.0f}, {5, 0.3f}, {16, 1.0f}, {23, 800.0f}, {24, 3e-5f}});
    // With equal Poisson ratios the two stiffnesses are multiples of one matrix, so their average
    // is again isotropic with E = 150000 and G = 150000 / 2.6 = 57692.3.
    TestRecord r = mix({a, b}, {0.5f, 0.5f}, {0.0f, 0.0f});
    expectNear(r[2], 150000.0, 1e-6);
    expectNear(r[3], 150000.0, 1e-6);
    expectNear(r[5], 0.3, 1e-5);
    expectNear(r[8], 57692.3, 1e-6);
    EXPECT_EQ(r[40], 2.0f);
    expectNear(r[16], 1.5, 1e-6);
    // Specific heat is weighted by mass, not volume: (500 + 400) / 1.5 = 600, where a plain
    // average would give 650.
    expectNear(r[23], (0.5 * 2.0 * 500.0 + 0.5 * 1.0 * 800.0) / 1.5, 1e-6);
    // Stiffness-weighted expansion: (E_a alpha_a + E_b alpha_b) / (E_a + E_b).
    expectNear(r[24], (2.0 * 1e-5 + 1.0 * 3e-5) / 3.0, 1e-5);
    // Isotropic: classified orthotropic, the coupling words unset.
    EXPECT_TRUE(r.isUnset(66));
    EXPECT_TRUE(codes().empty());
}

TEST_F(MixtureTest, OppositeAnglesCancelTheInPlaneCoupling)
{
    const int32_t g = graphite();
    std::vector<float> records(120);
    // The fetch is told of one component and fills the first map entry; the second is preset to 1
    // so that both components below use the same record.
    int32_t map[2] = {1, 1}, n = 1, m = 2, group1 = 0, ok = 0, field = 0;
    ASSERT_EQ(MAT_MIX_GET_CONSTITUENTS(&g, &n, &g, &n, records.data(), map, &group1, &ok, &field), 0);
    EXPECT_EQ(ok, 1);
    const float fractions[2] = {0.5f, 0.5f};
    const float balanced[6] = {45, 0, 0, -45, 0, 0}, single[6] = {45, 0, 0, 45, 0, 0};
    TestRecord both, one;
    // Called directly, the computation leaves the coupling words in place, so their size can be
    // measured even where they nearly cancel.
    ASSERT_EQ(MAT_MIX_COMPUTE(map, fractions, balanced, &m, records.data(), &group1, &ok, &field, both.data()), 0);
    ASSERT_EQ(MAT_MIX_COMPUTE(map, fractions, single, &m, records.data(), &group1, &ok, &field, one.data()), 0);
    // C14 and C24 in the packed order are words 66 and 69.
    EXPECT_GT(std::fabs(one[66]), 1e-2 * one[54]);
    EXPECT_GT(std::fabs(one[69]), 1e-2 * one[54]);
    EXPECT_LT(std::fabs(both[66]), 1e-5 * both[54]);
    EXPECT_LT(std::fabs(both[69]), 1e-5 * both[54]);
    // Symmetric in the plane: E1 = E2 at +-45.
    expectNear(both[2], both[3], 1e-4);

    // Through the driver the balanced pair comes out orthotropic.
    EXPECT_TRUE(mix({g, g}, {0.5f, 0.5f}, {45.0f, -45.0f}).isUnset(66));
    // A single turned component has nothing to cancel its coupling, so word 66 survives the
    // driver. This shows that the word is not simply dropped each time.
    EXPECT_FALSE(mix({g}, {1.0f}, {45.0f}).isUnset(66));
}

TEST_F(MixtureTest, ADensityOfZeroLeavesDensityAndSpecificHeatZero)
{
    const int32_t a = make("steel", 1, {{2, 200000.0f}, {5, 0.3f}, {16, 2.0f}, {23, 500.0f}});
    // This one has no density. The result is zero for both words, not the 1.0 that averaging with
    // a zero would give for density, and the other properties are still computed.
    const int32_t b = make("light", 1, {{2, 100000.0f}, {5, 0.3f}, {23, 800.0f}});
    TestRecord r = mix({a, b}, {0.5f, 0.5f}, {0.0f, 0.0f});
    EXPECT_EQ(r[16], 0.0f);
    EXPECT_EQ(r[23], 0.0f);
    expectNear(r[2], 150000.0, 1e-6);
}

TEST_F(MixtureTest, FractionsAreUsedAsGiven)
{
    const int32_t a = make("steel", 1, {{2, 200000.0f}, {5, 0.3f}});
    // The fractions add up to 0.5 and are not scaled to 1, so E is 0.5 * 200000 = 100000. The 30
    // degree angle has no effect on an isotropic material.
    expectNear(mix({a, a}, {0.25f, 0.25f}, {0.0f, 30.0f})[2], 100000.0, 1e-5);
}

TEST_F(MixtureTest, ConstituentsWithoutValuesDefineOnlyWordsOneAndForty)
{
    const int32_t a = make("steel", 1, {{1, 7.0f}, {2, 200000.0f}, {5, 0.3f}});
    // One component without values is enough to leave the result undefined, even though the steel
    // has a modulus. The driver still reports success, which mix() checks.
    const int32_t empty = make("empty", 1, {});
    TestRecord r = mix({a, empty}, {0.5f, 0.5f}, {0.0f, 0.0f});
    for (int32_t w = 1; w <= 120; ++w)
        EXPECT_EQ(r.isUnset(w), w != 1 && w != 40) << w;
    EXPECT_EQ(r[1], 7.0f);
}

TEST_F(MixtureTest, AStiffnessThatCannotBeInvertedIsSaidWhenAModelCallsForIt)
{
    // With a density alone there is no stiffness to average, so the averaged matrix cannot be
    // inverted.
    const int32_t a = make("plain", 1, {{16, 2.0f}});
    std::vector<float> records(120);
    int32_t map[1] = {1}, n = 1, group1 = 0, ok = 0, field = 0;
    ASSERT_EQ(MAT_MIX_GET_CONSTITUENTS(&a, &n, &a, &n, records.data(), map, &group1, &ok, &field), 0);
    const float fraction = 1.0f, angles[3] = {};
    // Passed in place of the group1 that the fetch returned, to make the computation treat the
    // stiffness as needed.
    const int32_t one = 1;
    TestRecord r;
    // Leaves just the messages of the computation for the comparison below.
    prompts().clear();
    ASSERT_EQ(MAT_MIX_COMPUTE(map, &fraction, angles, &n, records.data(), &one, &ok, &field, r.data()), 0);
    // The failure is a message, not an error status: the call returns 0, the elastic and expansion
    // words are unset, and the density is still delivered.
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgStiffnessUnusable});
    EXPECT_EQ(r[38], 1.0f);
    EXPECT_TRUE(r.isUnset(2));
    EXPECT_TRUE(r.isUnset(24));
    EXPECT_EQ(r[16], 2.0f);
}

TEST_F(MixtureTest, TheFetchFailsOnA2DOrMissingConstituent)
{
    // Directionality 4 marks a 2D material, which has no full 3D stiffness to rotate and average.
    // The message must name the material at fault, not the valid steel beside it.
    const int32_t lamina = make("lamina", 4, {{2, 181000.0f}, {3, 10300.0f}, {5, 0.28f}, {8, 7170.0f}});
    const int32_t steel = make("steel", 1, {{2, 200000.0f}, {5, 0.3f}});
    int32_t st = 0;
    mix({steel, lamina}, {0.5f, 0.5f}, {0, 0}, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgMix2DConstituent});
    EXPECT_NE(textOf(kMsgMix2DConstituent).find("lamina"), std::string::npos) << textOf(kMsgMix2DConstituent);
    // Codes accumulate until cleared; without this the next comparison would also see the 2D
    // message.
    prompts().clear();
    mix({steel, 999}, {0.5f, 0.5f}, {0, 0}, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgConstituentMissing});
    // No components, no distinct materials, another kind.
    const float f = 1.0f, o[3] = {};
    // From here on each call changes one argument of an otherwise usable set: the component count,
    // the distinct count, then the kind, 3 instead of 2.
    TestRecord r;
    EXPECT_EQ(MatMixSynthCompositeProps(0, 2, &steel, 0, &steel, 1, &f, o, r.data()), 1);
    EXPECT_EQ(MatMixSynthCompositeProps(0, 2, &steel, 1, &steel, 0, &f, o, r.data()), 1);
    EXPECT_EQ(MatMixSynthCompositeProps(0, 3, &steel, 1, &steel, 1, &f, o, r.data()), 1);
}

TEST_F(MixtureTest, ByNameTheComponentsMapOntoTheDistinctRecords)
{
    make("steel", 1, {{2, 200000.0f}, {5, 0.3f}});
    make("soft", 1, {{2, 100000.0f}, {5, 0.3f}});
    // Names are packed end to end in fields of 32 characters. The two lists differ in order on
    // purpose, so a map that merely counted up would be caught.
    const std::string read = padded("soft") + padded("steel");
    const std::string components = padded("steel") + padded("soft") + padded("steel");
    const int32_t width = 32, n = 2, m = 3;
    std::vector<float> records(240);
    int32_t map[3] = {}, group1 = 0, ok = 0, field = 0;
    ASSERT_EQ(MAT_MIX_GET_CONSTITUENTS_BY_NAME(read.data(), &width, &n, components.data(), &width, &m,
                                               records.data(), map, &group1, &ok, &field),
              0);
    // Map entries count from 1 and point into the list of materials read: steel is second there,
    // so the components steel, soft, steel give 2, 1, 2.
    EXPECT_EQ(map[0], 2);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(map[2], 2);
    EXPECT_EQ(records[1], 100000.0f);
    // Records follow each other at 120 words, so word 2 of the second record is at index 120 + 2 -
    // 1 = 121.
    EXPECT_EQ(records[121], 200000.0f);

    // The unknown name stands second, so the fetch has to get past a valid material before it
    // fails.
    const std::string missing = padded("steel") + padded("nothing");
    EXPECT_EQ(MAT_MIX_GET_CONSTITUENTS_BY_NAME(missing.data(), &width, &n, components.data(), &width, &m,
                                               records.data(), map, &group1, &ok, &field),
              1);
    EXPECT_NE(textOf(kMsgConstituentMissing).find("nothing"), std::string::npos);
    // An empty list of materials to read is an error, as it is for the driver, and not an empty
    // success.
    const int32_t none = 0;
    EXPECT_EQ(MAT_MIX_GET_CONSTITUENTS_BY_NAME(read.data(), &width, &none, components.data(), &width, &m,
                                               records.data(), map, &group1, &ok, &field),
              1);
}

} // namespace
