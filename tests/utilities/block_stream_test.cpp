/*
 * Checks word and text streams that are kept in files of 4096-byte blocks behind a 160-byte
 * header. Most tests write through a stream, close it and then read the raw file, so the on-disk
 * layout is tested apart from the reading code; some also open the file again and read it through
 * the stream calls. Positions count bytes of data and leave the header out: position 0 is file
 * offset 160. Streams stand on the direct access file service, whose limit of ten open files and
 * whose error codes show through stmopen.
 */
#include "utilities/io/stream/block_stream.h"

#include "utilities/io/direct_access_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class BlockStream : public testing::Test {
protected:
    void SetUp() override
    {
        // Streams and file slots outlive a single test, so both are reset before and after it.
        // Otherwise a stream left open by a failed test would use up one of the ten files in the
        // next.
        stmresetall();
        dafileresetslots();
    }
    void TearDown() override
    {
        stmresetall();
        dafileresetslots();
    }

    int32_t open(const std::string& path, const char* mode)
    {
        // A failed open is reported but does not stop the test, which then goes on with the value
        // left in s.
        int32_t s = -1;
        EXPECT_EQ(stmopen(path.c_str(), mode, &s), 0) << path << " " << mode;
        return s;
    }
    static std::vector<unsigned char> bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Copies four bytes in the host's byte order, from an offset that need not be aligned. The
    // offset is not checked, so the caller must know that the file is long enough.
    static int32_t word(const std::vector<unsigned char>& b, size_t offset)
    {
        int32_t w = 0;
        std::memcpy(&w, b.data() + offset, 4);
        return w;
    }
    static void put(std::vector<unsigned char>& b, size_t offset, int32_t w) { std::memcpy(b.data() + offset, &w, 4); }
    static void save(const std::string& path, const std::vector<unsigned char>& b)
    {
        // The temporary stream closes at the end of the statement, so the contents are in the file
        // before a test opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    TempDir dir;
};

TEST_F(BlockStream, ANewStreamWithOneWordStartsWithItsHeader)
{
    const std::string path = dir.file("one.str");
    const int32_t s = open(path, "RWN");
    const int32_t user[5] = {7, 0, 0, 0, 9};
    ASSERT_EQ(stmsetheader(s, 33, "Title", user), 0);
    const int32_t value = 0x01020304;
    ASSERT_EQ(stmwrite(s, 1, &value), 0);
    ASSERT_EQ(stmclose(s, ""), 0);

    const auto b = bytes(path);
    // One word of data still gives a whole block; the unused rest is zero, as the last loop
    // checks.
    ASSERT_EQ(b.size(), 4096u);
    EXPECT_EQ(word(b, 0), 1003);
    EXPECT_EQ(word(b, 4), 33);
    // The length at offset 8 counts data bytes without the header, so one word gives 4.
    EXPECT_EQ(word(b, 8), 4);
    EXPECT_EQ(word(b, 12), -1);
    for (size_t k = 16; k < 28; ++k)
        EXPECT_EQ(b[k], 0) << k;
    // The five user words fill offsets 28 to 47, so the last one stands at 28 + 4 * 4 = 44.
    EXPECT_EQ(word(b, 28), 7);
    EXPECT_EQ(word(b, 44), 9);
    // Creation and modification stamps take 16 bytes each: 14 digits, then a zero byte.
    for (size_t stamp : {48u, 64u}) {
        for (size_t k = 0; k < 14; ++k)
            EXPECT_TRUE(b[stamp + k] >= '0' && b[stamp + k] <= '9') << stamp + k;
        EXPECT_EQ(b[stamp + 14], 0);
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 80)), "Title");
    // Data starts right after the 80-byte title field: 80 + 80 = 160.
    EXPECT_EQ(word(b, 160), value);
    for (size_t k = 164; k < b.size(); ++k)
        ASSERT_EQ(b[k], 0) << k;

    // Opened again, the header reads back.
    const int32_t r = open(path, "RO");
    int32_t type = 0, words[5] = {};
    char title[80], created[16], modified[16];
    ASSERT_EQ(stmgetheader(r, &type, title, created, modified, words), 0);
    EXPECT_EQ(type, 33);
    EXPECT_STREQ(title, "Title");
    EXPECT_EQ(std::strlen(created), 14u);
    EXPECT_EQ(words[4], 9);
    int32_t got = 0;
    ASSERT_EQ(stmread(r, 1, &got), 0);
    EXPECT_EQ(got, value);
}

TEST_F(BlockStream, WordsAcrossManyBlocksSurviveTheSharedCache)
{
    // Fifty blocks through a cache of forty: blocks are written back as they are evicted.
    const std::string path = dir.file("long.str");
    const int32_t s = open(path, "RWN");
    std::vector<int32_t> data(50 * 1024);
    // The words all differ, so a block written back to the wrong place or lost from the cache
    // shows up in the comparison.
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = static_cast<int32_t>(k * 7 + 1);
    ASSERT_EQ(stmwrite(s, static_cast<int32_t>(data.size()), data.data()), 0);
    ASSERT_EQ(stmclose(s, ""), 0);
    const auto b = bytes(path);
    EXPECT_EQ(word(b, 8), static_cast<int32_t>(data.size() * 4));
    // The header takes 40 words, so 51200 data words end at word 51240, past the 51200 words of
    // fifty blocks. The header records 52223, the index of the last word in the 51st block.
    EXPECT_EQ(word(b, 12), 51 * 1024 - 1); // the data runs into a 51st block
    EXPECT_EQ(b.size(), 51u * 4096);

    const int32_t r = open(path, "RO");
    std::vector<int32_t> back(data.size());
    ASSERT_EQ(stmread(r, static_cast<int32_t>(back.size()), back.data()), 0);
    EXPECT_EQ(back, data);
    int32_t position = 0;
    ASSERT_EQ(stmtell(r, &position), 0);
    EXPECT_EQ(position, static_cast<int32_t>(data.size() * 4));
}

TEST_F(BlockStream, TextsAreByteExactUnlessWordAligned)
{
    const std::string path = dir.file("text.str");
    const int32_t s = open(path, "RWN");
    ASSERT_EQ(stmsetpos(s, 1), 0);
    ASSERT_EQ(stmwritetext(s, 3, "abc"), 0);
    int32_t position = 0;
    ASSERT_EQ(stmtell(s, &position), 0);
    EXPECT_EQ(position, 4);
    ASSERT_EQ(stmwritetext(s, 6, "defghi"), 0);
    ASSERT_EQ(stmtell(s, &position), 0);
    EXPECT_EQ(position, 10);

    // With alignment on, the text still starts at byte 13; it is the position afterwards that
    // rounds up, from 15 to 16.
    ASSERT_EQ(stmsettextalign(s, 1), 0);
    ASSERT_EQ(stmsetpos(s, 13), 0);
    ASSERT_EQ(stmwritetext(s, 2, "xy"), 0);
    ASSERT_EQ(stmtell(s, &position), 0);
    EXPECT_EQ(position, 16);
    ASSERT_EQ(stmclose(s, ""), 0);

    const auto b = bytes(path);
    // The explicit length of 16 is needed because the expected text begins with a zero byte and
    // holds more of them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 160), 16),
              std::string("\0abcdefghi\0\0\0xy\0", 16));
    EXPECT_EQ(word(b, 8), 16); // the data length covers the last word touched

    const int32_t r = open(path, "RO");
    // Bytes 2 to 8 are read. The zeroed buffer ends the string whether or not the call adds a
    // terminator.
    char text[10] = {};
    ASSERT_EQ(stmsetpos(r, 2), 0);
    ASSERT_EQ(stmreadtext(r, 7, text), 0);
    EXPECT_STREQ(text, "bcdefgh");
}

TEST_F(BlockStream, PositionsMoveByBytesAndWords)
{
    const int32_t s = open(dir.file("pos.str"), "RWN");
    int32_t position = -1;
    struct Move {
        int32_t from;
        int32_t kind; // 0 skip bytes, 1 skip words
        int32_t by;
        int32_t to;
    };
    // Skipping words first rounds the position up to a word boundary: from 5, zero words lead to 8
    // and two words to 8 + 2 * 4 = 16. Skipping bytes does not round, and it may go backward.
    for (const Move m : {Move{6, 0, -5, 1}, Move{5, 1, 0, 8}, Move{5, 1, 2, 16}, Move{0, 0, 9, 9}}) {
        ASSERT_EQ(stmsetpos(s, m.from), 0);
        ASSERT_EQ(m.kind == 0 ? stmskip(s, m.by) : stmskipwords(s, m.by), 0);
        ASSERT_EQ(stmtell(s, &position), 0);
        EXPECT_EQ(position, m.to) << m.from << " " << m.by;
    }
    ASSERT_EQ(stmsetpos(s, 7), 0);
    ASSERT_EQ(stmtell(s, &position), 0);
    EXPECT_EQ(position, 7);
    EXPECT_EQ(stmsetpos(s, -1), 8101002);
    // From 7, a skip of -8 would end at -1. It is refused and the position stays at 7.
    EXPECT_EQ(stmskip(s, -8), 8101002);
    ASSERT_EQ(stmtell(s, &position), 0);
    EXPECT_EQ(position, 7);
}

TEST_F(BlockStream, ClosedAndReadOnlyStreamsRefuseWork)
{
    const std::string path = dir.file("ro.str");
    // Creates a valid stream file without data, since a read-only open needs one that exists.
    ASSERT_EQ(stmclose(open(path, "RWN"), ""), 0);
    const int32_t r = open(path, "RO");
    const int32_t w = 5;
    EXPECT_EQ(stmwrite(r, 1, &w), 8101003);
    EXPECT_EQ(stmwritetext(r, 1, "a"), 8101003);
    ASSERT_EQ(stmclose(r, ""), 0);
    int32_t position = 0;
    // A stream just closed, a negative number and 20, the first number past the twenty streams,
    // get the same answer.
    for (int32_t stream : {r, -1, 20})
        EXPECT_EQ(stmtell(stream, &position), 8101003) << stream;
    EXPECT_EQ(stmclose(r, ""), 8101003);
}

TEST_F(BlockStream, TheFileServiceBoundsTheOpenStreams)
{
    // At most ten files are open at once, so the eleventh stream fails there
    // (twenty streams are never reached) and takes no stream.
    std::vector<int32_t> open_;
    for (int32_t k = 0; k < 10; ++k)
        open_.push_back(open(dir.file("s" + std::to_string(k)), "RWN"));
    int32_t s = -1;
    EXPECT_EQ(stmopen(dir.file("eleventh").c_str(), "RWN", &s), 8100004);
    ASSERT_EQ(stmclose(open_.back(), ""), 0);
    EXPECT_EQ(stmopen(dir.file("eleventh").c_str(), "RWN", &s), 0);
    // The other nine streams are still open, so the number just given up is handed out again.
    EXPECT_EQ(s, open_.back()); // the lowest closed stream
}

TEST_F(BlockStream, AnOldMagicIsConvertedAndAnyOtherRefused)
{
    std::vector<unsigned char> b(4096, 0);
    put(b, 0, 1002);
    put(b, 4, 34);
    // In the old form this word is the index of the last 8192-byte block, which holds 2048 words.
    // Index 1 becomes the index of the last word, 1 * 2048 + 2047 = 4095.
    put(b, 12, 1); // two 8192-byte blocks
    const std::string old = dir.file("old.str");
    save(old, b);
    const int32_t s = open(old, "RWO");
    ASSERT_EQ(stmclose(s, ""), 0);
    const auto converted = bytes(old);
    EXPECT_EQ(word(converted, 0), 1003);
    EXPECT_EQ(word(converted, 4), 34);
    EXPECT_EQ(word(converted, 12), 1 * 2048 + 2047);

    // A file of another kind is refused and left as it was, and no stream stays open for it.
    put(b, 0, 999);
    const std::string other = dir.file("other.str");
    save(other, b);
    // Eleven tries are one more than the ten files allowed, so if a refused open kept its file,
    // the last try would return 8100004 instead.
    for (int32_t k = 0; k < 11; ++k) {
        int32_t refused = -1;
        EXPECT_EQ(stmopen(other.c_str(), "RWO", &refused), 8101001);
    }
    EXPECT_EQ(bytes(other), b);
}

} // namespace
