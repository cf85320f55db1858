// CAD models loaded as kernel parts from their transmit blobs, and the
// temporary transmit files of parts read back into their models.
#include "db/geometry/geometry_table.h"
#include "db/geometry_fixture.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "pgm/kernel_session.h"
#include "pgm/part_set.h"
#include "pgm/xmt_files.h"
#include "pgm/pgm_fixture.h"
#include "sgm/db/model_tags.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Stores CAD models whose records point to transmit blobs, loads them as kernel parts, and reads
// transmit files back into the blobs. The parts to be read back are first listed with
// EdsPsAddXmtFile; EdsPsStoreXmtFiles then takes the listed files into their models, while
// EdsPsCleanXmtFiles only deletes them. The checks look at statuses, kernel call counts, blob
// bytes and the files left over. Each fixture test has a temporary directory to itself, so a file
// it did not expect shows up in files().
constexpr const char* kMarkerName = "kwelt_0731_dormiso_0125";
// The code of a kernel model. The look-up by part name finds a model with this code and passes
// over one with 101254.
constexpr int32_t kParasolid = 101867;

class XmtFiles : public GeometryStore {
protected:
    // The directory is changed before the kernel starts, since the frustrum makes its files in the
    // current one.
    void SetUp() override
    {
        GeometryStore::SetUp();
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_ = buf;
        ASSERT_EQ(chdir(tmp_.path().c_str()), 0);
        EdsPsPartListClear();
        startTestKernel();
    }
    // Drops the file list, the part list and the remembered marker model, so that the next test
    // finds none of them. The temporary directory is left while it still exists: tmp_ is destroyed
    // only with the fixture, after this.
    void TearDown() override
    {
        EdsPsResetXmtFiles();
        EdsPsPartListClear();
        stopTestKernel();
        edsPsForgetMarkerModel();
        ASSERT_EQ(chdir(old_.c_str()), 0);
        GeometryStore::TearDown();
    }
    int32_t model(int32_t code, const char* name, int32_t number = 1)
    {
        const int32_t id = cadModel(code, name);
        void* a = nullptr;
        EXPECT_EQ(mDbGetModelWriteKeyId(id, &a), 0);
        // The model's number is the four bytes at offset 1032 of its record.
        std::memcpy(static_cast<char*>(a) + 1032, &number, 4);
        return id;
    }
    // The model's blob holds the part file of a new block, which a fresh
    // kernel session does not hold yet.
    void storeBlock(int32_t id)
    {
        const PK_TAG_t block = KsMakeBlock(1, 2, 3);
        ASSERT_NE(block, 0);
        // The kernel gets the name without its ending; the file it makes is source.xmt_txt.
        ASSERT_EQ(KsPartTransmit(block, "source"), 0);
        ASSERT_EQ(SgmDbCadXmtFileToBlob(id, "source.xmt_txt"), 0);
        // Removed so that a test which expects an empty directory sees only what the load itself
        // leaves.
        std::filesystem::remove("source.xmt_txt");
        // The next session starts with fresh counts.
        stopTestKernel();
        startTestKernel();
    }
    CadModelRecord* record(int32_t id)
    {
        void* a = nullptr;
        EXPECT_EQ(mDbGetModelReadKeyId(id, &a), 0);
        return static_cast<CadModelRecord*>(a);
    }
    DbPersistentPtr blob(int32_t id)
    {
        DbPersistentPtr p{};
        // The heap pointer of the blob is at byte 1052 of the record. Copying its bytes needs no
        // alignment at that offset.
        std::memcpy(&p, reinterpret_cast<const char*>(record(id)) + 1052, sizeof p);
        return p;
    }
    // A blob is a four-byte count followed by that many bytes, so the text is as long as the count
    // says, whatever the size of the block.
    std::string blobText(int32_t id)
    {
        void* a = nullptr;
        EXPECT_EQ(dbAddressForRead(blob(id), &a), 0);
        int32_t n = 0;
        std::memcpy(&n, a, 4);
        return std::string(static_cast<const char*>(a) + 4, n);
    }
    // The bytes of the block behind a heap pointer.
    static int32_t blockLength(DbPersistentPtr p)
    {
        void* h = nullptr;
        // The heap's header is the eight bytes just before the address the pointer names, and its
        // first four hold the length.
        EXPECT_EQ(dbAddressSpan(p.segment, p.offset - 8, 8, 0, &h), 0);
        int32_t n = 0;
        std::memcpy(&n, h, 4);
        return n;
    }
    // A blob of `count` bytes in a block of `capacity`.
    void setBlob(int32_t id, int32_t capacity, const std::string& bytes)
    {
        DbPersistentPtr p{};
        // The capacity has to cover the count as well: 100 bytes of text need 104.
        ASSERT_EQ(dbMalloc(0, capacity, &p), 0);
        void* b = nullptr;
        ASSERT_EQ(dbAddressForWrite(p, &b), 0);
        const auto n = static_cast<int32_t>(bytes.size());
        std::memcpy(b, &n, 4);
        std::memcpy(static_cast<char*>(b) + 4, bytes.data(), bytes.size());
        void* a = nullptr;
        ASSERT_EQ(mDbGetModelWriteKeyId(id, &a), 0);
        std::memcpy(static_cast<char*>(a) + 1052, &p, sizeof p);
    }
    static std::vector<std::string> files()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator("."))
            names.push_back(e.path().filename().string());
        // A directory is walked in no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    static void writeFile(const std::string& name, const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the file can be read
        // at once. Binary mode keeps its length equal to the text's.
        std::ofstream(name, std::ios::binary) << text;
    }
    static int32_t faceCount(PK_TAG_t body)
    {
        int32_t n = 0;
        PK_TAG_t* faces = nullptr;
        EXPECT_EQ(PK_BODY_ask_faces(body, &n, &faces), 0);
        PK_MEMORY_free(faces);
        return n;
    }

    TempDir tmp_;
    std::string old_;
};

TEST(LoadFileName, TheModelsFileNameAndNumberInTheCurrentDirectory)
{
    struct Case {
        const char* name;
        int32_t number;
        const char* key;
        const char* file;
    };
    // Both kinds of slash end the directory part. The number is padded to four digits, and a
    // longer one such as 12345 is kept whole. The key keeps the capital of "Bracket", while the
    // file name is in lower case.
    const Case cases[] = {
        {"D:\\cad\\bracket", 7, "./bracket-ps0007", "./bracket-ps0007.xmt_txt"},
        {"bracket", 12345, "./bracket-ps12345", "./bracket-ps12345.xmt_txt"},
        {"/parts/Bracket", 7, "./Bracket-ps0007", "./bracket-ps0007.xmt_txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string key, file;
        edsPsLoadFileName(c.name, c.number, key, file);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(file, c.file);
    }
}

TEST_F(XmtFiles, AModelLoadsAsAPartAndLeavesNoFile)
{
    const int32_t id = model(kParasolid, "D:\\cad\\bracket", 7);
    storeBlock(id);
    PK_TAG_t part = 0;
    EXPECT_EQ(EdsPsLoadXmtFile(record(id), &part), 0);
    ASSERT_NE(part, 0);
    // A block has six faces, so the whole body came back from the blob.
    EXPECT_EQ(faceCount(part), 6);
    EXPECT_EQ(KsCallCount("GETMOD"), 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(XmtFiles, TheMarkerModelsPartLoadedAgainIsTheLoadedOne)
{
    const int32_t id = model(kParasolid, kMarkerName);
    storeBlock(id);
    PK_TAG_t first = 0;
    ASSERT_EQ(EdsPsLoadXmtFile(record(id), &first), 0);
    ASSERT_NE(first, 0);
    // The test puts the part on the pending list itself, and the second load then answers with it.
    // A listed part goes by the marker model's name, which is why this model has that name.
    EdsPsPartListAdd(first);
    PK_TAG_t again = 0;
    // This status still comes with a part: the caller gets the tag that is already there.
    EXPECT_EQ(EdsPsLoadXmtFile(record(id), &again), 21011001);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(files().empty());
}

TEST_F(XmtFiles, KernelAnswersThatAskForAnotherTry)
{
    struct Case {
        const char* name;
        const char* routine;
        int32_t code;
        int32_t getmods, receives, seintps;
    };
    // After 937 the load calls SEINTP once and then GETMOD again, two calls in all. After 555 it
    // turns to PK_PART_receive and makes no second GETMOD.
    const Case cases[] = {
        {"retry", "GETMOD", 937, 2, 0, 1},
        {"receive", "GETMOD", 555, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = model(kParasolid, "plate");
        storeBlock(id);
        // Injected for one call, so that the second try can succeed.
        KsInject(c.routine, c.code, 1);
        PK_TAG_t part = 0;
        EXPECT_EQ(EdsPsLoadXmtFile(record(id), &part), 0);
        EXPECT_NE(part, 0);
        EXPECT_EQ(KsCallCount("GETMOD"), c.getmods);
        EXPECT_EQ(KsCallCount("PK_PART_receive"), c.receives);
        EXPECT_EQ(KsCallCount("SEINTP"), c.seintps);
        EXPECT_TRUE(files().empty());
        stopTestKernel();
        startTestKernel();
    }
}

TEST_F(XmtFiles, AnUnknownKernelFailureKeepsTheCallersPart)
{
    const int32_t id = model(kParasolid, "plate");
    storeBlock(id);
    KsInject("GETMOD", 1104, 1);
    // A value the load would have to overwrite. The status is 0 although no part was loaded, so
    // the unchanged 42 is what tells the caller.
    PK_TAG_t part = 42;
    EXPECT_EQ(EdsPsLoadXmtFile(record(id), &part), 0);
    EXPECT_EQ(part, 42);
    EXPECT_TRUE(files().empty());
}

TEST_F(XmtFiles, BlobAndFileFailures)
{
    const int32_t empty = model(kParasolid, "empty");
    // No model has the id 999, which gives one status; a model that exists but has no blob gives
    // another.
    EXPECT_EQ(SgmDbCadBlobToXmtFile(999, "x.xmt_txt"), 13000133);
    EXPECT_EQ(SgmDbCadBlobToXmtFile(empty, "x.xmt_txt"), 13000213);
    // With a blob in place the call gets as far as opening the file, which fails for want of the
    // directory.
    setBlob(empty, 200, "abc");
    EXPECT_EQ(SgmDbCadBlobToXmtFile(empty, "no/such/dir.xmt_txt"), 8103002);
    EXPECT_EQ(SgmDbCadXmtFileToBlob(empty, "missing.xmt_txt"), 8103002);
    // Model and file are both missing here, and the status is the model's.
    EXPECT_EQ(SgmDbCadXmtFileToBlob(999, "missing.xmt_txt"), 13000133);
    PK_TAG_t part = 5;
    EXPECT_EQ(EdsPsLoadXmtFile(record(model(kParasolid, "none")), &part), 13000213);
    EXPECT_EQ(part, 5);
    EXPECT_TRUE(files().empty());
}

TEST_F(XmtFiles, ABlobIsReusedOnlyWhileItsCountHoldsTheFile)
{
    const int32_t id = model(kParasolid, "m");
    setBlob(id, 200, std::string(100, 'a'));
    const DbPersistentPtr first = blob(id);

    writeFile("small", std::string(90, 'b'));
    // The 90 bytes are within the count of 100, so the same block is written again and its count
    // drops to 90.
    ASSERT_EQ(SgmDbCadXmtFileToBlob(id, "small"), 0);
    EXPECT_EQ(blob(id).segment, first.segment);
    EXPECT_EQ(blob(id).offset, first.offset);
    EXPECT_EQ(blobText(id), std::string(90, 'b'));

    // 101 bytes would fit the block, but the count said 90.
    writeFile("large", std::string(101, 'c'));
    ASSERT_EQ(SgmDbCadXmtFileToBlob(id, "large"), 0);
    EXPECT_EQ(blobText(id), std::string(101, 'c'));
    // A new block is not cut to the 101 bytes but has at least 524288.
    EXPECT_GE(blockLength(blob(id)), 524288);

    ASSERT_EQ(SgmDbCadBlobToXmtFile(id, "back"), 0);
    // The count stays behind in the blob: the file gets the 101 bytes alone.
    EXPECT_EQ(readFileText("back"), std::string(101, 'c'));
}

TEST_F(XmtFiles, TheModelOfAPartNameIsTheKernelModelOfThatFileName)
{
    // Has the same file name but another code, and is made first, so a search by name alone could
    // stop at it.
    model(101254, "D:\\ug\\bracket", 3);
    const int32_t wanted = model(kParasolid, "D:\\cad\\bracket", 7);
    struct Case {
        const char* name;
        int32_t status, model, number;
    };
    // The name must equal the whole file name of the model's path: a shorter "bracke" does not
    // match, nor does the full path. A miss leaves both answers at -1.
    const Case cases[] = {
        {"bracket", 0, wanted, 7},
        {"bracke", 13000133, -1, -1},
        {"D:\\cad\\bracket", 13000133, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t found = -1, number = -1;
        EXPECT_EQ(EdsPsFindModelByPartName(c.name, &found, &number), c.status);
        EXPECT_EQ(found, c.model);
        EXPECT_EQ(number, c.number);
    }
}

TEST_F(XmtFiles, EachPartIsListedOnceWithAPathInTheCurrentDirectory)
{
    const int32_t wing = model(kParasolid, "wing panel");
    const int32_t deep = model(kParasolid, "/elsewhere/cad/spar beam");
    ASSERT_EQ(EdsPsAddXmtFile(5, wing), 0);
    // The same part with the same model adds nothing, but part 6 with that model is an entry of
    // its own.
    ASSERT_EQ(EdsPsAddXmtFile(5, wing), 0);
    ASSERT_EQ(EdsPsAddXmtFile(6, wing), 0);
    ASSERT_EQ(EdsPsAddXmtFile(7, deep), 0);
    ASSERT_EQ(edsPsXmtFileCount(), 3);
    // The name is the file name up to its first space, without the model's directory, and the
    // number at the end is the entry's place in the list.
    EXPECT_STREQ(edsPsXmtFilePath(0), "wing_new__Brevik_C_version_xmt__xmt0");
    EXPECT_STREQ(edsPsXmtFilePath(1), "wing_new__Brevik_C_version_xmt__xmt1");
    EXPECT_STREQ(edsPsXmtFilePath(2), "spar_new__Brevik_C_version_xmt__xmt2");
    EXPECT_EQ(EdsPsAddXmtFile(8, 999), 13000133);
    EXPECT_EQ(edsPsXmtFileCount(), 3);
}

TEST_F(XmtFiles, StoringReadsEveryListedFileBackAndAddsTheMarkerModel)
{
    const int32_t wing = model(kParasolid, "wing");
    const int32_t marker = model(1, kMarkerName);
    // Storing adds the marker model found here by itself, after the listed parts. With one part
    // listed its entry is number 1, hence the xmt1 in its file name. The model is found although
    // its code is 1.
    ASSERT_EQ(EdsPsFindMarkerModel(), 0);
    setBlob(marker, 64, "old");
    ASSERT_EQ(EdsPsAddXmtFile(5, wing), 0);
    // The file on disk has the listed path with .xmt_txt added. The test writes it in place of the
    // transmit step.
    writeFile("wing_new__Brevik_C_version_xmt__xmt0.xmt_txt", "wing part");
    writeFile("kwelt_0731_dormiso_0125_new__Brevik_C_version_xmt__xmt1.xmt_txt", "marker part");
    EXPECT_EQ(EdsPsStoreXmtFiles(), 0);
    EXPECT_EQ(blobText(wing), "wing part");
    // The 11 bytes are more than the old count of 3, so this blob cannot be reused in place.
    EXPECT_EQ(blobText(marker), "marker part");
    EXPECT_EQ(edsPsXmtFileCount(), 0);
    EXPECT_TRUE(files().empty());
}

TEST_F(XmtFiles, StoringWithoutAFileKeepsTheBlobAndAnEmptyListAddsNothing)
{
    const int32_t marker = model(1, kMarkerName);
    ASSERT_EQ(EdsPsFindMarkerModel(), 0);
    setBlob(marker, 64, "kept");
    // The name the marker model would have as the first entry. As no part is listed, storing must
    // not take the file in, and both file and blob stay as they were.
    writeFile("kwelt_0731_dormiso_0125_new__Brevik_C_version_xmt__xmt0.xmt_txt", "new");
    EXPECT_EQ(EdsPsStoreXmtFiles(), 0);
    EXPECT_EQ(blobText(marker), "kept");
    EXPECT_EQ(files().size(), 1u);

    std::filesystem::remove("kwelt_0731_dormiso_0125_new__Brevik_C_version_xmt__xmt0.xmt_txt");
    // Now the list has an entry but its file is gone, so storing fails before the blob is changed.
    ASSERT_EQ(EdsPsAddXmtFile(3, marker), 0);
    EXPECT_EQ(EdsPsStoreXmtFiles(), 8103002);  // the transmit step wrote no file
    EXPECT_EQ(blobText(marker), "kept");
}

TEST_F(XmtFiles, CleaningDeletesTheFilesUnderTheirListedPaths)
{
    const int32_t wing = model(kParasolid, "wing");
    ASSERT_EQ(EdsPsAddXmtFile(5, wing), 0);
    // Without the .xmt_txt ending this is exactly the listed path, which is the name the cleaning
    // deletes. The unrelated file must outlast it.
    writeFile("wing_new__Brevik_C_version_xmt__xmt0", "x");
    writeFile("unrelated", "y");
    EXPECT_EQ(EdsPsCleanXmtFiles(), 0);
    EXPECT_EQ(edsPsXmtFileCount(), 0);
    EXPECT_EQ(files(), std::vector<std::string>({"unrelated"}));
}

} // namespace
