// The allocator of the native geometry records. The tags name call sites for
// a reader of the code; they change nothing. Live blocks are counted so that
// a failed build can be seen to give back everything it took.
#include "feak7/exported_stubs.h"
#include "sgm/ugeval/native_records.h"

#include <cstdlib>

namespace {

struct TaggedAllocState {
    int64_t liveBlocks = 0;
};

TaggedAllocState g_alloc;

} // namespace

extern "C" {

void* utaloc(int32_t size, const char*)
{
    if (size < 0)
        return nullptr;
    void* block = std::malloc(size > 0 ? size : 1);
    if (block)
        ++g_alloc.liveBlocks;
    return block;
}

void* utcaloc(int32_t count, int32_t size, const char*)
{
    if (count < 0 || size < 0)
        return nullptr;
    void* block = std::calloc(count > 0 ? count : 1, size > 0 ? size : 1);
    if (block)
        ++g_alloc.liveBlocks;
    return block;
}

void utfreetag(void* block, const char*)
{
    if (!block)
        return;
    std::free(block);
    --g_alloc.liveBlocks;
}

} // extern "C"

int64_t UgLiveBlocks()
{
    return g_alloc.liveBlocks;
}
