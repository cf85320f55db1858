/*
 * Reads picked points one at a time and supplies the numerical steps that turn them into a spline.
 * The list routines go through one replaceable table of calls; the reader leaves the handle on the
 * point it returned and the stepping routine moves past it, so a caller alternates the two until
 * one reports the end. The basis routine gives k values and the offset of the columns they belong
 * to, for one row of the collocation matrix. The solver then handles one right-hand side after
 * another, restoring the matrix in between because the elimination destroys it.
 */
#include "sgm/kernel/fit/point_fit_solve.h"

#include "feak7/picklist.h"
#include "sgm/builders/pool_words.h"
#include "utilities/output/message_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kEvalGeometry = 6;
constexpr int32_t kPointOrNode = 4 | 512;
constexpr int32_t kOtherKind = 14000010;
constexpr int32_t kListEnded = 14000015;
constexpr int32_t kNoAttribute = 13000030;
constexpr int32_t kExistingLabel = 1000040;
constexpr int32_t kGeometryDefinition = 3;
constexpr int32_t kLabel = 2;
constexpr int32_t kCalleeWidth = 24;
constexpr float kBasisFloor = 1e-6f;

// The initialiser is positional, so these entries must stay in the order of the struct's members.
const SgmFitPickListCalls kProcessorCalls = {APP_GET_HANDLE,           LP_SUBLIST_COUNT, LP_SUBLIST_TYPE,
                                             LP_SUBLIST_ATTRIBUTE_GET, LP_SUBLIST_NEXT,  LpBltEvalCleanup,
                                             LP_REPORT_CALL_FAILURE};
// Shared by the list routines, which look it up at the moment of each call. Just the pointer is
// kept, so a replacement table must outlive its use, and nothing here guards a swap against a
// running reader.
const SgmFitPickListCalls* calls = &kProcessorCalls;

// A failed pick-list call, the callee's name blank-padded to its field.
void reportFailure(const int32_t* report, const char* text, int32_t textLength, const char* callee,
                   const char* own, int32_t status)
{
    char padded[kCalleeWidth];
    // The field has no terminator; its width travels separately. LP_SUBLIST_ATTRIBUTE_GET has 24
    // characters and fills it exactly, and a longer name would be cut.
    const size_t length = std::min<size_t>(std::strlen(callee), kCalleeWidth);
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, callee, length);
    calls->report(report, text, padded, own, &status, textLength, kCalleeWidth,
                  static_cast<int32_t>(std::strlen(own)));
}

void showGeometryMessage(int32_t code, int32_t type, int32_t integer, const char* text)
{
    const float real = 1.0f;
    msgtoformfc(code, type, 1000000, &integer, &real, text, static_cast<int32_t>(std::strlen(text)));
}

} // namespace

const SgmFitPickListCalls& SgmFitPickListCallsInUse()
{
    return *calls;
}

void SgmFitSetPickListCalls(const SgmFitPickListCalls* replacement)
{
    calls = replacement != nullptr ? replacement : &kProcessorCalls;
}

extern "C" {

int32_t APP_COUNT_LIST(const int32_t* mask, const char* text, const int32_t* report, int32_t* status,
                       int32_t textLength)
{
    const int32_t mode = kEvalGeometry;
    int32_t handle = 0;
    *status = calls->getHandle(text, &mode, report, &handle, textLength);
    if (*status != 0) {
        calls->cleanup(handle);
        return -1;
    }
    int32_t count = 0;
    *status = calls->count(&handle, mask, &count);
    // A failed count is reported but does not return here, so the handle is still cleaned up
    // below.
    if (*status != 0) {
        reportFailure(report, text, textLength, "LP_SUBLIST_COUNT", "APP_COUNT_LIST", *status);
        count = -1;
    }
    calls->cleanup(handle);
    return count;
}

void ASM_U_LP_GET_POINTS(const char* text, const int32_t* report, int32_t* first, int32_t* end, int32_t* handle,
                         float* point, int32_t* status, int32_t textLength)
{
    static const char kOwn[] = "ASM_U_LP_GET_POINTS";
    *status = 0;
    *end = 0;
    if (*first != 0) {
        const int32_t mode = kEvalGeometry;
        *handle = 0;
        *status = calls->getHandle(text, &mode, report, handle, textLength);
        // *first stays set on this path, so another call evaluates the list again instead of using
        // a handle that was not obtained.
        if (*status != 0) {
            reportFailure(report, text, textLength, "APP_GET_HANDLE", kOwn, *status);
            return;
        }
        *first = 0;
    }
    const int32_t mask = kPointOrNode;
    int32_t kind = 0;
    // The return value decides, not kind. Any other result leaves the loop, and the attribute read
    // below then settles whether the item is usable.
    while (calls->type(handle, &mask, &kind) == kOtherKind) {
        showGeometryMessage(1000054, 2, 0, "Point");
        const int32_t stepped = calls->next(handle);
        if (stepped == kListEnded) {
            *end = 1;
            return;
        }
        if (stepped != 0) {
            *status = stepped;
            reportFailure(report, text, textLength, "LP_SUBLIST_NEXT", kOwn, stepped);
            return;
        }
    }
    const int32_t geometry = kGeometryDefinition, wantReals = LP_WANT_FLOAT_ARRAY, pointBytes = 12;
    int32_t length = 0;
    int32_t read = calls->attributeGet(handle, &geometry, &wantReals, &pointBytes, point, &length);
    if (read == 0)
        return;
    // Without geometry the label is read to identify the point in the message. If that read fails
    // too, its status replaces the first one and is reported below.
    if (read == kNoAttribute) {
        const int32_t labelAttribute = kLabel, wantInteger = LP_WANT_INTEGER, labelBytes = 4;
        int32_t label = 0;
        read = calls->attributeGet(handle, &labelAttribute, &wantInteger, &labelBytes, &label, &length);
        if (read == 0) {
            showGeometryMessage(1000001, 4, label, " ");
            *status = -1;
            return;
        }
    }
    *status = read;
    reportFailure(report, text, textLength, "LP_SUBLIST_ATTRIBUTE_GET", kOwn, read);
}

void ASM_U_LP_END_GEOMETRY_CREATION(int32_t* status, const int32_t* handle, const char* text,
                                    const int32_t* report, int32_t* done, int32_t textLength)
{
    // A caller that calls again after the end gets status 0 and the list is not stepped.
    if (*done != 0) {
        *status = 0;
        return;
    }
    if (*status != 0 && *status != kExistingLabel) {
        *done = 1;
        return;
    }
    const int32_t stepped = calls->next(handle);
    *status = 0;
    if (stepped == 0)
        return;
    *done = 1;
    if (stepped == kListEnded)
        return;
    *status = stepped;
    reportFailure(report, text, textLength, "LP_SUBLIST_NEXT", "ASM_U_LP_END_GEOMETRY_CREATION", stepped);
}

void ASM_SPLINE_FIT_MATRIX(const int32_t* np, const int32_t* kp, const float* knots, const float* tp, float* b,
                           int32_t* offset)
{
    const int32_t n = *np, k = *kp, total = n + k;
    const float t = *tp;
    std::fill(b, b + int64_t(k) * k, 0.0f);
    auto B = [b, k](int32_t l, int32_t r) -> float& { return b[(l - 1) + int64_t(k) * (r - 1)]; };
    auto T = [knots](int32_t j) { return knots[j - 1]; };
    int32_t span = 0;
    // Spans are half open, so a t equal to the last knot is not found here. The backward search
    // then takes the last knot below t: for knots 0 0 1 1 and t = 1 that is span 2.
    for (int32_t j = 1; j <= total - 1 && span == 0; ++j)
        if (T(j) != T(j + 1) && T(j) <= t && t < T(j + 1))
            span = j;
    for (int32_t j = total; j >= 1 && span == 0; --j)
        if (T(j) < t)
            span = j;
    // A parameter before every knot takes the first span's polynomial.
    if (span == 0)
        span = k;
    *offset = span - k;
    B(k, 1) = 1.0f;
    // Only the basis functions of columns 1 to n have all their knots in the
    // array; terms that would reach beyond it belong to dropped columns.
    auto inside = [total](int32_t j) { return j >= 1 && j <= total; };
    for (int32_t r = 2; r <= k; ++r) {
        for (int32_t l = 1; l <= k; ++l) {
            const int32_t q = *offset + l;
            float value = 0.0f;
            // A zero knot difference means an empty support, and its term counts as 0 instead of
            // dividing by zero.
            if (inside(q) && inside(q + r - 1) && T(q + r - 1) != T(q))
                value = (t - T(q)) * B(l, r - 1) / (T(q + r - 1) - T(q));
            if (l < k && inside(q + 1) && inside(q + r) && T(q + r) != T(q + 1))
                value += (T(q + r) - t) * B(l + 1, r - 1) / (T(q + r) - T(q + 1));
            // The floored value feeds the next column, so the cut also acts on higher orders.
            B(l, r) = std::fabs(value) < kBasisFloor ? 0.0f : value;
        }
    }
}

void ASM_SPLINE_FIT_SOLVE(float* a, float* x, float* r, const int32_t* np, const int32_t* mp, const float* tol,
                          int32_t* idx, float* scale, int32_t* flag)
{
    const int32_t n = *np, m = *mp;
    const int64_t words = int64_t(n) * n;
    // A row summing to 0 is left alone: the division would only bring
    // infinities into the elimination.
    auto unitSum = [a, n](int32_t row) {
        // Row (0.5, 1.5) becomes (0.25, 0.75). The right-hand side is not divided, so it must
        // already suit a row of sum 1.
        float sum = 0.0f;
        for (int32_t j = 1; j <= n; ++j) sum += a[(row - 1) + int64_t(n) * (j - 1)];
        if (sum != 0.0f)
            for (int32_t j = 1; j <= n; ++j) a[(row - 1) + int64_t(n) * (j - 1)] /= sum;
    };
    if (n >= 1) {
        unitSum(1);
        if (n > 1)
            unitSum(n);
    }
    *flag = 1;
    // Copied after the scaling, so that each restored matrix has the scaled end rows too.
    PoolWords copy(words);
    if (!copy)
        return;
    float* saved = copy.words();
    std::copy(a, a + words, saved);
    for (int32_t c = 1; c <= m; ++c) {
        LU_DECOMP_SCALED(a, x + int64_t(n) * (c - 1), r + int64_t(n) * (c - 1), np, tol, idx, scale, flag);
        if (*flag != 0)
            return;
        // No restore follows the last column, so A is handed back eliminated.
        if (c < m)
            std::copy(saved, saved + words, a);
    }
    *flag = 0;
}

} // extern "C"
