/*
 * Checks files that are read and written by record number through a small table of open slots. A
 * slot's record length is set in 4-byte words when it is opened, and a transfer starts at record
 * number times record length but may move more or fewer words than one record. Calls return 0 or a
 * code, and several tests also read the last recorded message, which holds the code, the system's
 * errno and the path. Slots outlive a test, so the fixture resets them on both sides.
 */
#include "utilities/io/direct_access_file.h"

#include "utilities/message/message_text.h"

#include "support/file_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class DirectAccessFile : public testing::Test {
protected:
    void SetUp() override { dafileresetslots(); }
    void TearDown() override { dafileresetslots(); }

    // Opens and expects success; returns the slot.
    int32_t open(const std::string& path, const char* mode, int32_t words, int32_t* size = nullptr)
    {
        // Both values start at -1, so a call that fails without setting them cannot pass for slot
        // 0 or an empty file.
        int32_t slot = -1, length = -1;
        EXPECT_EQ(dafileopen(path.c_str(), mode, words, &slot, &length), 0) << path << " " << mode;
        if (size != nullptr)
            *size = length;
        return slot;
    }

    TempDir dir;
};

} // namespace

TEST_F(DirectAccessFile, EleventhOpenFindsNoSlot)
{
    // A new open takes the lowest free slot, so ten opens in a row get 0 to 9.
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(open(dir.file("f" + std::to_string(i)), "WN", 1), i);
    int32_t slot = -1, size = -1;
    EXPECT_EQ(dafileopen(dir.file("eleventh").c_str(), "WN", 1, &slot, &size), 8100004);
    // The slot is looked for before the file is touched, so a refused open leaves no empty file
    // behind.
    EXPECT_FALSE(fs::exists(dir.file("eleventh")));

    // A freed slot is the lowest free one again.
    EXPECT_EQ(dafileclose(3, ""), 0);
    EXPECT_EQ(open(dir.file("again"), "WN", 1), 3);
}

TEST_F(DirectAccessFile, ModeLettersAreChecked)
{
    const std::string f = dir.write("old.bin", "abcd");
    // These are refused although the file exists: RW says neither old nor new, and O alone says
    // neither read nor write. Lower case counts the same, so ro opens below.
    for (const char* mode : {"", "RW", "D", "O", "o"}) {
        int32_t slot = -1, size = -1;
        EXPECT_EQ(dafileopen(f.c_str(), mode, 1, &slot, &size), 8100002) << mode;
    }
    int32_t size = -1;
    const int32_t slot = open(f, "ro", 1, &size);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(dafileclose(slot, ""), 0);
}

TEST_F(DirectAccessFile, MissingOldFileFailsToOpenAndIsRecorded)
{
    const std::string missing = dir.file("missing.bin");
    int32_t slot = -1, size = -1;
    EXPECT_EQ(dafileopen(missing.c_str(), "RO", 1, &slot, &size), 8100005);
    int32_t code = 0, value = 0;
    const char* text = nullptr;
    msggetlast(&code, &value, &text);
    EXPECT_EQ(code, 8100005);
    // The recorded value is the system's errno, which tells a missing file from other causes
    // behind the same code.
    EXPECT_EQ(value, ENOENT);
    EXPECT_EQ(std::string(text), missing);
}

TEST_F(DirectAccessFile, RecordsAreWrittenAndReadAtTheirPositions)
{
    const std::string f = dir.file("records.bin");
    int32_t slot = open(f, "RWN", 2);
    const int32_t rec2[2] = {0x11111111, 0x22222222};
    // Records hold 2 words, or 8 bytes, and count from 0, so record 2 fills bytes 16 to 23 and the
    // file ends at 24.
    ASSERT_EQ(dafilewrite(slot, 2, 2, rec2), 0);
    const int32_t rec0[1] = {0x33333333};
    ASSERT_EQ(dafilewrite(slot, 0, 1, rec0), 0);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    EXPECT_EQ(fs::file_size(f), 24u);

    int32_t size = 0;
    slot = open(f, "RO", 2, &size);
    EXPECT_EQ(size, 24);
    int32_t got[2] = {0, 0}, bytes = 0;
    ASSERT_EQ(dafileread(slot, 2, 2, got, &bytes), 0);
    EXPECT_EQ(bytes, 8);
    EXPECT_EQ(got[0], rec2[0]);
    EXPECT_EQ(got[1], rec2[1]);
    // Record 1 was never written. It lies in the gap left by writing record 2 first and reads as
    // zeros.
    ASSERT_EQ(dafileread(slot, 1, 2, got, &bytes), 0);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
}

TEST_F(DirectAccessFile, EndOfFileAndShortLastRecord)
{
    // The file has 14 bytes: three full records of 4 and half of a fourth.
    const std::string f = dir.write("three.bin", std::string(12, 'x') + "yy");
    const int32_t slot = open(f, "RO", 1);
    std::vector<char> buffer(16, 0);
    int32_t bytes = -1;
    // Record 5 would start at byte 20, past the end, which gives -1 and no bytes.
    EXPECT_EQ(dafileread(slot, 5, 1, buffer.data(), &bytes), -1);
    EXPECT_EQ(bytes, 0);
    // Record 3 starts at byte 12 and 8 bytes are asked for. The 2 that exist count as success, so
    // a caller has to look at the byte count to notice a short read.
    EXPECT_EQ(dafileread(slot, 3, 2, buffer.data(), &bytes), 0);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(std::string(buffer.data(), 2), "yy");
    // Asking for no words is a success with 0 bytes, not an end of file.
    EXPECT_EQ(dafileread(slot, 0, 0, buffer.data(), &bytes), 0);
    EXPECT_EQ(bytes, 0);
}

TEST_F(DirectAccessFile, ZeroRecordLengthMeans8192Bytes)
{
    const std::string f = dir.file("big.bin");
    const int32_t slot = open(f, "WN", 0);
    const int32_t word = 7;
    ASSERT_EQ(dafilewrite(slot, 1, 1, &word), 0);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    // Record 1 starts at byte 8192, and one word of 4 bytes follows.
    EXPECT_EQ(fs::file_size(f), 8196u);
}

TEST_F(DirectAccessFile, FarRecordsAreNotWrappedOntoNearOnes)
{
    // Record 300000 of 8192 bytes lies beyond 2^31 bytes.
    const std::string f = dir.file("sparse.bin");
    const int32_t slot = open(f, "RWN", 2048);
    const int32_t far = 0x5a5a5a5a, near = 0x01010101;
    ASSERT_EQ(dafilewrite(slot, 0, 1, &near), 0);
    // The offset is 300000 * 8192 = 2457600000, which a signed 32-bit number cannot hold. The word
    // in record 0 is read back to show that the far write did not land on it.
    ASSERT_EQ(dafilewrite(slot, 300000, 1, &far), 0);
    int32_t got = 0, bytes = 0;
    ASSERT_EQ(dafileread(slot, 0, 1, &got, &bytes), 0);
    EXPECT_EQ(got, near);
    ASSERT_EQ(dafileread(slot, 300000, 1, &got, &bytes), 0);
    EXPECT_EQ(got, far);
    // The ull suffix keeps the test's own product out of 32-bit arithmetic, where it would
    // overflow.
    EXPECT_EQ(fs::file_size(f), 300000ull * 8192 + 4);
}

TEST_F(DirectAccessFile, NewFileIsEmptiedAndOldFileKept)
{
    const std::string f = dir.write("data.bin", "old contents");
    int32_t size = -1;
    // With both O and N, a file that exists is kept. N without O empties it, as the next open
    // shows.
    int32_t slot = open(f, "RWON", 1, &size);
    EXPECT_EQ(size, 12);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    EXPECT_EQ(readFileText(f), "old contents");

    slot = open(f, "WN", 1, &size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    EXPECT_EQ(fs::file_size(f), 0u);

    // The umask decides the mode of a new file, so it is fixed here to make the result independent
    // of the caller's shell: 0666 without 022 leaves 0644. It belongs to the whole process and is
    // put back right after the open.
    const mode_t saved = ::umask(022);
    const std::string made = dir.file("made.bin");
    slot = open(made, "N", 1);
    ::umask(saved);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(DirectAccessFile, WriteFailures)
{
    const std::string f = dir.write("ro.bin", "abcd");
    int32_t slot = open(f, "RO", 1);
    const int32_t word = 1;
    EXPECT_EQ(dafilewrite(slot, 0, 1, &word), 8100007);
    EXPECT_EQ(dafileclose(slot, ""), 0);

    // On Linux, writes to /dev/full fail with ENOSPC, which gives a real write error without
    // filling a disk. Systems without the device skip this part.
    if (fs::exists("/dev/full")) {
        slot = open("/dev/full", "WO", 1);
        EXPECT_EQ(dafilewrite(slot, 0, 1, &word), 8100001);
        int32_t code = 0, value = 0;
        const char* text = nullptr;
        msggetlast(&code, &value, &text);
        EXPECT_EQ(code, 8100001);
        EXPECT_EQ(value, ENOSPC);
        EXPECT_EQ(std::string(text), "/dev/full");
    }
}

TEST_F(DirectAccessFile, ClosedOrUnknownSlots)
{
    const std::string f = dir.file("once.bin");
    const int32_t slot = open(f, "WN", 1);
    EXPECT_EQ(dafileclose(slot, ""), 0);
    EXPECT_EQ(dafileclose(slot, ""), 8100003);
    const int32_t word = 1;
    int32_t bytes = 0;
    // Slots run from 0 to 9, so 10 is the first number past the table.
    for (int32_t s : {slot, -1, 10, 99}) {
        EXPECT_EQ(dafilewrite(s, 0, 1, &word), 8100003) << s;
        EXPECT_EQ(dafileread(s, 0, 1, &bytes, &bytes), 8100003) << s;
        EXPECT_EQ(dafileclose(s, ""), 8100003) << s;
    }
}

TEST_F(DirectAccessFile, CloseWithDeleteRemovesTheFile)
{
    const std::string f = dir.file("scratch.bin");
    const int32_t slot = open(f, "WN", 1);
    ASSERT_TRUE(fs::exists(f));
    // The letter d asks for removal on close; the empty text used elsewhere keeps the file.
    EXPECT_EQ(dafileclose(slot, "d"), 0);
    EXPECT_FALSE(fs::exists(f));
}

TEST_F(DirectAccessFile, OverlongPathIsRefusedNotCut)
{
    // The name of 250 letters is short enough for common file systems, but with the directory in
    // front the path passes 255 characters. Cutting it there would create a file under another
    // name, which the last check rules out.
    const std::string f = dir.file(std::string(250, 'a'));
    int32_t slot = -1, size = -1;
    EXPECT_EQ(dafileopen(f.c_str(), "WN", 1, &slot, &size), 8100005);
    EXPECT_FALSE(fs::exists(f.substr(0, 255)));
}
