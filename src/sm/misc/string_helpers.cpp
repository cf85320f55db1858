/*
 * Compares and converts text without regard to case, and splits text into numbered tokens. The
 * comparisons and conversions keep no state, while stringtok remembers its text and the last token
 * found in the interpreter state, so a caller can walk through a text by passing null after the
 * first call. Characters pass through unsigned char before the C case functions, which are
 * undefined for other negative values.
 */
#include "sm/misc/sm_report.h"

#include "sm/sm_state.h"

#include <cctype>
#include <cstring>

namespace {

int lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

int toLower(int c)
{
    return std::tolower(c);
}

int toUpper(int c)
{
    return std::toupper(c);
}

// A negative n copies up to and including the terminator. With a count, copying stops at n
// characters or at the terminator, whichever comes first: "ABCDE" with n 3 and terminate false
// writes three characters and no terminator.
void copyConverted(char* out, const char* in, int32_t n, int (*convert)(int), bool terminate)
{
    int32_t i = 0;
    for (; n < 0 || i < n; ++i) {
        out[i] = static_cast<char>(convert(static_cast<unsigned char>(in[i])));
        if (in[i] == '\0')
            return;
    }
    if (terminate)
        out[i] = '\0';
}

// Where the token after the delimiter at p begins, or null at the end.
const char* nextToken(const char* p, char delimiter, bool collapse)
{
    while (*p != '\0' && *p != delimiter)
        ++p;
    if (*p == '\0')
        return nullptr;
    ++p;
    // Collapsing treats a run of delimiters as one and gives no token after a trailing run:
    // "a,,b," has two tokens collapsed, but four otherwise, the second and last being empty.
    if (collapse) {
        while (*p == delimiter)
            ++p;
        if (*p == '\0')
            return nullptr;
    }
    return p;
}

} // namespace

extern "C" {

int32_t stringcmpnocase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const int d = lower(*a) - lower(*b);
        if (d != 0 || *a == '\0')
            return d;
    }
}

int32_t stringncmpnocase(const char* a, const char* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const int d = lower(a[i]) - lower(b[i]);
        if (d != 0 || a[i] == '\0')
            return d;
    }
    return 0;
}

void stringlower(char* out, const char* in)
{
    copyConverted(out, in, -1, toLower, true);
}

void stringnlower(char* out, const char* in, int32_t n)
{
    copyConverted(out, in, n, toLower, false);
}

void stringupper(char* out, const char* in)
{
    copyConverted(out, in, -1, toUpper, true);
}

void stringnupper(char* out, const char* in, int32_t n)
{
    copyConverted(out, in, n, toUpper, false);
}

int32_t stringtok(const char* text, char delimiter, int32_t index, int32_t collapse, int32_t size, char* out)
{
    SmTokenizerState& t = smstate().tokenizer;
    if (size > 0)
        out[0] = '\0';
    const char* p;
    int32_t number = 0;
    if (text) {
        // Only the pointer is kept, so the text must stay alive and unchanged for as long as calls
        // with null text follow.
        t.text = text;
        t.lastStart = nullptr;
        t.lastNumber = 0;
        p = text;
    } else if (!t.text) {
        // Resumes at the last token found when index is not before it; an earlier index starts
        // again from the beginning of the text.
        return 0;
    } else if (t.lastStart && index >= t.lastNumber) {
        p = t.lastStart;
        number = t.lastNumber;
    } else {
        p = t.text;
    }
    if (number == 0 && p == t.text && collapse) {
        while (*p == delimiter)
            ++p;
    }
    if (*p == '\0' && number == 0)
        return 0;
    while (number < index) {
        p = nextToken(p, delimiter, collapse != 0);
        if (!p)
            return 0;
        ++number;
    }
    // Saved before blanks are trimmed and the copy is cut to size, so neither affects where the
    // next call resumes.
    t.lastStart = p;
    t.lastNumber = number;

    const char* end = p;
    while (*end != '\0' && *end != delimiter)
        ++end;
    if (delimiter != ' ') {
        while (p < end && *p == ' ')
            ++p;
        while (end > p && end[-1] == ' ')
            --end;
    }
    if (size > 0) {
        size_t n = static_cast<size_t>(end - p);
        if (n > static_cast<size_t>(size - 1))
            n = static_cast<size_t>(size - 1);
        std::memcpy(out, p, n);
        out[n] = '\0';
    }
    return 1;
}

} // extern "C"

std::string smuppercase(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
