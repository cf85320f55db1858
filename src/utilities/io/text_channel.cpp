/*
 * Sends lines of text to numbered channels through C stdio streams. Both writers first turn the
 * channel number into a stream, giving back kTextChannelBad when there is none, and their finished
 * lines end in writeLine. Formatted output goes through the format writer, whose line callback
 * takes no stream argument, so the stream in use is kept in the file-wide channel state.
 */
#include "utilities/io/text_channel.h"

#include "utilities/io/format_writer.h"
#include "utilities/message/message_text.h"

#include <cerrno>
#include <cstring>

namespace {

struct ChannelState {
    TextChannelRecord* slots[kTextChannelCount + 1] = {};
    std::FILE* target = nullptr; // stream of the running textwrite
};

ChannelState g_channels;

std::FILE* channelStream(int32_t channel)
{
    if (channel == 0)
        return stdout;
    if (channel < 1 || channel > kTextChannelCount)
        return nullptr;
    // A registered record with a null stream also ends as a bad channel, because the callers test
    // the stream.
    const TextChannelRecord* r = g_channels.slots[channel];
    if (!r || r->magic != kTextChannelMagic)
        return nullptr;
    return r->stream;
}

int32_t writeFailed(int error)
{
    msgsetlast(kTextChannelWriteFailed, error, nullptr);
    return kTextChannelWriteFailed;
}

int32_t writeLine(std::FILE* f, const char* text, size_t length)
{
    // Cleared first so that the number reported on failure does not stem from an earlier call.
    errno = 0;
    if (std::fwrite(text, 1, length, f) != length || std::fputc('\n', f) == EOF)
        return writeFailed(errno);
    return 0;
}

int32_t writeTargetLine(int32_t length, const char* line)
{
    return writeLine(g_channels.target, line, static_cast<size_t>(length));
}

} // namespace

int32_t textsetchannel(int32_t channel, TextChannelRecord* record)
{
    if (channel < 1 || channel > kTextChannelCount)
        return kTextChannelBad;
    g_channels.slots[channel] = record;
    return 0;
}

int32_t textwriteline(int32_t channel, const char* text)
{
    std::FILE* f = channelStream(channel);
    if (!f)
        return kTextChannelBad;
    if (!text)
        text = "";
    return writeLine(f, text, std::strlen(text));
}

int32_t textwrite(int32_t channel, const char* format, std::span<const int32_t> ints,
                  std::span<const float> reals, std::span<const char* const> strings)
{
    std::FILE* f = channelStream(channel);
    if (!f)
        return kTextChannelBad;
    // Has to be set before the format writer runs, since writeTargetLine reads it for each line.
    g_channels.target = f;
    char line[kTextLineWidth];
    IoFormatStrings texts{strings.data(), static_cast<int32_t>(strings.size()), 0};
    return ioformatwrite(format, ints, reals, texts, kTextLineWidth, line, writeTargetLine, 'X');
}
