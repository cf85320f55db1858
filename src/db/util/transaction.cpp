#include "db/util/transaction.h"

#include <cstdlib>

#include "db/util/access_frame.h"
#include "db/util/database_session.h"
#include "db/util/maintenance.h"
#include "db/util/persistent_segment.h"
#include "db/util/session_reset.h"
#include "db/util/store_status.h"
#include "db/util/sql_error_report.h"
#include "pgm/kernel_session.h"
#include "platform/schema/db.h"
#include "platform/schema/tables.h"
#include "utilities/output/output_hooks.h"

namespace {

constexpr const char* kSource = "db/util/undo";
constexpr int32_t kCommitLine = 185;
constexpr int32_t kRollbackLine = 262;

DbTransactionState g_txn;

// What the engine makes of these is its own matter; it keeps its file
// locking whatever they say.
void setLockingEnvironment(const char* value)
{
    ::setenv("KDF_LOCKING_DISABLED", value, 1);
    ::setenv("KDF_SUPPRESS_LOCK_DISABLED_MSG", value, 1);
}

KdbResult guarded(KdbResult (Database::*call)(), Database& db)
{
    try {
        return (db.*call)();
    } catch (const KdbException& e) {
        return e.result().value() != 0 ? e.result() : KdbResult(KdbResult::EngineError);
    }
}

// Whether any page of the record store was ever committed.
bool storeWasCommitted(Database& db)
{
    int32_t count = 0;
    try {
        return PersistentMemory::entity == nullptr || db.getCount(*PersistentMemory::entity, &count) != KdbResult::Success ||
               count > 0;
    } catch (const KdbException&) {
        return true;
    }
}

} // namespace

DbTransactionState& dbTransactionState()
{
    return g_txn;
}

void dbSeriousErrorLines()
{
    xfuncmessage("==> A serious error occurred during database access in the prior operation.");
    xfuncmessage("    The prior operation is being undone.");
    xfuncmessage("    Any data created during that operation will be lost.");
}

int32_t DbCommit()
{
    if (DbErrorFlagIsSet()) {
        dbSeriousErrorLines();
        if (DbUndoLastOperation() == kRollbackFailed) {
            // The flag stays raised, so the failed work is never committed.
            return kRollbackFailed;
        }
        DbClearErrorFlag();
        return 0;
    }
    if (g_txn.transactionOpen != 0 && DbIsOpen()) {
        EdsPsStoreXmtFiles();
        EdsPsMarkCommit();
        DbRunSessionStep(DbSessionStep::NodeElementLinksFree);
        DbRunSessionStep(DbSessionStep::ResultsBulkFlush);
        DbRollOutRootInfo();
        if (const int32_t st = dbStoreReleasePages(); st != 0) {
            return st;
        }
        const KdbResult r = guarded(&Database::commit, *DbSessionDatabase());
        g_txn.transactionOpen = 0;
        if (r != KdbResult::Success) {
            DbLastSqlCode = r.SQLCode();
            DbSqlErrorReport(kSource, kCommitLine, "Error during commit transaction", DbLastSqlCode);
            return DbLastSqlCode < 0 ? kDbCommitFailedNegative : kDbCommitFailed;
        }
    }
    if (g_txn.nestedCommit == 0) {
        setLockingEnvironment("y");
    }
    return 0;
}

int32_t DbCheckpoint()
{
    if (g_txn.transactionOpen == 0) {
        return 0;
    }
    g_txn.nestedCommit = 1;
    if (const int32_t r = DbCommit(); r != 0) {
        // Left set, the flag would keep every later commit from the environment.
        g_txn.nestedCommit = 0;
        return r;
    }
    dbStoreAdvanceMark();
    g_txn.transactionOpen = 1;
    if (g_txn.nestedCommit == 0) {
        setLockingEnvironment("n");
    }
    g_txn.nestedCommit = 0;
    return 0;
}

int32_t DbUndoLastOperation()
{
    DbClearErrorFlag();
    DbRunSessionStep(DbSessionStep::NodeElementLinksFree);
    DbRunSessionStep(DbSessionStep::EmbeddedAssocDrop);
    EdsPsCleanXmtFiles();
    EdsPsSessionReset();
    if (EdsPsMarkExists() != 0) {
        EdsPsMarkUndo();
    }
    Db* db = DbSessionDatabase();
    if (db == nullptr || !db->isOpen()) {
        DbRunSessionCacheResets(false);
        return 0;
    }
    if (const int32_t st = dbStoreUnlockForUndo(); st != 0) {
        return st;
    }
    const KdbResult rolledBack = guarded(&Database::rollback, *db);
    dbStoreAdvanceMark();
    g_txn.transactionOpen = 1;
    g_txn.nestedCommit = 0;
    if (rolledBack != KdbResult::Success) {
        // The engine still holds the failed work: say so, and keep the flag
        // raised so that it is never committed.
        DbLastSqlCode = rolledBack.SQLCode();
        DbSqlErrorReport(kSource, kRollbackLine, "Error during rollback transaction", DbLastSqlCode);
        DbSetErrorFlag();
        return kRollbackFailed;
    }
    int32_t st = dbRootInfoReadBack();
    if (st == kDbRootRowMissing && !storeWasCommitted(*db)) {
        // The last commit held an empty store: back to that, rather than
        // keeping segments whose pages the rollback took away.
        st = dbMemoryDbInit();
    }
    if (st != 0) {
        return st;
    }
    DbRunSessionCacheResets(false);
    DbResultIndexReset();
    return 0;
}

int32_t DbNextErrorCode()
{
    if (g_txn.errorCodeCalled == 0) {
        g_txn.errorCodeCalled = 1;
        return 13000082;
    }
    return 13000081;
}
