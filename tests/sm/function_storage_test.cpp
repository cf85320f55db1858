/*
 * Assembles small KCL functions by hand, installs them and calls them by name to see where each
 * kind of variable keeps its value between calls. KclAssembler returns an index for each declared
 * variable, the pushed operands refer to it, and install() must come before the first run. Binding
 * to shared storage happens at the call, so the tests also read the interpreter state and the
 * resolved flag afterwards.
 */
#include "kcl_run.h"

#include "sm/symfunc/sm_symtab.h"

namespace {

using f7test::KclAssembler;

class StorageTest : public KclRunTest {};

// The result packs both counters into one number: the third call has s = 3 and l = 1, so 3 * 100 +
// 1 = 301. A local that survived a call would show in the last digits.
TEST_F(StorageTest, AStaticKeepsCountingWhileALocalStartsAtZero)
{
    // s += 1; l += 1; RETURN s * 100 + l
    KclAssembler a("tick");
    const int16_t s = a.staticVar("s", SmTypeInteger);
    const int16_t l = a.local("l", SmTypeInteger);
    a.stmt(1).pushId(s).pushInt(1).op(SmOprPlusEqual);
    a.stmt(2).pushId(l).pushInt(1).op(SmOprPlusEqual);
    a.stmt(3).pushId(s).pushInt(100).op(SmOprTimes).pushId(l).op(SmOprPlus).op(SmOprReturnExpr);
    a.install();
    EXPECT_EQ(runInt("tick"), 101);
    EXPECT_EQ(runInt("tick"), 201);
    EXPECT_EQ(runInt("tick"), 301);
    EXPECT_TRUE(errors().empty());

    // The name matches regardless of case, and the message shows it as stored. With no statics
    // left, the next call counts from zero again.
    smfreestatic("TICK", 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Freeing static storage for tick"});
    EXPECT_EQ(state().storage.statics, nullptr);
    EXPECT_EQ(runInt("tick"), 101); // bound afresh
}

TEST_F(StorageTest, ALocalStringGetsStorageEachCall)
{
    // t = t // "ab"; RETURN t  (t starts empty at every call)
    KclAssembler a("grow");
    const int16_t t = a.local("t", SmTypeString, 10);
    a.stmt(1).pushId(t).pushId(t).pushString("ab").op(SmOprConcatonate).op(SmOprAssign);
    a.stmt(2).pushId(t).op(SmOprReturnExpr);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    EXPECT_GT(f->dynamicSize, 0);
    // The second pass matters: text left over from the first call would give "abab". The storage
    // is given back when each run ends.
    for (int k = 0; k < 2; ++k) {
        const SmValue r = run("grow");
        ASSERT_EQ(r.dataType, SmTypeString);
        EXPECT_STREQ(r.data.text, "ab");
    }
    EXPECT_EQ(f->dynamicStorage, nullptr);
}

// The part of the name before the dot selects the class: c.a and c.b meet in one x, while d.b has
// its own, still 0.
TEST_F(StorageTest, FunctionsOfOneClassShareClasswideVariables)
{
    KclAssembler set("c.a");
    const int16_t x1 = set.classwide("x", SmTypeInteger);
    set.stmt(1).pushId(x1).pushInt(42).op(SmOprAssign);
    set.install();
    KclAssembler get("c.b");
    const int16_t x2 = get.classwide("x", SmTypeInteger);
    get.stmt(1).pushId(x2).op(SmOprReturnExpr);
    get.install();
    KclAssembler other("d.b");
    const int16_t x3 = other.classwide("x", SmTypeInteger);
    other.stmt(1).pushId(x3).op(SmOprReturnExpr);
    other.install();
    run("c.a");
    EXPECT_EQ(runInt("c.b"), 42);
    EXPECT_EQ(runInt("d.b"), 0);
}

TEST_F(StorageTest, AGlobalIsSharedAndReplacedWhenNobodyElseHoldsIt)
{
    KclAssembler setter("setg");
    const int16_t g = setter.global("g", SmTypeInteger);
    setter.stmt(1).pushId(g).pushInt(7).op(SmOprAssign);
    setter.install();
    KclAssembler getter("getg");
    const int16_t g2 = getter.global("g", SmTypeInteger);
    getter.stmt(1).pushId(g2).op(SmOprReturnExpr);
    getter.install();
    run("setg");
    EXPECT_EQ(runInt("getg"), 7);
    const SmValue* global = smstabfindglobal("g");
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->storageClass, SmClassGlobalRecord);

    KclAssembler real("realg");
    const int16_t g3 = real.global("g", SmTypeReal);
    real.stmt(1).pushId(g3).op(SmOprReturnExpr);
    real.install();
    // Two resolved functions declare g as INTEGER: the REAL one cannot bind.
    run("realg");
    EXPECT_TRUE(reported(7000106));
    EXPECT_EQ(smstabfindglobal("g")->dataType, SmTypeInteger);

    // With nobody else holding it, it is replaced.
    for (SmFunction& f : state().functions.records)
        if (f.code && f.name[0] != 'r')
            f.flags &= ~SmFuncResolved;
    // With their resolved flags cleared, setg and getg no longer hold g. Earlier reports are
    // dropped so that the list below has just the overwrite message.
    capture_.clear();
    EXPECT_EQ(run("realg").dataType, SmTypeReal);
    EXPECT_EQ(messages(), std::vector<std::string>{"Overwriting global variable G"});
    EXPECT_EQ(smstabfindglobal("g")->dataType, SmTypeReal);
}

TEST_F(StorageTest, FreeingAGlobalUnbindsItsFunctions)
{
    KclAssembler setter("setg");
    const int16_t g = setter.global("g", SmTypeInteger);
    setter.stmt(1).pushId(g).pushInt(7).op(SmOprAssign).stmt(2).pushId(g).op(SmOprReturnExpr);
    SmFunction* f = setter.install();
    EXPECT_EQ(runInt("setg"), 7);
    EXPECT_NE(f->flags & SmFuncResolved, 0);
    smfreeglobal("g", 0);
    smfreeglobal("g", 0);
    const std::vector<std::string> want = {"Cleared global g", "Did not find global g"};
    EXPECT_EQ(messages(), want);
    // The cleared flag makes the next call look g up again instead of using a value that has been
    // freed.
    EXPECT_EQ(f->flags & SmFuncResolved, 0);
    EXPECT_EQ(runInt("setg"), 7); // bound to a new global
    capture_.clear();
    smfreeglobal(nullptr, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Freeing global variable g"});
    EXPECT_EQ(smstabfindglobal("g"), nullptr);
}

TEST_F(StorageTest, AnOverwrittenPicketIsReported)
{
    state().options.debugPicketgen = true;
    KclAssembler a("guarded");
    const int16_t t = a.local("t", SmTypeString, 3);
    a.stmt(1).pushId(t).pushString("abc").op(SmOprAssign);
    SmFunction* f = a.install();
    ASSERT_NE(f, nullptr);
    // Lays out the call storage without running the function, so the test can damage it between
    // two checks and must free it itself.
    smfuncdynamic(f);
    SmValue* local = f->variables[t];
    ASSERT_NE(local->flags & SmFlagPickets, 0);
    smcheckpicket(local);
    EXPECT_TRUE(errors().empty());
    // Three characters and the terminator take 4 bytes; the picket begins at that size rounded up,
    // so this write damages the picket and leaves the text intact.
    local->data.text[smroundup(4)] = 'x';
    smcheckpicket(local);
    EXPECT_TRUE(reported(7000011));
    smfuncdynamicfree(f);
}

} // namespace
