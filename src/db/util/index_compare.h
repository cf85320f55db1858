#pragma once
#include <cstdint>

// Three-way comparison of two index keys: negative when the first key comes
// before the second, 0 when equal, positive after.
using DbIndexCompare = int32_t (*)(const void* probe, const void* key);

// Comparators by key kind. They compare values, never wrapping differences,
// so keys more than 2^31 apart still order correctly.
int32_t dbIndexCompareInt(const void* a, const void* b);        // kind 0: one int32
int32_t dbIndexCompare2Ints(const void* a, const void* b);      // kind 1
int32_t dbIndexCompare3Ints(const void* a, const void* b);      // kind 2
int32_t dbIndexCompare4Ints(const void* a, const void* b);      // kind 3
int32_t dbIndexCompareFloatInt(const void* a, const void* b);   // kind 4: float32 then int32
int32_t dbIndexCompareText(const void* a, const void* b);       // kind 5: zero-terminated text

// Comparator of a key kind 0 to 5; null for any other kind.
DbIndexCompare dbIndexCompareForKind(int32_t keyKind);
