/*
 * Tests the id, label and coordinate indexes of the geometry tables, along with group membership,
 * model tags and the cached largest keys. Most tests create records through the fixture and then
 * look them up or walk them; some insert bare index entries with a made-up pointer where no record
 * is needed. A walk is started by a first or find call and continued by next calls until the
 * status is no longer 0. Not-found statuses differ from class to class, so they are checked one by
 * one.
 */
#include "db/geometry/geometry_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/point_xyz_index.h"
#include "db/util/store_status.h"
#include "geometry_fixture.h"

namespace {

class GeometryTables : public GeometryStore {};

// Label 0 asks for one more than the largest label, so after labels 1 and 10 the third point gets
// 11. The last created key follows the label, 11, and not the id, 3.
TEST_F(GeometryTables, NewPointsAreNumberedFromTheCachedLargestIdAndLabel)
{
    EXPECT_EQ(point(0), 1);
    EXPECT_EQ(label(0, 1), 1);
    EXPECT_EQ(point(10), 2);
    EXPECT_EQ(label(0, 2), 10);
    int32_t largest = 0;
    EXPECT_EQ(mDbGetMaxPointLabel(&largest), 0);
    EXPECT_EQ(largest, 10);
    EXPECT_EQ(mDbGetMaxPointId(&largest), 0);
    EXPECT_EQ(largest, 2);
    // The next unlabelled point continues above the largest label.
    EXPECT_EQ(label(0, point(0)), 11);
    EXPECT_EQ(dbTableClasses()[0].recordCount, 3);
    EXPECT_EQ(dbTableClasses()[0].lastCreatedKey, 11);
}

TEST_F(GeometryTables, TheSameLabelTwiceIsFoundByTheSmallerIdAndWalkedTwice)
{
    const int32_t first = point(5);
    const int32_t second = point(5);
    point(-1);  // hidden: never walked
    point(2);
    DbPersistentPtr p{};
    ASSERT_EQ(mDbFindPointLabel(5, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(mDbGetPointReadByLabel(5, &a), 0);
    // The first word of a record is its id.
    EXPECT_EQ(static_cast<int32_t*>(a)[0], first);
    EXPECT_LT(first, second);

    std::vector<int32_t> labels;
    int32_t l = 0;
    for (int32_t st = mDbGetFirstPointLabel(&l); st == 0; st = mDbGetNextPointLabel(&l)) {
        labels.push_back(l);
    }
    EXPECT_EQ(labels, (std::vector<int32_t>{2, 5, 5}));
    // Label 4 lies between the stored 2 and 5, so the lookup must match exactly and not settle for
    // the next higher key.
    EXPECT_EQ(mDbFindPointLabel(4, &p), 13000032);
}

TEST_F(GeometryTables, EmptyTablesGiveZeroOrTheClassStatus)
{
    struct Case {
        int32_t (*maxId)(int32_t*);
        int32_t status;
        int32_t id;
    };
    // Points and solids report success with id 0 when empty, while class 6 passes the index status
    // on and the id reads -1. The preset -1 below shows that the 0 was really written.
    const Case cases[] = {{mDbGetMaxPointId, 0, 0}, {mDbGetMaxSolidId, 0, 0}, {mDbGetMaxClass6Id, kDbNotFound, -1}};
    for (const Case& c : cases) {
        int32_t id = -1;
        EXPECT_EQ(c.maxId(&id), c.status);
        EXPECT_EQ(id, c.id);
    }
    int32_t id = 0;
    EXPECT_EQ(mDbGetFirstCurveId(&id), 13000097);
    EXPECT_EQ(mDbGetFirstModelId(&id), 13000133);
    void* a = nullptr;
    EXPECT_EQ(mDbGetPlaneReadKeyId(1, &a), 13000220);
    EXPECT_EQ(mDbDeleteModelId(1), kDbNotFound);  // a plain delete passes the index status on
}

TEST_F(GeometryTables, DeletedIdsResetTheCacheOnlyWhereTheClassSaysSo)
{
    // No record is made at this address; the entries exist to fill the id indexes.
    const DbPersistentPtr p{0, 8};
    for (int32_t id = 1; id <= 3; ++id) {
        ASSERT_EQ(mDbInsertSurfaceId(id, &p), 0);
        ASSERT_EQ(mDbInsertVectorId(id, &p), 0);
    }
    // The cached largest ids are set by hand to the highest inserted id, so that deleting id 3
    // concerns the cached value in both classes.
    dbTableClasses()[2].largestId = 3;
    dbTableClasses()[28].largestId = 3;
    ASSERT_EQ(mDbDeleteSurfaceId(3), 0);
    ASSERT_EQ(mDbDeleteVectorId(3), 0);
    int32_t id = 0;
    EXPECT_EQ(mDbGetMaxSurfaceId(&id), 0);
    EXPECT_EQ(id, 2);  // re-read from the index
    EXPECT_EQ(mDbGetMaxVectorId(&id), 0);
    EXPECT_EQ(id, 3);  // kept: a new vector continues above the deleted one
    EXPECT_EQ(mDbDeleteVectorId(3), 13000107);
}

TEST_F(GeometryTables, IdsWalkInOrder)
{
    for (int i = 0; i < 4; ++i) {
        curve(0, {});
    }
    std::vector<int32_t> ids;
    int32_t id = 0;
    for (int32_t st = mDbGetFirstCurveId(&id); st == 0; st = mDbGetNextCurveId(&id)) {
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(GeometryTables, PointsAreFoundAndDeletedByTheirCoordinateSum)
{
    const int32_t a = point(0, 1, 2, 3);
    const int32_t b = point(0, 100, 0, 0);
    void* found = nullptr;
    // The key is x + y + z, 6 for the first point and 100 for the second, and the walk goes on
    // upwards from the given sum.
    ASSERT_EQ(mDbFindFirstPointXyz(6.0, &found), 0);
    EXPECT_EQ(static_cast<int32_t*>(found)[0], a);
    ASSERT_EQ(mDbFindNextPointXyz(&found), 0);
    EXPECT_EQ(static_cast<int32_t*>(found)[0], b);
    EXPECT_EQ(mDbFindNextPointXyz(&found), 13000032);

    // Moved after insertion: the window around the new sum still finds it.
    const float moved[3] = {1, 2, 3.0001f};
    EXPECT_EQ(mDbDeletePointXyz(moved, a), 0);
    EXPECT_EQ(mDbDeletePointXyz(moved, a), 13000032);
    // The sum 50 is too far from the stored 100, so the entry stays although the id is right.
    const float far[3] = {0, 0, 50};
    EXPECT_EQ(mDbDeletePointXyz(far, b), 13000032);
}

TEST_F(GeometryTables, KeyOfACoordinateSumIsClampedToTheFloatRange)
{
    // 1e-39 is below the smallest normal float, about 1.18e-38, and becomes 0; sums too large for
    // a float become the largest finite value of their sign instead of infinity.
    EXPECT_EQ(mDbPointXyzKey(1e-39), 0.0f);
    EXPECT_EQ(mDbPointXyzKey(1e39), 3.4028235e38f);
    EXPECT_EQ(mDbPointXyzKey(-1e39), -3.4028235e38f);
    EXPECT_EQ(mDbPointXyzKey(2.5), 2.5f);
}

TEST_F(GeometryTables, GroupMembershipInBothDirections)
{
    const int32_t p = point(0);
    EXPECT_EQ(mDbAddPointToGroup(7, p, 99), 0);
    EXPECT_EQ(mDbAddPointToGroup(7, p, 99), kDbDuplicateKey);
    int32_t group = 0;
    EXPECT_EQ(mDbGetPointGroup(p, &group), 0);
    EXPECT_EQ(group, 7);
    EXPECT_EQ(mDbDeletePointFromGroup(7, p), 0);
    EXPECT_EQ(mDbGetPointGroup(p, &group), 13000008);
    // The one delete removed both directions, so neither the point's group nor the membership is
    // found any more.
    EXPECT_EQ(mDbDeletePointFromGroup(7, p), 13000032);
}

TEST_F(GeometryTables, TagsAndEntitiesOfACadModel)
{
    const int32_t model = cadModel(101254);
    char name[16] = {};
    EXPECT_EQ(mDbGetModelNameByCode(101254, name, sizeof name), 0);
    EXPECT_STREQ(name, "model");
    EXPECT_EQ(mDbGetModelNameByCode(5, name, sizeof name), 13000133);
    char shortName[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(mDbGetModelName(model, shortName, 3), 0);
    // With length 3 the characters m, o and d are copied without a terminator, and the fourth byte
    // keeps its x.
    EXPECT_EQ(std::string(shortName, 4), "modx");  // at most length characters
    EXPECT_EQ(mDbGetModelName(model + 1, shortName, 3), 13000133);
    const DbPersistentPtr p{0, 8};
    ASSERT_EQ(mDbInsertModelTag(model, 4, &p), 0);
    ASSERT_EQ(mDbInsertModelTag(model, 9, &p), 0);
    // A tag of the next model id checks that the walk stops at the end of its own model.
    ASSERT_EQ(mDbInsertModelTag(model + 1, 2, &p), 0);
    std::vector<int32_t> tags;
    int32_t tag = 0;
    for (int32_t st = mDbFindModelTag(model, &tag); st == 0; st = mDbNextModelTag(&tag)) {
        tags.push_back(tag);
    }
    EXPECT_EQ(tags, (std::vector<int32_t>{4, 9}));

    ASSERT_EQ(mDbInsertEntityTagAssoc(2, 30, 4), 0);
    ASSERT_EQ(mDbInsertEntityTagAssoc(2, 31, 4), 0);
    int32_t kind = 0;
    int32_t id = 0;
    ASSERT_EQ(mDbFindModelTagEntity(4, &kind, &id), 0);
    EXPECT_EQ(id, 30);
    ASSERT_EQ(mDbNextModelTagEntity(&kind, &id), 0);
    EXPECT_EQ(id, 31);
    EXPECT_EQ(mDbNextModelTagEntity(&kind, &id), kDbNotFound);
    ASSERT_EQ(mDbDeleteEntityTagAssoc(2, 30, 4), 0);
    // Deleting the association also removes the entry that leads from the entity to its tag.
    EXPECT_EQ(mDbFindEntityModelTag(2, 30, &tag), kDbNotFound);
}

} // namespace
