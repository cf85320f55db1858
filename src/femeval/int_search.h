#pragma once
// Searches of an integer key in a table of rows or in a list.
#include <cstdint>

extern "C" {

// The 1-based row whose first word is key, 0 when none.
int32_t APP_BSEARCH_INT(const int32_t* key, const int32_t* table, const int32_t* stride, const int32_t* n);
// The 1-based position of key in list(1..n), 0 when absent: a binary search
// when sorted is non-zero, else the first match; 1 when found.
int32_t APP_FIND_IN_LIST(const int32_t* list, const int32_t* n, const int32_t* key, const int32_t* sorted,
                         int32_t* posOut);

} // extern "C"
