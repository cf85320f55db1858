/*
 * Turns an expanded ply stack and the records of its materials into one laminate record.
 * MAT_LAM_COMPUTE walks the plies once from the bottom up, rotates each into laminate axes and
 * adds it to sums over the thickness. The sums are then inverted or scaled into engineering
 * constants, expansions and stiffnesses, on 6 x 6 matrices for solid laminates and 3 x 3 matrices
 * otherwise. The second walk, in transverseShear, needs the bending sums and mean heights of the
 * first, so it can only come after it. Overflow is gathered in one flag, which outranks a failed
 * stiffness at the end.
 */
#include "materials/lam/classical_lamination.h"

#include "materials/util/comp/material_messages.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/matrix_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kSevNote = 7;
constexpr float kZero = 0.0f;
constexpr int32_t kTwo = 2, kThree = 3, kSix = 6, kOne = 1;

using matrec::el;

// r (n x 1) = m (n x n) v.
void apply(const float* m, const float* v, float* r, int32_t n)
{
    utlmatmult(m, v, r, &n, &n, &kOne);
}

// r = t' (m v): a ply-axes vector taken through a stiffness into laminate axes.
void transposedApply(const float* t, const float* m, const float* v, float* r, int32_t n)
{
    // The buffers are sized for the 6 x 6 case, so n must not exceed 6. The product m v is formed
    // first because the transposed matrix has to act on the stress-like vector, not on the
    // strains.
    float mv[6], tt[36];
    apply(m, v, mv, n);
    utlmattranspose(t, tt, &n, &n);
    apply(tt, mv, r, n);
}

bool finite(const float* values, int32_t n)
{
    return std::all_of(values, values + n, [](float v) { return std::isfinite(v); });
}

// False when m (n x n) is singular. A matrix holding inf or NaN is not
// inverted and sets overflow: its plies are beyond single precision.
bool invert(float* m, int32_t n, bool* overflow)
{
    if (!finite(m, n * n)) {
        *overflow = true;
        return false;
    }
    int32_t status = 0;
    // The inverse replaces m, so a caller that needs the stiffness again has to unpack it anew.
    MATRIX_INVERT(m, &n, &kZero, &status);
    return status == 0;
}

// The in-plane quantities of one ply in laminate axes.
struct Ply {
    float a[9];     // direction cosines
    float t2[9];    // laminate to ply strains
    float qbar[9];  // in-plane stiffness
    float ebar[9];  // diag(E1, E2, G12) rotated

    Ply(const float* record, float theta)
    {
        MAT_ROT_MATRIX_3D(a, &theta, &kZero, &kZero);
        MAT_ROT_TERMS_2D(&theta, t2);
        float q[9];
        MAT_UNPACK_SYM3(q, record + 74);
        MAT_SYM_CONGRUENCE(q, t2, qbar, &kThree);
        // Only the moduli on the diagonal enter here, without the Poisson coupling held in q. Both
        // rotations use t2, so it must be filled before either of them.
        float e[9] = {};
        e[0] = matrec::at(record, 2);
        e[4] = matrec::at(record, 3);
        e[8] = matrec::at(record, 8);
        MAT_SYM_CONGRUENCE(e, t2, ebar, &kThree);
    }
};

// The transverse shear stiffness (2x2 by columns); false when a rotated ply
// shear stiffness or the final flexibility is singular (overflow set when
// it held inf or NaN).
bool transverseShear(const int32_t* plyIndex, const float* thickness, const float* angle, int32_t p, float h,
                     const float* records, const float* ei, float z1, float z2, float* moments, float* g,
                     bool* overflow)
{
    // f gathers the shear flexibility ply by ply. moments carries one running value per direction
    // from ply to ply and is not reset here, so its first two entries must be 0 on entry.
    float f[4] = {};
    float zb = -h / 2.0f;
    for (int32_t k = 0; k < p; ++k) {
        const float* r = records + static_cast<int64_t>(plyIndex[k] - 1) * kMatRecordWords;
        const float t = thickness[k], zt = zb + t, zm = (zb + zt) / 2.0f;
        const Ply ply(r, angle[k]);
        const float c = ply.a[0], s = ply.a[1];
        const float rot[4] = {c, -s, s, c};
        const float gt[4] = {matrec::at(r, 10), 0.0f, 0.0f, matrec::at(r, 9)};
        float gbar[4];
        MAT_SYM_CONGRUENCE(gt, rot, gbar, &kTwo);
        // From here on gbar is a compliance: the plies are summed as flexibilities, and the sum is
        // turned back into a stiffness after the loop.
        if (!invert(gbar, 2, overflow))
            return false;
        float integral[2];
        const float z[2] = {z1, z2};
        const float e[2] = {el(ply.ebar, 3, 1, 1), el(ply.ebar, 3, 2, 2)};
        for (int32_t i = 0; i < 2; ++i) {
            const float zi = z[i], ek = e[i];
            const float u0 = moments[i] / ek;
            // Exact integral over the ply of the square of ek * (u0 + (zi - zb) * x - x * x / 2),
            // with x running from 0 to t. A single ply with t = 1, zb = -0.5, zi = 0 and u0 = 0
            // gives ek * ek / 120. With ei = ek / 12 and h = 1, the scaling below makes that 144 /
            // 120 = 1.2 times the ply compliance, which is the familiar shear factor of 5/6.
            integral[i] = t * ek * ek *
                          (u0 * (u0 + (zi - zb) * t - t * t / 3.0f) + t * t * (zi * ((zi - 2.0f * zb) / 3.0f - t / 4.0f)) +
                           t * t * (t * t / 20.0f + zb * zb / 3.0f + t * zb / 4.0f));
            // Advanced only after the integral has used the old value, which belongs to the bottom
            // face of this ply. The new value belongs to its top face, where the next ply starts.
            moments[i] += ek * t * (zi - zm);
        }
        f[0] += gbar[0] * integral[0];
        f[2] += gbar[2] * integral[0];
        f[1] += gbar[1] * integral[1];
        f[3] += gbar[3] * integral[1];
        zb = zt;
    }
    const float ei1 = el(ei, 3, 1, 1), ei2 = el(ei, 3, 2, 2);
    // Stored by columns, entries 0 and 2 form the first row and entries 1 and 3 the second. The
    // rows are scaled by different bending stiffnesses, so f need not be symmetric, and the
    // off-diagonal terms are averaged after the inversion.
    f[0] *= h / (ei1 * ei1);
    f[2] *= h / (ei1 * ei1);
    f[1] *= h / (ei2 * ei2);
    f[3] *= h / (ei2 * ei2);
    if (!invert(f, 2, overflow))
        return false;
    const float mean = (f[1] + f[2]) / 2.0f;
    g[0] = f[0];
    g[1] = mean;
    g[2] = mean;
    g[3] = f[3];
    return true;
}

// Whether every set word of a record is a finite number: plies whose
// thickness, angle or constants overflow single precision leave inf or NaN.
bool allFinite(const float* record)
{
    for (int32_t w = 1; w <= kMatRecordWords; ++w)
        if (matrec::defined(record, w) && !std::isfinite(matrec::at(record, w)))
            return false;
    return true;
}

// first is a word number counted from 1; the caller keeps first + n - 1 within the record.
void copyWords(float* out, int32_t first, const float* values, int32_t n)
{
    std::memcpy(&matrec::at(out, first), values, sizeof(float) * static_cast<std::size_t>(n));
}

} // namespace

extern "C" {

int32_t MAT_LAM_COMPUTE(const int32_t* plyIndex, const float* thickness, const float* angle, const int32_t* p,
                        const float* h, const float* offset, const float* records, const int32_t* all3D,
                        const int32_t* anyGroup1, const int32_t* modelsOK, const int32_t* anyFieldStiffness,
                        float* out)
{
    const int32_t plies = *p;
    const float total = *h;
    const bool solid = *all3D == 1;
    // Words that are not computed later stay unset, which keeps them apart from a computed 0 and
    // lets allFinite pass over them.
    matrec::setUnset(out, 1, kMatRecordWords);
    matrec::at(out, 40) = static_cast<float>(plies);
    matrec::at(out, 1) = matrec::at(records, 1);
    matrec::at(out, 39) = total;
    matrec::at(out, 41) = *offset;
    if (*modelsOK == 0 || plies < 1)
        return 0;

    bool stiffnessOK = true;
    // Height of the mid-plane above the reference surface. Ply heights below are measured from the
    // mid-plane, so d is what moves the stiffness sums to the reference surface. An offset of -h/2
    // gives d = 0; h = 2 with offset 0 gives d = 1.
    const float d = total / 2.0f + *offset;
    float sa[21] = {}, se[6] = {}, sb[6] = {}, sk[6] = {}, n[3] = {}, mt[3] = {};
    float m[36] = {}, ei[9] = {};
    float rhoT = 0.0f, w30T = 0.0f, rhoCT = 0.0f, q11T = 0.0f, q11Tz = 0.0f, q22T = 0.0f, q22Tz = 0.0f;
    int32_t noDensity = 0;

    float zb = -total / 2.0f;
    for (int32_t k = 0; k < plies; ++k) {
        // Record numbers count from 1, and plies of the same material may share a record.
        const float* r = records + static_cast<int64_t>(plyIndex[k] - 1) * kMatRecordWords;
        const float t = thickness[k], theta = angle[k], zt = zb + t;
        Ply ply(r, theta);
        const float back = -theta;
        float x[3], pT[6], pM[6];
        if (solid) {
            float c[36], cbar[36], t6[36], t6Back[36], aBack[9], packed[21];
            MAT_UNPACK_SYM6(c, r + 53);
            MAT_TRANSFORM_MATRIX_6(t6, ply.a);
            MAT_SYM_CONGRUENCE(c, t6, cbar, &kSix);
            // Expansions are not averaged directly, because bonded plies restrain each other. The
            // stresses of full restraint are averaged instead and multiplied by the laminate
            // compliance after the loop.
            transposedApply(t6, c, r + 23, pT, 6);
            transposedApply(t6, c, r + 41, pM, 6);
            // The ply's expansion in laminate axes: the strain transformation
            // taken back from ply to laminate axes.
            MAT_ROT_MATRIX_3D(aBack, &back, &kZero, &kZero);
            MAT_TRANSFORM_MATRIX_6(t6Back, aBack);
            float x6[6];
            apply(t6Back, r + 23, x6, 6);
            // Only the in-plane terms are kept. The in-plane shear term stands fourth in the
            // six-term order, just as the other branch takes word 27 after words 24 and 25.
            x[0] = x6[0];
            x[1] = x6[1];
            x[2] = x6[3];
            MAT_CLEAN_PACK_SYM6(cbar, packed);
            for (int32_t i = 0; i < 21; ++i)
                sa[i] += packed[i] * t / total;
            for (int32_t i = 0; i < 6; ++i) {
                se[i] += pT[i] * t / total;
                sb[i] += pM[i] * t / total;
            }
        } else {
            float q[9], t2Back[9], packed[6];
            MAT_UNPACK_SYM3(q, r + 74);
            const float alpha[3] = {matrec::at(r, 24), matrec::at(r, 25), matrec::at(r, 27)};
            const float beta[3] = {matrec::at(r, 42), matrec::at(r, 43), matrec::at(r, 45)};
            transposedApply(ply.t2, q, alpha, pT, 3);
            transposedApply(ply.t2, q, beta, pM, 3);
            MAT_ROT_TERMS_2D(&back, t2Back);
            apply(t2Back, alpha, x, 3);
            MAT_CLEAN_PACK_SYM3(ply.qbar, packed);
            for (int32_t i = 0; i < 6; ++i)
                sa[i] += packed[i] * t / total;
            for (int32_t i = 0; i < 3; ++i) {
                se[i] += pT[i] * t / total;
                sb[i] += pM[i] * t / total;
            }
        }

        float kappa[9], kbar[9], kPacked[6];
        MAT_UNPACK_SYM3(kappa, r + 16);
        MAT_SYM_CONGRUENCE(kappa, ply.a, kbar, &kThree);
        MAT_CLEAN_PACK_SYM3(kbar, kPacked);
        for (int32_t i = 0; i < 6; ++i)
            sk[i] += kPacked[i] * t / total;

        // These are the integrals of z and z * z over the ply. A ply from 0 to 1 gives 1/2 and
        // 1/3.
        const float squares = (zt * zt - zb * zb) / 2.0f;
        const float cubes = (zt * zt * zt - zb * zb * zb) / 3.0f;
        float y[3];
        apply(ply.qbar, x, y, 3);
        for (int32_t i = 0; i < 3; ++i) {
            n[i] += y[i] * t;
            mt[i] += y[i] * squares;
        }
        for (int32_t c = 1; c <= 3; ++c)
            for (int32_t j = 1; j <= 3; ++j) {
                const float q = el(ply.qbar, 3, j, c);
                el(m, 6, j, c) += q * t;
                // The d terms come from integrating (z + d) and its square. A single ply with h =
                // 2 and offset 0 has squares = 0, cubes = 2/3 and d = 1. The coupling term is then
                // 2 q and the bending term (2/3 + 2) q = 8/3 q, the integral of z * z from 0 to 2.
                el(m, 6, j + 3, c) += q * (squares + d * t);
                el(m, 6, j + 3, c + 3) += q * cubes + 2.0f * d * q * squares + d * d * q * t;
                // Not shifted by d, since transverseShear also measures heights from the
                // mid-plane.
                el(ei, 3, j, c) += el(ply.ebar, 3, j, c) * cubes;
            }

        const float rho = matrec::at(r, 16), heat = matrec::at(r, 23), w30 = matrec::at(r, 30);
        const float zm = (zb + zt) / 2.0f;
        rhoT += rho * t;
        w30T += w30 * t;
        rhoCT += rho * heat * t;
        if (rho <= 0.0f)
            ++noDensity;
        q11T += el(ply.qbar, 3, 1, 1) * t;
        q11Tz += el(ply.qbar, 3, 1, 1) * t * zm;
        q22T += el(ply.qbar, 3, 2, 2) * t;
        q22Tz += el(ply.qbar, 3, 2, 2) * t * zm;
        zb = zt;
    }

    // Specific heat is weighted by mass: equally thick plies with densities 1 and 3 and heats 10
    // and 20 give 70 / 4 = 17.5. Without any mass there is nothing to weight by, and this test
    // keeps rhoT from being a zero divisor.
    if (noDensity == plies || rhoT <= 0.0f) {
        matrec::at(out, 16) = 0.0f;
        matrec::at(out, 23) = 0.0f;
    } else {
        matrec::at(out, 16) = rhoT / total;
        matrec::at(out, 23) = rhoCT / rhoT;
    }
    matrec::at(out, 30) = w30T / total;

    // The ply loop filled the coupling block only below the diagonal, so it is mirrored before m
    // is checked and packed.
    for (int32_t c = 1; c <= 6; ++c)
        for (int32_t j = c + 1; j <= 6; ++j)
            el(m, 6, c, j) = el(m, 6, j, c);

    // Sums of plies beyond single precision: inf or NaN.
    bool overflow = !finite(sa, 21) || !finite(se, 6) || !finite(sb, 6) || !finite(sk, 6) || !finite(n, 3) ||
                    !finite(mt, 3) || !finite(m, 36) || !finite(ei, 9);
    float eng[9];
    int32_t flag = 0;
    if (solid) {
        copyWords(out, 54, sa, 21);
        float l[36];
        MAT_UNPACK_SYM6(l, sa);
        stiffnessOK = invert(l, 6, &overflow);
        if (stiffnessOK) {
            MAT_COMPLIANCE_TO_ENG(l, eng, &flag);
            copyWords(out, 2, eng, 9);
            stiffnessOK = flag == 0;
        }
        if (stiffnessOK) {
            // l is a compliance at this point, so the averaged restraint stresses become free
            // expansions. The stiffness is unpacked again afterwards for the coupling check.
            apply(l, se, &matrec::at(out, 24), 6);
            apply(l, sb, &matrec::at(out, 42), 6);
            MAT_UNPACK_SYM6(l, sa);
            MAT_CHECK_COUPLING_BOUNDS(l, &kSix, &flag);
            stiffnessOK = flag == 0;
        }
    } else {
        copyWords(out, 75, sa, 6);
        float l[9];
        MAT_UNPACK_SYM3(l, sa);
        // Has to run before invert, while l is still the stiffness. The constants are stored even
        // when flag reports a failure.
        MAT_Q_TO_ENG_2D(l, eng, &flag);
        copyWords(out, 2, eng, 9);
        stiffnessOK = flag == 0 && invert(l, 3, &overflow);
        if (stiffnessOK) {
            float v[3];
            apply(l, se, v, 3);
            matrec::at(out, 24) = v[0];
            matrec::at(out, 25) = v[1];
            matrec::at(out, 27) = v[2];
            apply(l, sb, v, 3);
            matrec::at(out, 42) = v[0];
            matrec::at(out, 43) = v[1];
            matrec::at(out, 45) = v[2];
            MAT_UNPACK_SYM3(l, sa);
            MAT_CHECK_COUPLING_BOUNDS(l, &kThree, &flag);
            stiffnessOK = flag == 0;
        }
    }

    // Without the scratch array only the transverse shear is lost: it stays
    // 0 and the stiffness counts as failed.
    float shear[4] = {};
    int64_t scratch = 0;
    if (stiffnessOK) {
        const int32_t size = 2 * plies + 4, zero = 1;
        if (MEM_ALLOC_WORDS(&size, &zero, &scratch) != 0) {
            stiffnessOK = false;
        } else {
            float* moments = static_cast<float*>(mempoolbase()) + (scratch - 1);
            float g[4];
            // The two ratios are mean ply heights weighted by in-plane stiffness, one for each
            // direction. A stack symmetric about the mid-plane gives 0 for both.
            stiffnessOK = transverseShear(plyIndex, thickness, angle, plies, total, records, ei, q11Tz / q11T,
                                          q22Tz / q22T, moments, g, &overflow);
            if (stiffnessOK)
                std::copy(g, g + 4, shear);
        }
    }

    float packed[21], b[9], bPacked[6];
    MAT_CLEAN_PACK_SYM6(m, packed);
    copyWords(out, 81, packed, 6);
    copyWords(out, 87, packed + 6, 6);
    // The last nine packed values are read row by row as a 3 x 3 block, so row 2, column 3 is
    // packed[17]. Packing that block as symmetric leaves six values.
    for (int32_t i = 1; i <= 3; ++i)
        for (int32_t j = 1; j <= 3; ++j)
            el(b, 3, i, j) = packed[12 + (i - 1) * 3 + (j - 1)];
    MAT_CLEAN_PACK_SYM3(b, bPacked);
    copyWords(out, 93, bPacked, 6);
    copyWords(out, 17, sk, 6);
    copyWords(out, 48, n, 3);
    copyWords(out, 51, mt, 3);
    copyWords(out, 117, shear, 4);
    if (solid)
        for (int32_t w = 0; w < 6; ++w)
            matrec::at(out, 75 + w) = matrec::at(out, 81 + w) / total;

    MEM_FREE_WORDS(&scratch);
    // A record of inf or NaN, or one made from them, is no laminate: nothing
    // is said of its stiffness or density, the caller reports the failure.
    if (overflow || !allFinite(out))
        return 1;
    // A failed stiffness does not change the return value, and the sums stored above stay in the
    // record. Word 38 is set only when all three conditions hold.
    if (*anyGroup1 == 1 && !stiffnessOK && *anyFieldStiffness == 0) {
        matShowNamed(kMsgLaminateStiffnessUnusable, kSevNote, nullptr, 0);
        matrec::at(out, 38) = 1.0f;
    }
    // Only a mixture draws the note, because the averages then count some plies as massless. When
    // no ply has a density, word 16 is simply 0.
    if (noDensity > 0 && noDensity < plies)
        matShowNamed(kMsgPartialDensity, kSevNote, nullptr, 0);
    return 0;
}

} // extern "C"
