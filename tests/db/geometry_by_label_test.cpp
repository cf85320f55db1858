// Copies of stored geometry records by label or id, and the MPC count.
#include <cstring>
#include <vector>

#include "db/fem/mpc_tables.h"
#include "db/geometry/geometry_by_label.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/record_heap.h"
#include "geometry_fixture.h"

namespace {

// Adds plane and vector records to the geometry store by hand, with the index entries that the
// lookups by id and by label need.
class GeometryByLabel : public GeometryStore {
protected:
    // A plane or vector record of 7 words, entered under its id and label.
    void planar(bool plane, int32_t id, int32_t label)
    {
        DbPersistentPtr p{};
        // 28 bytes are the 7 words of 4 bytes copied in below.
        ASSERT_EQ(dbMalloc(0, 28, &p), 0);
        void* a = nullptr;
        ASSERT_EQ(dbAddressForWrite(p, &a), 0);
        // Words 0 and 1 are the id and the label. Word 2 depends on the id, 30 for plane 3, so a
        // copy can be matched to its record.
        const int32_t words[7] = {id, label, 10 * id, 11, 12, 13, 14};
        std::memcpy(a, words, sizeof words);
        ASSERT_EQ(plane ? mDbInsertPlaneId(id, &p) : mDbInsertVectorId(id, &p), 0);
        // A label of -1 means unlabelled. Such a record gets no label entry and can be reached by
        // id alone.
        if (label != -1) {
            ASSERT_EQ(plane ? mDbInsertPlaneLabel(label, id, &p) : mDbInsertVectorLabel(label, id, &p), 0);
        }
    }
};

TEST_F(GeometryByLabel, CurvesAndSurfacesAreCopiedWholeByLabel)
{
    const int32_t c = curve(40, {});
    const int32_t s = surface(41, {c});
    int32_t record[17];
    std::memset(record, 0, sizeof record);
    // The buffer is both input and output: the caller puts the label in word 1, and the found
    // record then overwrites the buffer, id included.
    record[1] = 40;
    ASSERT_EQ(DbGetCurveByLabel(record), 0);
    EXPECT_EQ(record[0], c);
    EXPECT_EQ(record[1], 40);
    // The record offsets are in bytes, so they are divided by 4 to index words. The count is 1
    // because the surface was built on this curve.
    EXPECT_EQ(record[geomrec::kCurveSurfaceCount / 4], 1);
    std::memset(record, 0, sizeof record);
    record[1] = 41;
    ASSERT_EQ(DbGetSrfByLabel(record), 0);
    EXPECT_EQ(record[0], s);
    EXPECT_EQ(record[geomrec::kSurfaceEdgeCount / 4], 1);
}

TEST_F(GeometryByLabel, AnUnknownLabelGivesTheClassStatusAndLeavesTheBuffer)
{
    curve(40, {});
    // A nonzero fill makes a partial write visible; the label in word 1 must also still be there
    // after the failure.
    std::vector<int32_t> record(17, 7);
    record[1] = 99;
    const std::vector<int32_t> before = record;
    const int32_t st = DbGetCurveByLabel(record.data());
    EXPECT_NE(st, 0);
    void* a = nullptr;
    // The copying function must pass on the status of the underlying read, so both calls are
    // compared and no number is fixed here.
    EXPECT_EQ(st, mDbGetCurveReadByLabel(99, &a));
    EXPECT_EQ(record, before);
    // No solid exists, so the fill value 7, which doubles as the label in word 1, finds nothing.
    std::vector<int32_t> solid(14, 7);
    EXPECT_NE(DbGetSolidByLabel(solid.data()), 0);
    EXPECT_EQ(solid, std::vector<int32_t>(14, 7));
}

TEST_F(GeometryByLabel, PlanesAndVectorsByLabelOrId)
{
    planar(true, 3, 30);
    planar(true, 4, -1);
    planar(false, 5, 50);
    int32_t record[7] = {0, 30};
    ASSERT_EQ(DbGetPlaneByLabel(record), 0);
    EXPECT_EQ(record[0], 3);
    EXPECT_EQ(record[2], 30);
    // The lookups by id take their key from word 0, those by label from word 1.
    int32_t byId[7] = {4};
    ASSERT_EQ(DbGetPlaneById(byId), 0);
    EXPECT_EQ(byId[1], -1);  // an unlabelled plane
    EXPECT_EQ(byId[6], 14);
    int32_t vector[7] = {0, 50};
    ASSERT_EQ(DbGetVectorByLabel(vector), 0);
    EXPECT_EQ(vector[0], 5);
    int32_t vectorById[7] = {5};
    ASSERT_EQ(DbGetVectorById(vectorById), 0);
    EXPECT_EQ(vectorById[1], 50);
    // Word 0 asks for id 9, which was not stored. The buffer must come back as it was.
    int32_t missing[7] = {9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(DbGetVectorById(missing), 13000107);
    EXPECT_EQ(missing[0], 9);
}

TEST_F(GeometryByLabel, TheMpcCountFollowsEachCreation)
{
    // Starting from -1 shows that the 0 for an empty store is really written.
    int32_t count = -1;
    ASSERT_EQ(DbGetMpcCount(&count), 0);
    EXPECT_EQ(count, 0);
    DbMpcRecord* mpc = nullptr;
    // The arguments 3 and 8 differ on purpose: the count must rise by one per creation whatever is
    // passed.
    ASSERT_EQ(mDbCreateMpc(3, &mpc), 0);
    ASSERT_EQ(mDbCreateMpc(8, &mpc), 0);
    ASSERT_EQ(DbGetMpcCount(&count), 0);
    EXPECT_EQ(count, 2);
}

} // namespace
