#pragma once
#include <cstdint>

// Scratch arrays of the by-reference code, named by 1-based indexes into one
// common base array: word index i is the 4-byte word at base + (i - 1) * 4,
// 8-byte index j the value at base + (j - 1) * 8, element index k of size s
// the element at base + (k - 1) * s. Blocks lie anywhere, so indexes are
// 64-bit and may be far from 1 or negative.
extern "C" {

// Status 0, or 1 with index 0 when n is not positive, the byte count does
// not fit in int32, or the block cannot be had. zero non-zero clears the array.
int32_t MEM_ALLOC_WORDS(const int32_t* n, const int32_t* zero, int64_t* index);
int32_t MEM_ALLOC_DOUBLES(const int32_t* n, const int32_t* zero, int64_t* index);
int32_t MEM_ALLOC_ALIGNED_DOUBLES(const int32_t* n, const int32_t* zero, int64_t* index);
// Index 0: nothing; else the array is freed and the index set to 0.
void MEM_FREE_WORDS(int64_t* index);
void MEM_FREE_DOUBLES(int64_t* index);
void MEM_FREE_ALIGNED_DOUBLES(int64_t* index);

// Tests: the next n allocations of the by-reference entries are refused
// (status 1, index 0); 0 ends the refusals.
void MemWordPoolRefuseNext(int32_t n);
// Tests: the next `granted` allocations go through, then n are refused.
void MemWordPoolRefuseAfter(int32_t granted, int32_t n);
// Tests: refusals not yet made.
int32_t MemWordPoolRefusalsLeft();

// Word index of a 4-byte value, -1 for a null address.
int64_t MEM_WORD_INDEX(const void* address);
// Start of the common work area; 16-byte aligned.
void* mempoolbase();
// For code that cannot assign pointers itself.
void utlstorepointer(void** variable, void* value);

// Low-level entry points relative to a given base; -1 on failure.
int64_t memallocwords(int32_t bytes, const void* base);
void memfreewords(int64_t index, const void* base);
int64_t memallocaligned8(int32_t bytes, const void* base);
void memfreealigned8(int64_t index, const void* base);
int64_t memallocchars(int32_t elementSize, int32_t count, int32_t blank, const void* base);
void memfreechars(int32_t elementSize, int64_t index, const void* base);

// The word index increased by 1 when the word's address has any of its top
// three bits set, else unchanged (never changed for a real address). Called
// before a word index is used as the start of 8-byte values.
int64_t memwordindexfor8(int64_t index, const void* base);
// The word index moved on one word when base + (index - 1) * 4 is not on an
// 8-byte boundary, so that doubles can be carved from the array it names.
void memaligndouble(const void* base, int64_t* index);

} // extern "C"
