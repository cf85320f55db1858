/*
 * Puts values through the operations that create temporaries, then frees the temporary lists and
 * compares the memory statistics with those taken at the start. Equal block and byte counts mean
 * that each temporary was freed once and none was left behind.
 */
#include "sm_fixture.h"

#include "sm/execute/sm_stack.h"
#include "sm/execute/sm_temps.h"
#include "sm/execute/sm_valops.h"
#include "sm/misc/sm_dynstr.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using TemporaryOwnershipTest = SmTest;

double blocksHeld()
{
    const MemStatistics& s = memstatistics(16);
    return s.blocksAllocated - s.blocksFreed;
}

// Whatever evaluation registers is freed with its list, and nothing else
// frees it first.
TEST_F(TemporaryOwnershipTest, FreeingTheListsLeavesNothingRegistered)
{
    // Switched on before the first reading, since both readings have to come from the same running
    // count.
    memdebugsettings().statistics = true;
    const double before = blocksHeld();
    const double bytesBefore = memstatistics(16).bytesHeld;
    state().exec.currentLevel = 0;

    char hello[16] = "hello";
    SmValue s = smtestvalue(SmClassGlobalRecord, SmTypeString, "s");
    s.stringMax = 15;
    s.data.text = hello;
    int32_t bounds[] = {1, 1, 4};
    int32_t data[4] = {1, 2, 3, 4};
    SmValue a = smtestvalue(SmClassGlobalRecord, SmTypeInteger, "a");
    a.bounds = bounds;
    a.data.pointer = data;
    SmValue vs = smtestvalue(SmClassGlobalRecord, SmTypeString, "vs");
    vs.flags = SmFlagVirtualString;
    ASSERT_EQ(smvirtstralloc(&vs, 3), 0);

    SmValue v1{}, joined{}, section{}, vc{};
    smexepushvalue(&s);
    smexepopvalue(&v1);
    smexeconcatonate(&v1, &s, &joined);
    // Elements 2 to 3 of the four-element array.
    const int32_t range[] = {2, 3};
    const int32_t flags[] = {7};
    smexearray(&a, 1, range, 1, flags, &section);
    // The doubled backquote stands for a single one.
    smunevalassign(&v1, "a``b");
    EXPECT_STREQ(smsymgetstring(&v1), "a`b");
    smexepushcopy(&a);
    smexepushvalue(&vs);
    smexepopany(&vc);
    // Storage is made, freed and made again on the same value; the lists must later free the last
    // block and not the one already gone.
    ASSERT_EQ(smvirtstr(&vc, 40, 1), 0);
    ASSERT_EQ(smvirtstrfree(&vc, 0), 0);
    ASSERT_EQ(smvirtstr(&vc, 8, 0), 0);
    smexepopoperand(&section);
    smunevalexpand(&v1);
    EXPECT_STREQ(v1.data.text, "a`b");
    EXPECT_TRUE(errors().empty());
    // Guards against a test that balances only because nothing was allocated.
    EXPECT_GT(blocksHeld(), before + 10);

    smexetempfreelevel();
    smexetempfreeglobal();
    // vs was allocated by the test and is on neither list, so it is freed separately.
    smvirtstrfree(&vs, 1);
    EXPECT_EQ(blocksHeld(), before);
    EXPECT_EQ(memstatistics(16).bytesHeld, bytesBefore);
    memresetfortests();
}

} // namespace
