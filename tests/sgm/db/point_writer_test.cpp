/*
 * Checks how points are written, merged, labelled and modified in a grouped store, and that
 * lookups by label and by coordinates agree afterwards. Tests go through a write helper that
 * gathers the outputs of AsmDbWriteGrid, then look at the stored record, its group and the number
 * of points. A later write at the same place serves as the coordinate lookup: it must hand back
 * the id of the point already there. Because such a write can itself store a point, the order of
 * the steps matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "db/geometry/geometry_class_ops.h"
#include "db/geometry/geometry_groups.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/graphics/groups.h"
#include "db/pref/named_settings.h"
#include "grouped_store.h"
#include "sgm/db/point_writer.h"

namespace {

using namespace geomrec;

constexpr float kTolerance = 0.01f;

class PointWriter : public GroupedStore {
protected:

    struct Written {
        int32_t status, label, id, reuse;
    };
    Written write(float x, float y, float z, int32_t vertexMode, int32_t label = 0, int32_t company = 1)
    {
        const float xyz[3] = {x, y, z};
        // Status and reuse start at -1, so an output the writer leaves untouched is not mistaken
        // for success or for a new point. The label goes in as the request and comes back as the
        // label used.
        Written w{-1, label, 0, -1};
        int32_t flags[4] = {};
        AsmDbWriteGrid(xyz, kTolerance, vertexMode, &w.label, &flags[0], &flags[1], &flags[2], &flags[3], company,
                       &w.reuse, &w.id, &w.status);
        return w;
    }
    int32_t points()
    {
        int32_t n = 0;
        int32_t id = 0;
        // The id serves as the cursor of the walk, which ends at the first non-zero status; an
        // empty store gives 0.
        for (int32_t st = mDbGetFirstPointId(&id); st == 0; st = mDbGetNextPointId(&id)) {
            ++n;
        }
        return n;
    }
    bool inGroup(int32_t id)
    {
        int32_t g = 0;
        // A failed lookup counts as not being in the group.
        return mDbGetPointGroup(id, &g) == 0 && g == group_;
    }
    const uint8_t* record(int32_t id)
    {
        void* a = nullptr;
        EXPECT_EQ(mDbGetPointReadKeyId(id, &a), 0);
        return static_cast<const uint8_t*>(a);
    }
};

TEST_F(PointWriter, AVertexWriteWithinTheToleranceHandsBackTheStoredPoint)
{
    const Written first = write(1, 2, 3, 1);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.reuse, 0);
    EXPECT_EQ(first.label, 1);
    EXPECT_TRUE(inGroup(first.id));
    EXPECT_EQ(record(first.id)[kPointFlag], 1);

    // The point is taken out of its group first; otherwise the later check could not tell whether
    // the reuse had added it again.
    ASSERT_EQ(mDbDeletePointFromGroup(group_, first.id), 0);
    // An offset of 0.004 on each axis gives a distance of about 0.0069, inside the tolerance of
    // 0.01.
    const float d = 0.4f * kTolerance;
    const Written second = write(1 + d, 2 + d, 3 + d, 1);
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.reuse, 2);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.label, first.label);
    EXPECT_FALSE(inGroup(first.id));  // no group entry for a reused point
    EXPECT_EQ(points(), 1);

    // The special value goes in as the label and makes the same merge come back as status 1000040
    // instead of 0.
    EXPECT_EQ(write(1 + d, 2 + d, 3 + d, 1, kSgmLabelReportMerge).status, 1000040);
}

TEST_F(PointWriter, PointsWithEqualCoordinateSumsTwoTolerancesApartAreBothStored)
{
    // h is about 0.0141, so (h, -h) is 0.02 long, twice the tolerance, while x + y stays 10. A
    // match on the sum alone would merge the two points.
    const float h = static_cast<float>(std::sqrt(2.0)) * kTolerance;
    const Written a = write(5, 5, 0, 1);
    const Written b = write(5 + h, 5 - h, 0, 1);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(b.reuse, 0);
    EXPECT_EQ(points(), 2);
}

TEST_F(PointWriter, AVertexWriteOntoAnUnlabelledPointLabelsItAndLeavesNoNewRecord)
{
    const Written labelled = write(9, 9, 9, 1);
    ASSERT_EQ(labelled.status, 0);
    // The point is built by hand through the class operations, so that it can be stored without a
    // label, which the writer helper is not used for here.
    const DbClassOps* ops = dbClassOps(0);
    DbPersistentPtr p{};
    ASSERT_EQ(ops->allocate(0, 0, &p), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    // A label of -1 marks the record as unlabelled.
    setWord(a, kLabel, -1);
    ASSERT_EQ(ops->allocate(0, 6, &p), 0);
    ASSERT_EQ(dbAddressForWrite(p, &a), 0);
    void* b = nullptr;
    ASSERT_EQ(dbAddressForWrite(pointerAt(a, kPointBlob), &b), 0);
    const float xyz[3] = {4, 4, 4};
    // The coordinates are filled in before construct runs, and the write below must then find the
    // point by them.
    std::memcpy(static_cast<uint8_t*>(b) + kPointBlobXyz, xyz, sizeof xyz);
    ASSERT_EQ(ops->construct(0, &p), 0);
    ASSERT_EQ(dbAddressForRead(p, &a), 0);
    const int32_t hidden = word(a, kId);

    const Written w = write(4, 4, 4, 1);
    ASSERT_EQ(w.status, 0);
    EXPECT_EQ(w.id, hidden);
    EXPECT_EQ(w.reuse, 2);
    // The hidden point takes the next label after the one already in use, and keeps its own id.
    EXPECT_EQ(w.label, labelled.label + 1);
    int32_t id = 0;
    ASSERT_EQ(mDbGetPointIdByLabel(w.label, &id), 0);
    EXPECT_EQ(id, hidden);
    EXPECT_TRUE(inGroup(hidden));
    EXPECT_EQ(points(), 2);
    EXPECT_EQ(write(4, 4, 4, 1, kSgmLabelRefuseUnlabelled).status, 0);  // now labelled: merged
}

TEST_F(PointWriter, ExplicitWritesFollowTheLabelCheckAndTheDuplicatePolicy)
{
    const Written p = write(1, 1, 1, 0, 5);
    ASSERT_EQ(p.status, 0);
    EXPECT_EQ(p.label, 5);
    EXPECT_EQ(record(p.id)[kPointFlag], 0);

    // Label 5 belongs to a point elsewhere, so the write fails and the count stays 1.
    const Written taken = write(7, 7, 7, 0, 5);  // no host hook: the stored point stays
    EXPECT_EQ(taken.status, 1000064);
    EXPECT_EQ(points(), 1);

    // Label 6 is free but the place is taken. The refusal still reports the stored point, so the
    // label comes back as 5, not 6.
    const Written declined = write(1, 1, 1, 0, 6);
    EXPECT_EQ(declined.status, 1000040);
    EXPECT_EQ(declined.id, p.id);
    EXPECT_EQ(declined.label, 5);

    EnvPrefEntry createAll{nullptr, kEnvPrefLogical, 1, "create_dup_geometry"};
    EnvPrefList() = &createAll;
    const Written beside = write(1, 1, 1, 0, 6);
    ASSERT_EQ(beside.status, 0);
    EXPECT_NE(beside.id, p.id);
    EXPECT_EQ(beside.label, 6);
    EXPECT_EQ(points(), 2);
}

TEST_F(PointWriter, ModifyingAPointKeepsItsIndexesInStep)
{
    const Written p = write(2, 2, 2, 1);
    ASSERT_EQ(p.status, 0);
    const DbPersistentPtr before = pointerAt(record(p.id), kPointBlob);
    // With no bits in the mask nothing is changed, and the label 99 passed along is ignored.
    EXPECT_EQ(SgmDbModifyPoint(0, p.id, 99, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(word(record(p.id), kLabel), p.label);

    const float same[3] = {2, 2, 2};
    // Bit 16 selects the coordinates, as the later call with 16 alone shows; the other two bits
    // bring in label 40 and the cleared point flag.
    ASSERT_EQ(SgmDbModifyPoint(16 | 1 | 2, p.id, 40, 0, 0, 0, same), 0);
    const DbPersistentPtr after = pointerAt(record(p.id), kPointBlob);
    // Even equal coordinates get a new blob, so the record's pointer must differ from the copy
    // taken earlier.
    EXPECT_FALSE(before.segment == after.segment && before.offset == after.offset);
    EXPECT_EQ(record(p.id)[kPointFlag], 0);
    int32_t id = 0;
    ASSERT_EQ(mDbGetPointIdByLabel(40, &id), 0);
    EXPECT_EQ(id, p.id);
    EXPECT_NE(mDbGetPointIdByLabel(p.label, &id), 0);
    EXPECT_EQ(write(2, 2, 2, 1).id, p.id);  // still found by its coordinates

    const float moved[3] = {8, 0, 0};
    ASSERT_EQ(SgmDbModifyPoint(16, p.id, 0, 0, 0, 0, moved), 0);
    EXPECT_EQ(write(8, 0, 0, 1).id, p.id);
    // This write stores a new point at the vacated place, so it comes after the check that the
    // moved point is found.
    EXPECT_NE(write(2, 2, 2, 1).id, p.id);
    EXPECT_EQ(SgmDbModifyPoint(1, 999, 1, 0, 0, 0, nullptr), 13000032);
}

} // namespace
