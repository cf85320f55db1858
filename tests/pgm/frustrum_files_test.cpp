// The frustrum's file layer: names made from keys, the transmit header,
// streams and their numbers, removal on close, header skipping and reads.
#include "pgm/frustrum_files.h"
#include "pgm/pgm_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Fixture that runs each test in a temporary directory with the frustrum started once. The helpers
// expect success; tests of a refusal call the Frustrum functions directly and look at ifail.
// Result variables start at values the call should not leave behind, such as -1, so an output that
// was not written shows up.
class FrustrumFiles : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        int ifail = -1;
        FrustrumStart(&ifail);
        ASSERT_EQ(ifail, 0);
    }
    void TearDown() override
    {
        int ifail = 0;
        // Starts are counted, so a test that nests them or stops early may leave more than one.
        // The last stop also closes streams left open, which has to happen before the directory is
        // taken down.
        while (frustrumStarts() > 0)
            FrustrumStop(&ifail);
        InTempDir::TearDown();
    }

    // Keys and headers are passed with explicit lengths. The stream number is returned even after
    // a failed EXPECT, since a function with a result cannot use ASSERT.
    static int openWrite(const std::string& key, const std::string& header = "",
                         int kind = kFruTransmit, int format = kFruText)
    {
        int len = static_cast<int>(key.size()), hl = static_cast<int>(header.size());
        int strid = 0, ifail = -1;
        FrustrumOpenWrite(&kind, &format, key.c_str(), &len, header.c_str(), &hl, &strid, &ifail);
        EXPECT_EQ(ifail, 0);
        return strid;
    }
    static void write(int strid, const std::string& text, int kind = kFruTransmit)
    {
        int n = static_cast<int>(text.size()), ifail = -1;
        FrustrumWrite(&kind, &strid, &n, text.c_str(), &ifail);
        EXPECT_EQ(ifail, 0);
    }
    // Action 1 keeps the file and 2 removes it, except for rollback files, which go either way.
    static void close(int strid, int action = 1, int kind = kFruTransmit)
    {
        int ifail = -1;
        FrustrumClose(&kind, &strid, &action, &ifail);
        EXPECT_EQ(ifail, 0);
    }
    static std::vector<std::string> lines(const std::string& file)
    {
        // Line ends are stripped here, so expected lines are written without them. A file that
        // cannot be opened gives an empty vector.
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    static bool exists(const std::string& file)
    {
        struct stat st;
        return stat(file.c_str(), &st) == 0;
    }
};

TEST_F(FrustrumFiles, TransmitFileGetsItsNameAndHeader)
{
    // The file name is folded to lower case while the KEY line keeps the caller's spelling. The
    // stream is closed before the file is read, so that everything written has reached it.
    close(openWrite("Part1", "A;B;C"));
    const auto ls = lines("part1.xmt_txt");
    // An ASSERT, because the fixed indexes below would otherwise run past a short file.
    ASSERT_GT(ls.size(), 20u);
    EXPECT_EQ(ls[0], "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************");
    EXPECT_EQ(ls[1].size(), 80u);
    EXPECT_EQ(ls[1].rfind("**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789", 0), 0u);
    EXPECT_EQ(ls[2], "**PART1;");
    auto has = [&](const std::string& l) { return std::find(ls.begin(), ls.end(), l) != ls.end(); };
    EXPECT_TRUE(has("FORMAT=text;"));
    EXPECT_TRUE(has("GUISE=transmit;"));
    EXPECT_TRUE(has("KEY=Part1;"));
    EXPECT_TRUE(has("FILE=part1.xmt_txt;"));
    EXPECT_TRUE(has("A;"));
    EXPECT_TRUE(has("B;"));
    // The header text is cut at its semicolons, one line for each part. The tail "C" has no
    // semicolon after it and must not become a line.
    EXPECT_FALSE(has("C"));
    // The 15 characters of the marker and 65 asterisks make a line of 80, like the second line.
    EXPECT_EQ(ls.back(), "**END_OF_HEADER" + std::string(65, '*'));
    EXPECT_EQ(ls[ls.size() - 2], "**PART3;");
}

TEST_F(FrustrumFiles, DebugReportGetsAnXmlLineAndNoHeaderData)
{
    const int r = openWrite("Report", "A;", kFruDebugReport);
    write(r, "<r/>", kFruDebugReport);
    close(r, 1, kFruDebugReport);
    std::ifstream in("report.xml");
    std::stringstream all;
    all << in.rdbuf();
    // The header "A;" leaves no trace, and the data follows the XML line directly with no line
    // break between them.
    EXPECT_EQ(all.str(), "<?xml version=\"1.0\" ?><r/>");
}

TEST_F(FrustrumFiles, OnlyTheBaseNameIsFolded)
{
    // The directory has a capital letter on purpose. If the whole path were folded, the open would
    // look for "dir", which does not exist on a case-sensitive file system.
    ASSERT_EQ(mkdir("Dir", 0700), 0);
    close(openWrite("./Dir/Model-ps0007"));
    EXPECT_TRUE(exists("./Dir/model-ps0007.xmt_txt"));
}

TEST_F(FrustrumFiles, NamesOnShortAndLongNameVolumes)
{
    struct Case {
        int kind, format;
        bool writing, shortNames;
        const char* key;
        const char* file;
    };
    // Long-name volumes get lower-case names with endings such as .xmt_txt, short-name volumes
    // upper-case names with endings such as .X_T. The writing flag matters for debug reports,
    // which are .xml when written and .xml_txt when read. A rollback name takes _bin with no dot,
    // and in "a/B" only the part after the slash is folded.
    const Case cases[] = {
        {kFruTransmit, kFruText, true, false, "Part1", "part1.xmt_txt"},
        {kFruTransmit, kFruText, true, true, "Part1", "PART1.X_T"},
        {kFruTransmit, kFruBinary, false, false, "a/B", "a/b.xmt_bin"},
        {kFruSchema, kFruText, false, true, "sch_1", "SCH_1.S_T"},
        {kFruUnknown, kFruText, false, false, "K", "k.xmt"},
        {kFruDebugReport, kFruText, true, false, "Rep", "rep.xml"},
        {kFruDebugReport, kFruText, false, false, "Rep", "rep.xml_txt"},
        {kFruRollback, kFruBinary, false, false, "R", "r_bin"},
    };
    for (const Case& c : cases) {
        std::string file;
        EXPECT_EQ(frustrumFileName(c.kind, c.format, c.key, c.writing, c.shortNames, file), 0);
        EXPECT_EQ(file, c.file) << c.key;
    }
    std::string file;
    // A key that starts with a space is refused.
    EXPECT_EQ(frustrumFileName(kFruTransmit, kFruText, " x", true, false, file), kFruBadName);
    // The other tests rely on this: they look for long names such as part1.xmt_txt in the same
    // directory.
    EXPECT_EQ(FrustrumShortNameVolume("part1"), 0);
}

TEST_F(FrustrumFiles, The33rdOpenGives10)
{
    std::vector<int> ids;
    for (int i = 0; i < 32; ++i)
        ids.push_back(openWrite("f" + std::to_string(i)));
    // Stream numbers run from 1 to 32, so 0 and -1 are free to mean that there is no stream.
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 32);
    int kind = kFruTransmit, format = kFruText, len = 3, hl = 0, strid = 0, ifail = 0;
    FrustrumOpenWrite(&kind, &format, "f99", &len, "", &hl, &strid, &ifail);
    EXPECT_EQ(ifail, kFruNoStream);
    EXPECT_EQ(strid, -1);
    // ids[4] is stream 5. With the other 31 still open, 5 is the only number the next open can be
    // given.
    close(ids[4]);
    EXPECT_EQ(openWrite("again"), 5);  // the freed number is reused
}

TEST_F(FrustrumFiles, ClosingRemovesWhenAskedAndAlwaysForRollback)
{
    const int keep = openWrite("keep"), gone = openWrite("gone");
    close(keep, 1);
    close(gone, 2);
    EXPECT_TRUE(exists("keep.xmt_txt"));
    EXPECT_FALSE(exists("gone.xmt_txt"));

    // A rollback file opened under another kind is refused, and the stream number comes back as
    // -1.
    int kind = kFruTransmit, minsize = 10, maxsize = 100, actual = 0, strid = 0, ifail = -1;
    FrustrumOpenRollback(&kind, &minsize, &maxsize, &actual, &strid, &ifail);
    EXPECT_EQ(ifail, kFruFailed);
    EXPECT_EQ(strid, -1);
    kind = kFruRollback;
    FrustrumOpenRollback(&kind, &minsize, &maxsize, &actual, &strid, &ifail);
    ASSERT_EQ(ifail, 0);
    // The size granted is the maximum asked for, 100, and not the minimum of 10.
    EXPECT_EQ(actual, 100);
    EXPECT_TRUE(exists("rollback.001"));
    int n = 5;
    FrustrumWrite(&kind, &strid, &n, "abcde", &ifail);
    ASSERT_EQ(ifail, 0);
    int pos = -1;
    FrustrumTell(&kind, &strid, &pos, &ifail);
    EXPECT_EQ(pos, 5);
    // Positions count from 0, so after a seek to 1 a read of two characters from "abcde" gives
    // "bc".
    pos = 1;
    FrustrumSeek(&kind, &strid, &pos, &ifail);
    ASSERT_EQ(ifail, 0);
    char buf[4] = {};
    int nmax = 2, got = 0;
    FrustrumRead(&kind, &strid, &nmax, buf, &got, &ifail);
    EXPECT_EQ(std::string(buf, got), "bc");
    // A stream accepts only the kind it was opened with, even when its number is right.
    int other = kFruTransmit;
    FrustrumSeek(&other, &strid, &pos, &ifail);
    EXPECT_EQ(ifail, kFruFailed);
    // Action 1 would keep another file; a rollback file is removed all the same.
    close(strid, 1, kFruRollback);
    EXPECT_FALSE(exists("rollback.001"));
    int missing = 77, action = 1;
    FrustrumClose(&kind, &missing, &action, &ifail);
    EXPECT_EQ(ifail, kFruCloseFailed);
}

// One file has a header written by the frustrum and the other has none, and both are opened with
// skip set to 1. In the second the search for a header finds nothing, so reading has to start
// again at the first byte or "first" would be lost.
TEST_F(FrustrumFiles, ReadsSkipTheHeaderOrStartAtAHeaderlessFirstByte)
{
    const int w = openWrite("withhdr", "SCH=1;");
    write(w, "body line\n");
    close(w);
    { std::ofstream("plain.xmt_txt") << "first\nsecond\n"; }
    for (const char* key : {"withhdr", "plain"}) {
        int kind = kFruTransmit, format = kFruText, len = static_cast<int>(std::strlen(key));
        int skip = 1, strid = 0, ifail = -1;
        FrustrumOpenRead(&kind, &format, key, &len, &skip, &strid, &ifail);
        ASSERT_EQ(ifail, 0) << key;
        char buf[64];
        // One less than the buffer. The read also stops at a line end: "plain" holds two lines,
        // yet only "first\n" comes back.
        int nmax = 63, got = 0;
        FrustrumRead(&kind, &strid, &nmax, buf, &got, &ifail);
        ASSERT_EQ(ifail, 0);
        EXPECT_EQ(std::string(buf, got), std::string(key) == "plain" ? "first\n" : "body line\n");
        // Writing to a read stream is refused.
        int n = 1;
        FrustrumWrite(&kind, &strid, &n, "x", &ifail);
        EXPECT_EQ(ifail, kFruFailed);
        close(strid);
    }
}

TEST_F(FrustrumFiles, OneCharacterReadAtTheEndGives4)
{
    { std::ofstream("one.xmt_txt") << "z"; }
    int kind = kFruTransmit, format = kFruText, len = 3, skip = 0, strid = 0, ifail = -1;
    FrustrumOpenRead(&kind, &format, "one", &len, &skip, &strid, &ifail);
    ASSERT_EQ(ifail, 0);
    char c = 0;
    int one = 1, got = -1;
    // Taking the last character is still a success. The end of the file is reported by the read
    // after it, with a count of 0.
    FrustrumRead(&kind, &strid, &one, &c, &got, &ifail);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(c, 'z');
    FrustrumRead(&kind, &strid, &one, &c, &got, &ifail);
    EXPECT_EQ(ifail, kFruEndOfFile);
    EXPECT_EQ(got, 0);
    int wrongKind = kFruJournal;
    FrustrumRead(&wrongKind, &strid, &one, &c, &got, &ifail);
    EXPECT_EQ(ifail, kFruFailed);
    close(strid);
    // Starts at 0 so that the -1 expected below must have been written by the failed open.
    int missing = 0;
    len = 7;
    FrustrumOpenRead(&kind, &format, "missing", &len, &skip, &missing, &ifail);
    EXPECT_EQ(ifail, kFruCannotRead);
    EXPECT_EQ(missing, -1);
}

TEST_F(FrustrumFiles, NothingWorksBeforeAStartAndTheLastStopClosesAll)
{
    // Left open on purpose, so that the stops have a stream to close.
    openWrite("left");
    int ifail = -1;
    // SetUp has already started once, so this makes two. The first stop only lowers the count and
    // the stream stays open; the second reaches zero and closes it; a third has nothing to stop
    // and fails.
    FrustrumStart(&ifail);  // nested
    FrustrumStop(&ifail);
    EXPECT_EQ(frustrumOpenStreams(), 1);
    FrustrumStop(&ifail);
    EXPECT_EQ(frustrumOpenStreams(), 0);
    FrustrumStop(&ifail);
    EXPECT_EQ(ifail, kFruFailed);
    int n = 16;
    // A non-null start value shows that a refused allocation sets the pointer to null.
    char* p = reinterpret_cast<char*>(1);
    FrustrumMemAlloc(&n, &p, &ifail);
    EXPECT_EQ(ifail, kFruFailed);
    EXPECT_EQ(p, nullptr);
    int kind = kFruTransmit, format = kFruText, len = 1, hl = 0, strid = 0;
    FrustrumOpenWrite(&kind, &format, "x", &len, "", &hl, &strid, &ifail);
    EXPECT_EQ(ifail, kFruFailed);
    EXPECT_EQ(strid, -1);
}

TEST_F(FrustrumFiles, SchemaNamesTakeTheSchemaDirectory)
{
    ASSERT_EQ(mkdir("schemas", 0700), 0);
    { std::ofstream("schemas/sch_1.sch_txt") << "schema\n"; }
    // The schema file exists only inside this directory, while the key names no directory. The
    // open can succeed only if the frustrum puts the value of P_SCHEMA in front of the name.
    ScopedEnv env("P_SCHEMA", "schemas");
    int kind = kFruSchema, format = kFruText, len = 5, skip = 0, strid = 0, ifail = -1;
    FrustrumOpenRead(&kind, &format, "sch_1", &len, &skip, &strid, &ifail);
    ASSERT_EQ(ifail, 0);
    close(strid, 1, kFruSchema);
}

} // namespace
