// Readers of stored blobs beside the plain blob queries: point coordinates
// read for searches, measures, changes and deletion, and the model-tag walk.
// Each checks what it reads as every blob read from the file is checked: a
// damaged blob is refused as "database damaged", never followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "feak7/picklist.h"
#include "sgm/db/loop_curves.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm_store.h"
#include "stored_blob_pages.h"

namespace {

using namespace geomrec;

class DamagedPointBlob : public SgmStore {
protected:
    void SetUp() override
    {
        SgmStore::SetUp();
        damaged_ = point(1, 1.0f, 2.0f, 3.0f);
        sound_ = point(2, 1.0f, 2.0f, 3.0f);
        ASSERT_EQ(file_->commit(), 0);
        void* record = nullptr;
        ASSERT_EQ(geom::readKeyId(geom::kPoint, damaged_, &record), 0);
        int32_t words = 0;
        ASSERT_NO_FATAL_FAILURE(pages_.keep(record, kPointBlob, &at_, &words));
        file_->close();
        pages_.saveGood(file_->path());
    }

    // The good file with the length in the header of the first point's blob
    // record set to bytes (none for bytes < 0), opened.
    void openWithBlobBytes(int32_t bytes)
    {
        file_->close();
        pages_.restore(file_->path(), DbPersistentPtr{at_.segment, at_.offset - 8}, bytes < 0 ? -1 : 0, bytes);
        ASSERT_EQ(file_->reopen(), 0);
    }

    // Every reader of the first point's coordinates: 0 each, or the status.
    std::vector<int32_t> reads()
    {
        std::vector<int32_t> got;
        float xyz[3] = {};
        int32_t st = -1;
        SgmDbGetPoint(damaged_, xyz, &st);
        got.push_back(st);
        float value = 0;
        int32_t kind = 0;
        got.push_back(LpStringToFloat("XP1", &value, &kind));
        const float near[3] = {1.0f, 2.0f, 3.0f};
        int32_t count = 4, ids[4] = {}, found = 0;
        float distances[4] = {};
        got.push_back(SgmUGetClosePoints(near, 0.01f, 0, 1, &count, ids, distances));
        const int32_t pairA[2] = {damaged_, sound_}, pairB[2] = {sound_, sound_};
        double deviation = 0;
        got.push_back(mDbMeasurePointPairs(pairA, pairB, &deviation));
        void* record = nullptr;
        EXPECT_EQ(geom::readKeyId(geom::kPoint, sound_, &record), 0);
        const void* match = nullptr;
        got.push_back(SgmDbFindCoincidentPoint(record, 0.01, &found, &match));
        const float moved[3] = {4.0f, 5.0f, 6.0f};
        got.push_back(SgmDbModifyPoint(16, damaged_, 0, 0, 0, 0, moved));
        // The class's own deletion takes the point out of the coordinate index.
        const int32_t cls = geom::kPoint.classNumber;
        DbPersistentPtr p{};
        EXPECT_EQ(geom::lookupKeyId(geom::kPoint, damaged_, &p), 0);
        got.push_back(dbClassOps(cls)->destruct(cls, &p));
        return got;
    }

    int32_t damaged_ = 0, sound_ = 0;
    DbPersistentPtr at_{};
    f7test::StoredBlobPages pages_;
};

TEST_F(DamagedPointBlob, TheGoodFileReadsBack)
{
    openWithBlobBytes(-1);
    float xyz[3] = {};
    int32_t st = -1;
    SgmDbGetPoint(damaged_, xyz, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(xyz[2], 3.0f);
    EXPECT_EQ(reads(), std::vector<int32_t>(7, 0));
}

TEST_F(DamagedPointBlob, ABlobShorterThanAPointIsRefusedByEveryReader)
{
    openWithBlobBytes(16);
    EXPECT_EQ(reads(), std::vector<int32_t>(7, kDbDamaged));
}

class DamagedTagWalk : public SgmStore {};

// A kernel edge curve: its type-data words hold the kernel tag and the
// model-tag reference (none yet, so the walk makes a record).
std::vector<int32_t> kernelCurve()
{
    std::vector<int32_t> blob = blobOf(112, 23, 22);
    blob[21] = 4711;
    return blob;
}

TEST_F(DamagedTagWalk, ADamagedBlobMakesNoTagRecord)
{
    const int32_t model = cadModel(101867);
    const int32_t sound = curve(0, {});
    setBlob(2, sound, kernelCurve());
    ASSERT_EQ(EdsPsCreateTagForBlob(model, 2, sound), 0);
    int32_t before = 0;
    ASSERT_EQ(mDbGetMaxTagId(&before), 0);
    struct Case {
        const char* what;
        int32_t word, value;
    };
    for (const Case& c : {Case{"a length past its record", 1, 1000}, Case{"a type-data index past the blob", 5, 900},
                          Case{"a type code of no curve", 0, 2001}}) {
        SCOPED_TRACE(c.what);
        const int32_t id = curve(0, {});
        std::vector<int32_t> blob = kernelCurve();
        blob[static_cast<size_t>(c.word)] = c.value;
        setBlob(2, id, blob);
        EXPECT_EQ(EdsPsCreateTagForBlob(model, 2, id), kDbDamaged);
        EXPECT_EQ(EdsPsReplaceTagForBlob(model, 2, id), kDbDamaged);
        int32_t after = 0;
        ASSERT_EQ(mDbGetMaxTagId(&after), 0);
        EXPECT_EQ(after, before);
        EXPECT_EQ(storedBlob(2, id)[22], 0);
    }
}

} // namespace
