/*
 * Formats a message into a buffer kept between calls and hands it out line by line. build puts the
 * header and the expanded text into g_string, msgtostringfc resets the cursor and returns the
 * first line, and each msgnextline call takes the next piece and tells how many characters remain.
 * msgtotextfc runs that loop itself and writes the lines to a channel. A new message replaces the
 * previous one, so its lines must be read before another is built.
 */
#include "utilities/output/message_string.h"

#include "utilities/io/text_channel.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/message/message_text.h"
#include "utilities/message/template_format.h"
#include "utilities/output/message_display.h"
#include "utilities/output/message_prompt.h"
#include "utilities/strings/padded_text.h"

#include <cctype>
#include <cstring>

namespace {

// Must match the number used by msgsubstituteproduct, which may free this buffer and allocate a
// larger one under application 19.
constexpr int32_t kHeapApplication = 19;
constexpr int32_t kHeaderSize = 100;
constexpr int32_t kFirstTextSize = 400;
constexpr int32_t kMaxChannelWidth = 200;
constexpr const char* kNoMemoryText = "Error in Error Handler";

// The text of the last message built and the read cursor into it. The
// buffer only grows; text points into it, or at kNoMemoryText.
struct StringState {
    char* buffer = nullptr;
    int32_t size = 0;
    const char* text = nullptr;
    // Null until a message has been built and again after msgresetstring; msgnextline then returns
    // 0.
    const char* cursor = nullptr;
};

StringState g_string;

bool isSpace(char c)
{
    // The cast matters: isspace is undefined for negative values, which a signed char can hold.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Makes the persistent buffer at least size bytes (its content is lost).
bool reserve(int32_t size)
{
    if (g_string.buffer && g_string.size >= size)
        return true;
    if (g_string.buffer)
        MemFree(kHeapApplication, g_string.buffer, __FILE__, __LINE__);
    g_string.buffer = static_cast<char*>(MemAlloc(kHeapApplication, static_cast<uint64_t>(size), __FILE__, __LINE__));
    // Size 0 after a failure makes the next call allocate again. text and cursor may now point at
    // freed memory; msgtostringfc sets both anew whatever build returns.
    g_string.size = g_string.buffer ? size : 0;
    return g_string.buffer != nullptr;
}

// Header and text into the persistent buffer; false without memory.
bool build(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
           const char* strings, int32_t fieldWidth)
{
    char header[kHeaderSize] = "";
    int32_t place = 0;
    // Types 1 and 2 get no header. Otherwise place leaves room for the header and a newline: with
    // 20 characters the text starts at 21.
    if (type != 1 && type != 2) {
        msggetheader(code, type, applicationBase, kHeaderSize, header);
        place = static_cast<int32_t>(std::strlen(header)) + 1;
    }
    if (!reserve(kFirstTextSize))
        return false;
    int32_t n = msgfmtstringfc(code, ints, reals, strings, fieldWidth, g_string.size - place, g_string.buffer + place);
    // Equality counts as too small because of the terminator. With place 21 and n 400 the new size
    // is 621 / 200 x 200 = 600, and the text is expanded again since reserve drops the content.
    while (place + n >= g_string.size) {
        if (!reserve(((place + n + 200) / 200) * 200))
            return false;
        n = msgfmtstringfc(code, ints, reals, strings, fieldWidth, g_string.size - place, g_string.buffer + place);
    }
    if (n <= 0 && g_string.size >= 200)
        msggetstringf(code, g_string.size - place, g_string.buffer + place);
    if (place > 0) {
        // The header goes in only after the last reserve, which would have lost it. Its terminator
        // is left out and the newline joins it to the text.
        std::memcpy(g_string.buffer, header, static_cast<size_t>(place - 1));
        g_string.buffer[place - 1] = '\n';
    }
    msgfixnull(g_string.size, g_string.buffer);
    // Without room for the product's names the text keeps the bare words.
    msgsubstituteproduct(&g_string.buffer, &g_string.size);
    return true;
}

void cutTrailingBlanks(char* output, int32_t length)
{
    for (int32_t i = length - 1; i >= 0 && (output[i] == ' ' || output[i] == '\0'); --i)
        output[i] = '\0';
}

} // namespace

int32_t msgtostringfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints,
                      const float* reals, const char* strings, int32_t fieldWidth, int32_t length, char* output)
{
    if (build(code, type, applicationBase, ints, reals, strings, fieldWidth))
        g_string.text = g_string.buffer;
    else
        g_string.text = kNoMemoryText;
    g_string.cursor = g_string.text;
    int32_t rest = msgnextline(length, output);
    if (output)
        cutTrailingBlanks(output, length);
    // The length of the text still to be read; 0 means that the first line was everything.
    return rest;
}

int32_t msgtostringc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                     int32_t count, const char* const* strings, int32_t length, char* output)
{
    char* block = nullptr;
    int32_t width = 0;
    if (!msgpackstrings(count, strings, &block, &width)) {
        if (output && length > 0)
            std::memset(output, 0, static_cast<size_t>(length));
        return 0;
    }
    int32_t rest = msgtostringfc(code, type, applicationBase, ints, reals, block, width, length, output);
    msgfreestrings(block);
    return rest;
}

int32_t msgnextline(int32_t length, char* output)
{
    if (length < 0)
        length = 0;
    if (output && length > 0)
        std::memset(output, 0, static_cast<size_t>(length));
    if (!g_string.cursor)
        return 0;
    const char* start = g_string.cursor;
    const char* newline = std::strchr(start, '\n');
    int32_t lineLength = newline ? static_cast<int32_t>(newline - start) : static_cast<int32_t>(std::strlen(start));
    int32_t piece = lineLength;
    // Breaks at the last white space within length, the character just after it included. For
    // length 20, a blank at 14 gives 14 characters; a blank at 8 or none at all gives a hard cut
    // at 20.
    if (lineLength > length) {
        int32_t at = length;
        while (at >= 0 && !isSpace(start[at]))
            --at;
        piece = at > 10 ? at : length;
    }
    // A piece of exactly length characters leaves no terminator in output. With a null output the
    // cursor still moves on.
    if (output && piece > 0)
        std::memcpy(output, start, static_cast<size_t>(piece));
    const char* p = start + piece;
    // Skips the break, the newline and any further white space, so blank lines and the indentation
    // of a following line disappear.
    while (*p != '\0' && isSpace(*p))
        ++p;
    g_string.cursor = p;
    return static_cast<int32_t>(std::strlen(p));
}

int32_t msgtotextfc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                    const char* strings, int32_t fieldWidth, int32_t width, int32_t channel)
{
    const bool star = type != 1 && type != 2;
    if (width > kMaxChannelWidth)
        width = kMaxChannelWidth;
    // The star takes one column of the width.
    int32_t usable = star ? width - 1 : width;
    if (usable < 1)
        usable = 1; // a line must take at least one character to get anywhere
    char line[kMaxChannelWidth + 2];
    char* text = star ? line + 1 : line;
    // Set before the text: without a star, text starts at line[0] and overwrites it.
    line[0] = '*';

    int32_t rest = msgtostringfc(code, type, applicationBase, ints, reals, strings, fieldWidth, usable, text);
    for (;;) {
        // A full line arrives without a terminator, so one is added before the line is trimmed and
        // written.
        text[usable] = '\0';
        cutTrailingBlanks(text, usable);
        textwriteline(channel, line);
        // Tested after writing, so even an empty message produces one line.
        if (rest <= 0)
            break;
        rest = msgnextline(usable, text);
    }
    return kAnswerShown;
}

int32_t msgtotextc(int32_t code, int32_t type, int32_t applicationBase, const int32_t* ints, const float* reals,
                   int32_t count, const char* const* strings, int32_t width, int32_t channel)
{
    char* block = nullptr;
    int32_t fieldWidth = 0;
    // Nothing is written when the strings cannot be packed, yet the answer is the same.
    if (!msgpackstrings(count, strings, &block, &fieldWidth))
        return kAnswerShown;
    msgtotextfc(code, type, applicationBase, ints, reals, block, fieldWidth, width, channel);
    msgfreestrings(block);
    return kAnswerShown;
}

void msgresetstring()
{
    if (g_string.buffer)
        MemFree(kHeapApplication, g_string.buffer, __FILE__, __LINE__);
    // Clears the pointers with the buffer, so nothing refers to freed memory and the next message
    // allocates afresh.
    g_string = StringState{};
}
