/*
 * Changes stored curves, surfaces and solids through the modify calls and reads the records back
 * to see what moved and what stayed. Flag bits choose whether the label, the list of lower
 * entities or the blob changes. List changes are checked from both sides, since the lower entities
 * also list their users. Blob changes first turn the entities that embed the changed one into
 * free-standing geometry, and a failed refit stops the change unless the caller insists. Those
 * tests share refit settings that live outside the fixture and a preference database holding the
 * tolerance.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/cad_model_index.h"
#include "db/geometry/embedded_assoc.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/pref/preferences.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/entity_modify.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/smart_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/geometry_store.h"
#include "platform/schema/db.h"
#include "sgm_store.h"
#include "support/temp_dir.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;

class EntityModify : public SgmStore {
protected:
    // Gives the id filed under a label, or 0 when the lookup fails, which is how the tests see
    // that an old label is gone.
    int32_t byLabel(const GeomTable& t, int32_t l)
    {
        void* a = nullptr;
        return geom::readByLabel(t, l, &a) == 0 ? word(a, kId) : 0;
    }
    // The surface's own list of the solids using it. Here and in label the kinds run point 0,
    // curve 1, surface 2, solid 3, whereas setBlob and stored take 2, 3 and 4 for curve, surface
    // and solid.
    std::vector<int32_t> solidsOf(int32_t s) { return list(2, s, kSurfaceSolidCount, kSurfaceSolids); }
};

TEST_F(EntityModify, ALabelChangeReKeysTheLabelAndLeavesBlobAndLists)
{
    const int32_t p = point(1), q = point(2);
    const int32_t c = curve(5, {p, q});
    // The blob's address is taken before the change. Finding the same segment and offset
    // afterwards shows that a label change does not store the blob anew.
    const DbPersistentPtr blobBefore = [&] {
        void* a = nullptr;
        EXPECT_EQ(geom::readKeyId(geom::kCurve, c, &a), 0);
        return pointerAt(a, kCurveBlob);
    }();
    ASSERT_EQ(SgmDbModifyCrv(kSgmModifyLabel, c, 9, nullptr, 0, 0), 0);
    EXPECT_EQ(label(1, c), 9);
    EXPECT_EQ(byLabel(geom::kCurve, 9), c);
    EXPECT_EQ(byLabel(geom::kCurve, 5), 0);
    void* a = nullptr;
    ASSERT_EQ(geom::readKeyId(geom::kCurve, c, &a), 0);
    EXPECT_EQ(pointerAt(a, kCurveBlob).offset, blobBefore.offset);
    EXPECT_EQ(pointerAt(a, kCurveBlob).segment, blobBefore.segment);
    EXPECT_EQ(list(1, c, kCurvePointCount, kCurvePoints), (std::vector<int32_t>{p, q}));

    const int32_t s = surface(3, {c});
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyLabel, s, 4, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(byLabel(geom::kSurface, 4), s);
    const int32_t b = solid(6, {s});
    ASSERT_EQ(SgmDbModifySolid(kSgmModifyLabel, b, 8, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(byLabel(geom::kSolid, 8), b);
    EXPECT_EQ(byLabel(geom::kSolid, 6), 0);
    EXPECT_EQ(solidsOf(s), std::vector<int32_t>{b});
}

TEST_F(EntityModify, VertexIdsThatAreNotPositiveAreLeftOut)
{
    const int32_t p = point(1), q = point(2), r = point(17);
    const int32_t c = curve(5, {p, q});
    // The start vertex 0 is dropped and only r is kept, so the list shrinks from two entries to
    // one. The label argument is 0 too, but without the label bit it is not applied, as the last
    // check shows.
    ASSERT_EQ(SgmDbModifyCrv(kSgmModifyList, c, 0, nullptr, 0, r), 0);
    EXPECT_EQ(list(1, c, kCurvePointCount, kCurvePoints), std::vector<int32_t>{r});
    EXPECT_EQ(list(0, r, kPointCurveCount, kPointCurves), std::vector<int32_t>{c});
    EXPECT_TRUE(list(0, p, kPointCurveCount, kPointCurves).empty());
    EXPECT_EQ(label(1, c), 5);
}

TEST_F(EntityModify, NewFaceEdgesMoveTheCurvesSurfaceUses)
{
    const int32_t a = curve(1, {}), b = curve(2, {}), c = curve(3, {});
    const int32_t s = surface(4, {a, b});
    const int32_t edges[2] = {b, c}, loops[2] = {1, 2}, senses[2] = {0, 1};
    // Going from edges a, b to b, c must take the surface off a's list and put it on c's.
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyList, s, 0, nullptr, 2, edges, loops, senses), 0);
    EXPECT_EQ(list(2, s, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize), (std::vector<int32_t>{b, c}));
    std::vector<int32_t> second;
    // The final argument picks a field inside each edge entry: 8 reads the senses here, and 4
    // reads the qualifiers of a solid's faces below.
    ASSERT_EQ(storedListWords(geom::kSurface, s, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize, second, 8), 0);
    EXPECT_EQ(second, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(list(1, a, kCurveSurfaceCount, kCurveSurfaces).empty());
    EXPECT_EQ(list(1, c, kCurveSurfaceCount, kCurveSurfaces), std::vector<int32_t>{s});
}

TEST_F(EntityModify, AFaceListNamingOneSurfaceTwiceListsTheSolidTwice)
{
    const int32_t s = surface(1, {}), t = surface(2, {}), u = surface(3, {});
    const int32_t b = solid(7, {s, t});
    const int32_t faces[3] = {u, s, u}, senses[3] = {1, 0, 1}, qualifiers[3] = {4, 5, 6};
    ASSERT_EQ(SgmDbModifySolid(kSgmModifyList, b, 0, nullptr, 3, faces, senses, qualifiers), 0);
    // The surface's list holds one entry for each use, so u, named twice, lists b twice. Removing
    // b from u later takes out one entry and leaves the other.
    EXPECT_EQ(solidsOf(u), (std::vector<int32_t>{b, b}));
    EXPECT_EQ(solidsOf(s), std::vector<int32_t>{b});
    EXPECT_TRUE(solidsOf(t).empty());
    EXPECT_EQ(list(3, b, kSolidFaceCount, kSolidFaces, kEdgeEntrySize), (std::vector<int32_t>{u, s, u}));
    std::vector<int32_t> q;
    ASSERT_EQ(storedListWords(geom::kSolid, b, kSolidFaceCount, kSolidFaces, kEdgeEntrySize, q, 4), 0);
    EXPECT_EQ(q, (std::vector<int32_t>{4, 5, 6}));

    // The solid removed from one use of u again, and the unused surface untouched.
    EXPECT_EQ(DbDeleteFromSurfaceBody(u, b), 0);
    EXPECT_EQ(solidsOf(u), std::vector<int32_t>{b});
    EXPECT_EQ(DbDeleteFromSurfaceBody(t, b), 0);
    EXPECT_TRUE(solidsOf(t).empty());
}

TEST_F(EntityModify, MissingEntitiesAndBlobChanges)
{
    EXPECT_EQ(SgmDbModifyCrv(kSgmModifyLabel, 99, 1, nullptr, 0, 0), 13000097);
    EXPECT_EQ(SgmDbModifySurface(kSgmModifyLabel, 99, 1, nullptr, 0, nullptr, nullptr, nullptr), 13000122);
    EXPECT_EQ(SgmDbModifySolid(kSgmModifyLabel, 99, 1, nullptr, 0, nullptr, nullptr, nullptr), 13000098);
    GeometryBlob b = lineBlob({0, 0, 0}, {1, 0, 0});
    // A blob change on a missing curve gives the same status as a label change does.
    EXPECT_EQ(SgmDbModifyCrv(kSgmModifyBlob, 99, 1, b.data(), 0, 0), 13000097);
    EXPECT_EQ(SgmUDbBreakAssociations(5, 1), 13000022);
}

// Blob changes: the geometric tolerance, which the refits read and set, is
// kept in a model database of its own.
class BlobModify : public EntityModify {
protected:
    void SetUp() override
    {
        EntityModify::SetUp();
        ASSERT_EQ(preferences_.open(dir_.file("prefs.db").c_str(), KdfOpenCreate), KdbResult::Success);
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
        // The value 0.005 is also the bound that the gap checks on refitted curves use; change
        // both together.
        ASSERT_EQ(DbFAddPreference(303, 3, 0, 0, 0.005f, nullptr), 0);
        SmartRefitStateReset();
    }
    void TearDown() override
    {
        // Refit settings are reached through a global reference and would outlive the test, so
        // they are reset on both sides of it.
        SmartRefitStateReset();
        DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
        preferences_.close();
        EntityModify::TearDown();
    }
    // Declared before preferences_ so that it is destroyed after it: the directory must outlast
    // the database kept in it.
    TempDir dir_;
    Db preferences_;
    std::vector<int32_t> stored(int32_t kind, int32_t id)
    {
        // Word 1 is the blob's length in words. The words are copied out, so a result stays
        // comparable after later changes to the store.
        const int32_t* b = storedBlob(kind, id);
        return std::vector<int32_t>(b, b + b[1]);
    }
    P3 recordWords(const GeomTable& t, int32_t id)
    {
        void* a = nullptr;
        EXPECT_EQ(geom::readKeyId(t, id, &a), 0);
        P3 p{};
        // Reads the three floats the record keeps beside its blob: a curve's middle point, or the
        // centre of a surface or solid.
        std::memcpy(p.data(), static_cast<const uint8_t*>(a) + kBlobWords, sizeof p);
        return p;
    }
    // A curve whose blob is a reference to curve target, and the association.
    int32_t referenceTo(int32_t target)
    {
        const int32_t c = curve(0, {});
        GeometryBlob ref = GeometryBlob::Make(119, 21, {0, target}, {});
        ref.SetFloat(20, -1);
        setBlob(2, c, ref.words);
        // The reference in the blob is not enough by itself: a modify call finds embedders through
        // this association, so both have to be made.
        EXPECT_EQ(mDbInsertEntityAssoc(1, c, 1, target), 0);
        return c;
    }
    // Curve a (label 1) on the arc, b a reference to a, c one to b.
    std::array<int32_t, 3> chain()
    {
        const int32_t a = curve(1, {});
        setBlob(2, a, arc.words);
        const int32_t b = referenceTo(a);
        return {a, b, referenceTo(b)};
    }
    const GeometryBlob arc = arcBlob({0, 0, 0}, {10, 0, 0}, 2);
    const GeometryBlob line = lineBlob({0, 0, 0}, {1, 0, 0});

    // Tells whether some entity is recorded as embedding this one; which one it is does not matter
    // to the callers.
    bool embedded(int32_t kind, int32_t id)
    {
        int32_t k = 0, e = 0;
        return mDbFindEntityAssoc(kind, id, &k, &e) == 0;
    }
};

// Deviation of the first curve from the second. The callers ask both ways round, so that neither
// curve may reach beyond the other unnoticed.
float gap(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    float d = -1, tol = 1e-4f;
    int32_t reversed = 0;
    CRV_CRV_DEVIATION(a.data(), b.data(), &tol, &d, &reversed);
    return d;
}

// Stands in for the fit builder and reports failure without touching its other outputs, so that
// every refit fails at a known point.
void failingFit(const float*, const int32_t*, const int32_t*, int32_t*, float*, int32_t*, int32_t* status,
                const float*, int32_t*, float*, const int32_t*)
{
    *status = 1;
}

TEST_F(BlobModify, ANewBlobIsStoredWithItsMidPointLengthOrArea)
{
    const int32_t c = curve(5, {});
    const GeometryBlob line = lineBlob({0, 0, 0}, {2, 0, 0});
    // The line runs from x = 0 to x = 2, so its length of 2 goes into word 20 of the stored blob
    // and its middle point (1, 0, 0) into the record.
    ASSERT_EQ(SgmDbModifyCrv(kSgmModifyBlob | kSgmModifyLabel, c, 6, line.data(), 0, 0), 0);
    EXPECT_EQ(label(1, c), 6);
    std::vector<int32_t> b = stored(2, c);
    ASSERT_EQ(b.size(), line.words.size());
    EXPECT_FLOAT_EQ(std::bit_cast<float>(b[20]), 2.0f);
    EXPECT_EQ(recordWords(geom::kCurve, c), (P3{1, 0, 0}));
    EXPECT_EQ(line.words[20], std::bit_cast<int32_t>(-1.0f)) << "the caller's blob is not written";

    const int32_t s = surface(3, {});
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyBlob, s, 0, planeBlob().data(), 0, nullptr, nullptr, nullptr), 0);
    // Word 26 holds a surface's area, as word 20 holds a curve's length. The unit square gives 1,
    // with its centre at (0.5, 0.5, 0).
    EXPECT_FLOAT_EQ(std::bit_cast<float>(stored(3, s)[26]), 1.0f);
    EXPECT_EQ(recordWords(geom::kSurface, s), (P3{0.5f, 0.5f, 0}));

    // A body type keeps its centre in its first three tail words.
    const int32_t v = solid(7, {});
    const GeometryBlob body = GeometryBlob::Solid(2002, {1, 2, 3});
    ASSERT_EQ(SgmDbModifySolid(kSgmModifyBlob, v, 0, body.data(), 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(stored(4, v)[0], 2002);
    EXPECT_EQ(recordWords(geom::kSolid, v), (P3{1, 2, 3}));
}

TEST_F(BlobModify, EmbeddersAreMadeFreeStandingBeforeTheBlobChanges)
{
    const auto [a, b, c] = chain();
    // The chain must be refitted while a still holds the arc. If a changed first, b and c would be
    // fitted to the new line, and the gap checks below would fail.
    ASSERT_EQ(SgmDbModifyCrv(kSgmModifyBlob, a, 0, line.data(), 0, 0), 0);

    EXPECT_EQ(stored(2, a)[0], 111);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(stored(2, a)[24]), 1.0f);
    // Both references now hold curves of their own along the old arc.
    for (const int32_t e : {b, c}) {
        const std::vector<int32_t> own = stored(2, e);
        EXPECT_EQ(own[0], 101) << e;
        EXPECT_EQ(own[2], 52054) << e;
        EXPECT_LT(gap(own, arc.words), 0.005f) << e;
        EXPECT_LT(gap(arc.words, own), 0.005f) << e;
    }
    EXPECT_FALSE(embedded(1, a));
    EXPECT_FALSE(embedded(1, b));
}

TEST_F(BlobModify, ARefitFailureInTheChainKeepsTheOldBlob)
{
    SmartRefitSettingsRef().fitBuilder = failingFit;
    const auto [a, b, c] = chain();
    // Label and blob are asked for in one call, and neither may change when the refit fails: a
    // keeps label 1 and its arc, and b and c stay references of type 119.
    EXPECT_EQ(SgmDbModifyCrv(kSgmModifyBlob | kSgmModifyLabel, a, 9, line.data(), 0, 0), 38002000);
    EXPECT_EQ(stored(2, a), arc.words);
    EXPECT_EQ(label(1, a), 1);
    EXPECT_EQ(stored(2, b)[0], 119);
    EXPECT_EQ(stored(2, c)[0], 119);
    EXPECT_TRUE(embedded(1, a));
}

TEST_F(BlobModify, ASurfaceWithBitEightTakesItsBlobWhenAnEmbedderCannotBeRefitted)
{
    SmartRefitSettingsRef().fitBuilder = failingFit;
    const int32_t s = surface(1, {});
    setBlob(3, s, planeBlob().words);
    const int32_t c = curve(2, {});
    setBlob(2, c, arc.words);
    // The curve's blob is a plain arc and names no surface; the association alone makes it an
    // embedder that has to be refitted.
    ASSERT_EQ(mDbInsertEntityAssoc(1, c, 2, s), 0);
    // Only the orientation in word 4 differs from the stored plane, so that word shows which of
    // the two blobs the surface holds.
    GeometryBlob flipped = planeBlob();
    flipped.Orientation(3);
    EXPECT_EQ(SgmDbModifySurface(kSgmModifyBlob, s, 0, flipped.data(), 0, nullptr, nullptr, nullptr), 38002000);
    EXPECT_EQ(stored(3, s)[4], 0);
    // The extra bit turns the failed refit into success: the surface takes its new blob, while the
    // embedder keeps the arc it had.
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyBlob | kSgmModifyAnyway, s, 0, flipped.data(), 0, nullptr, nullptr,
                                 nullptr),
              0);
    EXPECT_EQ(stored(3, s)[4], 3);
    EXPECT_EQ(stored(2, c), arc.words);
}

TEST_F(BlobModify, AnEntityMarkedForDeletionIsNoEmbedder)
{
    const int32_t a = curve(1, {});
    setBlob(2, a, arc.words);
    // The mark is on the very curve that is modified next; the change still succeeds and stores
    // the line.
    ASSERT_EQ(DbEmbeddedAssocMarkEntity(1, a), 0);
    ASSERT_EQ(SgmDbModifyCrv(kSgmModifyBlob, a, 0, line.data(), 0, 0), 0);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(stored(2, a)[24]), 1.0f);
}

TEST_F(BlobModify, NewEdgesOfAKernelFaceCutItsBlobAndReplaceItsTags)
{
    const int32_t tagId = tag(cadModel(101867));
    const int32_t kernelTag = 4711;

    // A kernel face: kernel tag, model-tag reference, flags with loop data
    // (2), then that data.
    std::vector<int32_t> face = GeometryBlob::Surface(1010, {}).words;
    face.insert(face.end(), {kernelTag, tagId, 2 | 1, 17, 18, 19});
    // The insert made the vector longer, so the size word has to be set again before the blob is
    // stored.
    face[1] = static_cast<int32_t>(face.size());
    const int32_t s = surface(4, {});
    setBlob(3, s, face);
    const int32_t e = curve(1, {});
    const int32_t edges[1] = {e}, loops[1] = {1}, senses[1] = {0};
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyList, s, 0, nullptr, 1, edges, loops, senses), 0);

    const int32_t* now = storedBlob(3, s);
    // The face had 33 words: 27 of header, then the kernel tag, the tag reference, the flags and
    // three words of loop data. The new edges make that loop data stale, so the blob is cut after
    // the flags, at 30 words.
    EXPECT_EQ(now[1], 28 + 2);
    // The flags go from 3 to 5: bit 2, for loop data, is cleared, bit 4 is set and bit 1 is kept.
    EXPECT_EQ(now[29], 4 | 1);
    int32_t found = 0;
    ASSERT_EQ(mDbFindEntityModelTag(3, s, &found), 0);
    // The tag record named inside the blob can now be found from the surface itself.
    EXPECT_EQ(found, tagId);
}

} // namespace
