/*
 * Checks how a context hands out memory: a request is rounded up and cut from the fill level of a
 * chunk, the chunks hang in a list with the newest at the head, and blocks come back only when the
 * whole context is cleaned up. The tests read the chunk list directly, so their numbers count on
 * the untouched context that the fixture makes. A test that cleans up that context itself must set
 * the member to null, because the fixture's teardown cleans it up once more.
 */
#include "lp_fixture.h"

namespace {

using ListHeap = LpTest;

// The list ends at LP_CHUNK_END, so a walk compares with that marker and not with null.
int32_t chunkCount(const LpContext* context)
{
    int32_t n = 0;
    for (const LpHeapChunk* c = context->chunks; c != LP_CHUNK_END; c = c->nextChunk)
        ++n;
    return n;
}

TEST_F(ListHeap, NewContextHasOneEmptyChunkAndIsCurrent)
{
    EXPECT_EQ(LpCurrentContext(), context);
    EXPECT_EQ(context->chunkSize, 32768);
    ASSERT_NE(context->chunks, nullptr);
    EXPECT_EQ(context->chunks->size, 32768);
    EXPECT_EQ(context->chunks->used, 0);
    EXPECT_EQ(context->chunks->nextChunk, LP_CHUNK_END);
    EXPECT_EQ(context->root, nullptr);
    EXPECT_EQ(context->cursor.cell, nullptr);
}

TEST_F(ListHeap, RequestsAreRoundedToEightBytes)
{
    const struct {
        int32_t bytes;
        int32_t taken;
    } cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {33, 40}};
    // Zero bytes still take a unit of 8. The requests share one chunk and start at offsets 0, 8,
    // 16, 24 and 40, which is why the fill level is read before each of them.
    for (const auto& c : cases) {
        const int32_t before = context->chunks->used;
        void* address = nullptr;
        ASSERT_EQ(LpGetHeapSpace(context, c.bytes, &address), 0);
        EXPECT_EQ(context->chunks->used - before, c.taken) << c.bytes;
        EXPECT_EQ(static_cast<char*>(address) - static_cast<char*>(context->chunks->data), before);
    }
}

TEST_F(ListHeap, TwoOneByteRequestsTakeSixteenBytes)
{
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(LpGetHeapSpace(context, 1, &a), 0);
    ASSERT_EQ(LpGetHeapSpace(context, 1, &b), 0);
    EXPECT_EQ(context->chunks->used, 16);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 8);
}

TEST_F(ListHeap, LargeRequestGetsAChunkOfItsOwnSizeAtTheHead)
{
    LpHeapChunk* first = context->chunks;
    void* big = nullptr;
    ASSERT_EQ(LpGetHeapSpace(context, 40001, &big), 0);
    ASSERT_EQ(chunkCount(context), 2);
    // 40001 rounds up to 40008, more than the ordinary 32768, so the chunk is made to that size
    // and is full at once.
    EXPECT_EQ(context->chunks->size, 40008);
    EXPECT_EQ(context->chunks->used, 40008);
    EXPECT_EQ(big, context->chunks->data);
    EXPECT_EQ(context->chunks->nextChunk, first);

    // The full newest chunk has no room: the older one serves.
    void* small = nullptr;
    ASSERT_EQ(LpGetHeapSpace(context, 10, &small), 0);
    EXPECT_EQ(small, first->data);
    EXPECT_EQ(first->used, 16);
    EXPECT_EQ(chunkCount(context), 2);
}

TEST_F(ListHeap, NewestChunkServesFirstWhenItHasRoom)
{
    void* address = nullptr;
    ASSERT_EQ(LpGetHeapSpace(context, 32000, &address), 0);
    ASSERT_EQ(LpGetHeapSpace(context, 1000, &address), 0); // no room left: a new ordinary chunk
    ASSERT_EQ(chunkCount(context), 2);
    LpHeapChunk* newest = context->chunks;
    EXPECT_EQ(newest->size, 32768);
    // 1000 is a multiple of 8, so the next block starts right there. The older chunk still has 768
    // bytes free, but the head is tried first.
    ASSERT_EQ(LpGetHeapSpace(context, 8, &address), 0);
    EXPECT_EQ(address, static_cast<char*>(newest->data) + 1000);
}

TEST_F(ListHeap, ImpossibleRequestsFailWithoutHarm)
{
    // Starting from a non-null value shows that a failed request clears the output.
    void* address = &address;
    EXPECT_EQ(LpGetHeapSpace(context, -8, &address), 14000001);
    EXPECT_EQ(address, nullptr);
    // INT32_MAX cannot be rounded up to a multiple of 8 within int32_t.
    EXPECT_EQ(LpGetHeapSpace(context, INT32_MAX, &address), 14000001);
    EXPECT_EQ(LpGetHeapSpace(nullptr, 8, &address), 14000001);
    EXPECT_EQ(chunkCount(context), 1);
}

TEST_F(ListHeap, LimitStopsGrowthAndCleanupReturnsEveryBlock)
{
    lpstate().heapLimit = uint64_t{1} << 20;
    void* address = nullptr;
    EXPECT_EQ(LpGetHeapSpace(context, 2 << 20, &address), 14000001);
    EXPECT_EQ(address, nullptr);
    // Ordinary chunks go on until the limit, then the request fails and
    // the context stays whole.
    int32_t status = 0;
    int32_t served = 0;
    // 30000 bytes leave 2768 in a chunk, so no chunk serves two requests. The context starts with
    // one chunk, and 31 more bring it to 32 x 32768, exactly 1 MiB.
    while ((status = LpGetHeapSpace(context, 30000, &address)) == 0)
        ++served;
    EXPECT_EQ(status, 14000001);
    EXPECT_EQ(served, 32); // one per 32 KB chunk within 1 MiB
    EXPECT_EQ(chunkCount(context), 32);
    EXPECT_EQ(LpGetHeapSpace(context, 700, &address), 0) << "room left in a chunk is still served";

    EXPECT_EQ(LpEvalCleanup(context), 0);
    context = nullptr;
    const MemStatistics& stats = memstatistics(LpApplication);
    EXPECT_EQ(stats.bytesHeld, 0);
    EXPECT_EQ(stats.blocksAllocated, stats.blocksFreed);
    // A lower bound, which also shows that the equality above is not met by two counters at zero.
    EXPECT_GT(stats.blocksFreed, 60);
}

// A new context becomes the current one. Cleaning up another context leaves it current, while
// cleaning up the current one leaves none. Null is accepted, and teardown relies on that here.
TEST_F(ListHeap, CleanupClearsOnlyTheCurrentContext)
{
    LpContext* second = LpEvalContextNew();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LpCurrentContext(), second);
    EXPECT_EQ(LpEvalCleanup(context), 0);
    context = nullptr;
    EXPECT_EQ(LpCurrentContext(), second);
    EXPECT_EQ(LpEvalCleanup(second), 0);
    EXPECT_EQ(LpCurrentContext(), nullptr);
    EXPECT_EQ(LpEvalCleanup(nullptr), 0);
}

// A return answers with a status but does not lower the fill level; the memory stays taken until
// cleanup. A context without chunks and a nil atom answer -1.
TEST_F(ListHeap, ReturnsFreeNothing)
{
    void* address = nullptr;
    ASSERT_EQ(LpGetHeapSpace(context, 8, &address), 0);
    EXPECT_EQ(LpaReturnHeapSpace(context, address), 0);
    EXPECT_EQ(context->chunks->used, 8);
    LpContext bad{0, nullptr, nullptr, {nullptr}, 0, 0};
    EXPECT_EQ(LpaReturnHeapSpace(&bad, address), -1);

    LpNode* atom = nullptr;
    ASSERT_EQ(LpMakeString("x", &atom), 0);
    EXPECT_EQ(LpaReturnNode(atom), 0);
    ASSERT_EQ(LpMakeNil(&atom), 0);
    EXPECT_EQ(LpaReturnNode(atom), -1);
}

} // namespace
