/*
 * Finds where a key falls among ascending values and answers small questions about table fields.
 * One search, bracket, serves both FLD_TABLE_LOOKUP and the step lookup of a dynamic field, which
 * first loads the field's table into a scratch block; it reports a case and 0-based neighbours.
 * FLD_AXIS_BRACKET is a separate search with 1-based neighbours and a natural coordinate for
 * interpolation, so indices from the two must not be mixed. The remaining entries clear no-data
 * words and report a field's complex form.
 */
#include "fields/eval/table_lookup.h"

#include <cstring>

#include "db/fa/field/field_create.h"
#include "db/fa/field/field_lookup.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "fields/eval/app_field.h"
#include "fields/eval/table_interp.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kFieldMemory = 29;

// Brackets key among n ascending values; lo and hi from 0.
int32_t bracket(int32_t n, const float* values, float key, int32_t option, int32_t* caseOut, int32_t* lo,
                int32_t* hi, float* vlo, float* vhi)
{
    // The outputs are written at the very end, so an error return leaves them untouched.
    if (n < 1)
        return kFldEmptyValues;
    const bool below = key < values[0];
    const bool above = key > values[n - 1];
    int32_t c = 0, l = 0, h = 0;
    if (!below && !above) {
        int32_t at = -1;
        // An exact match is looked for first, and among duplicates the first one wins. The
        // interval test below is strict on both sides and relies on this.
        for (int32_t i = 0; i < n && at < 0; ++i)
            if (values[i] == key)
                at = i;
        if (at >= 0) {
            c = kFldOnValue;
            l = h = at;
        } else {
            int32_t k = 0;
            while (k <= n - 2 && !(values[k] < key && key < values[k + 1]))
                ++k;
            // No interval holds the key although it lies within the end values, so the values are
            // out of order.
            if (k > n - 2)
                return kFldNotAscending;
            c = kFldBetween;
            l = k;
            h = k + 1;
        }
    } else {
        // Linear extrapolation needs a slope, hence two values that differ at the end in question.
        // Other options get the same neighbours: for values 1, 3, 7 and key 9 these are 1 and 2
        // with kFldAbove.
        if (option == kFldExtrapLinear) {
            if (n < 2)
                return kFldTooFewToExtrapolate;
            if ((below && values[0] == values[1]) || (above && values[n - 2] == values[n - 1]))
                return kFldZeroEndInterval;
        }
        if (above) {
            c = kFldAbove;
            l = n == 1 ? 0 : n - 2;
            h = n - 1;
        } else {
            c = kFldBelow;
            l = 0;
            h = n == 1 ? 0 : 1;
        }
    }
    *caseOut = c;
    *lo = l;
    *hi = h;
    *vlo = values[l];
    *vhi = values[h];
    return 0;
}

} // namespace

int32_t FldEvalDynGetSteps(int32_t fieldId, float key, int32_t* caseOut, int32_t* lo, int32_t* hi, float* vlo,
                           float* vhi)
{
    cAppField field;
    if (const int32_t st = field.init(fieldId); st != 0)
        return st;
    if (field.fieldObject != 2 && field.fieldDefnType != 3)
        return kFldNotDynamic;
    if (field.ivar1 != 13 && field.ivar1 != 14)
        return kFldBadDynamicVariable;
    // A definition type other than these two keeps steps at 0 and ends as kFldEmptyValues.
    int32_t steps = 0;
    if (field.fieldDefnType == 3)
        steps = field.nx;
    else if (field.fieldDefnType == kFieldDefnTable)
        steps = field.ndyn;
    if (steps < 1)
        return kFldEmptyValues;
    const int32_t ny = field.ny, nz = field.nz;
    // The reader writes every component of a grid point: room for all of them.
    const int64_t slab = int64_t(steps) * ny * nz * fieldTableComponents(field.fieldType);
    const int64_t words = steps + ny + nz + slab;
    auto* block = static_cast<float*>(MemAlloc(kFieldMemory, uint64_t(words) * sizeof(float), __FILE__, __LINE__));
    if (block == nullptr)
        return kFldNoMemory;
    std::memset(block, 0, uint64_t(words) * sizeof(float));
    // The block holds the steps, then ny and nz axis values, then the table. It is freed after the
    // search, which reads the steps from it and hands values back by copy.
    float* x = block;
    int32_t st = DbGetFieldTableData(fieldId, 0, steps, ny, nz, x, x + steps, x + steps + ny, x + steps + ny + nz);
    if (st == 0)
        st = bracket(steps, x, key, field.extrapolationOption, caseOut, lo, hi, vlo, vhi);
    MemFree(kFieldMemory, block, __FILE__, __LINE__);
    return st;
}

extern "C" {

int32_t FLD_TABLE_LOOKUP(const int32_t* n, const float* values, const float* key, const int32_t* option,
                         int32_t* caseOut, int32_t* lo, int32_t* hi, float* vlo, float* vhi)
{
    return bracket(*n, values, *key, *option, caseOut, lo, hi, vlo, vhi);
}

int32_t FLD_AXIS_BRACKET(int32_t* lo, int32_t* hi, float* xi, const float* key, const int32_t* option,
                         const float* axis, const int32_t* n)
{
    const int32_t count = *n;
    const float k = *key;
    if (count == 1) {
        *lo = *hi = 1;
        *xi = 1.0f;
    } else if (*option == kFldExtrapConstant && k <= axis[0]) {
        *lo = *hi = 1;
        *xi = -1.0f;
    } else if (*option == kFldExtrapConstant && k >= axis[count - 1]) {
        *lo = *hi = count;
        *xi = 1.0f;
    } else {
        // Stops at the last interval at the latest, so a key outside keeps an end interval and xi
        // leaves -1 to 1. On axis 0, 10, 20 key 15 gives indices 2 and 3 with xi 0, and key 25 the
        // same indices with xi 2.
        int32_t i = 2;
        while (i < count && !(k < axis[i - 1]))
            ++i;
        *lo = i - 1;
        *hi = i;
        // Equal neighbours would divide by zero; xi 0 weights them evenly.
        const float a = axis[i - 2], b = axis[i - 1];
        *xi = a == b ? 0.0f : 2.0f * (k - a) / (b - a) - 1.0f;
    }
    return 0;
}

void APP_ZERO_NO_DATA(const int32_t* n, float* values)
{
    for (int32_t i = 0; i < *n; ++i)
        if (utlIsIntMax(values + i))
            values[i] = 0.0f;
}

int32_t FLD_FIELD_COMPLEX_FORM(const int32_t* fieldId, int32_t* flag, int32_t* form, int32_t* variable)
{
    char name[kFieldNameBuffer];
    int32_t object = 0, nvar = 0, ivar[3] = {};
    if (gtfldatt(*fieldId, name, &object, &nvar, ivar, ivar + 1, ivar + 2) != 0)
        return kFldNoAttributes;
    *flag = *form = *variable = 0;
    // A field of several variables is no error: it reports the zeros just set. For a single
    // variable the first nonzero entry of ivar decides.
    if (nvar != 1)
        return 0;
    for (const int32_t v : ivar)
        if (v != 0) {
            FIELD_COMPLEX_FORM(&v, flag, form, variable);
            return 0;
        }
    return kFldNoAttributes;
}

} // extern "C"
