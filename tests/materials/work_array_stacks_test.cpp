/*
 * Tests the numbered stacks of work arrays and character arrays that live in the shared memory
 * pool, and the search and word allocation helpers beside them. The first argument of a stack call
 * selects the action: a positive count pushes, -1 releases one number, and 0 releases from a
 * number upwards. A push returns a number for the later release and a 1-based pool index for
 * reaching the data. The stacks are global state, so the fixture empties them around each of its
 * tests, and error texts are collected by capture_.
 */
#include "materials/util/work_array_stacks.h"

#include "support/output_capture.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Both stacks empty before and after each test, which runs in picket mode:
// an array freed at a wrong address shows in the block check.
class WorkArrayStacks : public testing::Test {
protected:
    // The stacks are emptied before the memory state is reset, while the pool still knows their
    // arrays. Picket mode starts last, so that what the test allocates is covered by the block
    // check.
    void SetUp() override
    {
        releaseAll();
        memresetfortests();
        startPicketMode();
    }
    void TearDown() override
    {
        releaseAll();
        EXPECT_EQ(MemCheckPickets(), 1);
        // Switches off a simulated heap failure in case a test ended before it could do so itself;
        // otherwise the next test would inherit it.
        rawheapfailafter(0);
        memresetfortests();
    }

    static void releaseAll()
    {
        // Mode 0 with number 0 releases everything. The character stack is also given length 0,
        // which does no harm because a release uses the element length kept with each array.
        int32_t zero = 0, number = 0;
        int64_t index = 0;
        WORK_ARRAY_STACK(&zero, &number, &index);
        CHAR_ARRAY_STACK(&zero, &zero, &number, &index);
    }

    // The number is both input and output: a successful push replaces it, and a refused one leaves
    // it as the caller set it, which later tests check.
    static int32_t push(int32_t size, int32_t* number, int64_t* index = nullptr)
    {
        int64_t ignored = 0;
        return WORK_ARRAY_STACK(&size, number, index ? index : &ignored);
    }
    static int32_t releaseOne(int32_t number)
    {
        const int32_t minus = -1;
        int64_t index = 0;
        return WORK_ARRAY_STACK(&minus, &number, &index);
    }
    static int32_t releaseFrom(int32_t number)
    {
        const int32_t zero = 0;
        int64_t index = 0;
        return WORK_ARRAY_STACK(&zero, &number, &index);
    }

    // The index counts 4-byte words from 1, so index 1 is the pool base itself and index 11 lies
    // 40 bytes behind it.
    static int32_t* words(int64_t index)
    {
        return reinterpret_cast<int32_t*>(static_cast<char*>(mempoolbase()) + (index - 1) * 4);
    }

    // Everything the hooks were given, one text.
    std::string shown() const
    {
        std::string all;
        for (const auto& call : capture_.calls())
            all += call.text + "\n";
        return all;
    }

    f7test::OutputCapture capture_;
};

} // namespace

TEST_F(WorkArrayStacks, PushedArraysAreNumberedAboveTheTopAndZeroFilled)
{
    int32_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    int64_t i1 = 0, i2 = 0;
    ASSERT_EQ(push(5, &n1, &i1), 0);
    ASSERT_EQ(push(3, &n2, &i2), 0);
    ASSERT_EQ(push(4, &n3), 0);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    EXPECT_EQ(n3, 3);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(words(i1)[k], 0);
    // Fills the whole first array with a nonzero pattern; if the second shared any of its words,
    // the zero check below would find it.
    std::memset(words(i1), 0x7f, 5 * 4);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(words(i2)[k], 0) << "arrays do not overlap";

    // A released number is not reused: the next one is above the top.
    EXPECT_EQ(releaseOne(2), 0);
    EXPECT_EQ(workArrayStackDepth(), 2);
    ASSERT_EQ(push(2, &n4), 0);
    // Only numbers 1 and 3 are held, but the new number is one above the top, 3 + 1 = 4, not the
    // depth plus one. Numbers therefore rise with the position on the stack, which a release from
    // a number depends on.
    EXPECT_EQ(n4, 4);
    EXPECT_EQ(workArrayStackDepth(), 3);
    // Number 4 sits above number 3: releasing from 3 frees both.
    EXPECT_EQ(releaseFrom(3), 0);
    EXPECT_EQ(workArrayStackDepth(), 1);
    EXPECT_EQ(shown(), "");
}

TEST_F(WorkArrayStacks, ReleaseFromANumberFreesTheArraysHeldFromThereUp)
{
    int32_t n = 0;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ(push(1, &n), 0);
    ASSERT_EQ(releaseOne(2), 0);
    // 2 is gone: the release starts at the next number held, 3.
    EXPECT_EQ(releaseFrom(2), 0);
    EXPECT_EQ(workArrayStackDepth(), 1);
    // A number below the top that is no longer held: nothing happens.
    ASSERT_EQ(push(1, &n), 0);
    // After the release only number 1 is left, so the top is 1 and the next push gets 2 again. A
    // number can thus return once everything from it upwards is gone, and a holder must not keep
    // it after that.
    EXPECT_EQ(n, 2);
    ASSERT_EQ(push(1, &n), 0);
    ASSERT_EQ(releaseOne(2), 0);
    EXPECT_EQ(releaseOne(2), 0);
    EXPECT_EQ(workArrayStackDepth(), 2);
    // 0 frees everything; on an empty stack it is still 0.
    EXPECT_EQ(releaseFrom(0), 0);
    EXPECT_EQ(workArrayStackDepth(), 0);
    EXPECT_EQ(releaseFrom(0), 0);
    // On an empty stack even a number that was not handed out is accepted, while the same kind of
    // number is an error once arrays are held.
    EXPECT_EQ(releaseFrom(7), 0);
    EXPECT_EQ(shown(), "");
}

TEST_F(WorkArrayStacks, NumbersOutsideTheStackAreStackErrors)
{
    int32_t n = 0;
    ASSERT_EQ(push(1, &n), 0);
    ASSERT_EQ(push(1, &n), 0);
    struct Case {
        int32_t mode, number;
    };
    // With two arrays held, 3 is above the top in both modes. Number 0 is an error only for the
    // single release; in mode 0 it means everything.
    for (const Case c : {Case{-1, 3}, Case{-1, 0}, Case{-1, -4}, Case{0, 3}}) {
        capture_.clear();
        int32_t number = c.number;
        int64_t index = 0;
        EXPECT_EQ(WORK_ARRAY_STACK(&c.mode, &number, &index), 1) << c.mode << " " << c.number;
        EXPECT_NE(shown().find("Work-array stack error: " + std::to_string(c.number) + " given at depth 2"),
                  std::string::npos)
            << shown();
        EXPECT_EQ(workArrayStackDepth(), 2);
    }
}

TEST_F(WorkArrayStacks, TheFullStackRefusesAPushAndStaysAsItWas)
{
    int32_t n = 0;
    for (int k = 0; k < kWorkArrayStackDepth; ++k)
        ASSERT_EQ(push(1, &n), 0) << k;
    EXPECT_EQ(n, 5000);
    // Known values in n and index show that the refused push changes neither, and the 0 in the
    // error text is this n.
    n = 0;
    int64_t index = 77;
    EXPECT_EQ(push(1, &n, &index), 1);
    EXPECT_NE(shown().find("Work-array stack error: 0 given at depth 5000"), std::string::npos) << shown();
    EXPECT_EQ(n, 0);
    EXPECT_EQ(index, 77);
    EXPECT_EQ(workArrayStackDepth(), 5000);
    // The top is still 5000.
    EXPECT_EQ(releaseOne(5000), 0);
    // Releasing the top lowers it to 4999, so the next push fits again and is numbered 5000.
    ASSERT_EQ(push(1, &n), 0);
    EXPECT_EQ(n, 5000);
}

TEST_F(WorkArrayStacks, AnExhaustedPoolLeavesTheStackUnchanged)
{
    int32_t n = 0;
    ASSERT_EQ(push(2, &n), 0);
    // The out-of-memory text would go to standard error, so it is turned off and the stream
    // captured for the failing push only; both are put back before the checks.
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    // Makes the raw heap fail for the push that follows. It has to be switched off again right
    // after, before other code allocates.
    rawheapfailafter(1);
    int64_t index = 0;
    EXPECT_EQ(push(8, &n, &index), 1);
    rawheapfailafter(0);
    testing::internal::GetCapturedStderr();
    memdebugsettings().outOfMemoryText = true;
    EXPECT_EQ(index, 0);
    EXPECT_NE(shown().find("2001070"), std::string::npos) << shown();
    // The number still belongs to the first array, so the failed push did not claim a place on the
    // stack.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(workArrayStackDepth(), 1);
}

TEST_F(WorkArrayStacks, CharacterArraysAreBlankTextsOfTheirElementLength)
{
    int32_t count = 3, length = 32, n1 = 0, n2 = 0;
    int64_t i1 = 0, i2 = 0;
    ASSERT_EQ(CHAR_ARRAY_STACK(&count, &length, &n1, &i1), 0);
    int32_t count2 = 2, length2 = 7;
    ASSERT_EQ(CHAR_ARRAY_STACK(&count2, &length2, &n2, &i2), 0);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 2);
    // For characters the index counts in elements of the array's own length, so the offset is
    // (index - 1) * 32 here and (index - 1) * 7 for the second array. Using the wrong length would
    // point at another place in the pool.
    char* texts = static_cast<char*>(mempoolbase()) + (i1 - 1) * 32;
    EXPECT_EQ(std::string(texts, 96), std::string(96, ' '));
    char* short_ = static_cast<char*>(mempoolbase()) + (i2 - 1) * 7;
    EXPECT_EQ(std::string(short_, 14), std::string(14, ' '));
    EXPECT_EQ(charArrayStackDepth(), 2);

    // Releasing the lower one frees it with its own element length.
    const int32_t minus = -1;
    int64_t ignored = 0;
    EXPECT_EQ(CHAR_ARRAY_STACK(&minus, &length, &n1, &ignored), 0);
    EXPECT_EQ(charArrayStackDepth(), 1);
    EXPECT_EQ(shown().find("not allocated"), std::string::npos) << shown();
}

TEST_F(WorkArrayStacks, TheCharacterStackHoldsFiftyArrays)
{
    int32_t count = 1, length = 4, n = 0;
    int64_t index = 0;
    for (int k = 0; k < kCharArrayStackDepth; ++k)
        ASSERT_EQ(CHAR_ARRAY_STACK(&count, &length, &n, &index), 0);
    // The 9 only has to reappear in the error text, which quotes the number the caller passed and
    // not the one that would have been assigned.
    n = 9;
    EXPECT_EQ(CHAR_ARRAY_STACK(&count, &length, &n, &index), 1);
    EXPECT_NE(shown().find("Character-array stack error: 9 given at depth 50"), std::string::npos) << shown();
    EXPECT_EQ(charArrayStackDepth(), 50);
    // A bad element length is a pool failure.
    capture_.clear();
    const int32_t zero = 0;
    n = 0;
    // Empties the full stack first; otherwise the next push would be refused for depth before the
    // element length is looked at.
    EXPECT_EQ(CHAR_ARRAY_STACK(&zero, &zero, &n, &index), 0);
    EXPECT_EQ(charArrayStackDepth(), 0);
    int32_t bad = 0;
    EXPECT_EQ(CHAR_ARRAY_STACK(&count, &bad, &n, &index), 1);
    EXPECT_NE(shown().find("2001071"), std::string::npos) << shown();
}

TEST(FindInt, FirstPositionOrZero)
{
    const int32_t array[5] = {4, 9, 2, 9, 1};
    struct Case {
        int32_t value, count, position;
    };
    // 9 occurs twice and the first position, 2, is returned. The value 1 is found at position 5
    // but not when only 4 elements are searched, and a count of 0 or -1 finds nothing.
    for (const Case c : {Case{9, 5, 2}, Case{1, 5, 5}, Case{1, 4, 0}, Case{7, 5, 0}, Case{4, 0, 0}, Case{4, -1, 0}})
        EXPECT_EQ(utlfindint(&c.value, array, &c.count), c.position) << c.value << " " << c.count;
}

TEST(CharacterPoolArrays, AllocateFillAndFree)
{
    const int32_t length = 5, count = 4, blank = 1;
    int64_t index = 0;
    ASSERT_EQ(utlallocwords(&length, &count, &blank, &index), 0);
    EXPECT_NE(index, 0);
    EXPECT_EQ(std::string(static_cast<char*>(mempoolbase()) + (index - 1) * 5, 20), std::string(20, ' '));
    // The free sets the index to 0, which is what makes the second call below harmless.
    utlfreewords(&length, &index);
    EXPECT_EQ(index, 0);
    utlfreewords(&length, &index); // index 0: nothing
    EXPECT_EQ(index, 0);

    const int32_t bad = 0;
    // A nonzero start shows that a failed allocation resets the index, so that a later free does
    // not act on an old position.
    index = 5;
    EXPECT_EQ(utlallocwords(&bad, &count, &blank, &index), 1);
    EXPECT_EQ(index, 0);
}
