/*
 * Writes log text to the file stream and passes the same pieces to ImportFailureText, with
 * manipulators reported as line ends. The inserters share one gate, m_suppress: at -1 neither
 * destination receives anything. Each returns the CMessage, so a chained insertion stays within
 * these overloads.
 */
#include "feak7/import_log.h"

#include "import/export_log.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

CMessage::CMessage() : std::ofstream(), m_suppress(0), m_debugLevel(0)
{
    getEnvDebugLevel();
}

CMessage::~CMessage() = default;

void CMessage::getEnvDebugLevel()
{
    const char* text = std::getenv("QIFRDR_DEBUG_LEVEL");
    if (!text)
    {
        m_debugLevel = 0;
        return;
    }
    // atoi's reading (leading digits, 0 when none), kept in range.
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // Where long has 64 bits, 9999999999 parses in full and is cut here to 2147483647.
    if (value > INT32_MAX)
        value = INT32_MAX;
    else if (value < INT32_MIN)
        value = INT32_MIN;
    m_debugLevel = static_cast<int32_t>(value);
}

CMessage& CMessage::operator<<(const char* text)
{
    if (m_suppress != -1 && text)
    {
        // The cast selects the standard inserter; without it this line would call this same
        // overload endlessly.
        static_cast<std::ostream&>(*this) << text;
        ImportFailureText(text);
    }
    return *this;
}

CMessage& CMessage::operator<<(int value)
{
    if (m_suppress != -1)
    {
        static_cast<std::ostream&>(*this) << value;
        ImportFailureText(std::to_string(value).c_str());
    }
    return *this;
}

CMessage& CMessage::operator<<(double value)
{
    if (m_suppress != -1)
    {
        static_cast<std::ostream&>(*this) << value;
        char text[32];
        // Six significant digits, matching the stream's default format: 0.12345678 becomes
        // 0.123457.
        std::snprintf(text, sizeof text, "%g", value);
        ImportFailureText(text);
    }
    return *this;
}

CMessage& CMessage::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    if (m_suppress != -1)
    {
        static_cast<std::ostream&>(*this) << manipulator;
        ImportFailureLineEnd();
    }
    return *this;
}

CMessage& operator<<(CMessage& log, const std::string& text)
{
    return log << text.c_str();
}
