// Evaluation contexts and their chunked bump heap. Nothing taken from a
// context is freed before the whole context is.
#include "lp/main/lp_state.h"

#include "utilities/memory/tracked_alloc.h"

namespace {

// Chunk size of contexts made by LpEvalContextNew. A larger single request gets a chunk of its own
// size.
constexpr int32_t kEvaluationChunk = 32768;
// Room is looked for in this many of the newest chunks: older ones are
// nearly full, and walking them all would make a long list cost the square
// of its length.
constexpr int32_t kChunksSearched = 4;

// A chunk record and its block; null when either cannot be had.
LpHeapChunk* newChunk(int32_t size)
{
    auto* chunk = static_cast<LpHeapChunk*>(MemAlloc(LpApplication, sizeof(LpHeapChunk), __FILE__, __LINE__));
    if (!chunk)
        return nullptr;
    chunk->data = MemAlloc(LpApplication, static_cast<uint64_t>(size), __FILE__, __LINE__);
    if (!chunk->data) {
        // The record is useless without its block, so it goes back before the failure is reported.
        MemFree(LpApplication, chunk, __FILE__, __LINE__);
        return nullptr;
    }
    chunk->size = size;
    chunk->used = 0;
    // The list ends in this marker rather than in null; the walks below stop at either.
    chunk->nextChunk = LP_CHUNK_END;
    return chunk;
}

} // namespace

LpContext* lpnewcontext(int32_t chunkSize)
{
    auto* context = static_cast<LpContext*>(MemAlloc(LpApplication, sizeof(LpContext), __FILE__, __LINE__));
    if (!context)
        return nullptr;
    LpHeapChunk* chunk = newChunk(chunkSize);
    if (!chunk) {
        MemFree(LpApplication, context, __FILE__, __LINE__);
        return nullptr;
    }
    context->chunkSize = chunkSize;
    context->chunks = chunk;
    context->root = nullptr;
    context->cursor.cell = nullptr;
    // heapHeld counts whole chunks and heapUsed the rounded requests served from them. Only
    // heapHeld is compared with the limit, and only when a chunk is to be added.
    context->heapHeld = static_cast<uint64_t>(chunkSize);
    context->heapUsed = 0;
    return context;
}

// Makes the new context current, which the node makers without a context argument then draw on.
// Current is cleared first, so it is null after a failure. The previous context is not freed; its
// holder still has to do that.
extern "C" LpContext* LpEvalContextNew(void)
{
    LpState& state = lpstate();
    state.current = nullptr;
    state.current = lpnewcontext(kEvaluationChunk);
    return state.current;
}

extern "C" int32_t LpGetHeapSpace(LpContext* context, int32_t bytes, void** address)
{
    *address = nullptr;
    if (!context || bytes < 0)
        return LpNoRoom;
    // Rounds up to a multiple of 8 so that the next address stays aligned: 8 gives 8, 9 gives 16.
    // Zero also gives 8, since -1 / 8 is 0. In 64 bits a request near INT32_MAX cannot wrap before
    // the check.
    const int64_t taken = (static_cast<int64_t>(bytes) - 1) / 8 * 8 + 8;
    if (taken > INT32_MAX)
        return LpNoRoom;
    const auto take = static_cast<int32_t>(taken);
    LpHeapChunk* chunk = context->chunks;
    for (int32_t searched = 0; chunk && chunk != LP_CHUNK_END && searched < kChunksSearched;
         chunk = chunk->nextChunk, ++searched) {
        // Written as a subtraction because used + take could overflow. When take exceeds the chunk
        // the right side is negative and the test fails.
        if (chunk->used <= chunk->size - take) {
            *address = static_cast<char*>(chunk->data) + chunk->used;
            chunk->used += take;
            context->heapUsed += static_cast<uint64_t>(take);
            return 0;
        }
    }
    const int32_t size = context->chunkSize > take ? context->chunkSize : take;
    // The limit applies to the full chunk size, so a small request can fail while heapUsed is
    // still well below it.
    if (context->heapHeld + static_cast<uint64_t>(size) > lpstate().heapLimit)
        return LpNoRoom;
    chunk = newChunk(size);
    if (!chunk)
        return LpNoRoom;
    context->heapHeld += static_cast<uint64_t>(size);
    context->heapUsed += static_cast<uint64_t>(take);
    // The new chunk goes in front, where the search begins, so following requests try it first.
    chunk->nextChunk = context->chunks ? context->chunks : LP_CHUNK_END;
    context->chunks = chunk;
    chunk->used = take;
    *address = chunk->data;
    return 0;
}

// Gives no room back, as a bump heap cannot reuse a single block; the status only tells whether
// the context is usable.
extern "C" int32_t LpaReturnHeapSpace(LpContext* context, void*)
{
    return context && context->chunkSize > 0 ? 0 : -1;
}

// Frees the chunks and then the context, so every node and text taken from it becomes invalid at
// once. A null context is accepted.
extern "C" int32_t LpEvalCleanup(LpContext* context)
{
    if (!context)
        return 0;
    LpHeapChunk* chunk = context->chunks;
    while (chunk && chunk != LP_CHUNK_END) {
        // Read before the record that holds it is freed.
        LpHeapChunk* next = chunk->nextChunk;
        MemFree(LpApplication, chunk->data, __FILE__, __LINE__);
        MemFree(LpApplication, chunk, __FILE__, __LINE__);
        chunk = next;
    }
    LpState& state = lpstate();
    // Otherwise the current context would be left pointing at freed memory.
    if (state.current == context)
        state.current = nullptr;
    MemFree(LpApplication, context, __FILE__, __LINE__);
    return 0;
}
