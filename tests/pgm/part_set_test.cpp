// The kernel's rollback mark kept across commits and undos, and the set of
// loaded and pending kernel parts.
#include "pgm/delta_store.h"
#include "pgm/frustrum_files.h"
#include "pgm/kernel_session.h"
#include "pgm/part_set.h"
#include "pgm/pgm_fixture.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_fixtures.h"

#include <vector>

namespace {

// Runs the mark and part-list calls inside a kernel session and checks the kernel's call counts
// and the lists themselves. An added part is pending at first; a commit makes a mark and moves the
// pending parts to the loaded set, and an undo with a mark drops those still pending. Both lists
// are cleared once the session has started and again before it stops, so no test starts with the
// parts of another.
class PartSet : public InKernelSession {
protected:
    void SetUp() override
    {
        InKernelSession::SetUp();
        EdsPsPartListClear();
    }
    void TearDown() override
    {
        EdsPsPartListClear();
        InKernelSession::TearDown();
    }
    // First and next answer 1 while they have put a part in `part`; another answer ends the walk,
    // so an empty set gives an empty vector.
    static std::vector<int32_t> loaded()
    {
        std::vector<int32_t> parts;
        int32_t part = 0;
        for (int32_t more = EdsPsPartSetFirst(&part); more == 1; more = EdsPsPartSetNext(&part)) {
            parts.push_back(part);
        }
        return parts;
    }
};

TEST_F(PartSet, EachCommitReplacesTheMark)
{
    EXPECT_EQ(EdsPsMarkExists(), 0);
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    EXPECT_EQ(EdsPsMarkExists(), 1);
    // The first commit has no mark to delete; the second makes its own and deletes the first,
    // which leaves one.
    EXPECT_EQ(KsCallCount("PK_MARK_create"), 2);
    EXPECT_EQ(KsCallCount("PK_MARK_delete"), 1);
}

TEST_F(PartSet, UndoBeforeTheFirstCommitDoesNotGoBack)
{
    EdsPsPartListAdd(4);
    // Without a mark, undo still answers 0 but leaves part 4 pending.
    EXPECT_EQ(EdsPsMarkUndo(), 0);
    EXPECT_EQ(KsCallCount("PK_MARK_goto"), 0);
    EXPECT_EQ(edsPsPendingCount(), 1);
}

TEST_F(PartSet, UndoGoesBackToTheMarkAndDropsThePendingParts)
{
    EdsPsPartListAdd(3);
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    EdsPsPartListAdd(9);
    ASSERT_EQ(EdsPsMarkUndo(), 0);
    EXPECT_EQ(KsCallCount("PK_MARK_goto"), 1);
    // Going back uses up the mark. Part 3 stays, as it was loaded by the commit before the undo.
    EXPECT_EQ(EdsPsMarkExists(), 0);
    EXPECT_EQ(edsPsPendingCount(), 0);
    EXPECT_EQ(loaded(), std::vector<int32_t>({3}));
}

TEST_F(PartSet, ACommittedPartShowsOnceInTagOrder)
{
    // The 7 comes twice within one commit, and the 3 comes again in a later one.
    for (int32_t part : {7, 3, 7, 5}) {
        EdsPsPartListAdd(part);
    }
    EXPECT_TRUE(loaded().empty());
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    EdsPsPartListAdd(3);
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    EXPECT_EQ(loaded(), std::vector<int32_t>({3, 5, 7}));
}

TEST_F(PartSet, TheNewestPendingPartIsFoundFirstThenTheLargestLoaded)
{
    // Until part names are read from the kernel, every part has the marker
    // model's name.
    const char* name = EdsPsMarkerModelName();
    for (int32_t part : {3, 8, 5}) {
        EdsPsPartListAdd(part);
    }
    ASSERT_EQ(EdsPsMarkCommit(), 0);
    int32_t part = -1;
    EXPECT_EQ(EdsPsFindLoadedPart(name, &part), 1);
    EXPECT_EQ(part, 8);
    EdsPsPartListAdd(2);
    EdsPsPartListAdd(4);
    EXPECT_EQ(EdsPsFindLoadedPart(name, &part), 1);
    // Part 4 was added last, so it wins although the loaded 8 is larger.
    EXPECT_EQ(part, 4);
    EXPECT_EQ(EdsPsFindLoadedPart("no such part", &part), 0);
    // A miss writes 0 over the 4 of the search before.
    EXPECT_EQ(part, 0);
}

} // namespace
