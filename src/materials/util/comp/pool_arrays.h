#pragma once
// Addresses of word-pool and character-pool arrays from their 1-based
// indexes, and the small push and release calls of the numbered stacks.
#include "materials/util/work_array_stacks.h"
#include "utilities/memory/word_pool.h"

#include <cstdint>

namespace matpool {

inline char* bytesAt(int64_t index, int32_t size)
{
    return static_cast<char*>(mempoolbase()) + (index - 1) * size;
}
inline float* reals(int64_t index) { return reinterpret_cast<float*>(bytesAt(index, 4)); }
inline int32_t* ints(int64_t index) { return reinterpret_cast<int32_t*>(bytesAt(index, 4)); }
inline char* chars(int64_t index, int32_t elementLength) { return bytesAt(index, elementLength); }

inline bool pushWords(int32_t size, int32_t* number, int64_t* index)
{
    return WORK_ARRAY_STACK(&size, number, index) == 0;
}
inline bool pushChars(int32_t count, int32_t elementLength, int32_t* number, int64_t* index)
{
    return CHAR_ARRAY_STACK(&count, &elementLength, number, index) == 0;
}
// One array by its number.
inline bool releaseWords(int32_t number)
{
    const int32_t one = -1;
    int64_t index = 0;
    return WORK_ARRAY_STACK(&one, &number, &index) == 0;
}
inline bool releaseChars(int32_t number)
{
    const int32_t one = -1, length = 0;
    int64_t index = 0;
    return CHAR_ARRAY_STACK(&one, &length, &number, &index) == 0;
}
// Every array from the number upward; silent on an empty stack.
inline bool releaseWordsFrom(int32_t number)
{
    const int32_t from = 0;
    int64_t index = 0;
    return WORK_ARRAY_STACK(&from, &number, &index) == 0;
}
// Both stacks emptied.
inline void releaseAll()
{
    const int32_t from = 0;
    int32_t number = 0;
    int64_t index = 0;
    WORK_ARRAY_STACK(&from, &number, &index);
    CHAR_ARRAY_STACK(&from, &from, &number, &index);
}

} // namespace matpool
