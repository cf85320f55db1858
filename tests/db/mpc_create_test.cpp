// MPC creation as the import makes it: sub-MPC and term numbering, the
// checks of a first term, term nodes and the degree-of-freedom characters.
#include "db/fem/mpc_create.h"

#include <gtest/gtest.h>

#include <vector>

#include "db/fem/mpc_tables.h"
#include "db/util/persistent_segment.h"
#include "mesh_fixture.h"

namespace {

class MpcCreate : public MeshTest {
 protected:
  // Walks the terms of one sub-MPC with a cursor that the init call sets and the next call
  // advances, so walks cannot be nested. An empty sub-MPC is not an error: the walk ends at once
  // and null is returned.
  static const DbMpcTermRecord* term(int32_t mpcId, int32_t subId, int32_t termId) {
    EXPECT_EQ(mDbInitTermsBySubMpc(mpcId, subId, 0), 0);
    for (const DbMpcTermRecord* t = mDbNextTermBySubMpc(); t != nullptr; t = mDbNextTermBySubMpc())
      if (t->termId == termId) return t;
    return nullptr;
  }
  // The characters are stored as one byte each. A term without characters has a null pointer here,
  // so this is meant for terms with a count above 0.
  static std::vector<int32_t> dofsOf(const DbMpcTermRecord* t) {
    void* a = nullptr;
    EXPECT_EQ(dbAddressForRead(t->dofs, &a), 0);
    const auto* bytes = static_cast<const uint8_t*>(a);
    return std::vector<int32_t>(bytes, bytes + t->dofCount);
  }
};

TEST_F(MpcCreate, TheNodalMpcKeepsItsTypeAndConstant) {
  ASSERT_EQ(DbCreateMpcNodal(4, 7, 0, 2.5), 0);
  DbMpcRecord* mpc = nullptr;
  ASSERT_EQ(mDbGetMpc(4, &mpc, 0), 0);
  EXPECT_EQ(mpc->typeId, 7);
  EXPECT_EQ(mpc->value8, 2.5);
  EXPECT_EQ(mpc->value16, 0);
  EXPECT_EQ(mpc->value28, 0);
  EXPECT_NE(DbCreateMpcNodal(4, 7, 0, 0.0), 0);  // the id is taken
}

TEST_F(MpcCreate, SubMpcsAreNumberedFromOneWithinTheirMpc) {
  ASSERT_EQ(DbCreateMpcNodal(1, 1, 0, 0.0), 0);
  ASSERT_EQ(DbCreateMpcNodal(2, 1, 0, 0.0), 0);
  int32_t sub = 0;
  for (int32_t want = 1; want <= 3; ++want) {
    // The number restarts for each MPC: MPC 1 gets 1, 2 and 3, and MPC 2 then starts at 1 again.
    ASSERT_EQ(DbCreateSubMpc(1, &sub), 0);
    EXPECT_EQ(sub, want);
  }
  ASSERT_EQ(DbCreateSubMpc(2, &sub), 0);
  EXPECT_EQ(sub, 1);
  // The marker value shows that a refused call leaves the out number untouched.
  sub = 99;
  EXPECT_NE(DbCreateSubMpc(3, &sub), 0);  // no such MPC
  EXPECT_EQ(sub, 99);
}

TEST_F(MpcCreate, DofCharactersAreKeptSortedAndDistinct) {
  ASSERT_EQ(DbCreateMpcNodal(1, 1, 0, 0.0), 0);
  int32_t sub = 0, id = 0;
  ASSERT_EQ(DbCreateSubMpc(1, &sub), 0);
  const int32_t nodes[2] = {11, 12};
  const int32_t dofs[4] = {3, 1, 0x103, 2};  // only the low byte counts
  // The low byte of 0x103 is 3, so the input reads 3, 1, 3, 2. Sorting and dropping the repeat
  // leaves 1, 2, 3, and the stored count is 3 rather than the 4 passed in.
  ASSERT_EQ(DbCreateMpcTerm(1, sub, 0, 2, 4, -1.5, nodes, dofs, &id), 0);
  EXPECT_EQ(id, 1);
  const DbMpcTermRecord* t = term(1, sub, 1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dofCount, 3);
  EXPECT_EQ(dofsOf(t), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(t->coefficient, -1.5);

  ASSERT_EQ(mDbInitTermNodes(1, 0), 0);
  std::vector<std::pair<int32_t, int32_t>> placed;
  for (const DbMpcTermNodeRecord* n = mDbNextTermNode(); n != nullptr; n = mDbNextTermNode())
    placed.emplace_back(n->nodeId, n->position);
  // Nodes keep the order in which they were passed, with positions counted from 1.
  EXPECT_EQ(placed, (std::vector<std::pair<int32_t, int32_t>>{{11, 1}, {12, 2}}));
}

TEST_F(MpcCreate, LaterTermsCountOnAndATermWithoutCharactersKeepsItsCount) {
  ASSERT_EQ(DbCreateMpcNodal(1, 1, 0, 0.0), 0);
  int32_t sub = 0, id = 0;
  ASSERT_EQ(DbCreateSubMpc(1, &sub), 0);
  const int32_t node = 5;
  // With a count of 0 the character array may be null. No block is allocated for it, so the
  // pointer checked below stays at segment 0, offset 0.
  ASSERT_EQ(DbCreateMpcTerm(1, sub, 0, 1, 0, 1.0, &node, nullptr, &id), 0);
  ASSERT_EQ(DbCreateMpcTerm(1, sub, 0, 1, 0, 1.0, &node, nullptr, &id), 0);
  EXPECT_EQ(id, 2);
  const DbMpcTermRecord* t = term(1, sub, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dofCount, 0);
  EXPECT_EQ(t->dofs.segment, 0);
  EXPECT_EQ(t->dofs.offset, 0);
}

// Term ids count within their own sub-MPC only, whatever its neighbours in
// the term index hold before and after it.
TEST_F(MpcCreate, TermsAreNumberedAfterTheLargestOfTheirOwnSubMpc) {
  const int32_t node = 5;
  int32_t sub = 0, id = 0;
  for (int32_t mpc : {1, 2, 3}) {
    ASSERT_EQ(DbCreateMpcNodal(mpc, 1, 0, 0.0), 0);
    ASSERT_EQ(DbCreateSubMpc(mpc, &sub), 0);
  }
  ASSERT_EQ(DbCreateSubMpc(2, &sub), 0);
  EXPECT_EQ(sub, 2);
  // Made in turn: (mpc, sub) and the id each new term must get.
  const struct {
    int32_t mpc, sub, id;
  } terms[] = {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {3, 1, 1}, {2, 2, 1}, {2, 1, 1}, {2, 2, 2}, {2, 1, 2}, {1, 1, 4}, {3, 1, 2}};
  for (const auto& t : terms) {
    ASSERT_EQ(DbCreateMpcTerm(t.mpc, t.sub, 0, 1, 0, 1.0, &node, nullptr, &id), 0);
    EXPECT_EQ(id, t.id) << t.mpc << "/" << t.sub;
  }
}

TEST_F(MpcCreate, AFirstTermNeedsItsSubMpcAndItsMpc) {
  const int32_t node = 5, dof = 1;
  int32_t id = 0;
  // Neither the MPC nor the sub-MPC exists, and the status names the sub-MPC, so that check comes
  // first.
  EXPECT_EQ(DbCreateMpcTerm(1, 1, 0, 1, 1, 1.0, &node, &dof, &id), kDbSubMpcMissing);
  DbSubMpcRecord* orphan = nullptr;
  // The record is made directly in the table, because DbCreateSubMpc refuses an MPC that does not
  // exist. This leaves the missing MPC as the one reason for the next refusal.
  ASSERT_EQ(mDbCreateSubMpc(8, 1, &orphan), 0);  // a sub-MPC of no MPC
  EXPECT_EQ(DbCreateMpcTerm(8, 1, 0, 1, 1, 1.0, &node, &dof, &id), kDbMpcMissing);
  EXPECT_EQ(term(8, 1, 1), nullptr);  // nothing was written
}

TEST_F(MpcCreate, MoreCharactersThanABlockHoldsAreRefused) {
  ASSERT_EQ(DbCreateMpcNodal(1, 1, 0, 0.0), 0);
  int32_t sub = 0, id = 0;
  ASSERT_EQ(DbCreateSubMpc(1, &sub), 0);
  // All characters are equal and would shrink to a single one, yet the call is refused: the limit
  // applies to the count passed in, before repeats are dropped.
  const std::vector<int32_t> dofs(kDbMpcTermMaxDofs + 1, 1);
  const int32_t node = 5;
  EXPECT_EQ(DbCreateMpcTerm(1, sub, 0, 1, kDbMpcTermMaxDofs + 1, 1.0, &node, dofs.data(), &id), 13000093);
  EXPECT_EQ(term(1, sub, 1), nullptr);
}

}  // namespace
