/*
 * Tests an allocator that hands out indices instead of pointers: an index counts elements of a
 * given size from a fixed base address, starting at 1. The tests turn indices back into addresses,
 * write across the whole array, and then release it by index. Picket mode is on throughout, so a
 * write past an array or a wrongly recovered block start appears on stderr or in the final picket
 * check. The MEM_ routines return a status and use index 0 for no array, while the lower-level
 * functions return -1 on failure.
 */
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"

#include "support/picket_mode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

uintptr_t base()
{
    return reinterpret_cast<uintptr_t>(mempoolbase());
}

// Element 1 lies at the base itself, so index i is (i - 1) * sizeof(T) bytes further on. The
// unsigned arithmetic wraps, which lets an index below 1 reach a block that lies before the base.
template <typename T>
T* at(int64_t index)
{
    return reinterpret_cast<T*>(base() + static_cast<uintptr_t>(index - 1) * sizeof(T));
}

// Every test runs in picket mode: a write outside an array, or a release of
// a wrong address, shows in the reports.
class WordPool : public testing::Test {
protected:
    void SetUp() override
    {
        memresetfortests();
        startPicketMode();
    }
    void TearDown() override
    {
        // Checked before the reset, so that it sees the blocks as the test left them.
        EXPECT_EQ(MemCheckPickets(), 1);
        rawheapfailafter(0);
        memresetfortests();
    }
};

TEST_F(WordPool, BaseIsSixteenByteAligned)
{
    EXPECT_EQ(base() % 16, 0u);
}

TEST_F(WordPool, WordCountsThatGiveNoBytesFailWithoutAllocating)
{
    memdebugsettings().statistics = true;
    // The last counts give byte counts beyond int32 that would wrap to a
    // small positive number.
    for (int32_t n : {0, -1, -1000, 0x40000000, 0x7fffffff, 0x40000001, 0x20000001}) {
        // In 32 bits 0x40000001 words of 4 bytes would wrap to 4 bytes, and 0x20000001 doubles to
        // 8. The preset 99 shows that the failed call writes 0.
        int64_t index = 99;
        int32_t zero = 1;
        EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 1) << n;
        EXPECT_EQ(index, 0);
        EXPECT_EQ(MEM_ALLOC_DOUBLES(&n, &zero, &index), 1) << n;
        EXPECT_EQ(index, 0);
        EXPECT_EQ(MEM_ALLOC_ALIGNED_DOUBLES(&n, &zero, &index), 1) << n;
        EXPECT_EQ(index, 0);
    }
    EXPECT_EQ(memstatistics(1).blocksAllocated, 0);
}

TEST_F(WordPool, ZeroFilledWordsReadThroughTheBase)
{
    int32_t n = 100, zero = 1;
    int64_t index = 0;
    // Dirty the heap first so that zero filling is seen.
    void* junk = MemAlloc(2, 408, "junk", 1);
    std::memset(junk, 0x5a, 408);
    MemFree(2, junk, "junk", 2);

    ASSERT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 0);
    ASSERT_NE(index, 0);
    for (int64_t i = 0; i < n; ++i)
        EXPECT_EQ(*at<int32_t>(index + i), 0);
    for (int64_t i = 0; i < n; ++i)
        *at<int32_t>(index + i) = static_cast<int32_t>(i);
    // Turning the address back into an index must give the same number.
    EXPECT_EQ(MEM_WORD_INDEX(at<int32_t>(index + 7)), index + 7);

    CaptureStderr();
    MEM_FREE_WORDS(&index);
    EXPECT_EQ(index, 0);
    MEM_FREE_WORDS(&index); // a second release of the variable does nothing
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(WordPool, DoublesAddressTheBlockStart)
{
    int32_t n = 33, zero = 1;
    int64_t index = 0;
    ASSERT_EQ(MEM_ALLOC_DOUBLES(&n, &zero, &index), 0);
    // The index counts 8-byte units here, so the block has to start at a multiple of 8 from the
    // base for the index to name it exactly.
    for (int64_t j = 0; j < n; ++j)
        EXPECT_EQ(*at<double>(index + j), 0.0);
    for (int64_t j = 0; j < n; ++j)
        *at<double>(index + j) = 1.5 * static_cast<double>(j);
    EXPECT_EQ(MemCheckPickets(), 1);
    CaptureStderr();
    MEM_FREE_DOUBLES(&index);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(index, 0);
}

TEST_F(WordPool, AlignedDoublesLieOnEightByteBoundariesOfTheBase)
{
    for (int32_t n : {1, 2, 7, 64}) {
        int32_t zero = 1;
        int64_t index = 0;
        ASSERT_EQ(MEM_ALLOC_ALIGNED_DOUBLES(&n, &zero, &index), 0);
        auto* first = at<double>(index);
        EXPECT_EQ((reinterpret_cast<uintptr_t>(first) - base()) % 8, 0u);
        for (int32_t j = 0; j < n; ++j) {
            EXPECT_EQ(first[j], 0.0);
            first[j] = j;
        }
        CaptureStderr();
        // Only the index is passed, so the release must recover the block start from it. A wrong
        // address would be reported in picket mode, hence the empty capture.
        MEM_FREE_ALIGNED_DOUBLES(&index);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_EQ(index, 0);
    }
}

TEST_F(WordPool, CharacterElementsLieOnMultiplesOfTheirSizeFromTheBase)
{
    memdebugsettings().traceApplication = 1;
    // Sizes such as 3, 7 and 13 do not divide the usual heap alignment, so the first element has
    // to be shifted within its block.
    for (int32_t size : {1, 3, 7, 8, 13}) {
        const int32_t n = 10;
        CaptureStderr();
        // The trace line of this call is the one source for the raw block address and size that
        // the checks below need.
        int64_t k = memallocchars(size, n, 1, mempoolbase());
        std::string trace = GetCapturedStderr();
        ASSERT_NE(k, -1);
        void* block = nullptr;
        int bytes = 0;
        ASSERT_EQ(std::sscanf(trace.c_str(), "MemAlloc Appl 1, %d byte alloc to %p", &bytes, &block), 2) << trace;
        EXPECT_NE(trace.find("from utilities/memory/memalloc at line 116"), std::string::npos);
        // One spare element leaves room for the shift, and 16 bytes are added: size 3 gives 3 * 11
        // + 16 = 49.
        EXPECT_EQ(bytes, size * (n + 1) + 16);

        auto first = base() + static_cast<uintptr_t>(k - 1) * static_cast<uintptr_t>(size);
        auto start = reinterpret_cast<uintptr_t>(block);
        EXPECT_EQ((first - base()) % static_cast<uintptr_t>(size), 0u);
        EXPECT_GE(first, start + 8);
        // At least 8 bytes stay free in front, and the shift is less than one element. For size 3
        // the array starts at most 10 bytes in and its 30 characters end by byte 40 of 49.
        EXPECT_LT(first, start + 8 + static_cast<uintptr_t>(size));
        auto* chars = reinterpret_cast<char*>(first);
        // The fill flag gives blanks for characters, not zeros.
        EXPECT_EQ(std::string(chars, static_cast<size_t>(size * n)), std::string(static_cast<size_t>(size * n), ' '));
        std::memset(chars, 'q', static_cast<size_t>(size * n));

        CaptureStderr();
        memfreechars(size, k, mempoolbase());
        trace = GetCapturedStderr();
        EXPECT_EQ(trace.find("not allocated"), std::string::npos) << trace;
        EXPECT_NE(trace.find("from utilities/memory/memalloc at line 202"), std::string::npos);
    }
}

TEST_F(WordPool, ExhaustedHeapGivesFailureValues)
{
    memdebugsettings().outOfMemoryText = false;
    CaptureStderr();
    // Armed again before each call, because one failed request uses it up.
    rawheapfailafter(1);
    EXPECT_EQ(memallocwords(16, mempoolbase()), -1);
    rawheapfailafter(1);
    EXPECT_EQ(memallocaligned8(16, mempoolbase()), -1);
    rawheapfailafter(1);
    EXPECT_EQ(memallocchars(3, 4, 0, mempoolbase()), -1);
    int32_t n = 4, zero = 0;
    int64_t index = 5;
    rawheapfailafter(1);
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 1);
    // The preset 5 is overwritten, so a failed request cannot leave a stale index behind.
    EXPECT_EQ(index, 0);
    GetCapturedStderr();
}

TEST_F(WordPool, WordIndexOfAnAddress)
{
    EXPECT_EQ(MEM_WORD_INDEX(nullptr), -1);
    EXPECT_EQ(MEM_WORD_INDEX(mempoolbase()), 1);
    // An address below the base has no valid index and gives -1, as null does.
    EXPECT_EQ(MEM_WORD_INDEX(reinterpret_cast<void*>(base() - 8)), -1);
}

TEST_F(WordPool, IndexForEightByteValuesStepsOnlyForHighAddresses)
{
    int32_t n = 4, zero = 0;
    int64_t index = 0;
    ASSERT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 0);
    EXPECT_EQ(memwordindexfor8(index, mempoolbase()), index);
    MEM_FREE_WORDS(&index);

    const uintptr_t high = uintptr_t{1} << 63;
    // The word index of address 2^63. The division comes before the cast, so the value fits in
    // int64.
    auto highIndex = static_cast<int64_t>((high - base()) / 4) + 1;
    EXPECT_EQ(memwordindexfor8(highIndex, mempoolbase()), highIndex + 1);
}

TEST_F(WordPool, TestSwitchRefusesTheNextRequests)
{
    const int32_t n = 4, zero = 0;
    int64_t a = 7, b = 7, c = 0;
    // The next two requests fail whatever routine makes them, and the third is served.
    MemWordPoolRefuseNext(2);
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &a), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(MEM_ALLOC_DOUBLES(&n, &zero, &b), 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &c), 0);
    EXPECT_NE(c, 0);
    MEM_FREE_WORDS(&c);
    MemWordPoolRefuseNext(5);
    // Zero cancels the five refusals still pending.
    MemWordPoolRefuseNext(0);
    EXPECT_EQ(MEM_ALLOC_WORDS(&n, &zero, &c), 0);
    MEM_FREE_WORDS(&c);
}

TEST_F(WordPool, AlignDoubleMovesAnOddWordOnToTheNextEightByteBoundary)
{
    int32_t n = 6, zero = 0;
    int64_t index = 0;
    ASSERT_EQ(MEM_ALLOC_WORDS(&n, &zero, &index), 0);
    auto address = [](int64_t i) { return base() + static_cast<uintptr_t>(i - 1) * 4; };
    // Two neighbouring words are 4 bytes apart, so exactly one of these starts lies on an 8-byte
    // boundary. That covers both the unchanged and the moved case.
    for (int64_t start : {index, index + 1}) {
        // Works on a copy, since the release below needs the index as it was allocated.
        int64_t i = start;
        memaligndouble(mempoolbase(), &i);
        EXPECT_EQ(address(i) % 8, 0u);
        EXPECT_EQ(i, address(start) % 8 == 0 ? start : start + 1);
    }
    MEM_FREE_WORDS(&index);
}

} // namespace
