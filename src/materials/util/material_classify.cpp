/*
 * Decides whether a record's coupling words are large enough to matter and returns a
 * directionality code from that. Each group of coupling words is compared with the largest defined
 * magnitude among its main words, and one group over the limit is enough for the anisotropic code.
 * When every group passes, the classifiers overwrite the negligible words with the unset marker,
 * so later readers see them as not given.
 */
#include "materials/util/material_classify.h"

#include "materials/util/record_words.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using matrec::at;
using matrec::defined;

namespace {

constexpr double kCouplingRatio = 1e-6;

// Largest magnitude of the defined words; false when none is defined.
bool largestDefined(const float* r, std::initializer_list<int32_t> words, float* m)
{
    bool any = false;
    *m = 0.0f;
    for (int32_t w : words) {
        if (defined(r, w)) {
            any = true;
            *m = std::max(*m, std::fabs(at(r, w)));
        }
    }
    return any;
}

// A defined coupling word above ratio x base; with no base, any defined
// non-zero one.
bool exceeds(const float* r, std::initializer_list<int32_t> coupling, bool haveBase, float base)
{
    const float limit = static_cast<float>(base * kCouplingRatio);
    for (int32_t w : coupling) {
        if (!defined(r, w))
            continue;
        const float v = std::fabs(at(r, w));
        // With a largest main word of 200 the limit is 0.0002: a coupling word of 0.0001 is
        // ignored and one of 0.001 counts.
        if (haveBase ? v > limit : v != 0.0f)
            return true;
    }
    return false;
}

// Coupling words measured against the largest of the main words.
bool coupled(const float* r, std::initializer_list<int32_t> main, std::initializer_list<int32_t> coupling)
{
    float m;
    const bool haveBase = largestDefined(r, main, &m);
    return exceeds(r, coupling, haveBase, m);
}

} // namespace

extern "C" {

int32_t MAT_CROSS_TERMS_PRESENT(const float* record)
{
    float m1, m2;
    const bool membrane = largestDefined(record, {81, 82, 83, 84, 85, 86}, &m1);
    const bool bending = largestDefined(record, {87, 88, 89, 90, 91, 92}, &m2);
    // The smaller of the two bases gives the stricter limit. If just one group is defined it
    // serves alone, and if neither is, exceeds ignores the base.
    const float base = membrane && bending ? std::min(m1, m2) : (membrane ? m1 : m2);
    return exceeds(record, {93, 94, 95, 96, 97, 98}, membrane || bending, base) ? 1 : 0;
}

int32_t MAT_CROSS_TERMS_PRESENT_2D(const float* record)
{
    return coupled(record, {75, 76, 78, 80}, {77, 79}) ? 1 : 0;
}

int32_t MAT_CLASSIFY_3D(float* record, const int32_t* allowOrthotropic)
{
    if (*allowOrthotropic == 0 || MAT_CROSS_TERMS_PRESENT(record))
        return 3;
    // The groups are stiffness, thermal expansion, moisture expansion, in-plane stiffness and
    // conductivity, each measured on its own scale.
    if (coupled(record, {54, 55, 56, 57, 58, 59, 60, 63, 65},
                {61, 62, 64, 66, 67, 68, 69, 70, 71, 72, 73, 74}) ||
        coupled(record, {24, 25, 26}, {27, 28, 29}) || coupled(record, {42, 43, 44}, {45, 46, 47}) ||
        MAT_CROSS_TERMS_PRESENT_2D(record) || coupled(record, {17, 20, 22}, {18, 19, 21}))
        return 3;
    // The record is changed only after every test has passed, so a result of 3 leaves it
    // untouched. Words 66 to 74 are the normal-shear block of the packed stiffness.
    matrec::setUnset(record, 66, 74);
    matrec::setUnset(record, {61, 62, 64, 27, 28, 29, 45, 46, 47, 18, 19, 21});
    return 2;
}

int32_t MAT_CLASSIFY_2D(float* record, const int32_t* allowOrthotropic)
{
    if (*allowOrthotropic == 0 || MAT_CROSS_TERMS_PRESENT(record))
        return 5;
    if (coupled(record, {24, 25}, {27}) || coupled(record, {42, 43}, {45}) || MAT_CROSS_TERMS_PRESENT_2D(record) ||
        coupled(record, {17, 20}, {18}))
        return 5;
    // The whole 3D stiffness is dropped here, along with the out-of-plane expansion and
    // conductivity words.
    matrec::setUnset(record, 54, 74);
    matrec::setUnset(record, {77, 79, 26, 27, 28, 29, 44, 45, 46, 47, 18, 19, 21, 22});
    return 4;
}

} // extern "C"
