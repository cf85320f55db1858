/*
 * Tests changes to stored geometry and the links that must follow them. The modify tests copy a
 * stored record, edit the copy, pass it to the modify call with the record's pointer, and then
 * check the lists on both sides of the relation. Others measure point pairs, count loop edges, ask
 * whether entities are tied to hard geometry, and release curves. The last ones build surface
 * references inside blobs and check that they resolve and leave matching entity associations.
 */
#include "db/geometry/geometry_modify.h"

#include <gtest/gtest.h>

#include <cstring>

#include "db/geometry/embedded_assoc.h"
#include "db/geometry/geometry_deletion.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/store_status.h"
#include "geometry_fixture.h"
#include "sgm/db/geometry_store.h"

namespace {

using namespace geomrec;

class GeometryModify : public GeometryStore {
protected:
    // The stored record's pointer and a copy of its 68 bytes.
    DbPersistentPtr image(const GeomTable& t, int32_t id, uint8_t out[68])
    {
        DbPersistentPtr p{};
        EXPECT_EQ(geom::lookupKeyId(t, id, &p), 0);
        void* a = nullptr;
        EXPECT_EQ(dbAddressForRead(p, &a), 0);
        // The copy is shallow: its list and blob pointers still lead to the stored blocks, so a
        // test that wants another list must set another pointer, not write through the old one.
        std::memcpy(out, a, 68);
        return p;
    }
};

TEST_F(GeometryModify, AClosedCurveIsListedTwiceAtItsPoint)
{
    // Label 0 asks for the next free label, so q1 gets 1 and q2 gets 2; the 1 passed last is q1's
    // flag.
    const int32_t q1 = point(0, 0, 0, 0, 1);
    const int32_t q2 = point(0);
    const int32_t p = point(0);
    const int32_t c = curve(0, {q1, q2});
    uint8_t rec[68];
    const DbPersistentPtr ptr = image(geom::kCurve, c, rec);
    // The point count in the copy is still 2 from the curve's creation, which is why the new block
    // needs exactly two words.
    setPointer(rec, kCurvePoints, block({p, p}));
    ASSERT_EQ(mDbModifyCurveRecord(&ptr, rec), 0);
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), (std::vector<int32_t>{c, c}));
    EXPECT_EQ(list(1, c, kCurvePointCount, kCurvePoints), (std::vector<int32_t>{p, p}));
    EXPECT_TRUE(list(0, q2, kPointCurveCount, kPointCurves).empty());
    // The flagged point went with its last curve; the other one stays labelled.
    EXPECT_EQ(label(0, q1), -1);
    EXPECT_EQ(label(0, q2), 2);
}

TEST_F(GeometryModify, AnEdgeListNamingACurveTwiceListsTheSurfaceTwice)
{
    const int32_t c = curve(0, {});
    const int32_t d = curve(0, {});
    // The surface starts on curve d so that the modify has an old link to take away as well as new
    // ones to add.
    const int32_t s = surface(0, {d});
    uint8_t rec[68];
    const DbPersistentPtr ptr = image(geom::kSurface, s, rec);
    // Each edge entry is three words with the curve id first and the loop id second, so two
    // entries need the six words below and a count raised from 1 to 2.
    setWord(rec, kSurfaceEdgeCount, 2);
    setPointer(rec, kSurfaceEdges, block({c, 1, 0, c, 1, 0}));
    ASSERT_EQ(mDbModifySurfaceRecord(&ptr, rec), 0);
    EXPECT_EQ(list(1, c, kCurveSurfaceCount, kCurveSurfaces), (std::vector<int32_t>{s, s}));
    EXPECT_TRUE(list(1, d, kCurveSurfaceCount, kCurveSurfaces).empty());
    int32_t count = 0;
    ASSERT_EQ(mDbGetSurfaceAttr(s, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(GeometryModify, ANewLabelMovesTheLabelEntry)
{
    const int32_t c = curve(4, {});
    uint8_t rec[68];
    const DbPersistentPtr ptr = image(geom::kCurve, c, rec);
    // The copy replaces label 4 by 20. The lookups below show that the new label leads to the same
    // id, that the old entry is gone, and that both the largest label and the class's last created
    // key follow.
    setWord(rec, kLabel, 20);
    ASSERT_EQ(mDbModifyCurveRecord(&ptr, rec), 0);
    int32_t id = 0;
    EXPECT_EQ(mDbGetCurveIdByLabel(20, &id), 0);
    EXPECT_EQ(id, c);
    EXPECT_EQ(mDbGetCurveIdByLabel(4, &id), 13000097);
    int32_t largest = 0;
    ASSERT_EQ(mDbGetMaxCurveLabel(&largest), 0);
    EXPECT_EQ(largest, 20);
    EXPECT_EQ(dbTableClasses()[1].lastCreatedKey, 20);
}

TEST_F(GeometryModify, SamePointPairsMeasureZeroWithoutReadingAPoint)
{
    const int32_t a[2] = {1, 2};
    // The same two ids in reverse order are matched by id, which gives 0 before any point has to
    // be looked up.
    const int32_t b[2] = {2, 1};
    double deviation = -1;
    EXPECT_EQ(mDbMeasurePointPairs(a, b, &deviation), 0);  // the store holds no point at all
    EXPECT_EQ(deviation, 0.0);
    // Id 3 is not in the other pair, so coordinates are needed, and the empty table answers with
    // its not-found status.
    const int32_t missing[2] = {1, 3};
    EXPECT_EQ(mDbMeasurePointPairs(a, missing, &deviation), 13000032);
}

TEST_F(GeometryModify, PointPairsMeasureTheSmallerOfTheTwoPairings)
{
    const int32_t a0 = point(0, 0, 0, 0);
    const int32_t a1 = point(0, 4, 0, 0);
    const int32_t b0 = point(0, 4, 1, 0);
    const int32_t b1 = point(0, 0, 2, 0);
    const int32_t a[2] = {a0, a1};
    const int32_t b[2] = {b0, b1};
    // In squares, a0 to b0 is 16 + 1 = 17 and a1 to b1 is 16 + 4 = 20, while a0 to b1 is 4 and a1
    // to b0 is 1.
    double deviation = -1;
    ASSERT_EQ(mDbMeasurePointPairs(a, b, &deviation), 0);
    // Straight pairing: max(17, 20) -> sqrt 20; crossed: max(1, 4) -> 2.
    EXPECT_DOUBLE_EQ(deviation, 2.0);
}

TEST_F(GeometryModify, LoopCountsIgnoreLoopIdsOutsideOneToN)
{
    const int32_t c = curve(0, {});
    const int32_t s = surface(0, {c, c, c, c, c});
    void* a = nullptr;
    ASSERT_EQ(mDbGetSurfaceReadKeyId(s, &a), 0);
    void* edges = nullptr;
    // The loop ids are overwritten in the stored list block itself; the surface record keeps its
    // count of five edges.
    ASSERT_EQ(dbAddressForWrite(pointerAt(a, kSurfaceEdges), &edges), 0);
    const int32_t loops[5] = {0, -1, 1, 2, 3};
    for (int i = 0; i < 5; ++i) {
        setWord(edges, i * kEdgeEntrySize + 4, loops[i]);
    }
    // The starting 9s show that the call sets the counters instead of adding to them. With n = 2,
    // ids 0, -1 and 3 are skipped and ids 1 and 2 are counted once each, though the maximum below
    // still reports 3.
    int32_t counts[2] = {9, 9};
    ASSERT_EQ(mDbCountSurfaceLoopEdges(s, 2, counts), 0);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    int32_t max = 0;
    ASSERT_EQ(mDbGetMaxSurfaceLoopId(s, &max), 0);
    EXPECT_EQ(max, 3);
}

TEST_F(GeometryModify, HardGeometryTakesTheEntityItsPartsAndItsUsers)
{
    const int32_t p = point(0);
    const int32_t q = point(0);
    const int32_t c = curve(0, {p});
    const int32_t s = surface(0, {c});
    int32_t used = -1;
    EXPECT_EQ(mDbTestEntityHardGeom(3, s, &used), 0);
    EXPECT_EQ(used, 0);  // no hard geometry at all
    // Point q is attached to the curve.
    const int32_t key[4] = {1, c, 0, q};
    const uint8_t data[16] = {};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "entity-hardgeom"), key, data), 0);
    // The second index holds the same pair with its halves swapped, so the link can be found from
    // the point's side too.
    const int32_t mirror[4] = {0, q, 1, c};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "hardgeom-entity"), mirror, nullptr), 0);
    struct Case {
        int32_t kind;
        int32_t id;
        int32_t used;
    };
    // A vertex of the owning curve is free: only an attached user takes it.
    const Case cases[] = {{1, q, 1}, {2, c, 1}, {3, s, 1}, {1, p, 0}};
    for (const Case& k : cases) {
        used = -1;
        EXPECT_EQ(mDbTestEntityHardGeom(k.kind, k.id, &used), 0);
        EXPECT_EQ(used, k.used) << k.kind << " " << k.id;
    }
    const int32_t other = point(0);
    EXPECT_EQ(mDbTestEntityHardGeom(1, other, &used), 0);
    EXPECT_EQ(used, 0);
}

TEST_F(GeometryModify, LabelsOfHiddenEntitiesAreGivenWithAStatus)
{
    const int32_t c = curve(-1, {});
    int32_t l = 0;
    // The label is written even though the status is not 0, so a caller can still read -1.
    EXPECT_EQ(mDbGetCurveLabel(c, &l), 13000126);
    EXPECT_EQ(l, -1);
    const int32_t d = curve(0, {});
    EXPECT_EQ(mDbGetCurveLabel(d, &l), 0);
    // The hidden curve's -1 does not raise the largest label, so the first numbered curve gets 1.
    EXPECT_EQ(l, 1);
}

TEST_F(GeometryModify, ReleasingACurveCountsItsUseDown)
{
    const int32_t c = curve(0, {});
    EXPECT_EQ(mDbReleaseCurve(99), 13000033);
    // The curve exists but has no use to give back, which is a different status from the missing
    // id above.
    EXPECT_EQ(mDbReleaseCurve(c), 13000100);
    void* a = nullptr;
    ASSERT_EQ(mDbGetCurveWriteKeyId(c, &a), 0);
    // One use and a set low flag bit are stored by hand; releasing takes the count from 1 to 0 and
    // clears the bit.
    setHalf(a, kCurveUseCount, 1);
    setHalf(a, kCurveFlags, 1);
    ASSERT_EQ(mDbReleaseCurve(c), 0);
    ASSERT_EQ(mDbGetCurveReadKeyId(c, &a), 0);
    EXPECT_EQ(half(a, kCurveUseCount), 0);
    EXPECT_EQ(half(a, kCurveFlags) & 1, 0);
}

TEST_F(GeometryModify, ASurfaceReferenceResolvesToTheSurfaceBlobAndIsAssociatedOnce)
{
    const int32_t s = surface(0, {});
    int32_t ref[31];
    ASSERT_EQ(SgmBuildSurfaceRef(s, ref), 0);
    EXPECT_EQ(ref[0], 1031);
    // Word 5 of a reference is the index of the word that holds the surface id.
    EXPECT_EQ(ref[ref[5]], s);
    const int32_t* resolved = nullptr;
    ASSERT_EQ(mDbResolveSurfaceRef(ref, &resolved), 0);
    void* a = nullptr;
    ASSERT_EQ(mDbGetSurfaceReadKeyId(s, &a), 0);
    void* blob = nullptr;
    ASSERT_EQ(dbAddressForRead(pointerAt(a, kSurfaceBlob), &blob), 0);
    // The addresses are compared, so the result must be the stored blob itself and not a copy of
    // it.
    EXPECT_EQ(resolved, blob);

    const int32_t c = curve(0, {});
    ASSERT_EQ(DbEmbeddedAssocWalkBlob(1, c, ref), 0);
    // Walking the same blob again must not add a second association; the failing next call at the
    // end proves there is one.
    ASSERT_EQ(DbEmbeddedAssocWalkBlob(1, c, ref), 0);
    int32_t kind = 0;
    int32_t id = 0;
    ASSERT_EQ(mDbFindEntityAssoc(2, s, &kind, &id), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(id, c);
    EXPECT_EQ(mDbNextEntityAssoc(&kind, &id), kDbNotFound);
}

} // namespace

namespace {

TEST_F(GeometryModify, ACurveSetOnASurfaceCarriesAReferenceToIt)
{
    const int32_t s = surface(0, {});
    const int32_t other = surface(0, {});
    const int32_t c = curve(0, {});
    // An association with another surface is in place first, so that setting the blob has to
    // replace it.
    ASSERT_EQ(mDbInsertEntityAssoc(1, c, 2, other), 0);
    int32_t blob[24] = {};
    for (int i = 0; i < 24; ++i) {
        // Each word holds 1000 plus its index, so the checks can tell where a kept word came from.
        blob[i] = 1000 + i;
    }
    blob[0] = 110;  // a curve on the surface: its member follows the tail words
    blob[1] = 24;
    blob[5] = 22;
    blob[22] = 3;  // the tail: 3 - 1 words from index 21
    ASSERT_EQ(mDbSetCurveBlob(c, blob, s), 0);

    void* a = nullptr;
    ASSERT_EQ(mDbGetCurveReadKeyId(c, &a), 0);
    void* b = nullptr;
    ASSERT_EQ(dbAddressForRead(pointerAt(a, kCurveBlob), &b), 0);
    const auto* w = static_cast<const int32_t*>(b);
    // Words 0 to 22 are kept, because the tail's 3 - 1 = 2 words are 21 and 22, and the 31-word
    // reference follows at index 23: 23 + 31 = 54. The old word 23 is overwritten by the
    // reference's first word.
    EXPECT_EQ(w[1], 54);
    EXPECT_EQ(w[5], 22);
    EXPECT_EQ(w[20], 1020);
    EXPECT_EQ(w[21], 1021);
    EXPECT_EQ(w[22], 3);
    EXPECT_EQ(w[23], 1031);
    // The reference's own word 28 holds the surface id, here at 23 + 28 = 51.
    EXPECT_EQ(w[23 + 28], s);
    int32_t kind = 0;
    int32_t id = 0;
    ASSERT_EQ(mDbGetFirstEntityAssoc(1, c, &kind, &id), 0);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(id, s);
    EXPECT_EQ(mDbFindEntityAssoc(2, other, &kind, &id), kDbNotFound);
    EXPECT_EQ(mDbSetCurveBlob(c, blob, 99), 13000122);
    // The tail would now take 40 - 1 = 39 words from index 21, far beyond the 24 the blob has.
    blob[22] = 40;  // a tail running past the blob's end
    EXPECT_EQ(mDbSetCurveBlob(c, blob, s), kDbCorruptHeap);
}

TEST_F(GeometryModify, AReferenceNamingAWordBeyondItsBlobIsNotFollowed)
{
    const int32_t s = surface(0, {});
    int32_t ref[31];
    ASSERT_EQ(SgmBuildSurfaceRef(s, ref), 0);
    // The reference has words 0 to 30, so 31 is the first index outside it.
    ref[5] = 31;
    const int32_t* resolved = nullptr;
    EXPECT_EQ(mDbResolveSurfaceRef(ref, &resolved), kDbCorruptHeap);
    const int32_t c = curve(0, {});
    // Resolving reports the bad index, but walking the blob returns 0 and simply records no
    // association.
    EXPECT_EQ(DbEmbeddedAssocWalkBlob(1, c, ref), 0);
    int32_t kind = 0;
    int32_t id = 0;
    EXPECT_EQ(mDbGetFirstEntityAssoc(1, c, &kind, &id), kDbNotFound);
}

} // namespace
