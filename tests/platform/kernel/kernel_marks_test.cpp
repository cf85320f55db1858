// Marks and rollback through the delta callbacks.
#include "platform/kernel/kernel_fixture.h"

namespace kt {
namespace {

using KernelMarks = KernelTest;

// Every argument goes by address, so the length needs a named variable. Starting ifail at -1 makes
// a call that never writes it read as a failure, since callers compare the result with 0.
int getmod(const std::string& key, PK_TAG_t& part)
{
    int len = static_cast<int>(key.size()), ifail = -1;
    GETMOD(&len, key.c_str(), &part, &ifail);
    return ifail;
}

// Creates the attribute, or on PK_ERROR_attrib_exists looks up the one already on the entity, then
// sets field 0 to v. Tests can therefore call it repeatedly with the same entity and def to change
// a value. The check is EXPECT because gtest's fatal ASSERT macros cannot be used in a function
// that returns a value.
PK_TAG_t setInts(PK_TAG_t entity, PK_TAG_t def, std::vector<int32_t> v)
{
    PK_TAG_t a = 0;
    if (PK_ATTRIB_create_empty(entity, def, &a) == PK_ERROR_attrib_exists)
        PK_ENTITY_ask_first_attrib(entity, def, &a);
    EXPECT_EQ(PK_ATTRIB_set_ints(a, 0, static_cast<int32_t>(v.size()), v.data()), 0);
    return a;
}

TEST_F(KernelMarks, GotoUndoesALoadAndNewIntsThroughOneDelta)
{
    ASSERT_EQ(KsPartTransmit(KsMakeCylinder(1, 3), "other"), 0);
    restart();  // so that the file's part is not in the session
    const PK_TAG_t body = KsMakeBlock(2, 3, 4);
    const PK_TAG_t face = faces(body)[0];
    const PK_TAG_t def = tagDef();
    setInts(face, def, {7});
    ASSERT_TRUE(deltas().log.empty());  // no mark, nothing recorded

    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    PK_TAG_t part = 0;
    ASSERT_EQ(getmod("other", part), 0);
    // Collected before the rollback, because the part can no longer be queried for its faces
    // afterwards.
    const auto partFaces = faces(part);
    // This changes an attribute that predates the mark, while the next call creates a new one. The
    // rollback must restore {7} on the first face and leave nothing on the second.
    setInts(face, def, {7, 11});
    setInts(faces(body)[1], def, {5});
    ASSERT_EQ(PK_MARK_goto(mark), 0);

    int32_t cls = 0;
    EXPECT_EQ(PK_ENTITY_ask_class(part, &cls), F7K_ERR_NO_ENTITY);
    for (PK_TAG_t f : partFaces)
        EXPECT_EQ(PK_ENTITY_ask_class(f, &cls), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(ints(face, def), std::vector<int32_t>{7});
    EXPECT_TRUE(ints(faces(body)[1], def).empty());
    // The load and both attribute edits share a single open_write, tagged with the mark. The delta
    // is closed before it is reopened for reading, and deleted once it has been read.
    EXPECT_EQ(deltas().log,
              (std::vector<std::string>{"open_write " + std::to_string(mark), "write", "close",
                                        "open_read", "read", "close", "delete"}));
    EXPECT_TRUE(deltas().bytes.empty());
    // The part can be loaded again, and the mark still holds.
    ASSERT_EQ(getmod("other", part), 0);
    ASSERT_EQ(PK_MARK_goto(mark), 0);
    EXPECT_EQ(PK_ENTITY_ask_class(part, &cls), F7K_ERR_NO_ENTITY);
}

TEST_F(KernelMarks, DeletedAttributesComeBackWithTheirTags)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t def = tagDef();
    const PK_TAG_t a = setInts(body, def, {3, 4});
    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    int32_t n = 0;
    ASSERT_EQ(PK_ENTITY_delete_attribs(body, def, &n), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(PK_MARK_goto(mark), 0);
    PK_TAG_t first = 0;
    ASSERT_EQ(PK_ENTITY_ask_first_attrib(body, def, &first), 0);
    // Matching values would not be enough: the restored attribute must carry its old tag, so that
    // tags held by callers stay valid.
    EXPECT_EQ(first, a);
    EXPECT_EQ(ints(body, def), (std::vector<int32_t>{3, 4}));
}

TEST_F(KernelMarks, GotoAnEarlierMarkUndoesEverythingSinceAndDropsLaterMarks)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    PK_TAG_t m1 = 0, m2 = 0;
    ASSERT_EQ(PK_MARK_create(&m1), 0);
    const PK_TAG_t def = tagDef();  // made after m1
    setInts(body, def, {1});
    ASSERT_EQ(PK_MARK_create(&m2), 0);
    const PK_TAG_t later = KsMakeSphere(1);
    setInts(body, def, {2});
    // Skips over m2, so the changes made after both marks must go. The def goes too, which is why
    // the checks below ask for classes instead of reading the ints back.
    ASSERT_EQ(PK_MARK_goto(m1), 0);
    int32_t cls = 0;
    EXPECT_EQ(PK_ENTITY_ask_class(later, &cls), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(PK_ENTITY_ask_class(def, &cls), F7K_ERR_NO_ENTITY);
    EXPECT_EQ(PK_ENTITY_ask_class(body, &cls), 0);
    EXPECT_EQ(PK_MARK_goto(m2), F7K_ERR_NO_MARK);
    EXPECT_TRUE(deltas().bytes.empty());
}

TEST_F(KernelMarks, DeletingAMarkHandsItsChangesToTheMarkBefore)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t def = tagDef();
    PK_TAG_t m1 = 0, m2 = 0;
    ASSERT_EQ(PK_MARK_create(&m1), 0);
    setInts(body, def, {1});
    ASSERT_EQ(PK_MARK_create(&m2), 0);
    setInts(body, def, {1, 2});
    // The step from {1} to {1, 2} was made under m2 and must now be undone by m1. The attribute
    // did not exist at m1, so the later goto has to leave no ints at all, not {1}.
    ASSERT_EQ(PK_MARK_delete(m2), 0);
    EXPECT_EQ(PK_MARK_delete(m2), F7K_ERR_NO_MARK);
    setInts(body, def, {1, 2, 3});
    ASSERT_EQ(PK_MARK_goto(m1), 0);
    EXPECT_TRUE(ints(body, def).empty());
    // The only mark deleted: its deltas go.
    setInts(body, def, {4});
    ASSERT_EQ(PK_MARK_delete(m1), 0);
    EXPECT_TRUE(deltas().bytes.empty());
    EXPECT_EQ(PK_MARK_goto(m1), F7K_ERR_NO_MARK);
}

TEST_F(KernelMarks, AFailingDeltaCallbackFailsTheCallAndKeepsTheMark)
{
    const PK_TAG_t body = KsMakeBlock(1, 1, 1);
    const PK_TAG_t def = tagDef();
    PK_TAG_t a = setInts(body, def, {1});
    PK_TAG_t mark = 0;
    ASSERT_EQ(PK_MARK_create(&mark), 0);
    // Set after the mark exists and before any change, so the next edit is the one that has to
    // open the delta.
    deltas().failOn = "open_write";
    const int32_t v[] = {9};
    EXPECT_EQ(PK_ATTRIB_set_ints(a, 0, 1, v), F7K_ERR_FILE);
    // Creation is refused as well, and reports it as a zero tag instead of an error code.
    EXPECT_EQ(KsMakeBlock(1, 1, 1), 0);
    EXPECT_EQ(ints(body, def), std::vector<int32_t>{1});  // unchanged
    deltas().failOn = "";
    ASSERT_EQ(PK_ATTRIB_set_ints(a, 0, 1, v), 0);
    deltas().failOn = "read";
    EXPECT_EQ(PK_MARK_goto(mark), F7K_ERR_FILE);
    // A goto that cannot read its delta leaves the model at {9}. The delta must survive too, since
    // the retry below still gets back to {1}.
    EXPECT_EQ(ints(body, def), std::vector<int32_t>{9});
    deltas().failOn = "";
    ASSERT_EQ(PK_MARK_goto(mark), 0);
    EXPECT_EQ(ints(body, def), std::vector<int32_t>{1});
}

} // namespace
} // namespace kt
