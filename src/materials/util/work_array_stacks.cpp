/*
 * Hands out numbered work arrays from the memory pool and keeps them on two fixed-capacity stacks,
 * one for word arrays and one for character arrays. The sign of the size or count selects the
 * action in run: positive allocates and pushes, negative frees one array, zero frees an array and
 * everything above it. Numbers rise from bottom to top but may have gaps. The stacks are shared by
 * all callers and have no locking, so calls must not run concurrently.
 */
#include "materials/util/work_array_stacks.h"

#include "utilities/memory/word_pool.h"
#include "utilities/output/message_display.h"

#include <algorithm>

namespace {

constexpr int32_t kSevereError = 4;

// One stack; position p (from 1) at slot p - 1. Character arrays also keep
// their element length.
template <int32_t Capacity>
struct NumberedStack {
    int32_t depth = 0;
    int32_t numbers[Capacity] = {};
    int64_t indices[Capacity] = {};
    int32_t lengths[Capacity] = {};

    // The number of the last entry, not the depth: after 1, 2, 3 are pushed and 2 is freed, the
    // depth is 2 and the top is 3. An empty stack gives 0, so numbering starts at 1.
    int32_t top() const { return depth == 0 ? 0 : numbers[depth - 1]; }
    int32_t find(int32_t number) const { return utlfindint(&number, numbers, &depth); }
};

struct Stacks {
    NumberedStack<kWorkArrayStackDepth> work;
    NumberedStack<kCharArrayStackDepth> chars;
};

Stacks stacks;

void show(int32_t code, int32_t a, int32_t b)
{
    const int32_t ints[2] = {a, b};
    msgtoformfc(code, kSevereError, 0, ints, nullptr, nullptr, 0);
}

// The shared body of both stacks: mode > 0 pushes an array of elementLength
// (0 for word arrays) that make takes into its index (false when the pool
// has none); release frees the array of one slot.
template <int32_t Capacity, class Make, class Release>
int32_t run(NumberedStack<Capacity>& s, int32_t mode, int32_t elementLength, int32_t* number, int64_t* index,
            int32_t stackError, Make make, Release release)
{
    if (mode > 0) {
        if (s.depth >= Capacity) {
            show(stackError, *number, s.depth);
            return 1;
        }
        // Allocation comes before any change to the stack, so on failure the stack, number and
        // index stay as they were.
        int64_t made = 0;
        if (!make(&made))
            return 1;
        // Numbering from the top keeps the numbers ascending, which the checks against top depend
        // on. With 1 and 3 left, the next is 4; once 3 is freed from the top, the next is 2.
        const int32_t next = s.top() + 1;
        s.numbers[s.depth] = next;
        s.indices[s.depth] = made;
        s.lengths[s.depth] = elementLength;
        ++s.depth;
        *number = next;
        *index = made;
        return 0;
    }
    if (mode < 0) {
        if (*number < 1 || *number > s.top()) {
            show(stackError, *number, s.depth);
            return 1;
        }
        // A number within range but not found was freed earlier, and freeing it again counts as
        // success.
        const int32_t p = s.find(*number);
        if (p == 0)
            return 0;
        release(p - 1);
        // Closes the gap while each array keeps its number, so numbers held by callers stay valid.
        for (int32_t q = p; q < s.depth; ++q) {
            s.numbers[q - 1] = s.numbers[q];
            s.indices[q - 1] = s.indices[q];
            s.lengths[q - 1] = s.lengths[q];
        }
        --s.depth;
        return 0;
    }
    if (s.depth == 0)
        return 0;
    if (*number > s.top()) {
        show(stackError, *number, s.depth);
        return 1;
    }
    // The top's number is on the stack, so the search ends there at the latest.
    int32_t p = 0;
    // Starts at the next surviving number if the requested one is gone: with 1 and 3 on the stack,
    // number 2 frees 3. A number below 1 frees the whole stack.
    for (int32_t candidate = std::max(*number, 1); p == 0; ++candidate)
        p = s.find(candidate);
    // Arrays are freed from the top down, and the depth drops only afterwards because release
    // reads the slots.
    for (int32_t q = s.depth; q >= p; --q)
        release(q - 1);
    s.depth = p - 1;
    return 0;
}

} // namespace

extern "C" {

int32_t WORK_ARRAY_STACK(const int32_t* size, int32_t* number, int64_t* index)
{
    auto& s = stacks.work;
    auto make = [size](int64_t* made) {
        const int32_t zero = 1;
        if (MEM_ALLOC_WORDS(size, &zero, made) == 0)
            return true;
        show(kMsgWorkArrayNoMemory, *size, 0);
        return false;
    };
    // Works on the slot inside the stack, so the stored index itself is passed for freeing.
    auto release = [](int32_t slot) { MEM_FREE_WORDS(&stacks.work.indices[slot]); };
    return run(s, *size, 0, number, index, kMsgWorkArrayStack, make, release);
}

// The element length matters only when count is positive; freeing uses the length stored at the
// push.
int32_t CHAR_ARRAY_STACK(const int32_t* count, const int32_t* elementLength, int32_t* number, int64_t* index)
{
    auto& s = stacks.chars;
    auto make = [count, elementLength](int64_t* made) {
        const int32_t blank = 1;
        if (utlallocwords(elementLength, count, &blank, made) == 0)
            return true;
        show(kMsgCharArrayNoMemory, *count, *elementLength);
        return false;
    };
    auto release = [](int32_t slot) { utlfreewords(&stacks.chars.lengths[slot], &stacks.chars.indices[slot]); };
    return run(s, *count, *elementLength, number, index, kMsgCharArrayStack, make, release);
}

// Returns a position from 1, with 0 for not found or an empty array; the first match wins.
int32_t utlfindint(const int32_t* value, const int32_t* array, const int32_t* count)
{
    for (int32_t i = 0; i < *count; ++i)
        if (array[i] == *value)
            return i + 1;
    return 0;
}

int32_t utlallocwords(const int32_t* elementLength, const int32_t* count, const int32_t* fill, int64_t* index)
{
    // A pool result of -1 means failure. The index is zeroed first, so both failure paths leave it
    // at 0.
    const int64_t k = memallocchars(*elementLength, *count, *fill, mempoolbase());
    *index = 0;
    if (k == -1)
        return 1;
    if (k == 0) {
        // 0 stands for "no array" to every caller.
        memfreechars(*elementLength, k, mempoolbase());
        return 1;
    }
    *index = k;
    return 0;
}

// Zeroing the index makes a second call on the same variable do nothing.
void utlfreewords(const int32_t* elementLength, int64_t* index)
{
    if (*index != 0)
        memfreechars(*elementLength, *index, mempoolbase());
    *index = 0;
}

} // extern "C"

int32_t workArrayStackDepth()
{
    return stacks.work.depth;
}

int32_t charArrayStackDepth()
{
    return stacks.chars.depth;
}
