/*
 * Creates MPCs, sub-MPCs, terms, term nodes and physical property values, then reads them back by
 * key, by walk and by direct index lookup. Records go in out of order or next to a neighbour with
 * a close key, so a wrong sort order or a walk that runs past its range shows in the results. The
 * walks take no iterator object: an init call sets the start and the matching next call carries on
 * from there, so init has to come first. The property value tests also make a creation fail
 * halfway and check that indexes, counters and storage are as they were before it.
 */
#include "db/fem/mpc_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "db/fem/phys_prop_values.h"
#include "db/util/record_heap.h"
#include "db/util/store_status.h"
#include "db/util/table_class.h"
#include "mesh_fixture.h"

namespace {

class MpcTables : public MeshTest {};

TEST_F(MpcTables, MpcsAreCreatedVisibleAndFoundById)
{
    DbMpcRecord* mpc = nullptr;
    ASSERT_EQ(mDbCreateMpc(4, &mpc), 0);
    ASSERT_NE(mpc, nullptr);
    EXPECT_EQ(mpc->id, 4);
    EXPECT_EQ(mpc->visible, 1);
    // Written straight into the stored record; the read of MPC 4 further down must see the 3.
    mpc->typeId = 3;
    ASSERT_EQ(mDbCreateMpc(9, &mpc), 0);
    // The refused create also resets the caller's pointer, which still held the first MPC 9, and
    // must leave the record count at 2.
    EXPECT_EQ(mDbCreateMpc(9, &mpc), kDbDuplicateKey);
    EXPECT_EQ(mpc, nullptr);
    const DbTableClass& cls = dbTableClasses()[kDbMpcClass];
    EXPECT_EQ(cls.recordCount, 2);
    EXPECT_EQ(cls.lastCreatedKey, 9);
    EXPECT_EQ(mDbGetMaxMpcId(), 9);
    DbMpcRecord* read = nullptr;
    ASSERT_EQ(mDbGetMpc(4, &read, 0), 0);
    EXPECT_EQ(read->typeId, 3);
    EXPECT_EQ(mDbGetMpc(5, &read, 1), kDbNotFound);
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupMpcKeyId(9, &p), 0);
    // The group call takes the record's persistent pointer, not its id, hence the lookup before
    // it. The index key is (group, MPC), so group 2 with MPC 9 is {2, 9}.
    ASSERT_EQ(mDbAddMpcToGroup(p, 2), 0);
    const int32_t key[2] = {2, 9};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbMpcClass, "group_mpc"), key, nullptr), 0);
}

TEST_F(MpcTables, SubMpcLookupTakesTheSubIdFirst)
{
    DbSubMpcRecord* sub = nullptr;
    // Creation takes (MPC, sub) while the lookup takes (sub, MPC). The ids 10 and 2 differ so that
    // swapped arguments cannot match by accident.
    ASSERT_EQ(mDbCreateSubMpc(10, 2, &sub), 0);
    DbSubMpcRecord* found = nullptr;
    ASSERT_EQ(mDbGetSubMpc(2, 10, &found, 0), 0);
    EXPECT_EQ(found->mpcId, 10);
    EXPECT_EQ(found->subId, 2);
    EXPECT_EQ(mDbGetSubMpc(10, 2, &found, 0), kDbNotFound) << "(MPC, sub) order misses";
    // The pointer held the record found above, so null here shows that a miss clears it.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(mDbCreateSubMpc(10, 2, &sub), kDbDuplicateKey);
    EXPECT_EQ(dbTableClasses()[kDbSubMpcClass].recordCount, 1);
}

TEST_F(MpcTables, IterationsStopAtTheirProbe)
{
    DbMpcRecord* mpc = nullptr;
    DbSubMpcRecord* sub = nullptr;
    DbMpcTermRecord* term = nullptr;
    DbMpcTermNodeRecord* node = nullptr;
    // Created out of order, so the walk giving 1, 2, 3 proves key order and not creation order.
    for (int32_t m : {3, 1, 2}) {
        ASSERT_EQ(mDbCreateMpc(m, &mpc), 0);
    }
    for (int32_t s : {1, 2}) {
        ASSERT_EQ(mDbCreateSubMpc(1, s, &sub), 0);
        for (int32_t t : {1, 2}) {
            ASSERT_EQ(mDbCreateMpcTerm(1, s, t, &term), 0);
            // The coefficient spells out its key: sub 2, term 1 gives 2 * 10 + 1 = 21. Node ids
            // depend on the term alone, so 101 and 102 come up again under the second sub-MPC.
            term->coefficient = s * 10 + t;
            ASSERT_EQ(mDbCreateMpcTermNode(1, s, t, 100 + t, &node), 0);
        }
    }
    // The records of MPC 2 have the keys right after those of MPC 1. A walk that failed to stop at
    // its probe would return them as extra entries.
    ASSERT_EQ(mDbCreateSubMpc(2, 1, &sub), 0);
    ASSERT_EQ(mDbCreateMpcTerm(2, 1, 1, &term), 0);
    ASSERT_EQ(mDbCreateMpcTermNode(2, 1, 1, 100, &node), 0);

    std::vector<int32_t> ids;
    ASSERT_EQ(mDbInitMpcs(0), 0);
    while (DbMpcRecord* r = mDbNextMpc()) {
        ids.push_back(r->id);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));

    std::vector<double> coefficients;
    // Terms by MPC run across both sub-MPCs, in (sub, term) order; the walk by sub-MPC below keeps
    // to 21 and 22.
    ASSERT_EQ(mDbInitTermsByMpc(1, 1), 0);
    while (DbMpcTermRecord* r = mDbNextTermByMpc()) {
        coefficients.push_back(r->coefficient);
    }
    EXPECT_EQ(coefficients, (std::vector<double>{11, 12, 21, 22}));
    coefficients.clear();
    ASSERT_EQ(mDbInitTermsBySubMpc(1, 2, 0), 0);
    while (DbMpcTermRecord* r = mDbNextTermBySubMpc()) {
        coefficients.push_back(r->coefficient);
    }
    EXPECT_EQ(coefficients, (std::vector<double>{21, 22}));

    ids.clear();
    ASSERT_EQ(mDbInitTermNodes(1, 0), 0);
    while (DbMpcTermNodeRecord* r = mDbNextTermNode()) {
        ids.push_back(r->nodeId);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{101, 102, 101, 102}));
    // This index leads with the node: node 100, MPC 2, sub 1, term 1, the reverse direction of the
    // term node created last above.
    const int32_t byNode[4] = {100, 2, 1, 1};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbMpcTermNodeClass, "mpc_node"), byNode, nullptr), 0);

    ids.clear();
    ASSERT_EQ(mDbInitSubMpcsByMpc(1, 0), 0);
    while (DbSubMpcRecord* r = mDbNextSubMpcByMpc()) {
        ids.push_back(r->subId);
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));

    // An MPC without terms or sub-MPCs: the first next is null.
    EXPECT_EQ(mDbInitTermsByMpc(3, 0), 0);
    EXPECT_EQ(mDbNextTermByMpc(), nullptr);
    EXPECT_EQ(mDbInitSubMpcsByMpc(3, 0), 0);
    EXPECT_EQ(mDbNextSubMpcByMpc(), nullptr);
    EXPECT_EQ(mDbInitTermNodes(9, 0), 0) << "nothing at or after the probe";
    EXPECT_EQ(mDbNextTermNode(), nullptr);
}

// Builds a value whose contents follow from its key, so a read can be checked without a table of
// expectations: region 7, word 5 gives reals[0] = 2.5 and ints[1] = 7 * 100 + 5 = 705. The fields
// not set here are zero.
PhysPropValueRecord value(int32_t region, int32_t word, int32_t node)
{
    PhysPropValueRecord v{};
    v.regionId = region;
    v.wordId = word;
    v.nodeId = node;
    v.valueType = 1;
    v.reals[0] = static_cast<float>(word) / 2;
    v.ints[1] = region * 100 + word;
    return v;
}

class PhysPropValues : public MeshTest {};

TEST_F(PhysPropValues, ValuesAreKeptByRegionInWordOrder)
{
    // The words arrive unsorted and one is negative, to show that the order is that of signed
    // numbers. Only word 2 gets a node, 40; the others have node 0.
    for (int32_t word : {5, -3, 2}) {
        const PhysPropValueRecord v = value(7, word, word == 2 ? 40 : 0);
        ASSERT_EQ(mDbCreatePhysPropValue(&v), 0);
    }
    // A value in the next region, which neither the count nor the walk of region 7 may include.
    const PhysPropValueRecord other = value(8, 1, 0);
    ASSERT_EQ(mDbCreatePhysPropValue(&other), 0);
    EXPECT_EQ(dbTableClasses()[kDbPhysPropValueClass].recordCount, 4);

    const PhysPropValueRecord* got = nullptr;
    ASSERT_EQ(mDbGetPhysPropValue(7, 5, &got), 0);
    EXPECT_EQ(got->ints[1], 705);
    EXPECT_EQ(got->reals[0], 2.5f);
    EXPECT_EQ(mDbGetPhysPropValue(7, 6, &got), 13000121);
    // The "node_id" key is (node, region, word).
    const int32_t nodeKey[3] = {40, 7, 2};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbPhysPropValueClass, "node_id"), nodeKey, nullptr), 0);

    int32_t count = -1;
    EXPECT_EQ(mDbCountPhysPropValues(7, &count), 0);
    EXPECT_EQ(count, 3);
    // An empty region counts as success with 0, which must overwrite the 3 from the call before.
    // Starting a walk on it, at the end of this test, is kDbNotFound instead.
    EXPECT_EQ(mDbCountPhysPropValues(9, &count), 0);
    EXPECT_EQ(count, 0);

    std::vector<int32_t> words;
    ASSERT_EQ(mDbInitPhysPropValues(7), 0);
    // The region is passed to each next call as well, and the walk ends there although the value
    // of region 8 follows.
    while (const PhysPropValueRecord* r = mDbNextPhysPropValue(7)) {
        words.push_back(r->wordId);
    }
    EXPECT_EQ(words, (std::vector<int32_t>{-3, 2, 5}));
    EXPECT_EQ(mDbInitPhysPropValues(9), kDbNotFound);
    EXPECT_EQ(mDbNextPhysPropValue(9), nullptr);
}

// A failing entry leaves no index naming the value and gives its block back.
TEST_F(PhysPropValues, FailedCreationLeavesNothingBehind)
{
    const PhysPropValueRecord first = value(7, 1, 0);
    ASSERT_EQ(mDbCreatePhysPropValue(&first), 0);
    // A leftover "node_id" entry for (40, 7, 2) makes the second insertion fail.
    const int32_t stray[3] = {40, 7, 2};
    const DbPersistentPtr nowhere{0, 0};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbPhysPropValueClass, "node_id"), stray, &nowhere), 0);
    // Allocating and freeing one record shows which place the allocator hands out next. If the
    // failed creation below gives its block back, the same request afterwards must land on the
    // same segment and offset.
    DbPersistentPtr probe{};
    void* a = nullptr;
    ASSERT_EQ(mDbAllocRecord(kDbPhysPropValueClass, &probe, &a, 0), 0);
    ASSERT_EQ(dbFree(0, probe), 0);

    // Its region key (7, 2) is free but its node key (40, 7, 2) is taken, so the region entry made
    // first has to be taken out again.
    const PhysPropValueRecord clash = value(7, 2, 40);
    EXPECT_EQ(mDbCreatePhysPropValue(&clash), kDbDuplicateKey);
    const PhysPropValueRecord* got = nullptr;
    EXPECT_EQ(mDbGetPhysPropValue(7, 2, &got), 13000121) << "no region entry names a record";
    int32_t count = 0;
    EXPECT_EQ(mDbCountPhysPropValues(7, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(dbTableClasses()[kDbPhysPropValueClass].recordCount, 1);
    DbPersistentPtr again{};
    ASSERT_EQ(mDbAllocRecord(kDbPhysPropValueClass, &again, &a, 0), 0);
    EXPECT_EQ(again.offset, probe.offset) << "the record's block was freed";
    EXPECT_EQ(again.segment, probe.segment);

    // Duplicate region keys fail before anything is entered.
    const PhysPropValueRecord twice = value(7, 1, 41);
    EXPECT_EQ(mDbCreatePhysPropValue(&twice), kDbDuplicateKey);
    const int32_t nodeKey[3] = {41, 7, 1};
    EXPECT_EQ(dbIndexLookup(dbClassIndex(kDbPhysPropValueClass, "node_id"), nodeKey, nullptr), kDbNotFound);
}

TEST_F(PhysPropValues, IndexedValueIsTheFilledRecord)
{
    const PhysPropValueRecord v = value(3, 4, 12);
    ASSERT_EQ(mDbCreatePhysPropValue(&v), 0);
    DbPersistentPtr byRegion{};
    DbPersistentPtr byNode{};
    const int32_t regionKey[2] = {3, 4};
    const int32_t nodeKey[3] = {12, 3, 4};
    ASSERT_EQ(dbIndexLookup(dbClassIndex(kDbPhysPropValueClass, "region_id"), regionKey, &byRegion), 0);
    ASSERT_EQ(dbIndexLookup(dbClassIndex(kDbPhysPropValueClass, "node_id"), nodeKey, &byNode), 0);
    // Both indexes must lead to one record. The byte comparison below then covers the whole
    // record, so a field lost while copying would show.
    EXPECT_EQ(byRegion.offset, byNode.offset);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForRead(byNode, &a), 0);
    EXPECT_EQ(std::memcmp(a, &v, sizeof v), 0);
}

} // namespace
