// Commit, checkpoint and the undo of an operation that met an engine error:
// the engine's rows and the record store go back to the last commit together.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "db/util/session_reset.h"
#include "db/util/transaction.h"
#include "model_db_fixture.h"

namespace {

// Preferences stand for the engine's rows and the text records for the record store. Most tests
// change both, or one of them, and then check which commit the data went back to.
class SeriousErrorUndo : public SessionDbTest {
protected:
    // Any result but Success counts as missing, an engine error included, so a fault armed for a
    // lookup would look like an absent row.
    bool preferenceExists(int32_t id)
    {
        KdbRef<Preference> row;
        return Preference::lookup(row, id, Db::m_current) == KdbResult::Success;
    }
    void addPreference(int32_t id)
    {
        KdbRef<Preference> row;
        ASSERT_EQ(Preference::insert(row, id, Db::m_current), KdbResult::Success);
    }
    // A record of 64 bytes holding text.
    DbPersistentPtr newRecord(const char* text)
    {
        DbPersistentPtr p{};
        EXPECT_EQ(dbMalloc(0, 64, &p), 0);
        writeRecord(p, text);
        return p;
    }
    // The text and its terminator must fit the 64 bytes that newRecord allocates, as strcpy checks
    // nothing.
    void writeRecord(DbPersistentPtr p, const char* text)
    {
        void* address = nullptr;
        ASSERT_EQ(dbAddressForWrite(p, &address), 0);
        std::strcpy(static_cast<char*>(address), text);
    }
    // Without an address the result is an empty string, so the comparison in the test fails
    // instead of reading through null.
    std::string readRecord(DbPersistentPtr p)
    {
        void* address = nullptr;
        EXPECT_EQ(dbAddressForRead(p, &address), 0);
        return address != nullptr ? static_cast<const char*>(address) : "";
    }
    std::vector<std::string> undoLines() const
    {
        return {"==> A serious error occurred during database access in the prior operation.",
                "    The prior operation is being undone.",
                "    Any data created during that operation will be lost."};
    }
    // With fewer than n messages all of them are returned; stepping back n from the end would
    // otherwise pass the beginning.
    std::vector<std::string> lastMessages(size_t n) const
    {
        const std::vector<std::string> all = messages();
        return all.size() < n ? all : std::vector<std::string>(all.end() - static_cast<long>(n), all.end());
    }
};

TEST_F(SeriousErrorUndo, NextCommitUndoesRowsAndRecordsSinceTheLastCommit)
{
    addPreference(9001);
    const DbPersistentPtr kept = newRecord("committed");
    // This checkpoint is the state that the undo must restore: row 9001, the text "committed" and
    // the present number of segments.
    ASSERT_EQ(DbCheckpoint(), 0);
    const int32_t segments = dbSegmentTable().count;

    addPreference(9002);
    writeRecord(kept, "changed");
    for (int i = 0; i < 3; ++i) {
        newRecord("lost");  // enough to need a new segment
    }
    // Two blocks of 120000 bytes make the segment table grow. The check after the loop proves that
    // it did; without a new segment the later comparison of counts would show nothing.
    for (int i = 0; i < 2; ++i) {
        DbPersistentPtr big{};
        ASSERT_EQ(dbMalloc(0, 120000, &big), 0);
    }
    ASSERT_GT(dbSegmentTable().count, segments);
    // Code -1 raises the serious-error flag. Nothing is undone yet; the next commit does that.
    DbSqlErrorReport("db/pref/test", 1, "DbAbort during insert into the preference table", -1);
    ASSERT_EQ(DbErrorFlagIsSet(), 1);

    // Removes the error report itself, so that the exact comparison sees only the lines of the
    // undo.
    capture_.clear();
    // Status 0 means here that the undo worked, not that the changes were committed.
    EXPECT_EQ(DbCommit(), 0);
    EXPECT_EQ(messages(), undoLines());
    EXPECT_EQ(DbErrorFlagIsSet(), 0);
    EXPECT_TRUE(preferenceExists(9001));
    EXPECT_FALSE(preferenceExists(9002));
    EXPECT_EQ(readRecord(kept), "committed");
    EXPECT_EQ(dbSegmentTable().count, segments);
    EXPECT_EQ(dbSegmentTable().committed, segments);
    // The solid modeller went back to the mark of the last commit.
    EXPECT_EQ(KsCallCount("PK_MARK_goto"), 1);
    EXPECT_EQ(EdsPsMarkExists(), 0);
}

TEST_F(SeriousErrorUndo, CloseUndoesBeforeTheStoreIsReleased)
{
    const DbPersistentPtr kept = newRecord("committed");
    ASSERT_EQ(DbCheckpoint(), 0);
    addPreference(9003);
    writeRecord(kept, "changed");
    // The flag is set directly, which shows no message and has the same effect on closing as a
    // reported error.
    DbSetErrorFlag();

    capture_.clear();
    EXPECT_EQ(DbCloseDatabase(), 0);
    // Only the last three messages are compared, so anything shown earlier while closing does not
    // matter.
    EXPECT_EQ(lastMessages(3), undoLines());
    // Released after the undo, not reallocated by it.
    EXPECT_EQ(dbSegmentTable().entries, nullptr);
    EXPECT_EQ(dbSegmentTable().rootPage, -1);

    ASSERT_EQ(DbOpenDatabase(path_.c_str()), 0);
    EXPECT_FALSE(preferenceExists(9003));
    // The pointer taken before the close still finds its record, since it holds a segment and an
    // offset and not a memory address.
    EXPECT_EQ(readRecord(kept), "committed");
}

TEST_F(SeriousErrorUndo, UndoBeforeAnyStoreCommitGoesBackToTheEmptyStore)
{
    newRecord("lost");
    // The first record already needs a second segment, so a count back at 1 shows that the undo
    // removed it.
    ASSERT_GT(dbSegmentTable().count, 1);
    DbSetErrorFlag();
    EXPECT_EQ(DbCommit(), 0);
    EXPECT_EQ(dbSegmentTable().count, 1);
    // The store works on from there.
    const DbPersistentPtr p = newRecord("again");
    ASSERT_EQ(DbCheckpoint(), 0);
    ASSERT_EQ(reopen(), 0);
    EXPECT_EQ(readRecord(p), "again");
}

TEST_F(SeriousErrorUndo, CommitWithoutErrorKeepsEverythingAcrossAReopen)
{
    addPreference(9004);
    const DbPersistentPtr kept = newRecord("kept");
    ASSERT_EQ(DbCommit(), 0);
    // A commit leaves both variables at "y"; a checkpoint leaves them at "n", as a later test
    // checks.
    EXPECT_STREQ(std::getenv("KDF_LOCKING_DISABLED"), "y");
    EXPECT_STREQ(std::getenv("KDF_SUPPRESS_LOCK_DISABLED_MSG"), "y");
    ASSERT_EQ(reopen(), 0);
    EXPECT_TRUE(preferenceExists(9004));
    EXPECT_EQ(readRecord(kept), "kept");
}

TEST_F(SeriousErrorUndo, FailedEngineRollbackIsReportedAndNothingIsCommitted)
{
    addPreference(9005);
    DbSetErrorFlag();
    // Only the next rollback fails. The second commit below therefore finds a working engine.
    KdbFaultInjector::failNext(KdbResult::EngineError, "rollback");
    capture_.clear();
    EXPECT_EQ(DbCommit(), kRollbackFailed);
    const std::vector<std::string> shown = messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Error during rollback transaction"), std::string::npos) << shown.back();
    // The flag must survive a failed undo. If it were cleared, the next commit would take the
    // normal path and make row 9005 permanent.
    EXPECT_EQ(DbErrorFlagIsSet(), 1);
    // The next commit tries the undo again instead of committing the row.
    EXPECT_EQ(DbCommit(), 0);
    EXPECT_FALSE(preferenceExists(9005));
}

TEST_F(SeriousErrorUndo, FailedEngineCommitIsReported)
{
    KdbFaultInjector::failNext(KdbResult::EngineError, "commit");
    capture_.clear();
    EXPECT_EQ(DbCommit(), 13000080);
    ASSERT_FALSE(messages().empty());
    // The whole sentence is compared, with the file name and line number in it, so this text is
    // part of what callers see and must stay as it is.
    EXPECT_NE(messages().back().find("Error during commit transaction. Occurred in file undo at line 185"),
              std::string::npos)
        << messages().back();
}

TEST_F(SeriousErrorUndo, SecondCommitWithoutCheckpointDoesNotCommit)
{
    ASSERT_EQ(DbCommit(), 0);
    addPreference(9006);
    // Status 0 does not say that the row was saved: after one commit, a second one before any
    // checkpoint leaves the changes pending.
    EXPECT_EQ(DbCommit(), 0);
    // Still uncommitted: an undo takes it away.
    EXPECT_EQ(DbUndoLastOperation(), 0);
    EXPECT_FALSE(preferenceExists(9006));
}

TEST_F(SeriousErrorUndo, CheckpointThatMeetsTheFlagUndoesAndLeavesLockingOn)
{
    // Kept to show at the end that a checkpoint that only undid still moves the store's mark
    // forward.
    const int32_t mark = dbSegmentTable().mark;
    addPreference(9007);
    DbSetErrorFlag();
    EXPECT_EQ(DbCheckpoint(), 0);
    EXPECT_FALSE(preferenceExists(9007));
    EXPECT_STREQ(std::getenv("KDF_LOCKING_DISABLED"), "n");
    EXPECT_STREQ(std::getenv("KDF_SUPPRESS_LOCK_DISABLED_MSG"), "n");
    EXPECT_GT(dbSegmentTable().mark, mark);
}

TEST_F(SeriousErrorUndo, EngineKeepsItsFileLockWhenTheSessionDisablesLocking)
{
    ASSERT_EQ(DbCommit(), 0);
    // An assertion, because the refused second open proves something only while the session really
    // has locking disabled.
    ASSERT_STREQ(std::getenv("KDF_LOCKING_DISABLED"), "y");
    Database other;
    // The refusal comes from the engine's own lock on the file, which does not follow the two
    // variables.
    EXPECT_EQ(KdbSession::openDb(&other, path_.c_str(), KdfOpenUpdate, Db::schema), KdbResult::CannotOpen);
}

TEST(SeriousErrorFlag, NextErrorCodeIsFirstThenLater)
{
    // The answer depends on state kept between calls, so the sequence holds only if nothing has
    // asked for a code before this test.
    EXPECT_EQ(DbNextErrorCode(), 13000082);
    EXPECT_EQ(DbNextErrorCode(), 13000081);
    EXPECT_EQ(DbNextErrorCode(), 13000081);
}

} // namespace

namespace {

TEST(SessionResets, LandedModulesAreRegisteredAndStepsRunInTheirSlots)
{
    EXPECT_NE(DbSessionResetFor(DbSessionStep::NodeElementLinksFree), nullptr);
    EXPECT_NE(DbSessionResetFor(DbSessionStep::ElemTopoReset), nullptr);
    EXPECT_NE(DbSessionResetFor(DbSessionStep::LbcUsageReset), nullptr);
    EXPECT_NE(DbSessionResetFor(DbSessionStep::EmbeddedAssocDrop), nullptr);

    // Static, so that the lambdas can reach it without a capture. It outlives the test body, hence
    // the clear before use.
    static std::vector<int> order;
    order.clear();
    // This step belongs to a registered module, so its function is kept and put back at the end.
    // The two other steps replaced here are set to null afterwards.
    const DbSessionResetFn saved = DbSessionResetFor(DbSessionStep::LbcUsageReset);
    DbRegisterSessionReset(DbSessionStep::GroupInfoReset, [] { order.push_back(1); });
    DbRegisterSessionReset(DbSessionStep::PreferenceReset, [] { order.push_back(5); });
    DbRegisterSessionReset(DbSessionStep::LbcUsageReset, [] { order.push_back(6); });
    // With false the LbcUsageReset step is skipped; with true it runs too, after the other two.
    DbRunSessionCacheResets(false);
    EXPECT_EQ(order, (std::vector<int>{1, 5}));
    order.clear();
    DbRunSessionCacheResets(true);
    EXPECT_EQ(order, (std::vector<int>{1, 5, 6}));
    DbRegisterSessionReset(DbSessionStep::GroupInfoReset, nullptr);
    DbRegisterSessionReset(DbSessionStep::PreferenceReset, nullptr);
    DbRegisterSessionReset(DbSessionStep::LbcUsageReset, saved);
}

} // namespace
