#pragma once
// Log lines shared by the driver and the family exporters.

#include "db/util/float_narrowing.h"
#include "feak7/import_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The failures of the running import, counted in this process as they are
// logged: ImportFailed counts one and gives the log for its line. A caller
// learns from the count, never from the log's words, whether the import
// failed; the driver resets it as an import starts.
CMessage& ImportFailed(CMessage& log);
int32_t ImportFailureCount();
void ImportFailuresReset();
// The first failure's line (with the line after it, for a heading that ends
// in ':'), as the log's inserters hand it over.
const char* ImportFirstFailure();
void ImportFailureText(const char* text);
void ImportFailureLineEnd();

// Whether the log of the last import reached its file whole: opened, and no
// line of it lost (a full file system, a file-size limit). The import runs on
// without its log; the caller learns of it here.
void ImportLogWhole(bool whole);
bool ImportLogWasWhole();

// Memory that runs out ends the import: nothing it wrote since the last
// commit is kept, and the items after it are not tried on a database that
// lacks what came before. ImportStatusIsNoMemory tells a database call's
// status that says so; ImportRanOutOfMemory logs the end, rolls the
// database back and ends the process (exit code 1, through the host's
// termination hook, which finds ImportEndedForMemory true).
inline constexpr int32_t kImportNoMemory = 13000210;
bool ImportStatusIsNoMemory(int32_t status);
[[noreturn]] void ImportRanOutOfMemory(CMessage& log);
bool ImportEndedForMemory();
// The same end for anything else thrown out of the import (what: its text).
[[noreturn]] void ImportEndsOnFault(CMessage& log, const char* what);

// A count from the reader's model, never below 0: a negative count sizes
// nothing, and is logged as an error of the operation named by where
// ("CFMFeaModel::Export()") for the family named by what ("Nodes").
// ImportNegativeCount writes that error and gives 0.
int32_t ImportNegativeCount(int32_t count, const char* where, const char* what, CMessage& log);
inline int32_t ImportCount(int32_t count, const char* where, const char* what, CMessage& log)
{
    return count >= 0 ? count : ImportNegativeCount(count, where, what, log);
}


// The failure line of one database call: a blank, the call's name,
// " Failed with Code", a tab and the status; nothing for status 0.
void LogCallFailure(CMessage& log, const char* call, int32_t status);

// Values that the database keeps as floats: one beyond the largest float
// would be stored as infinity, so its item is refused. FitsFloat is false
// for such a value (and a NaN); LogValueBeyondFloat writes the error line
// that names the item ("node 12") and gives message 13100033.
inline constexpr int32_t kImportValueBeyondFloat = 13100033;
inline bool FitsFloat(double value)
{
    return dbFitsFloat(value);
}
void LogValueBeyondFloat(CMessage& log, const std::string& item, double value);

// Doubles of one item narrowed for the database: the first that does not
// fit is remembered.
struct FloatRangeCheck
{
    bool fits = true;
    double beyond = 0.0;

    void See(double value)
    {
        if (fits && !FitsFloat(value))
        {
            fits = false;
            beyond = value;
        }
    }
    float Narrow(double value)
    {
        See(value);
        return static_cast<float>(value);
    }
};

// A text that the reader writes into a buffer of the import's: the buffer
// has room to spare, and the text is cut to the length the import reads
// (terminator included).
template <typename Read>
std::string ReadReaderText(size_t length, Read read)
{
    std::vector<char> buffer(length + 1024, '\0');
    read(buffer.data());
    buffer[length - 1] = '\0';
    return std::string(buffer.data());
}
