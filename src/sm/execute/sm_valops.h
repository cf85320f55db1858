#pragma once
#include "sm/sm_types.h"

#include <cstddef>

// The value operations of the executor: assignment, concatenation,
// comparison, indexing, and text converted into a typed variable. Errors are
// reported with severity 103 unless noted.

extern "C" {

void smexeassign(SmValue* target, SmValue* source);
// A new nameless STRING (class 10) of left then right, its block a
// temporary of the current level; out of memory 7000065 (severity 204).
void smexeconcatonate(SmValue* left, SmValue* right, SmValue* result);
// Negative, 0 or positive; values that cannot be compared report 7000032
// and compare equal.
int32_t smexecmpvalue(SmValue* left, SmValue* right);
// An element (class 12) or, with ranges, a contiguous section (class 11).
// rangeFlags holds one word per dimension when rangeCount is not 0: 1 a start
// is given, 2 an end is given, 4 a range; subscripts then hold the given
// values in dimension order.
void smexearray(SmValue* array, int32_t count, const int32_t* subscripts, int32_t rangeCount,
                const int32_t* rangeFlags, SmValue* result);
// The element at a flat 0-based offset.
void smexearrayoffset(SmValue* array, int32_t offset, SmValue* result);
// Converts text into the type of the target's holder and stores it.
void smexeassstring(SmValue* target, const char* text);

// One value at the start of text: the position after it, or text itself.
const char* smparseint(const char* text, int32_t* out);
const char* smparselogical(const char* text, int32_t* out);
const char* smparsereal(const char* text, float* out);
}

// Stores n characters of text into a STRING holder, cut to its maximum (a
// virtual string grows first); false when the holder has no storage.
bool smstorestring(SmValue* holder, const char* text, size_t n);
