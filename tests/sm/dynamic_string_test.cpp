/*
 * Checks the growing text buffer, the expansion of backquotes built on it, and the storage of
 * virtual strings and arrays. A buffer goes through smdynstrinit(), any number of appends and
 * smdynstrreset(), and an expansion hands back a text that the caller frees with smdynstrfree().
 * smvirtstr() gives a virtual string its length, with or without keeping the old text, and
 * smvirtstrfree() and smvirtual() empty or release storage. Options in state() add guard bytes
 * around the blocks or messages about them, and are set before the first allocation.
 */
#include "sm_fixture.h"

#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"

#include <string>

namespace {

using DynamicStringTest = SmTest;

TEST_F(DynamicStringTest, BuffersGrowInStepsOf256)
{
    // The capacity is the next multiple of 256 above the length plus its terminating null. 254 + 1
    // = 255 fits in 256, but 255 + 1 = 256 already moves on to 512, as 511 + 1 = 512 does to 768.
    struct Case {
        int32_t count, capacity;
    } const cases[] = {{1, 256}, {254, 256}, {255, 512}, {300, 512}, {511, 768}};
    for (const auto& c : cases) {
        SmDynString d;
        smdynstrinit(&d);
        const std::string text(static_cast<size_t>(c.count), 'x');
        smdynstrappend(&d, c.count, text.c_str());
        EXPECT_EQ(d.capacity, c.capacity) << c.count;
        EXPECT_EQ(d.length, c.count);
        EXPECT_EQ(d.buffer, text);
        smdynstrreset(&d);
        EXPECT_EQ(d.buffer, nullptr);
    }
}

TEST_F(DynamicStringTest, AppendsAddUpAndShrinkFitsTheText)
{
    SmDynString d;
    smdynstrinit(&d);
    // A count of 0 allocates nothing, whatever the text.
    smdynstrappend(&d, 0, "ignored");
    EXPECT_EQ(d.buffer, nullptr);
    smdynstrappendcstr(&d, "abc");
    // The count decides, not the text's own end: only "de" is taken.
    smdynstrappend(&d, 2, "defgh");
    EXPECT_STREQ(d.buffer, "abcde");
    smdynstrshrink(&d);
    // Five characters and the terminating null. The next append goes back to steps of 256.
    EXPECT_EQ(d.capacity, 6);
    smdynstrappendcstr(&d, "f");
    EXPECT_STREQ(d.buffer, "abcdef");
    EXPECT_EQ(d.capacity, 256);
    // A latched failure ignores every later append.
    d.failure = 7000065;
    smdynstrappendcstr(&d, "g");
    EXPECT_EQ(d.length, 6);
    smdynstrreset(&d);
    EXPECT_EQ(d.failure, 0);
}

TEST_F(DynamicStringTest, BackquoteExpansion)
{
    // Null is expected only where a backquote has no partner. An expression that fails to compile
    // is different: it adds nothing and the text around it stays, so "a `1 + ` b" keeps both its
    // spaces.
    struct Case {
        const char* text;
        const char* expanded; // null: the expansion fails
    } const cases[] = {
        {"a``b", "a`b"},
        {"````", "``"},
        {"plain", "plain"},
        {"", ""},
        {"open `x", nullptr},
        {"a `` b `", nullptr},
        {"`1 + 2`", "3"},
        {"`1; 2`", ""},      // one expression only: reported, nothing added
        {"a `1 + ` b", "a  b"},
    };
    for (const auto& c : cases) {
        char* result = smexpanddynamic(c.text);
        if (c.expanded)
            EXPECT_STREQ(result, c.expanded) << c.text;
        else
            EXPECT_EQ(result, nullptr) << c.text;
        smdynstrfree(result);
    }
    // No expansion, failed ones included, may leave its text in the shared buffer.
    EXPECT_EQ(state().expansion.buffer, nullptr);
}

TEST_F(DynamicStringTest, AnExpansionKeepsTheOneItNestsIn)
{
    // Nested expansions use this same shared buffer, so the inner one must set the outer text
    // aside and put it back.
    SmDynString& outer = state().expansion;
    smdynstrappendcstr(&outer, "outer ");
    char* inner = smexpanddynamic("in``ner");
    EXPECT_STREQ(inner, "in`ner");
    EXPECT_STREQ(outer.buffer, "outer ");
    smdynstrfree(inner);
}

class VirtualStorageTest : public SmTest {
protected:
    SmValue virtualString(const char* name = "vs")
    {
        SmValue v = smtestvalue(SmClassGlobalRecord, SmTypeString, name);
        v.flags = SmFlagVirtualString;
        v.stringMax = 1;
        return v;
    }
};

TEST_F(VirtualStorageTest, LengthsAndHoldersAreChecked)
{
    SmValue v = virtualString();
    EXPECT_EQ(smvirtstr(&v, 0, 0), 7000126);
    EXPECT_EQ(smvirtstr(&v, SmVirtualLengthMax + 1, 0), 7000126);
    SmValue plain = smtestvalue(SmClassGlobalRecord, SmTypeString, "p");
    EXPECT_EQ(smvirtstr(&plain, 4, 0), 7000127);
    EXPECT_EQ(smvirtstrfree(&plain, 0), 7000127);
    EXPECT_EQ(smvirtual(&plain, 0), 7000130);
    SmValue ref = smtestvalue(SmClassReference, SmTypeString, "r");
    // The call goes through the reference, so it is v whose length becomes 4.
    ref.data.value = &v;
    EXPECT_EQ(smvirtstr(&ref, 4, 0), 0);
    EXPECT_EQ(v.stringMax, 4);
    EXPECT_EQ(smvirtstrfree(&v, 1), 0);
    EXPECT_EQ(v.data.pointer, nullptr);
}

TEST_F(VirtualStorageTest, GrowingWithKeepKeepsEveryText)
{
    // One dimension from 1 to 3, so the storage holds three strings side by side.
    int32_t bounds[9] = {SmVirtualDims + 1, 1, 3};
    SmValue v = virtualString();
    v.bounds = bounds;
    ASSERT_EQ(smvirtstr(&v, 4, 0), 0);
    const char* texts[] = {"one", "two2", "six"};
    for (int i = 0; i < 3; ++i)
        std::strcpy(v.data.text + 5 * i, texts[i]);
    ASSERT_EQ(smvirtstr(&v, 8, 1), 0);
    EXPECT_EQ(v.stringMax, 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(v.data.text + 9 * i, texts[i]);
    // Shrinking keeps what fits.
    ASSERT_EQ(smvirtstr(&v, 2, 1), 0);
    EXPECT_STREQ(v.data.text + 3, "tw");
    // Without keep the storage starts empty.
    ASSERT_EQ(smvirtstralloc(&v, 6), 0);
    EXPECT_STREQ(v.data.text + 7, "");
    smvirtstrfree(&v, 1);

    SmValue s = virtualString();
    ASSERT_EQ(smvirtstr(&s, 3, 0), 0);
    std::strcpy(s.data.text, "abc");
    ASSERT_EQ(smvirtstr(&s, 300, 1), 0);
    EXPECT_STREQ(s.data.text, "abc");
    ASSERT_EQ(smvirtstr(&s, 2, 1), 0);
    EXPECT_STREQ(s.data.text, "ab");
    // With 0 the string stays usable, empty and with length 1 again; with 1 its storage is
    // released.
    EXPECT_EQ(smvirtstrfree(&s, 0), 0);
    EXPECT_EQ(s.stringMax, 1);
    EXPECT_STREQ(s.data.text, "");
    smvirtstrfree(&s, 1);
}

TEST_F(VirtualStorageTest, PicketsSurroundTheStorageWhileTheOptionIsOn)
{
    state().options.debugPicketgen = true;
    SmValue s = virtualString();
    ASSERT_EQ(smvirtstr(&s, 5, 0), 0);
    EXPECT_EQ(s.flags & SmFlagPickets, SmFlagPickets);
    auto* data = reinterpret_cast<unsigned char*>(s.data.text);
    EXPECT_EQ(data[-1], SmPicketBefore);
    // Five characters and a null are 6 bytes, rounded up to 8, so the guard bytes start at index
    // 8.
    EXPECT_EQ(data[8], SmPicketAfter);
    std::strcpy(s.data.text, "hello");
    ASSERT_EQ(smvirtstr(&s, 11, 1), 0);
    // The text now lies in a new block, so the old pointer must not be used. 11 + 1 = 12 bytes
    // need no rounding, and the 16 guard bytes after them are indexes 12 to 27.
    data = reinterpret_cast<unsigned char*>(s.data.text);
    EXPECT_STREQ(s.data.text, "hello");
    EXPECT_EQ(data[-16], SmPicketBefore);
    EXPECT_EQ(data[12], SmPicketAfter);
    EXPECT_EQ(data[27], SmPicketAfter);
    EXPECT_EQ(smvirtstrfree(&s, 1), 0);
    EXPECT_EQ(s.flags & SmFlagPickets, 0);
}

TEST_F(VirtualStorageTest, AVirtualArrayIsEmptied)
{
    // Two dimensions, 1 to 2 and 1 to 3, give 6 integers or 24 bytes. Emptying the array puts the
    // bare marker back in bounds[0] and leaves storage that reads as zero.
    int32_t bounds[9] = {SmVirtualDims + 2, 1, 2, 1, 3};
    SmValue a = smtestvalue(SmClassGlobalRecord, SmTypeInteger, "a");
    a.bounds = bounds;
    a.data.pointer = smvaluedataalloc(24, false, 203);
    EXPECT_EQ(smvirtual(&a, 0), 0);
    EXPECT_EQ(bounds[0], SmVirtualDims);
    ASSERT_NE(a.data.pointer, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(a.data.pointer), 0);
    EXPECT_EQ(smvirtual(&a, 1), 0);
    EXPECT_EQ(a.data.pointer, nullptr);
}

TEST_F(VirtualStorageTest, MemoryTracesNameTheBlocks)
{
    state().options.debugMemory = true;
    SmValue s = virtualString();
    smvirtstr(&s, 3, 0);
    smvirtstr(&s, 4, 0);
    smvirtstrfree(&s, 1);
    const std::vector<std::string> lines = messages();
    // Length 3 needs 4 bytes; length 4 needs 5, rounded up to 8. The second call frees the old
    // block before it allocates the new one. Only the start of each line is compared, since
    // addresses differ from run to run.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("VStrAlloc 4 0x", 0), 0u);
    EXPECT_EQ(lines[1].rfind("VStrFreeX 0x", 0), 0u);
    EXPECT_EQ(lines[2].rfind("VStrAlloc 8 0x", 0), 0u);
    EXPECT_EQ(lines[3].rfind("VStrFree 0x", 0), 0u);
}

} // namespace
