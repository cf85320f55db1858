/*
 * Drives numbered text channels end to end: a record with an open stream is registered under a
 * channel number, lines or formatted text are written to that number, and the bytes in the stream
 * are compared. ChannelFile carries the registration for the tests that need a readable stream.
 * Channel 0 is written without a registration and lands on standard output. Failures come back as
 * return codes, and a failed write also leaves a last-message entry.
 */
#include "utilities/io/text_channel.h"
#include "utilities/message/message_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// A channel slot backed by an anonymous temporary file; unregistered on exit.
class ChannelFile {
public:
    explicit ChannelFile(int32_t channel) : channel_(channel)
    {
        record_.stream = std::tmpfile();
        textsetchannel(channel_, &record_);
    }
    // Unregisters first, because the channel was given the address of record_, which dies with
    // this object.
    ~ChannelFile()
    {
        textsetchannel(channel_, nullptr);
        if (record_.stream)
            std::fclose(record_.stream);
    }
    // Reads the file back from its start; the flush pushes buffered writes out before the position
    // moves.
    std::string contents()
    {
        std::fflush(record_.stream);
        std::rewind(record_.stream);
        std::string s;
        int c;
        while ((c = std::fgetc(record_.stream)) != EOF)
            s += static_cast<char>(c);
        return s;
    }
    TextChannelRecord& record() { return record_; }

private:
    int32_t channel_;
    TextChannelRecord record_;
};

TEST(TextChannels, UnknownChannelsAreRefused)
{
    EXPECT_EQ(textwriteline(31, "x"), kTextChannelBad);
    EXPECT_EQ(textwriteline(-1, "x"), kTextChannelBad);
    EXPECT_EQ(textwriteline(7, "x"), kTextChannelBad); // nothing registered
    EXPECT_EQ(textwrite(31, "x", {}, {}, {}), kTextChannelBad);
    EXPECT_EQ(textsetchannel(0, nullptr), kTextChannelBad);
    EXPECT_EQ(textsetchannel(31, nullptr), kTextChannelBad);

    ChannelFile ch(5);
    // A registered record with a wrong magic is refused like an absent one, and nothing reaches
    // its stream.
    ch.record().magic = 12345;
    EXPECT_EQ(textwriteline(5, "x"), kTextChannelBad);
    EXPECT_EQ(textwrite(5, "x", {}, {}, {}), kTextChannelBad);
    ch.record().magic = kTextChannelMagic;
    EXPECT_EQ(ch.contents(), "");
}

TEST(TextChannels, LinesGoToTheRegisteredStream)
{
    ChannelFile ch(30);
    EXPECT_EQ(textwriteline(30, "first"), 0);
    int32_t ints[] = {3, 42};
    float reals[] = {2.5f};
    const char* texts[] = {"name"};
    // Arguments are taken by type: %A% the text, %I% 3, %I5% 42 padded to width 5, %F% 2.5. %N%
    // breaks the line, and the end of the call adds a newline of its own.
    EXPECT_EQ(textwrite(30, "%A%:%I%%N%%I5%|%F%", ints, reals, texts), 0);
    EXPECT_EQ(ch.contents(), "first\nname:3\n   42|2.5\n");
}

TEST(TextChannels, LongOutputIsSplitIntoLinesOf200)
{
    ChannelFile ch(1);
    std::string text(450, 'x');
    const char* texts[] = {text.c_str()};
    // 450 characters come out as 200 + 200 + 50.
    EXPECT_EQ(textwrite(1, "%A%", {}, {}, texts), 0);
    EXPECT_EQ(ch.contents(), std::string(200, 'x') + "\n" + std::string(200, 'x') + "\n" +
                                 std::string(50, 'x') + "\n");
}

TEST(TextChannels, ChannelZeroIsStandardOutput)
{
    testing::internal::CaptureStdout();
    int32_t ints[] = {7};
    EXPECT_EQ(textwrite(0, "n=%I.4%", ints, {}, {}), 0);
    EXPECT_EQ(textwriteline(0, "done"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "n=0007\ndone\n");
}

TEST(TextChannels, FormatWithTooFewArgumentsIsReported)
{
    ChannelFile ch(2);
    int32_t ints[] = {1};
    // Two %I% directives, but one integer to fill them.
    EXPECT_EQ(textwrite(2, "%I% %I%", ints, {}, {}), 8104004);
}

TEST(TextChannels, WriteFailureIsReported)
{
    std::string path = testing::TempDir() + "f7channelXXXXXX";
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    TextChannelRecord record;
    record.stream = std::fopen(path.c_str(), "r"); // writing a read-only stream fails at once
    ASSERT_NE(record.stream, nullptr);
    ASSERT_EQ(textsetchannel(3, &record), 0);
    // Clears the last message, so the code read below must come from this write.
    msgsetlast(0, 0, nullptr);
    EXPECT_EQ(textwriteline(3, "x"), kTextChannelWriteFailed);
    int32_t code = 0, value = 0;
    const char* name = nullptr;
    msggetlast(&code, &value, &name);
    EXPECT_EQ(code, kTextChannelWriteFailed);
    EXPECT_NE(value, 0); // the system error number
    EXPECT_STREQ(name, "");
    EXPECT_EQ(textwrite(3, "y", {}, {}, {}), kTextChannelWriteFailed);
    textsetchannel(3, nullptr);
    std::fclose(record.stream);
    std::remove(path.c_str());
}

} // namespace
