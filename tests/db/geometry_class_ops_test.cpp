/*
 * Checks what creating, releasing and destroying a geometry record does to its lists, its index
 * entries and the records attached to it. The operations of a class are fetched by class number,
 * and a record is made by allocating and then constructing it. Destroying removes the record with
 * its keys and blocks, while releasing lowers a use count and leaves the record in place. When the
 * count reaches 0, attached hard geometry may be destroyed and attached curves released in turn.
 * The tests therefore set counts, flags and attachments directly and then read back the indexes
 * and records.
 */
#include "db/geometry/geometry_class_ops.h"

#include <gtest/gtest.h>

#include <cstring>

#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/geometry_triggers.h"
#include "db/geometry/hard_geom_index.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "geometry_fixture.h"

namespace {

using namespace geomrec;

// Adds attached hard geometry and preset use counts to the geometry store, the two things that
// releasing acts on.
class GeometryClassOps : public GeometryStore {
protected:
    // A hard-geometry record attached to (class, id) through "entity-id" and "id-entity".
    int32_t hardGeom(int32_t ownerClass, int32_t ownerId)
    {
        const DbClassOps* ops = dbClassOps(22);
        DbPersistentPtr p{};
        EXPECT_EQ(ops->allocate(22, 8, &p), 0);
        // The id is read from the record after construction, because the index keys below need it.
        EXPECT_EQ(ops->construct(22, &p), 0);
        void* a = nullptr;
        EXPECT_EQ(dbAddressForRead(p, &a), 0);
        const int32_t id = word(a, kId);
        // The attachment is stored in both directions, owner to hard geometry and back. Both
        // entries are needed, as the tests search from either side.
        const int32_t key[3] = {ownerClass, ownerId, id};
        const int32_t mirror[3] = {id, ownerClass, ownerId};
        // The keys hold the whole relation, so the entries carry an empty pointer.
        const DbPersistentPtr none{};
        EXPECT_EQ(dbIndexInsert(dbClassIndex(22, "entity-id"), key, &none), 0);
        EXPECT_EQ(dbIndexInsert(dbClassIndex(22, "id-entity"), mirror, &none), 0);
        return id;
    }

    // Writes a use count and flags straight into a record, so a test can start one step away from
    // the case it wants. The offsets are arguments so that curves and surfaces can share it.
    void setUse(const GeomTable& t, int32_t id, int32_t countOffset, int16_t count, int32_t flagsOffset, int16_t flags)
    {
        void* a = nullptr;
        ASSERT_EQ(geom::writeKeyId(t, id, &a), 0);
        setHalf(a, countOffset, count);
        setHalf(a, flagsOffset, flags);
    }
};

TEST_F(GeometryClassOps, DestroyingACurveFreesItsListsAndItsIndexEntries)
{
    const int32_t p = point(0);
    const int32_t c = curve(3, {p});
    // Surface 9 does not exist; the reference is there to give the curve a surface list, and so
    // one more block to be freed.
    ASSERT_EQ(mDbAddCurveRef(c, 9), 0);
    DbPersistentPtr ptr = pointerOf(geom::kCurve, c);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForRead(ptr, &a), 0);
    // The block pointers must be copied out now, since the record that holds them is gone after
    // the destruction.
    const DbPersistentPtr blob = pointerAt(a, kCurveBlob);
    const DbPersistentPtr points = pointerAt(a, kCurvePoints);
    const DbPersistentPtr surfaces = pointerAt(a, kCurveSurfaces);
    ASSERT_EQ(dbDestroyRecord(1, &ptr), 0);  // no XY plot rows: nothing more to remove
    EXPECT_FALSE(exists(1, c));
    int32_t id = 0;
    EXPECT_EQ(mDbGetCurveIdByLabel(3, &id), 13000097);
    EXPECT_EQ(dbTableClasses()[1].recordCount, 0);
    // Every block went back to the heap: a second free is refused.
    for (const DbPersistentPtr& block : {blob, points, surfaces, ptr}) {
        // Freeing again is expected to fail, which shows that the destruction had already returned
        // each of the four blocks.
        EXPECT_NE(dbFree(0, block), 0);
    }
}

TEST_F(GeometryClassOps, IdsAreNotReusedAfterTheLargestIsDestroyed)
{
    for (int i = 0; i < 2; ++i) {
        const DbClassOps* ops = dbClassOps(28);
        DbPersistentPtr p{};
        // Vectors are allocated in two calls, first with 0 and then with 3, before construction.
        ASSERT_EQ(ops->allocate(28, 0, &p), 0);
        ASSERT_EQ(ops->allocate(28, 3, &p), 0);
        ASSERT_EQ(ops->construct(28, &p), 0);
    }
    DbPersistentPtr p{};
    // Vector 2 has the largest id. After it is destroyed the next one must get 3, so a new id
    // cannot be worked out from the records still stored.
    ASSERT_EQ(geom::lookupKeyId(geom::kVector, 2, &p), 0);
    ASSERT_EQ(dbDestroyRecord(28, &p), 0);
    const DbClassOps* ops = dbClassOps(28);
    ASSERT_EQ(ops->allocate(28, 0, &p), 0);
    ASSERT_EQ(ops->allocate(28, 3, &p), 0);
    ASSERT_EQ(ops->construct(28, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForRead(p, &a), 0);
    EXPECT_EQ(word(a, kId), 3);
}

TEST_F(GeometryClassOps, APlaneWhoseBlockWasNotAllocatedIsRefused)
{
    const DbClassOps* ops = dbClassOps(27);
    DbPersistentPtr p{};
    ASSERT_EQ(ops->allocate(27, 0, &p), 0);
    // The second allocate call, made for the vectors above, is left out here, so construction has
    // no block to work on and must fail.
    EXPECT_NE(ops->construct(27, &p), 0);
}

TEST_F(GeometryClassOps, DestroyingHardGeometryRemovesItsAttachments)
{
    // The owner, curve 5, need not exist: the attachment consists of index keys.
    const int32_t h = hardGeom(1, 5);
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupHardGeomKeyId(h, &p), 0);
    ASSERT_EQ(dbDestroyRecord(22, &p), 0);
    int32_t c = 0;
    EXPECT_EQ(mDbFindHardGeomEntityId(1, 5, &c), kDbNotFound);
    int32_t a = 0;
    int32_t b = 0;
    // Both directions are searched, because an entry left in either index would refer to a
    // destroyed record.
    EXPECT_EQ(mDbFindHardGeomIdEntity(h, &a, &b), kDbNotFound);
}

TEST_F(GeometryClassOps, ReleasingACurveToZeroDestroysItsHardGeometryAndReleasesAttachedCurves)
{
    const int32_t c = curve(0, {});
    const int32_t d = curve(0, {});
    // The curve to release starts one step from 0 with two flag bits set. The attached curve
    // starts at 2, so a single release leaves it at 1 and shows that it was reached exactly once.
    setUse(geom::kCurve, c, kCurveUseCount, 1, kCurveFlags, 0x11);
    setUse(geom::kCurve, d, kCurveUseCount, 2, kCurveFlags, 1);
    // The key attaches curve d to curve c as two pairs of class and id.
    const int32_t key[4] = {1, c, 1, d};
    const uint8_t data[16] = {};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "entity-hardgeom"), key, data), 0);
    const int32_t h = hardGeom(1, c);

    ASSERT_EQ(mDbReleaseCurveById(c), 0);
    void* a = nullptr;
    ASSERT_EQ(mDbGetCurveReadKeyId(c, &a), 0);
    EXPECT_EQ(half(a, kCurveUseCount), 0);
    // Reaching 0 clears the lowest flag bit and keeps the other: 0x11 becomes 0x10. The curve
    // record itself stays readable.
    EXPECT_EQ(half(a, kCurveFlags), 0x10);
    DbPersistentPtr p{};
    EXPECT_EQ(mDbLookupHardGeomKeyId(h, &p), kDbNotFound);
    ASSERT_EQ(mDbGetCurveReadKeyId(d, &a), 0);
    EXPECT_EQ(half(a, kCurveUseCount), 1);
    // At 0 nothing more happens.
    ASSERT_EQ(mDbReleaseCurveById(c), 0);
    ASSERT_EQ(mDbGetCurveReadKeyId(d, &a), 0);
    EXPECT_EQ(half(a, kCurveUseCount), 1);
}

TEST_F(GeometryClassOps, ReleasingASurfaceKeepsHardGeometryWhileUsedOrFlagged)
{
    const int32_t s = surface(0, {});
    setUse(geom::kSurface, s, kSurfaceUseCount, 2, kSurfaceFlags, 0);
    const int32_t h = hardGeom(2, s);
    DbPersistentPtr p{};
    // The first release takes the count from 2 to 1 and must leave the hard geometry alone; the
    // second reaches 0 and destroys it.
    ASSERT_EQ(mDbReleaseSurface(s), 0);
    EXPECT_EQ(mDbLookupHardGeomKeyId(h, &p), 0);
    ASSERT_EQ(mDbReleaseSurface(s), 0);
    EXPECT_EQ(mDbLookupHardGeomKeyId(h, &p), kDbNotFound);

    const int32_t t = surface(0, {});
    // With flag 0x20 set, the hard geometry survives even though the count goes from 1 to 0.
    setUse(geom::kSurface, t, kSurfaceUseCount, 1, kSurfaceFlags, 0x20);
    const int32_t kept = hardGeom(2, t);
    ASSERT_EQ(mDbReleaseSurface(t), 0);
    EXPECT_EQ(mDbLookupHardGeomKeyId(kept, &p), 0);
}

TEST_F(GeometryClassOps, Class8EntersOneInfoKeyPerItem)
{
    const DbClassOps* ops = dbClassOps(8);
    DbPersistentPtr p{};
    ASSERT_EQ(ops->allocate(8, 4 * 60, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    std::memset(a, 0, 4 * 60);
    // Byte 104 is word 26 and holds the item count. The items follow from word 27 at a distance of
    // 22 words, so the second begins at word 49.
    setWord(a, 104, 2);
    setWord(a, 4 * 27, 10);
    setWord(a, 4 * 28, 11);
    setWord(a, 4 * 49, 20);
    setWord(a, 4 * 50, 21);
    ASSERT_EQ(ops->construct(8, &p), 0);
    // A key is made of the item's two words, the record id 1 and the item's position from 0.
    const int32_t first[4] = {10, 11, 1, 0};
    const int32_t second[4] = {20, 21, 1, 1};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(8, "info"), first, nullptr), 0);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(8, "info"), second, nullptr), 0);
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    // Byte 88 holds the record id. It has to be set before the destruction, which must rebuild the
    // same info keys to remove them.
    setWord(a, 88, 1);  // the caller keeps the id in the record
    ASSERT_EQ(dbDestroyRecord(8, &p), 0);
    EXPECT_EQ(dbIndexLookup(dbClassIndex(8, "info"), first, nullptr), kDbNotFound);
    EXPECT_EQ(dbTableClasses()[8].recordCount, 0);
}

// Removing 4 from 4, 7, 4 leaves 7, 4: one occurrence goes per call and the order of the rest is
// kept.
TEST_F(GeometryClassOps, RemovingAListValueTakesItsFirstOccurrence)
{
    const int32_t c = curve(0, {});
    for (const int32_t s : {4, 7, 4}) {
        ASSERT_EQ(mDbAddCurveRef(c, s), 0);
    }
    ASSERT_EQ(mDbRemoveListValue(c, 4), 0);
    EXPECT_EQ(list(1, c, kCurveSurfaceCount, kCurveSurfaces), (std::vector<int32_t>{7, 4}));
    // A value that is not in the list is no error and changes nothing, while a curve that does not
    // exist is reported.
    ASSERT_EQ(mDbRemoveListValue(c, 5), 0);
    EXPECT_EQ(list(1, c, kCurveSurfaceCount, kCurveSurfaces), (std::vector<int32_t>{7, 4}));
    EXPECT_EQ(mDbRemoveListValue(99, 4), 13000097);
}

} // namespace
