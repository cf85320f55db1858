#include "utilities/util/array_sort.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace {

constexpr int32_t kInsertionRange = 16;
// The smaller side is sorted first, so the pending ranges never exceed
// log2(n) for any int32 n.
constexpr int kStackDepth = 32;

struct NoCarry {};

// Keys and an optional carried array, both addressed from 1.
template <class Key, class Carry>
struct SortArrays {
    Key* key;
    Carry* carry;

    void swap(int32_t i, int32_t j)
    {
        std::swap(key[i], key[j]);
        if constexpr (!std::is_same_v<Carry, NoCarry>)
            std::swap(carry[i], carry[j]);
    }
};

// True when x must move below y during insertion: y is greater, or y does
// not compare while x does.
template <class Key>
bool movesBelow(const Key& x, const Key& y)
{
    if constexpr (std::is_floating_point_v<Key>)
        return x < y || (std::isnan(y) && !std::isnan(x));
    else
        return x < y;
}

template <class Key, class Carry>
void insertionSort(SortArrays<Key, Carry> a, int32_t low, int32_t high)
{
    for (int32_t k = low + 1; k <= high; ++k) {
        const Key x = a.key[k];
        [[maybe_unused]] Carry c{};
        if constexpr (!std::is_same_v<Carry, NoCarry>)
            c = a.carry[k];
        int32_t j = k - 1;
        while (j >= low && movesBelow(x, a.key[j])) {
            a.key[j + 1] = a.key[j];
            if constexpr (!std::is_same_v<Carry, NoCarry>)
                a.carry[j + 1] = a.carry[j];
            --j;
        }
        a.key[j + 1] = x;
        if constexpr (!std::is_same_v<Carry, NoCarry>)
            a.carry[j + 1] = c;
    }
}

// Median of low, middle and high to low (the pivot), the smallest to middle,
// the largest to high; returns the pivot's final position.
template <class Key, class Carry>
int32_t partition(SortArrays<Key, Carry> a, int32_t low, int32_t high)
{
    const int32_t middle = low + (high - low) / 2;
    if (a.key[high] < a.key[middle])
        a.swap(middle, high);
    if (a.key[high] < a.key[low])
        a.swap(low, high);
    if (a.key[low] < a.key[middle])
        a.swap(low, middle);

    const Key pivot = a.key[low];
    int32_t i = low + 1;
    int32_t j = high;
    for (;;) {
        while (a.key[i] < pivot)
            ++i;
        while (pivot < a.key[j])
            --j;
        if (i >= j)
            break;
        a.swap(i, j);
        ++i;
        --j;
    }
    a.swap(low, j);
    return j;
}

// keys and carry are addressed from 0 here; carry is null without a carried
// array.
template <class Key, class Carry>
void quickSort(Key* keys, Carry* carry, int32_t n)
{
    if (n < 2)
        return;
    const SortArrays<Key, Carry> a{keys - 1, carry != nullptr ? carry - 1 : nullptr};
    struct Range {
        int32_t low, high;
    };
    Range pending[kStackDepth];
    int top = 0;
    int32_t low = 1;
    int32_t high = n;
    for (;;) {
        if (high - low < kInsertionRange) {
            insertionSort(a, low, high);
            if (top == 0)
                return;
            --top;
            low = pending[top].low;
            high = pending[top].high;
            continue;
        }
        const int32_t p = partition(a, low, high);
        if (p - low < high - p) {
            pending[top++] = {p + 1, high};
            high = p - 1;
        } else {
            pending[top++] = {low, p - 1};
            low = p + 1;
        }
    }
}

template <class Key, class Index>
void sortFillIndex(Key* keys, Index* index, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        index[i] = i + 1;
    quickSort(keys, index, n);
}

} // namespace

extern "C" {

void MATH_QUICKSORT_REAL(float* keys, const int32_t* n)
{
    quickSort(keys, static_cast<NoCarry*>(nullptr), *n);
}

void MATH_SORT_INT(int32_t* keys, const int32_t* n)
{
    quickSort(keys, static_cast<NoCarry*>(nullptr), *n);
}

void MATH_SORT_REAL_FILL_INDEX(float* keys, int32_t* index, const int32_t* n)
{
    sortFillIndex(keys, index, *n);
}

void MATH_SORT_I8_FILL_INDEX(int64_t* keys, int64_t* index, const int32_t* n)
{
    sortFillIndex(keys, index, *n);
}

void MATH_SORT_INT_INDEX(int32_t* keys, int32_t* index, const int32_t* n)
{
    sortFillIndex(keys, index, *n);
}

void MATH_INSERTION_SORT_REAL(float* keys, const int32_t* n)
{
    if (*n > 1)
        insertionSort(SortArrays<float, NoCarry>{keys - 1, nullptr}, 1, *n);
}

void INT_LIST_SORT_UNIQUE(int32_t* list, int32_t* n, const int32_t* maximum)
{
    if (*n > *maximum)
        *n = *maximum;
    if (*n > 1) {
        MATH_SORT_INT(list, n);
        MATH_UNIQUE_SORTED_INT(list, n);
    }
}

void MATH_UNIQUE_SORTED_INT(int32_t* list, int32_t* n)
{
    if (*n < 2)
        return;
    int32_t kept = 1;
    for (int32_t i = 1; i < *n; ++i) {
        if (list[i] != list[kept - 1])
            list[kept++] = list[i];
    }
    *n = kept;
}

} // extern "C"
