// Blobs of a database file changed by a hostile writer, with every page
// checksum right: each read through the store's read paths says the
// database is damaged and reads nothing out of bounds; the good file reads
// back as it was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_checks.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/kernel/typeeval/curve_blobs.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/support/trim_loops.h"
#include "sgm/support/trimmed_faces.h"
#include "refit_blobs.h"
#include "sgm_store.h"
#include "stored_blob_pages.h"

namespace {

using namespace geomrec;

// Fixture that stores one NURBS curve, one NURBS surface and one trimmed surface, then keeps an
// image of the closed file. Each openWith starts from that image again, so damage done for one
// case never carries over into the next.
class DamagedBlobs : public SgmStore {
protected:
    struct Stored {
        int32_t kind = 0, id = 0;
        std::vector<int32_t> words;
        std::vector<int32_t> reference;  // a surface reference to a surface
        DbPersistentPtr at{};
        // Size in words of the record that holds the blob, filled in by pages_.keep. A blob
        // claiming one word more than this runs past its record, which the size cases rely on.
        int32_t recordWords = 0;
    };
    // These values index stored_, so their order must match the order of the keep calls in SetUp.
    enum Which { kCurveAt, kNurbsAt, kFaceAt };

    void SetUp() override
    {
        SgmStore::SetUp();
        keep(2, curve(1, {}), f7test::NurbBlob(f7test::WavyCubic(7, true)));
        keep(3, surface(2, {}), refit_test::BezierNurb(1));
        const f7test::GeometryBlob parent{refit_test::BezierNurb(0)};
        keep(3, surface(3, {}), f7test::TrimmedFace(parent, {f7test::PolygonLoop({0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f})},
                                                     0, 0, 1, 0, 1, true)
                                    .words);
        for (Stored& s : stored_)
            if (s.kind == 3) {
                // References are built while the store is still open and the blobs are good; reads
                // later evaluates the damaged surface through them. A curve keeps an empty
                // reference, since its reads never use one.
                s.reference.resize(31);
                ASSERT_EQ(SgmBuildSurfaceRef(s.id, s.reference.data()), 0);
            }
        ASSERT_EQ(file_->commit(), 0);
        for (Stored& s : stored_) {
            void* record = nullptr;
            // Kind 2 is a curve and kind 3 a surface, which picks both the table and the blob
            // field of the record. The blob's address is noted now because openWith writes to the
            // file while it is closed, when no record can be looked up.
            ASSERT_EQ(geom::readKeyId(s.kind == 2 ? geom::kCurve : geom::kSurface, s.id, &record), 0);
            ASSERT_NO_FATAL_FAILURE(
                pages_.keep(record, s.kind == 2 ? kCurveBlob : kSurfaceBlob, &s.at, &s.recordWords));
        }
        file_->close();
        pages_.saveGood(file_->path());
    }

    // The evaluators' scratch is kept between calls; the store goes with
    // the test.
    void TearDown() override
    {
        NurbCurveScratchReset();
        SplineSurfaceEvalReset();
        SgmStore::TearDown();
    }

    void keep(int32_t kind, int32_t id, const std::vector<int32_t>& words)
    {
        // Stores the blob and remembers its words for the later comparison. The address and record
        // size stay empty until SetUp has committed.
        setBlob(kind, id, words);
        Stored s;
        s.kind = kind;
        s.id = id;
        s.words = words;
        stored_.push_back(s);
    }

    // The good file, with word w of a blob set to value (none for w < 0),
    // its page stored again with its checksum, opened.
    void openWith(Which which, int64_t w, int32_t value)
    {
        // The file must be closed while its pages are written over, and is reopened so that the
        // reads meet the changed page.
        file_->close();
        pages_.restore(file_->path(), stored_[which].at, w, value);
        ASSERT_EQ(file_->reopen(), 0);
    }

    // The type-data word k of a stored blob.
    int64_t typeData(Which which, int64_t k) const { return stored_[which].words[5] - 1 + k; }

    // Every read path of a stored blob: the damaged status, or 0 each.
    std::vector<int32_t> reads(Which which)
    {
        const Stored& s = stored_[which];
        std::vector<int32_t> got;
        // The buffer is 64 words larger than the record, so a blob claiming one word too many
        // would still fit the caller's room. A refusal then has to come from the stored size and
        // not from a short buffer.
        std::vector<int32_t> buffer(static_cast<size_t>(s.recordWords) + 64, 0);
        const int32_t room = static_cast<int32_t>(buffer.size());
        int32_t st = -1, words = 0, company = 0, type = 0;
        const int32_t* blob = nullptr;
        // A curve gives three results here and a surface four; the size and origin queries below
        // add two more, hence the 5 and 6 entries the tests expect.
        if (s.kind == 2) {
            SgmDbGetCurve(s.id, room, buffer.data(), &st);
            got.push_back(st);
            got.push_back(SgmUGetCurveBlobById(s.id, &blob));
            double scale = 0;
            got.push_back(SgmCurveScaleById(s.id, &scale));
        } else {
            SgmDbGetSurface(s.id, room, buffer.data(), &st);
            got.push_back(st);
            got.push_back(SgmUGetSurfaceBlobById(s.id, &blob));
            float area = 0;
            got.push_back(SgmGetSurfaceArea(s.id, &area));
            // Evaluated through a reference, the stored blob is read too.
            const float half = 0.5f;
            const int32_t level = 1;
            float result[12];
            SgmEvalSurfaceFloat(s.reference.data(), &half, &half, &level, result, &st);
            // The evaluator's own failure code is not compared: whatever it returns other than 0
            // counts as damaged, so that the whole list can be checked against one value.
            got.push_back(st == 0 ? 0 : kDbDamaged);
        }
        SgmDbGetBlobSize(s.kind, s.id, &words, &st);
        got.push_back(st);
        SgmDbGetCompanyOfOrigin(s.kind, s.id, &company, &type, &st);
        got.push_back(st);
        return got;
    }

    std::vector<Stored> stored_;
    f7test::StoredBlobPages pages_;
};

TEST_F(DamagedBlobs, TheGoodFileReadsBackAsItWasWritten)
{
    for (Which which : {kCurveAt, kNurbsAt, kFaceAt}) {
        openWith(which, -1, 0);
        const Stored& s = stored_[which];
        // The copy has exactly as many words as the blob that was written, so this also shows that
        // a buffer with no spare room is enough.
        std::vector<int32_t> copy(s.words.size(), 0);
        int32_t st = -1;
        if (s.kind == 2) {
            SgmDbGetCurve(s.id, static_cast<int32_t>(copy.size()), copy.data(), &st);
            const int32_t* blob = nullptr;
            ASSERT_EQ(SgmUGetCurveBlobById(s.id, &blob), 0);
            float xyz[3];
            EXPECT_TRUE(SgmCurvePointFloat(blob, 0.5f, xyz));
        } else {
            SgmDbGetSurface(s.id, static_cast<int32_t>(copy.size()), copy.data(), &st);
            const int32_t* blob = nullptr;
            ASSERT_EQ(SgmUGetSurfaceBlobById(s.id, &blob), 0);
            float xyz[3];
            EXPECT_TRUE(SgmSurfacePointFloat(blob, 0.5f, 0.5f, xyz));
        }
        ASSERT_EQ(st, 0);
        EXPECT_EQ(copy, s.words) << s.id;
        if (s.kind == 3) {
            float area = 0;
            ASSERT_EQ(SgmGetSurfaceArea(s.id, &area), 0);
            EXPECT_GT(area, 0.0f);
        }
        // With no word changed every read returns 0, so the refusals in the next test can be put
        // down to the changed word alone.
        EXPECT_EQ(reads(which), std::vector<int32_t>(s.kind == 2 ? 5 : 6, 0)) << s.id;
    }
}

TEST_F(DamagedBlobs, AChangedWordMakesEveryReadSayTheDatabaseIsDamaged)
{
    const int32_t curveRoom = stored_[kCurveAt].recordWords, faceRoom = stored_[kFaceAt].recordWords;
    const int32_t faceWords = stored_[kFaceAt].words[1];
    // The parent's offset counts from 1 at the start of the type data, hence the - 1 on the next
    // line. If word 5 were 28, the type data would start at word 27, and an offset of 9 would put
    // the parent at word 35.
    const int32_t parentOffset = stored_[kFaceAt].words[typeData(kFaceAt, 1)];
    const int64_t parent = typeData(kFaceAt, parentOffset - 1);
    const int32_t points = stored_[kCurveAt].words[typeData(kCurveAt, 0)];
    struct Case {
        const char* what;
        Which which;
        int64_t word;
        int32_t value;
    };
    // Each row changes one word, given by its index from 0 in the blob. A size of 2^30 + 1 words
    // is 2^32 + 4 bytes, which wraps to 4 in 32-bit arithmetic, so a check done on such a byte
    // count would let it through. The parent is a whole blob inside the face's: parent + 1 is its
    // size word, and parent + 27 + 1 is the second word of its type data.
    const Case cases[] = {
        {"curve size 0", kCurveAt, 1, 0},
        {"curve size -1", kCurveAt, 1, -1},
        {"curve size past its record", kCurveAt, 1, curveRoom + 1},
        {"curve size near 2^30", kCurveAt, 1, (1 << 30) + 1},
        {"curve type data outside the blob", kCurveAt, 5, 5000},
        {"curve type data at -1", kCurveAt, 5, -1},
        {"NURBS curve of no points", kCurveAt, typeData(kCurveAt, 0), 0},
        {"NURBS curve of -1 points", kCurveAt, typeData(kCurveAt, 0), -1},
        {"NURBS curve of a million points", kCurveAt, typeData(kCurveAt, 0), 1000000},
        {"NURBS curve of order 0", kCurveAt, typeData(kCurveAt, 1), 0},
        {"NURBS curve of order -1", kCurveAt, typeData(kCurveAt, 1), -1},
        {"NURBS curve order above its point count", kCurveAt, typeData(kCurveAt, 1), points + 1},
        {"NURBS curve of dimension 1000", kCurveAt, typeData(kCurveAt, 2), 1000},
        {"NURBS curve rational flag 2", kCurveAt, typeData(kCurveAt, 3), 2},
        {"surface size 0", kNurbsAt, 1, 0},
        {"surface size -1", kNurbsAt, 1, -1},
        {"NURBS surface of no u points", kNurbsAt, typeData(kNurbsAt, 0), 0},
        {"NURBS surface of -1 v points", kNurbsAt, typeData(kNurbsAt, 1), -1},
        {"NURBS surface of a million u points", kNurbsAt, typeData(kNurbsAt, 0), 1000000},
        {"NURBS surface u order 0", kNurbsAt, typeData(kNurbsAt, 2), 0},
        {"NURBS surface v order above its points", kNurbsAt, typeData(kNurbsAt, 3), 5},
        {"NURBS surface rational flag 7", kNurbsAt, typeData(kNurbsAt, 4), 7},
        {"trimmed surface as a NURBS surface", kFaceAt, 0, 1001},
        {"trimmed surface size past its record", kFaceAt, 1, faceRoom + 1},
        {"trimmed surface parent past the blob", kFaceAt, typeData(kFaceAt, 1), faceWords},
        {"trimmed surface parent offset -5", kFaceAt, typeData(kFaceAt, 1), -5},
        {"trimmed surface of a million loops", kFaceAt, typeData(kFaceAt, 0), 1000000},
        {"trimmed surface loop of a million segments", kFaceAt, typeData(kFaceAt, 6), 1000000},
        {"trimmed surface parent size past the blob", kFaceAt, parent + 1, faceWords},
        {"trimmed surface parent of no v points", kFaceAt, parent + 27 + 1, 0},
        {"trimmed surface edge of a million segments", kFaceAt, faceWords - 1, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWith(c.which, c.word, c.value);
        EXPECT_EQ(reads(c.which), std::vector<int32_t>(c.which == kCurveAt ? 5 : 6, kDbDamaged));
    }
}

// The check alone, as a reader's model is checked before it is stored.
TEST(BlobStructure, AModelBlobIsCheckedAgainstItsOwnRoom)
{
    std::vector<int32_t> curve = f7test::NurbBlob(f7test::WavyCubic(7, false));
    // Word 1 is the size the blob claims. Room for exactly that many words passes, one word less
    // does not; a null result means no fault was found.
    const int64_t n = curve[1];
    EXPECT_EQ(SgmBlobStructureFault(2, curve.data(), n), nullptr);
    EXPECT_NE(SgmBlobStructureFault(2, curve.data(), n - 1), nullptr);
    EXPECT_NE(SgmBlobStructureFault(3, curve.data(), n), nullptr) << "a curve is no surface";
    // Word 2 of the type data is the dimension. Size and room stay as they were, so only this word
    // can bring the refusal.
    curve[curve[5] - 1 + 2] = 4;
    EXPECT_NE(SgmBlobStructureFault(2, curve.data(), n), nullptr);
    EXPECT_NE(SgmBlobStructureFault(2, nullptr, 0), nullptr);
}

} // namespace
