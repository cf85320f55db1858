/*
 * Turns a message code and its argument arrays into finished text. msgfmtstringfc reads the
 * template through msggetstringf, walks it once, converts each directive to a string and sends it
 * through putAligned into Output, which keeps counting after the buffer is full. That count is the
 * result, so a caller whose buffer was too small learns the size it needs and can call again. When
 * the code equals the one recorded as the last system error, the error's text and the recorded
 * name follow the expanded template.
 */
#include "utilities/message/template_format.h"

#include "utilities/memory/tracked_alloc.h"
#include "utilities/message/message_text.h"
#include "utilities/strings/padded_text.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kMessageApplication = 19;

// Collects the expanded text; characters beyond the output length are
// counted but not stored.
struct Output {
    char* buffer;
    int32_t length;
    int32_t count = 0;

    void put(char c)
    {
        if (count < length)
            buffer[count] = c;
        ++count;
    }
    void put(const char* text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            put(text[i]);
    }
    void put(const std::string& text) { put(text.data(), text.size()); }
};

void putAligned(Output& out, const std::string& text, int32_t width)
{
    // Text wider than its field is not cut; "42" in width 5 gets three blanks in front.
    for (int32_t i = static_cast<int32_t>(text.size()); i < width; ++i)
        out.put(' ');
    out.put(text);
}

// A width applies to the doubled text: a\b takes four characters of its field.
std::string doubledBackslashes(const char* text, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += text[i];
        if (text[i] == '\\')
            s += '\\';
    }
    return s;
}

// Trailing zeros removed when no precision was given, from the end of the
// mantissa; the decimal point stays ("100." for 100).
std::string trimmedReal(const std::string& text)
{
    const size_t exponent = text.find('E');
    const size_t mantissaEnd = exponent == std::string::npos ? text.size() : exponent;
    const size_t point = text.find('.');
    if (point == std::string::npos || point >= mantissaEnd)
        return text;
    size_t end = mantissaEnd;
    // Stops right after the point: "1.500000" gives "1.5" and "1.250000E+03" gives "1.25E+03".
    while (end > point + 1 && text[end - 1] == '0')
        --end;
    return text.substr(0, end) + text.substr(mantissaEnd);
}

std::string realText(char letter, double value, int32_t precision)
{
    const char format[] = {'%', '.', '*', letter == 'F' ? 'f' : letter, '\0'};
    // Room for the longest float printed with F: a sign, 39 digits, the point and the capped 300
    // decimals.
    char text[400];
    std::snprintf(text, sizeof text, format, precision < 0 ? 6 : (precision > 300 ? 300 : precision), value);
    return precision < 0 ? trimmedReal(text) : std::string(text);
}

std::string variableText(const int32_t* slots)
{
    // The pointer's bytes lie across the integer slots, two of them for a 64-bit pointer; they are
    // copied out because the array need not be aligned for a pointer.
    void* variable = nullptr;
    std::memcpy(&variable, slots, sizeof variable);
    int32_t length = 0, count = 0;
    char* data = nullptr;
    smsymbstrarray(variable, 0, &length, &count, &data);
    if (data == nullptr || length <= 0)
        return {};
    // The length is bounded because a text that fills its maximum length may have no terminator.
    return doubledBackslashes(data, strnlen(data, static_cast<size_t>(length)));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int32_t readNumber(const char* text, size_t& i)
{
    int64_t n = 0;
    while (isDigit(text[i])) {
        // Further digits are consumed but ignored, so the value stays below 1000000 and i still
        // ends on the character after the number; no digits give 0.
        if (n < 100000)
            n = n * 10 + (text[i] - '0');
        ++i;
    }
    return static_cast<int32_t>(n);
}

// The recorded name put into the first "%s" of a format from the message
// file; the format is never handed to printf.
std::string fillName(const char* format, const char* name)
{
    std::string s;
    bool used = false;
    for (size_t i = 0; format[i] != '\0'; ++i) {
        if (format[i] == '%' && format[i + 1] == '%') {
            s += '%';
            ++i;
        } else if (format[i] == '%' && format[i + 1] == 's' && !used) {
            s += name;
            used = true;
            ++i;
        } else {
            s += format[i];
        }
    }
    return s;
}

} // namespace

int32_t msgfmtstringfc(int32_t code, const int32_t* integers, const float* reals, const char* strings,
                       int32_t fieldWidth, int32_t length, char* output)
{
    if (length < 0)
        length = 0;
    int32_t size = 400;
    auto* tpl = static_cast<char*>(MemAlloc(kMessageApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
    if (tpl == nullptr)
        return 0;
    int32_t needed = msggetstringf(code, size, tpl);
    // Grow until the text and its terminator fit, so no character is lost.
    while (needed >= size) {
        MemFree(kMessageApplication, tpl, __FILE__, __LINE__);
        // Rounds needed + 1 up to a multiple of 200: 400 gives 600, and 599 also gives 600, which
        // still holds the terminator.
        size = (needed + 1 + 199) / 200 * 200;
        tpl = static_cast<char*>(MemAlloc(kMessageApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
        if (tpl == nullptr)
            return 0;
        needed = msggetstringf(code, size, tpl);
    }
    // The scan below runs until a null character, so the template must be terminated before it
    // starts.
    msgfixnull(size, tpl);

    Output out{output, length};
    // The arrays carry no lengths, so the caller must supply as many values as the directives
    // consume. %I% and %V% draw from the same integer cursor.
    int32_t nextInteger = 0, nextReal = 0, nextString = 0;
    bool directives = true;
    for (size_t i = 0; tpl[i] != '\0'; ++i) {
        if (tpl[i] != '%' || !directives) {
            out.put(tpl[i]);
            continue;
        }
        if (tpl[i + 1] == '%') {
            out.put('%');
            ++i;
            continue;
        }
        // i stays on the opening percent sign until the directive proves complete; j looks ahead.
        size_t j = i + 1;
        const char letter = tpl[j] != '\0' ? tpl[j++] : '\0';
        const int32_t width = readNumber(tpl, j);
        int32_t precision = -1;
        if (tpl[j] == '.') {
            ++j;
            precision = readNumber(tpl, j);
        }
        // strchr also matches the terminator of its list, so a null letter at the end of the
        // template has to be excluded.
        const bool known = std::strchr("IFEGAV", letter) != nullptr && letter != '\0';
        if (!known || tpl[j] != '%') {
            // Malformed: the rest of the template is plain text.
            out.put("????", 4);
            directives = false;
            continue;
        }
        // Now on the closing percent sign; the loop's increment steps over it.
        i = j;
        std::string text;
        switch (letter) {
        case 'I':
            if (integers == nullptr)
                text = "NO_DATA";
            else
                text = std::to_string(integers[nextInteger++]);
            break;
        case 'V':
            if (integers == nullptr) {
                text = "NO_DATA";
            } else {
                text = variableText(integers + nextInteger);
                // One variable uses up two integer slots, so an %I% after a leading %V% reads
                // integers[2].
                nextInteger += 2;
                // An empty variable prints nothing, not even the blanks of its width.
                if (text.empty())
                    continue;
            }
            break;
        case 'A':
            if (strings == nullptr) {
                text = "NO_DATA";
            } else {
                // Fields lie end to end: with fieldWidth 8 the third one starts at offset 16.
                const char* field = strings + static_cast<int64_t>(nextString++) * (fieldWidth > 0 ? fieldWidth : 0);
                size_t n = fieldWidth > 0 ? strnlen(field, static_cast<size_t>(fieldWidth)) : 0;
                while (n > 0 && field[n - 1] == ' ')
                    --n;
                text = doubledBackslashes(field, n);
            }
            break;
        default:
            if (reals == nullptr)
                text = "NO_DATA";
            else
                text = realText(letter, reals[nextReal++], precision);
            break;
        }
        putAligned(out, text, width);
    }

    int32_t lastCode = 0, lastValue = 0;
    const char* lastText = nullptr;
    msggetlast(&lastCode, &lastValue, &lastText);
    if (code == lastCode) {
        if (lastValue != 0) {
            char text[355];
            SysErrnoText(lastValue, 354, text);
            out.put('\n');
            out.put(text, std::strlen(text));
        }
        if (lastText != nullptr && lastText[0] != '\0') {
            char format[100];
            msggetstringf(10015, sizeof format, format);
            msgfixnull(sizeof format, format);
            out.put(fillName(format, lastText));
        }
    }
    // No terminator is written; a result above length tells the caller that the text was cut.
    for (int32_t k = out.count; k < length; ++k)
        output[k] = ' ';
    MemFree(kMessageApplication, tpl, __FILE__, __LINE__);
    return out.count;
}
