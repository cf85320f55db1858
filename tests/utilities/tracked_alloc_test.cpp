/*
 * Exercises the tracking allocator through its global settings: a test switches on picket mode,
 * tracing or statistics, makes calls tagged with an application number, file and line, and
 * compares the exact text on stderr and stdout. In picket mode a block has guard bytes on both
 * sides and a record in a registry, which is how overruns, underruns and unknown addresses are
 * noticed. Heap exhaustion is simulated by arming a countdown that makes a chosen raw heap request
 * fail. Settings, registry and counters are shared by the whole process, so the fixture resets
 * them before and after a test.
 */
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"

#include "support/picket_mode.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;

// Flushes stdout before the capture is read, so text still in the C buffer counts as part of it.
std::string capturedStdout()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Fills a pointer into an expected message. p is passed twice so that a format may hold one or two
// %p; printf ignores surplus arguments. Text beyond 511 characters is cut off.
std::string format(const char* fmt, const void* p)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, p, p);
    return buf;
}

// Counts occurrences by restarting the search one character after each hit, so overlapping matches
// count too.
size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const std::string kOutOfMemory =
    "This CORVALA 3 application can not allocate additional virtual\n"
    "memory (swap space) at this time.  You may need to expand the\n"
    "swap area on your system and/or run fewer processes to avoid\n"
    "this problem.  Please contact your system administrator for assistance.\n";

class TrackedAlloc : public testing::Test {
protected:
    void SetUp() override { memresetfortests(); }
    void TearDown() override
    {
        // Disarms a failure that a test armed but did not use up, before the state is reset.
        rawheapfailafter(0);
        memresetfortests();
    }
};

// --- zero-size and null requests -------------------------------------------

TEST_F(TrackedAlloc, ZeroSizeIsReportedAndServedAsOneUsableByte)
{
    for (bool picket : {false, true}) {
        memdebugsettings().picketMode = picket;
        // -2 matches no application used here, so the trace stays quiet and stderr holds just the
        // zero-size error. Other tests use the value for the same reason.
        memdebugsettings().traceApplication = -2;
        CaptureStderr();
        auto* p = static_cast<char*>(MemAlloc(7, 0, "zero.cpp", 12));
        EXPECT_EQ(GetCapturedStderr(), "MemAlloc error, 0 byte allocation from zero.cpp at line 12\n");
        ASSERT_NE(p, nullptr);
        p[0] = 'x';
        EXPECT_EQ(MemCheckPickets(), 1) << "a one-byte write stays inside the block";
        MemFree(7, p, "zero.cpp", 13);
    }
}

TEST_F(TrackedAlloc, ReAllocOfNullAllocatesAndNamesReAlloc)
{
    CaptureStderr();
    // A null old block makes this a plain allocation, yet the message must name the function the
    // caller used.
    auto* p = static_cast<char*>(MemReAlloc(7, nullptr, 0, "re.cpp", 4));
    EXPECT_EQ(GetCapturedStderr(), "MemReAlloc error, 0 byte allocation from re.cpp at line 4\n");
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    MemFree(7, p, "re.cpp", 5);
}

TEST_F(TrackedAlloc, FreeOfNullDoesNothingAlsoInPicketMode)
{
    memdebugsettings().picketMode = true;
    // -1 traces all applications, so the empty capture shows that a null free writes neither a
    // trace line nor a report.
    memdebugsettings().traceApplication = -1;
    CaptureStderr();
    MemFree(7, nullptr, "null.cpp", 1);
    EXPECT_EQ(GetCapturedStderr(), "");
}

// --- picket mode --------------------------------------------------------

TEST_F(TrackedAlloc, OverrunIsReportedAtFreeWithTheOffendingBlock)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    auto* a = static_cast<char*>(MemAlloc(7, 10, "a.cpp", 5));
    auto* b = static_cast<char*>(MemAlloc(8, 20, "b.cpp", 6));
    // Index 10 is the first byte after the 10-byte block, so this lands in the trailing picket and
    // leaves b untouched.
    a[10] = 'X';

    CaptureStderr();
    MemFree(7, a, "f.cpp", 99);
    std::string expected =
        "Memory munged, pickets overwritten!\n"
        "  Information from allocate call:\n"
        "    Application number: 7\n"
        "    File Name: a.cpp\n" +
        format("    Line Number:     5, Size:    10, Address: %p, Count:1\n\n", a) +
        "  Information from free call:\n"
        "    File Name: f.cpp\n"
        "    Line Number:    99\n\n"
        "  Likely offending block allocated at:\n"
        "    Application number: 7\n"
        "    File Name: a.cpp\n" +
        format("    Line Number:     5, Size:    10, Address%p, Count:1\n\n", a);
    EXPECT_EQ(GetCapturedStderr(), expected);

    EXPECT_EQ(MemCheckPickets(), 1) << "the damaged block is gone, the other is intact";
    CaptureStderr();
    MemFree(8, b, "f.cpp", 100);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(TrackedAlloc, CheckPicketsReportsEveryDamagedBlockAndListsOnlyOverruns)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    // Without recorded file names the reports leave out their File Name lines, which the zero
    // count below relies on.
    memdebugsettings().recordFileNames = false;
    auto* under = static_cast<char*>(MemAlloc(7, 16, "u.cpp", 1));
    auto* over = static_cast<char*>(MemAlloc(7, 5, "o.cpp", 2));
    auto* fine = static_cast<char*>(MemAlloc(7, 8, "k.cpp", 3));
    EXPECT_EQ(MemCheckPickets(), 1);

    // Damages one block on each side: index -1 is the last byte of the leading picket, index 5 the
    // first byte after a 5-byte block.
    under[-1] = 'X';
    over[5] = 'X';
    CaptureStderr();
    EXPECT_EQ(MemCheckPickets(), 0);
    std::string out = GetCapturedStderr();
    // Two damaged blocks give two reports. Each report lists suspects anew, and the overrun block
    // is the one suspect both times; the underrun is reported but never listed.
    EXPECT_EQ(count(out, "Memory munged, pickets overwritten!\n"), 2u);
    EXPECT_EQ(count(out, "Likely offending block allocated at:"), 2u) << "the overrun, once per report";
    EXPECT_EQ(count(out, format("Address%p,", over)), 2u);
    EXPECT_EQ(count(out, "Information from free call"), 0u);
    EXPECT_EQ(count(out, "File Name"), 0u);

    // Putting the two pattern bytes back makes the check pass again, so it judges the present
    // bytes and keeps no memory of earlier damage.
    under[-1] = '5'; // last byte of the 16-byte pattern
    over[5] = '0';
    EXPECT_EQ(MemCheckPickets(), 1);
    for (char* p : {under, over, fine})
        MemFree(7, p, "f.cpp", 1);
}

TEST_F(TrackedAlloc, FreeOfAnUnknownAddressIsReportedAndLeftAlone)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    // A stack address has no record in the registry. It must not be handed to the heap, which
    // cannot free it.
    int onTheStack = 0;
    CaptureStderr();
    MemFree(7, &onTheStack, "g.cpp", 3);
    EXPECT_EQ(GetCapturedStderr(),
              "Memory block to be freed was not allocated with mem_alloc.\n"
              "  File Name: g.cpp Line # 3\n");
}

TEST_F(TrackedAlloc, ReAllocMovesContentsAndPickets)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    auto* p = static_cast<char*>(MemAlloc(7, 10, "r.cpp", 1));
    for (int i = 0; i < 10; ++i)
        p[i] = static_cast<char>('a' + i);
    auto* q = static_cast<char*>(MemReAlloc(7, p, 4000, "r.cpp", 2));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q[i], 'a' + i);
    // Fills the block up to its last byte. The check that follows passes only if the trailing
    // picket now sits behind byte 3999 instead of at the old end.
    for (int i = 10; i < 4000; ++i)
        q[i] = 'z';
    EXPECT_EQ(MemCheckPickets(), 1);
    q[4000] = 'X';
    CaptureStderr();
    EXPECT_EQ(MemCheckPickets(), 0);
    // Count is a running number of allocations: MemAlloc took 1, and the reallocation took 2 with
    // the new size.
    EXPECT_NE(GetCapturedStderr().find(format("Size:  4000, Address: %p, Count:2", q)), std::string::npos);
    // Repairs the picket so that the shrink starts from an undamaged block.
    q[4000] = '0';
    // Shrinking to 3 bytes keeps the first three, so index 2 still holds c.
    q = static_cast<char*>(MemReAlloc(7, q, 3, "r.cpp", 3));
    EXPECT_EQ(q[2], 'c');
    CaptureStderr();
    MemFree(7, q, "r.cpp", 4);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(TrackedAlloc, FailedReAllocLeavesTheOldBlockRegistered)
{
    startPicketMode();
    auto* p = static_cast<char*>(MemAlloc(7, 10, "r.cpp", 1));
    p[9] = 'k';
    rawheapfailafter(2); // the new record is had, the heap refuses the move
    CaptureStderr();
    CaptureStdout();
    EXPECT_EQ(MemReAlloc(7, p, 10, "r.cpp", 2), nullptr);
    EXPECT_EQ(capturedStdout(), kOutOfMemory);
    // 42 is the 10 requested bytes plus two pickets of 16.
    EXPECT_EQ(GetCapturedStderr(), "Failure on reallocating 42 bytes.\n");
    // As with realloc, a null result leaves the old block with the caller: contents, pickets and
    // record are intact, and it can still be freed normally.
    EXPECT_EQ(p[9], 'k');
    EXPECT_EQ(MemCheckPickets(), 1);
    CaptureStderr();
    MemFree(7, p, "r.cpp", 3);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(TrackedAlloc, TraceLinesForTheChosenApplication)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = 7;
    CaptureStderr();
    void* p = MemAlloc(7, 24, "t.cpp", 1);
    void* q = MemAlloc(8, 24, "t.cpp", 2);
    void* r = MemReAlloc(7, p, 30, "t.cpp", 3);
    MemFree(7, r, "t.cpp", 4);
    MemFree(8, q, "t.cpp", 5);
    // A reallocation is traced as a free of the old address followed by an allocation at the new
    // one, both with the line of the MemReAlloc call. Application 8 leaves no lines because 7 is
    // chosen.
    std::string expected = format("MemAlloc Appl 7, 24 byte alloc to %p from t.cpp at line 1\n", p) +
                           format("MemFree Appl 7, free from %p from t.cpp at line 3\n", p) +
                           format("MemReAlloc Appl 7, 30 byte alloc to %p from t.cpp at line 3\n", r) +
                           format("MemFree Appl 7, free from %p from t.cpp at line 4\n", r);
    EXPECT_EQ(GetCapturedStderr(), expected);

    memdebugsettings().traceApplication = -1;
    CaptureStderr();
    MemFree(9, MemAlloc(9, 1, "t.cpp", 6), "t.cpp", 7);
    // One line for the allocation and one for the free.
    EXPECT_EQ(count(GetCapturedStderr(), "Appl 9,"), 2u);
}

TEST_F(TrackedAlloc, CheckAllOnEveryCallFindsDamageEarly)
{
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    memdebugsettings().checkAllOnEveryCall = true;
    auto* p = static_cast<char*>(MemAlloc(7, 4, "c.cpp", 1));
    p[4] = 'X';
    CaptureStderr();
    // This call has nothing wrong itself; it reports the damage to p because all registered blocks
    // are checked on entry to the allocator, long before p is freed.
    void* q = MemAlloc(7, 4, "c.cpp", 2);
    EXPECT_NE(GetCapturedStderr().find("Memory munged"), std::string::npos);
    // Repaired before the frees, which would otherwise report the same damage again.
    p[4] = '0';
    MemFree(7, q, "c.cpp", 3);
    MemFree(7, p, "c.cpp", 4);
}

TEST_F(TrackedAlloc, CheckPicketsSucceedsWhilePicketModeIsOff)
{
    // With picket mode off there are no pickets to inspect, and both checks answer 1 for success.
    EXPECT_EQ(MemCheckPickets(), 1);
    EXPECT_EQ(MemCheckHeap(), 1);
}

// --- exhausted heap ------------------------------------------------------

TEST_F(TrackedAlloc, ExhaustedHeapPrintsTheOutOfMemoryText)
{
    CaptureStdout();
    // 2^60 bytes is more than the heap can supply, so this fails without an armed failure.
    EXPECT_EQ(MemAlloc(7, uint64_t{1} << 60, "big.cpp", 1), nullptr);
    EXPECT_EQ(capturedStdout(), kOutOfMemory);

    memdebugsettings().outOfMemoryText = false;
    CaptureStdout();
    EXPECT_EQ(MemAlloc(7, uint64_t{1} << 60, "big.cpp", 2), nullptr);
    EXPECT_EQ(capturedStdout(), "");
}

TEST_F(TrackedAlloc, PicketModeFailuresGiveNullWithTheirTexts)
{
    // The registry already exists after this call, so the countdown below starts at the request
    // for the block itself.
    startPicketMode();
    struct Case {
        int failAfter;  // which raw heap request fails
        const char* stderrText;
    } cases[] = {
        {1, "Failure on allocating 42 bytes.\n"}, // the block itself
        {2, ""},                                  // its record: the block is given back
    };
    for (const Case& c : cases) {
        // Armed anew for each case, since a failure is used up by the request it hits.
        rawheapfailafter(c.failAfter);
        CaptureStderr();
        CaptureStdout();
        EXPECT_EQ(MemAlloc(7, 10, "p.cpp", 1), nullptr);
        EXPECT_EQ(capturedStdout(), kOutOfMemory);
        EXPECT_EQ(GetCapturedStderr(), c.stderrText);
        // Passes after both cases, so neither failure leaves a half-made block in the registry.
        EXPECT_EQ(MemCheckPickets(), 1);
    }
}

// --- statistics ------------------------------------------------------------

TEST_F(TrackedAlloc, StatisticsCountGrossSizesPerApplication)
{
    memdebugsettings().statistics = true;
    void* p = MemAlloc(45, 100, "s.cpp", 1);
    const MemStatistics& row0 = memstatistics(0);
    EXPECT_STREQ(row0.name, "Unknown");
    // Application numbers outside the table share row 0. Here 45 does, and so does -3 in the free
    // further down, which is why the held bytes return to zero although the two numbers differ.
    EXPECT_EQ(&memstatistics(45), &row0);
    EXPECT_EQ(row0.blocksAllocated, 1);
    // Sizes are gross: the 100 requested bytes plus at least 24 bytes of overhead.
    EXPECT_GE(row0.bytesAllocated, 124);
    EXPECT_EQ(row0.bytesHeld, row0.bytesAllocated);

    void* q = MemReAlloc(45, p, 5000, "s.cpp", 2);
    EXPECT_EQ(row0.reallocations, 1);
    // A reallocation also counts as one allocation and one free, hence 2 allocated and 1 freed.
    EXPECT_EQ(row0.blocksAllocated, 2);
    EXPECT_EQ(row0.blocksFreed, 1);
    EXPECT_GE(row0.bytesHeld, 5024);
    // Taken while just the moved block is held. The peak must equal it after the free, so the old
    // block is not counted on top of the new one during the move.
    double peak = row0.bytesHeld;

    MemFree(-3, q, "s.cpp", 3);
    EXPECT_EQ(row0.bytesHeld, 0);
    EXPECT_EQ(row0.bytesFreed, row0.bytesAllocated);
    EXPECT_EQ(row0.peakBytesHeld, peak);
    EXPECT_EQ(row0.otherBlocksAllocated, 0);
    EXPECT_EQ(memstatistics(29).blocksAllocated, 0);
    EXPECT_STREQ(memstatistics(29).name, "Field");
}

TEST_F(TrackedAlloc, StatisticsInPicketModeIncludeThePickets)
{
    memdebugsettings().statistics = true;
    memdebugsettings().picketMode = true;
    memdebugsettings().traceApplication = -2;
    void* p = MemAlloc(7, 100, "s.cpp", 1);
    // 100 requested bytes, 32 for the two pickets and 24 of overhead give at least 156.
    EXPECT_GE(memstatistics(7).bytesHeld, 100 + 32 + 24);
    MemFree(7, p, "s.cpp", 2);
    EXPECT_EQ(memstatistics(7).bytesHeld, 0);
}

// --- MemGet ----------------------------------------------------------------

TEST_F(TrackedAlloc, MemGetRoundsSizesUpToEightByteWords)
{
    memdebugsettings().picketMode = true;
    struct Case {
        int32_t size;
        // Sizes round up to whole 8-byte words, 9 to 16 for example. Zero and negative sizes still
        // get one word.
        int bytes;
    } cases[] = {{3, 8}, {9, 16}, {8, 8}, {16, 16}, {0, 8}, {-5, 8}};
    for (const Case& c : cases) {
        void* block = nullptr;
        // MemGet allocates as application 15, so tracing that number exposes the rounded byte
        // count.
        memdebugsettings().traceApplication = 15;
        CaptureStderr();
        ASSERT_EQ(MemGet(1, c.size, &block), 0);
        std::string out = GetCapturedStderr();
        ASSERT_NE(block, nullptr);
        EXPECT_NE(out.find("MemAlloc Appl 15, " + std::to_string(c.bytes) + " byte alloc"), std::string::npos)
            << "size " << c.size << ": " << out;
        memdebugsettings().traceApplication = -2;
        // Kind 2 releases the block, ignores the size, and sets the caller's pointer to null.
        EXPECT_EQ(MemGet(2, 0, &block), 0);
        EXPECT_EQ(block, nullptr);
    }
}

TEST_F(TrackedAlloc, MemGetKindsAndFailure)
{
    // Its own address serves as a non-null value that is easy to recognise if the call leaves it
    // alone.
    void* block = &block;
    EXPECT_EQ(MemGet(5, 16, &block), 2);
    EXPECT_EQ(block, &block) << "an unknown kind changes nothing";
    block = nullptr;
    // Releasing a null pointer succeeds.
    EXPECT_EQ(MemGet(2, 0, &block), 0);

    startPicketMode();
    memdebugsettings().outOfMemoryText = false;
    rawheapfailafter(1);
    block = &block;
    CaptureStderr();
    // A failed allocation returns 1 and clears the pointer, so the caller is not left with the old
    // value.
    EXPECT_EQ(MemGet(1, 16, &block), 1);
    GetCapturedStderr();
    EXPECT_EQ(block, nullptr);
}

// --- process-ending paths ----------------------------------------------------

using TrackedAllocDeathTest = TrackedAlloc;

TEST_F(TrackedAllocDeathTest, RegistryThatCannotBeMadeAborts)
{
    // The statement runs in a child process, so its settings do not reach later tests. The reset
    // drops any registry there, which makes the first raw heap request the one for the registry.
    EXPECT_DEATH(
        {
            memresetfortests();
            memdebugsettings().picketMode = true;
            rawheapfailafter(1);
            MemAlloc(7, 8, "d.cpp", 1);
        },
        "Fatal error initializing the memory hash table.");
}

// The raw block starts 16 bytes before p, at its leading picket, so that is the address given to
// free. The second request of the same size then gets that address again and collides with the
// record still kept for it.
TEST_F(TrackedAllocDeathTest, BlockHandedOutTwiceAborts)
{
#if F7_TEST_ASAN
    GTEST_SKIP() << "the address sanitizer never hands a freed block back at once";
#endif
    // A block given back to the heap behind the allocator's back comes back
    // from the heap at the same address while its record is still there.
    EXPECT_DEATH(
        {
            startPicketMode();
            void* p = MemAlloc(7, 40, "d.cpp", 1);
            std::free(static_cast<char*>(p) - 16);
            MemAlloc(7, 40, "d.cpp", 2);
        },
        "Fatal error adding an entry to the memory hash table.");
}

} // namespace
