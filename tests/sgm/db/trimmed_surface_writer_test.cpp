/*
 * Checks how a trimmed face becomes stored points, edge curves and a surface that refer to one
 * another. A face blob is first turned into a linked structure of loops and edges, which is then
 * written and must be freed; SgmDbWriteTrimmedSurface takes the blob in one call. The tests read
 * the stored lists back to check sharing, duplicates and grouping. Others cover the helpers on
 * their own: edge extraction, loop curves, the search for close points, conversion to cubics and
 * heap reservation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/record_heap.h"
#include "grouped_store.h"
#include "pgm/pgm_fixture.h"
#include "db/geometry/geometry_class_ops.h"
#include "sgm/db/kernel_attributes.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/loop_curves.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/surface_writer.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/db/trimmed_surface_writer.h"
#include "sgm/support/trim_loops.h"
#include "sgm/support/trimmed_faces.h"
#include "sgm/utilities/blob_words.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;
using f7test::PolygonLoop;

constexpr float kTol = 0.005f;

// A TrimmedSurface over the parent with one edge per straight segment of
// each loop (the loops in the parent's unit square).
GeometryBlob faceOf(const GeometryBlob& parent, const std::vector<std::vector<float>>& loops, int32_t code = 0)
{
    return f7test::TrimmedFace(parent, loops, code, 0, 1, 0, 1, true);
}

std::vector<float> square()
{
    return PolygonLoop({0, 0, 1, 0, 1, 1, 0, 1});
}
// Runs clockwise, against the counterclockwise square. Its area is 0.5 x 0.5 = 0.25, which leaves
// a unit face 0.75.
std::vector<float> hole()
{
    return PolygonLoop({0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f, 0.75f, 0.25f});
}

class TrimmedSurfaceWriter : public GroupedStore {
protected:
    struct Written {
        int32_t status = -1, label = 0, id = 0, result = 0;
        std::vector<int32_t> flags;
    };
    // Writes a face by way of the structure, so that the ID, the result word and the edge flags
    // can be seen. The structure points at the face's own words, so the face must outlive it. The
    // label goes in as a request and comes out as the write left it; dupCreateAll is the third of
    // the four policy flags.
    Written write(GeometryBlob& face, int32_t label = 0, int32_t dupCreateAll = 0)
    {
        Written w;
        w.label = label;
        SgmTrimSurf* s = nullptr;
        int32_t st = -1;
        SgmMakeTrimSurfStruct(face.words.data(), 0, &s, &st);
        EXPECT_EQ(st, 0);
        if (s == nullptr) {
            return w;
        }
        // Sized from the structure because the write sets one flag per edge, over all loops
        // together.
        w.flags.assign(static_cast<size_t>(s->numEdges), 0);
        int32_t flags[4] = {0, 0, dupCreateAll, 0};
        int32_t result[8] = {};
        SgmDbWriteTSStruct(s, kTol, &w.label, &w.id, &flags[0], &flags[1], &flags[2], &flags[3], w.flags.data(),
                           result, &w.status);
        w.result = result[0];
        SgmFreeTrimmedSurface(s);
        return w;
    }
    // Reads one word of each edge entry of a stored surface: at 0 the curve ID, at 4 the loop
    // number.
    std::vector<int32_t> entries(int32_t id, int32_t at)
    {
        std::vector<int32_t> e;
        EXPECT_EQ(storedListWords(geom::kSurface, id, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize, e, at), 0);
        return e;
    }
    // Gives a curve's point IDs, the start at index 0 and the end at index 1.
    std::vector<int32_t> vertices(int32_t curveId)
    {
        std::vector<int32_t> v;
        EXPECT_EQ(storedListWords(geom::kCurve, curveId, kCurvePointCount, kCurvePoints, 4, v), 0);
        return v;
    }
    // Walks a table by its first and next functions. id carries the position from call to call,
    // and a nonzero status ends the walk, so an empty table gives 0.
    int32_t count(int32_t (*first)(int32_t*), int32_t (*next)(int32_t*))
    {
        int32_t n = 0, id = 0;
        for (int32_t st = first(&id); st == 0; st = next(&id)) {
            ++n;
        }
        return n;
    }
};

TEST_F(TrimmedSurfaceWriter, TheStructureHoldsEveryLoopAndEdge)
{
    GeometryBlob face = faceOf(planeBlob(), {square(), hole()});
    SgmTrimSurf* s = nullptr;
    int32_t st = -1;
    SgmMakeTrimSurfStruct(face.words.data(), 0, &s, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->numLoops, 2);
    EXPECT_EQ(s->numEdges, 8);
    EXPECT_EQ(s->surface, face.words.data());
    const SgmTrimLoop* outer = s->firstLoop;
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->loopCode, 102);
    ASSERT_NE(outer->next, nullptr);
    EXPECT_EQ(outer->next->loopCode, 101);
    EXPECT_EQ(outer->previous, nullptr);
    EXPECT_EQ(outer->alternativeNext, nullptr);
    int32_t edges = 0;
    for (const SgmTrimEdge* e = outer->next->firstEdge; e != nullptr; e = e->next, ++edges) {
        EXPECT_EQ(e->owner, outer->next);
        ASSERT_EQ(e->curve[0], 110);
        EXPECT_EQ(e->curve[23], 1);  // one Hermite piece
        EXPECT_EQ(e->curve[e->curve[22] + 20], 1013);
    }
    EXPECT_EQ(edges, 4);
    SgmFreeTrimmedSurface(s);

    GeometryBlob bare = TrimmedOver(planeBlob(), 0, 1, 0, 1);
    // s still holds the address freed above, so the null expected below shows that the call clears
    // it on failure.
    SgmMakeTrimSurfStruct(bare.words.data(), 0, &s, &st);
    EXPECT_EQ(st, 38000464);
    EXPECT_EQ(s, nullptr);
    SgmMakeTrimSurfStruct(nullptr, 0, &s, &st);
    EXPECT_EQ(st, 38000003);
}

TEST_F(TrimmedSurfaceWriter, AReversedFaceTakesItsEdgesFromTheOtherEnd)
{
    const std::vector<float> triangle = PolygonLoop({0.1f, 0.1f, 0.9f, 0.1f, 0.5f, 0.8f});
    // Code 1 reverses the face, so edge 1 of the loop is the triangle's third and last segment.
    GeometryBlob face = faceOf(planeBlob(), {triangle}, 1);
    // Word 1 of a blob is its length in words; the extra 64 leave room for the curve that is
    // written here.
    std::vector<int32_t> curve(static_cast<size_t>(face.words[1]) + 64);
    ASSERT_EQ(sgmdbextedgts(face.data(), 1, 1, curve.data()), 0);
    EXPECT_EQ(curve[4], 1);
    // Its one piece holds segment 3's eight Hermite words.
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(BlobReal(curve.data(), 26 + k), triangle[24 + static_cast<size_t>(k)]) << k;
    }
    // The triangle has three edges and the face one loop, so edge 4 and loop 2 both give 1.
    EXPECT_EQ(sgmdbextedgts(face.data(), 1, 4, curve.data()), 1);
    EXPECT_EQ(sgmdbextedgts(face.data(), 2, 1, curve.data()), 1);
}

TEST_F(TrimmedSurfaceWriter, AFaceIsStoredWithAnEdgeCurveBetweenVerticesForEveryEdge)
{
    struct Case {
        std::vector<std::vector<float>> loops;
        std::vector<int32_t> loopNumbers;
        int32_t points;
    };
    // The second face shares the first one's outer edges and vertices.
    const std::vector<Case> cases = {{{square()}, {1, 1, 1, 1}, 4}, {{square(), hole()}, {1, 1, 1, 1, 2, 2, 2, 2}, 4}};
    // These carry over from the first face to the second: the points already stored, and the ID of
    // the face whose edges are shared. A previous of 0 means no face is stored yet.
    int32_t pointsBefore = 0, previous = 0;
    for (const Case& c : cases) {
        GeometryBlob face = faceOf(planeBlob(), c.loops);
        // Label 0 lets the write choose one; the label that comes back is used below to find the
        // record.
        int32_t label = 0, st = -1;
        int32_t flags[4] = {};
        SgmDbWriteTrimmedSurface(face.words.data(), kTol, &label, &flags[0], &flags[1], &flags[2], &flags[3], &st);
        ASSERT_EQ(st, 0);
        void* a = nullptr;
        ASSERT_EQ(geom::readByLabel(geom::kSurface, label, &a), 0);
        const int32_t id = word(a, kId);
        EXPECT_EQ(entries(id, 4), c.loopNumbers);
        const std::vector<int32_t> curves = entries(id, 0);
        // Consecutive edges of a loop share their vertices; the loop closes.
        size_t first = 0;
        for (size_t k = 0; k < curves.size(); ++k) {
            // The last edge of a loop is followed by the loop's first. With loop numbers
            // 1,1,1,1,2,2,2,2, edge 3 is compared with edge 0 and edge 7 with edge 4.
            const bool last = k + 1 == curves.size() || c.loopNumbers[k + 1] != c.loopNumbers[k];
            const size_t next = last ? first : k + 1;
            EXPECT_EQ(vertices(curves[k])[1], vertices(curves[next])[0]) << k;
            std::vector<int32_t> users;
            EXPECT_EQ(storedListWords(geom::kCurve, curves[k], kCurveSurfaceCount, kCurveSurfaces, 4, users), 0);
            // Loop 1 of the second face lies on the first face's edges, so those curves list both
            // faces, the older one first. The hole's curves are new and list only the second face.
            const bool shared = previous != 0 && c.loopNumbers[k] == 1;
            const std::vector<int32_t> want = shared ? std::vector<int32_t>{previous, id} : std::vector<int32_t>{id};
            EXPECT_EQ(users, want);
            if (last) {
                first = k + 1;
            }
        }
        const int32_t points = count(mDbGetFirstPointId, mDbGetNextPointId);
        // Counts only the points this face added. The second face has eight corners but adds just
        // the hole's four.
        EXPECT_EQ(points - pointsBefore, c.points);
        pointsBefore = points;
        int32_t g = 0;
        EXPECT_EQ(mDbGetSurfaceGroup(id, &g), 0);
        EXPECT_EQ(g, group_);
        // The stored face has its area; the planar parent is flagged.
        const int32_t* stored = nullptr;
        ASSERT_EQ(SgmUGetSurfaceBlobById(id, &stored), 0);
        EXPECT_NEAR(BlobReal(stored, 26), c.loops.size() == 1 ? 1.0 : 0.75, 1e-3);
        EXPECT_EQ(stored[25], 1);
        previous = id;
    }
}

TEST_F(TrimmedSurfaceWriter, AKernelFaceWithoutATrimmedFormIsNotStored)
{
    GeometryBlob kernelFace = GeometryBlob::Surface(1010, {0, 0, 0});
    int32_t label = 0, st = -1;
    int32_t flags[4] = {};
    SgmDbWriteTrimmedSurface(kernelFace.words.data(), kTol, &label, &flags[0], &flags[1], &flags[2], &flags[3], &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(count(mDbGetFirstSurfaceId, mDbGetNextSurfaceId), 0);
}

TEST_F(TrimmedSurfaceWriter, AKernelBlockFaceIsStoredAsOneLoopOfFourEdges)
{
    // Relative paths resolve in the temporary directory while the kernel runs. The old directory
    // is kept in cwd and restored after the kernel stops.
    TempDir dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    startTestKernel();
    // The face's CAD model and its model-tag entry.
    const DbClassOps* ops = dbClassOps(4);
    // The record is allocated, filled through a write address and only then constructed. Its ID is
    // read afterwards, through a new read address.
    DbPersistentPtr p{};
    ASSERT_EQ(ops->allocate(4, 0, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    std::strcpy(static_cast<char*>(a) + 4, "model");
    setWord(a, 516, 101867);
    ASSERT_EQ(ops->construct(4, &p), 0);
    ASSERT_EQ(dbAddressForRead(p, &a), 0);
    const int32_t model = word(a, kId);
    const PK_TAG_t block = KsMakeBlock(1, 2, 3);
    ASSERT_EQ(SgmPsSetXmtName(block, "model"), 0);
    PK_TAG_t face = firstFaceOfBody(block);
    const int32_t zero[2] = {0, 0};
    char name[] = "face";
    char* names[1] = {name};
    const int32_t links[1] = {0};
    const int32_t entity = 999;
    ASSERT_EQ(SgmDbCCadModelTagEntry(model, 3, 1, 1, zero, names, &face, links, &entity, nullptr, nullptr), 0);
    // The highest tag ID is taken as that of the entry just made, so nothing may add a tag in
    // between.
    int32_t tagId = 0;
    ASSERT_EQ(mDbGetMaxTagId(&tagId), 0);
    GeometryBlob kernelFace = GeometryBlob::Surface(1010, {0, 0, 0});
    // Word 5 holds the index of the second of two words: the kernel's face tag goes just before it
    // and the stored tag ID at it.
    kernelFace.words[kernelFace.words[5] - 1] = face;
    kernelFace.words[kernelFace.words[5]] = tagId;
    int32_t label = 0, st = -1;
    int32_t flags[4] = {};
    SgmDbWriteTrimmedSurface(kernelFace.words.data(), kTol, &label, &flags[0], &flags[1], &flags[2], &flags[3], &st);
    // Stopping the kernel and restoring the directory come before the check of st, because a
    // failing ASSERT returns from the test at once.
    stopTestKernel();
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(st, 0);
    int32_t id = 0;
    ASSERT_EQ(mDbGetMaxSurfaceId(&id), 0);
    int32_t loops = 0, edges = 0;
    SgmDbGetNumLoopsFace(id, 0, &loops, &edges, nullptr, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(edges, 4);
}

// With label -1 no label is assigned and no group is entered. An equal second face then yields the
// first one's ID, with result 1 and every edge flagged as found, and the store still holds one
// surface.
TEST_F(TrimmedSurfaceWriter, AnUnlabelledFaceEntersNoGroupAndItsDuplicateComesBackUnasked)
{
    GeometryBlob face = faceOf(planeBlob(), {square()});
    const Written first = write(face, -1);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.label, -1);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.flags, std::vector<int32_t>(4, 0));
    int32_t g = 0;
    EXPECT_NE(mDbGetSurfaceGroup(first.id, &g), 0);

    GeometryBlob again = faceOf(planeBlob(), {square()});
    const Written second = write(again, -1);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.label, -1);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.flags, std::vector<int32_t>(4, 1));
    EXPECT_EQ(count(mDbGetFirstSurfaceId, mDbGetNextSurfaceId), 1);
}

TEST_F(TrimmedSurfaceWriter, AFaceOnStoredEdgesIsWrittenOrRefusedByThePolicy)
{
    GeometryBlob face = faceOf(planeBlob(), {square()});
    const Written first = write(face, 0);
    ASSERT_EQ(first.status, 0);
    // Every edge exists already: no question of a degenerate face stops it.
    GeometryBlob twin = faceOf(planeBlob(), {square()});
    // With dupCreateAll set, a second surface is created on the same edges, under its own ID.
    const Written made = write(twin, 0, 1);
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.result, 1);
    EXPECT_NE(made.id, first.id);
    GeometryBlob third = faceOf(planeBlob(), {square()});
    // With the flag off the write fails, hands back the label of the first face rather than the
    // second's, and leaves the count at two.
    const Written refused = write(third, 0, 0);
    EXPECT_EQ(refused.status, 1000040);
    EXPECT_EQ(refused.label, first.label);
    EXPECT_EQ(count(mDbGetFirstSurfaceId, mDbGetNextSurfaceId), 2);
}

TEST_F(TrimmedSurfaceWriter, TheDuplicateCheckGivesEachEdgeOfALoopItsOwnCurve)
{
    // A sliver loop whose second edge runs back along the first.
    for (const int32_t check : {0, 1}) {
        SCOPED_TRACE(check);
        // Both passes use the same store. The start moves from 0.2 to 0.3 in the second one, so
        // that it does not meet the curve stored by the first. Two corners make two edges, one out
        // and one back.
        const std::vector<float> sliver = PolygonLoop({0.2f + 0.1f * check, 0.5f, 0.8f, 0.5f});
        GeometryBlob face = faceOf(planeBlob(), {sliver});
        SgmTrimSurf* s = nullptr;
        int32_t st = -1;
        SgmMakeTrimSurfStruct(face.words.data(), 0, &s, &st);
        ASSERT_EQ(st, 0);
        // records takes three words per edge: curve ID, loop number and sense. Two edges fill six
        // words, and index ends at 2.
        int32_t records[6] = {}, found[2] = {}, index = 0, foundCount = 0, degenerate = 0;
        SgmDbCreateLoopCurves(face.data(), check, s->firstLoop, 1, kTol, records, found, &index, &foundCount,
                              &degenerate, &st);
        SgmFreeTrimmedSurface(s);
        ASSERT_EQ(st, 0);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(records[1], 1);
        EXPECT_EQ(records[4], 1);
        if (check == 0) {
            // Without the check the second edge reuses the first one's curve. It runs the other
            // way, so it is marked as found and gets sense 1.
            EXPECT_EQ(records[0], records[3]);
            EXPECT_EQ(found[1], 1);
            EXPECT_EQ(records[5], 1);
        } else {
            EXPECT_NE(records[0], records[3]);
            EXPECT_EQ(found[1], 0);
        }
    }
}

TEST_F(TrimmedSurfaceWriter, ClosePointsComeSquaredOrSortedByDistance)
{
    int32_t ids[3] = {};
    // Seen from q at x = 0.001, these lie 0.003, 0.001 and 0.499 away, so a radius of 0.01 takes
    // in the first two only.
    const float xs[3] = {0.004f, 0, 0.5f};
    for (int32_t k = 0; k < 3; ++k) {
        const float xyz[3] = {xs[k], 0, 0};
        int32_t label = 0, reuse = 0, st = -1, flags[4] = {};
        // The tolerance of 1e-4 is far below the 0.004 between the first two points, so they are
        // stored as separate points.
        AsmDbWriteGrid(xyz, 1e-4f, 1, &label, &flags[0], &flags[1], &flags[2], &flags[3], 1, &reuse, &ids[k], &st);
        ASSERT_EQ(st, 0);
    }
    const float q[3] = {0.001f, 0, 0};
    int32_t n = 0;
    // A call that only counts: the ID and distance arrays may be null here.
    ASSERT_EQ(SgmUGetClosePoints(q, 0.01f, 1, 0, &n, nullptr, nullptr), 0);
    EXPECT_EQ(n, 2);
    int32_t found[2] = {};
    float d[2] = {};
    // n is set to the room in found and d before each call that copies, and is read afterwards as
    // the number of points.
    n = 2;
    ASSERT_EQ(SgmUGetClosePoints(q, 0.01f, 0, 1, &n, found, d), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(found[0], ids[1]);
    EXPECT_NEAR(d[0], 0.001, 1e-7);
    EXPECT_NEAR(d[1], 0.003, 1e-7);
    n = 2;
    ASSERT_EQ(SgmUGetClosePoints(q, 0.01f, 0, 0, &n, found, d), 0);
    ASSERT_EQ(n, 2);
    // Unsorted results have no promised order, so each distance is matched by its ID. The values
    // are squares here: 0.003 gives 9e-6 and 0.001 gives 1e-6.
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(d[k], found[k] == ids[0] ? 9e-6 : 1e-6, 1e-9);
    }
}

TEST_F(TrimmedSurfaceWriter, ACurveBecomesAPiecewiseCubicCopy)
{
    GeometryBlob line = lineBlob({0, 0, 0}, {2, 1, 0});
    const int32_t* copy = nullptr;
    ASSERT_EQ(SgmCurveToPwCubic(0, line.data(), 1e-3f, &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], 101);
    EXPECT_EQ(SgmCurveToPwCubic(1, nullptr, 0, &copy), 0);
    int32_t id = -1;
    // An empty surface table is no error: the status is 0 and the highest ID is 0.
    EXPECT_EQ(SgmDbMaxSurfaceId(&id), 0);
    EXPECT_EQ(id, 0);
}

// The record-heap block just after the 24-byte probe block at probe.
DbRecordHeader blockAfter(DbPersistentPtr probe)
{
    void* a = nullptr;
    EXPECT_EQ(dbAddressFor(probe.segment, probe.offset + 24, 0, &a), 0);
    DbRecordHeader h{};
    // The header is copied out, so the caller's value does not depend on the heap address staying
    // mapped.
    std::memcpy(&h, a, sizeof h);
    return h;
}

TEST_F(TrimmedSurfaceWriter, AnEdgeCurveReservesOneBlockOfItsCubicCopy)
{
    GeometryBlob line = lineBlob({0, 0, 0}, {2, 1, 0});
    const int32_t* copy = nullptr;
    ASSERT_EQ(SgmCurveToPwCubic(0, line.data(), 1e-3f, &copy), 0);
    // The words are copied before the next call with 1, after which the returned pointer is no
    // longer used.
    const std::vector<int32_t> cubic(copy, copy + copy[1]);
    SgmCurveToPwCubic(1, nullptr, 0, &copy);
    const int32_t bytes = 4 * cubic[1];

    // Two probes of 24 bytes enclose the reservation, so the distance between their offsets shows
    // what was taken from the heap.
    DbPersistentPtr before{}, after{};
    ASSERT_EQ(dbMalloc(0, 24, &before), 0);
    ASSERT_EQ(SgmDbReserveEdgeCurve(cubic.data()), 0);
    ASSERT_EQ(dbMalloc(0, 24, &after), 0);
    // Offsets can be compared only within one segment.
    ASSERT_EQ(after.segment, before.segment);
    const DbRecordHeader reserved = blockAfter(before);
    // The block may be rounded up, but by less than 32 bytes.
    EXPECT_GE(reserved.length, bytes);
    EXPECT_LT(reserved.length, bytes + 32);
    // A probe's 24 bytes and the next 8-byte header put the reserved data at before + 32; its
    // length and one more header lead to the second probe. A length of 200 would put it at before
    // + 240. A second reserved block would push it further.
    EXPECT_EQ(after.offset, before.offset + 32 + 8 + reserved.length) << "one block between the probes";

    // A curve that cannot be converted reserves nothing (a whole header, so
    // that the conversion's reads of the range words stay inside it).
    std::vector<int32_t> unknown(32, 0);
    unknown[0] = 9999;
    unknown[1] = 32;
    ASSERT_EQ(dbMalloc(0, 24, &before), 0);
    // The failed conversion is not reported: the status is still 0, and only the probes show that
    // nothing was reserved.
    EXPECT_EQ(SgmDbReserveEdgeCurve(unknown.data()), 0);
    ASSERT_EQ(dbMalloc(0, 24, &after), 0);
    // 24 bytes of data and one 8-byte header: the probes are direct neighbours.
    EXPECT_EQ(after.offset, before.offset + 32);
}

} // namespace
