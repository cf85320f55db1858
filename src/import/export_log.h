#pragma once
// Log lines shared by the driver and the family exporters.

#include "feak7/import_log.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A count from the reader's model, never below 0: a negative count sizes
// nothing, and is logged as an error of the operation named by where
// ("CFMFeaModel::Export()") for the family named by what ("Nodes").
int32_t ImportCount(int32_t count, const char* where, const char* what, CMessage& log);


// The failure line of one database call: a blank, the call's name,
// " Failed with Code", a tab and the status; nothing for status 0.
void LogCallFailure(CMessage& log, const char* call, int32_t status);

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
