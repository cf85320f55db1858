/*
 * Sorts floats in place by quicksort, handing ranges of at most 16 values to insertion sort. For a
 * longer range, FLD_MEDIAN3 puts the pivot at the low end, and the partition scans depend on that
 * placement. The partition count is process-wide state that grows across calls and is never reset
 * here.
 */
#include "fields/femeval/real_sort.h"

#include <utility>

namespace {

constexpr int32_t kSmallRun = 16;

struct SortState {
    int64_t partitions = 0;
};

SortState& state()
{
    static SortState s;
    return s;
}

} // namespace

int64_t FldSortPartitions() { return state().partitions; }

extern "C" {

void FLD_SORT_SMALL(float* a, const int32_t* lo, const int32_t* hi)
{
    // Shifting the base by one makes x[1] the first value, so lo and hi are 1-based and inclusive.
    float* x = a - 1;
    for (int32_t i = *lo + 1; i <= *hi; ++i) {
        const float v = x[i];
        int32_t j = i - 1;
        while (j >= *lo && x[j] > v) {
            x[j + 1] = x[j];
            --j;
        }
        x[j + 1] = v;
    }
}

void FLD_MEDIAN3(float* a, const int32_t* lo, const int32_t* hi)
{
    float* x = a - 1;
    const int32_t mid = (*lo + *hi) / 2;
    if (x[mid] < x[*lo]) std::swap(x[mid], x[*lo]);
    if (x[*hi] < x[*lo]) std::swap(x[*hi], x[*lo]);
    if (x[*hi] < x[mid]) std::swap(x[*hi], x[mid]);
    // smallest, median, largest at lo, mid, hi: the median goes to lo.
    std::swap(x[*lo], x[mid]);
}

void SORT_REAL_ASCENDING(float* a, const int32_t* n)
{
    if (*n < 2) return;
    float* x = a - 1;
    // Each partition pushes at most one side, the larger, so 64 levels hold
    // any count.
    int32_t stack[2 * 64];
    int32_t top = 0;
    int32_t lo = 1, hi = *n;
    for (;;) {
        if (hi - lo + 1 <= kSmallRun) {
            if (hi > lo) FLD_SORT_SMALL(a, &lo, &hi);
            if (top == 0) return;
            hi = stack[--top];
            lo = stack[--top];
            continue;
        }
        FLD_MEDIAN3(a, &lo, &hi);
        ++state().partitions;
        const float pivot = x[lo];
        int32_t i = lo, j = hi + 1;
        for (;;) {
            // Neither scan needs a bounds test: FLD_MEDIAN3 left a value no smaller than the pivot
            // at hi, and the pivot itself at lo stops j. Both scans also stop on equal values,
            // which keeps runs of duplicates evenly split.
            do ++i; while (x[i] < pivot);
            do --j; while (x[j] > pivot);
            if (i >= j) break;
            std::swap(x[i], x[j]);
        }
        std::swap(x[lo], x[j]);
        if (j - lo > hi - j) {
            stack[top++] = lo;
            stack[top++] = j - 1;
            lo = j + 1;
        } else {
            stack[top++] = j + 1;
            stack[top++] = hi;
            hi = j - 1;
        }
    }
}

} // extern "C"
