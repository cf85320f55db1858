// Session start and stop, failure injection, the last error, kernel arrays
// and KI lists.
#include "platform/kernel/kernel_fixture.h"

#include <cstring>
#include <functional>

namespace kt {
namespace {

using KernelSessionTest = KernelTest;

// Asks for a session start and hands the kernel's code back through ifail, so that a test can
// expect a refusal as well as a success. The length must match the name: 7 for the seven letters.
void stamod(int& ifail)
{
    int zero = 0, len = 7, r1 = 0, r2 = 0;
    STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
}

// A plain TEST and not the fixture, because it has to begin with neither a session nor a
// registered frustrum. The steps depend on each other: refused start, registered start, second
// start, stop, second stop.
TEST(KernelSession, StartNeedsAFrustrumAndCallsIt)
{
    KsReset();
    int ifail = 0;
    stamod(ifail);
    EXPECT_EQ(ifail, F7K_ERR_NO_SESSION);
    // The makers answer with a tag and not with a code, so failure is 0 and the reason has to be
    // read from the last error.
    EXPECT_EQ(KsMakeBlock(1, 1, 1), 0);
    int32_t code = 0;
    const char* fn = nullptr;
    ASSERT_EQ(PK_ERROR_ask_last(&code, &fn), 0);
    EXPECT_EQ(code, F7K_ERR_NO_SESSION);
    EXPECT_STREQ(fn, "KsMakeBlock");
    // The counters are cleared before registering, so starts == 1 can only come from the start
    // that follows.
    frustrum() = TestFrustrum{};
    registerAll();
    stamod(ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(frustrum().starts, 1);
    // Starting over a running session is refused as a bad argument, and the session stays up, as
    // the stop below succeeds.
    stamod(ifail);
    EXPECT_EQ(ifail, F7K_ERR_BAD_ARG);
    STOMOD(&ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(frustrum().stops, 1);
    STOMOD(&ifail);
    EXPECT_EQ(ifail, F7K_ERR_NO_SESSION);
    KsReset();
}

TEST_F(KernelSessionTest, StopKillsEveryTag)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t def = tagDef();
    restart();
    int32_t cls = 0;
    EXPECT_EQ(PK_ENTITY_ask_class(body, &cls), F7K_ERR_NO_ENTITY);
    // The value starts at -1 so that the expected 0 is seen to be an answer. A missing definition
    // is no error: the call succeeds and gives the null tag.
    PK_TAG_t found = -1;
    ASSERT_EQ(PK_ATTDEF_find("CORVALA_TAG_V10", &found), 0);
    EXPECT_EQ(found, 0);
    (void)def;
}

// Each change that may leave a tag naming something else, or nothing, moves
// the tag epoch on; asking and making move it not.
TEST_F(KernelSessionTest, TagEpochMovesOnWheneverATagMayChangeWhatItNames)
{
    // The mark is set before the body is made, so the later rollback takes the body and its face
    // away.
    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t face = faces(body)[0];
    const PK_TAG_t def = tagDef();
    const uint64_t made = KsTagEpoch();
    EXPECT_NE(made, 0u);
    PK_LOGICAL_t isSurf = 0;
    ASSERT_EQ(PK_ENTITY_is_surf(face, &isSurf), 0);
    EXPECT_EQ(KsTagEpoch(), made);

    struct Change {
        const char* what;
        std::function<void()> run;
    };
    // The order matters. The first change needs the face and definition alive, and the second
    // needs the mark; the last two end the session in which these were made. A new case that uses
    // those tags belongs before the rollback.
    const Change changes[] = {
        {"attribute deleted", [&] {
             PK_TAG_t a = 0;
             // The attribute is made just so that there is one to delete. The epoch was read
             // before this, so the check covers making and deleting together.
             ASSERT_EQ(PK_ATTRIB_create_empty(face, def, &a), 0);
             int32_t n = 0;
             ASSERT_EQ(PK_ENTITY_delete_attribs(face, def, &n), 0);
         }},
        {"rollback", [&] { ASSERT_EQ(PK_MARK_goto(mark), 0); }},
        {"session ended and started", [&] { restart(); }},
        {"reset", [&] {
             int ifail = 0;
             STOMOD(&ifail);
             // A reset drops the registered frustrum, so it has to be registered again before the
             // start. The epoch must keep rising across the reset: if it began again, a number
             // remembered from before could match by chance.
             KsReset();
             registerAll();
             int zero = 0, len = 7, r1 = 0, r2 = 0;
             STAMOD(&zero, &len, "CORVALA", &zero, &r1, &r2, &ifail);
             ASSERT_EQ(ifail, 0);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const uint64_t before = KsTagEpoch();
        c.run();
        EXPECT_GT(KsTagEpoch(), before);
    }
}

TEST_F(KernelSessionTest, InterfaceParametersTwoAndSixOnly)
{
    for (int param : {2, 6, 3}) {
        int v = 1, ifail = -1;
        double r = 0;
        SEINTP(&param, &v, &r, &ifail);
        EXPECT_EQ(ifail, param == 3 ? F7K_ERR_BAD_ARG : 0) << param;
    }
}

TEST_F(KernelSessionTest, InjectedCodesFailTheNextCallsOnly)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    // The next two calls of the named function are to fail with 42.
    KsInject("PK_BODY_ask_faces", 42, 2);
    int32_t n = -1, *a = nullptr;
    EXPECT_EQ(PK_BODY_ask_faces(body, &n, &a), 42);
    // An injected failure leaves the outputs as they were.
    EXPECT_EQ(n, -1);
    int32_t code = 0;
    const char* fn = nullptr;
    PK_ERROR_ask_last(&code, &fn);
    EXPECT_EQ(code, 42);
    EXPECT_STREQ(fn, "PK_BODY_ask_faces");
    EXPECT_EQ(PK_BODY_ask_faces(body, &n, &a), 42);
    // The two injected failures are used up, so the third call does its real work.
    EXPECT_EQ(PK_BODY_ask_faces(body, &n, &a), 0);
    EXPECT_EQ(take(n, a).size(), 6u);
    // Failed calls count as well: two injected and one that worked make 3. The reset below clears
    // the count.
    EXPECT_EQ(KsCallCount("PK_BODY_ask_faces"), 3);
    KsReset();
    EXPECT_EQ(KsCallCount("PK_BODY_ask_faces"), 0);
}

TEST_F(KernelSessionTest, KernelArraysComeFromTheFrustrumAndGoBackToIt)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const int before = frustrum().allocs;
    int32_t n = 0, *a = nullptr;
    ASSERT_EQ(PK_BODY_ask_edges(body, &n, &a), 0);
    // Allocations are compared with a starting value, since making the body may have allocated.
    // Frees are compared with a plain 1, so nothing earlier in the test may free through the
    // frustrum.
    EXPECT_EQ(frustrum().allocs, before + 1);
    EXPECT_EQ(PK_MEMORY_free(a), 0);
    EXPECT_EQ(frustrum().frees, 1);
    EXPECT_EQ(PK_MEMORY_free(a), F7K_ERR_BAD_ARG);  // not a kernel array any more
}

TEST_F(KernelSessionTest, DeadAndWrongTagsAnswer1101)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    int32_t cls = 0;
    PK_LOGICAL_t is = 1;
    // The null tag, a negative one and one that was never handed out are answered alike.
    for (PK_TAG_t t : {0, -1, 99999}) {
        EXPECT_EQ(PK_ENTITY_ask_class(t, &cls), F7K_ERR_NO_ENTITY);
        EXPECT_EQ(PK_ENTITY_is_curve(t, &is), F7K_ERR_NO_ENTITY);
        int entity = t, nmax = 2, values[2], count = 0, ifail = 0;
        ENENTY(&entity, &nmax, values, &count, &ifail);
        EXPECT_EQ(ifail, F7K_ERR_NO_ENTITY);
    }
    ASSERT_EQ(PK_ENTITY_is_surf(faces(body)[0], &is), 0);
    EXPECT_EQ(is, 0);  // a face is no surface
}

TEST_F(KernelSessionTest, ListsHoldWhatWasPut)
{
    int type = KI_LIST_real, list = 0, ifail = -1;
    CRLIST(&type, &list, &ifail);
    ASSERT_EQ(ifail, 0);
    double in[] = {1.5, 2.5, 3.5}, out[2] = {};
    int n = 3, first = 2, two = 2;
    PTRLLI(&list, &n, in, &ifail);
    ASSERT_EQ(ifail, 0);
    // Entries count from 1: two of them from the second are 2.5 and 3.5.
    GTRLLI(&list, &first, &two, out, &ifail);
    ASSERT_EQ(ifail, 0);
    EXPECT_EQ(out[0], 2.5);
    EXPECT_EQ(out[1], 3.5);
    first = 3;
    // Two entries from the third would need a fourth. The call is refused and not cut short to the
    // one entry that exists.
    GTRLLI(&list, &first, &two, out, &ifail);
    EXPECT_EQ(ifail, F7K_ERR_BAD_ARG);  // past the end
    int tags[1] = {5};
    n = 1;
    PTTGLI(&list, &n, tags, &ifail);
    EXPECT_EQ(ifail, F7K_ERR_NO_ENTITY);  // a real list takes no tags
    DELIST(&list, &ifail);
    ASSERT_EQ(ifail, 0);
    DELIST(&list, &ifail);
    EXPECT_EQ(ifail, F7K_ERR_NO_ENTITY);
}

} // namespace
} // namespace kt
