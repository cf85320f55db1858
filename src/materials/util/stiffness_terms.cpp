/*
 * Carries stiffness, expansion and conductivity into rotated axes, and derives plane-stress terms,
 * compliance and engineering constants from a 3D stiffness held in a record. Results of rotate are
 * packed in the record's order. The outcome of fromStiffness tells a caller how far the derivation
 * got, and its validity is the kind of value reportUnusable takes.
 */
#include "materials/util/stiffness_terms.h"

#include "materials/sfc/short_fibre.h"
#include "materials/util/comp/material_messages.h"
#include "materials/util/elastic_constants.h"
#include "materials/util/material_matrix.h"
#include "materials/util/record_words.h"
#include "sgm/eval/coord_frames.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/matrix_math.h"

#include <algorithm>

namespace {

constexpr int32_t kOne = 1, kThree = 3, kSix = 6;
constexpr float kZero = 0.0f;
constexpr int32_t kSevNote = 7;

} // namespace

namespace matterms {

void apply6(const float* s, const float* v, float* r)
{
    utlmatmult(s, v, r, &kSix, &kSix, &kOne);
}

void rotate(const float* c, const float* alpha, const float* beta, const float* k, const float* a, Rotated* out)
{
    float t[36], m[36], cr[36];
    // The half product t' c is kept because it also turns expansion coefficients straight into
    // rotated stresses, t' c alpha, without rotating the coefficients first.
    MAT_TRANSFORM_MATRIX_6(t, a);
    // m = t' c, and t' c t symmetric from it.
    MATH_MAT_MUL_F(t, c, m, &kSix, &kSix, &kSix);
    MAT_SYM_TRIPLE_PRODUCT(m, t, cr, &kSix, &kSix);
    MAT_CLEAN_PACK_SYM6(cr, out->c);
    apply6(m, alpha, out->thermal);
    apply6(m, beta, out->moisture);
    float kr[9];
    MAT_SYM_CONGRUENCE(k, a, kr, &kThree);
    MAT_CLEAN_PACK_SYM3(kr, out->k);
}

Derived fromStiffness(float* record, bool engineering, float* s)
{
    // Both results start false, so each early return reports failure. Words written before that
    // point stay in the record, for example 75 to 80 when the inversion fails.
    Derived d;
    float c[36], q[9];
    MAT_UNPACK_SYM6(c, &matrec::at(record, 54));
    int32_t flag = 0;
    MAT_PLANE_STRESS_REDUCE(c, q, &flag);
    if (flag != 0)
        return d;
    MAT_CLEAN_PACK_SYM3(q, &matrec::at(record, 75));
    // The inversion works in place on this copy; c must survive for the bounds check below.
    std::copy(c, c + 36, s);
    MATRIX_INVERT(s, &kSix, &kZero, &flag);
    if (flag != 0)
        return d;
    // Without engineering, words 2 to 10 are left alone and compliance is still reported. If the
    // conversion fails, those words have been set to zero.
    if (engineering) {
        MAT_COMPLIANCE_TO_ENG(s, &matrec::at(record, 2), &flag);
        if (flag != 0)
            return d;
    }
    d.compliance = true;
    MAT_CHECK_COUPLING_BOUNDS(c, &kSix, &flag);
    d.valid = flag == 0;
    return d;
}

void reportUnusable(float* record, int32_t anyGroup1, bool valid, int32_t anyFieldStiffness)
{
    // A stiffness given by a field suppresses the message, as does a group 1 count of zero.
    if (anyGroup1 != 0 && !valid && anyFieldStiffness == 0) {
        matShowNamed(kMsgStiffnessUnusable, kSevNote, nullptr, 0);
        matrec::at(record, 38) = 1.0f;
    }
}

} // namespace matterms
