/*
 * Checks the matrix helpers under the material code: the unset marker, packing of symmetric
 * matrices, rotations, the congruence product, engineering constants and coupling bounds. Matrices
 * are stored by columns, and the local helpers wrap the library calls so that results can be
 * chained as vectors. Expected values come from closed formulas or from a second, longer
 * computation of the same quantity. Status flags are preset to a value the function does not
 * return, so a flag left unwritten fails the test.
 */
#include "materials/util/material_matrix.h"
#include "utilities/util/array_ops.h"
#include "utilities/util/matrix_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Indices i (row) and j (column) start at 1, as in the formulas. For n = 3, el(m, 3, 1, 2) is
// m[3], the first term of the second column.
float& el(float* m, int n, int i, int j)
{
    return m[(j - 1) * n + (i - 1)];
}

float el(const float* m, int n, int i, int j)
{
    return m[(j - 1) * n + (i - 1)];
}

void expectRelative(float got, double want, double tolerance = 1e-6)
{
    EXPECT_NEAR(got, want, std::max(std::fabs(want), 1.0) * tolerance);
}

// Isotropic Hooke's law: C by columns for E and nu.
std::vector<float> isotropicStiffness(double e, double nu)
{
    // For E = 200000 and nu = 0.3, f = 200000 / (1.3 * 0.4) = 384615, so the normal diagonal is
    // 0.7 f = 269231, the off-diagonal 0.3 f = 115385 and the shear term g = 76923.
    const double f = e / ((1 + nu) * (1 - 2 * nu)), g = e / (2 * (1 + nu));
    std::vector<float> c(36, 0.0f);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            el(c.data(), 6, i, j) = static_cast<float>(i == j ? f * (1 - nu) : f * nu);
    for (int i = 4; i <= 6; ++i)
        el(c.data(), 6, i, i) = static_cast<float>(g);
    return c;
}

std::vector<float> product(const std::vector<float>& p, const std::vector<float>& q, int n)
{
    std::vector<float> r(static_cast<size_t>(n * n));
    utlmatmult(p.data(), q.data(), r.data(), &n, &n, &n);
    return r;
}

std::vector<float> transposed(const std::vector<float>& p, int n)
{
    std::vector<float> t(static_cast<size_t>(n * n));
    utlmattranspose(p.data(), t.data(), &n, &n);
    return t;
}

// Angles are in degrees; alpha turns about axis 3, beta about axis 2 and gamma about axis 1.
std::vector<float> rotation(float alpha, float beta, float gamma)
{
    std::vector<float> a(9);
    MAT_ROT_MATRIX_3D(a.data(), &alpha, &beta, &gamma);
    return a;
}

// Takes the 3 by 3 direction cosines from rotation() and gives the 6 by 6 strain transform in the
// order 11, 22, 33, 12, 23, 31.
std::vector<float> transform6(const std::vector<float>& a)
{
    std::vector<float> t(36);
    MAT_TRANSFORM_MATRIX_6(t.data(), a.data());
    return t;
}

} // namespace

TEST(MatUnsetWord, OnlyTheMarkerBitsAreUnset)
{
    const int32_t marker = UnsetMarker;
    float word;
    // The bits are copied, not converted: assigning the integer to a float would store the real of
    // that value, which the test below shows is not unset.
    std::memcpy(&word, &marker, sizeof word);
    EXPECT_EQ(MAT_IS_UNSET(&word), 1);
    EXPECT_EQ(MAT_IS_UNSET(&marker), 1);
    // The real of the same value has other bits.
    const float real = -999999999.0f;
    EXPECT_EQ(MAT_IS_UNSET(&real), 0);
    const float zero = 0.0f;
    EXPECT_EQ(MAT_IS_UNSET(&zero), 0);
}

// The packed order is the upper triangle of the normal block (1 to 6), that of the shear block (7
// to 12), then the 3 by 3 coupling block by rows (13 to 21). Term 18 is thus row 2, column 6.
TEST(MatPacking, UnpackWritesBothSymmetricPositionsInThePackedOrder)
{
    float packed[21], full[36];
    for (int k = 0; k < 21; ++k)
        packed[k] = static_cast<float>(k + 1);
    MAT_UNPACK_SYM6(full, packed);
    // (i, j) of terms 1, 5, 7, 9, 12, 13, 18, 21.
    const int cases[][3] = {{1, 1, 1}, {2, 3, 5}, {4, 4, 7}, {4, 6, 9}, {6, 6, 12}, {1, 4, 13}, {2, 6, 18}, {3, 6, 21}};
    for (const auto& c : cases) {
        EXPECT_EQ(el(full, 6, c[0], c[1]), c[2]) << c[0] << c[1];
        EXPECT_EQ(el(full, 6, c[1], c[0]), c[2]) << c[0] << c[1];
    }
    float p3[6] = {1, 2, 3, 4, 5, 6}, f3[9];
    MAT_UNPACK_SYM3(f3, p3);
    EXPECT_EQ(std::vector<float>(f3, f3 + 9), (std::vector<float>{1, 2, 3, 2, 4, 5, 3, 5, 6}));

    // Terms well above the threshold come back unchanged.
    float again[21];
    // Packing also cleans, but with whole numbers from 1 to 21 nothing is near the threshold, so
    // this is a pure round trip.
    MAT_CLEAN_PACK_SYM6(full, again);
    EXPECT_EQ(std::vector<float>(again, again + 21), std::vector<float>(packed, packed + 21));
    float again3[6];
    MAT_CLEAN_PACK_SYM3(f3, again3);
    EXPECT_EQ(std::vector<float>(again3, again3 + 6), std::vector<float>(p3, p3 + 6));
}

TEST(MatPacking, CleaningZeroesOnlyUpperTermsBelowTheThreshold)
{
    struct Case {
        float diagonal, upper;
        float kept;
    };
    // The threshold is 1e-13 times the size of the diagonal. For a diagonal of -2 it is 2e-13, so
    // -1.5e-13 is cleared although it would stay beside a diagonal of 1.
    const Case cases[] = {
        {1.0f, 1e-13f, 1e-13f},         // equal to the threshold: stays
        {1.0f, 0.4e-13f, 0.0f},         // below: cleared
        {-2.0f, -1.5e-13f, 0.0f},       // magnitudes count
        {0.0f, 1e-30f, 1e-30f},         // zero diagonal: threshold 0 clears nothing
    };
    for (const Case& c : cases) {
        // Stored by columns, the upper terms sit at indices 3, 6 and 7. The 7s fill the lower
        // triangle, where they would show up in the packed result if it were read from there.
        float full[9] = {c.diagonal, 7.0f, 7.0f, c.upper, c.diagonal, 7.0f, c.upper, c.upper, c.diagonal};
        float packed[6];
        MAT_CLEAN_PACK_SYM3(full, packed);
        EXPECT_EQ(packed[1], c.kept) << c.upper;
        EXPECT_EQ(packed[2], c.kept) << c.upper;
        EXPECT_EQ(packed[4], c.kept) << c.upper;
        // Cleaning also changes the caller's full matrix, not just the packed copy.
        EXPECT_EQ(el(full, 3, 1, 2), c.kept);
        EXPECT_EQ(el(full, 3, 2, 1), 7.0f) << "lower triangle untouched";
    }
}

TEST(MatRotation, DirectionCosinesAreTheProductOfTheThreeAxisRotations)
{
    const float alpha = 30, beta = 20, gamma = 50;
    const auto a = rotation(alpha, beta, gamma);
    auto axis = [](int k, double degrees) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        std::vector<float> r(9, 0.0f);
        // p and q are the two axes after k in cyclic order: k = 2 gives p = 3 and q = 1. This
        // keeps the sign of the sine right for all three axes.
        const int p = k % 3 + 1, q = (k + 1) % 3 + 1;
        el(r.data(), 3, k, k) = 1;
        el(r.data(), 3, p, p) = el(r.data(), 3, q, q) = static_cast<float>(c);
        el(r.data(), 3, p, q) = static_cast<float>(-s);
        el(r.data(), 3, q, p) = static_cast<float>(s);
        return r;
    };
    // The rotation about axis 3 stands rightmost, so it acts first. Three different nonzero angles
    // make a wrong order or a swapped angle visible.
    const auto want = product(axis(1, gamma), product(axis(2, beta), axis(3, alpha), 3), 3);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(a[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-6) << k;

    const auto ply = rotation(alpha, 0, 0);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    EXPECT_NEAR(el(ply.data(), 3, 1, 1), c, 1e-7);
    EXPECT_NEAR(el(ply.data(), 3, 1, 2), -s, 1e-7);
    EXPECT_NEAR(el(ply.data(), 3, 2, 1), s, 1e-7);
    EXPECT_EQ(el(ply.data(), 3, 3, 3), 1.0f);
}

TEST(MatRotation, SixComponentTransformMapsEngineeringStrains)
{
    const auto a = rotation(30, 20, 10);
    const auto t = transform6(a);
    // A strain tensor and its vector (11, 22, 33, 12, 23, 31, shears doubled).
    const double eps[3][3] = {{1.0, 0.2, -0.3}, {0.2, -0.5, 0.7}, {-0.3, 0.7, 0.4}};
    // The shears are twice the tensor terms: 2 * 0.2 = 0.4, 2 * 0.7 = 1.4 and 2 * -0.3 = -0.6.
    // Without the doubling the transform would not match the tensor rotation below.
    const double v[6] = {1.0, -0.5, 0.4, 0.4, 1.4, -0.6};
    // eps' = l eps l' with l(i, j) = a(j, i).
    auto rotated = [&](int i, int j) {
        // The sum runs over the columns of a, since the new axes are the transpose of the
        // direction cosines.
        double sum = 0;
        for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m)
                sum += el(a.data(), 3, k + 1, i) * eps[k][m] * el(a.data(), 3, m + 1, j);
        return sum;
    };
    const double want[6] = {rotated(1, 1), rotated(2, 2), rotated(3, 3),
                            2 * rotated(1, 2), 2 * rotated(2, 3), 2 * rotated(3, 1)};
    for (int i = 1; i <= 6; ++i) {
        double got = 0;
        for (int j = 1; j <= 6; ++j)
            got += el(t.data(), 6, i, j) * v[j - 1];
        EXPECT_NEAR(got, want[i - 1], 1e-6) << i;
    }

    // For a ply angle the in-plane rows and columns are the 2D transform.
    const float theta = 35;
    const auto tp = transform6(rotation(theta, 0, 0));
    float t2[9];
    MAT_ROT_TERMS_2D(&theta, t2);
    // Components 11, 22 and 12 stand at 1, 2 and 4 in the six-component order; those are the
    // in-plane ones.
    const int plane[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(el(tp.data(), 6, plane[i], plane[j]), el(t2, 3, i + 1, j + 1), 1e-7) << i << j;
}

TEST(MatCongruence, IsotropicStiffnessIsTheSameInEveryFrame)
{
    auto c = isotropicStiffness(200000, 0.3);
    const auto t = transform6(rotation(30, 20, 10));
    // The lower triangle is never read.
    auto garbled = c;
    // The copy differs from c just below the diagonal, so a function that read those terms could
    // not return the isotropic matrix.
    for (int j = 1; j <= 6; ++j)
        for (int i = j + 1; i <= 6; ++i)
            el(garbled.data(), 6, i, j) = 12345.0f;
    std::vector<float> r(36);
    const int32_t n = 6;
    MAT_SYM_CONGRUENCE(garbled.data(), t.data(), r.data(), &n);
    for (int k = 0; k < 36; ++k)
        EXPECT_NEAR(r[static_cast<size_t>(k)], c[static_cast<size_t>(k)], 0.05) << k;

    // An orthotropic one turns as t' c t.
    el(c.data(), 6, 1, 1) = 181000.0f;
    // C11 is now 181000 instead of 269231, so the result depends on the frame. The two full
    // products give the reference for the shorter symmetric routine.
    const auto want = product(transposed(t, 6), product(c, t, 6), 6);
    MAT_SYM_CONGRUENCE(c.data(), t.data(), r.data(), &n);
    for (int k = 0; k < 36; ++k)
        expectRelative(r[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-5);
    // Compared exactly, not within a tolerance: both triangles of the result must hold the same
    // values.
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(el(r.data(), 6, i, j), el(r.data(), 6, j, i));
}

TEST(MatEngineeringConstants, ComplianceGivesModuliAndPoissonRatios)
{
    // Isotropic compliance: 1/E, -nu/E and 1/G.
    const double e = 200000, nu = 0.3, g = e / 2.6;
    float s[36] = {};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            el(s, 6, i, j) = static_cast<float>(i == j ? 1 / e : -nu / e);
    for (int i = 4; i <= 6; ++i)
        el(s, 6, i, i) = static_cast<float>(1 / g);
    float eng[9];
    int32_t flag = 5;
    MAT_COMPLIANCE_TO_ENG(s, eng, &flag);
    EXPECT_EQ(flag, 0);
    const double want[9] = {e, e, e, nu, nu, nu, g, g, g};
    for (int k = 0; k < 9; ++k)
        expectRelative(eng[k], want[k]);

    // One zero on the diagonal cannot be inverted to a modulus, and the whole set is then zeroed,
    // including the eight constants that could still be found. No values of the earlier call
    // remain.
    el(s, 6, 5, 5) = 0.0f;
    MAT_COMPLIANCE_TO_ENG(s, eng, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<float>(eng, eng + 9), std::vector<float>(9, 0.0f));
}

TEST(MatEngineeringConstants, PlaneStressStiffnessOfALamina)
{
    // Reduced stiffness of E1 181000, E2 10300, nu12 0.28, G12 7170.
    float q[9] = {181811.0f, 2896.9f, 0, 2896.9f, 10346.2f, 0, 0, 0, 7170.0f};
    float eng[9];
    int32_t flag = 5;
    MAT_Q_TO_ENG_2D(q, eng, &flag);
    EXPECT_EQ(flag, 0);
    // The nine places are those of the 3D result, with the constants that a plane-stress matrix
    // does not determine left at zero.
    const double want[9] = {181000, 10300, 0, 0.28, 0, 0, 7170, 0, 0};
    for (int k = 0; k < 9; ++k)
        expectRelative(eng[k], want[k], 2e-5);

    // Without Q22 the moduli and the Poisson ratio are lost, but G12 comes from its own diagonal
    // term and is still given, unlike in the 3D conversion.
    el(q, 3, 2, 2) = 0.0f;
    MAT_Q_TO_ENG_2D(q, eng, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::vector<float>(eng, eng + 9), (std::vector<float>{0, 0, 0, 0, 0, 0, 7170, 0, 0}));
}

TEST(MatCouplingBounds, TermsAtTheGeometricMeanOfTheirDiagonalsFail)
{
    struct Case {
        std::vector<float> m; // by columns
        int32_t flag;
    };
    // A pair fails when |Mij| reaches sqrt(Mii * Mjj): sqrt(4 * 9) = 6 fails and 5.99 passes. In
    // the 3 by 3 case 0.5 exceeds sqrt(1 * 0.2) = 0.447. A zero or negative product fails even
    // when the coupling term is zero.
    const Case cases[] = {
        {{4, 6, 6, 9}, 1},         // |M12| = sqrt(M11 M22)
        {{4, -6, -6, 9}, 1},       // its magnitude counts
        {{4, 5.99f, 5.99f, 9}, 0}, // just inside
        {{-4, 0, 0, 9}, 1},        // a negative diagonal term
        {{0, 0, 0, 9}, 1},         // a zero product
        {{1, 0, 0, 0, 1, 0.5f, 0, 0.5f, 0.2f}, 1}, // only the pair (2, 3) fails
        {{1, 0.1f, 0.1f, 0.1f, 1, 0.2f, 0.1f, 0.2f, 1}, 0},
        {{-1}, 0},                 // one term has no pairs
    };
    for (const Case& c : cases) {
        // The order is the root of the number of terms; rounding guards the integer against a root
        // just below a whole number.
        const int32_t n = static_cast<int32_t>(std::lround(std::sqrt(c.m.size())));
        int32_t flag = 7;
        MAT_CHECK_COUPLING_BOUNDS(c.m.data(), &n, &flag);
        EXPECT_EQ(flag, c.flag) << testing::PrintToString(c.m);
    }
}
