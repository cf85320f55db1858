#include <gtest/gtest.h>

#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/entity_modify.h"
#include "sgm/db/geometry_store.h"
#include "sgm_store.h"
#include "store_blobs.h"

namespace {

using namespace geomrec;

class EntityModify : public SgmStore {
protected:
    int32_t byLabel(const GeomTable& t, int32_t l)
    {
        void* a = nullptr;
        return geom::readByLabel(t, l, &a) == 0 ? word(a, kId) : 0;
    }
    std::vector<int32_t> solidsOf(int32_t s) { return list(2, s, kSurfaceSolidCount, kSurfaceSolids); }
};

TEST_F(EntityModify, ALabelChangeReKeysTheLabelAndLeavesBlobAndLists)
{
    const int32_t p = point(1), q = point(2);
    const int32_t c = curve(5, {p, q});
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
    ASSERT_EQ(SgmDbModifySurface(kSgmModifyList, s, 0, nullptr, 2, edges, loops, senses), 0);
    EXPECT_EQ(list(2, s, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize), (std::vector<int32_t>{b, c}));
    std::vector<int32_t> second;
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
    const int32_t c = curve(5, {});
    GeometryBlob b = lineBlob({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(SgmDbModifyCrv(kSgmModifyBlob | kSgmModifyLabel, c, 6, b.data(), 0, 0), kSgmBlobChangeUnavailable);
    EXPECT_EQ(label(1, c), 5);
}

} // namespace
