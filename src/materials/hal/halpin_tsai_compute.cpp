// The Halpin-Tsai equations: reinforcement factors by kind, the composite's
// elastic constants property by property, the two-phase expansion formula
// and the composite's record.
#include "materials/hal/halpin_tsai.h"

#include "materials/util/elastic_constants.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "materials/util/stiffness_terms.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/matrix_math.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSix = 6;
constexpr float kZero = 0.0f;

using matrec::at;

// Mixture is the factor times vm * ym + vf * yf; HalpinTsai goes through halpinTsai() with the
// factor as xi.
enum class Rule { Mixture, HalpinTsai };
constexpr Rule RM = Rule::Mixture, HT = Rule::HalpinTsai;

// The properties of one reinforcement code: record words and rules.
struct Properties {
    // Only the first n places count. Place k of words and rules belongs to factor k of
    // MAT_HAL_XI_FACTORS, so the order here and there must change together.
    int32_t n;
    int32_t words[6];
    Rule rules[6];
};

Properties propertiesOf(int32_t code, int32_t theory)
{
    switch (code) {
    case 1:
        // Theory 2 synthesises nu23 (word 6) in the fifth place, other theories G23 (word 9).
        // MAT_HAL_PROPERTIES derives the missing one of the two.
        return {5, {2, 3, 5, 8, theory == 2 ? 6 : 9}, {RM, HT, RM, HT, HT}};
    case 2:
        return {5, {2, 3, 5, 8, 9}, {HT, HT, RM, HT, HT}};
    case 3:
        return {6, {2, 3, 4, 5, 8, 9}, {RM, HT, HT, RM, HT, HT}};
    case 4:
        return {6, {2, 3, 4, 5, 8, 9}, {HT, HT, HT, RM, HT, HT}};
    case 5:
        return {2, {2, 8}, {HT, HT}};
    default:
        return {0, {}, {}};
    }
}

// Computes ym (1 + xi eta vf) / (1 - eta vf) with eta = (r - 1) / (r + xi) and r = yf / ym. With
// xi = 2, yf = 10, ym = 1 and vf = 0.5, eta is 9 / 12 = 0.75 and the result 1.75 / 0.625 = 2.8.
double halpinTsai(double xi, double yf, double ym, double vf)
{
    if (ym == 0.0)
        return 0.0;
    const double r = yf / ym, s = xi + r;
    // Here eta would be infinite; the formula's limit is -xi * ym, whatever vf is.
    if (s == 0.0)
        return -xi * ym;
    const double eta = (r - 1.0) / s;
    return ym * (1.0 + xi * eta * vf) / (1.0 - eta * vf);
}

// Inverts in place, so the caller's matrix is overwritten; on false its contents are not to be
// used.
bool invert6(float* m)
{
    int32_t status = 0;
    MATRIX_INVERT(m, &kSix, &kZero, &status);
    return status == 0;
}

// A constituent's compliance and coefficients; all 0 when its constants
// give no stiffness.
struct Phase {
    float s[36] = {};
    float alpha[6] = {};
    float beta[6] = {};

    explicit Phase(const float* record)
    {
        float packed[21], c[36];
        int32_t flag = 0;
        // Record words count from 1, so record + 1 is word 2, the first elastic constant. Likewise
        // record + 23 and record + 41 below are words 24 and 42.
        MAT_ORTHO_STIFFNESS(record + 1, packed, &flag);
        if (flag != 0)
            return;
        MAT_UNPACK_SYM6(c, packed);
        if (!invert6(c))
            return;
        // By now c holds the inverse of the stiffness, that is the compliance.
        std::copy_n(c, 36, s);
        std::copy_n(record + 23, 6, alpha);
        std::copy_n(record + 41, 6, beta);
    }
};

// The two-phase expansion of one group (thermal or moisture).
void expansion(float vf, float vm, const float* af, const float* am, const Phase& f, const Phase& m,
               const float* sc, float* out)
{
    const float fractions[2] = {vf, vm};
    float pair[12], compliance[72];
    // The fibre goes first in both arrays, as MAT_HAL_EXPANSION expects.
    std::copy_n(af, 6, pair);
    std::copy_n(am, 6, pair + 6);
    std::copy_n(f.s, 36, compliance);
    std::copy_n(m.s, 36, compliance + 36);
    MAT_HAL_EXPANSION(fractions, pair, compliance, sc, out);
}

} // namespace

extern "C" {

int32_t MAT_HAL_XI_FACTORS(const int32_t* code, const float* vf, const int32_t* theory, const float* ratios,
                           const float* nuMatrix, float* xi)
{
    // This term matters only at high fibre fractions: vf = 0.5 adds about 0.04, vf = 0.7 about
    // 1.13.
    const float p = 40.0f * static_cast<float>(std::pow(static_cast<double>(*vf), 10));
    const float a1 = ratios[0], a2 = ratios[1];
    // A matrix nu of 1/3 gives 1 / (4 - 1) = 1/3.
    const float shear23 = 1.0f / (4.0f - 3.0f * *nuMatrix);
    switch (*code) {
    case 1:
        xi[0] = 1.0f;
        xi[1] = p + 2.0f;
        xi[2] = 1.0f;
        xi[3] = p + 1.0f;
        if (*theory == 1)
            xi[4] = shear23;
        else if (*theory == 2)
            xi[4] = p + 2.0f;
        break;
    case 2:
        xi[0] = 2.0f * a1 + p;
        xi[1] = p + 2.0f;
        xi[2] = 1.0f;
        xi[3] = p + 1.0f;
        xi[4] = shear23;
        break;
    case 3:
        xi[0] = 1.0f;
        xi[1] = 2.0f * a1 + p;
        xi[2] = p + 2.0f;
        xi[3] = 1.0f;
        xi[4] = std::pow(a1, 1.73f) + p;
        xi[5] = p + 2.0f;
        break;
    case 4:
        xi[0] = 2.0f * a1 + p;
        xi[1] = 2.0f * a2 + p;
        xi[2] = p + 2.0f;
        xi[3] = 1.0f;
        // The mean of the two ratios takes the place of a1; with a1 = a2 this equals the factor of
        // code 3.
        xi[4] = std::pow((a1 + a2) / 2.0f, 1.73f) + p;
        xi[5] = p + 2.0f;
        break;
    case 5:
        xi[0] = p + 2.0f;
        xi[1] = p + 1.0f;
        break;
    default:
        break;
    }
    return 0;
}

// Works in two stages: y takes the synthesised properties in the order of propertiesOf, then the
// switch spreads them over the nine constants and derives the rest from symmetry. An unknown code
// yields nine zeros.
void MAT_HAL_PROPERTIES(const int32_t* code, const float* vf, const float* vm, const int32_t* theory,
                        const float* xi, const float* fibre, const float* matrix, float* eng)
{
    const Properties props = propertiesOf(*code, *theory);
    const double f = *vf, m = *vm;
    double y[6] = {};
    for (int32_t k = 0; k < props.n; ++k) {
        const double yf = at(fibre, props.words[k]), ym = at(matrix, props.words[k]);
        // The mixture rule uses both given fractions, while halpinTsai sees vf alone and takes the
        // matrix as the remainder.
        y[k] = props.rules[k] == RM ? xi[k] * (m * ym + f * yf) : halpinTsai(xi[k], yf, ym, f);
    }
    // E1 E2 E3 nu12 nu23 nu31 G12 G23 G31
    double e[9] = {};
    switch (*code) {
    case 1:
    case 2:
        e[0] = y[0];
        e[1] = e[2] = y[1];
        e[3] = y[2];
        // Reciprocity gives nu31 = E3 * nu13 / E1, with nu13 equal to nu12. For E1 = 140, E3 = 10
        // and nu12 = 0.3 that is about 0.021.
        if (y[0] != 0.0)
            e[5] = e[2] * y[2] / y[0];
        e[6] = e[8] = y[3];
        // In the isotropic 2-3 plane E2 = 2 (1 + nu23) G23, so either constant follows from the
        // other: E2 = 10 and G23 = 4 give nu23 = 0.25, and back. Under code 1 with a theory other
        // than 1 or 2 both stay 0.
        if (*code == 2 || *theory == 1) {
            e[7] = y[4];
            if (y[4] != 0.0)
                e[4] = e[2] / (2.0 * y[4]) - 1.0;
        } else if (*theory == 2) {
            e[4] = y[4];
            if (y[4] + 1.0 != 0.0)
                e[7] = e[2] / (2.0 * (y[4] + 1.0));
        }
        break;
    case 3:
    case 4: {
        const double nf = at(fibre, 6), nm = at(matrix, 6);
        // nu23 is an inverse mixture, 1 / (vf / nf + (1 - vf) / nm). For vf = 0.6, nf = 0.2 and nm
        // = 0.4, d is 0.32 and nu23 is 0.08 / 0.32 = 0.25.
        const double d = f * nm + (1.0 - f) * nf;
        e[0] = y[0];
        e[1] = y[1];
        e[2] = y[2];
        e[3] = y[3];
        e[4] = d != 0.0 ? nm * nf / d : 0.0;
        e[6] = e[8] = y[4];
        e[7] = y[5];
        if (y[0] != 0.0)
            e[5] = y[3] * y[2] / y[0];
        break;
    }
    case 5:
        e[0] = e[1] = e[2] = y[0];
        e[6] = e[7] = e[8] = y[1];
        // Isotropic relation nu = E / (2G) - 1: E = 10 and G = 4 give 0.25.
        if (y[1] != 0.0)
            e[3] = e[4] = e[5] = y[0] / (2.0 * y[1]) - 1.0;
        break;
    default:
        break;
    }
    for (int32_t k = 0; k < 9; ++k)
        eng[k] = static_cast<float>(e[k]);
}

void MAT_HAL_EXPANSION(const float* fractions, const float* expansion, const float* compliance,
                       const float* composite, float* out)
{
    const double vf = fractions[0], vm = fractions[1];
    const float* af = expansion;
    const float* am = expansion + 6;
    const float* sf = compliance;
    const float* sm = compliance + 36;
    float mean[6], diff[6], d[36], gap[36];
    for (int32_t i = 0; i < 6; ++i) {
        mean[i] = static_cast<float>(vf * af[i] + vm * am[i]);
        diff[i] = am[i] - af[i];
    }
    for (int32_t k = 0; k < 36; ++k) {
        d[k] = sm[k] - sf[k];
        gap[k] = composite[k] - static_cast<float>(vf * sf[k] + vm * sm[k]);
    }
    // The plain average is stored first, so it stands as the answer when D cannot be inverted, as
    // with two phases of equal compliance.
    std::copy_n(mean, 6, out);
    if (!invert6(d))
        return;
    // out = mean + M' diff with M = D^-1 (Sc - Sbar).
    float m[36], mt[36], v[6];
    // When the composite's compliance equals the phase average, gap and M are 0 and the mean is
    // unchanged. In one dimension, D = 2, gap = 0.2 and diff = 4 add 0.1 * 4 = 0.4.
    utlmatmult(d, gap, m, &kSix, &kSix, &kSix);
    utlmattranspose(m, mt, &kSix, &kSix);
    matterms::apply6(mt, diff, v);
    for (int32_t i = 0; i < 6; ++i)
        out[i] = mean[i] + v[i];
}

int32_t MAT_HAL_COMPUTE(const int32_t* code, const float* vf, const float* vm, const int32_t* theory,
                        const float* factors, const float* fibre, const float* matrix, const int32_t* fibreGroup1,
                        const int32_t* matrixGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                        float* result)
{
    matrec::setUnset(result, 1, kMatRecordWords);
    at(result, 37) = static_cast<float>(*code);
    at(result, 1) = at(fibre, 1);
    if (*modelsOK == 0)
        return 0;
    MAT_HAL_PROPERTIES(code, vf, vm, theory, factors, fibre, matrix, &at(result, 2));
    const Phase f(fibre), m(matrix);

    float rhoF = at(fibre, 16), rhoM = at(matrix, 16);
    // One density that is not positive replaces both by 1. The weights of word 23 are then the
    // volume fractions alone, and word 16 becomes vf + vm.
    if (!(rhoF > 0.0f) || !(rhoM > 0.0f))
        rhoF = rhoM = 1.0f;
    at(result, 16) = *vm * rhoM + *vf * rhoF;
    at(result, 30) = *vf * at(fibre, 30) + *vm * at(matrix, 30);
    // Averaged by mass, so word 16 must be set first. With vf = 0.6, vm = 0.4, densities 2 and 1,
    // and values 1 and 2 for fibre and matrix, it is (0.8 + 1.2) / 1.6 = 1.25.
    at(result, 23) = (*vm * at(matrix, 23) * rhoM + *vf * at(fibre, 23) * rhoF) / at(result, 16);

    bool valid = false;
    float packed[21];
    int32_t flag = 0;
    MAT_ORTHO_STIFFNESS(&at(result, 2), packed, &flag);
    if (flag == 0) {
        float c[36], sc[36];
        MAT_UNPACK_SYM6(c, packed);
        MAT_CLEAN_PACK_SYM6(c, &at(result, 54));
        const matterms::Derived d = matterms::fromStiffness(result, false, sc);
        // The expansion formula needs the composite's compliance sc; without it neither group of
        // coefficients is computed.
        if (d.compliance) {
            expansion(*vf, *vm, f.alpha, m.alpha, f, m, sc, &at(result, 24));
            expansion(*vf, *vm, f.beta, m.beta, f, m, sc, &at(result, 42));
        }
        valid = d.valid;
    }
    // These averages do not depend on the stiffness, so they are filled even when it could not be
    // formed.
    for (int32_t w = 17; w <= 22; ++w)
        at(result, w) = *vf * at(fibre, w) + *vm * at(matrix, w);
    const int32_t anyGroup1 = *fibreGroup1 != 0 || *matrixGroup1 != 0 ? 1 : 0;
    matterms::reportUnusable(result, anyGroup1, valid, *anyFieldStiffness);
    return 0;
}

} // extern "C"
