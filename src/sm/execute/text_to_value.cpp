/*
 * Converts text into the type of a variable's holder and stores it. smexeassstring sends strings
 * to smstorestring; for the other types it blanks out list punctuation and has readValues call one
 * parser per value. A parser reports failure by returning the very pointer it was given, before
 * any skipped space, and leaves its output alone. A scalar is written only once the whole text is
 * accepted, but an array is filled in place, even when an error is then reported.
 */
#include "sm/execute/sm_valops.h"

#include "sm/misc/sm_dynstr.h"
#include "sm/misc/sm_report.h"
#include "sm/symfunc/sm_values.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

constexpr int32_t kCannotAssign = 7000006;

bool space(char c)
{
    // The cast matters: isspace is undefined for a negative char.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char* skipSpace(const char* p)
{
    while (space(*p))
        ++p;
    return p;
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigit(char c)
{
    if (digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits beyond the int32 range hold the value at the nearest limit.
int32_t held(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Ignores the case of token only, so word must be lower case: "T" and "tru" match "true", "truex"
// does not. An empty token would match, so callers rule it out first.
bool prefixOf(const char* token, size_t n, const char* word)
{
    if (n > std::strlen(word))
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(token[i])) != word[i])
            return false;
    }
    return true;
}

// Reads up to count values of the type into data (4 bytes each); the count
// read and where reading stopped.
int32_t readValues(int32_t type, const char* p, int32_t count, char* data, const char** stop)
{
    int32_t read = 0;
    for (; read < count; ++read) {
        const char* next = p;
        void* slot = data + 4 * static_cast<int64_t>(read);
        if (type == SmTypeReal) {
            float value = 0.0f;
            next = smparsereal(p, &value);
            // A failed parse stores 0.0 here, still inside the buffer because read is below count.
            std::memcpy(slot, &value, 4);
        } else {
            int32_t value = 0;
            next = type == SmTypeInteger ? smparseint(p, &value) : smparselogical(p, &value);
            if (next != p)
                std::memcpy(slot, &value, 4);
        }
        if (next == p)
            break;
        // Reading resumes exactly where the parser stopped, so "1-2" yields the integers 1 and -2.
        p = next;
    }
    *stop = p;
    return read;
}

} // namespace

bool smstorestring(SmValue* holder, const char* text, size_t n)
{
    if ((holder->flags & SmFlagVirtualString) && static_cast<size_t>(holder->stringMax) < n) {
        // Growth the storage cannot give is an error, never a cut text: the
        // variable keeps what it held.
        if (n > static_cast<size_t>(SmVirtualLengthMax)) {
            smerrorint(103, 7000126, n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n));
            // True although nothing was stored: the error is already reported, and false would
            // make smexeassstring report a second one.
            return true;
        }
        if (smvirtstr(holder, static_cast<int32_t>(n), 1) != 0) {
            if (holder->data.text)
                smerrorvoid(103, 7000065);
            return holder->data.text != nullptr;
        }
    }
    if (!holder->data.text)
        return false;
    // The terminator goes after the kept characters, so the storage needs stringMax + 1 bytes:
    // with a maximum of 5, "abcdefg" becomes "abcde" and the zero lands at index 5.
    const size_t room = holder->stringMax > 0 ? static_cast<size_t>(holder->stringMax) : 0;
    const size_t m = n < room ? n : room;
    std::memmove(holder->data.text, text, m);
    holder->data.text[m] = '\0';
    return true;
}

extern "C" {

const char* smparseint(const char* text, int32_t* out)
{
    const char* p = skipSpace(text);
    // Without a hex digit after the x, "0xg" is read as decimal 0 and stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) {
        int64_t value = 0;
        for (p += 2; hexDigit(*p) >= 0; ++p) {
            // Accumulation stops once past the int32 range, so int64 cannot overflow, yet the
            // remaining digits are still consumed. 0xFFFFFFFF reaches 4294967295 and is held at
            // 2147483647, not turned into -1.
            if (value <= std::numeric_limits<int32_t>::max())
                value = value * 16 + hexDigit(*p);
        }
        *out = held(value);
        return p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!digit(*p))
        return text;
    // The sign is applied after the digits, in 64 bits, so -2147483648 comes out exactly.
    int64_t value = 0;
    for (; digit(*p); ++p) {
        if (value <= std::numeric_limits<int32_t>::max())
            value = value * 10 + (*p - '0');
    }
    *out = held(negative ? -value : value);
    return p;
}

const char* smparselogical(const char* text, int32_t* out)
{
    const char* p = skipSpace(text);
    const char* end = p;
    // The token runs to the next white space and must match as a whole, so "1x" is refused.
    while (*end != '\0' && !space(*end))
        ++end;
    const size_t n = static_cast<size_t>(end - p);
    if (n == 0)
        return text;
    if (prefixOf(p, n, "true") || (n == 1 && *p == '1')) {
        *out = 1;
        return end;
    }
    if (prefixOf(p, n, "false") || (n == 1 && *p == '0')) {
        *out = 0;
        return end;
    }
    return text;
}

const char* smparsereal(const char* text, float* out)
{
    const char* start = skipSpace(text);
    const char* p = start;
    if (*p == '-' || *p == '+')
        ++p;
    // Counts digits on both sides of the point: "5." and ".5" pass, "." alone does not.
    int32_t digits = 0;
    for (; digit(*p); ++p)
        ++digits;
    if (*p == '.') {
        for (++p; digit(*p); ++p)
            ++digits;
    }
    if (digits == 0)
        return text;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (!digit(*p))
            return text; // an exponent marker needs digits
        while (digit(*p))
            ++p;
    }
    // strtod gets only the span scanned above; given the full text it would also take forms such
    // as hexadecimal.
    const std::string number(start, p);
    *out = static_cast<float>(std::strtod(number.c_str(), nullptr));
    return p;
}

void smexeassstring(SmValue* target, const char* text)
{
    SmValue* holder = smsymderef(target);
    if (!holder)
        return;
    const int32_t type = holder->dataType & SmTypeMask;
    if (type == SmTypeString) {
        if (!smstorestring(holder, text, std::strlen(text)))
            smerrortext(103, kCannotAssign, text);
        return;
    }
    const int32_t count = holder->bounds ? smsymarrayelems(holder) : 1;
    auto* data = static_cast<char*>(smsymdataat(holder));
    if ((type != SmTypeInteger && type != SmTypeReal && type != SmTypeLogical) || count <= 0 || !data) {
        smerrortext(103, kCannotAssign, text);
        return;
    }
    // An array may be written as [1, 2, 3].
    std::string numbers = text;
    for (char& c : numbers) {
        if (c == ',' || c == '[' || c == ']')
            c = ' ';
    }
    const char* stop = nullptr;
    if (!holder->bounds) {
        // Parsed into a local first: "5 6" leaves a 6 over, so the error is reported and the
        // variable keeps its value.
        char value[4];
        const int32_t read = readValues(type, numbers.c_str(), 1, value, &stop);
        if (read == 1 && *skipSpace(stop) == '\0')
            std::memcpy(data, value, 4);
        else
            smerrortext(103, kCannotAssign, text);
        return;
    }
    const int32_t read = readValues(type, numbers.c_str(), count, data, &stop);
    // Elements without a value become zero: "[1, 2, 3]" into four integers stores 1, 2, 3, 0.
    // Surplus values are reported below, after the array has been filled.
    std::memset(data + 4 * static_cast<int64_t>(read), 0, 4 * static_cast<size_t>(count - read));
    if (read == 0 || *skipSpace(stop) != '\0')
        smerrortext(103, kCannotAssign, text);
}

} // extern "C"
