// The results modules' parts of the session's open, commit, undo and close.
#include "db/results/direct_access_tables.h"
#include "db/results/results_summary.h"
#include "db/util/session_reset.h"

namespace {

const bool g_registered = [] {
  DbRegisterSessionReset(DbSessionStep::SumResInfoReset, [] { DbSumResInfoCreate(0, 0, 0); });
  DbRegisterSessionReset(DbSessionStep::ResultsBulkFlush, [] { DbResultsBulkFlushAll(); });
  DbRegisterSessionReset(DbSessionStep::DirectAccessFree, DaFreeAllTables);
  // The tables start empty with the database.
  DbRegisterSessionReset(DbSessionStep::DirectAccessRegistryClear, [] { DaAllTables() = DaTables{}; });
  return true;
}();

}  // namespace
