/*
 * Exercises the two symbol tables, one for the function being compiled and one for the globals.
 * smstabbeginfunc and smstabbeginglobal choose the table that later adds, lookups and removals
 * work on, so the order of these calls decides what a test sees. Each table's record carries a
 * symbol count and storage sizes that have to stay in step with its symbols. The later tests
 * finish functions and classes, or delete globals, and check which symbols are left.
 */
#include "sm_fixture.h"

#include "sm/symfunc/sm_symtab.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

#include <string>

namespace {

using SymbolTableTest = SmTest;

std::string nameOf(int32_t i)
{
    return "v" + std::to_string(i);
}

TEST_F(SymbolTableTest, TheFunctionTableGrowsByAThousand)
{
    smstabbeginfunc();
    // One symbol more than the first block holds: the first add makes room for 1000, and the add
    // of v1000 raises that to 2000.
    for (int32_t i = 0; i < 1001; ++i) {
        ASSERT_NE(smstabaddfunc(nameOf(i).c_str(), SmTypeInteger, SmClassLocal), nullptr) << i;
        if (i == 0) {
            EXPECT_EQ(state().symbols.functionCapacity, 1000);
        }
    }
    EXPECT_EQ(state().symbols.functionCapacity, 2000);
    EXPECT_EQ(state().symbols.compileRecord.varCount, 1001);
    EXPECT_EQ(smprsfindsym("v1000"), 1000);
    EXPECT_EQ(smstabgetentry(999)->name, std::string("v999"));
    // The scope mark stands at the slot of the last symbol, which is one less than the count.
    EXPECT_EQ(smstabgetscope(), 1000);
}

TEST_F(SymbolTableTest, NamelessGlobalsStartAt30000AgainAfterDelete)
{
    smstabbeginglobal();
    SmValue* named = smstabaddfunc("g", SmTypeInteger, SmClassGlobalRecord);
    SmValue* function = smstabaddfunc("fn", SmTypeNone, SmClassFunctionName);
    SmValue* first = smstabaddfunc(nullptr, SmTypeInteger, SmClassConstant);
    SmValue* second = smstabaddfunc(nullptr, SmTypeInteger, SmClassConstant);
    ASSERT_TRUE(named && function && first && second);
    EXPECT_EQ(named->slot, 0);
    // Slots from 30000 up are shared by function names and nameless constants, in order of
    // arrival, while the named variable counts from 0.
    EXPECT_EQ(function->slot, 30000);
    EXPECT_EQ(first->slot, 30001);
    EXPECT_EQ(second->slot, 30002);
    EXPECT_EQ(smstabgetentry(30002), second);
    // Lookup ignores case.
    EXPECT_EQ(smstabfindsym("FN"), function);

    // Deleting empties the upper range, function names included, and leaves the named variable.
    // Slots of the upper range are handed out from 30000 again, so one kept from before the call
    // may now mean another symbol.
    smstabdelete();
    EXPECT_EQ(smstabfindsym("g"), named);
    EXPECT_EQ(smstabfindsym("fn"), nullptr);
    EXPECT_EQ(smstabgetentry(30000), nullptr);
    SmValue* again = smstabaddfunc(nullptr, SmTypeReal, SmClassConstant);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->slot, 30000);
    // The count covers both ranges: g and the new constant.
    EXPECT_EQ(state().symbols.globalRecord.varCount, 2);
}

TEST_F(SymbolTableTest, RemovingASymbolRenumbersTheLaterOnes)
{
    smstabbeginfunc();
    SmValue* symbols[6];
    for (int32_t i = 0; i < 6; ++i)
        symbols[i] = smstabaddfunc(nameOf(i).c_str(), SmTypeInteger, SmClassLocal);
    // The later symbols move down by one and their slot fields follow, while the pointers to them
    // stay good. A slot number noted before the removal is out of date afterwards.
    smstabremoveindex(3);
    EXPECT_EQ(state().symbols.compileRecord.varCount, 5);
    EXPECT_EQ(symbols[4]->slot, 3);
    EXPECT_EQ(symbols[5]->slot, 4);
    EXPECT_EQ(smstabgetentry(3), symbols[4]);
    EXPECT_EQ(smstabgetentry(4), symbols[5]);
    EXPECT_EQ(smstabfindsym("v3"), nullptr);
    EXPECT_EQ(smprsfindsym("v5"), 4);
    EXPECT_EQ(smstabgetentry(5), nullptr);
}

TEST_F(SymbolTableTest, DuplicateNamesAreRefusedAndTheFirstStays)
{
    smstabbeginfunc();
    SmValue* first = smstabaddfunc("count", SmTypeInteger, SmClassLocal);
    // Kept so that the refused add below can be shown to leave no bytes charged for its name.
    const int32_t extra = state().symbols.compileRecord.extraSize;
    EXPECT_EQ(extra, 8); // "count" and its terminator, rounded
    // The name differs only in case and the type is another one, and it still counts as a
    // duplicate.
    EXPECT_EQ(smstabaddfunc("COUNT", SmTypeReal, SmClassLocal), nullptr);
    EXPECT_EQ(errors(), std::vector<std::string>{"(KCL) Name declared twice: COUNT"});
    EXPECT_EQ(smstabfindsym("count"), first);
    EXPECT_EQ(state().symbols.compileRecord.varCount, 1);
    EXPECT_EQ(state().symbols.compileRecord.extraSize, extra);
    EXPECT_EQ(smstablastsym(), first);

    // The two tables are apart.
    smstabbeginglobal();
    EXPECT_EQ(smstabfindsym("count"), nullptr);
    EXPECT_NE(smstabaddfunc("count", SmTypeInteger, SmClassGlobalRecord), nullptr);
}

TEST_F(SymbolTableTest, RemovalTakesBackTheStorageSizesOfItsClass)
{
    smstabbeginfunc();
    SmFunction& record = state().symbols.compileRecord;
    // Declared as the compiler does: the data and bounds sizes by class.
    SmValue* local = smstabaddfunc("s", SmTypeString, SmClassLocal);
    // Set before the size is worked out: 10 characters and the terminator are 11 bytes, rounded up
    // to 12. Removal is given nothing but the symbol, so it has to arrive at the same 12 from this
    // field.
    local->stringMax = 10;
    record.dynamicSize += smroundup(smsymdatasize(local, nullptr));
    EXPECT_EQ(record.dynamicSize, 12);

    // One dimension running from 1 to 4: three integers, 12 bytes, describe it, and its four
    // elements take 16.
    static int32_t bounds[] = {1, 1, 4};
    SmValue* stat = smstabaddfunc("st", SmTypeInteger, SmClassStatic);
    stat->bounds = static_cast<int32_t*>(MemAlloc(16, sizeof bounds, __FILE__, __LINE__));
    std::memcpy(stat->bounds, bounds, sizeof bounds);
    record.extraSize += 12;
    // 12 for the bounds, 40 for the symbol itself as with the classwide scalar below, and 16 for
    // the elements.
    record.staticSize += 12 + 40 + 16;

    SmValue* wide = smstabaddfunc("cw", SmTypeReal, SmClassClasswide);
    state().symbols.classwideSize += 40; // a scalar has no data block

    smstabremovesym(local);
    smstabremovesym(stat);
    smstabremovesym(wide);
    EXPECT_EQ(record.dynamicSize, 0);
    EXPECT_EQ(record.staticSize, 0);
    // Zero here means that the bytes of the three names were given back along with the bounds.
    EXPECT_EQ(record.extraSize, 0);
    EXPECT_EQ(state().symbols.classwideSize, 0);
    EXPECT_EQ(record.varCount, 0);
}

TEST_F(SymbolTableTest, FinishingAFunctionWarnsAboutUnusedVariablesAndLeftOverSizes)
{
    smstabbeginfunc();
    // The argument is never marked as referenced either, but only the local variable idle draws
    // the warning.
    smstabaddfunc("arg", SmTypeInteger, SmClassArgument);
    smstabaddfunc("used", SmTypeInteger, SmClassLocal)->flags = SmFlagReferenced;
    smstabaddfunc("idle", SmTypeInteger, SmClassLocal);
    // No symbol accounts for these 4 bytes, so they are still there once the symbols are gone, and
    // that is reported as an error.
    state().symbols.compileRecord.dynamicSize = 4;
    state().options.warnings = true;

    STabFinitFunc(0);
    EXPECT_EQ(messages(), std::vector<std::string>{"===(KCL) Variable never used: IDLE"});
    EXPECT_EQ(errors(), std::vector<std::string>{"STabFinitFunc static=0 dynamic=4"});
    EXPECT_EQ(state().symbols.compileRecord.varCount, 0);
    EXPECT_EQ(smstabfindsym("used"), nullptr);
}

TEST_F(SymbolTableTest, FinishingAMemberFunctionKeepsTheClasswideSymbolsUntilTheClassEnds)
{
    // Globals declared earlier leave the global mark high.
    smstabbeginglobal();
    for (int32_t i = 0; i < 5; ++i)
        smstabaddfunc(nameOf(i).c_str(), SmTypeInteger, SmClassGlobalRecord);
    smstabbeginglobal();

    // Back to the compile table, without which shared would be entered among the globals.
    smstabreset();
    // Entered ahead of smstabbeginfunc, so it lies before the function's own symbols.
    smstabaddfunc("shared", SmTypeInteger, SmClassClasswide);
    smstabbeginfunc();
    smstabaddfunc("x", SmTypeInteger, SmClassLocal);
    // With 1 the classwide symbol outlives the function and only x goes; the previous test passes
    // 0 and ends with an empty table.
    STabFinitFunc(1);
    EXPECT_NE(smstabfindsym("shared"), nullptr);
    EXPECT_EQ(smstabfindsym("x"), nullptr);

    state().symbols.classwideSize = 44;
    STabFinitClass(1);
    EXPECT_EQ(smstabfindsym("shared"), nullptr);
    EXPECT_EQ(state().symbols.compileRecord.varCount, 0);
    EXPECT_EQ(state().symbols.classwideSize, 0);
}

TEST_F(SymbolTableTest, PendingDeletionsRemoveUnresolvedGlobals)
{
    smstabbeginglobal();
    smstabaddfunc("keep", SmTypeInteger, SmClassGlobalRecord);
    smstabaddfunc("lost", SmTypeInteger, SmClassUnbound);
    // An unbound global survives a plain delete. It goes only after smstabflagdeletions, and the
    // delete that acts on the request also clears it.
    smstabdelete();
    EXPECT_NE(smstabfindsym("lost"), nullptr); // nothing pending yet

    smstabflagdeletions();
    smstabdelete();
    EXPECT_EQ(messages(), std::vector<std::string>{"Deleting definition LOST"});
    EXPECT_EQ(smstabfindsym("lost"), nullptr);
    EXPECT_NE(smstabfindglobal("KEEP"), nullptr);
    EXPECT_FALSE(state().symbols.deletionsPending);
}

TEST_F(SymbolTableTest, ExistingRecordsEnterTheGlobalTable)
{
    auto* record = static_cast<SmValue*>(MemAlloc(16, sizeof(SmValue), __FILE__, __LINE__));
    *record = smtestvalue(SmClassGlobalRecord, SmTypeReal);
    record->name = static_cast<char*>(MemAlloc(16, 4, __FILE__, __LINE__));
    std::strcpy(record->name, "abc");
    EXPECT_EQ(smstabaddglobal(record), 0);
    EXPECT_EQ(record->slot, 0);
    EXPECT_EQ(smstabfindglobal("ABC"), record);

    // A cursor starts at zero and null; the walk ends with a null result.
    HashCursor cursor{0, nullptr};
    EXPECT_EQ(smstabnextglobal(&cursor), record);
    EXPECT_EQ(smstabnextglobal(&cursor), nullptr);

    // The name matches abc apart from case, so the record is refused. The code comes back as the
    // result, where success gives 0.
    SmValue twin = smtestvalue(SmClassGlobalRecord, SmTypeReal, "Abc");
    EXPECT_EQ(smstabaddglobal(&twin), 7000035);

    // Removing by name restores the mode it found.
    smstabbeginfunc();
    smstabremoveglobal("abc");
    EXPECT_EQ(state().symbols.mode, 0);
    EXPECT_EQ(smstabfindglobal("abc"), nullptr);
}

TEST_F(SymbolTableTest, CompiledFunctionsFindTheirVariablesByTheirFlag)
{
    smstabbeginglobal();
    SmValue* g = smstabaddfunc("g", SmTypeInteger, SmClassGlobalRecord);
    SmValue own = smtestvalue(SmClassLocal, SmTypeInteger, "own");
    SmValue* table[] = {&own};
    SmFunction f{};
    f.variables = table;
    f.varCount = 1;
    // Without the flag, slots refer to the function's own table and varCount is the limit, so slot
    // 1 gives null. With SmFuncGlobal the same slot 0 is looked up in the global table instead.
    EXPECT_EQ(smfuncgetvar(&f, 0), &own);
    EXPECT_EQ(smfuncgetvar(&f, 1), nullptr);
    f.flags = SmFuncGlobal;
    EXPECT_EQ(smfuncgetvar(&f, 0), g);
    EXPECT_EQ(smstabcurrent(), &state().symbols.globalRecord);
}

TEST_F(SymbolTableTest, ModesMarksAndTheStateWord)
{
    smsetstateword(SmClassStatic);
    EXPECT_EQ(smgetstateword(), SmClassStatic);
    smstabsetscope(7);
    EXPECT_EQ(smstabgetscope(), 7);
    // Dirtied on purpose, so that the reset below has something to clear.
    state().symbols.compileRecord.flags = SmFuncGlobal;
    state().symbols.classwideSize = 12;
    smstabreset();
    EXPECT_EQ(state().symbols.compileRecord.flags, 0);
    EXPECT_EQ(state().symbols.classwideSize, 0);
    EXPECT_EQ(smstabcurrent(), &state().symbols.compileRecord);
}

} // namespace
