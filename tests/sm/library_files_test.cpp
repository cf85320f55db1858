/*
 * Builds script libraries and object files through the library functions, then checks the raw
 * bytes on disk and what reading them back gives. A typical test makes a library, writes functions
 * of a known size, closes it and compares words at computed positions. Others patch a closed file
 * and expect the readers to refuse it. Positions in the formats count from the end of a fixed
 * stream header, which the helpers add. The libraries stay owned by the fixture, which releases
 * them after the test.
 */
#include "kcl_script.h"

#include "sm/parser/sm_parse.h"
#include "sm/symfunc/sm_functions.h"
#include "sm/symfunc/sm_library.h"
#include "sm/symfunc/sm_values.h"
#include "utilities/io/stream/block_stream.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Libraries and object files written, checked byte by byte at the offsets
// of their formats, and read back.

namespace {

// Add it to a position to get the offset in the file. The stream header's own words, such as the
// type at offset 4, are read without it.
constexpr int32_t kHeader = 160; // the stream header before position 0

// Gives each test libraries in a temporary directory, functions of a chosen size, and direct
// access to the bytes of the files.
class LibraryFilesTest : public KclScriptTest {
protected:
    void TearDown() override
    {
        // Released while libraries_ still owns the objects these pointers refer to. Libraries a
        // test has already closed are in the list too.
        for (SmLibrary* l : opened_)
            smlibrelease(l);
        KclScriptTest::TearDown();
    }

    // A library (or object file) created new at name in the temporary directory.
    SmLibrary& create(const std::string& name, int32_t size)
    {
        // Size 0 asks for a chained directory that grows by blocks of 64 slots, a positive size
        // for a fixed directory with that many. With compile.objectFile set the result is an
        // object file, so set that first.
        SmLibrary& l = make(name);
        EXPECT_EQ(smlibcreatefile(size, &l), 0) << name;
        return l;
    }
    SmLibrary& make(const std::string& name)
    {
        // Each library is allocated on its own, so references and the pointers in opened_ stay
        // valid when the vector grows.
        libraries_.push_back(std::make_unique<SmLibrary>());
        SmLibrary& l = *libraries_.back();
        std::snprintf(l.fileName, sizeof l.fileName, "%s", dir_.file(name).c_str());
        l.flags = SmLibUpdate;
        opened_.push_back(&l);
        return l;
    }
    void reopen(SmLibrary& l)
    {
        // Closing first means that what is read afterwards comes from the file and not from the
        // open library's state.
        ASSERT_EQ(smlibclose(&l), 0);
        ASSERT_EQ(smlibopen(&l), 0);
    }

    // A function of no variables whose record takes 184 + code bytes.
    SmFunction plain(const char* name, int32_t code)
    {
        SmFunction f{};
        std::snprintf(f.name, sizeof f.name, "%s", name);
        f.revision = SmRevision;
        f.codeSize = code;
        // The buffer is kept in the fixture because the function holds a bare pointer to it. It is
        // filled with the first letter of the name, so a test can recognise the code later, and it
        // has at least one byte so that the pointer is usable for size 0.
        codes_.emplace_back(static_cast<size_t>(code > 0 ? code : 1), static_cast<uint8_t>(name[0]));
        f.code = codes_.back().data();
        return f;
    }
    int32_t write(SmLibrary& l, const char* name, int32_t code)
    {
        SmFunction f = plain(name, code);
        // The name, code and size live just for this call and the fixture; the return value is the
        // status of the write, 0 on success.
        return smfuncwrite(&l, &f);
    }

    static std::vector<unsigned char> bytes(const SmLibrary& l)
    {
        std::ifstream in(l.fileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The word at a stream position of the file.
    static int32_t word(const std::vector<unsigned char>& b, int32_t position)
    {
        int32_t w = 0;
        // Copied rather than cast, since a position need not be aligned for an int32_t. The word
        // is taken in the byte order of the machine.
        std::memcpy(&w, b.data() + position + kHeader, 4);
        return w;
    }
    static std::string name(const std::vector<unsigned char>& b, int32_t position)
    {
        // A name field has 64 bytes, so the length is limited to that even if no zero byte is
        // found.
        return std::string(reinterpret_cast<const char*>(b.data() + position + kHeader),
                           strnlen(reinterpret_cast<const char*>(b.data() + position + kHeader), 64));
    }
    static void patch(SmLibrary& l, int32_t position, int32_t value)
    {
        // Opening for both input and output keeps the existing content; output alone would empty
        // the file. Callers close the library first.
        std::fstream f(l.fileName, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(position + kHeader);
        f.write(reinterpret_cast<const char*>(&value), 4);
    }
    // The {position, size} pair of a slot.
    std::pair<int32_t, int32_t> pair(SmLibrary& l, int32_t slot)
    {
        // The -1 values show up in the result if the seek or read fails, because the checks below
        // do not stop the test.
        int32_t p[2] = {-1, -1};
        l.recordSize = 0;
        EXPECT_EQ(smlibseekentry(&l, slot, 0), 0);
        EXPECT_EQ(smlibread(&l, p, 8), 0);
        return {p[0], p[1]};
    }
    // Reads the function of a slot (or object entry) back.
    int32_t readBack(SmLibrary& l, int32_t slot, SmFunction& f)
    {
        // A slot that cannot be located gives -1 without touching f; otherwise the result is that
        // of the read.
        if (smlibseekfunction(&l, slot) != 0)
            return -1;
        return smlibreadfunction(&l, &f);
    }

    std::vector<std::unique_ptr<SmLibrary>> libraries_;
    std::vector<SmLibrary*> opened_;
    std::vector<std::vector<uint8_t>> codes_;
};

TEST_F(LibraryFilesTest, AChainedLibraryLinksABlockForThe65thFunction)
{
    SmLibrary& l = create("chain.klb", 0);
    ASSERT_EQ(smlibclose(&l), 0);
    auto b = bytes(l);
    // 20 bytes of library words, 8 for the block's link and slot count, then 64 slots of 72 bytes,
    // each a 64-byte name and an 8-byte pair. That makes 4636, where the first record goes.
    const int32_t first = 20 + 8 + 64 * 72;
    EXPECT_EQ(word(b, 0), first);
    EXPECT_EQ(word(b, 4), 0x8030B);
    EXPECT_EQ(word(b, 8), 0);
    EXPECT_EQ(word(b, 12), 64);
    EXPECT_EQ(word(b, 16), 0);
    EXPECT_EQ(word(b, 20), 0);
    EXPECT_EQ(word(b, 24), 64);
    // 4636 + 160 is 4796, more than one block of 4096, so the file takes two.
    EXPECT_EQ(b.size(), 8192u); // the directory runs into a second block
    int32_t type = 0;
    // Offset 4 in the stream header itself, hence no kHeader.
    std::memcpy(&type, b.data() + 4, 4);
    EXPECT_EQ(type, 33);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 80)), "Script Library File");

    ASSERT_EQ(smlibopen(&l), 0);
    // Each record takes 184 + 16 = 200 bytes. The 65th finds the 64 slots of the first block used
    // and forces a second one.
    for (int32_t k = 0; k < 65; ++k)
        ASSERT_EQ(write(l, ("f" + std::to_string(k)).c_str(), 16), 0) << k;
    EXPECT_EQ(smlibslots(&l), 128);
    EXPECT_EQ(smlibfind(&l, "F64"), 64);
    EXPECT_EQ(smlibfind(&l, "f63"), 63);
    ASSERT_EQ(smlibclose(&l), 0);

    b = bytes(l);
    // The new block lies behind the 64 records: 4636 + 64 * 200 = 17436. The record of f64 follows
    // that block, at 17436 + 8 + 4608 = 22052.
    const int32_t second = first + 64 * 200;
    EXPECT_EQ(word(b, 20), second);
    EXPECT_EQ(word(b, second), 0);
    EXPECT_EQ(word(b, second + 4), 64);
    EXPECT_EQ(name(b, second + 8), "f64");
    const int32_t record = second + 8 + 64 * 72;
    // In a block the 64 names come first and the pairs after them, so the first pair is 64 * 64
    // bytes behind the first name.
    EXPECT_EQ(word(b, second + 8 + 64 * 64), record); // the pair of f64
    EXPECT_EQ(word(b, second + 8 + 64 * 64 + 4), 200);
    // The first word is the end of the used space, now 22052 + 200 = 22252.
    EXPECT_EQ(word(b, 0), record + 200);
    EXPECT_EQ(name(b, record), "f64");
    EXPECT_EQ(word(b, record + 80), SmRevision);
}

TEST_F(LibraryFilesTest, AFullFixedDirectoryTakesOnlyReplacements)
{
    SmLibrary& l = create("two.klb", 2);
    ASSERT_EQ(write(l, "a", 8), 0);
    ASSERT_EQ(write(l, "b", 8), 0);
    // Both slots are taken, so a new name is refused and leaves no entry.
    EXPECT_EQ(write(l, "c", 8), 7000057);
    EXPECT_TRUE(reported(7000057));
    EXPECT_EQ(smlibfind(&l, "c"), -1);
    // The name matches "a" without regard to case, so slot 0 is used again and needs no free one.
    // The new size is 184 + 12 = 196.
    ASSERT_EQ(write(l, "A", 12), 0);
    EXPECT_TRUE(said("Replacing function a in library"));
    EXPECT_EQ(smlibfind(&l, "a"), 0);
    EXPECT_EQ(pair(l, 0).second, 196);
    EXPECT_EQ(smlibfind(&l, "b"), 1);
}

TEST_F(LibraryFilesTest, AFreedChunkTakesARecordWholeOrInItsTail)
{
    struct Case {
        int32_t size;
        int32_t offset;   // of the new record in the chunk
        int32_t left;     // what the chunk keeps; 0 when taken whole
    };
    // A chunk of 1000 bytes is freed. A record of 500 goes into its tail and the chunk keeps the
    // first 500; one of 700 takes it whole, and the remaining 300 are not kept as a chunk.
    for (const Case c : {Case{500, 500, 500}, Case{700, 0, 0}}) {
        SmLibrary& l = create("chunk" + std::to_string(c.size) + ".klb", 4);
        // The first record follows 20 bytes of words and 4 slots of 72, at 308. In the first case
        // the new record is therefore at 808.
        const int32_t at = 20 + 4 * 72;
        ASSERT_EQ(write(l, "big", 1000 - 184), 0);
        // Makes sure the freed record is not the last one, so reusing its space differs from
        // adding at the end.
        ASSERT_EQ(write(l, "after", 4), 0);
        ASSERT_EQ(smlibdelete(&l, "big"), 0);
        EXPECT_EQ(smlibfind(&l, "big"), -1);
        ASSERT_EQ(write(l, "new", c.size - 184), 0);
        const int32_t slot = smlibfind(&l, "new");
        ASSERT_EQ(slot, 0); // the freed slot
        EXPECT_EQ(pair(l, slot), std::make_pair(at + c.offset, c.size));
        ASSERT_EQ(smlibclose(&l), 0);
        const auto b = bytes(l);
        // Word 16 holds the position of the first free chunk, or 0 when there is none. The second
        // word of a chunk is its size.
        EXPECT_EQ(word(b, 16), c.left ? at : 0) << c.size;
        if (c.left) {
            EXPECT_EQ(word(b, at + 4), c.left);
        }
        EXPECT_EQ(name(b, at + c.offset), "new");
    }
}

TEST_F(LibraryFilesTest, AnObjectFileChainsItsEntries)
{
    // Must be set before the file is created, since it selects the object format.
    state().compile.objectFile = true;
    SmLibrary& l = create("one.kob", 0);
    ASSERT_EQ(write(l, "only", 16), 0);
    ASSERT_EQ(smlibclose(&l), 0);
    const auto b = bytes(l);
    // 12 bytes of file words, 8 for the entry's link and size, and the record of 184 + 16 = 200
    // make 220.
    EXPECT_EQ(word(b, 0), 12 + 8 + 200);
    EXPECT_EQ(word(b, 4), 0x80457);
    EXPECT_EQ(word(b, 8), 1);
    // The entry at 12 links to 220, where the next one would start. The 0 found there ends the
    // chain.
    EXPECT_EQ(word(b, 12), 220);
    EXPECT_EQ(word(b, 16), 200);
    EXPECT_EQ(name(b, 20), "only");
    EXPECT_EQ(word(b, 220), 0);
    int32_t type = 0;
    std::memcpy(&type, b.data() + 4, 4);
    EXPECT_EQ(type, 34);

    ASSERT_EQ(smlibopen(&l), 0);
    int32_t cursor = 0, size = 0;
    char entry[64];
    // The cursor starts at 0 and becomes -1 at the end. An object entry is identified by its
    // position, here 12, and not by a slot number; smlibfind returns the same value.
    EXPECT_EQ(smlibnextentry(&l, &cursor, entry, &size), 12);
    EXPECT_STREQ(entry, "only");
    EXPECT_EQ(size, 200);
    EXPECT_EQ(smlibnextentry(&l, &cursor, entry, &size), -1);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(smlibfind(&l, "ONLY"), 12);
    // Entries of an object file cannot be deleted.
    EXPECT_EQ(smlibdelete(&l, "only"), -1);
    SmFunction f{};
    ASSERT_EQ(readBack(l, 12, f), 0);
    EXPECT_EQ(f.codeSize, 16);
    EXPECT_EQ(f.flags, SmFuncSaved);
    // The last of the 16 code bytes, so the code was read to its end.
    EXPECT_EQ(f.code[15], 'o');
    smfuncfree(&f);
}

TEST_F(LibraryFilesTest, SortingPutsNamesInOrderAndEmptySlotsLast)
{
    SmLibrary& l = create("sort.klb", 3);
    ASSERT_EQ(write(l, "b", 4), 0);
    ASSERT_EQ(write(l, "x", 8), 0);
    ASSERT_EQ(write(l, "a", 12), 0);
    // Leaves an empty slot between the two names, which sorting has to move to the end.
    ASSERT_EQ(smlibdelete(&l, "x"), 0);
    const auto before = std::vector{pair(l, 0), pair(l, 1), pair(l, 2)};
    ASSERT_EQ(smlibclose(&l), 0);
    // Takes a file name and works on the file itself, so the library is closed before and opened
    // again after.
    ASSERT_EQ(smlibsort(l.fileName), 0);
    EXPECT_TRUE(said("2 entries sorted in library " + std::string(l.fileName)));
    ASSERT_EQ(smlibopen(&l), 0);
    const auto b = bytes(l);
    EXPECT_EQ(name(b, 20), "a");
    EXPECT_EQ(name(b, 84), "b");
    EXPECT_EQ(name(b, 148), "");
    // Each pair moves with its name while the records stay where they are: "a" was in slot 2 and
    // "b" in slot 0. The pair of the deleted entry goes last with its empty name.
    EXPECT_EQ(pair(l, 0), before[2]);
    EXPECT_EQ(pair(l, 1), before[0]);
    EXPECT_EQ(pair(l, 2), before[1]);
}

TEST_F(LibraryFilesTest, ARecordOfAnUnknownRevisionCountsAsNotFound)
{
    SmLibrary& l = create("old.klb", 4);
    SmFunction f = plain("old", 8);
    f.revision = 110;
    // Writing accepts the revision; it is the reader that refuses it.
    ASSERT_EQ(smfuncwrite(&l, &f), 0);
    SmFunction back{};
    EXPECT_EQ(readBack(l, 0, back), -1);
    EXPECT_TRUE(said("Bad revision 110 for library function"));
    // The refused read must leave the caller's function empty, with no half-filled pointers to
    // free.
    EXPECT_EQ(back.revision, 0);
    EXPECT_EQ(back.code, nullptr);
    EXPECT_EQ(back.variables, nullptr);
}

// Every field of a compiled function read back equal, and the copy runs.
TEST_F(LibraryFilesTest, ACompiledFunctionReadsBackEqual)
{
    // The variables cover the cases that are stored differently: an argument, static scalars and
    // strings, arrays with and without initial values, and a plain string.
    ASSERT_EQ(script({"FUNCTION fun(a)", "  INTEGER a", "  STATIC INTEGER count = 1200",
                      "  STATIC STRING label[8] = \"tag\"", "  REAL grid(0:2, 3)", "  INTEGER k(3) = 4, 5, 6",
                      "  STRING s[5]", "  s = label", "  count += a", "  RETURN count + k(2)", "END FUNCTION"}),
              0);
    SmFunction* compiled = record("fun");
    ASSERT_NE(compiled, nullptr);
    SmLibrary& l = create("fun.klb", 8);
    ASSERT_EQ(smfuncwrite(&l, compiled), 0);
    reopen(l);
    SmFunction f{};
    ASSERT_EQ(readBack(l, smlibfind(&l, "fun"), f), 0);

    EXPECT_STREQ(f.name, "fun");
    EXPECT_EQ(std::memcmp(f.stamp, compiled->stamp, sizeof f.stamp), 0);
    // Member pointers let one check cover the whole list of sizes and counts. Add a new size field
    // of SmFunction here.
    for (auto field : {&SmFunction::revision, &SmFunction::varCount, &SmFunction::codeSize, &SmFunction::staticSize,
                       &SmFunction::dynamicSize, &SmFunction::extraSize, &SmFunction::controlBlocks,
                       &SmFunction::classwideSize})
        EXPECT_EQ(f.*field, compiled->*field);
    ASSERT_EQ(f.varCount, compiled->varCount);
    ASSERT_GE(f.varCount, 6);
    for (int32_t k = 0; k < f.varCount; ++k) {
        const SmValue& a = *f.variables[k];
        const SmValue& c = *compiled->variables[k];
        EXPECT_EQ(a.slot, c.slot) << k;
        EXPECT_EQ(a.storageClass, c.storageClass) << k;
        EXPECT_EQ(a.dataType, c.dataType) << k;
        // The journaled mark is not kept in the file, so it is masked out of the expected flags.
        EXPECT_EQ(a.flags, c.flags & ~SmFlagJournaled) << k;
        EXPECT_EQ(a.stringMax, c.stringMax) << k;
        EXPECT_STREQ(a.name, c.name);
        int32_t bounds = 0;
        smsymboundssize(&c, &bounds);
        ASSERT_EQ(a.bounds != nullptr, c.bounds != nullptr) << k;
        if (c.bounds) {
            EXPECT_EQ(std::memcmp(a.bounds, c.bounds, static_cast<size_t>(bounds)), 0) << k;
            // The bounds must point into the extra area of the function read back, not at the
            // compiled original.
            EXPECT_GE(reinterpret_cast<char*>(a.bounds), f.extraArea);
        }
        // Static arrays and strings keep their data behind a pointer, and the two pointers differ,
        // so the contents are compared. For the rest the data field itself must be equal.
        if (c.storageClass == SmClassStatic && (c.bounds || (c.dataType & SmTypeMask) == SmTypeString)) {
            EXPECT_EQ(std::memcmp(a.data.pointer, c.data.pointer, static_cast<size_t>(smsymdatasize(&c, nullptr))), 0);
        } else {
            EXPECT_EQ(std::memcmp(&a.data, &c.data, sizeof a.data), 0) << k;
        }
    }
    EXPECT_EQ(std::memcmp(f.code, compiled->code, static_cast<size_t>(f.codeSize)), 0);
    EXPECT_EQ(f.flags, SmFuncSaved);

    // The compiled original is removed first, so that the run below uses the copy made from the
    // file.
    smfuncclear("fun", 1);
    ASSERT_NE(smfunccopy(0, &f), nullptr);
    // count starts at 1200 and gains 5, and k(2) is the second of 4, 5, 6, so the result is 1205 +
    // 5 = 1210.
    EXPECT_EQ(runInt("fun", {smtestint(5)}), 1205 + 5);
    smfuncfree(&f);
}

// Lengths and links of a damaged file are checked before anything follows them.
TEST_F(LibraryFilesTest, DamagedLengthsAndLinksAreRefused)
{
    ASSERT_EQ(script({"FUNCTION fun(a)", "  INTEGER a", "  STATIC STRING label[8] = \"tag\"", "  RETURN a",
                      "END FUNCTION"}),
                      0);
    struct Damage {
        const char* what;
        int32_t offset; // from the record, or from 0 when absolute
        bool absolute;
        int32_t value;
    };
    // In the record the variable entries start at 184 and take 40 bytes each, so with two of them
    // the first name length is at 264. In the file the pair of slot 0 follows 20 bytes of words
    // and 8 names of 64, at 532 with its size at 536.
    const Damage damages[] = {
        {"variable count", 84, false, 0x7fffffff},
        {"code size", 88, false, 100000},
        {"extra size", 112, false, 0},
        {"first name length", 184 + 40 * 2, false, 0x7ffffff0},
        {"record size in the pair", 20 + 8 * 64 + 4, true, 0x7fffff00},
        {"record position in the pair", 20 + 8 * 64, true, -8},
    };
    for (const Damage& d : damages) {
        // Each kind of damage gets a file of its own, numbered by its place in the array, so they
        // do not add up.
        SmLibrary& l = create(std::string("damaged") + std::to_string(&d - damages) + ".klb", 8);
        ASSERT_EQ(smfuncwrite(&l, record("fun")), 0);
        // A third variable would move the name length, and the patch would then hit some other
        // field.
        ASSERT_EQ(record("fun")->varCount, 2) << "the offsets above count two variables";
        const int32_t at = pair(l, 0).first;
        ASSERT_EQ(smlibclose(&l), 0);
        patch(l, d.absolute ? d.offset : at + d.offset, d.value);
        ASSERT_EQ(smlibopen(&l), 0);
        SmFunction f{};
        // The read must fail and also leave no pointers in f, which nobody frees here.
        EXPECT_EQ(readBack(l, 0, f), -1) << d.what;
        EXPECT_EQ(f.code, nullptr) << d.what;
        EXPECT_EQ(f.variables, nullptr) << d.what;
    }

    // A chained directory whose block count runs past the file.
    SmLibrary& chained = create("blocks.klb", 0);
    ASSERT_EQ(smlibclose(&chained), 0);
    patch(chained, 24, 1000000);
    // Opening still succeeds. The bad count is noticed when the directory is walked, so each
    // function that walks it has to fail by itself.
    EXPECT_EQ(smlibopen(&chained), 0);
    EXPECT_EQ(smlibslots(&chained), -1);
    EXPECT_EQ(smlibfind(&chained, "fun"), -1);
    EXPECT_EQ(smlibloaddirectory("fun", &chained), -1);
    ASSERT_EQ(smlibclose(&chained), 0);
    // ... or whose next block points back at itself.
    patch(chained, 24, 64);
    patch(chained, 20, 20);
    ASSERT_EQ(smlibopen(&chained), 0);
    EXPECT_EQ(smlibslots(&chained), -1);
    ASSERT_EQ(smlibclose(&chained), 0);
    // ... or starts inside it: the blocks' slots would overlap (a chain of
    // such blocks reads each name many times).
    patch(chained, 20, 28);
    ASSERT_EQ(smlibopen(&chained), 0);
    EXPECT_EQ(smlibslots(&chained), -1);

    // An object entry chain that loops.
    state().compile.objectFile = true;
    SmLibrary& object = create("loop.kob", 0);
    ASSERT_EQ(smfuncwrite(&object, record("fun")), 0);
    ASSERT_EQ(smlibclose(&object), 0);
    // The entry at 12 now names itself as the next one. It is refused at the first step, so a
    // search cannot circle for ever, and even the intact name "fun" is not found.
    patch(object, 12, 12);
    ASSERT_EQ(smlibopen(&object), 0);
    int32_t cursor = 0;
    EXPECT_EQ(smlibnextentry(&object, &cursor, nullptr, nullptr), -1);
    EXPECT_EQ(smlibfind(&object, "fun"), -1);
    EXPECT_EQ(smlibseekfunction(&object, 12), -1);
}

TEST_F(LibraryFilesTest, MergingCopiesEveryEntryAndReplacesUnlessNoCheck)
{
    SmLibrary& source = create("source.klb", 4);
    ASSERT_EQ(write(source, "f", 8), 0);
    ASSERT_EQ(write(source, "g", 12), 0);
    ASSERT_EQ(smlibclose(&source), 0);
    struct Case {
        int32_t noCheck;
        int32_t fs; // entries named f afterwards
    };
    // Without the check f is added beside the existing one, giving two; with it the old f is
    // replaced and one remains. Adding g makes the total one more than the number of fs in both
    // cases.
    for (const Case c : {Case{1, 2}, Case{0, 1}}) {
        SmLibrary& target = create("target" + std::to_string(c.noCheck) + ".klb", 4);
        ASSERT_EQ(write(target, "f", 4), 0);
        ASSERT_EQ(smlibclose(&target), 0);
        // Merging works by file name, so both libraries are closed before it.
        ASSERT_EQ(smlibmerge(c.noCheck, source.fileName, target.fileName), 0);
        EXPECT_TRUE(said("2 entries merged into library " + std::string(target.fileName)));
        ASSERT_EQ(smlibopen(&target), 0);
        int32_t cursor = 0, fs = 0, total = 0;
        char entry[64];
        for (int32_t size = 0; smlibnextentry(&target, &cursor, entry, &size) >= 0; ++total)
            fs += std::strcmp(entry, "f") == 0;
        EXPECT_EQ(fs, c.fs) << c.noCheck;
        EXPECT_EQ(total, c.fs + 1) << c.noCheck;
        SmFunction g{};
        ASSERT_EQ(readBack(target, smlibfind(&target, "g"), g), 0);
        // g has 12 code bytes and f has 8, so a mix-up of the two records would show here.
        EXPECT_EQ(g.codeSize, 12);
        EXPECT_EQ(g.code[0], 'g');
        smfuncfree(&g);
    }
}

TEST_F(LibraryFilesTest, TheDirectoryIndexFindsNamesWithoutRegardToCase)
{
    SmLibrary& l = create("index.klb", 0);
    ASSERT_EQ(write(l, "Alpha", 4), 0);
    ASSERT_EQ(write(l, "beta", 4), 0);
    ASSERT_EQ(smlibclose(&l), 0);
    // Clears the update mode as well, so the directory is loaded from a library that starts out
    // closed and without flags.
    l.flags = 0;
    // Returns the slot, 1 for the second name written, and opens the library itself. On a miss it
    // returns -1 and leaves the library closed.
    EXPECT_EQ(smlibloaddirectory("BETA", &l), 1);
    EXPECT_NE(l.index, nullptr);
    EXPECT_NE(l.flags & SmLibOpen, 0); // left open for the read
    ASSERT_EQ(smlibclose(&l), 0);
    EXPECT_EQ(smlibloaddirectory("alpha", &l), 0);
    ASSERT_EQ(smlibclose(&l), 0);
    EXPECT_EQ(smlibloaddirectory("gamma", &l), -1);
    EXPECT_EQ(l.flags & SmLibOpen, 0);
    ASSERT_EQ(smlibrelease(&l), 0);
    EXPECT_EQ(l.index, nullptr);
}

TEST_F(LibraryFilesTest, OpeningRefusesFilesOfAnotherKind)
{
    SmLibrary& l = create("kind.klb", 2);
    ASSERT_EQ(smlibclose(&l), 0);
    struct Case {
        int32_t position; // -1: the stream header's type word
        int32_t value;
        int32_t status;
    };
    for (const Case c : {Case{-1, 35, 7000056}, Case{4, 0x80300, 7000062}, Case{12, 65, 7000062}}) {
        SmLibrary& k = create("kind" + std::to_string(c.value) + ".klb", 2);
        ASSERT_EQ(smlibclose(&k), 0);
        // patch adds kHeader to the position, so subtracting it here reaches offset 4 of the
        // stream header.
        patch(k, c.position < 0 ? 4 - kHeader : c.position, c.value);
        EXPECT_EQ(smlibopen(&k), c.status) << c.value;
        // A refused file must not stay marked as open.
        EXPECT_EQ(k.flags & SmLibOpen, 0);
    }
}

} // namespace

namespace {

TEST_F(LibraryFilesTest, TheLibraryForCompiledFunctionsIsOpenedOrMadeNew)
{
    // Without update an existing file of the name is replaced by a new library.
    SmLibrary& fresh = make("target");
    fresh.flags = 0;
    // The content is no library at all, so a success below shows that the old file was replaced
    // and not opened.
    dir_.write("target.klb", "not a library");
    int32_t created = -1;
    ASSERT_EQ(smioopenlib(&fresh, 2, &created), 0);
    EXPECT_EQ(created, 1);
    // The library was named "target", so the extension has been added to its own file name.
    EXPECT_EQ(std::string(fresh.fileName), dir_.file("target.klb"));
    ASSERT_EQ(write(fresh, "kept", 4), 0);
    // Already open: nothing is done.
    ASSERT_EQ(smioopenlib(&fresh, 2, &created), 0);
    EXPECT_EQ(created, 0);
    ASSERT_EQ(smlibclose(&fresh), 0);

    // In update mode the existing library is opened with what it holds.
    SmLibrary& update = make("target");
    // With this flag the function written above survives; without it the file would be made new
    // again, as in the first part.
    update.flags = SmLibUpdate;
    ASSERT_EQ(smioopenlib(&update, 2, &created), 0);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(smlibfind(&update, "kept"), 0);
    EXPECT_EQ(update.fixedSize, 2);
    ASSERT_EQ(smlibclose(&update), 0);

    // ... and made when there is none.
    SmLibrary& missing = make("other");
    missing.flags = SmLibUpdate;
    ASSERT_EQ(smioopenlib(&missing, 0, &created), 0);
    EXPECT_EQ(created, 1);
    // Size 0 makes a chained directory, whose first block has 64 slots.
    EXPECT_EQ(smlibslots(&missing), 64);
}

} // namespace
