#pragma once
// Ascending sort of 4-byte reals.
#include <cstdint>

// Partitions made by SORT_REAL_ASCENDING since the process began.
int64_t FldSortPartitions();

extern "C" {

// Ascending sort: quicksort with an explicit stack, insertion sort for
// partitions of at most 16 values.
void SORT_REAL_ASCENDING(float* a, const int32_t* n);
void FLD_MEDIAN3(float* a, const int32_t* lo, const int32_t* hi);
void FLD_SORT_SMALL(float* a, const int32_t* lo, const int32_t* hi);

} // extern "C"
