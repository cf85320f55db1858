/*
 * Small helpers for case, justification, number reading and keyword matching. Those that take a
 * length by pointer work on that many characters and do not stop at a NUL, so they suit
 * blank-padded buffers; the others expect terminated strings.
 */
#include "utilities/strings/text_utils.h"

#include <cstring>

void STR_UPPER(char* buffer, const int32_t* length)
{
    // Only the letters a to z change; accented and other bytes stay as they are, whatever the
    // locale.
    for (int32_t i = 0; i < *length; ++i)
        if (buffer[i] >= 'a' && buffer[i] <= 'z')
            buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
}

int32_t STR_LOWER(char* buffer, const int32_t* length)
{
    for (int32_t i = 0; i < *length; ++i)
        if (buffer[i] >= 'A' && buffer[i] <= 'Z')
            buffer[i] = static_cast<char>(buffer[i] - 'A' + 'a');
    return *length;
}

int32_t STR_LEFT_JUSTIFY(char* buffer, const int32_t* length)
{
    const int32_t n = *length;
    int32_t first = 0;
    while (first < n && buffer[first] == ' ')
        ++first;
    // An all-blank buffer is already in its final form, so it is left alone.
    if (first == n)
        return 0;
    if (first > 0) {
        // The ranges overlap, hence memmove. Two blanks, "ab" and one blank (length 5) become "ab"
        // and three blanks, and the result is 2.
        std::memmove(buffer, buffer + first, static_cast<size_t>(n - first));
        std::memset(buffer + n - first, ' ', static_cast<size_t>(first));
    }
    int32_t last = n - first;
    while (last > 0 && buffer[last - 1] == ' ')
        --last;
    return last;
}

int32_t STR_LENGTH(const char* text)
{
    return text == nullptr ? 0 : static_cast<int32_t>(std::strlen(text));
}

// Status is 0 for a clean read, 1 when a character was not usable and 2 when the number is too
// large.
int32_t STR_TO_INT(const char* text, const int32_t* length, int32_t* status)
{
    *status = 0;
    int32_t end = *length;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    bool negative = false;
    int64_t value = 0;
    // Reading goes on past blanks and unusable characters: "1 2" gives 12, "1a2" gives 12 with
    // status 1, and a minus sign counts wherever it stands.
    for (int32_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == ' ')
            continue;
        if (c == '-') {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Tested after each digit, so the 64-bit value cannot overflow. The limit applies
            // before the sign, so "-2147483648" also gives status 2.
            if (value > 2147483647) {
                *status = 2;
                return 0;
            }
        } else {
            *status = 1;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// Tells whether word is a beginning of keyword with at least n characters, ignoring case: for
// "ELEMENT" and n = 3, "elem" matches and "el" does not.
int32_t stringabbrev(const char* word, const char* keyword, int32_t n)
{
    if (word == nullptr || keyword == nullptr)
        return 0;
    const size_t w = std::strlen(word);
    // Refusing a word longer than the keyword also keeps keyword[i] in bounds below.
    if (static_cast<int64_t>(w) < n || w > std::strlen(keyword))
        return 0;
    for (size_t i = 0; i < w; ++i) {
        char a = word[i], b = keyword[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b)
            return 0;
    }
    return 1;
}
