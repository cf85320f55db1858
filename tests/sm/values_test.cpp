/*
 * Tests the records behind the interpreter's variables: the size and place of their data, reads
 * and writes through references and arguments, the ways to copy them, and the temporaries that own
 * copied blocks. Failing getters report a message and return shared scratch values. Copies differ
 * in what they own: smsymdup gives blocks the caller frees, smsymsetvalue registers its blocks as
 * temporaries, and smsymcopyvalue shares the data and gets new bounds. The current level has to be
 * set first where arguments or a level's temporaries are used, because both are looked up through
 * it.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_temps.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <cmath>
#include <limits>

namespace {

using ValueTest = SmTest;

// Bounds descriptors of the tests.
int32_t kVector3[] = {1, 1, 3};
// Two dimensions, 0:4 by 1:3, so 5 * 3 = 15 elements.
int32_t kMatrix[] = {2, 0, 4, 1, 3};
int32_t kVirtualEmpty[9] = {SmVirtualDims};
// Virtual descriptors have a fixed size of nine integers: the count on top of SmVirtualDims, then
// room for four pairs. Here two are in use, 2 * 3 = 6 elements.
int32_t kVirtual2[9] = {SmVirtualDims + 2, 1, 2, 1, 3};

SmValue scalar(uint8_t type, const char* name = "v")
{
    return smtestvalue(SmClassLocal, type, name);
}

TEST_F(ValueTest, SizesAndWhereTheDataLies)
{
    SmValue s = scalar(SmTypeString);
    s.stringMax = 10;
    SmValue ia = scalar(SmTypeInteger);
    ia.bounds = kMatrix;
    SmValue element = smtestvalue(SmClassElement, SmTypeInteger);
    SmValue empty = scalar(SmTypeReal);
    empty.bounds = kVirtualEmpty;
    SmValue virt = scalar(SmTypeLogical);
    virt.bounds = kVirtual2;
    SmValue widget = scalar(SmTypeWidget);
    SmValue unknown = scalar(9);
    SmValue uneval = scalar(SmTypeString | SmTypeUnevaluated);
    uneval.stringMax = 3;

    // A string takes its maximum plus the terminator, 10 + 1 = 11, and the unevaluated one still 3
    // + 1 = 4. A scalar has -1 elements, an empty virtual array 0. Virtual bounds count in full, 9
    // * 4 = 36 bytes, against 5 * 4 = 20 for the matrix.
    struct Case {
        const SmValue* v;
        // allocated is 1 where the data is a block the record points to; a widget sits in the
        // record itself.
        int32_t typeSize, elements, dataSize, allocated, boundsSize;
    } const cases[] = {
        {&s, 11, -1, 11, 1, 0},         {&ia, 4, 15, 60, 1, 20},    {&element, 4, -1, 4, 1, 0},
        {&empty, 4, 0, 0, 1, 36},       {&virt, 4, 6, 24, 1, 36},   {&widget, 8, -1, 8, 0, 0},
        {&unknown, 0, -1, 0, 0, 0},     {&uneval, 4, -1, 4, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t allocated = -1, bounds = -1;
        EXPECT_EQ(smsymtypesize(c.v), c.typeSize);
        EXPECT_EQ(smsymarrayelems(c.v), c.elements);
        EXPECT_EQ(smsymdatasize(c.v, &allocated), c.dataSize);
        EXPECT_EQ(allocated, c.allocated);
        smsymboundssize(c.v, &bounds);
        EXPECT_EQ(bounds, c.boundsSize);
    }
    EXPECT_EQ(smroundup(0), 0);
    EXPECT_EQ(smroundup(5), 8);
    EXPECT_EQ(smroundup(8), 8);
}

TEST_F(ValueTest, ReadingConvertsAndTruncatesTowardZero)
{
    SmValue r = scalar(SmTypeReal);
    // Reals beyond the integer range stop at its ends and a NaN gives 0; a plain cast has no
    // defined result for these.
    struct Case {
        float value;
        int32_t integer;
    } const cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {3e9f, std::numeric_limits<int32_t>::max()},
        {-3e9f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        r.data.real = c.value;
        EXPECT_EQ(smsymgetint(&r), c.integer) << c.value;
    }
    SmValue i = scalar(SmTypeInteger);
    i.data.integer = -7;
    EXPECT_EQ(smsymgetreal(&i), -7.0f);
    SmValue l = scalar(SmTypeLogical);
    l.data.logical = 1;
    EXPECT_EQ(smsymgetint(&l), 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ValueTest, ReadErrorsReportAndYieldTheScratchValue)
{
    int32_t data[3] = {4, 5, 6};
    SmValue ia = scalar(SmTypeInteger, "arr");
    ia.bounds = kVector3;
    ia.data.pointer = data;
    SmValue w = scalar(SmTypeWidget, "w");
    char text[] = "hi";
    SmValue s = scalar(SmTypeString, "s");
    s.stringMax = 2;
    s.data.text = text;
    SmValue sa = scalar(SmTypeString, "sa");
    sa.bounds = kVector3;

    EXPECT_EQ(smsymgetint(&ia), 0);
    EXPECT_EQ(smsymgetint(&w), 0);
    EXPECT_EQ(smsymgetreal(&s), 0.0f);
    EXPECT_EQ(smsymgetwidget(&sa), 0u);  // type first
    EXPECT_STREQ(smsymgetstring(&sa), ""); // then array
    EXPECT_STREQ(smsymgetstring(&w), "");
    EXPECT_STREQ(smsymgetstring(&s), "hi");
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Array not allowed here: ARR",
                                                  "(KCL) Wrong data type: W", "(KCL) Wrong data type: S",
                                                  "(KCL) Wrong data type: SA", "(KCL) Array not allowed here: SA",
                                                  "(KCL) Wrong data type: W"}));
    // Severity 104: the run stops, nothing is counted.
    EXPECT_TRUE(state().report.runStop);
    EXPECT_EQ(state().report.runErrors, 0);

    // The scratch values are shared: a write through one shows in the next.
    *smsymgetintptr(&w) = 42;
    // This read fails too and returns what the scratch integer holds, so a result of 0 is no sign
    // of failure, nor another result a sign of success.
    EXPECT_EQ(smsymgetint(&ia), 42);
}

TEST_F(ValueTest, WritablePointersFollowReferencesAndRefuseConstants)
{
    SmValue target = scalar(SmTypeInteger, "t");
    SmValue ref = smtestvalue(SmClassReference, SmTypeInteger, "r");
    ref.data.value = &target;
    SmValue global = smtestvalue(SmClassGlobal, SmTypeInteger, "g");
    global.data.value = &ref;
    *smsymgetintptr(&global) = 9;
    EXPECT_EQ(target.data.integer, 9);
    EXPECT_EQ(smsymderef(&global), &target);

    float reals[3] = {};
    SmValue ra = scalar(SmTypeReal, "ra");
    ra.bounds = kVector3;
    ra.data.pointer = reals;
    smsymgetrealarray(&ra)[2] = 1.5f;
    EXPECT_EQ(reals[2], 1.5f);

    SmValue constant = smtestvalue(SmClassConstant, SmTypeInteger, "k");
    SmValue viaConstant = smtestvalue(SmClassReference, SmTypeInteger, "vc");
    viaConstant.data.value = &constant;
    // Returns null without a message; the getter below reports the refusal, and names the record
    // passed in, VC, not the constant behind it.
    EXPECT_EQ(smsymderefwritable(&viaConstant), nullptr);
    EXPECT_EQ(smsymgetintptr(&viaConstant), &state().scratch.integer);
    EXPECT_EQ(smsymgetintarray(&target), &state().scratch.integer); // scalar
    EXPECT_EQ(smsymgetrealptr(&ra), &state().scratch.real);       // array
    EXPECT_EQ(smsymgetstringptr(&target), state().scratch.string);  // type
    EXPECT_EQ(errors(), (std::vector<std::string>{"(KCL) Value cannot be assigned: VC",
                                                  "(KCL) Variable has no array bounds: T",
                                                  "(KCL) Array not allowed here: RA", "(KCL) Wrong data type: T"}));
}

TEST_F(ValueTest, ArgumentsReachTheCallersRecordsThroughTheCurrentLevel)
{
    char literalText[] = "abc";
    SmValue literal = smtestvalue(SmClassLiteral, SmTypeString, "lit");
    literal.stringMax = 3;
    literal.data.text = literalText;
    SmValue variable = scalar(SmTypeInteger, "x");
    // The caller's side: each entry refers to a record of the caller, and an argumentSlot is a
    // zero-based index into this array.
    SmValue args[2] = {smtestvalue(SmClassReference, SmTypeString), smtestvalue(SmClassReference, SmTypeInteger)};
    args[0].data.value = &literal;
    args[1].data.value = &variable;
    // Arguments are found through the current level, so it must name the level that holds args.
    state().exec.currentLevel = 1;
    state().exec.levels[1].arguments = args;
    state().exec.levels[1].argumentCount = 2;

    SmValue formal0 = smtestvalue(SmClassArgument, SmTypeString, "a");
    formal0.data.argumentSlot = 0;
    SmValue formal1 = smtestvalue(SmClassArgument, SmTypeInteger, "b");
    formal1.data.argumentSlot = 1;
    SmValue input1 = smtestvalue(SmClassInput, SmTypeInteger, "c");
    input1.data.argumentSlot = 1;
    SmValue beyond = smtestvalue(SmClassArgument, SmTypeInteger, "d");
    beyond.data.argumentSlot = 2;

    EXPECT_STREQ(smsymgetstring(&formal0), "abc");
    // The chain from the formal ends at a literal, which can be read but not written, so the
    // scratch string comes back.
    EXPECT_EQ(smsymgetstringptr(&formal0), state().scratch.string);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Value cannot be assigned: A"});
    *smsymgetintptr(&formal1) = 5;
    EXPECT_EQ(variable.data.integer, 5);
    EXPECT_EQ(smsymderef(&input1), &variable);
    // An input argument reads through to the same variable as formal1, yet refuses to be written.
    EXPECT_EQ(smsymderefwritable(&input1), nullptr);
    // Slot 2 is past the end: with an argumentCount of 2 the last slot is 1.
    EXPECT_EQ(smsymderef(&beyond), nullptr);
    EXPECT_EQ(smsymgetstrmax(&formal0), 3);
}

TEST_F(ValueTest, DuplicateOwnsItsNameBoundsAndData)
{
    int32_t data[3] = {1, 2, 3};
    int32_t bounds[] = {1, 1, 3};
    SmValue source = scalar(SmTypeInteger, "vec");
    source.bounds = bounds;
    source.data.pointer = data;

    SmValue copy{};
    // The copy gets blocks of its own for name, bounds and data, and the test frees the three
    // below.
    smsymdup(&source, &copy);
    ASSERT_NE(copy.name, source.name);
    EXPECT_STREQ(copy.name, "vec");
    ASSERT_NE(copy.bounds, source.bounds);
    ASSERT_NE(copy.data.pointer, source.data.pointer);
    data[0] = 99;
    bounds[2] = 7;
    EXPECT_EQ(static_cast<int32_t*>(copy.data.pointer)[0], 1);
    EXPECT_EQ(copy.bounds[2], 3);
    EXPECT_EQ(copy.flags & SmFlagPickets, 0);
    smvaluedatafree(copy.data.pointer, copy.flags);
    MemFree(16, copy.bounds, __FILE__, __LINE__);
    MemFree(16, copy.name, __FILE__, __LINE__);

    // A string without data copies as an empty string for a virtual string.
    SmValue vs = scalar(SmTypeString, "vs");
    vs.stringMax = 4;
    vs.flags = SmFlagVirtualString;
    SmValue* fresh = nullptr;
    // Makes new data blocks get marker bytes on both sides; the value records this in its flags.
    state().options.debugPicketgen = true;
    smsymnew(&vs, &fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->data.text, "");
    EXPECT_NE(fresh->flags & SmFlagPickets, 0);
    // Maximum 4 plus the terminator is 5, rounded up to 8, so the data takes bytes 0 to 7, with 16
    // marker bytes before it and 16 after.
    const auto* block = reinterpret_cast<const unsigned char*>(fresh->data.text);
    EXPECT_EQ(block[-1], SmPicketBefore);
    EXPECT_EQ(block[-16], SmPicketBefore);
    EXPECT_EQ(block[8], SmPicketAfter); // after the rounded size of 5
    EXPECT_EQ(block[23], SmPicketAfter);
    // The data pointer lies behind the front markers and is not the start of the block, so it is
    // freed through smvaluedatafree with the value's own flags.
    smvaluedatafree(fresh->data.pointer, fresh->flags);
    MemFree(16, fresh->name, __FILE__, __LINE__);
    // smsymnew allocated the record as well, so it goes last, after the pointers in it were used.
    MemFree(16, fresh, __FILE__, __LINE__);
}

TEST_F(ValueTest, CopyIntoFillsTheCallersBuffers)
{
    char text[] = "abcd";
    SmValue s = scalar(SmTypeString, "s");
    s.stringMax = 4;
    s.data.text = text;
    SmValue target{};
    char buffer[8] = "zzzzzzz";
    smsymcopyinto(&target, &s, nullptr, buffer);
    EXPECT_EQ(target.data.text, buffer);
    EXPECT_STREQ(buffer, "abcd");

    SmValue ia = scalar(SmTypeInteger);
    ia.bounds = kVector3;
    int32_t bounds[3] = {};
    // Filled with 7 to show that the copy writes zeroes rather than leaving the buffer alone.
    int32_t values[3] = {7, 7, 7};
    smsymcopyinto(&target, &ia, bounds, values);
    EXPECT_EQ(target.bounds, bounds);
    EXPECT_EQ(bounds[2], 3);
    EXPECT_EQ(values[0], 0); // no source data: zeroes

    SmValue empty = scalar(SmTypeInteger);
    empty.bounds = kVirtualEmpty;
    int32_t vbounds[9] = {};
    int32_t untouched = 5;
    // Zero elements make zero bytes of data, so the integer stays as it is, but the bounds are
    // copied and need room for nine integers.
    smsymcopyinto(&target, &empty, vbounds, &untouched);
    EXPECT_EQ(untouched, 5);
    EXPECT_EQ(vbounds[0], SmVirtualDims);
}

TEST_F(ValueTest, SetValueMakesAnIndependentCopyRegisteredAsTemporaries)
{
    int32_t data[6] = {1, 2, 3, 4, 5, 6};
    SmValue virt = smtestvalue(SmClassGlobalRecord, SmTypeInteger, "grid");
    virt.bounds = kVirtual2;
    virt.data.pointer = data;
    virt.flags = SmFlagPickets;
    SmValue ref = smtestvalue(SmClassReference, SmTypeInteger);
    ref.data.value = &virt;

    state().exec.currentLevel = 2;
    SmValue copy{};
    // A value other than -1, so that the reset of the slot shows.
    copy.slot = 4;
    smsymsetvalue(1, &ref, &copy);
    EXPECT_EQ(copy.slot, -1);
    EXPECT_EQ(copy.name, nullptr);
    EXPECT_EQ(copy.storageClass, SmClassGlobalRecord);
    ASSERT_NE(copy.bounds, nullptr);
    EXPECT_EQ(copy.bounds[0], 2); // an ordinary array of the current shape
    EXPECT_EQ(smsymarrayelems(&copy), 6);
    // The picket flag of the source does not carry over: the flags describe the copy's own block.
    EXPECT_EQ(copy.flags, SmFlagTempOwned);
    ASSERT_NE(copy.data.pointer, data);
    data[5] = 0;
    EXPECT_EQ(static_cast<int32_t*>(copy.data.pointer)[5], 6);

    // Both blocks belong to level 1 (one level up from 2), data first freed last.
    SmTempNode* node = state().exec.levels[1].temps;
    ASSERT_NE(node, nullptr);
    // New nodes go to the front of the list, so the bounds were registered before the data.
    EXPECT_EQ(node->kind, SmTempData);
    EXPECT_EQ(node->block, copy.data.pointer);
    ASSERT_NE(node->next, nullptr);
    EXPECT_EQ(node->next->kind, SmTempBounds);
    EXPECT_EQ(node->next->block, copy.bounds);
    EXPECT_EQ(state().exec.levels[2].temps, nullptr);

    // Inline scalars are copied as they are; negative levels go process-wide.
    SmValue r = scalar(SmTypeReal);
    r.data.real = 2.5f;
    SmValue rc{};
    smsymsetvalue(-1, &r, &rc);
    EXPECT_EQ(rc.data.real, 2.5f);
    char text[] = "xyz";
    SmValue s = scalar(SmTypeString);
    s.stringMax = 3;
    s.data.text = text;
    smsymsetvalue(-1, &s, &rc);
    ASSERT_NE(state().exec.globalTemps, nullptr);
    EXPECT_EQ(state().exec.globalTemps->block, rc.data.pointer);
    EXPECT_STREQ(rc.data.text, "xyz");
}

TEST_F(ValueTest, SetValueKeepsAnUnevaluatedStringUnevaluated)
{
    char previous[] = "old";
    // Same layout as smunevalassign builds: the pointer to the earlier data, then the raw text at
    // offset 8.
    struct {
        void* saved;
        char text[16];
    } block = {previous, "`1 + 1`"};
    SmValue s = smtestvalue(SmClassGlobalRecord, SmTypeString | SmTypeUnevaluated, "u");
    s.stringMax = 3;
    s.data.pointer = &block;

    SmValue copy{};
    smsymsetvalue(-1, &s, &copy);
    ASSERT_EQ(copy.dataType, SmTypeString | SmTypeUnevaluated);
    const char* copied = static_cast<const char*>(copy.data.pointer);
    EXPECT_STREQ(copied + 8, "`1 + 1`");
    void* saved = nullptr;
    std::memcpy(&saved, copied, sizeof saved);
    EXPECT_STREQ(static_cast<const char*>(saved), "old");
    // The drop puts the saved pointer back as the data, so the copy reads as its earlier text.
    smunevaldrop(&copy);
    EXPECT_EQ(copy.dataType, SmTypeString);
    EXPECT_STREQ(copy.data.text, "old");
}

TEST_F(ValueTest, CopyValueSharesTheDataButOwnsTheBounds)
{
    int32_t data[3] = {};
    SmValue v = scalar(SmTypeInteger, "v");
    v.bounds = kVector3;
    v.data.pointer = data;
    state().exec.currentLevel = 0;
    SmValue copy{};
    smsymcopyvalue(&v, &copy);
    EXPECT_EQ(copy.name, nullptr);
    // Shared data ties the copy to its source: a write through one shows in the other, and the
    // copy must not outlive the data.
    EXPECT_EQ(copy.data.pointer, data);
    EXPECT_NE(copy.bounds, v.bounds);
    ASSERT_NE(state().exec.levels[0].temps, nullptr);
    EXPECT_EQ(state().exec.levels[0].temps->block, copy.bounds);
}

TEST_F(ValueTest, TemporariesAreFreedInBulkAndAFixedNodeFreesOnlyItself)
{
    memdebugsettings().statistics = true;
    const double freedBefore = memstatistics(16).blocksFreed;
    void* a = MemAlloc(16, 8, __FILE__, __LINE__);
    void* b = MemAlloc(16, 8, __FILE__, __LINE__);
    state().exec.currentLevel = 0;
    smexetempadd(0, SmTempData, a);
    smexetempadd(-1, SmTempBounds, b);
    // b already belongs to the process-wide node; a second owner would free it twice.
    smexetempadd(0, 2, b); // a kind that does not own its block
    // The node of a stays in the list but gives up the block, which the test frees itself.
    smexetempfix(a, nullptr);
    smexetempfree(&state().exec.levels[0].temps);
    EXPECT_EQ(state().exec.levels[0].temps, nullptr);
    EXPECT_EQ(memstatistics(16).blocksFreed - freedBefore, 2); // two nodes only
    MemFree(16, a, __FILE__, __LINE__);
    smexetempfree(&state().exec.globalTemps);
    // The 2 nodes from before, then a, b and the process-wide node make 5.
    EXPECT_EQ(memstatistics(16).blocksFreed - freedBefore, 5);
    memresetfortests();
}

TEST_F(ValueTest, TemporaryTraces)
{
    state().options.debugMemory = true;
    state().exec.currentLevel = 0;
    void* block = MemAlloc(16, 4, __FILE__, __LINE__);
    smexetempadd(0, SmTempData, block);
    smexetempfree(&state().exec.levels[0].temps);
    const std::vector<std::string> lines = messages();
    ASSERT_EQ(lines.size(), 2u);
    // The address differs from run to run, so the test compares the start of the line: level 0,
    // then kind 5.
    EXPECT_EQ(lines[0].rfind("TempAdd 0 5 0x", 0), 0u);
    EXPECT_EQ(lines[1].rfind("TempFree 5 0x", 0), 0u);
}

TEST_F(ValueTest, StringArraysForCallersOutsideTheInterpreter)
{
    // Elements are stringMax + 1 = 3 bytes apart, so ab, cd and ef start at bytes 0, 3 and 6.
    char data[] = "ab\0cd\0ef";
    SmValue sa = scalar(SmTypeString);
    sa.stringMax = 2;
    sa.bounds = kVector3;
    sa.data.text = data;
    int32_t length = -1, count = -1;
    char* text = nullptr;
    smsymbstrarray(&sa, 1, &length, &count, &text);
    EXPECT_EQ(length, 2);
    // Counts the elements from the index to the end, 3 - 1 = 2, where the index starts at 0.
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(text, "cd");
    smsymbstrarray(&sa, 3, &length, &count, &text);
    // One past the last element: nothing is left, and the pointer is null.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(text, nullptr);
    SmValue i = scalar(SmTypeInteger);
    smsymbstrarray(&i, 0, &length, &count, &text);
    EXPECT_EQ(length, 0);

    SmValue constant = smtestvalue(SmClassConstant, SmTypeLogical);
    constant.bounds = kVirtual2;
    int32_t type = -1, writable = -1, dims = -1;
    // A value that cannot be written gives a null pointer, but its type and number of dimensions
    // are still filled in; the virtual mark is taken off the count.
    EXPECT_EQ(smsymbinfo(&constant, &type, &writable, &dims), nullptr);
    EXPECT_EQ(type, SmTypeLogical);
    EXPECT_EQ(writable, 0);
    EXPECT_EQ(dims, 2);
    EXPECT_EQ(smsymbinfo(&sa, &type, &writable, &dims), &sa);
    EXPECT_EQ(writable, 1);
    EXPECT_EQ(type, SmTypeString);
}

} // namespace
