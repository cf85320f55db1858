/*
 * Checks messages that are built in a kept buffer and handed out line by line. msgtostringc builds
 * the message and gives its first line, msgnextline gives the following ones, and both return how
 * many characters are left. msgtotextc runs through all the lines and writes them to a text
 * channel. As the buffer lasts between calls, the fixture resets it around each test.
 */
#include "message_fixture.h"

#include "utilities/io/text_channel.h"
#include "utilities/output/message_string.h"
#include "utilities/product/product_identity.h"
#include "utilities/product/product_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

const std::map<int32_t, std::string> kTexts = {
    {10004, "Error"},
    {10009, "%A% from %A%"},
    {13000000, "Database"},
    {13000004, "Duplicate key %I% in %A%"},
    {13000030, "aaaaa bbbbb ccccc ddddd eeeee"},
    {13000031, "abcdefghijklmnopqrstuvwxyzABCD"},
    {13000032, "first line\n\n  second   line  "},
    {13000033, "abc defghijklmnopqrstuvwxyz"},
    {13000034, "Runs in PRODUCT_NAME."},
};

class MessageStringTest : public MessageFilesTest {
protected:
    void SetUp() override
    {
        MessageFilesTest::SetUp();
        // Text left over from another test would otherwise be delivered by msgnextline.
        msgresetstring();
        DbResetProductIdentity();
        utlvernamereset();
        useFiles(kTexts);
    }
    void TearDown() override
    {
        msgresetstring();
        DbResetProductIdentity();
        utlvernamereset();
        MessageFilesTest::TearDown();
    }

    // Output of length bytes; the text up to the first NUL (or all of it).
    static std::string text(const std::string& output) { return std::string(output.c_str(), strnlen(output.data(), output.size())); }
};

TEST_F(MessageStringTest, NothingBuiltGivesAnEmptyLine)
{
    std::string out(8, 'x');
    EXPECT_EQ(msgnextline(8, out.data()), 0);
    // The whole output is filled with NULs, not just its first byte.
    EXPECT_EQ(out, std::string(8, '\0'));
}

TEST_F(MessageStringTest, HeaderComesFirstExceptForTypesOneAndTwo)
{
    const int32_t ints[] = {7};
    const char* strings[] = {"NODES"};
    std::string out(80, 'x');
    int32_t rest = msgtostringc(13000004, 4, 0, ints, nullptr, 1, strings, 80, out.data());
    EXPECT_EQ(text(out), "Error from Database");
    // The header is a line of its own, and the 24 characters still to come are the text.
    EXPECT_EQ(rest, static_cast<int32_t>(std::strlen("Duplicate key 7 in NODES")));
    EXPECT_EQ(msgnextline(80, out.data()), 0);
    EXPECT_EQ(text(out), "Duplicate key 7 in NODES");

    for (int32_t type : {1, 2}) {
        rest = msgtostringc(13000004, type, 0, ints, nullptr, 1, strings, 80, out.data());
        // Type 2 starts with the text here, although msgtoformc does show a header for it.
        EXPECT_EQ(text(out), "Duplicate key 7 in NODES") << type;
        EXPECT_EQ(rest, 0);
    }
}

TEST_F(MessageStringTest, LongLinesBreakAtWhiteSpaceAfterPositionTen)
{
    std::string out(20, 'x');
    // Of the 29 characters, the last blank that fits is at index 17. The line takes the 17 before
    // it, the blank is dropped, and 11 remain.
    EXPECT_EQ(msgtostringc(13000030, 1, 0, nullptr, nullptr, 0, nullptr, 20, out.data()), 11);
    EXPECT_EQ(text(out), "aaaaa bbbbb ccccc");
    EXPECT_EQ(msgnextline(20, out.data()), 0);
    EXPECT_EQ(text(out), "ddddd eeeee");

    // No blank to break at: cut at exactly the length, unterminated.
    EXPECT_EQ(msgtostringc(13000031, 1, 0, nullptr, nullptr, 0, nullptr, 20, out.data()), 10);
    // The line fills all 20 bytes and leaves no room for a NUL, so the output is compared
    // directly.
    EXPECT_EQ(out, "abcdefghijklmnopqrst");
    EXPECT_EQ(msgnextline(20, out.data()), 0);
    EXPECT_EQ(text(out), "uvwxyzABCD");

    // A blank at or before position ten does not count.
    EXPECT_EQ(msgtostringc(13000033, 1, 0, nullptr, nullptr, 0, nullptr, 20, out.data()), 7);
    // The only blank is at index 3, too early to break at, so 20 of the 27 characters are taken
    // and 7 remain.
    EXPECT_EQ(out, "abc defghijklmnopqrs");
}

TEST_F(MessageStringTest, NewlinesEndLinesAndBlanksAreSkipped)
{
    std::string out(40, 'x');
    int32_t rest = msgtostringc(13000032, 1, 0, nullptr, nullptr, 0, nullptr, 40, out.data());
    EXPECT_EQ(text(out), "first line");
    // The second newline and the leading blanks are skipped, and the trailing blanks are not
    // counted. Blanks inside the line stay, which makes 13.
    EXPECT_EQ(rest, static_cast<int32_t>(std::strlen("second   line")));
    EXPECT_EQ(msgnextline(40, out.data()), 0);
    EXPECT_EQ(text(out), "second   line");
    // The last line and an exhausted buffer both return 0, so a caller has to look at the text to
    // tell them apart.
    EXPECT_EQ(msgnextline(40, out.data()), 0);
    EXPECT_EQ(text(out), "");
}

TEST_F(MessageStringTest, ProductNameIsReplaced)
{
    DbSetProductVersion("16.2.107", "2005");
    std::string out(80, 'x');
    // The message has no %A%, so the packed block may be null with width 0.
    msgtostringfc(13000034, 1, 0, nullptr, nullptr, nullptr, 0, 80, out.data());
    EXPECT_EQ(text(out), "Runs in Corvala 2005.");
}

TEST_F(MessageStringTest, LongMessagesGrowTheBuffer)
{
    std::string big(1000, 'z');
    const char* strings[] = {big.c_str()};
    const int32_t ints[] = {1};
    std::string out(600, 'x');
    msgtostringc(13000004, 1, 0, ints, nullptr, 1, strings, 600, out.data());
    std::string all = text(out);
    // The call fills out before text(out) is tested. The last 400 characters come with result 0
    // and still have to be added, so the loop ends only on 0 together with an empty line.
    while (msgnextline(600, out.data()) > 0 || !text(out).empty())
        all += text(out);
    // The first line breaks at the blank after "in", and that blank is dropped. The long word then
    // comes in pieces of 600 and 400.
    EXPECT_EQ(all, "Duplicate key 1 in" + big);
}

// Connects a temporary file to a channel for the object's lifetime. The channel is given the
// address of record_, so the object has to outlive the writing.
class ChannelFile {
public:
    explicit ChannelFile(int32_t channel) : channel_(channel)
    {
        record_.stream = std::tmpfile();
        textsetchannel(channel_, &record_);
    }
    ~ChannelFile()
    {
        // Detached before the stream is closed, so the channel is not left with a closed stream.
        textsetchannel(channel_, nullptr);
        std::fclose(record_.stream);
    }
    std::string contents()
    {
        // A stream that was written has to be flushed or repositioned before it can be read.
        std::fflush(record_.stream);
        std::rewind(record_.stream);
        std::string s;
        for (int c; (c = std::fgetc(record_.stream)) != EOF;)
            s += static_cast<char>(c);
        return s;
    }

private:
    int32_t channel_;
    TextChannelRecord record_;
};

TEST_F(MessageStringTest, TextChannelLinesStartWithAStarExceptForTypesOneAndTwo)
{
    ChannelFile ch(4);
    const int32_t ints[] = {7};
    const char* strings[] = {"NODES"};
    EXPECT_EQ(msgtotextc(13000004, 4, 0, ints, nullptr, 1, strings, 80, 4), 2);
    EXPECT_EQ(msgtotextc(13000030, 1, 0, nullptr, nullptr, 0, nullptr, 20, 4), 2);
    // With the star a line takes one character less; the header has no blank
    // past position ten and is cut.
    EXPECT_EQ(msgtotextc(13000030, 4, 0, nullptr, nullptr, 0, nullptr, 18, 4), 2);
    EXPECT_EQ(ch.contents(), "*Error from Database\n*Duplicate key 7 in NODES\n"
                             "aaaaa bbbbb ccccc\nddddd eeeee\n"
                             "*Error from Databa\n*se\n*aaaaa bbbbb ccccc\n*ddddd eeeee\n");
}

TEST_F(MessageStringTest, TextChannelWidthIsCappedAt200)
{
    std::map<int32_t, std::string> texts = kTexts;
    texts[13000040] = "%A%";
    useFiles(texts);
    ChannelFile ch(6);
    std::string big(250, 'q');
    const char* strings[] = {big.c_str()};
    // The 500 asked for is reduced to 200, so the 250 characters need a second line of 50.
    msgtotextc(13000040, 1, 0, nullptr, nullptr, 1, strings, 500, 6);
    EXPECT_EQ(ch.contents(), std::string(200, 'q') + "\n" + std::string(50, 'q') + "\n");
}

} // namespace
