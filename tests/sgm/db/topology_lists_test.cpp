/*
 * Checks the queries that go from a point, curve or surface to its users, the ID lists of faces
 * and bodies, and the allocation of ID records. Tests of the queries first build a small store
 * with the fixture's helpers, whose return values are the IDs expected later. Output variables
 * often start at values a correct call must replace or leave alone, so both stray and missing
 * writes show.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sgm/db/topology_lists.h"
#include "sgm_store.h"

namespace {

class TopologyLists : public SgmStore {};

TEST_F(TopologyLists, DistinctListsCountAndCopyEachUserOnceInStoredOrder)
{
    const int32_t c = curve(0, {});
    // seam uses c twice, yet the count below is 2 (seam and other), not 3.
    const int32_t seam = surface(0, {c, c});
    const int32_t other = surface(0, {c});
    int32_t count = 0;
    ASSERT_EQ(DbCountSurfacesForEdge(c, &count), 0);
    EXPECT_EQ(count, 2);
    // The -5 marks untouched slots: with room for one ID, the second must survive the call.
    int32_t ids[2] = {-5, -5};
    ASSERT_EQ(DbGetSurfacesForEdge(c, 1, ids), 0);
    EXPECT_EQ(ids[0], seam);
    EXPECT_EQ(ids[1], -5);
    ASSERT_EQ(DbGetSurfacesForEdge(c, 2, ids), 0);
    EXPECT_EQ(ids[1], other);

    const int32_t lonely = point(0);
    ASSERT_EQ(DbGetCurvesForPoint(lonely, 3, ids), 0);
    EXPECT_EQ(ids[0], seam);  // nothing copied
    ASSERT_EQ(DbCountCurvesForPoint(lonely, &count), 0);
    EXPECT_EQ(count, 0);

    const int32_t v = solid(0, {seam, seam});
    ASSERT_EQ(DbCountSolidsForSurface(seam, &count), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(DbGetSolidsForSurface(seam, 1, ids), 0);
    EXPECT_EQ(ids[0], v);
}

TEST_F(TopologyLists, AbsentOwnersGiveTheLookupCodes)
{
    // Starts nonzero so that the 0 below must come from the failed call itself.
    int32_t count = 7;
    EXPECT_EQ(DbCountCurvesForPoint(99, &count), 13000032);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DbCountSurfacesForEdge(99, &count), 13000097);
    EXPECT_EQ(DbCountSolidsForSurface(99, &count), 13000122);
    EXPECT_EQ(DbGetNumberFacesOnBody(99, &count), 13000098);
}

TEST_F(TopologyLists, FaceEdgeIdsComeOutAsLoopsIdsAndSenses)
{
    const int32_t a = curve(0, {});
    const int32_t b = curve(0, {});
    const int32_t s = surface(0, {a, b});
    // Only the second entry changes: its word 1 becomes loop 2 and its word 2 becomes sense 1. The
    // first entry keeps loop 1 and sense 0.
    setEntryWord(3, s, 1, 1, 2);
    setEntryWord(3, s, 1, 2, 1);
    int32_t loops[2] = {};
    int32_t ids[2] = {};
    int32_t senses[2] = {};
    ASSERT_EQ(SgmDbGetGFaceEdgeIds(s, 0, 2, loops, ids, senses), 0);
    EXPECT_EQ(std::vector<int32_t>(loops, loops + 2), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 2), (std::vector<int32_t>{a, b}));
    EXPECT_EQ(std::vector<int32_t>(senses, senses + 2), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(SgmDbGetGFaceEdgeIds(99, 0, 0, loops, ids, senses), 0);  // count 0: not looked up
}

TEST_F(TopologyLists, OutwardFlagsAreTheSensesOfABodyAndFollowTheCodesOfAParametricSolid)
{
    const int32_t f0 = surface(0, {});
    const int32_t f1 = surface(0, {});
    const int32_t body = solid(0, {f0, f1});
    setEntryWord(4, body, 0, 2, 1);
    int32_t ids[2] = {};
    int32_t senses[2] = {};
    int32_t outward[2] = {};
    int32_t status = -1;
    SgmDbGetGBdyFaceIds(body, 2, ids, senses, outward, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 2), (std::vector<int32_t>{f0, f1}));
    EXPECT_EQ(std::vector<int32_t>(outward, outward + 2), (std::vector<int32_t>{1, 0}));

    const int32_t hex = solid(0, {f0, f1});
    // With both senses set to 3 the outward flags still come out as 1 and 0, so here they cannot
    // be copies of the senses as they are for the body above.
    setBlob(4, hex, blobOf(2003, 31, 29));
    setEntryWord(4, hex, 0, 2, 3);
    setEntryWord(4, hex, 1, 2, 3);
    SgmDbGetGBdyFaceIds(hex, 2, ids, senses, outward, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::vector<int32_t>(senses, senses + 2), (std::vector<int32_t>{3, 3}));
    EXPECT_EQ(std::vector<int32_t>(outward, outward + 2), (std::vector<int32_t>{1, 0}));
}

TEST_F(TopologyLists, IdArrayRecordsRefuseEmptyCountsAsEachKindSays)
{
    int32_t status = -1;
    // A zero count has three outcomes: body faces give null with an error, an ID list gives null
    // with status 0, and face edges give a real record without an array, which still has to be
    // freed.
    EXPECT_EQ(AsmDbAllocBodyFaces(0, &status), nullptr);
    EXPECT_EQ(status, 1001006);
    EXPECT_EQ(AsmDbAllocIdList(0, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(AsmDbAlloc(-4, &status), nullptr);
    EXPECT_EQ(status, 0);
    DbFaceEdgeIds* edges = AsmDbAllocFaceEdges(0, &status);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->ids, nullptr);
    AsmDbFreeFaceEdges(edges);
    AsmDbFreeBodyFaces(nullptr);
    AsmDbFreeFaceEdges(nullptr);

    DbIdList* list = AsmDbAllocIdList(3, &status);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 3);
    AsmDbFree(list);
    DbBodyFaceIds* faces = AsmDbAllocBodyFaces(2, &status);
    ASSERT_NE(faces, nullptr);
    EXPECT_NE(faces->qualifiers, nullptr);
    AsmDbFreeBodyFaces(faces);
}

} // namespace
