/*
 * Hands failures of the Load/BC routines to the message utilities, filling in the arguments that
 * stay the same from call to call.
 */
#include "femeval/lbc_reports.h"

#include <cstring>

#include "utilities/output/message_display.h"

namespace {
constexpr int32_t kLbcBase = 26000000;
constexpr int32_t kNoWorkArray = 26006004;
} // namespace

void lbcReportCall(const char* callee, const char* caller, int32_t status)
{
    const int32_t show = 1, none = 0;
    // The lengths travel beside the text, and strlen needs both names non-null and terminated.
    const auto calleeLength = static_cast<int32_t>(std::strlen(callee));
    const auto callerLength = static_cast<int32_t>(std::strlen(caller));
    UTL_REPORT_CALL_ERROR(&show, callee, &calleeLength, caller, &callerLength, &status, &none);
}

void lbcReportNoWorkArray()
{
    msgtoformc(kNoWorkArray, 4, kLbcBase, nullptr, nullptr, 0, nullptr);
}
