// Elements made in turn in one call against one call an element.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/fem_create.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_table.h"
#include "db/util/table_class.h"
#include "fem_fixture.h"

namespace {

using namespace femtest;

// Largest id an int32_t can hold. A run that gives kMax - 1 and then asks for two ids has only one
// left above it.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// One run of quads or hexahedra, described so that both ways of creation can be fed from it. An id
// of 0 asks for the next one to be assigned.
struct InTurnCase {
    const char* name;
    std::vector<int32_t> existing;    // elements made before, one a call
    std::vector<int32_t> ids;         // of the run
    std::vector<int32_t> topologies;  // one per element, quads when empty
    std::vector<int32_t> nodes;       // four per element; 0 runs through 1..8
    int32_t groupId = kGroup;
};

void PrintTo(const InTurnCase& c, std::ostream* os)
{
    *os << c.name;
}

// What a creation left: its status, the elements made, every element with
// its nodes and centroid, the group, the node links and the id counters.
struct Outcome {
    int32_t status = 0;
    // Elements made before the first failure, which makes it also the index of the failing
    // element.
    int32_t made = 0;
    int32_t failing = 0;
    std::vector<int32_t> ids;
    // Everything flattened into one list, so that a single comparison covers the whole state.
    std::vector<int64_t> store;
};

// Each case runs twice, on two fresh databases: once with a call per element, once with one call
// for the run. The first way is the reference for the second.
class CreateInTurnTest : public FemCreateTest, public ::testing::WithParamInterface<InTurnCase> {
protected:
    // A new database of its own, as the fixture makes one.
    void reopen(const std::string& name)
    {
        // The in-memory store is released and detached before the database under it closes. Error
        // flag, SQL code, injected faults and topology cache live outside the database, so without
        // the resets the second run would start from what the first left.
        mDbFreeNodeElementLinks();
        DbStoreClose();
        dbStoreSetDatabase(nullptr);
        storeIn_ = false;
        DbClearErrorFlag();
        db_.close();
        KdbFaultInjector::reset();
        DbLastSqlCode = 0;
        DbElemTopoCacheReset();
        ASSERT_EQ(db_.open(dir_.file(name).c_str(), KdfOpenCreate), KdbResult::Success);
        addTemplateTopologies();
        rollStoreIn();
        KdbRef<Group> g;
        ASSERT_EQ(Group::insert(g, kGroup, "default_group", Db::m_current), KdbResult::Success);
        makeNodes({1, 2, 3, 4, 5, 6, 7, 8});
    }

    // Element i owns the four entries from 4 * i on; i = 2 in kNodes3 gives 3, 4, 8, 7. The copy
    // is needed because DbFCreateElems takes a pointer it may write through.
    std::vector<int32_t> nodesOf(const InTurnCase& c, size_t i)
    {
        std::vector<int32_t> n(c.nodes.begin() + 4 * i, c.nodes.begin() + 4 * i + 4);
        return n;
    }

    void makeExisting(const InTurnCase& c)
    {
        for (int32_t id : c.existing) {
            int32_t given = id;
            ASSERT_EQ(createElement(kQuad4, {1, 2, 6, 5}, &given), 0);
        }
    }

    // Takes the snapshot that the two runs are compared by. Sections of varying length are parted
    // by -1, so that a missing element cannot be made up for by an extra group member.
    std::vector<int64_t> store()
    {
        std::vector<int64_t> s;
        // The id indexes' cursors, stored with them, before the reads below
        // move them.
        const DbIndexDescriptor* idIndexes[] = {&dbTableClasses()[kDbNodeClass].indexes[0],
                                                &dbTableClasses()[kDbElementClass].indexes[0]};
        for (const DbIndexDescriptor* d : idIndexes) {
            s.insert(s.end(), {d->cursorNode, d->cursorPosition, d->lastInsertNode, d->lastInsertPosition,
                               d->consecutiveInserts});
        }
        DbElementIterator it;
        mDbInitElements(&it);
        for (const DbElementRecord* e = mDbNextElement(&it); e != nullptr; e = mDbNextElement(&it)) {
            s.insert(s.end(), {e->id, e->topology, e->shape, e->nodeCount, e->visible});
            std::vector<int32_t> nodes(e->nodeCount, 0);
            mDbGetElementNodeIds(e->id, e->nodeCount, nodes.data());
            s.insert(s.end(), nodes.begin(), nodes.end());
            for (float v : e->centroid) {
                int32_t bits = 0;
                // Centroids are compared by their bits, not within a tolerance: sums taken in
                // another order, or -0 for 0, count as a difference.
                std::memcpy(&bits, &v, sizeof bits);
                s.push_back(bits);
            }
        }
        s.push_back(-1);
        for (int32_t id : elementsOfGroup(kGroup)) s.push_back(id);
        s.push_back(-1);
        for (int32_t id = 1; id <= 8; ++id) {
            DbNodeRecord* n = nullptr;
            // -9 stands for a node that could not be read, a value no element count can take.
            s.push_back(mDbGetNode(id, &n) == 0 && n != nullptr ? n->elementCount : -9);
        }
        const DbTableClass& cls = dbTableClasses()[kDbElementClass];
        s.insert(s.end(), {-1, cls.largestId, cls.recordCount, cls.lastCreatedKey});

        int32_t next = 0;
        // The status is recorded with the id, because asking for a next id can fail once the range
        // is used up.
        s.push_back(mDbGetNextElementId(&next));
        s.push_back(next);
        return s;
    }

    std::vector<int32_t> topologies(const InTurnCase& c)
    {
        return c.topologies.empty() ? std::vector<int32_t>(c.ids.size(), kQuad4) : c.topologies;
    }

    // The reference run. It stops at the first failure, leaving the earlier elements in place and
    // the later ones untried, and the call in turn must do the same. Assigned ids are written back
    // into o.ids.
    Outcome oneAtATime(const InTurnCase& c)
    {
        Outcome o;
        o.ids = c.ids;
        const std::vector<int32_t> tops = topologies(c);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            std::vector<int32_t> nodes = nodesOf(c, i);
            int32_t topology = tops[i], kind = 0, geometry = 0;
            o.status = DbFCreateElems(1, 4, &topology, &kind, &geometry, nodes.data(), c.groupId, &o.ids[i],
                                      &o.failing);
            if (o.status != 0) break;
            ++o.made;
        }
        o.store = store();
        return o;
    }

    Outcome inTurn(const InTurnCase& c)
    {
        Outcome o;
        o.ids = c.ids;
        const std::vector<int32_t> tops = topologies(c);
        std::vector<int32_t> kinds(c.ids.size(), 0), geometry(c.ids.size(), 0), failing(c.ids.size(), 0);
        o.status = dbCreateElementsInTurn(int32_t(c.ids.size()), 4, tops.data(), kinds.data(), geometry.data(),
                                          c.nodes.data(), c.groupId, o.ids.data(), failing.data(), &o.made);
        // failing has one entry per element, and the one that stopped the run is at index made.
        // The bound keeps the lookup inside the array if a status comes back after all elements
        // were made.
        if (o.status != 0 && o.made < int32_t(c.ids.size())) o.failing = failing[o.made];
        o.store = store();
        return o;
    }
};

TEST_P(CreateInTurnTest, MakesWhatOneCallAnElementMakes)
{
    const InTurnCase& c = GetParam();
    // nodesOf and the call in turn both read four nodes per element unchecked, so a case with a
    // short list must stop here.
    ASSERT_EQ(c.nodes.size(), 4 * c.ids.size());
    reopen("one.db");
    makeExisting(c);
    const Outcome one = oneAtATime(c);
    reopen("turn.db");
    makeExisting(c);
    const Outcome turn = inTurn(c);
    EXPECT_EQ(turn.status, one.status);
    EXPECT_EQ(turn.made, one.made);
    EXPECT_EQ(turn.ids, one.ids);
    // The failing id is compared only for a duplicate key and for exhausted ids; for other
    // statuses the two ways need not agree on it.
    if (one.status == kDbStatusDuplicateKey || one.status == kDbElementIdsExhausted) {
        EXPECT_EQ(turn.failing, one.failing);
    }
    EXPECT_EQ(turn.store, one.store);
}

// Three quads in a strip over nodes 1 to 8, each sharing an edge with the next (2-6, then 3-7), so
// that node links grow within the run.
const std::vector<int32_t> kNodes3{1, 2, 6, 5, 2, 3, 7, 6, 3, 4, 8, 7};
// The fourth quad goes back to the nodes of the first.
const std::vector<int32_t> kNodes4{1, 2, 6, 5, 2, 3, 7, 6, 3, 4, 8, 7, 5, 6, 2, 1};

// count quads with ids from 1 on over the eight nodes in turn; repeat: the
// index of an element that takes its predecessor's id, missing: of one with
// an unknown node; quadAt: from there on the topology is a hexahedron's
// (too few slots).
InTurnCase ManyQuads(const char* name, int32_t count, int32_t repeat, int32_t missing, int32_t hexAt = -1)
{
    InTurnCase c{name, {}, {}, {}, {}};
    for (int32_t i = 0; i < count; ++i) {
        // With repeat 100, the element at index 100 gets id 100, which the one before it already
        // has.
        c.ids.push_back(i == repeat ? i : i + 1);
        // From hexAt on, even indexes become hexahedra and odd ones stay quads, so the topology
        // changes at every element; -1 turns this off.
        c.topologies.push_back(i >= hexAt && hexAt >= 0 && i % 2 == 0 ? kHex8 : kQuad4);
        // Steps of 3 modulo 8 give four different nodes: 1, 4, 7, 2 for i = 0 and 2, 5, 8, 3 for i
        // = 1.
        for (int32_t j = 0; j < 4; ++j) c.nodes.push_back((i + 3 * j) % 8 + 1);
        // Only nodes 1 to 8 exist, so 99 makes this element fail after its first three nodes were
        // found.
        if (i == missing) c.nodes.back() = 99;
    }
    return c;
}

// The failing element is placed first, inside or last, since what was made before it must remain.
// In existing_below_next, id 1 is free but 2 is taken, so one element is made. no_group names
// group 77, which reopen does not create. The names become test names and so must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateInTurnTest,
    ::testing::Values(InTurnCase{"ascending", {}, {1, 2, 3}, {}, kNodes3},
                      InTurnCase{"descending_with_gaps", {}, {9, 5, 3}, {}, kNodes3},
                      InTurnCase{"all_assigned", {}, {0, 0, 0}, {}, kNodes3},
                      InTurnCase{"assigned_after_existing", {100}, {0, 0, 0}, {}, kNodes3},
                      InTurnCase{"given_and_assigned", {}, {5, 0, 3, 0}, {}, kNodes4},
                      InTurnCase{"repeat_inside", {}, {4, 6, 4, 7}, {}, kNodes4},
                      InTurnCase{"existing_below_next", {2, 10}, {1, 2, 3}, {}, kNodes3},
                      InTurnCase{"missing_node_first", {}, {1, 2, 3}, {}, {1, 2, 6, 99, 2, 3, 7, 6, 3, 4, 8, 7}},
                      InTurnCase{"missing_node_inside", {}, {1, 2, 3}, {}, {1, 2, 6, 5, 2, 3, 99, 6, 3, 4, 8, 7}},
                      InTurnCase{"missing_node_last", {}, {0, 0, 0}, {}, {1, 2, 6, 5, 2, 3, 7, 6, 3, 99, 8, 7}},
                      InTurnCase{"ids_below_one", {}, {-3, 0, 2, 0}, {}, kNodes4},
                      InTurnCase{"below_one_on_empty", {}, {-3, -1, 0}, {}, kNodes3},
                      InTurnCase{"end_of_range_assigned", {}, {kMax - 1, 0, 0}, {}, kNodes3},
                      InTurnCase{"end_of_range_given", {}, {4, kMax, 5}, {}, kNodes3},
                      InTurnCase{"too_few_slots", {}, {1, 2, 3}, {kQuad4, kHex8, kQuad4}, kNodes3},
                      InTurnCase{"descending_missing_last", {}, {9, 5, 3}, {}, {1, 2, 6, 5, 2, 3, 7, 6, 3, 4, 8, 99}},
                      InTurnCase{"descending_too_few_slots", {}, {9, 5, 3}, {kQuad4, kQuad4, kHex8}, kNodes3},
                      InTurnCase{"given_below_then_missing", {20}, {5, 0}, {}, {1, 2, 6, 5, 2, 3, 7, 99}},
                      InTurnCase{"no_group", {}, {1, 2}, {}, {1, 2, 6, 5, 2, 3, 7, 6}, 77},
                      InTurnCase{"repeated_nodes", {}, {1, 2}, {}, {1, 1, 6, 5, 2, 3, 3, 3}},
                      ManyQuads("many", 150, -1, -1), ManyQuads("many_repeat_inside", 150, 100, -1),
                      ManyQuads("many_missing_inside", 150, -1, 70), ManyQuads("many_missing_last", 64, -1, 63),
                      ManyQuads("many_topologies_in_turn", 150, -1, -1, 90)),
    [](const ::testing::TestParamInfo<InTurnCase>& info) { return std::string(info.param.name); });

}  // namespace
