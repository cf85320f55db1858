#pragma once
#include <cstdint>

// Three-way comparison of two index keys: negative when the first key comes
// before the second, 0 when equal, positive after.
using DbIndexCompare = int32_t (*)(const void* probe, const void* key);

// Comparators of the one-word and text key kinds; the word records of kinds 1
// to 4 use the shared record comparators. All compare values, never wrapping
// differences, so keys more than 2^31 apart still order correctly.
int32_t dbIndexCompareInt(const void* a, const void* b);   // kind 0: one int32
int32_t dbIndexCompareText(const void* a, const void* b);  // kind 5: zero-terminated text

// Comparator of a key kind 0 to 5; null for any other kind.
DbIndexCompare dbIndexCompareForKind(int32_t keyKind);
