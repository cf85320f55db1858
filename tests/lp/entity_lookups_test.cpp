// Curve and point records, curve vertex lists, highest labels and connector
// kinds read for the pick lists.
#include "lp/main/entity_lookups.h"
#include "pick_fixture.h"

namespace {

// Checks the lookups behind the pick lists against a small model that SetUp builds once the base
// fixture is ready. The record and list calls take one array both ways: the caller puts the key
// into it and the call fills in the rest. Expected ids come from the fixture's curveIds and
// pointIds, and failures are told apart by status and by what is left in the caller's array.
class EntityLookups : public PickDbTest {
protected:
    void SetUp() override
    {
        PickDbTest::SetUp();
        buildModel();
    }
};

TEST_F(EntityLookups, RecordsAreCopiedByIdAndByLabel)
{
    int32_t curve[17] = {curveIds[0]};
    ASSERT_EQ(LpGetCurveRecord(curve), 0);
    EXPECT_EQ(curve[1], 2);
    EXPECT_EQ(curve[11], 2) << "two vertex points";

    int32_t point[10] = {pointIds[1]};
    ASSERT_EQ(LpGetEntityRecord(point), 0);
    EXPECT_EQ(point[1], 5);

    // Here the key is the label in the second word, and the id comes back in the first.
    int32_t byLabel[10] = {0, 9};
    ASSERT_EQ(LpGetLabelRecord(byLabel), 0);
    EXPECT_EQ(byLabel[0], pointIds[2]);

    int32_t missing[10] = {-7, 6, -7, -7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(LpGetLabelRecord(missing), 13000032);
    EXPECT_EQ(missing[0], -7) << "a failed lookup leaves the record as it was";
    EXPECT_EQ(missing[9], -7);
    int32_t noCurve[17] = {999};
    EXPECT_EQ(LpGetCurveRecord(noCurve), 13000097);
}

TEST_F(EntityLookups, CurveIdListIsBoundedByTheCallersRoom)
{
    // The room of 2 does not include the leading id word, so the vertices go to words 1 and 2.
    // Word 3 is a guard that must keep its -1.
    int32_t list[4] = {curveIds[0], -1, -1, -1};
    ASSERT_EQ(LpGetCurveIdList(list, 2), 0);
    EXPECT_EQ(list[1], pointIds[0]);
    EXPECT_EQ(list[2], pointIds[1]);
    EXPECT_EQ(list[3], -1);

    // The curve has two vertices but room for one: the list is cut short and the status is still
    // 0.
    int32_t one[3] = {curveIds[0], -1, -1};
    ASSERT_EQ(LpGetCurveIdList(one, 1), 0);
    EXPECT_EQ(one[1], pointIds[0]);
    EXPECT_EQ(one[2], 0) << "cleared, and not written past the room";

    int32_t empty[3] = {curveIds[1], -1, -1};
    EXPECT_EQ(LpGetCurveIdList(empty, 2), 0);
    EXPECT_EQ(empty[1], 0);
    EXPECT_EQ(empty[2], 0);

    // Unlike a failed label lookup, a failed list lookup does clear the caller's words.
    int32_t missing[3] = {999, -1, -1};
    EXPECT_EQ(LpGetCurveIdList(missing, 2), 13000097);
    EXPECT_EQ(missing[1], 0);
    EXPECT_EQ(missing[2], 0);
}

TEST_F(EntityLookups, HighestLabels)
{
    int32_t label = -1;
    ASSERT_EQ(LpGetMaxPointLabel(&label), 0);
    EXPECT_EQ(label, 9);
    // label still holds 9 from the call above, so the 0 must have been written by this one.
    ASSERT_EQ(LpGetMaxSolidLabel(&label), 0);
    EXPECT_EQ(label, 0);
}

TEST_F(EntityLookups, ConnectorKinds)
{
    connector(40, 40);
    const struct {
        int32_t id;
        int32_t status;
        int32_t kind;
    } cases[] = {
        {picktest::kFast, 0, 1}, {picktest::kSeam, 0, 2}, {picktest::kSpot, 0, 3},
        {40, 13000245, 0},       {77, 13000243, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 to show that a failing lookup also writes the kind, as 0.
        int32_t kind = -1;
        EXPECT_EQ(LpGetConnectorKind(c.id, &kind), c.status) << c.id;
        EXPECT_EQ(kind, c.kind) << c.id;
    }
}

} // namespace
