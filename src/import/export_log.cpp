#include "import/export_log.h"

#include "utilities/message/template_format.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

constexpr int32_t kLineLength = 512;

} // namespace

int32_t ImportNegativeCount(int32_t count, const char* where, const char* what, CMessage& log)
{
    log << "ERROR - " << where << " - : " << std::endl;
    log << "Count of " << what << " = " << count << " is negative; taken as 0." << std::endl;
    return 0;
}

void LogCallFailure(CMessage& log, const char* call, int32_t status)
{
    if (status != 0)
        log << " " << call << " Failed with Code \t" << status << std::endl;
}

void LogValueBeyondFloat(CMessage& log, const std::string& item, double value)
{
    char number[32];
    const int width = std::snprintf(number, sizeof number, "%.9g", value);
    char text[kLineLength];
    const int32_t length =
        msgfmtstringfc(kImportValueBeyondFloat, nullptr, nullptr, number, width, kLineLength, text);
    std::string line(text, static_cast<size_t>(std::clamp(length, 0, kLineLength)));
    line.erase(line.find_last_not_of(' ') + 1);
    // The fixed start is what the callers' failure checks look for, with
    // or without the message catalogue.
    log << "Error in creating " << item << ": " << line << std::endl;
}
