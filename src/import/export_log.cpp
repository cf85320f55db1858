#include "import/export_log.h"

#include "import/import_db_calls.h"
#include "utilities/message/template_format.h"
#include "utilities/sys/terminate.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace {

constexpr int32_t kLineLength = 512;

// Longest part of a failure line that is kept for the caller.
constexpr size_t kMaxFailureText = 200;

struct Failures
{
    int32_t count = 0;
    std::string first;
    // 0: nothing is taken down; 1: the first failure's line; 2: the line
    // after a heading.
    int lines = 0;
} g_failures;

bool g_logWhole = true;
bool g_endedForMemory = false;

// The record store's status for memory that runs out, and the engine's,
// which some calls hand on as it is.
constexpr int32_t kStoreNoMemory = 13000211;
constexpr int32_t kEngineNoMemory = 23;

} // namespace

CMessage& ImportFailed(CMessage& log)
{
    if (g_failures.count++ == 0)
        g_failures.lines = 1;
    return log;
}

int32_t ImportFailureCount()
{
    return g_failures.count;
}

void ImportFailuresReset()
{
    g_failures = Failures{};
    g_endedForMemory = false;
}

void ImportLogWhole(bool whole)
{
    g_logWhole = whole;
}

bool ImportLogWasWhole()
{
    return g_logWhole;
}

const char* ImportFirstFailure()
{
    return g_failures.first.c_str();
}

void ImportFailureText(const char* text)
{
    if (g_failures.lines != 0 && g_failures.first.size() < kMaxFailureText)
        g_failures.first += text;
}

void ImportFailureLineEnd()
{
    if (g_failures.lines == 0)
        return;
    std::string& first = g_failures.first;
    first.erase(first.find_last_not_of(' ') + 1);
    first.erase(0, first.find_first_not_of(' '));
    first.resize(std::min(first.size(), kMaxFailureText));
    if (g_failures.lines == 1 && !first.empty() && first.back() == ':')
    {
        first += ' ';
        g_failures.lines = 2;
        return;
    }
    g_failures.lines = 0;
}

int32_t ImportNegativeCount(int32_t count, const char* where, const char* what, CMessage& log)
{
    ImportFailed(log) << "ERROR - " << where << " - : " << std::endl;
    log << "Count of " << what << " = " << count << " is negative; taken as 0." << std::endl;
    return 0;
}

void LogCallFailure(CMessage& log, const char* call, int32_t status)
{
    if (status != 0)
        ImportFailed(log) << " " << call << " Failed with Code \t" << status << std::endl;
    if (ImportStatusIsNoMemory(status))
        ImportRanOutOfMemory(log);
}

bool ImportStatusIsNoMemory(int32_t status)
{
    return status == kImportNoMemory || status == kStoreNoMemory || status == kEngineNoMemory;
}

namespace {

[[noreturn]] void EndImport(CMessage& log, const char* why)
{
    // The lines are worth a try; what they need may be what ran out.
    try
    {
        ImportFailed(log) << "ERROR - CFMFeaModel::ReadFromFeaModel() - : " << std::endl;
        log << why << ": the import ends, and nothing of it is committed." << std::endl;
    }
    catch (...)
    {
    }
    ImportDbRollBack();
    utlterminate(1);
}

} // namespace

void ImportRanOutOfMemory(CMessage& log)
{
    g_endedForMemory = true;
    EndImport(log, "Memory runs out");
}

void ImportEndsOnFault(CMessage& log, const char* what)
{
    EndImport(log, what);
}

bool ImportEndedForMemory()
{
    return g_endedForMemory;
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
    ImportFailed(log) << "Error in creating " << item << ": " << line << std::endl;
}
