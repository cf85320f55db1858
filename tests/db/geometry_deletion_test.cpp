/*
 * Checks how a deletion spreads between points, curves, surfaces, solids and CAD models. It runs
 * in two stages: a delete call takes away labels and group membership and queues entities in the
 * embedded associations, and DbEmbeddedAssocFlush then destroys those that nothing uses any more.
 * A labelled entity needs a mark to be deleted; the calls by label or with association bring it,
 * the plain call by id does not. CAD models reach their entities through tags. They also vanish
 * with the last geometric entity, so several tests keep a spare point to tell the two effects
 * apart.
 */
#include "db/geometry/geometry_deletion.h"

#include <gtest/gtest.h>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/embedded_assoc.h"
#include "db/geometry/entity_assoc_index.h"
#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/store_status.h"
#include "sgm/db/geometry_store.h"
#include "geometry_fixture.h"

namespace {

using namespace geomrec;

class GeometryDeletion : public GeometryStore {};

TEST_F(GeometryDeletion, DestroyingTheLastGeometricEntityDeletesAllCadModels)
{
    cadModel(1);
    cadModel(2);
    const int32_t p = point(0);
    // Two points are needed: destroying the first must leave the models alone, destroying the
    // second must remove both of them.
    const int32_t q = point(0);
    DbPersistentPtr ptr = pointerOf(geom::kPoint, p);
    ASSERT_EQ(dbDestroyRecord(0, &ptr), 0);
    int32_t id = 0;
    EXPECT_EQ(mDbGetFirstModelId(&id), 0);  // a point is left
    ptr = pointerOf(geom::kPoint, q);
    ASSERT_EQ(dbDestroyRecord(0, &ptr), 0);
    EXPECT_EQ(mDbGetFirstModelId(&id), 13000133);
    EXPECT_EQ(dbTableClasses()[4].recordCount, 0);
}

TEST_F(GeometryDeletion, ALabelledSurfaceDeletedByIdWithoutAMarkStays)
{
    const int32_t c = curve(-1, {});
    const int32_t s = surface(7, {c});
    ASSERT_EQ(mDbAddSurfaceToGroup(3, s, 0), 0);
    // The status is 0 although nothing was deleted, so a caller has to check the label to know
    // what happened.
    EXPECT_EQ(mDbDeleteSurface(s), 0);
    EXPECT_EQ(label(2, s), 7);
    int32_t group = 0;
    EXPECT_EQ(mDbGetSurfaceGroup(s, &group), 0);
    EXPECT_EQ(group, 3);
    EXPECT_FALSE(DbEmbeddedAssocContains(2, s));
    EXPECT_EQ(label(1, c), -1);  // its curve was not touched either
    EXPECT_FALSE(DbEmbeddedAssocContains(1, c));
}

TEST_F(GeometryDeletion, AMarkedSurfaceGoesWithItsHiddenCurvesAndEndPoints)
{
    const int32_t p1 = point(-1);
    const int32_t p2 = point(-1);
    const int32_t c = curve(-1, {p1, p2});
    const int32_t s = surface(5, {c});
    ASSERT_EQ(mDbAddSurfaceToGroup(3, s, 0), 0);
    const int32_t kept = point(9);  // keeps the CAD models alive

    // Deleting by label sets the mark itself. The label and the group go at once, while the
    // surface and its hidden curve wait in the queue for the flush.
    ASSERT_EQ(mDbDeleteSurfaceByLabel(5), 0);
    EXPECT_EQ(label(2, s), -1);
    int32_t group = 0;
    EXPECT_EQ(mDbGetSurfaceGroup(s, &group), 13000008);
    int32_t kind = 0;
    int32_t id = 0;
    EXPECT_EQ(mDbFindEntityAssoc(2, s, &kind, &id), kDbNotFound);  // the marker is gone
    EXPECT_TRUE(DbEmbeddedAssocContains(2, s));
    EXPECT_TRUE(DbEmbeddedAssocContains(1, c));

    // The flush works downwards: the surface goes first, which leaves the curve unused, and the
    // curve's removal then leaves both end points unused.
    ASSERT_EQ(DbEmbeddedAssocFlush(), 0);
    EXPECT_FALSE(exists(2, s));
    EXPECT_FALSE(exists(1, c));
    EXPECT_FALSE(exists(0, p1));
    EXPECT_FALSE(exists(0, p2));
    EXPECT_TRUE(exists(0, kept));
    EXPECT_EQ(dbTableClasses()[0].recordCount, 1);
}

TEST_F(GeometryDeletion, AHiddenCurveStillUsedByALabelledSurfaceSurvivesTheFlush)
{
    const int32_t p1 = point(-1);
    const int32_t p2 = point(-1);
    const int32_t c = curve(-1, {p1, p2});
    const int32_t s1 = surface(1, {c});
    const int32_t s2 = surface(2, {c});
    // The curve is shared, so after the flush its surface list shrinks from two entries to s1.
    // Being still in use, it stays and keeps its end points.
    ASSERT_EQ(mDbDeleteSurfaceWithAssoc(s2), 0);
    ASSERT_EQ(DbEmbeddedAssocFlush(), 0);
    EXPECT_FALSE(exists(2, s2));
    ASSERT_TRUE(exists(1, c));
    EXPECT_EQ(list(1, c, kCurveSurfaceCount, kCurveSurfaces), std::vector<int32_t>{s1});
    EXPECT_TRUE(exists(0, p1));
    EXPECT_EQ(list(0, p1, kPointCurveCount, kPointCurves), std::vector<int32_t>{c});
    EXPECT_EQ(label(2, s1), 1);
}

TEST_F(GeometryDeletion, AFlushWithoutAMarkDoesNothing)
{
    const int32_t p = point(-1);
    // The point is queued directly, so no mark exists. Queuing it twice reports a duplicate key
    // and does no harm.
    ASSERT_EQ(DbEmbeddedAssocAdd(0, p), 0);
    EXPECT_EQ(DbEmbeddedAssocAdd(0, p), kDbDuplicateKey);
    ASSERT_EQ(DbEmbeddedAssocFlush(), 0);
    EXPECT_TRUE(exists(0, p));
    // The entry is still queued after the flush, so it stays available to a later one.
    EXPECT_TRUE(DbEmbeddedAssocContains(0, p));
}

TEST_F(GeometryDeletion, DeletingACadModelDeletesWhatWasCreatedFromIt)
{
    const int32_t model = cadModel(101254);
    const int32_t t = tag(model);
    const int32_t c = curve(-1, {});
    const int32_t s = surface(4, {c});
    // Tag associations number entity kinds one higher than the record classes: a surface is 3 here
    // but class 2 in exists(), and a point is 1 but class 0.
    ASSERT_EQ(mDbInsertEntityTagAssoc(3, s, t), 0);
    // While this point exists the store is not empty, so the model must disappear through its own
    // deletion.
    const int32_t kept = point(1);

    // No separate flush follows: on return the surface and its hidden curve must already be
    // destroyed.
    ASSERT_EQ(DbDeleteCadModelById(model), 0);
    EXPECT_FALSE(exists(2, s));
    EXPECT_FALSE(exists(1, c));
    int32_t id = 0;
    EXPECT_EQ(mDbGetFirstModelId(&id), 13000133);
    EXPECT_EQ(mDbFindEntityModelTag(3, s, &id), kDbNotFound);
    EXPECT_TRUE(exists(0, kept));
    EXPECT_EQ(DbDeleteCadModelById(model), 13000133);
}

TEST_F(GeometryDeletion, AnEntityLeavingItsTagTakesAnEmptiedTagWhenTheModelSaysSo)
{
    const int32_t model = cadModel(1);
    void* a = nullptr;
    ASSERT_EQ(mDbGetModelWriteKeyId(model, &a), 0);
    // This word in the model record decides whether a tag goes when its last entity leaves; the
    // test needs it to be 1.
    setWord(a, kModelTagsKept, 1);
    const int32_t t = tag(model);
    const int32_t p = point(3);
    // The second point has no tag. It keeps the store from becoming empty, so the model's end must
    // come from losing its last tag.
    const int32_t q = point(4);
    ASSERT_EQ(mDbInsertEntityTagAssoc(1, p, t), 0);
    DbPersistentPtr ptr = pointerOf(geom::kPoint, p);
    ASSERT_EQ(dbDestroyRecord(0, &ptr), 0);
    // The tag lost its only entity and went; with it the model's last tag, and the model.
    EXPECT_EQ(mDbGetTagReadKeyId(t, &a), kDbNotFound);
    EXPECT_EQ(mDbGetModelReadKeyId(model, &a), 13000133);
    EXPECT_TRUE(exists(0, q));
}

TEST_F(GeometryDeletion, DestroyingACadModelDeletesTheEntitiesOfItsTags)
{
    const int32_t model = cadModel(1);
    const int32_t t = tag(model);
    // One hidden and one labelled point show the two outcomes: both lose their tag, but just the
    // hidden one is queued.
    const int32_t hidden = point(-1);
    const int32_t labelled = point(5);
    ASSERT_EQ(mDbInsertEntityTagAssoc(1, hidden, t), 0);
    ASSERT_EQ(mDbInsertEntityTagAssoc(1, labelled, t), 0);
    DbPersistentPtr ptr = pointerOf(geom::kCadModel, model);
    ASSERT_EQ(dbDestroyRecord(4, &ptr), 0);
    int32_t id = 0;
    EXPECT_EQ(mDbFindModelTag(model, &id), kDbNotFound);
    EXPECT_EQ(mDbFindEntityModelTag(1, hidden, &id), kDbNotFound);
    EXPECT_EQ(mDbFindEntityModelTag(1, labelled, &id), kDbNotFound);
    EXPECT_TRUE(DbEmbeddedAssocContains(0, hidden));  // left for the next flush
    EXPECT_EQ(label(0, labelled), 5);               // unmarked: stays labelled
}

TEST_F(GeometryDeletion, AMarkedSolidGoesWithItsHiddenFacesAndEdges)
{
    const int32_t p = point(-1);
    const int32_t e1 = curve(-1, {p});
    const int32_t e2 = curve(-1, {p});
    const int32_t f1 = surface(-1, {e1, e2});
    const int32_t f2 = surface(-1, {e2});
    const int32_t shared = surface(3, {e2});  // keeps e2 and p
    const int32_t s = solid(2, {f1, f2});
    // The faces list e1, e2 and e2 again; the count is 2 because a shared edge counts once.
    int32_t edges = 0;
    ASSERT_EQ(DbGetNumberEdgesOnSolid(s, &edges), 0);
    EXPECT_EQ(edges, 2);

    ASSERT_EQ(mDbDeleteSolidWithAssoc(s), 0);
    // The solid releases its faces and they release their edges. Edge e1 is then unused and goes,
    // while e2 is held by the labelled surface and in turn holds the point.
    ASSERT_EQ(DbEmbeddedAssocFlush(), 0);
    EXPECT_FALSE(exists(3, s));
    EXPECT_FALSE(exists(2, f1));
    EXPECT_FALSE(exists(2, f2));
    EXPECT_FALSE(exists(1, e1));
    ASSERT_TRUE(exists(1, e2));
    EXPECT_EQ(list(1, e2, kCurveSurfaceCount, kCurveSurfaces), std::vector<int32_t>{shared});
    ASSERT_TRUE(exists(0, p));
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), std::vector<int32_t>{e2});
}

TEST_F(GeometryDeletion, RemovingACurveThatAPointListsTwiceRemovesOne)
{
    const int32_t p = point(0);
    // A curve that starts and ends at the same point is listed there twice, once per end.
    const int32_t c = curve(0, {p, p});
    const int32_t d = curve(0, {p});
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), (std::vector<int32_t>{c, c, d}));
    // One call removes one entry, so a closed curve needs two calls to leave the point. An id that
    // is not listed is accepted and changes nothing.
    ASSERT_EQ(mDbRemovePointRef(p, c), 0);
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), (std::vector<int32_t>{c, d}));
    ASSERT_EQ(mDbRemovePointRef(p, 99), 0);
    EXPECT_EQ(list(0, p, kPointCurveCount, kPointCurves), (std::vector<int32_t>{c, d}));
}

TEST_F(GeometryDeletion, TheLargestLabelFollowsDeletionsOfSurfacesSharingIt)
{
    const int32_t c = curve(-1, {});
    surface(3, {c});
    const int32_t s = surface(8, {c});
    const int32_t t = surface(8, {c});
    int32_t largest = 0;
    // Two surfaces carry label 8, so the largest label stays 8 until the second has gone and then
    // falls to 3. No flush is needed, because the label is given up by the delete call itself.
    ASSERT_EQ(mDbDeleteSurfaceWithAssoc(s), 0);
    EXPECT_EQ(mDbGetMaxSurfaceLabel(&largest), 0);
    EXPECT_EQ(largest, 8);
    ASSERT_EQ(mDbDeleteSurfaceWithAssoc(t), 0);
    EXPECT_EQ(mDbGetMaxSurfaceLabel(&largest), 0);
    EXPECT_EQ(largest, 3);
}

TEST_F(GeometryDeletion, AFlaggedPointInUseByALabelledCurveKeepsItsLabel)
{
    // The last argument sets the point's flag, which together with the labelled curve using the
    // point forms the case under test.
    const int32_t p = point(6, 0, 0, 0, 1);
    curve(2, {p});
    // The plain call queues the point but leaves its label, since the curve still uses it.
    mDbDeletePoint(p);
    EXPECT_EQ(label(0, p), 6);
    EXPECT_TRUE(DbEmbeddedAssocContains(0, p));
    ASSERT_EQ(mDbDeletePointWithAssoc(p), 0);  // marked: unlabelled all the same
    EXPECT_EQ(label(0, p), -1);
}

} // namespace
