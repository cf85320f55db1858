/*
 * Turns the SQL code a block ended with into the status its function returns, reporting errors and
 * warnings on the way. It also picks new identifiers by reading the largest key in use.
 */
#include "db/util/access_frame.h"

#include "db/util/sql_error_report.h"
#include "platform/kdb/database.h"
#include "platform/schema/db.h"

int32_t DbLastSqlCode = 0;

namespace {

// The table classes are bound before the first function uses them.
DbSchemaGuard g_schemaGuard;

int32_t reportError(int32_t sqlCode, const DbBlockTexts& texts) {
  DbSqlErrorReport(texts.source, texts.line, texts.abortText, sqlCode);
  DbSetErrorFlag();
  return kDbStatusEngineError;
}

}  // namespace

int32_t DbMapSqlCode(int32_t sqlCode, const DbBlockTexts& texts) {
  if (sqlCode < 0) return sqlCode == -803 ? kDbStatusDuplicateKey : reportError(sqlCode, texts);
  // Must precede the next test, which would otherwise return the marker -1 itself as a status.
  if (sqlCode == 100 && texts.notFound == kDbNoRowIsError) return reportError(sqlCode, texts);
  if (sqlCode == 100 && texts.notFound != kDbNoRowIsWarning) return texts.notFound;
  if (sqlCode > 0 && texts.alertText) DbSqlErrorReport(texts.source, texts.line, texts.alertText, sqlCode);
  return 0;
}

int32_t DbNextFreeId(const KdbKey& key) {
  if (!Db::m_current) return 1;
  KeyStructure k(key);
  int64_t largest = 0;
  // A failed lookup or read falls back to 1; a largest value of 41 gives 42.
  if (Db::m_current->lookupMax(&k, 0, nullptr) != KdbResult::Success || k.getInt(0, &largest) != KdbResult::Success)
    return 1;
  return static_cast<int32_t>(largest + 1);
}
