// Short-fibre composites: the random sequence, the rotations of the
// two-angle average, averages that reproduce a rotated unimat for a
// vanishing spread, and the inputs that give no average.
#include "material_db_fixture.h"
#include "material_record_fixture.h"

#include "materials/sfc/short_fibre.h"
#include "materials/util/comp/composite_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ShortFibreTest : public MaterialChecksTest {
protected:
    // Clears the prompts last, so that messages shown while the two unimats are made cannot appear
    // in a test's codes().
    void SetUp() override
    {
        MaterialChecksTest::SetUp();
        // The 2D unimat, with directionality 4. Its expansions in words 24 and 25 differ by a
        // factor of about a thousand, which makes a swap of the axes easy to see.
        lamina_ = make("lamina", 4,
                       {{2, 181000.0f}, {3, 10300.0f}, {5, 0.28f}, {8, 7170.0f}, {9, 6200.0f}, {10, 7170.0f},
                        {24, 0.02e-6f}, {25, 22.5e-6f}});
        // The 3D unimat, with directionality 2 and equal moduli in words 3 and 4. It has no
        // expansion words, which one of the tests below relies on.
        solid_ = make("solid", 2,
                      {{2, 181000.0f}, {3, 10300.0f}, {4, 10300.0f}, {5, 0.28f}, {6, 0.4f}, {7, 0.0159337f},
                       {8, 7170.0f}, {9, 3678.6f}, {10, 7170.0f}});
        prompts().clear();
    }
    // Fixes the first two arguments at 0 and 4 and defaults the second angle. sigPhi defaults to 1
    // rather than 0 because a zero spread is refused for the 3D unimat, and a test that leaves it
    // out should not fail for that reason.
    int32_t synth(int32_t unimat, int32_t dimensions, int32_t n, float theta, float sigTheta, TestRecord* r,
                  float phi = 0.0f, float sigPhi = 1.0f, float rho = 0.0f)
    {
        return MatSfcSynthCompositeProps(0, 4, unimat, dimensions, n, theta, sigTheta, phi, sigPhi, rho, r->data());
    }
    int32_t lamina_ = 0, solid_ = 0;
};

TEST_F(ShortFibreTest, TheUniformSequenceFromTheFixedSeed)
{
    // Seed -1 asks for the fixed start, which makes the numbers repeatable. The expected values
    // are the new seed over 262144: 149568 / 262144 = 0.5705566, then 130981 / 262144 = 0.4996529.
    int32_t seed = -1;
    const int32_t one = 1;
    float u = 0.0f;
    MAT_RANDOM_UNIFORM(&seed, &one, &u);
    EXPECT_EQ(seed, 149568);
    EXPECT_FLOAT_EQ(u, 0.5705566f);
    MAT_RANDOM_UNIFORM(&seed, &one, &u);
    EXPECT_EQ(seed, 130981);
    EXPECT_FLOAT_EQ(u, 0.4996529f);
    // Two at once continue the same sequence; any other negative seed
    // starts from the clock within range.
    int32_t again = -1, clock = -5;
    const int32_t two = 2;
    float pair[2];
    MAT_RANDOM_UNIFORM(&again, &two, pair);
    // The second number of the pair equals the second single draw, so the count changes only how
    // many are returned, not the sequence.
    EXPECT_FLOAT_EQ(pair[1], 0.4996529f);
    MAT_RANDOM_UNIFORM(&clock, &two, pair);
    EXPECT_GE(clock, 0);
    EXPECT_LT(clock, 262144);
}

TEST_F(ShortFibreTest, SampleRotationsAreOrthonormal)
{
    // The pairs with an angle of 90 or -90 are the extreme directions, where a formula that
    // divides by a cosine or normalises a vanishing vector would break down.
    for (auto [x1, x2] : {std::pair{0.0f, 0.0f}, std::pair{30.0f, 20.0f}, std::pair{-60.0f, 75.0f},
                          std::pair{90.0f, 90.0f}, std::pair{-90.0f, 90.0f}, std::pair{90.0f, -90.0f},
                          std::pair{90.0f, 10.0f}}) {
        float a[9];
        MAT_SFC_SAMPLE_ROTATION(&x1, &x2, a);
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) {
                // Vector i occupies a[3 * i] to a[3 * i + 2]. The product of a vector with itself
                // must be 1 and with another 0, summed in double so that the sum adds no float
                // rounding of its own.
                double dot = 0.0;
                for (int32_t k = 0; k < 3; ++k)
                    dot += static_cast<double>(a[3 * i + k]) * a[3 * j + k];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-5) << x1 << " " << x2 << " columns " << i << j;
            }
    }
    float a[9], theta = 30.0f, phi = 0.0f;
    MAT_SFC_MEAN_ROTATION(&theta, &phi, a);
    // The first three floats are the image of the first axis, (cos 30, sin 30, 0) = (0.866, 0.5,
    // 0). The positive sine in a[1] fixes both the storage by columns and the sense of the turn.
    EXPECT_NEAR(a[0], std::cos(30.0 * M_PI / 180.0), 1e-6);
    EXPECT_NEAR(a[1], std::sin(30.0 * M_PI / 180.0), 1e-6);
    EXPECT_EQ(a[8], 1.0f);
}

TEST_F(ShortFibreTest, APlanarAverageWithAVanishingSpreadIsTheLaminaTurned)
{
    TestRecord r;
    // All 200 samples lie close to 90 degrees, so the average must be the lamina with its axes
    // exchanged: 10300 moves to word 2 and 181000 to word 3, while the shear modulus stays 7170.
    ASSERT_EQ(synth(lamina_, 1, 200, 90.0f, 0.01f, &r), 0);
    expectNear(r[2], 10300.0, 1e-3);
    expectNear(r[3], 181000.0, 1e-3);
    expectNear(r[8], 7170.0, 1e-3);
    // The in-plane expansions swap; word 26 stays undefined.
    expectNear(r[24], 22.5e-6, 1e-3);
    // The bound is absolute here, 1e-9 against an expected 2e-8, because even a tiny share of the
    // much larger 22.5e-6 leaks into this word when the angles scatter.
    EXPECT_NEAR(r[25], 0.02e-6, 1e-9);
    EXPECT_TRUE(r.isUnset(26));
    EXPECT_EQ(r[37], 1.0f);
    EXPECT_TRUE(codes().empty());
}

TEST_F(ShortFibreTest, A3DAverageWithAVanishingSpreadIsTheUnimatTurned)
{
    for (int32_t dimensions : {1, 2}) {
        TestRecord r;
        prompts().clear();
        // Both spreads are 0.01 and rho is 0.5, so correlated angles are sampled too. The turn by
        // 90 degrees exchanges words 2 and 3, and word 4 keeps its 10300.
        ASSERT_EQ(synth(solid_, dimensions, 100, 90.0f, 0.01f, &r, 0.0f, 0.01f, 0.5f), 0) << dimensions;
        expectNear(r[2], 10300.0, 1e-3);
        expectNear(r[3], 181000.0, 1e-3);
        expectNear(r[4], 10300.0, 1e-3);
        EXPECT_EQ(r[37], static_cast<float>(dimensions));
        // No expansion given: those words are 0, not undefined.
        for (int32_t w = 24; w <= 29; ++w)
            EXPECT_EQ(r[w], 0.0f) << w;
        // An orthotropic material, not a fibre Halpin-Tsai composite.
        EXPECT_EQ(codes(), std::vector<int32_t>{kMsgUnimatNotHalpinTsai});
    }
}

TEST_F(ShortFibreTest, AWideSpreadInThePlaneApproachesQuasiIsotropy)
{
    TestRecord r;
    // With a spread of 180 degrees the directions cover the plane almost evenly, so the two moduli
    // must meet. The 2000 samples keep the scatter within the allowed 0.05, and the common modulus
    // has to fall below half the fibre value, 90500.
    ASSERT_EQ(synth(lamina_, 1, 2000, 0.0f, 180.0f, &r), 0);
    expectNear(r[2], r[3], 0.05);
    EXPECT_LT(r[2], 0.5f * 181000.0f);
}

TEST_F(ShortFibreTest, InputsThatGiveNoAverage)
{
    TestRecord r;
    struct Case {
        int32_t n;
        float sigTheta, sigPhi, rho;
        int32_t dimensions;
    };
    // The cases are no samples, a zero spread in either angle, and a rho of 1 or -1.5. A rho of
    // exactly 1 is already refused, so the valid range is open at that end.
    for (const Case& c : {Case{0, 5, 5, 0, 1}, Case{10, 0, 5, 0, 1}, Case{10, 5, 0, 0, 2}, Case{10, 5, 5, 1, 2},
                          Case{10, 5, 5, -1.5f, 2}, Case{0, 5, 5, 0, 2}}) {
        EXPECT_EQ(synth(solid_, c.dimensions, c.n, 0.0f, c.sigTheta, &r, 0.0f, c.sigPhi, c.rho), 1)
            << c.n << " " << c.sigTheta << " " << c.sigPhi << " " << c.rho;
        // A refused call must not leave a NaN behind in the stiffness words, as a division by zero
        // samples or by a zero spread would.
        for (int32_t w = 2; w <= 10; ++w)
            EXPECT_FALSE(std::isnan(r[w])) << w;
    }
    EXPECT_EQ(synth(lamina_, 1, 0, 0.0f, 5.0f, &r), 1);
    EXPECT_EQ(synth(lamina_, 1, 10, 0.0f, 0.0f, &r), 1);
}

TEST_F(ShortFibreTest, ThreeDimensionsAreNotSupported)
{
    TestRecord r;
    // This refusal is printed to standard output instead of being shown as a message code, so the
    // output has to be captured before the call and compared as text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(synth(solid_, 3, 10, 0.0f, 5.0f, &r), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MatSfcSynthCompositeProps: Unsupported unimat dimension\n");
    // A 2D unimat has no second angle.
    prompts().clear();
    EXPECT_EQ(synth(lamina_, 2, 10, 0.0f, 5.0f, &r), 1);
    EXPECT_EQ(codes(), std::vector<int32_t>{kMsgUnimatTwoDims2D});
    EXPECT_EQ(synth(lamina_, 1, 10, 0.0f, 5.0f, &r) , 0);
    // The same inputs as the successful call above apart from the second argument, 3 instead of 4,
    // and zeros for the second spread; the call is refused.
    EXPECT_EQ(MatSfcSynthCompositeProps(0, 3, lamina_, 1, 10, 0, 5, 0, 0, 0, r.data()), 1);
}

TEST_F(ShortFibreTest, AFibreHalpinTsaiUnimatDrawsNoWarning)
{
    const int32_t glass = make("glass", 1, {{2, 72000.0f}, {5, 0.22f}});
    const int32_t epoxy = make("epoxy", 1, {{2, 3500.0f}, {5, 0.35f}});
    // A ribbon-reinforced (code 4) composite as stored: its record and kind.
    TestRecord ht;
    float factors[9] = {};
    const float ratios[2] = {10.0f, 10.0f};
    prompts().clear();
    ASSERT_EQ(MatHalSynthCompositeProps(0, 3, glass, epoxy, 4, 1, 0, 0.3f, 0.7f, ratios, factors, ht.data()), 0);
    std::vector<PropValue> values;
    // Unset words are skipped, since listing them would turn the marker into a stored value. Words
    // 54 to 80 are left out as well, so the new material starts from its constants alone.
    for (int32_t w = 1; w <= 120; ++w)
        if (!ht.isUnset(w) && !(w >= 54 && w <= 80))
            values.push_back({w, ht[w]});
    const int32_t unimat = make("ribbons", 2, values, {1}, 6, 3);
    // The row ties the composite to its fibre and matrix. Without it the unimat would be an
    // orthotropic material like solid_, which does draw the warning.
    KdbRef<HalpinTsai> h;
    ASSERT_EQ(HalpinTsai::insert(h, row(unimat), Db::m_current), KdbResult::Success);
    h.set_iopt(4);
    h.set_fiberMaterial(row(glass));
    h.set_matrixMaterial(row(epoxy));
    TestRecord r;
    prompts().clear();
    ASSERT_EQ(synth(unimat, 1, 50, 0.0f, 1.0f, &r), 0);
    EXPECT_EQ(shownCount(kMsgUnimatNotHalpinTsai), 0);
    // The spread is only 1 degree around 0, so the average stays close to the modulus of the
    // unimat itself.
    expectNear(r[2], ht[2], 1e-3);
}

} // namespace
