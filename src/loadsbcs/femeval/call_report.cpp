/*
 * Passes a failed call's status and both names to UTL_REPORT_CALL_ERROR, measuring the texts
 * because that routine takes their lengths separately.
 */
#include "loadsbcs/femeval/call_report.h"

#include <cstring>

#include "utilities/output/message_display.h"

void LbcReportCall(int32_t show, const char* callee, const char* caller, int32_t status) {
  const int32_t calleeLength = static_cast<int32_t>(std::strlen(callee));
  const int32_t callerLength = static_cast<int32_t>(std::strlen(caller));
  const int32_t number = 0;
  UTL_REPORT_CALL_ERROR(&show, callee, &calleeLength, caller, &callerLength, &status, &number);
}
