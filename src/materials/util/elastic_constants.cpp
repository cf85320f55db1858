/*
 * Derives missing elastic constants and builds stiffness matrices from them, for isotropic and
 * orthotropic materials and for a plane-stress lamina. The isotropic routines write over their
 * arguments and return a status, while the stiffness routines fill a separate array and report
 * degenerate input through a flag. Packed terms use the order MAT_UNPACK_SYM6 expands, so a packed
 * stiffness can go through MAT_ANISO_FILL_MATRICES to the full matrix that MAT_PLANE_STRESS_REDUCE
 * reads.
 */
#include "materials/util/elastic_constants.h"

#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"

#include <algorithm>
#include <cmath>

using matrec::el;

namespace {

bool isSet(const float* v)
{
    return MAT_IS_UNSET(v) == 0;
}

float toReal(double v)
{
    return static_cast<float>(v);
}

} // namespace

extern "C" {

int32_t MAT_ISO_SHEAR_MODULUS(const float* e, const float* nu, float* g)
{
    const float x = 2.0f * (1.0f + *nu);
    if (x == 0.0f)
        return 1;
    *g = *e / x;
    return 0;
}

// The first defined pair in the order E, nu, G, K, lambda decides, and further constants are
// ignored even if they disagree. K and lambda are read but not completed. With fewer than two
// defined, nothing is written and the result is still 0, so a caller must test the constants
// themselves.
int32_t MAT_ISO_COMPLETE(float* e, float* nu, float* g, float* k, float* lambda)
{
    const bool hasE = isSet(e), hasNu = isSet(nu), hasG = isSet(g), hasK = isSet(k), hasL = isSet(lambda);
    const double E = *e, Nu = *nu, G = *g, K = *k, L = *lambda;
    if (hasE) {
        if (hasNu)
            return MAT_ISO_SHEAR_MODULUS(e, nu, g);
        // A given G stays as it is and nu follows from it: E = 200 and G = 80 give nu = 200 / 160
        // - 1 = 0.25.
        if (hasG) {
            if (G == 0.0)
                return 1;
            *nu = toReal(E / (2.0 * G) - 1.0);
            return 0;
        }
        if (hasK) {
            if (K == 0.0)
                return 1;
            *nu = toReal((1.0 - E / (3.0 * K)) / 2.0);
            return MAT_ISO_SHEAR_MODULUS(e, nu, g);
        }
        if (hasL) {
            if (L == 0.0)
                return 1;
            // Positive root of 2 L nu^2 + (E + L) nu - L = 0. E = 2.5 and L = 1 give s = 3.5, a
            // square root of 4.5 and nu = 1 / 4 = 0.25.
            const double s = E + L;
            *nu = toReal((std::sqrt(s * s + 8.0 * L * L) - s) / (4.0 * L));
            return MAT_ISO_SHEAR_MODULUS(e, nu, g);
        }
        return 0;
    }
    if (hasNu) {
        if (hasG) {
            *e = toReal(2.0 * G * (1.0 + Nu));
            return 0;
        }
        if (hasK) {
            *e = toReal(3.0 * K * (1.0 - 2.0 * Nu));
            return MAT_ISO_SHEAR_MODULUS(e, nu, g);
        }
        if (hasL) {
            // Lambda is 0 whenever nu is 0, so the pair cannot determine E.
            if (Nu == 0.0)
                return 1;
            *e = toReal(L * (1.0 + Nu) * (1.0 - 2.0 * Nu) / Nu);
            *g = toReal(L * (1.0 - 2.0 * Nu) / (2.0 * Nu));
        }
        return 0;
    }
    if (hasG) {
        if (hasK) {
            const double c = 3.0 * K + G;
            if (c == 0.0)
                return 1;
            *e = toReal(9.0 * K * G / c);
            *nu = toReal((3.0 * K - 2.0 * G) / (2.0 * c));
            return 0;
        }
        if (hasL) {
            const double c = G + L;
            if (c == 0.0)
                return 1;
            *e = toReal(G * (3.0 * L + 2.0 * G) / c);
            *nu = toReal(L / (2.0 * c));
        }
        return 0;
    }
    // K = 5 and L = 3 give c = 12, G = 3, nu = 0.25 and E = 7.5. E is computed last because it
    // uses the G and nu just stored.
    if (hasK && hasL) {
        const double c = 3.0 * K - L;
        if (c == 0.0)
            return 1;
        *g = toReal(1.5 * (K - L));
        *nu = toReal(L / c);
        *e = toReal(2.0 * static_cast<double>(*g) * (1.0 + static_cast<double>(*nu)));
    }
    return 0;
}

void MAT_ORTHO_STIFFNESS(const float* eng, float* packed, int32_t* flag)
{
    *flag = 0;
    std::fill(packed, packed + 21, 0.0f);
    const bool normalUsable = std::all_of(eng, eng + 6, [](const float& v) { return isSet(&v); }) && eng[0] > 0.0f && eng[1] > 0.0f &&
                              eng[2] > 0.0f;
    if (!normalUsable) {
        *flag = 1;
    } else {
        const double e1 = eng[0], e2 = eng[1], e3 = eng[2], nu12 = eng[3], nu23 = eng[4], nu31 = eng[5];
        // The reciprocal ratios come from the symmetry of the compliance, nu21 / E2 = nu12 / E1
        // and so on, which is why the moduli must be positive first.
        const double nu21 = nu12 * e2 / e1, nu13 = nu31 * e1 / e3, nu32 = nu23 * e3 / e2;
        // With each modulus 1 and each ratio 0.25, d = 0.78125, so C11 = 0.9375 / d = 1.2 and C12
        // = 0.3125 / d = 0.4.
        const double d = 1.0 - nu12 * nu21 - nu31 * nu13 - nu23 * nu32 - 2.0 * nu12 * nu23 * nu31;
        if (d == 0.0) {
            *flag = 1;
        } else {
            const double r = 1.0 / d;
            packed[0] = toReal(r * e1 * (1.0 - nu23 * nu32));
            packed[1] = toReal(r * e1 * (nu21 + nu23 * nu31));
            packed[2] = toReal(r * e1 * (nu31 + nu21 * nu32));
            packed[3] = toReal(r * e2 * (1.0 - nu13 * nu31));
            packed[4] = toReal(r * e2 * (nu32 + nu12 * nu31));
            packed[5] = toReal(r * e3 * (1.0 - nu12 * nu21));
        }
    }
    // Shear terms C44, C55, C66 of G12, G23, G31.
    constexpr int32_t kShearTerm[3] = {6, 9, 11};
    // A missing shear modulus leaves its term 0 and raises the flag, but the normal terms already
    // computed stay in place.
    for (int32_t s = 0; s < 3; ++s) {
        if (isSet(&eng[6 + s]))
            packed[kShearTerm[s]] = eng[6 + s];
        else
            *flag = 1;
    }
}

void MAT_PLANE_STRESS_REDUCE(const float* c, float* q, int32_t* flag)
{
    const double c33 = el(c, 6, 3, 3);
    if (c33 == 0.0) {
        *flag = 1;
        return;
    }
    *flag = 0;
    // Rows 1, 2 and 4 are the in-plane 11, 22 and 12. Eliminating the 33 strain subtracts C(i,3)
    // C(3,j) / C33; both triangles of c are read, so it must be full. C11 = C33 = 1.2 and C13 =
    // 0.4 give Q11 = 1.2 - 0.16 / 1.2 = 1.067.
    constexpr int32_t kKept[3] = {1, 2, 4};
    for (int32_t b = 0; b < 3; ++b) {
        for (int32_t a = 0; a <= b; ++a) {
            const int32_t i = kKept[a], j = kKept[b];
            const float v = toReal(el(c, 6, i, j) - static_cast<double>(el(c, 6, i, 3)) * el(c, 6, 3, j) / c33);
            el(q, 3, a + 1, b + 1) = v;
            el(q, 3, b + 1, a + 1) = v;
        }
    }
}

void MAT_Q_FROM_ENG_2D(const float* eng, float* q, int32_t* flag)
{
    *flag = 0;
    std::fill(q, q + 9, 0.0f);
    // G12 is stored before the checks, so it is present even when the flag is raised.
    el(q, 3, 3, 3) = eng[6];
    const double e1 = eng[0], e2 = eng[1], nu12 = eng[3];
    if (e1 == 0.0) {
        *flag = 1;
        return;
    }
    const double d = 1.0 - nu12 * (nu12 * e2 / e1);
    if (d == 0.0) {
        *flag = 1;
        return;
    }
    el(q, 3, 1, 1) = toReal(e1 / d);
    el(q, 3, 2, 2) = toReal(e2 / d);
    el(q, 3, 1, 2) = toReal(nu12 * e2 / d);
    el(q, 3, 2, 1) = el(q, 3, 1, 2);
}

void MAT_COPY_DEFINED(const float* source, float* target, const int32_t* n)
{
    for (int32_t i = 0; i < *n; ++i)
        target[i] = isSet(&source[i]) ? source[i] : 0.0f;
}

void MAT_ANISO_FILL_MATRICES(float* full, const float* packed)
{
    // Unset words must become 0 before unpacking, or the marker's bits would enter the matrix as
    // an ordinary number.
    float defined[21];
    const int32_t n = 21;
    MAT_COPY_DEFINED(packed, defined, &n);
    MAT_UNPACK_SYM6(full, defined);
}

} // extern "C"
