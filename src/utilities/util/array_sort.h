#pragma once
#include <cstdint>

// Ascending sorts in the by-reference convention: every argument by address,
// positions counted from 1. One quicksort with an explicit stack of pending
// ranges serves every key type; short ranges finish by insertion sort. Keys
// are compared by value, so keys of any distance apart order correctly.

extern "C" {

void MATH_QUICKSORT_REAL(float* keys, const int32_t* n);
void MATH_SORT_INT(int32_t* keys, const int32_t* n);
// The index is first filled with 1..n, then moves with its keys.
void MATH_SORT_REAL_FILL_INDEX(float* keys, int32_t* index, const int32_t* n);
void MATH_SORT_I8_FILL_INDEX(int64_t* keys, int64_t* index, const int32_t* n);
void MATH_SORT_INT_INDEX(int32_t* keys, int32_t* index, const int32_t* n);
// Stable; a value that does not compare (not a number) ends above the others.
void MATH_INSERTION_SORT_REAL(float* keys, const int32_t* n);

// Limits n to the maximum, then sorts and drops repeated values; n returns the
// new count.
void INT_LIST_SORT_UNIQUE(int32_t* list, int32_t* n, const int32_t* maximum);
// Drops repeated neighbours of a sorted list; n returns the new count.
void MATH_UNIQUE_SORTED_INT(int32_t* list, int32_t* n);

} // extern "C"
