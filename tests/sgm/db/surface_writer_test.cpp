/*
 * Writes surface blobs through SgmDbWriteSurface and checks what the store then holds: the surface
 * record, its four boundary curves, the links between them and the group. A test builds a blob,
 * passes it to write, turns the returned label into an id with idOf, and follows that id to the
 * edge list and the curve blobs. Edges come in the order u = 0, v = 1, u = 1, v = 0, which the
 * index tables and the shared-edge test rely on. Further cases cover duplicates, blobs at
 * unaligned addresses and a null blob.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "grouped_store.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/surface_writer.h"
#include "sgm/utilities/blob_words.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;

constexpr float kTol = 0.005f;

class SurfaceWriter : public GroupedStore {
protected:
    // Status starts at -1 so that a write which never sets it cannot pass for success.
    struct Written {
        int32_t status = -1, label = 0;
    };
    Written write(int32_t* blob, int32_t label = 0, int32_t dupCreateAll = 0)
    {
        Written w;
        // The label goes in as the requested one and comes back as the one the store settled on,
        // so callers must use the returned value.
        w.label = label;
        int32_t flags[4] = {0, 0, dupCreateAll, 0};
        SgmDbWriteSurface(blob, kTol, &w.label, &flags[0], &flags[1], &flags[2], &flags[3], &w.status);
        return w;
    }
    int32_t idOf(int32_t label)
    {
        void* a = nullptr;
        EXPECT_EQ(geom::readByLabel(geom::kSurface, label, &a), 0);
        // When the lookup fails, the expectation above is recorded and 0 is returned, so the test
        // carries on instead of reading through null.
        return a == nullptr ? 0 : word(a, kId);
    }
    std::vector<int32_t> edges(int32_t id)
    {
        std::vector<int32_t> e;
        EXPECT_EQ(storedListWords(geom::kSurface, id, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize, e), 0);
        return e;
    }
    const int32_t* curveBlob(int32_t id)
    {
        const int32_t* b = nullptr;
        EXPECT_EQ(SgmUGetCurveBlobById(id, &b), 0);
        return b;
    }
    int32_t surfaces()
    {
        int32_t n = 0, id = 0;
        // The walk ends at the first nonzero status, so an error part way through would also just
        // end the count.
        for (int32_t st = mDbGetFirstSurfaceId(&id); st == 0; st = mDbGetNextSurfaceId(&id)) {
            ++n;
        }
        return n;
    }
};

TEST_F(SurfaceWriter, ABicubicGetsItsBoundaryCoefficientsAsFourCubicEdges)
{
    // Point 5 is an interior point that belongs to none of the four edges, so lifting it bends the
    // patch but leaves its boundary flat.
    GeometryBlob patch = patchBlob(0.5f);
    const Written w = write(patch.words.data());
    ASSERT_EQ(w.status, 0);
    const int32_t id = idOf(w.label);
    void* a = nullptr;
    ASSERT_EQ(mDbGetSurfaceReadKeyId(id, &a), 0);
    float mid[3];
    std::memcpy(mid, static_cast<const uint8_t*>(a) + kBlobWords, sizeof mid);
    EXPECT_NEAR(mid[0], 1.5, 1e-5);
    EXPECT_NEAR(mid[1], 1.5, 1e-5);

    const std::vector<int32_t> e = edges(id);
    ASSERT_EQ(e.size(), 4u);
    // Indices into the sixteen points, where point i + 4 * j lies at column i and row j: column 0
    // (u = 0), row 3 (v = 1), column 3 (u = 1), row 0 (v = 0). Both directions run upwards, so 12
    // comes before 15 in the second row.
    const int32_t positions[4][4] = {{0, 4, 8, 12}, {12, 13, 14, 15}, {3, 7, 11, 15}, {0, 1, 2, 3}};
    const int32_t tail = patch.words[5] - 1;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t* c = curveBlob(e[static_cast<size_t>(k)]);
        ASSERT_EQ(c[0], 111) << k;
        EXPECT_EQ(c[1], 33);
        EXPECT_EQ(c[2], 52054);
        for (int32_t x = 0; x < 3; ++x) {
            for (int32_t i = 0; i < 4; ++i) {
                // Compared exactly, without a tolerance, because the coefficients of a whole patch
                // are carried over unchanged. The patch keeps 16 values per coordinate and the
                // curve 4, from word 21 on.
                EXPECT_EQ(BlobReal(c, 21 + 4 * x + i), BlobReal(patch.data(), tail + 16 * x + positions[k][i]))
                    << "edge " << k << " coordinate " << x;
            }
        }
        std::vector<int32_t> users;
        EXPECT_EQ(storedListWords(geom::kCurve, e[static_cast<size_t>(k)], kCurveSurfaceCount, kCurveSurfaces, 4,
                                  users),
                  0);
        // The link runs both ways: the surface lists the curve, and the curve lists this surface
        // as its only user.
        EXPECT_EQ(users, std::vector<int32_t>{id});
    }
    int32_t g = 0;
    EXPECT_EQ(mDbGetSurfaceGroup(id, &g), 0);
    EXPECT_EQ(g, group_);
}

TEST_F(SurfaceWriter, ABicubicOverPartOfItsPatchGetsIsoCurvesOfWholeRange)
{
    GeometryBlob patch = patchBlob(0);
    patch.Range(0, 0.25f, 0.75f);
    int32_t edge0[33] = {}, edge1[33] = {};
    ASSERT_EQ(SgmBiCubicEdgeCurve(0, patch.data(), edge0), 0);
    ASSERT_EQ(SgmBiCubicEdgeCurve(1, patch.data(), edge1), 0);
    // Edge 0 at u = 0.25 of the patch x = 3 u, y = 3 v.
    for (int32_t i = 0; i < 4; ++i) {
        // x stays at 3 * 0.25 = 0.75 along the edge, while the y coefficients at words 25 to 28
        // run 0, 1, 2, 3.
        EXPECT_NEAR(BlobReal(edge0, 21 + i), 0.75, 1e-5);
        EXPECT_NEAR(BlobReal(edge0, 25 + i), i, 1e-5);
    }
    // Words 18 and 19 hold the curve's parameter range, which is 0 to 1 although the patch covers
    // only 0.25 to 0.75 in u.
    for (int32_t w : {18, 19}) {
        EXPECT_EQ(BlobReal(edge0, w), w - 18);
        EXPECT_EQ(BlobReal(edge1, w), w - 18);
    }
    // Edge 1 runs along u over (0.25, 0.75), re-derived onto [0, 1].
    EXPECT_NEAR(BlobReal(edge1, 21), 0.75, 1e-5);
    // The last x coefficient is 3 * 0.75 = 2.25, and y is 3 because the edge lies at v = 1.
    EXPECT_NEAR(BlobReal(edge1, 24), 2.25, 1e-5);
    EXPECT_NEAR(BlobReal(edge1, 25), 3, 1e-5);

    GeometryBlob plane = planeBlob();
    EXPECT_EQ(SgmBiCubicEdgeCurve(0, plane.data(), edge0), kSgmBicubicOnly);
    patch.Orientation(9);
    // An orientation of 9 gives -1, a different answer from the one for a surface that is not
    // bicubic.
    EXPECT_EQ(SgmBiCubicEdgeCurve(0, patch.data(), edge0), -1);
}

TEST_F(SurfaceWriter, SurfacesSideBySideShareTheirCommonEdge)
{
    GeometryBlob left = planeBlob();
    GeometryBlob right = planeBlob();
    // Three rows of four numbers, the last in each being the shift: the right square moves by 1 in
    // x and covers x from 1 to 2, touching the left one at x = 1.
    right.Placement({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0});
    const Written a = write(left.words.data(), 0, 1);
    const Written b = write(right.words.data(), 0, 1);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    const int32_t ida = idOf(a.label), idb = idOf(b.label);
    const std::vector<int32_t> ea = edges(ida), eb = edges(idb);
    ASSERT_EQ(ea.size(), 4u);
    ASSERT_EQ(eb.size(), 4u);
    // Edge 2 (u = 1) of the left one is edge 0 (u = 0) of the right one.
    EXPECT_EQ(ea[2], eb[0]);
    std::vector<int32_t> users;
    EXPECT_EQ(storedListWords(geom::kCurve, ea[2], kCurveSurfaceCount, kCurveSurfaces, 4, users), 0);
    // One curve serves both surfaces and lists them in the order they were written.
    EXPECT_EQ(users, (std::vector<int32_t>{ida, idb}));
    // A boundary curve made for a surface names the stored surface.
    EXPECT_EQ(curveBlob(ea[1])[0], 110);
    // Word 5 is the one-based start of the tail and word 22 a one-based position within it, so 1
    // is taken off each to reach the type word of the embedded surface.
    EXPECT_EQ(curveBlob(ea[1])[curveBlob(ea[1])[5] - 1 + curveBlob(ea[1])[22] - 1], 1031);
}

TEST_F(SurfaceWriter, TheSameSurfaceTwiceIsRefusedWithoutAHostToAsk)
{
    GeometryBlob first = patchBlob(0.5f);
    const Written a = write(first.words.data());
    ASSERT_EQ(a.status, 0);
    GeometryBlob again = patchBlob(0.5f);
    const Written b = write(again.words.data(), 7);
    EXPECT_EQ(b.status, 1000040);
    // The requested label 7 is replaced by that of the surface already stored, which tells the
    // caller what the duplicate matched.
    EXPECT_EQ(b.label, a.label);
    EXPECT_EQ(surfaces(), 1);
}

TEST_F(SurfaceWriter, ABlobFourBytesOffAlignmentIsStoredOneWordLonger)
{
    const GeometryBlob patch = patchBlob(0.25f);
    const size_t n = patch.words.size();
    std::vector<int64_t> room(n / 2 + 2);
    // An int64_t array starts on a multiple of 8, so one int32_t further is 4 bytes off.
    auto* unaligned = reinterpret_cast<int32_t*>(room.data()) + 1;
    ASSERT_EQ(reinterpret_cast<uintptr_t>(unaligned) % 8, 4u);
    std::memcpy(unaligned, patch.data(), 4 * n);
    const Written w = write(unaligned);
    ASSERT_EQ(w.status, 0);
    // The caller's blob keeps its length and tail start; the extra word exists only in the stored
    // copy.
    EXPECT_EQ(unaligned[1], patch.words[1]);
    EXPECT_EQ(unaligned[5], patch.words[5]);

    std::vector<int64_t> back(n / 2 + 2);
    auto* aligned = reinterpret_cast<int32_t*>(back.data());
    int32_t st = -1;
    // Reading into an aligned buffer adds no pad of its own, so the extra word seen below must
    // come from the write.
    SgmDbGetSurface(idOf(w.label), static_cast<int32_t>(n + 2), aligned, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(aligned[1], patch.words[1] + 1);
    EXPECT_EQ(aligned[5], patch.words[5] + 1);
    EXPECT_EQ(aligned[0], patch.words[0]);
    // The tail sits one word later than in the source, from its first word to its last.
    for (int32_t k = patch.words[5] - 1; k < static_cast<int32_t>(n); ++k) {
        EXPECT_EQ(aligned[k + 1], patch.words[static_cast<size_t>(k)]) << k;
    }

    // From an aligned address the blob is stored as it is.
    GeometryBlob plain = patchBlob(0.75f);
    // The comparison is only valid if the vector's memory starts on a multiple of 8, so that is
    // asserted first.
    ASSERT_EQ(reinterpret_cast<uintptr_t>(plain.data()) % 8, 0u);
    const Written p = write(plain.words.data());
    ASSERT_EQ(p.status, 0);
    const int32_t* stored = nullptr;
    ASSERT_EQ(SgmUGetSurfaceBlobById(idOf(p.label), &stored), 0);
    EXPECT_EQ(stored[1], plain.words[1]);
}

TEST_F(SurfaceWriter, NoBlobIsABadArgument)
{
    EXPECT_EQ(write(nullptr).status, 38000003);
}

} // namespace
