/*
 * Hands out blocks of the tracked heap as 1-based indexes counted from a base address, and turns
 * those indexes back into addresses to free them. The by-reference entries measure from the array
 * in the shared state and allocate through allocateInto, which also applies the test refusals; the
 * low-level entries take the base from the caller. An index must be freed by the partner of its
 * allocator and with the same base: word blocks are found again by arithmetic alone, while aligned
 * and character blocks are found through the block address stored in the 8 bytes before their
 * first element.
 */
#include "utilities/memory/word_pool.h"

#include "utilities/memory/tracked_alloc.h"

#include <cstring>

namespace {

constexpr int32_t kApplication = 1;
constexpr const char* kOrigin = "utilities/memory/memalloc";
constexpr int32_t kAllocLine = 116;
constexpr int32_t kFreeLine = 202;
constexpr int64_t kInt32Max = 2147483647;

struct WordPoolState {
    // Only the address matters: every index is relative to it.
    alignas(16) int32_t base[4] = {};
    // Requests still to be granted, then still to be refused (tests of the
    // refusal paths).
    int32_t grant = 0;
    int32_t refuse = 0;
};

WordPoolState state;

// Integer arithmetic: blocks lie outside the base array.
uintptr_t at(const void* base, int64_t index, int64_t size)
{
    // Unsigned arithmetic wraps, so indexes below 1 work too: index -3 with size 4 gives base -
    // 16.
    return reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(index - 1) * static_cast<uintptr_t>(size);
}

int64_t offsetFrom(const void* base, uintptr_t address)
{
    return static_cast<int64_t>(address - reinterpret_cast<uintptr_t>(base));
}

// Floor division for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // C++ division rounds toward zero, so an inexact negative quotient is one too high: -9 / 8
    // gives -1 and becomes -2.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

void* pointer(uintptr_t address)
{
    return reinterpret_cast<void*>(address);
}

// The int32 byte count of count elements of size bytes, or 0 when it is not
// positive or does not fit.
int32_t byteCount(int32_t count, int64_t size)
{
    int64_t bytes = static_cast<int64_t>(count) * size;
    // With 4-byte elements, 536870911 still fits (2147483644 bytes) and 536870912 gives 0.
    return bytes > 0 && bytes <= kInt32Max ? static_cast<int32_t>(bytes) : 0;
}

// Shared body of the by-reference allocations: the low-level allocator gives
// an index in units of unit bytes; 0 counts as failure too, because callers
// keep 0 for "no array".
int32_t allocateInto(int32_t n, int64_t elementBytes, int32_t zero, int64_t* index,
                     int64_t (*allocate)(int32_t, const void*), void (*release)(int64_t, const void*),
                     int64_t unit)
{
    *index = 0;
    int32_t bytes = byteCount(n, elementBytes);
    if (bytes == 0)
        return 1;
    // Only requests with a valid byte count use up these counters. After MemWordPoolRefuseAfter(2,
    // 1) two requests pass, the third is refused and later ones pass again.
    if (state.grant > 0) {
        --state.grant;
    } else if (state.refuse > 0) {
        --state.refuse;
        return 1;
    }
    int64_t i = allocate(bytes, state.base);
    if (i == -1)
        return 1;
    // The free entries skip index 0, so a block with that index could not be given back later and
    // is released here.
    if (i == 0) {
        release(i, state.base);
        return 1;
    }
    if (zero)
        std::memset(pointer(at(state.base, i, unit)), 0, static_cast<std::size_t>(bytes));
    *index = i;
    return 0;
}

} // namespace

extern "C" {

int64_t memallocwords(int32_t bytes, const void* base)
{
    if (bytes < 0)
        return -1;
    void* block = MemAlloc(kApplication, static_cast<uint64_t>(bytes) + 8, kOrigin, kAllocLine);
    if (!block)
        return -1;
    // memfreewords recomputes the block address from this index, so the block must lie a multiple
    // of 4 bytes from base or the division loses the remainder.
    return offsetFrom(base, reinterpret_cast<uintptr_t>(block)) / 4 + 1;
}

void memfreewords(int64_t index, const void* base)
{
    MemFree(kApplication, pointer(at(base, index, 4)), kOrigin, kFreeLine);
}

int64_t memallocaligned8(int32_t bytes, const void* base)
{
    if (bytes < 0)
        return -1;
    // Up to 7 bytes go to alignment and 8 to the stored block address; the rest is spare.
    void* block = MemAlloc(kApplication, static_cast<uint64_t>(bytes) + 24, kOrigin, kAllocLine);
    if (!block)
        return -1;
    auto p = reinterpret_cast<uintptr_t>(block);
    // Moves up to the first address with the same remainder modulo 8 as base, so the index
    // division below is exact. With base at remainder 4 and the block at 0, q is p + 4.
    uintptr_t q = p + ((reinterpret_cast<uintptr_t>(base) - p) & 7);
    std::memcpy(pointer(q), &block, sizeof block);
    return offsetFrom(base, q + 8) / 8 + 1;
}

void memfreealigned8(int64_t index, const void* base)
{
    void* block;
    std::memcpy(&block, pointer(at(base, index, 8) - 8), sizeof block);
    MemFree(kApplication, block, kOrigin, kFreeLine);
}

int64_t memallocchars(int32_t elementSize, int32_t count, int32_t blank, const void* base)
{
    if (elementSize < 1 || count < 0)
        return -1;
    // The extra element pays for rounding the start up to an element boundary, which costs at most
    // elementSize - 1 bytes.
    int64_t span = static_cast<int64_t>(elementSize) * (static_cast<int64_t>(count) + 1);
    void* block = MemAlloc(kApplication, static_cast<uint64_t>(span) + 16, kOrigin, kAllocLine);
    if (!block)
        return -1;
    // With elements of 10 bytes and p + 8 lying 25 bytes above base, m becomes 3: the first
    // element is at base + 30 and the index is 4.
    auto p = reinterpret_cast<uintptr_t>(block);
    // Lowest m with base + m * s at least p + 8.
    int64_t m = -floorDiv(-offsetFrom(base, p + 8), elementSize);
    uintptr_t first = at(base, m + 1, elementSize);
    // Blanks first: they cover the place of the stored block address.
    if (blank)
        std::memset(block, ' ', static_cast<std::size_t>(span) + 8);
    std::memcpy(pointer(first - 8), &block, sizeof block);
    return m + 1;
}

void memfreechars(int32_t elementSize, int64_t index, const void* base)
{
    void* block;
    // elementSize must be the one given to memallocchars, or the stored address is looked for in
    // the wrong place.
    std::memcpy(&block, pointer(at(base, index, elementSize) - 8), sizeof block);
    MemFree(kApplication, block, kOrigin, kFreeLine);
}

int32_t MEM_ALLOC_WORDS(const int32_t* n, const int32_t* zero, int64_t* index)
{
    return allocateInto(*n, 4, *zero, index, memallocwords, memfreewords, 4);
}

int32_t MEM_ALLOC_DOUBLES(const int32_t* n, const int32_t* zero, int64_t* index)
{
    int32_t status = allocateInto(*n, 8, *zero, index, memallocwords, memfreewords, 4);
    if (status == 0)
        *index = (*index - 1) / 2 + 1;
    return status;
}

int32_t MEM_ALLOC_ALIGNED_DOUBLES(const int32_t* n, const int32_t* zero, int64_t* index)
{
    return allocateInto(*n, 8, *zero, index, memallocaligned8, memfreealigned8, 8);
}

void MEM_FREE_WORDS(int64_t* index)
{
    if (*index == 0)
        return;
    memfreewords(*index, state.base);
    *index = 0;
}

void MEM_FREE_DOUBLES(int64_t* index)
{
    if (*index == 0)
        return;
    // Back from the 8-byte index to the word index of the same address: 5 becomes 9, both 32 bytes
    // above the base.
    memfreewords(2 * *index - 1, state.base);
    *index = 0;
}

void MEM_FREE_ALIGNED_DOUBLES(int64_t* index)
{
    if (*index == 0)
        return;
    memfreealigned8(*index, state.base);
    *index = 0;
}

int64_t MEM_WORD_INDEX(const void* address)
{
    if (!address)
        return -1;
    return offsetFrom(state.base, reinterpret_cast<uintptr_t>(address)) / 4 + 1;
}

void MemWordPoolRefuseNext(int32_t n)
{
    MemWordPoolRefuseAfter(0, n);
}

void MemWordPoolRefuseAfter(int32_t granted, int32_t n)
{
    state.refuse = n > 0 ? n : 0;
    // Both counters are replaced, not added to, and grants without refusals are dropped.
    state.grant = state.refuse > 0 && granted > 0 ? granted : 0;
}

int32_t MemWordPoolRefusalsLeft()
{
    return state.refuse;
}

void* mempoolbase()
{
    return state.base;
}

void utlstorepointer(void** variable, void* value)
{
    *variable = value;
}

int64_t memwordindexfor8(int64_t index, const void* base)
{
    constexpr uintptr_t topThreeBits = uintptr_t{7} << 61;
    return (at(base, index, 4) & topThreeBits) != 0 ? index + 1 : index;
}

void memaligndouble(const void* base, int64_t* index)
{
    // The moved index no longer names the block start, so a caller must keep the old one for
    // memfreewords.
    if (at(base, *index, 4) % 8 != 0)
        ++*index;
}

} // extern "C"
