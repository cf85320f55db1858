/*
 * Forwards to the C heap, with a countdown that can force one request to fail.
 */
#include "utilities/memory/raw_heap.h"

#include <cstdlib>

namespace {

struct RawHeapState {
    int32_t failCountdown = 0;
};

RawHeapState state;

bool failNow()
{
    if (state.failCountdown <= 0)
        return false;
    // With 2 armed, the first request takes it to 1 and passes, the second takes it to 0 and
    // fails, and later ones pass.
    return --state.failCountdown == 0;
}

} // namespace

void* rawheapalloc(std::size_t size)
{
    if (failNow())
        return nullptr;
    return std::malloc(size);
}

void* rawheaprealloc(void* block, std::size_t size)
{
    if (failNow())
        return nullptr;
    return std::realloc(block, size);
}

void rawheapfree(void* block)
{
    std::free(block);
}

void rawheapfailafter(int32_t n)
{
    state.failCountdown = n > 0 ? n : 0;
}
