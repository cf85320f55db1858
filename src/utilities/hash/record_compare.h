#pragma once
#include <cstdint>

// Three-way comparators of small integer records for sorting and ordered
// indexes (qsort-shaped). Each returns -1, 0 or 1. Words are compared by
// value: a difference of two int32 words can wrap and misorder keys that
// lie more than 2^31 apart.
int32_t utlcompare2ints(const void* a, const void* b);
int32_t utlcompare3ints(const void* a, const void* b);
int32_t utlcompare4ints(const void* a, const void* b);
// Records of (float, int32): by the float, smaller first, then by the int.
int32_t utlcomparefloatint(const void* a, const void* b);
