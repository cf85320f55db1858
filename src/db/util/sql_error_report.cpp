/*
 * Formats a failed engine call into one static buffer, hands it to the message hook and keeps the
 * serious-error flag, which a negative code raises while a database is open. The flag then stays
 * set until DbClearErrorFlag.
 */
#include "db/util/sql_error_report.h"

#include <cstdio>
#include <cstring>

#include "platform/schema/db.h"
#include "utilities/output/output_hooks.h"

namespace {

struct ReportState {
  int32_t seriousError = 0;
  char buffer[520] = {};  // the last report, cut to 519 characters
};
ReportState g_report;

}  // namespace

void DbSqlErrorReport(const char* source, int32_t line, const char* text, int32_t sqlCode) {
  const char* file = source ? source : "";
  if (const char* slash = std::strrchr(file, '/')) file = slash + 1;
  // Longer text is cut to fit, and the next report overwrites the buffer.
  std::snprintf(g_report.buffer, sizeof g_report.buffer,
                "Sql error : code = %d vector = [%s]; %s. Occurred in file %s at line %d", sqlCode, "",
                text ? text : "", file, line);
  xfuncmessage(g_report.buffer);
  if (sqlCode < 0) DbSetErrorFlag();
}

void DbSetErrorFlag() {
  if (Db::m_current && Db::m_current->isOpen()) g_report.seriousError = 1;
}

int32_t DbErrorFlagIsSet() { return g_report.seriousError; }

void DbClearErrorFlag() { g_report.seriousError = 0; }
