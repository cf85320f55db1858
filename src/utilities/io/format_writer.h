#pragma once
#include <cstdint>
#include <span>

// The format writer behind the text channels: "%" directives with repeat
// counts, groups, widths, precisions and justification, expanded into lines of
// a fixed width that are handed to a line callback.

constexpr int32_t kIoFormatNoCallback = 8104003;   // a line overflowed and nobody takes it
constexpr int32_t kIoFormatTooFewArguments = 8104004; // the format asks for an argument not given

// Receives one finished line (not terminated); 0 goes on, anything else ends
// the writing with that status.
using IoLineCallback = int32_t (*)(int32_t length, const char* line);

// The string arguments of a format: with width above 0, `data` is a block of
// `count` fields of that width; with width 0 it is an array of `count` texts.
struct IoFormatStrings {
    const void* data = nullptr;
    int32_t count = 0;
    int32_t width = 0;
};

// Expands `format` into `line` (lineWidth characters, plus one for the
// terminator of end mode 'P'). Arguments are taken in order; a directive that
// finds its argument list used up ends the writing with
// kIoFormatTooFewArguments. End modes: 'P' terminate at the end of the text,
// 'C' the same but within the line width, 'F' blank-fill to the line width,
// anything else leaves the buffer as it is.
int32_t ioformatwrite(const char* format, std::span<const int32_t> ints, std::span<const float> reals,
                      const IoFormatStrings& strings, int32_t lineWidth, char* line,
                      IoLineCallback callback, char endMode);
