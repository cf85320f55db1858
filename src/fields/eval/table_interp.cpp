/*
 * Interpolates tabulated values linearly along up to three axes and converts value pairs between
 * complex forms. Both interpolation entries first reduce the point to a Brackets, the grid indices
 * on either side and a natural coordinate per axis, and then weight the table's corners with it.
 * The complex entry interpolates real and imaginary parts, and for the polar forms rebuilds
 * magnitude and phase afterwards, with the stored phases as a guide to the right turn. No state is
 * kept between calls.
 */
#include "fields/eval/table_interp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fields/eval/table_lookup.h"
#include "utilities/util/vector_math.h"

namespace {

// Slack on the natural coordinate for round-off at the table's ends: on an interval from 0 to 10,
// a key up to about 10.0005 still counts as inside.
constexpr float kInside = 1.0001f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

// The brackets of a point on up to three axes.
struct Brackets {
    // These defaults serve an axis that is not looked up. Index 1 on both sides with xi 1 gives
    // weights 0 and 2, which after halving is the plain value at index 1.
    int32_t lo[3] = {1, 1, 1};
    int32_t hi[3] = {1, 1, 1};
    float xi[3] = {1.0f, 1.0f, 1.0f};
    bool inside = true;
};

Brackets bracketPoint(const int32_t* counts, const float* const* axes, const float* point, const int32_t* slots,
                      int32_t extrap)
{
    Brackets b;
    for (int32_t a = 0; a < 3; ++a)
        if (a == 0 || counts[a] > 1)
            FLD_AXIS_BRACKET(&b.lo[a], &b.hi[a], &b.xi[a], &point[slots[a] - 1], &extrap, axes[a], &counts[a]);
    // An axis left at its default xi of 1 cannot push top past the limit or pull bottom below it,
    // so it has no say in the inside test.
    const float top = std::max({b.xi[0], b.xi[1], b.xi[2]});
    const float bottom = std::min({b.xi[0], b.xi[1], b.xi[2]});
    b.inside = !((counts[0] == 1 && b.xi[0] != 0.0f) || top > kInside || bottom < -kInside);
    return b;
}

// One component's block interpolated at the brackets.
float interpolate(const int32_t* counts, const float* block, const Brackets& b)
{
    const int32_t ny = counts[1], nz = counts[2];
    // Indices are 1-based and z runs fastest: with ny 2 and nz 3, (2, 1, 3) is word 1*6 + 0*3 + 2
    // = 8.
    auto at = [&](int32_t i, int32_t j, int32_t k) { return block[int64_t(i - 1) * ny * nz + (j - 1) * nz + k - 1]; };
    float a[3], p[3];
    // The two weights of an axis add up to 2, hence the final factors 0.5, 0.25 and 0.125 for one,
    // two and three axes.
    for (int32_t k = 0; k < 3; ++k) {
        a[k] = 1.0f - b.xi[k];
        p[k] = 1.0f + b.xi[k];
    }
    const int32_t *lo = b.lo, *hi = b.hi;
    if (ny < 2 && nz < 2)
        return (a[0] * at(lo[0], 1, 1) + p[0] * at(hi[0], 1, 1)) * 0.5f;
    if (nz < 2)
        return (a[0] * a[1] * at(lo[0], lo[1], 1) + p[0] * a[1] * at(hi[0], lo[1], 1) +
                p[0] * p[1] * at(hi[0], hi[1], 1) + a[0] * p[1] * at(lo[0], hi[1], 1)) *
               0.25f;
    // Also taken when ny is 1 and nz is larger; the y default then puts the whole weight on the hi
    // corners.
    float sum = 0.0f;
    for (int32_t corner = 0; corner < 8; ++corner) {
        const bool ux = corner & 1, uy = corner & 2, uz = corner & 4;
        sum += (ux ? p[0] : a[0]) * (uy ? p[1] : a[1]) * (uz ? p[2] : a[2]) *
               at(ux ? hi[0] : lo[0], uy ? hi[1] : lo[1], uz ? hi[2] : lo[2]);
    }
    return sum * 0.125f;
}

float magnitude(float re, float im)
{
    return std::sqrt(re * re + im * im);
}

} // namespace

extern "C" {

int32_t FIELD_TABLE_INTERP(const int32_t* nx, const int32_t* ny, const int32_t* nz, const float* xVals,
                           const float* yVals, const float* zVals, const float* table, const float* point,
                           float* result, const int32_t* slots, const int32_t* extrap)
{
    const int32_t counts[3] = {*nx, *ny, *nz};
    const float* axes[3] = {xVals, yVals, zVals};
    const Brackets b = bracketPoint(counts, axes, point, slots, *extrap);
    const float value = interpolate(counts, table, b);
    *result = (b.inside || *extrap != kFldExtrapNone) ? value : 0.0f;
    return 0;
}

int32_t FIELD_TABLE_INTERP_COMPLEX(const int32_t* nx, const int32_t* ny, const int32_t* nz, const int32_t* ncomp,
                                   const float* xVals, const float* yVals, const float* zVals, const float* table,
                                   const int32_t* form, const float* stored, const float* point,
                                   const int32_t* slots, const int32_t* extrap, float* results)
{
    const int32_t counts[3] = {*nx, *ny, *nz};
    const float* axes[3] = {xVals, yVals, zVals};
    const int64_t block = int64_t(*nx) * *ny * *nz;
    const Brackets b = bracketPoint(counts, axes, point, slots, *extrap);
    // This exit comes before the form and component checks, so an outside point gives zeros and
    // status 0 for whatever form is asked.
    if (!b.inside && *extrap == kFldExtrapNone) {
        std::fill(results, results + std::max(*ncomp, 0), 0.0f);
        return 0;
    }
    for (int32_t c = 0; c < *ncomp; ++c)
        results[c] = interpolate(counts, table + c * block, b);
    if (*form != 2 && *form != 3)
        return 0;
    if (*ncomp != 2)
        return kFldComplexNeedsTwo;
    // Skips the first component of the stored table to reach its phases. They are interpolated
    // along x alone, at the first y and z values.
    const float* phases = stored + block;
    const int64_t rowStep = int64_t(*ny) * *nz;
    const float phase0 =
        ((1.0f - b.xi[0]) * phases[(b.lo[0] - 1) * rowStep] + (1.0f + b.xi[0]) * phases[(b.hi[0] - 1) * rowStep]) *
        0.5f;
    const float re = results[0], im = results[1];
    float phase = phase0;
    // With both parts zero atan2 carries no direction, so the phase interpolated from the stored
    // table is used as it is.
    if (re != 0.0f || im != 0.0f) {
        const bool degrees = *form == 2;
        const float half = degrees ? 180.0f : 3.1415927f;
        const float turn = degrees ? 360.0f : 6.2831855f;
        phase = std::atan2(im, re) * (degrees ? kRadToDeg : 1.0f);
        // Moves the phase by whole turns to the branch nearest phase0. For phase -170 and phase0
        // 190 in degrees, delta is 360, k is (360 + 180) / 360 = 1 and the phase becomes 190.
        const float delta = phase0 - phase;
        if (delta > half || delta < -half) {
            const int32_t k = static_cast<int32_t>((delta + std::copysign(half, delta)) / turn);
            phase += k * turn;
        }
    }
    results[0] = magnitude(re, im);
    results[1] = phase;
    return 0;
}

void FIELD_COMPLEX_FORM(const int32_t* varId, int32_t* flag, int32_t* form, int32_t* variable)
{
    const int32_t v = *varId;
    const bool complex = v >= 19 && v <= 21;
    *flag = complex ? 1 : 0;
    *form = complex ? v - 18 : 0;
    *variable = complex ? 14 : 0;
}

int32_t FIELD_COMPLEX_CONVERT(const int32_t* fromForm, const int32_t* toForm, const int32_t* n, float* pairs)
{
    const int32_t from = *fromForm, to = *toForm, count = *n;
    if (to < 1 || to > 4)
        return kFldComplexBadForm;
    // Equal forms leave before the source check, so 4 to 4 succeeds although 4 is not accepted as
    // a source otherwise.
    if (from == to)
        return 0;
    if (from < 1 || from > 3)
        return kFldComplexBadPair;
    float* first = pairs;
    float* second = pairs + std::max(count, 0);
    float noData;
    MathGetNoDataNull(&noData);
    int32_t status = 0;
    for (int32_t i = 0; i < count; ++i) {
        float& a = first[i];
        float& b = second[i];
        if (to == 1 && (from == 2 || from == 3)) {
            const float angle = from == 2 ? b * kDegToRad : b;
            // The magnitude is saved first because a is overwritten before b is computed from it.
            const float m = a;
            a = m * std::cos(angle);
            b = m * std::sin(angle);
        } else if (from == 1 && (to == 2 || to == 3)) {
            const float m = magnitude(a, b);
            b = m > 0.0f ? std::atan2(b, a) * (to == 2 ? kRadToDeg : 1.0f) : 0.0f;
            a = m;
        } else if (from == 3 && to == 2) {
            b *= kRadToDeg;
        } else if (from == 2 && to == 3) {
            b *= kDegToRad;
        } else {
            // Target form 4: the phase is brought to degrees first, then a magnitude of 100
            // becomes 20 * 2 = 40.
            const float m = from == 1 ? magnitude(a, b) : a;
            if (from == 1)
                b = m > 0.0f ? std::atan2(b, a) * kRadToDeg : 0.0f;
            else if (from == 3)
                b *= kRadToDeg;
            if (m > 0.0f) {
                a = 20.0f * std::log10(m);
            } else {
                // A magnitude that is not positive has no logarithm. The pair gets the no-data
                // value and the loop goes on, so the remaining pairs are converted even though the
                // call returns an error.
                a = noData;
                status = kFldComplexNoDecibels;
            }
        }
    }
    return status;
}

} // extern "C"
