/*
 * Supplies the matrix work beneath the material checks and syntheses: packing and unpacking
 * symmetric matrices, building rotations, transforming stiffness, and turning compliance or
 * plane-stress stiffness into engineering constants. Direction cosines from MAT_ROT_MATRIX_3D feed
 * MAT_TRANSFORM_MATRIX_6, whose result carries a stiffness into other axes as t' c t. The routines
 * keep no state, and those that can fail report it through a flag.
 */
#include "materials/util/material_matrix.h"

#include "materials/util/record_words.h"
#include "utilities/util/array_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using matrec::el;

namespace {

constexpr float kDegree = 0.017453292f;
constexpr double kCleanRatio = 1e-13;

struct Pair {
    int32_t i, j;
};

constexpr Pair kPacked3[6] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
// Position k here is word 54 + k of a record. The shear diagonal sits at positions 6, 9 and 11,
// which MAT_ORTHO_STIFFNESS relies on, so the order cannot change here alone.
constexpr Pair kPacked6[21] = {
    {1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3},                         // normal block
    {4, 4}, {4, 5}, {4, 6}, {5, 5}, {5, 6}, {6, 6},                         // shear block
    {1, 4}, {1, 5}, {1, 6}, {2, 4}, {2, 5}, {2, 6}, {3, 4}, {3, 5}, {3, 6}, // coupling, by rows
};

template <int32_t N, int32_t K>
void unpack(float* full, const float* packed, const Pair (&order)[K])
{
    for (int32_t k = 0; k < K; ++k) {
        el(full, N, order[k].i, order[k].j) = packed[k];
        el(full, N, order[k].j, order[k].i) = packed[k];
    }
}

// Removes rounding residue relative to the largest diagonal term: with 2e11 on the diagonal, an
// upper term below 0.02 becomes 0. The lower triangle is not cleaned, so full may no longer be
// symmetric afterwards; use the packed result. An all-zero diagonal gives a threshold of 0 and
// clears nothing.
template <int32_t N, int32_t K>
void cleanPack(float* full, float* packed, const Pair (&order)[K])
{
    float m = 0.0f;
    for (int32_t i = 1; i <= N; ++i)
        m = std::max(m, std::fabs(el(full, N, i, i)));
    const float threshold = static_cast<float>(m * kCleanRatio);
    for (int32_t j = 2; j <= N; ++j)
        for (int32_t i = 1; i < j; ++i)
            if (std::fabs(el(full, N, i, j)) < threshold)
                el(full, N, i, j) = 0.0f;
    for (int32_t k = 0; k < K; ++k)
        packed[k] = el(full, N, order[k].i, order[k].j);
}

float product(float a, float b)
{
    return static_cast<float>(static_cast<double>(a) * b);
}

} // namespace

extern "C" {

int32_t MAT_IS_UNSET(const void* word)
{
    int32_t bits;
    // Copying the bytes lets the word be a real or an integer and avoids a floating-point
    // comparison, which would fail for NaN patterns.
    std::memcpy(&bits, word, sizeof bits);
    return bits == UnsetMarker ? 1 : 0;
}

void MAT_UNPACK_SYM3(float* full, const float* packed)
{
    unpack<3>(full, packed, kPacked3);
}

void MAT_UNPACK_SYM6(float* full, const float* packed)
{
    unpack<6>(full, packed, kPacked6);
}

void MAT_CLEAN_PACK_SYM3(float* full, float* packed)
{
    cleanPack<3>(full, packed, kPacked3);
}

void MAT_CLEAN_PACK_SYM6(float* full, float* packed)
{
    cleanPack<6>(full, packed, kPacked6);
}

void MAT_SWAP_REALS(float* a, float* b)
{
    std::swap(*a, *b);
}

// The matrix is the product R1(gamma) R2(beta) R3(alpha), so the rotation about axis 3 acts first
// on a column vector. With alpha = 90 and the others 0, a(2,1) is 1 and a(1,2) is -1. Sines and
// cosines are rounded to single before the products are formed in double.
void MAT_ROT_MATRIX_3D(float* a, const float* alpha, const float* beta, const float* gamma)
{
    const float ca = std::cos(*alpha * kDegree), sa = std::sin(*alpha * kDegree);
    const float cb = std::cos(*beta * kDegree), sb = std::sin(*beta * kDegree);
    const float cg = std::cos(*gamma * kDegree), sg = std::sin(*gamma * kDegree);
    const double dca = ca, dsa = sa, dsb = sb, dcg = cg, dsg = sg;
    el(a, 3, 1, 1) = product(ca, cb);
    el(a, 3, 1, 2) = product(-sa, cb);
    el(a, 3, 1, 3) = sb;
    el(a, 3, 2, 1) = static_cast<float>(dsa * dcg + dca * dsb * dsg);
    el(a, 3, 2, 2) = static_cast<float>(dca * dcg - dsa * dsb * dsg);
    el(a, 3, 2, 3) = product(-cb, sg);
    el(a, 3, 3, 1) = static_cast<float>(dsa * dsg - dca * dsb * dcg);
    el(a, 3, 3, 2) = static_cast<float>(dca * dsg + dsa * dsb * dcg);
    el(a, 3, 3, 3) = product(cb, cg);
}

void MAT_ROT_TERMS_2D(const float* theta, float* t)
{
    const float cf = std::cos(*theta * kDegree), sf = std::sin(*theta * kDegree);
    const double c = cf, s = sf;
    el(t, 3, 1, 1) = static_cast<float>(c * c);
    el(t, 3, 1, 2) = static_cast<float>(s * s);
    el(t, 3, 1, 3) = static_cast<float>(c * s);
    el(t, 3, 2, 1) = static_cast<float>(s * s);
    el(t, 3, 2, 2) = static_cast<float>(c * c);
    el(t, 3, 2, 3) = static_cast<float>(-c * s);
    // The factor 2 in this row belongs to engineering shear strain. At 45 degrees the row is -1,
    // 1, 0, so a unit strain along 11 gives a shear of -1.
    el(t, 3, 3, 1) = static_cast<float>(-2 * c * s);
    el(t, 3, 3, 2) = static_cast<float>(2 * c * s);
    el(t, 3, 3, 3) = static_cast<float>(c * c - s * s);
}

void MAT_TRANSFORM_MATRIX_6(float* t, const float* a)
{
    // l(i, j) = a(j, i), widened for the products.
    auto l = [a](int32_t i, int32_t j) { return static_cast<double>(el(a, 3, j, i)); };
    // Rows 4 to 6 yield engineering shear strains, hence the factor 2 in their first three columns
    // and none in columns 4 to 6 of the upper rows. An identity a gives an identity t.
    auto put = [t](int32_t i, int32_t j, double v) { el(t, 6, i, j) = static_cast<float>(v); };
    for (int32_t i = 1; i <= 3; ++i) {
        for (int32_t j = 1; j <= 3; ++j)
            put(i, j, l(i, j) * l(i, j));
        put(i, 4, l(i, 1) * l(i, 2));
        put(i, 5, l(i, 2) * l(i, 3));
        put(i, 6, l(i, 1) * l(i, 3));
    }
    for (int32_t j = 1; j <= 3; ++j) {
        put(4, j, 2 * l(1, j) * l(2, j));
        put(5, j, 2 * l(2, j) * l(3, j));
        put(6, j, 2 * l(1, j) * l(3, j));
    }
    put(4, 4, l(1, 1) * l(2, 2) + l(1, 2) * l(2, 1));
    put(4, 5, l(1, 2) * l(2, 3) + l(1, 3) * l(2, 2));
    put(4, 6, l(1, 1) * l(2, 3) + l(1, 3) * l(2, 1));
    put(5, 4, l(2, 1) * l(3, 2) + l(2, 2) * l(3, 1));
    put(5, 5, l(2, 2) * l(3, 3) + l(2, 3) * l(3, 2));
    put(5, 6, l(2, 1) * l(3, 3) + l(2, 3) * l(3, 1));
    put(6, 4, l(1, 1) * l(3, 2) + l(1, 2) * l(3, 1));
    put(6, 5, l(1, 2) * l(3, 3) + l(1, 3) * l(3, 2));
    put(6, 6, l(1, 1) * l(3, 3) + l(1, 3) * l(3, 1));
}

void MAT_SYM_CONGRUENCE(const float* a, const float* t, float* r, const int32_t* n)
{
    const int32_t m = *n;
    // Reads the lower triangle through its mirror, so a may hold stale values below the diagonal.
    // r must not overlap a or t, because both are still read while r is being filled.
    auto sym = [a, m](int32_t k, int32_t l) { return k <= l ? el(a, m, k, l) : el(a, m, l, k); };
    for (int32_t j = 1; j <= m; ++j) {
        for (int32_t i = 1; i <= j; ++i) {
            double sum = 0.0;
            for (int32_t k = 1; k <= m; ++k)
                for (int32_t l = 1; l <= m; ++l)
                    sum += static_cast<double>(el(t, m, k, i)) * sym(k, l) * el(t, m, l, j);
            el(r, m, i, j) = static_cast<float>(sum);
            el(r, m, j, i) = el(r, m, i, j);
        }
    }
}

void MAT_COMPLIANCE_TO_ENG(const float* s, float* eng, int32_t* flag)
{
    for (int32_t k = 1; k <= 6; ++k) {
        // All six diagonal terms are tested before any division; the negated comparison also
        // rejects NaN.
        if (!(el(s, 6, k, k) > 0.0f)) {
            std::fill(eng, eng + 9, 0.0f);
            *flag = 1;
            return;
        }
    }
    float e[3], g[3];
    for (int32_t k = 0; k < 3; ++k) {
        e[k] = 1.0f / el(s, 6, k + 1, k + 1);
        g[k] = 1.0f / el(s, 6, k + 4, k + 4);
    }
    eng[0] = e[0];
    eng[1] = e[1];
    eng[2] = e[2];
    // From S12 = -nu12 / E1. The third ratio reads S(3,1) below the diagonal, so s must be a full
    // matrix.
    eng[3] = -product(e[0], el(s, 6, 1, 2));
    eng[4] = -product(e[1], el(s, 6, 2, 3));
    eng[5] = -product(e[2], el(s, 6, 3, 1));
    eng[6] = g[0];
    eng[7] = g[1];
    eng[8] = g[2];
    *flag = 0;
}

void MAT_Q_TO_ENG_2D(const float* q, float* eng, int32_t* flag)
{
    *flag = 0;
    std::fill(eng, eng + 9, 0.0f);
    eng[6] = el(q, 3, 3, 3);
    const double q11 = el(q, 3, 1, 1), q22 = el(q, 3, 2, 2), q12 = el(q, 3, 1, 2);
    if (q11 == 0.0 || q22 == 0.0) {
        *flag = 1;
        return;
    }
    // Inverse of MAT_Q_FROM_ENG_2D. Q11 = 100, Q22 = 25 and Q12 = 10 give E1 = 100 (1 - 0.1 x 0.4)
    // = 96, nu12 = 0.4 and E2 = 25 x 96 / 100 = 24.
    const float e1 = static_cast<float>(q11 * (1.0 - (q12 / q11) * (q12 / q22)));
    eng[3] = static_cast<float>(q12 / q22);
    eng[0] = e1;
    eng[1] = static_cast<float>(q22 * e1 / q11);
}

// Diagonal terms 4 and 9 allow a coupling term of magnitude below 6. The upper triangle alone is
// read, the first failing pair ends the search, and the negated comparisons make a NaN fail too.
void MAT_CHECK_COUPLING_BOUNDS(const float* m, const int32_t* n, int32_t* flag)
{
    *flag = 0;
    for (int32_t i = 1; i <= *n; ++i) {
        for (int32_t j = i + 1; j <= *n; ++j) {
            const float d = product(el(m, *n, i, i), el(m, *n, j, j));
            if (!(d > 0.0f) || !(std::fabs(el(m, *n, i, j)) / std::sqrt(d) < 1.0f)) {
                *flag = 1;
                return;
            }
        }
    }
}

} // extern "C"
