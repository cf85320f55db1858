// The CAD model update at database open: kernel tags found again through
// the model-tag ids of a reloaded part, native records of Unigraphics
// geometry; and the trimmed-surface buffer's making of kernel faces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/pref/preferences.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "sgm/db/stored_blobs.h"
#include "kernel_face_store.h"
#include "pgm/kernel_session.h"
#include "pgm/part_set.h"
#include "pgm/xmt_files.h"
#include "sgm/db/cad_geometry_update.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_part_services.h"
#include "sgm/db/trim_surface_buffer.h"
#include "sgm/db/surface_refit.h"
#include "pgm/face_conversion_driver.h"
#include "pgm/face_exact_conversion.h"
#include "utilities/memory/tracked_alloc.h"
#include "sgm/ugeval/native_definitions.h"
#include "sgm/support/loop_samples.h"
#include "support/picket_mode.h"
#include "utilities/memory/raw_heap.h"

namespace {

// Stores kernel faces and native geometry in a database, lets the CAD update run, and reads the
// blobs and tag records back. For kernel faces the usual path is to store a face, mark it with its
// model-tag id, transmit the part into the model, restart the kernel and then update, so that only
// the id can lead back to the face. The last tests turn stored faces into trimmed surfaces in a
// buffer that is shared by the process. These two numbers select the kind of CAD model.
constexpr int32_t kParasolid = 101867;
constexpr int32_t kUnigraphics = 101254;

// Adds to the face store the helpers that make its kernel tags stale, and resets the process-wide
// state of the part list, transmit files, marker model and trimmed-surface buffer between tests.
class CadUpdate : public KernelFaceStore {
protected:
    void SetUp() override
    {
        KernelFaceStore::SetUp();
        EdsPsPartListClear();
    }
    void TearDown() override
    {
        unsetenv("PS2TS");
        // Mode 1 takes no blob and empties the buffer.
        SgmTrimSfBufferMake(1, nullptr);
        EdsPsResetXmtFiles();
        EdsPsPartListClear();
        edsPsForgetMarkerModel();
        KernelFaceStore::TearDown();
    }
    static std::vector<PK_TAG_t> faces(PK_TAG_t body)
    {
        int32_t n = 0;
        PK_TAG_t* f = nullptr;
        EXPECT_EQ(PK_BODY_ask_faces(body, &n, &f), 0);
        // The kernel allocated the array, so it is copied and then given back through the kernel's
        // own free function.
        std::vector<PK_TAG_t> out(f, f + n);
        PK_MEMORY_free(f);
        return out;
    }
    // The part goes into the model's transmit blob; the next session starts
    // afresh, so every kernel tag held in the store is stale.
    void storePart(int32_t model, PK_TAG_t part)
    {
        // The order matters: the part can be transmitted only while its session lives, and the
        // file must be in the model's blob before it is removed. After the restart, tags taken
        // earlier, such as the block and its faces, must not be used again.
        ASSERT_EQ(KsPartTransmit(part, "source"), 0);
        ASSERT_EQ(SgmDbCadXmtFileToBlob(model, "source.xmt_txt"), 0);
        std::filesystem::remove("source.xmt_txt");
        stopTestKernel();
        startTestKernel();
    }
    static int32_t recordTag(int32_t tagId)
    {
        void* a = nullptr;
        EXPECT_EQ(mDbGetTagReadKeyId(tagId, &a), 0);
        int32_t t = 0;
        std::memcpy(&t, static_cast<const char*>(a) + geomrec::kTagKernelTag, 4);
        return t;
    }
    // A kernel face stored with its kernel tag cleared.
    struct Stored {
        int32_t surface, tagId;
    };
    Stored store(PK_TAG_t face)
    {
        std::vector<int32_t> blob = storeFace(face);
        // storeFace leaves the id of the new surface in surface_, and word 28 of the blob is the
        // id of its model tag.
        const Stored s{surface_, blob[28]};
        // The kernel tag is kept in two places, word 27 of the blob and the tag record. Both are
        // cleared, so a tag found later must come from the update.
        blob[27] = 0;
        setBlob(3, surface_, blob);
        EXPECT_EQ(SgmDbModifyCadModelTag(4, s.tagId, 0, nullptr, 0, 0, 0, nullptr, nullptr), 0);
        return s;
    }
    // A native curve (118) of the definition.
    int32_t nativeCurve(const ugtest::Words& definition)
    {
        // A definition word has eight bytes and takes two blob words, hence the doubled size. The
        // definition itself starts at word 25.
        std::vector<int32_t> blob = blobOf(118, 22 + 4 + 2 * static_cast<int32_t>(definition.size()), 22);
        std::memcpy(blob.data() + 25, definition.data(), 8 * definition.size());
        const int32_t c = curve(0, {});
        setBlob(2, c, blob);
        return c;
    }
};

TEST_F(CadUpdate, KernelTagsAreFoundAgainThroughTheirModelTagIds)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const std::vector<PK_TAG_t> f = faces(block);
    ASSERT_GE(f.size(), 3u);
    const Stored a = store(f[0]);
    const Stored b = store(f[1]);
    const Stored gone = store(f[2]);
    // The first face carries both ids; no entity carries the third.
    ASSERT_EQ(SgmPsSetTagAttrib(f[0], a.tagId), 0);
    // A second id on the same face is added to the first, so two stored surfaces can lead to one
    // kernel face.
    ASSERT_EQ(SgmPsSetTagAttrib(f[0], b.tagId), 0);
    storePart(model_, block);

    ASSERT_EQ(SgmDbCadUpdateGeometryDefs(kParasolid), 0);
    const int32_t renewed = storedBlob(3, a.surface)[27];
    ASSERT_GT(renewed, 0);
    int32_t cls = 0;
    ASSERT_EQ(PK_ENTITY_ask_class(renewed, &cls), 0);
    EXPECT_EQ(cls, PK_CLASS_face);
    EXPECT_EQ(attribInts(renewed, "CORVALA_TAG_V10"), (std::vector<int32_t>{a.tagId, b.tagId}));
    EXPECT_EQ(storedBlob(3, b.surface)[27], renewed);
    EXPECT_EQ(recordTag(a.tagId), renewed);
    EXPECT_EQ(recordTag(b.tagId), renewed);
    // An id that no entity carries gives -1 in both the blob and the tag record, which tells it
    // apart from the cleared value 0.
    EXPECT_EQ(storedBlob(3, gone.surface)[27], -1);
    EXPECT_EQ(recordTag(gone.tagId), -1);
    // The loaded part is pending and the cache is gone.
    EXPECT_EQ(edsPsPendingCount(), 1);
    EXPECT_EQ(SgmPsTagCacheCount(), 0);
}

TEST_F(CadUpdate, ReopeningTheDatabaseRenewsKernelTags)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const PK_TAG_t face = faces(block)[0];
    const Stored s = store(face);
    ASSERT_EQ(SgmPsSetTagAttrib(face, s.tagId), 0);
    storePart(model_, block);
    ASSERT_EQ(file_->commit(), 0);
    // No update is called here. Reopening has to run it, and the commit comes first so that the
    // reopened file holds the blobs and the transmitted part.
    ASSERT_EQ(file_->reopen(), 0);
    const int32_t renewed = storedBlob(3, s.surface)[27];
    ASSERT_GT(renewed, 0);
    EXPECT_EQ(attribInts(renewed, "CORVALA_TAG_V10"), std::vector<int32_t>{s.tagId});
    EXPECT_EQ(recordTag(s.tagId), renewed);
}

// A stored blob whose length runs past its record is left as it is: the
// update neither walks nor copies it, renews the others, and every read of
// it says the database is damaged.
TEST_F(CadUpdate, ADamagedBlobIsNotFollowedAndTheOthersAreRenewed)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const std::vector<PK_TAG_t> f = faces(block);
    const Stored sound = store(f[0]);
    const Stored damaged = store(f[1]);
    ASSERT_EQ(SgmPsSetTagAttrib(f[0], sound.tagId), 0);
    ASSERT_EQ(SgmPsSetTagAttrib(f[1], damaged.tagId), 0);
    storePart(model_, block);
    void* record = nullptr;
    ASSERT_EQ(geom::writeKeyId(geom::kSurface, damaged.surface, &record), 0);
    const DbPersistentPtr at = geomrec::pointerAt(record, geomrec::kSurfaceBlob);
    void* header = nullptr;
    // The record's size in bytes stands eight bytes before the blob, and a quarter of it is the
    // number of words the record can hold.
    ASSERT_EQ(dbAddressFor(at.segment, at.offset - 8, 0, &header), 0);
    const int32_t recordWords = *static_cast<const int32_t*>(header) / 4;
    void* blob = nullptr;
    ASSERT_EQ(dbAddressForWrite(at, &blob), 0);
    // Word 1 is the blob's length in words. One more than the record holds is the smallest length
    // that runs past it.
    static_cast<int32_t*>(blob)[1] = recordWords + 1;

    testing::internal::CaptureStderr();
    // The damage is reported on the error stream with the surface's id, but the update as a whole
    // still succeeds.
    ASSERT_EQ(SgmDbCadUpdateGeometryDefs(kParasolid), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the blob of surface " + std::to_string(damaged.surface)), std::string::npos) << said;
    EXPECT_GT(storedBlob(3, sound.surface)[27], 0);
    // The face's attribute is in the part, so a renewed tag would be possible. The 0 written by
    // store shows that the blob was left alone.
    EXPECT_EQ(storedBlob(3, damaged.surface)[27], 0);
    const int32_t* read = nullptr;
    EXPECT_EQ(SgmUGetSurfaceBlobById(damaged.surface, &read), kDbDamaged);
}

TEST_F(CadUpdate, OlderTagAttributesAreConverted)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const PK_TAG_t face = faces(block)[0];
    const Stored s = store(face);
    const int32_t owners[] = {PK_CLASS_face};
    const int32_t fields[] = {PK_ATTRIB_FIELD_integer};
    // This builds the older attribute by hand, with a single integer on a face. After the update
    // its id must stand under the newer name, and the older attribute must be gone.
    PK_ATTDEF_sf_t sf{"CORVALA_TAG", PK_ATTRIB_CLASS_02, 1, owners, 1, fields};
    PK_TAG_t def = 0, attrib = 0;
    ASSERT_EQ(PK_ATTDEF_create(&sf, &def), 0);
    ASSERT_EQ(PK_ATTRIB_create_empty(face, def, &attrib), 0);
    ASSERT_EQ(PK_ATTRIB_set_ints(attrib, 0, 1, &s.tagId), 0);
    storePart(model_, block);

    ASSERT_EQ(SgmDbCadUpdateGeometryDefs(kParasolid), 0);
    const int32_t renewed = storedBlob(3, s.surface)[27];
    ASSERT_GT(renewed, 0);
    EXPECT_EQ(attribInts(renewed, "CORVALA_TAG_V10"), std::vector<int32_t>{s.tagId});
    EXPECT_TRUE(attribInts(renewed, "CORVALA_TAG").empty());
}

TEST_F(CadUpdate, TagLookupIsPerPartAndByModelTagId)
{
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    const std::vector<PK_TAG_t> f = faces(block);
    ASSERT_EQ(SgmPsSetTagAttrib(f[0], 40), 0);
    ASSERT_EQ(SgmPsSetTagAttrib(f[1], 7), 0);
    ASSERT_EQ(SgmPsSetTagAttrib(f[1], 90), 0);
    // Lookups are answered from a cache that this call fills for the one part. Without it they
    // fail, as the last lines show after the reset.
    ASSERT_EQ(SgmPsSyncTagAttribs(block, 0), 0);
    struct Case {
        int32_t tagId;
        PK_TAG_t entity;
    };
    // Id 8 is on no face. The lookup still succeeds and gives -1 as the entity, whereas a part
    // that was never synchronised gives -1 as the status.
    for (const Case& c : {Case{40, f[0]}, Case{7, f[1]}, Case{90, f[1]}, Case{8, -1}}) {
        int32_t entity = 0;
        EXPECT_EQ(SgmPsTagLookup(block, "", c.tagId, &entity), 0) << c.tagId;
        EXPECT_EQ(entity, c.entity) << c.tagId;
    }
    int32_t entity = 0;
    EXPECT_EQ(SgmPsTagLookup(block + 1000, "", 40, &entity), -1);
    SgmPsTagCacheReset();
    EXPECT_EQ(SgmPsTagLookup(block, "", 40, &entity), -1);
}

TEST_F(CadUpdate, PartLoadedTwiceEndsTheUpdateButTheMarkersFailingLoadIsSkipped)
{
    // The marker model holds no transmit blob.
    cadModel(kParasolid, "kwelt_0731_dormiso_0125");
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    storePart(model_, block);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SgmDbCadUpdateGeometryDefs(kParasolid), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Fatal"), std::string::npos);
    // The same part again in the next update.
    testing::internal::CaptureStdout();
    // The first update left the part loaded in this session. Loading it again is an error that
    // ends the update, unlike the marker model's failing load.
    EXPECT_EQ(SgmDbCadUpdateGeometryDefs(kParasolid), kXmtPartAlreadyLoaded);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Fatal Error: Unable to load Parasolid kernel.\n"), std::string::npos) << out;
}

TEST_F(CadUpdate, NativeGeometryGetsItsRecordsAndUnigraphicsModelsAreRefused)
{
    const int32_t line = nativeCurve(ugtest::LineCurve({1, 2, 3}, {0, 0, 2}));
    std::vector<int32_t> blob = blobOf(1029, 28 + 4, 28);
    const ugtest::Words plane = ugtest::Plane(1, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    blob.resize(blob.size() + 2 * plane.size());
    // The blob grew after it was made, so its length word has to be set again before it is stored.
    blob[1] = static_cast<int32_t>(blob.size());
    std::memcpy(blob.data() + 31, plane.data(), 8 * plane.size());
    const int32_t c = curve(0, {});
    const int32_t s = surface(0, {c});
    setBlob(3, s, blob);
    // The kernel face of the store is not touched: no Parasolid update.
    const std::vector<int32_t> face = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    std::vector<int32_t> stale = face;
    // This kernel tag is deliberately wrong. It must survive the Unigraphics update, which shows
    // that Parasolid faces are not touched by it.
    stale[27] = 12345;
    setBlob(3, surface_, stale);

    ASSERT_EQ(SgmDbCadUpdateGeometryDefs(kUnigraphics), 0);
    // The update writes its record just before the definition, in word 24 for the curve and in
    // word 30 for the surface.
    EXPECT_NE(storedBlob(2, line)[24], 0);
    EXPECT_NE(storedBlob(3, s)[30], 0);
    EXPECT_EQ(storedBlob(3, surface_)[27], 12345);

    cadModel(kUnigraphics, "ug");
    const int32_t other = nativeCurve(ugtest::LineCurve({0, 0, 0}, {1, 0, 0}));
    testing::internal::CaptureStdout();
    // The first update passed because the store then had no Unigraphics model. Now that one exists
    // the update is refused, and the check on the other curve shows that no record was made for
    // it.
    EXPECT_EQ(SgmDbCadUpdateGeometryDefs(kUnigraphics), 21000001);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 matches only at the start, so the message must open the
    // output.
    EXPECT_EQ(out.rfind("Cannot access database with UG parts using standard k7\n"
                        "executable.  Make sure that the database has been properly converted.\n"
                        "sgm/db/SgmDbCadUpdateGeometryDefs ",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find(": status = 21000001\n"), std::string::npos) << out;
    EXPECT_EQ(storedBlob(2, other)[24], 0);
}

// ---- The buffer's making ----

TEST_F(CadUpdate, BufferMakeModes)
{
    const std::vector<int32_t> blob = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    std::vector<int32_t> other = blob;
    // Word 0 is the kind of the blob. A kind that cannot be converted is refused, and the buffer
    // stays empty.
    other[0] = 1001;
    EXPECT_EQ(SgmTrimSfBufferMake(0, other.data()), 21011004);
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);

    ASSERT_EQ(SgmTrimSfBufferMake(0, blob.data()), 0);
    EXPECT_EQ(SgmTrimSfBufferFitMode(), 0);
    const int32_t exact = SgmTrimSfBufferSize();
    EXPECT_GT(exact, 0);
    EXPECT_EQ(SgmTrimSfBufferMake(1, nullptr), 0);
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);

    // Mode 2 asks for a fitted surface and mode 0 for the exact form. The fit flag stays set until
    // the result is copied out, and the copy sets it back to 0.
    ASSERT_EQ(SgmTrimSfBufferMake(2, blob.data()), 0);
    EXPECT_EQ(SgmTrimSfBufferFitMode(), 1);
    // The buffer's size is in bytes, the blob's words have four.
    std::vector<int32_t> out(static_cast<size_t>(SgmTrimSfBufferSize() / 4));
    int32_t st = -1;
    SgmTrimSfBufferCopy(4 * static_cast<int32_t>(out.size()), out.data(), &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(out[0], 1002);
    EXPECT_EQ(SgmTrimSfBufferFitMode(), 0);
}


TEST_F(CadUpdate, BufferMakeGivesNoMemoryWhenTheExactConversionHasNone)
{
    const std::vector<int32_t> blob = storeFace(firstFace(KsMakeBlock(1, 2, 3)));
    // The conversion's first block is refused (picket mode lets the request
    // fail); nothing else is tried and the buffer stays empty.
    memdebugsettings().outOfMemoryText = false;
    testing::internal::CaptureStderr();
    startPicketMode();
    // The next heap request is made to fail. Everything from here until the settings are restored
    // must stay free of checks that could leave early, or later tests would run with a failing
    // heap.
    rawheapfailafter(1);
    const int32_t code = SgmTrimSfBufferMake(0, blob.data());
    rawheapfailafter(0);
    memdebugsettings().picketMode = false;
    memdebugsettings().outOfMemoryText = true;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1000025);
    EXPECT_EQ(SgmTrimSfBufferSize(), 0);
    // With memory the same face converts.
    ASSERT_EQ(SgmTrimSfBufferMake(0, blob.data()), 0);
    EXPECT_GT(SgmTrimSfBufferSize(), 0);
}


// In fit mode a face whose edges no stored entity holds cannot be fitted;
// its exact form, refitted at the geometric tolerance, is the result: a
// trimmed surface whose loops run within that tolerance of the exact form's.
TEST_F(CadUpdate, BufferMakeInFitModeFallsBackToTheRefittedExactForm)
{
    const double tolerance = 0.002;
    ASSERT_EQ(DbSetRealPreference(303, static_cast<float>(tolerance)), 0);
    struct Case {
        const char* name;
        PK_TAG_t stored, named;
    };
    // Each case takes two faces from bodies of different size. One is stored, and the other is
    // only named by its kernel tag, so no stored entity holds its edges.
    const Case cases[] = {{"block", firstFace(KsMakeBlock(1, 2, 3)), firstFace(KsMakeBlock(2, 3, 4))},
                          {"sphere", firstFace(KsMakeSphere(1.7)), firstFace(KsMakeSphere(2.3))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> blob = storeFace(c.stored);
        // The blob now points to the face that was not stored, which is what makes the fit fail
        // while the exact conversion still works.
        blob[27] = c.named;
        int32_t* exact = nullptr;
        ASSERT_EQ(PSFace2TrimSfExact(blob.data(), &exact), 0);
        ASSERT_EQ(exact[0], 1002);
        // Word 1 gives the number of words to copy. The copy is taken before the block goes to
        // MemGet, as the exact form is needed for the comparison below.
        const std::vector<int32_t> exactForm(exact, exact + exact[1]);
        void* block = exact;
        MemGet(2, 0, &block);
        int32_t* fitted = nullptr;
        // The fit is tried on its own first. Its failure shows that the result made in mode 2
        // below comes from the exact form.
        ASSERT_NE(PSFace2TrimSfFit(0, blob.data(), &fitted), 0) << "the fit was to fail";

        ASSERT_EQ(SgmTrimSfBufferMake(2, blob.data()), 0);
        EXPECT_EQ(SgmTrimSfBufferFitMode(), 1);
        std::vector<int32_t> out(static_cast<size_t>(SgmTrimSfBufferSize() / 4));
        ASSERT_FALSE(out.empty());
        int32_t st = -1;
        SgmTrimSfBufferCopy(4 * static_cast<int32_t>(out.size()), out.data(), &st);
        ASSERT_EQ(st, 0);
        ASSERT_EQ(out[0], 1002);
        const int32_t loops = SgmBlobGetNumLoops(exactForm.data());
        ASSERT_GE(loops, 1);
        ASSERT_EQ(SgmBlobGetNumLoops(out.data()), loops);
        // Loops are numbered from 1. The counts were found equal above, so each loop of the exact
        // form has a partner with the same number.
        for (int32_t loop = 1; loop <= loops; ++loop) {
            EXPECT_LT(f7test::LoopGap(f7test::LoopEdges(exactForm.data(), loop), f7test::LoopEdges(out.data(), loop)),
                      tolerance)
                << "loop " << loop;
        }
    }
}

} // namespace
