/*
 * Checks how records of the fixed-size function table are allocated, freed, evicted and filled by
 * copying. Most tests put the table into a known state with fill and fillAll, then call
 * smfuncmakeroom or smfunccopy and look at which record was chosen. The running and saved flags,
 * the record's name and any static data decide whether a record may go, and evictCounter carries
 * the search position from one eviction to the next.
 */
#include "sm_fixture.h"

#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_values.h"
#include "support/temp_dir.h"
#include "utilities/io/file_names.h"

#include <string>

namespace {

class FunctionTableTest : public SmTest {
protected:
    // Fills table record i with a function of that name and flags.
    SmFunction& fill(int32_t i, const char* name, int32_t flags)
    {
        SmFunction& f = state().functions.records[i];
        smfuncfree(&f);
        // The old contents must be freed before the record is zeroed, or their pointers would be
        // lost. Zeroing also supplies the terminator when strncpy cuts a long name. The flags are
        // set before the allocation, which reads them, and again after it so that the record ends
        // with exactly those asked for.
        std::memset(&f, 0, sizeof f);
        std::strncpy(f.name, name, sizeof f.name - 1);
        f.codeSize = 4;
        f.flags = flags;
        EXPECT_EQ(smfuncallocate(&f), 0);
        f.flags = flags;
        return f;
    }
    void fillAll(int32_t flags)
    {
        for (int32_t i = 0; i < SmFunctionTableSize; ++i)
            fill(i, ("f" + std::to_string(i)).c_str(), flags);
    }
};

// Everything hangs off one block: three 8-byte pointers take 24 bytes, the 40-byte values follow
// at 24, 64 and 104, and the extra area starts at 144.
TEST_F(FunctionTableTest, AllocationLaysOutTheVariableTable)
{
    SmFunction f{};
    f.varCount = 3;
    f.extraSize = 10;
    f.codeSize = 0;
    // A non-null value here shows that allocation clears the field.
    f.reserved = &f;
    ASSERT_EQ(smfuncallocate(&f), 0);
    ASSERT_NE(f.variables, nullptr);
    const char* block = reinterpret_cast<const char*>(f.variables);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(reinterpret_cast<const char*>(f.variables[k]), block + 24 + 40 * k);
    EXPECT_EQ(f.extraArea, block + 24 + 120);
    EXPECT_EQ(f.variables[2]->storageClass, 0); // zeroed
    EXPECT_NE(f.code, nullptr);
    EXPECT_EQ(f.reserved, nullptr);
    EXPECT_EQ(f.dynamicStorage, nullptr);
    smfuncfree(&f);
    EXPECT_EQ(f.variables, nullptr);
    EXPECT_EQ(f.code, nullptr);
    EXPECT_EQ(f.extraArea, nullptr);

    // Immediate code has no variable table of its own.
    SmFunction g{};
    g.flags = SmFuncGlobal;
    g.varCount = 3;
    ASSERT_EQ(smfuncallocate(&g), 0);
    EXPECT_EQ(g.variables, nullptr);
    smfuncfree(&g);
}

// Both the temporary record and the one with an empty name are freed silently.
TEST_F(FunctionTableTest, FreeingTellsOnlyAboutNamedFunctionsWithTheTableTrace)
{
    state().options.debugFtable = true;
    fill(0, "*temp*", 0);
    fill(1, "area", 0);
    fill(2, "", 0);
    for (int32_t i = 0; i < 3; ++i)
        smfuncfree(&state().functions.records[i]);
    EXPECT_EQ(messages(), std::vector<std::string>{"Freeing function: area"});
}

TEST_F(FunctionTableTest, NoRoomWhenEveryRecordRuns)
{
    fillAll(SmFuncRunning | SmFuncSaved);
    // -1 means that no record could be taken. The loop then checks that nothing was freed on the
    // way to that answer.
    EXPECT_EQ(smfuncmakeroom(), -1);
    for (const SmFunction& f : state().functions.records)
        EXPECT_NE(f.code, nullptr);
}

TEST_F(FunctionTableTest, AnIdleTempRecordIsTakenFirst)
{
    fillAll(SmFuncSaved);
    fill(57, "*temp*", 0);
    EXPECT_EQ(smfuncmakeroom(), 57);
    EXPECT_EQ(state().functions.records[57].code, nullptr);
    // The temporary record is found outside the round robin, so the counter stays put. Once record
    // 57 is running, the search falls back to the counter, takes record 0 and moves on to 1.
    EXPECT_EQ(state().functions.evictCounter, 0);
    // A running one is not.
    fill(57, "*temp*", SmFuncRunning);
    EXPECT_EQ(smfuncmakeroom(), 0);
    EXPECT_EQ(state().functions.evictCounter, 1);
}

// Record 0 is skipped because it runs, record 1 is written out and taken, record 2 is skipped
// because of its static string, and record 3 goes next. The counter is left one past the record
// taken, so after 3 it stands at 4 and the following call takes 4.
TEST_F(FunctionTableTest, EvictionGoesRoundRobinPastRecordsThatMustStay)
{
    fillAll(SmFuncSaved);
    fill(0, "running", SmFuncRunning | SmFuncSaved);
    fill(1, "unsaved", 0);
    // A STATIC string keeps its function in memory.
    SmFunction& holder = state().functions.records[2];
    smfuncfree(&holder);
    std::memset(&holder, 0, sizeof holder);
    std::strcpy(holder.name, "holder");
    holder.varCount = 1;
    holder.codeSize = 4;
    ASSERT_EQ(smfuncallocate(&holder), 0);
    holder.flags = SmFuncSaved;
    char text[4] = "abc";
    holder.variables[0]->storageClass = SmClassStatic;
    holder.variables[0]->dataType = SmTypeString;
    holder.variables[0]->data.text = text;
    EXPECT_EQ(smfuncholdsdata(&holder), 1);

    // The unsaved one goes to the temporary library first.
    TempDir tmp;
    ScopedEnv where("K7_TMP_DIRECTORY", tmp.path().c_str());
    // The reset comes after the variable is set, so that the unsaved function is written under
    // tmp.
    fileresettemporary();
    EXPECT_EQ(smfuncmakeroom(), 1);
    EXPECT_EQ(state().functions.records[1].flags, 0);
    EXPECT_TRUE(state().libraries.temporaryCreated);
    EXPECT_EQ(smfuncmakeroom(), 3); // past the holder
    EXPECT_EQ(state().functions.records[3].flags, 0);
    EXPECT_EQ(state().functions.evictCounter, 4);
    EXPECT_EQ(smfuncmakeroom(), 4); // the counter goes on
    // The text is an array on this test's stack, so the record must not keep pointing at it. A
    // static string without text no longer holds its function.
    holder.variables[0]->data.text = nullptr;
    EXPECT_EQ(smfuncholdsdata(&holder), 0);
    fileresettemporary();
}

TEST_F(FunctionTableTest, CopyPlacesNamesBoundsAndDataInTheExtraArea)
{
    // The compile record as the compiler leaves it.
    static int32_t bounds[] = {1, 1, 2};
    static int32_t virtualBounds[9] = {SmVirtualDims + 1, 1, 5};
    int32_t constants[2] = {10, 20};
    SmValue k = smtestvalue(SmClassConstant, SmTypeInteger, "k");
    k.bounds = bounds;
    k.data.pointer = constants;
    SmValue va = smtestvalue(SmClassLocal, SmTypeReal, "va");
    va.bounds = virtualBounds;
    SmValue n = smtestvalue(SmClassLocal, SmTypeInteger, nullptr);
    n.data.integer = 8;
    SmValue* vars[] = {&k, &va, &n};
    uint8_t code[5] = {1, 2, 3, 4, 5};
    SmFunction source{};
    std::strcpy(source.name, "Shape");
    source.varCount = 3;
    source.variables = vars;
    source.code = code;
    source.codeSize = 5;
    // The extra area is packed variable by variable: "k" padded to 4 bytes at 0, its three bounds
    // at 4, its two constants at 16, "va" at 24 and its nine bounds at 28, which ends at 64, the
    // sum given here.
    source.extraSize = 4 + 12 + 8 + 4 + 36; // names, bounds and data, rounded
    source.flags = SmFuncResolved | SmFuncRunning;

    SmFunction* copy = smfunccopy(0, &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, &state().functions.records[SmFunctionTableSize - 1]); // the last free record
    EXPECT_EQ(copy->flags, 0);
    EXPECT_EQ(std::memcmp(copy->code, code, 5), 0);
    const char* area = copy->extraArea;
    SmValue* ck = copy->variables[0];
    EXPECT_EQ(ck->name, area);
    EXPECT_STREQ(ck->name, "k");
    EXPECT_EQ(reinterpret_cast<const char*>(ck->bounds), area + 4);
    EXPECT_EQ(static_cast<const char*>(ck->data.pointer), area + 16);
    // Changing the source after the copy shows that the record has its own constants.
    constants[0] = 0;
    EXPECT_EQ(static_cast<const int32_t*>(ck->data.pointer)[0], 10);
    SmValue* cva = copy->variables[1];
    EXPECT_STREQ(cva->name, "va");
    EXPECT_EQ(cva->bounds[0], SmVirtualDims); // a virtual array starts empty
    EXPECT_EQ(copy->variables[2]->name, nullptr);
    EXPECT_EQ(copy->variables[2]->data.integer, 8);
    EXPECT_TRUE(errors().empty());
}

TEST_F(FunctionTableTest, CopyReplacesAFunctionOfTheSameName)
{
    fillAll(SmFuncSaved);
    fill(40, "area", SmFuncSaved);
    SmFunction source{};
    std::strcpy(source.name, "AREA");
    source.flags = SmFuncGlobal;
    // The match ignores case, so the record is reused in place although the table is full. The
    // message gives the old spelling, and the record takes the new one.
    EXPECT_EQ(smfunccopy(1, &source), &state().functions.records[40]);
    EXPECT_EQ(messages(), std::vector<std::string>{"Replacing function area"});
    EXPECT_STREQ(state().functions.records[40].name, "AREA");
}

TEST_F(FunctionTableTest, CopyIntoAFullTableOfRunningFunctionsFails)
{
    fillAll(SmFuncRunning);
    SmFunction source{};
    std::strcpy(source.name, "late");
    source.flags = SmFuncGlobal;
    EXPECT_EQ(smfunccopy(0, &source), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Function table full, no room for function: LATE"});
}

TEST_F(FunctionTableTest, AWrongExtraSizeIsReportedButTheCopyIsMade)
{
    SmValue v = smtestvalue(SmClassLocal, SmTypeInteger, "abcdefgh");
    SmValue* vars[] = {&v};
    SmFunction source{};
    std::strcpy(source.name, "odd");
    source.varCount = 1;
    source.variables = vars;
    // Eight characters and the terminator make 9 bytes, rounded up to 12. The mismatch is an
    // error, yet the copied name must still be whole.
    source.extraSize = 4; // the name needs 12
    SmFunction* copy = smfunccopy(0, &source);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->variables[0]->name, "abcdefgh");
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Extra area size mismatch in function: ODD"});
    // The detail goes with the error, never to the messages.
    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(continuations().size(), 1u);
    EXPECT_EQ(continuations()[0].rfind("more=", 0), 0u);
    EXPECT_NE(continuations()[0].find(" o-e=c len=4"), std::string::npos);
}

} // namespace
