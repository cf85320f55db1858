/*
 * Checks the elastic-constant routines against Hooke's law and lamination theory, with the
 * expected values computed in double precision or given as known numbers. Results come back
 * through pointers with a status or a flag, and usable input is set beside input that must be
 * refused. The stiffness tests chain two steps: the packed 21-term form is unpacked to a 6 by 6
 * matrix, which is then read through el. Where success is tested first, the flag starts at 5, so
 * the 0 must come from the routine.
 */
#include "materials/util/elastic_constants.h"

#include "material_record_fixture.h"
#include "utilities/util/matrix_math.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Hooke's law for E = 200000, nu = 0.3.
constexpr double kE = 200000, kNu = 0.3, kG = kE / (2 * (1 + kNu)), kK = kE / (3 * (1 - 2 * kNu)),
                 kLambda = kE * kNu / ((1 + kNu) * (1 - 2 * kNu));

// Takes the value that marks a constant as not given from a word nobody has filled, so the tests
// need not know its bit pattern.
float unsetReal()
{
    TestRecord r;
    return r[1];
}

// Addresses a column-major n by n matrix with indices from 1, as the formulas are written: el(m,
// 6, 1, 2) is m[6], while el(m, 6, 2, 1) is m[1].
float& el(float* m, int n, int i, int j)
{
    return m[(j - 1) * n + (i - 1)];
}

} // namespace

// The ten rows are the ten pairs that five constants allow. K and lambda serve as input only; what
// the routine leaves in them is not compared.
TEST(MatIsoComplete, AnyTwoConstantsGiveTheOthersByHookesLaw)
{
    // Which of E, nu, G, K, lambda are given.
    const std::array<bool, 5> cases[] = {
        {1, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 0, 0, 1, 0}, {1, 0, 0, 0, 1}, {0, 1, 1, 0, 0},
        {0, 1, 0, 1, 0}, {0, 1, 0, 0, 1}, {0, 0, 1, 1, 0}, {0, 0, 1, 0, 1}, {0, 0, 0, 1, 1},
    };
    const double exact[5] = {kE, kNu, kG, kK, kLambda};
    for (const auto& given : cases) {
        float v[5];
        std::string name;
        for (int k = 0; k < 5; ++k) {
            // A constant left out must hold the unset value and not 0, because 0 counts as given:
            // ZeroDenominatorsAreFailures passes G = 0 and expects a failure.
            v[k] = given[static_cast<size_t>(k)] ? static_cast<float>(exact[k]) : unsetReal();
            name += given[static_cast<size_t>(k)] ? "1" : "0";
        }
        EXPECT_EQ(MAT_ISO_COMPLETE(&v[0], &v[1], &v[2], &v[3], &v[4]), 0) << name;
        expectNear(v[0], kE, 1e-5);
        expectNear(v[1], kNu, 1e-5);
        expectNear(v[2], kG, 1e-5);
    }
}

TEST(MatIsoComplete, GAlwaysFollowsFromEAndNu)
{
    // g = 1234 contradicts the other two and must be overwritten: 200000 / (2 * 1.3) = 76923.08.
    float e = kE, nu = kNu, g = 1234, k = unsetReal(), l = unsetReal();
    EXPECT_EQ(MAT_ISO_COMPLETE(&e, &nu, &g, &k, &l), 0);
    expectNear(g, 76923.08);
}

TEST(MatIsoComplete, ZeroDenominatorsAreFailures)
{
    const float u = unsetReal();
    struct Case {
        float e, nu, g, k, l;
    };
    const Case cases[] = {
        {1000, -1, u, u, u}, // 1 + nu = 0
        {1000, u, 0, u, u},  {1000, u, u, 0, u}, {1000, u, u, u, 0},
        {u, 0, u, u, 500},   {u, u, 30, -10, u}, // 3K + G = 0
        {u, u, 30, u, -30},                       // G + lambda = 0
        {u, u, u, 1000, 3000},                    // 3K = lambda
    };
    for (const Case& c : cases) {
        // The routine takes writable pointers, so it works on a copy and c keeps the input for the
        // failure text.
        Case v = c;
        EXPECT_EQ(MAT_ISO_COMPLETE(&v.e, &v.nu, &v.g, &v.k, &v.l), 1) << c.e << " " << c.nu << " " << c.g;
    }
    // One constant alone: nothing to do.
    Case one{u, u, u, 1000, u};
    EXPECT_EQ(MAT_ISO_COMPLETE(&one.e, &one.nu, &one.g, &one.k, &one.l), 0);
    // Bytes are compared, so the check holds even for a bit pattern that does not equal itself
    // under ==.
    EXPECT_EQ(std::memcmp(&one.e, &u, 4), 0);
    EXPECT_EQ(std::memcmp(&one.nu, &u, 4), 0);
}

TEST(MatOrthoStiffness, StiffnessInvertsTheComplianceOfTheConstants)
{
    // A transversely isotropic graphite/epoxy: nu31 = nu13 E3 / E1.
    const double e1 = 181000, e2 = 10300, e3 = 10300, nu12 = 0.28, nu23 = 0.4, nu31 = 0.28 * e3 / e1;
    // The order is E1 E2 E3, nu12 nu23 nu31, G12 G23 G31.
    const float eng[9] = {181000, 10300, 10300, 0.28f, 0.4f, static_cast<float>(nu31), 7170, 3680, 7170};
    float packed[21];
    int32_t flag = 5;
    MAT_ORTHO_STIFFNESS(eng, packed, &flag);
    EXPECT_EQ(flag, 0);
    float c[36];
    MAT_UNPACK_SYM6(c, packed);
    // Normal block of the compliance.
    const double s[3][3] = {{1 / e1, -nu12 / e1, -nu31 / e3},
                            {-nu12 / e1, 1 / e2, -nu23 / e2},
                            {-nu31 / e3, -nu23 / e2, 1 / e3}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Entry (i, j) of stiffness times compliance, which is the identity when one inverts
            // the other.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += el(c, 6, i + 1, k + 1) * s[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 2e-6) << i << j;
        }
    EXPECT_EQ(packed[6], 7170.0f);  // C44 = G12
    EXPECT_EQ(packed[9], 3680.0f);  // C55 = G23
    EXPECT_EQ(packed[11], 7170.0f); // C66 = G31
    // Indices 7, 8 and 10 are the off-diagonal shear terms, 12 to 20 the coupling of normal and
    // shear terms; an orthotropic material has neither in its own axes.
    for (int k : {7, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        EXPECT_EQ(packed[k], 0.0f) << k;

    // Isotropic constants give Hooke's law.
    const float iso[9] = {200000, 200000, 200000, 0.3f, 0.3f, 0.3f, 76923.08f, 76923.08f, 76923.08f};
    MAT_ORTHO_STIFFNESS(iso, packed, &flag);
    EXPECT_EQ(flag, 0);
    // C11 = lambda + 2G = 115384.6 + 2 * 76923.08 = 269230.8, and C12 is lambda itself.
    expectNear(packed[0], 269230.8);
    expectNear(packed[1], 115384.6);
    expectNear(packed[5], 269230.8);
}

TEST(MatOrthoStiffness, UnusableConstantsSetTheFlagAndKeepWhatCanBeHad)
{
    // E2 = 0 leaves no compliance to invert, but the shear moduli do not depend on it.
    float eng[9] = {200000, 0, 200000, 0.3f, 0.3f, 0.3f, 76923, 76923, 76923};
    float packed[21];
    int32_t flag = 0;
    MAT_ORTHO_STIFFNESS(eng, packed, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(packed[0], 0.0f) << "normal block stays 0";
    EXPECT_EQ(packed[6], 76923.0f) << "shear terms still set";

    eng[1] = 200000;
    // Now only G23 is unset: the normal block returns and C55 alone falls to 0, still with the
    // flag raised.
    eng[7] = unsetReal();
    MAT_ORTHO_STIFFNESS(eng, packed, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(packed[0], 0.0f);
    EXPECT_EQ(packed[9], 0.0f);

    // nu = 0.5 in every direction makes the constants degenerate.
    const float incompressible[9] = {1000, 1000, 1000, 0.5f, 0.5f, 0.5f, 300, 300, 300};
    // The determinant factor 1 - 3 * 0.5^2 - 2 * 0.5^3 is 1 - 0.75 - 0.25 = 0.
    MAT_ORTHO_STIFFNESS(incompressible, packed, &flag);
    EXPECT_EQ(flag, 1);
}

TEST(MatPlaneStress, ReductionOfAnIsotropicStiffness)
{
    float packed[21] = {269230.8f, 115384.6f, 115384.6f, 269230.8f, 115384.6f, 269230.8f, 76923.08f, 0, 0,
                        76923.08f, 0, 76923.08f};
    float c[36], q[9];
    MAT_UNPACK_SYM6(c, packed);
    int32_t flag = 5;
    // Zero normal stress through the thickness gives Q11 = C11 - C13^2 / C33 = 269230.8 - 49450.5,
    // about 219780.
    MAT_PLANE_STRESS_REDUCE(c, q, &flag);
    EXPECT_EQ(flag, 0);
    expectNear(el(q, 3, 1, 1), 219780.2); // E / (1 - nu^2)
    expectNear(el(q, 3, 1, 2), 65934.07); // nu E / (1 - nu^2)
    expectNear(el(q, 3, 2, 1), 65934.07);
    expectNear(el(q, 3, 3, 3), 76923.08);
    EXPECT_EQ(el(q, 3, 1, 3), 0.0f);

    // C33 is the divisor of the reduction; when it is 0 the output array must stay as the caller
    // left it.
    el(c, 6, 3, 3) = 0.0f;
    float untouched[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
    MAT_PLANE_STRESS_REDUCE(c, untouched, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(MatPlaneStress, ReducedStiffnessOfALamina)
{
    // Classical lamination theory: Q11 = E1 / (1 - nu12 nu21) and so on.
    const float eng[9] = {181000, 10300, 0, 0.28f, 0, 0, 7170, 0, 0};
    float q[9];
    int32_t flag = 5;
    MAT_Q_FROM_ENG_2D(eng, q, &flag);
    EXPECT_EQ(flag, 0);
    expectNear(el(q, 3, 1, 1), 181811.0, 1e-5);
    expectNear(el(q, 3, 1, 2), 2896.9, 1e-5);
    expectNear(el(q, 3, 2, 1), 2896.9, 1e-5);
    expectNear(el(q, 3, 2, 2), 10346.2, 1e-5);
    EXPECT_EQ(el(q, 3, 3, 3), 7170.0f);

    // Without E1 there is no nu21 = nu12 E2 / E1. Here the normal terms are cleared, not left over
    // from the call above, and the shear term is still set.
    const float noE1[9] = {0, 10300, 0, 0.28f, 0, 0, 7170, 0, 0};
    MAT_Q_FROM_ENG_2D(noE1, q, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<float>(q, q + 9), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 7170}));
    // 1 - nu12 nu21 = 0.
    const float degenerate[9] = {100, 100, 0, 1, 0, 0, 5, 0, 0};
    MAT_Q_FROM_ENG_2D(degenerate, q, &flag);
    EXPECT_EQ(flag, 1);
}

TEST(MatDefinedWords, UnsetWordsBecomeZero)
{
    TestRecord r({{1, 4.0f}, {3, -2.0f}});
    // The fourth element lies beyond n = 3, so its 9 shows that nothing is written past the count.
    float out[4] = {9, 9, 9, 9};
    const int32_t n = 3;
    MAT_COPY_DEFINED(r.data(), out, &n);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{4, 0, -2, 9}));

    // Word 5 is C23 and word 21 is C36; each must appear in both triangles of the full matrix.
    TestRecord p({{1, 10.0f}, {5, 3.0f}, {21, 7.0f}});
    float full[36];
    MAT_ANISO_FILL_MATRICES(full, p.data());
    EXPECT_EQ(el(full, 6, 1, 1), 10.0f);
    EXPECT_EQ(el(full, 6, 2, 3), 3.0f);
    EXPECT_EQ(el(full, 6, 3, 2), 3.0f);
    EXPECT_EQ(el(full, 6, 3, 6), 7.0f);
    EXPECT_EQ(el(full, 6, 6, 3), 7.0f);
    EXPECT_EQ(el(full, 6, 2, 2), 0.0f);
}
