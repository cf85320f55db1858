#pragma once
// The import log: a plain-text output file stream. Every line the import
// writes ends with endl (newline and flush), so the file is complete up to
// its last line even when an import step ends the process.

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

class CMessage : public std::ofstream
{
public:
    // The stream starts unopened; the caller opens it with open().
    CMessage();
    ~CMessage() override;

    // m_debugLevel = QIFRDR_DEBUG_LEVEL read as atoi reads it, 0 when unset.
    void getEnvDebugLevel();

    // While m_suppress is -1 every inserter writes nothing.
    CMessage& operator<<(const char* text);
    CMessage& operator<<(int value);
    CMessage& operator<<(double value);
    CMessage& operator<<(std::ostream& (*manipulator)(std::ostream&));

    int32_t m_suppress;
    int32_t m_debugLevel;
};

// A text of the library's own (a name, a formatted line) written as a C
// text is, so that a chain of inserts stays on the log.
CMessage& operator<<(CMessage& log, const std::string& text);
