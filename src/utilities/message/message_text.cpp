/*
 * Turns error codes into text and keeps the record of the last error. msggetstringf chooses the
 * source of a text by its number: the system's errno texts for 1 to 10000, the message files for
 * the others. msggetheader builds on it, joining the type word and the application texts through a
 * template. A code's application base is the code with its last six digits cleared. The last-error
 * record is separate from this and changes only through msgsetlast.
 */
#include "utilities/message/message_text.h"

#include "utilities/message/message_files.h"
#include "utilities/message/template_format.h"
#include "utilities/strings/padded_text.h"

#include <cstdio>
#include <cstring>

namespace {

// A single record shared by all callers. The text pointer from msggetlast points into it, so what
// it shows changes with the next msgsetlast.
struct LastError {
    int32_t code = 0;
    int32_t value = 0;
    char text[256] = "";
};

LastError lastError;

constexpr int32_t kNameWidth = 40;

// Text of an application base into a 40-byte buffer, terminated.
void applicationText(int32_t base, char* buffer)
{
    // A result of 0 or less means the buffer holds an explanation instead of a name, so the next
    // choice overwrites it: the base's own text, then message 10001, then a fixed word.
    if (base == 0 || msggetstringf(base, kNameWidth, buffer) <= 0)
        if (msggetstringf(10001, kNameWidth, buffer) <= 0)
            utlCStrToFStr(kNameWidth, "Unknown", buffer);
    msgfixnull(kNameWidth, buffer);
}

int32_t typeMessage(int32_t type)
{
    switch (type) {
    case 1: return 10002;
    case 2:
    case 7: return 10003;
    // The numbers do not follow the types here: 3 gives 10005 and 4 gives 10004.
    case 3: return 10005;
    case 4: return 10004;
    case 5: return 10006;
    case 6: return 10007;
    default: return 10008;
    }
}

} // namespace

void SysErrnoText(int32_t error, int32_t length, char* buffer)
{
    if (buffer == nullptr || length < 0)
        return;
    const char* text = std::strerror(error);
    char unknown[48];
    if (text == nullptr || text[0] == '\0') {
        std::snprintf(unknown, sizeof unknown, "Unknown system errno: %d", error);
        text = unknown;
    }
    stringcopyn(buffer, text, length);
}

int32_t msggetstringf(int32_t number, int32_t length, char* buffer)
{
    if (buffer == nullptr || length < 0)
        return 0;
    if (number == -1)
        return msggetstring(10011, length, buffer);
    if (number == 0)
        return msggetstring(10013, length, buffer);
    if (number >= 1 && number <= 10000) {
        if (length == 0)
            return 0;
        char text[1024];
        // One less than the buffer length and at most 1023, so the result for an errno text is its
        // length after cutting, not the full length as for a database text.
        const int32_t n = length - 1 < static_cast<int32_t>(sizeof text) - 1 ? length - 1 : sizeof text - 1;
        SysErrnoText(number, n, text);
        utlCStrToFStr(length, text, buffer);
        return static_cast<int32_t>(std::strlen(text));
    }
    return msggetstring(number, length, buffer);
}

int32_t msggetstringf_ref(const int32_t* number, char* buffer, const int32_t* length)
{
    return msggetstringf(*number, *length, buffer);
}

int32_t msggetapplication(int32_t code)
{
    // Integer division drops the last six digits: 12000345 gives 12000000, and 345 gives 0.
    return code / 1000000 * 1000000;
}

int32_t MSG_APP_BASE(const int32_t* code)
{
    return msggetapplication(*code);
}

extern "C" int32_t MEM_CODE_CLASS(const int32_t* status)
{
    return msggetapplication(*status);
}

int32_t msggetmtype(int32_t type, int32_t length, char* buffer)
{
    if (buffer == nullptr || length <= 0)
        return 0;
    if (msggetstringf(typeMessage(type), length, buffer) <= 0)
        utlCStrToFStr(length, "Unknown Type", buffer);
    msgfixnull(length, buffer);
    return static_cast<int32_t>(std::strlen(buffer));
}

int32_t msggetheader(int32_t code, int32_t type, int32_t applicationBase, int32_t length, char* buffer)
{
    if (buffer == nullptr || length <= 0)
        return 0;
    // Three equal fields: type word, text of the shown base, text of the own base.
    char fields[3 * kNameWidth];
    // The third field is filled only when the two bases differ, and must be empty otherwise.
    std::memset(fields, 0, sizeof fields);
    msggetmtype(type, kNameWidth, fields);
    int32_t own = msggetapplication(code);
    const int32_t shown = applicationBase != 0 ? applicationBase : own;
    // A code without a base of its own takes the shown one, which selects the shorter template
    // 10009. Code 12000345 shown under 3000000 keeps both bases and uses 10010.
    if (own == 0)
        own = shown;
    applicationText(shown, fields + kNameWidth);
    if (own != shown)
        applicationText(own, fields + 2 * kNameWidth);
    const int32_t n = msgfmtstringfc(own == shown ? 10009 : 10010, nullptr, nullptr, fields, kNameWidth,
                                     length, buffer);
    if (n <= 0)
        utlCStrToFStr(length, "Unknown error from unknown application", buffer);
    msgfixnull(length, buffer);
    return static_cast<int32_t>(std::strlen(buffer));
}

int32_t msggetcstring(int32_t number, char* buffer)
{
    if (buffer == nullptr)
        return 0;
    const int32_t n = msggetstringf(number, 80, buffer);
    // buffer needs 81 bytes. n is the full text length and may exceed 80, so the terminator goes
    // to byte 80 at the latest.
    if (n > 0)
        buffer[n < 80 ? n : 80] = '\0';
    else
        msgfixnull(81, buffer); // keep the explanation, cut at its last non-blank
    return n;
}

void msgsetlast(int32_t code, int32_t value, const char* text)
{
    lastError.code = code;
    lastError.value = value;
    // The text is copied because callers may pass a local buffer, as locate in message_files.cpp
    // does.
    stringcopyn(lastError.text, text, 255);
}

void msggetlast(int32_t* code, int32_t* value, const char** text)
{
    if (code != nullptr)
        *code = lastError.code;
    if (value != nullptr)
        *value = lastError.value;
    if (text != nullptr)
        *text = lastError.text;
}
