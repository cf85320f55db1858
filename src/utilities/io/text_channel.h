#pragma once
#include <cstdint>
#include <cstdio>
#include <span>

// Text channels: 0 is standard output, 1 to 30 name channel records that the
// command language opens and registers here.

constexpr int32_t kTextChannelMagic = 999101;
constexpr int32_t kTextChannelCount = 30;
constexpr int32_t kTextChannelBad = 8105002;
constexpr int32_t kTextChannelWriteFailed = 8105007;
constexpr int32_t kTextLineWidth = 200;

struct TextChannelRecord {
    int32_t magic = kTextChannelMagic;
    std::FILE* stream = nullptr;
};

// Puts a record (or null, to close the slot) into slot 1 to 30; the caller
// keeps the record alive while it is registered. 0, or kTextChannelBad for a
// channel outside 1 to 30.
int32_t textsetchannel(int32_t channel, TextChannelRecord* record);

// The text and a newline. 0, kTextChannelBad, or kTextChannelWriteFailed
// (recorded as the last error with the system error number).
int32_t textwriteline(int32_t channel, const char* text);

// The format expanded in lines of 200 characters, each written with a
// newline; the texts feed the A directives. 0, kTextChannelBad,
// kTextChannelWriteFailed or a status of the format writer.
int32_t textwrite(int32_t channel, const char* format, std::span<const int32_t> ints,
                  std::span<const float> reals, std::span<const char* const> strings);
