/*
 * Converts between blank-padded fixed-length text and terminated text, working directly on the
 * caller's buffers. The routines differ in whether they leave a terminator, so the buffer size
 * each one needs differs too.
 */
#include "utilities/strings/padded_text.h"

#include <cstring>

namespace {
bool isBlankOrNul(char c) { return c == ' ' || c == '\0'; }
}

void msgfixnull(int32_t length, char* buffer)
{
    if (length <= 0 || buffer == nullptr)
        return;
    int32_t end = length - 1;
    // The last byte is not examined, as it is given up for the terminator: "abcdef" with length 6
    // becomes "abcde", and an all-blank buffer becomes empty.
    while (end > 0 && isBlankOrNul(buffer[end - 1]))
        --end;
    buffer[end] = '\0';
}

void stringblankpad(char* buffer, int32_t length)
{
    if (buffer == nullptr)
        return;
    int32_t i = 0;
    // A buffer without a NUL in its first length bytes is left unchanged.
    while (i < length && buffer[i] != '\0')
        ++i;
    for (; i < length; ++i)
        buffer[i] = ' ';
}

// "ab" and two blanks with length 4 give 1. A buffer whose last character is not blank gets no
// terminator. Null also gives -1.
int32_t stringtrimblanks(char* buffer, int32_t length)
{
    if (buffer == nullptr)
        return -1;
    int32_t i = length - 1;
    while (i >= 0 && isBlankOrNul(buffer[i])) {
        buffer[i] = '\0';
        --i;
    }
    return i;
}

void stringcopyn(char* destination, const char* source, int32_t n)
{
    if (destination == nullptr)
        return;
    int32_t i = 0;
    if (source != nullptr)
        for (; i < n && source[i] != '\0'; ++i)
            destination[i] = source[i];
    destination[i] = '\0';
}

void utlCStrToFStr(int32_t length, const char* source, char* buffer)
{
    if (buffer == nullptr)
        return;
    if (source == nullptr)
        source = "";
    // No bound applies in this case: buffer must hold the whole source and its terminator.
    if (length <= 0) {
        std::strcpy(buffer, source);
        return;
    }
    int32_t i = 0;
    for (; i < length && source[i] != '\0'; ++i)
        buffer[i] = source[i];
    for (; i < length; ++i)
        buffer[i] = ' ';
}

void utlFStrToCStr(int32_t lengthA, int32_t lengthB, const char* source, char* target)
{
    if (target == nullptr)
        return;
    // Target needs n + 1 bytes. With lengths 8 and 5, "ab cd" padded to 8 gives "ab cd"; the inner
    // blank stays because only the end is trimmed.
    int32_t n = lengthA < lengthB ? lengthA : lengthB;
    int32_t i = 0;
    if (source != nullptr)
        for (; i < n && source[i] != '\0'; ++i)
            target[i] = source[i];
    while (i > 0 && target[i - 1] == ' ')
        --i;
    target[i] = '\0';
}

void UtilStrStripTrailing(char* text, char c)
{
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    // Stripping '0' from "1.500" leaves "1.5"; a text made up of c alone becomes empty.
    while (n > 0 && text[n - 1] == c)
        text[--n] = '\0';
}
