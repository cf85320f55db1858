// Entity containers of simulation objects: creating slots, adding and
// removing members, counting, clearing, and transforms with the next id.
#include "db/fem/sim/sim_entities.h"
#include "model_db_fixture.h"

namespace {

// The owner is a fresh simulation object without an entity array; create() has to make the array
// before members can be added.
class SimEntitiesTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    ASSERT_EQ(SimBase::insert(owner_, Db::m_current), KdbResult::Success);
  }
  // The new entity is held by no container yet. It gets its row here and loses it when the last
  // container lets go of it.
  KdbRef<SimEntity> entity(int32_t id) {
    KdbRef<SimEntity> e;
    EXPECT_EQ(SimEntity::insert(e, Db::m_current), KdbResult::Success);
    e.set_entityId(id);
    return e;
  }
  // Counts the rows of the whole table. If the count fails the result stays at -1, which no test
  // expects.
  int32_t rows(const KdbEntity* e) {
    int32_t n = -1;
    Db::m_current->getCount(*e, &n);
    return n;
  }
  KdbRef<SimBase> owner_;
};

TEST_F(SimEntitiesTest, CreateFillsConsecutiveSlots) {
  KdbResult r;
  // For create() the numbers are the first slot and how many: 2 and 3 fill slots 2, 3 and 4. The
  // array grows to 5, and slots 0 and 1 stay null.
  DbSimEntitiesArr(owner_, 2, 3).create(&r);
  ASSERT_EQ(r, KdbResult::Success);
  KdbRefVarArray<SimEntities> slots = owner_.itsEntities();
  ASSERT_EQ(slots.getCount(), 5);
  EXPECT_TRUE(slots.get(1).isNull());
  for (int32_t s = 2; s < 5; ++s) EXPECT_FALSE(slots.get(s).isNull()) << s;
  KdbRef<SimEntities> c;
  // Two failures are told apart: slot 5 lies beyond the array, while slot 1 lies within it but was
  // not created. An owner with no array at all gives the second answer even for slot 0.
  DbSimEntitiesGetSlot(&r, &c, owner_, 5);
  EXPECT_EQ(r, KdbResult::IndexOutOfRange);
  DbSimEntitiesGetSlot(&r, &c, owner_, 1);
  EXPECT_EQ(r, KdbResult::NullReference);
  KdbRef<SimBase> bare;
  ASSERT_EQ(SimBase::insert(bare, Db::m_current), KdbResult::Success);
  DbSimEntitiesGetSlot(&r, &c, bare, 0);
  EXPECT_EQ(r, KdbResult::NullReference) << "no entity array";
}

TEST_F(SimEntitiesTest, ArrayGrowsToThePositionAndClearingKeepsItsSize) {
  KdbResult r;
  DbSimEntitiesArr(owner_, 0, 1).create(&r);
  KdbRef<SimEntity> e = entity(7);
  // For add() the last number is a position, not a count. Position 5 in an empty array makes its
  // size 6, with nulls at 0 to 4, and count() includes those gaps.
  DbSimEntitiesArr(owner_, 0, 5).add(&r, e);
  ASSERT_EQ(r, KdbResult::Success);
  int32_t n = 0;
  DbSimEntitiesArr(owner_, 0, 0).count(&r, &n);
  EXPECT_EQ(n, 6);
  KdbRefVarArray<SimEntity> members;
  DbSimEntitiesGetArray(&r, &members, owner_, 0);
  ASSERT_EQ(r, KdbResult::Success);
  EXPECT_TRUE(members.get(4).isNull());
  EXPECT_EQ(members.get(5).entityId(), 7);
  // Adding also records the container on the entity's side; that is how a later removal can tell
  // whether anything still holds it.
  EXPECT_EQ(e.entities().count(), 1);
  // Arrays do not offer removal of a member, so the entity stays in place; sets do.
  DbSimEntitiesArr(owner_, 0, 0).remove(&r, e);
  EXPECT_EQ(r, kSimNotOffered);

  EXPECT_EQ(DbSimEntitiesClearAll(owner_), KdbResult::Success);
  DbSimEntitiesGetArray(&r, &members, owner_, 0);
  EXPECT_EQ(members.getCount(), 6);
  EXPECT_TRUE(members.get(5).isNull());
  EXPECT_EQ(rows(SimEntity::entity), 0) << "an entity nothing holds is deleted";
}

TEST_F(SimEntitiesTest, ArrayPositionGivesItsEntityNullForAGapAndFailsBeyondTheEnd) {
  KdbResult r;
  DbSimEntitiesArr(owner_, 0, 1).create(&r);
  DbSimEntitiesArr(owner_, 0, 2).add(&r, entity(9));
  ASSERT_EQ(r, KdbResult::Success);
  KdbRefVarArray<SimEntity> members;
  DbSimEntitiesGetArray(&r, &members, owner_, 0);
  KdbRef<SimEntity> e;
  EXPECT_EQ(DbAggregateGetSimEntity(members, &e, 2), KdbResult::Success);
  EXPECT_EQ(e.entityId(), 9);
  EXPECT_EQ(DbAggregateGetSimEntity(members, &e, 1), KdbResult::Success);
  EXPECT_TRUE(e.isNull());
  // Filled again first, so that the null found afterwards must have been written by the failing
  // call.
  e = members.get(2);
  EXPECT_EQ(DbAggregateGetSimEntity(members, &e, 3), KdbResult::IndexOutOfRange);
  EXPECT_TRUE(e.isNull());
}

TEST_F(SimEntitiesTest, EntityAtTwoPositionsOfOneArrayIsDeletedOnceWhenCleared) {
  KdbResult r;
  DbSimEntitiesArr(owner_, 0, 1).create(&r);
  KdbRef<SimEntity> e = entity(4);
  // One container now holds the entity twice. Clearing has to let go of both positions but delete
  // the row only once.
  for (int32_t position : {0, 2}) {
    DbSimEntitiesArr(owner_, 0, position).add(&r, e);
    ASSERT_EQ(r, KdbResult::Success);
  }
  EXPECT_EQ(DbSimEntitiesClearAll(owner_), KdbResult::Success);
  EXPECT_EQ(rows(SimEntity::entity), 0);
  KdbRefVarArray<SimEntity> members;
  DbSimEntitiesGetArray(&r, &members, owner_, 0);
  EXPECT_TRUE(members.get(0).isNull());
  EXPECT_TRUE(members.get(2).isNull());
}

TEST_F(SimEntitiesTest, SetHoldsAMemberOnceAndRemovingTheLastDeletesIt) {
  KdbResult r;
  DbSimEntitiesSet(owner_, 0, 1).create(&r);
  KdbRef<SimEntity> e = entity(3);
  DbSimEntitiesSet set(owner_, 0, 0);
  set.add(&r, e);
  ASSERT_EQ(r, KdbResult::Success);
  // The refused second add must not record the container again, so the entity still counts one.
  set.add(&r, e);
  EXPECT_EQ(r, KdbResult::DuplicateKey);
  EXPECT_EQ(e.entities().count(), 1);
  int32_t n = 0;
  set.count(&r, &n);
  EXPECT_EQ(n, 1);
  KdbRefVarArray<SimEntity> untouched;
  // Asking for an array where the slot holds a set succeeds but leaves the reference unattached,
  // so callers must not take Success to mean that there is an array.
  DbSimEntitiesGetArray(&r, &untouched, owner_, 0);
  EXPECT_EQ(r, KdbResult::Success);
  EXPECT_EQ(untouched.attribute(), nullptr);
  set.remove(&r, e);
  ASSERT_EQ(r, KdbResult::Success);
  EXPECT_EQ(rows(SimEntity::entity), 0);
}

TEST_F(SimEntitiesTest, ClearingSlotsKeepsAnEntityAnotherContainerHolds) {
  KdbResult r;
  DbSimEntitiesSet(owner_, 0, 2).create(&r);
  KdbRef<SimEntity> e = entity(3);
  DbSimEntitiesSet(owner_, 0, 0).add(&r, e);
  DbSimEntitiesSet(owner_, 1, 0).add(&r, e);
  const int32_t first[] = {0};
  // Only slot 0 is cleared. The set in slot 1 still holds the entity, so its row has to stay.
  EXPECT_EQ(DbSimEntitiesClearSlots(owner_, 1, first), KdbResult::Success);
  EXPECT_EQ(rows(SimEntity::entity), 1);
  KdbSet<SimEntity> members;
  DbSimEntitiesGetSet(&r, &members, owner_, 1);
  ASSERT_EQ(r, KdbResult::Success);
  EXPECT_EQ(members.count(), 1);
  // Only slots 0 and 1 were created, so there is no set to give for slot 2.
  DbSimEntitiesGetSet(&r, &members, owner_, 2);
  EXPECT_EQ(r, KdbResult::NullReference);
}

TEST_F(SimEntitiesTest, TransformsTakeTheNextIdForZero) {
  KdbResult r;
  KdbRef<Transform> t;
  DbInsertTransform(&r, &t, 0);
  ASSERT_EQ(r, KdbResult::Success);
  EXPECT_EQ(t.id(), 1);
  DbInsertTransform(&r, &t, 8);
  // Zero takes the largest id plus one: 1 in an empty table, and 9 after 8. The gap from 2 to 7 is
  // not filled.
  DbInsertTransform(&r, &t, 0);
  EXPECT_EQ(t.id(), 9);
  DbInsertTransform(&r, &t, 8);
  EXPECT_EQ(r, KdbResult::DuplicateKey);
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookupMax");
  DbInsertTransform(&r, &t, 0);
  EXPECT_EQ(r, KdbResult::EngineError);
  // The rows are 1, 8 and 9; neither the duplicate nor the failed search for the largest id left
  // one behind.
  EXPECT_EQ(rows(Transform::entity), 3);
}

}  // namespace
