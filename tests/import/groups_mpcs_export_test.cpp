// Groups into a new database from the template, and constraints through a
// recording database of the MPC calls.
#include "import/fake_family_items.h"
#include "import/fitting_names.h"
#include "import/import_test_log.h"

#include "db/fem/element_table.h"
#include "db/fem/fem_create.h"
#include "db/fem/mpc_tables.h"
#include "db/util/persistent_segment.h"
#include "db/graphics/groups.h"
#include "db/model_db_fixture.h"
#include "import/mpc_db_calls.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs against a real database that holds nodes 1 to 3, with reader-side node objects of the same
// ids to make groups from.
class GroupExportTest : public SessionDbTest
{
protected:
    // The base class has to go first, because the nodes are created in the database it opens.
    void SetUp() override
    {
        SessionDbTest::SetUp();
        const int32_t frames[3] = {0, 0, 0};
        const float xyz[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
        int32_t ids[3] = {1, 2, 3};
        int32_t failing = 0;
        ASSERT_EQ(DbFCreateNodes(3, frames, frames, xyz, 0, ids, &failing), 0);
        // Pushed in id order, so the node with id i is at index i - 1; Nodes() depends on that.
        for (int id : {1, 2, 3})
            nodes_.push_back(std::make_unique<fake::Node>(id, std::vector<std::array<double, 3>>{}));
    }
    // Gives 0 for a name the database does not know, which the tests treat as "no such group".
    static int32_t GroupId(const char* name)
    {
        int32_t id = 0;
        return DbFGetGroupIdFromName(name, &id) == 0 ? id : 0;
    }
    static int32_t GroupCount()
    {
        int32_t n = 0;
        DbCountAllGroups(&n);
        return n;
    }
    // A node that is a member already cannot be added again.
    static bool HasNode(int32_t groupId, int32_t node)
    {
        // Asking changes the group: a node that was not a member has been added afterwards, and a
        // second question would answer true. So ask about a node once per group, and after the
        // export.
        const int32_t entity[3] = {123, node, 1};
        return DbAddNodeToGroup(entity, groupId) == kDbStatusDuplicateKey;
    }
    // An id of 0 stands for a null member, so {1, 0, 3} gives node 1, a null pointer and node 3.
    // The pointers stay owned by the fixture.
    std::vector<IFMNode*> Nodes(std::vector<int> which)
    {
        std::vector<IFMNode*> out;
        for (int i : which)
            out.push_back(i ? nodes_[i - 1].get() : nullptr);
        return out;
    }

    std::vector<std::unique_ptr<fake::Node>> nodes_;
    fake::Model model_;
};

TEST_F(GroupExportTest, NodeGroupIsCreatedWithItsNodesAndNullMembersArePassedOver)
{
    const int32_t before = GroupCount();
    fake::NodeGroup group("FIXED", Nodes({1, 0, 3}));
    EXPECT_EQ(group.ExportGroups(&model_), 0u);
    int32_t id = GroupId("FIXED");
    ASSERT_NE(id, 0);
    EXPECT_EQ(GroupCount(), before + 1);
    EXPECT_TRUE(HasNode(id, 1));
    EXPECT_TRUE(HasNode(id, 3));
    // Node 2 was never listed. A null entry that was taken for its position would show up here.
    EXPECT_FALSE(HasNode(id, 2));
}

TEST_F(GroupExportTest, GroupOfAnExistingNameGetsTheNewMembersAndNoSecondGroupIsMade)
{
    fake::NodeGroup first("TIP", Nodes({1}));
    fake::NodeGroup second("TIP", Nodes({2}));
    first.ExportGroups(&model_);
    // Counted between the two exports, so the comparison is about the second one alone.
    const int32_t count = GroupCount();
    second.ExportGroups(&model_);
    EXPECT_EQ(GroupCount(), count);
    int32_t id = GroupId("TIP");
    EXPECT_TRUE(HasNode(id, 1));
    EXPECT_TRUE(HasNode(id, 2));
}

// The object is still a node group in C++ and has members; what differs is the class name it
// reports. The export goes by that name, so the group is made but stays empty.
TEST_F(GroupExportTest, OtherClassNameFindsOrCreatesTheGroupAndAddsNothing)
{
    fake::NodeGroup group("ODD", Nodes({1, 2}), "IFMNodeGroupX");
    group.ExportGroups(&model_);
    int32_t id = GroupId("ODD");
    ASSERT_NE(id, 0);
    EXPECT_FALSE(HasNode(id, 1));
    EXPECT_FALSE(HasNode(id, 2));
}

TEST_F(GroupExportTest, ElementGroupAddsItsElements)
{
    int32_t topology = 0;
    ASSERT_EQ(FemGetCorvala25Etop(3, 3, &topology), 0);
    const int32_t topologies[1] = {topology};
    const int32_t zero[1] = {0};
    const int32_t nodeIds[3] = {1, 2, 3};
    int32_t ids[1] = {7};
    int32_t failing = 0;
    // The element must exist in the database before the group is exported, and it needs the three
    // nodes from SetUp.
    ASSERT_EQ(DbFCreateElems(1, 3, topologies, zero, zero, nodeIds, 0, ids, &failing), 0);

    fake::Element element(7, 3, {1, 2, 3});
    fake::ElementGroup group("SKIN", {&element});
    group.ExportGroups(&model_);
    DbElementGroupIterator walk;
    ASSERT_EQ(mDbInitElementsByGroup(&walk, GroupId("SKIN")), 0);
    std::vector<int32_t> members;
    // The iteration ends at the first status other than 0, so the id written by that last call is
    // not used.
    for (int32_t id = 0; mDbNextElementByGroup(&walk, &id) == 0;)
        members.push_back(id);
    EXPECT_EQ(members, std::vector<int32_t>{7});
}

// The database keeps 31 characters of a group name: the groups of longer
// names are named apart, each holding its own members.
const std::string kLong = "A_set_name_of_more_than_31_characters";
// The two names agree in all 37 characters of the shorter one, so cutting them to 31 gives the
// same text for both.
const std::string kLongToo = kLong + "_too";
const std::string kCut = kLong.substr(0, 31);
// A name that is taken gives up its last two characters for the suffix: 29 + 2 is again 31.
const std::string kCutSecond = kLong.substr(0, 29) + "~2";
const std::string k31 = "Thirty_one_characters_in_a_name";
// One character over the limit, so its cut form is exactly k31.
const std::string k32 = k31 + "X";

// One import of node groups: what the database held before, what the reader hands in, and what
// must be stored and logged.
struct NamingCase
{
    const char* what;
    std::vector<std::string> before;                         // groups the database has
    std::vector<std::pair<std::string, int>> groups;         // the reader's: a name and its node
    // Groups that were there before are listed as well, with no nodes if nothing may be added to
    // them.
    std::map<std::string, std::vector<int32_t>> expected;    // stored group and its nodes
    // In the order logged, and once per name: a long name given twice is warned about the first
    // time.
    std::vector<std::pair<std::string, std::string>> warned; // reader's name, stored group
    bool kept = true;  // the driver hands the import's names over first
};

// Found by the test framework through argument lookup, so that a failing case prints its
// description and not its bytes.
void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.what; }

// The last two cases hold the same groups and differ in kept. With the names handed over, the
// 31-character name is reserved for its owner and the long one takes ~2. Without that, the long
// name comes first and takes the plain cut, so the exact name has to move to ~2 and is warned
// about although it fits.
const NamingCase kNamingCases[] = {
    {"a short name", {}, {{"SHORT", 1}}, {{"SHORT", {1}}}, {}},
    {"a name of 31 characters", {}, {{k31, 1}}, {{k31, {1}}}, {}},
    {"a name of 32 characters", {}, {{k32, 2}}, {{k31, {2}}}, {{k32, k31}}},
    {"two long names of one start", {}, {{kLong, 1}, {kLongToo, 2}}, {{kCut, {1}}, {kCutSecond, {2}}},
     {{kLong, kCut}, {kLongToo, kCutSecond}}},
    {"a long name given twice", {}, {{kLong, 1}, {kLong, 3}}, {{kCut, {1, 3}}}, {{kLong, kCut}}},
    {"a long name whose start a group of the database has", {kCut}, {{kLong, 1}},
     {{kCut, {}}, {kCutSecond, {1}}}, {{kLong, kCutSecond}}},
    {"a long name whose start a later group of the import has", {}, {{kLong, 1}, {kCut, 2}},
     {{kCut, {2}}, {kCutSecond, {1}}}, {{kLong, kCutSecond}}},
    {"a name that the group of a long name took, the import's names not handed over", {},
     {{kLong, 1}, {kCut, 2}}, {{kCut, {1}}, {kCutSecond, {2}}}, {{kLong, kCut}, {kCut, kCutSecond}}, false},
};

class LongGroupNames : public GroupExportTest, public testing::WithParamInterface<NamingCase>
{
};

TEST_P(LongGroupNames, EachNameGetsAGroupOfItsOwnAndTheLogSaysWhichStoresIt)
{
    const NamingCase& c = GetParam();
    // Created empty, so a node found in one of them later can come from the import alone.
    for (const std::string& name : c.before)
        ASSERT_EQ(DbCreateGroupByName(name.c_str()), 0);
    const int32_t before = GroupCount();
    std::vector<std::unique_ptr<fake::NodeGroup>> groups;
    std::vector<IFMGroup*> items;
    // Two lists because the export works on one group at a time, while the name reservation wants
    // plain pointers to the whole import.
    for (const auto& [name, node] : c.groups)
    {
        groups.push_back(std::make_unique<fake::NodeGroup>(name, Nodes({node})));
        items.push_back(groups.back().get());
    }
    // The names already given out are remembered from one export to the next. They are cleared
    // before and after, so that no case sees those of another.
    ImportForgetLongNames();
    // Must come before the first export, since a name can be reserved only while no long name has
    // taken it.
    if (c.kept)
        ImportKeepGroupNames(items.data(), static_cast<int32_t>(items.size()));
    TestLog log;
    for (auto& group : groups)
        group->ExportGroups(&model_, log.log);
    ImportForgetLongNames();

    // The count was taken after the earlier groups were made. With one such group and two
    // expected, exactly one new group may appear.
    EXPECT_EQ(GroupCount(), before + static_cast<int32_t>(c.expected.size() - c.before.size()));
    for (const auto& [name, nodes] : c.expected)
    {
        const int32_t id = GroupId(name.c_str());
        ASSERT_NE(id, 0) << name;
        std::vector<int32_t> members;
        // Each node is asked about once per group because the question itself adds missing nodes.
        // Going upwards gives the members in the order the table lists them.
        for (int32_t node : {1, 2, 3})
            if (HasNode(id, node))
                members.push_back(node);
        EXPECT_EQ(members, nodes) << name;
    }
    std::vector<std::pair<std::string, std::string>> warned;
    for (const std::string& line : log.lines())
        if (line.rfind("WARNING: Group name ", 0) == 0)
        {
            // The prefix is 20 characters long and the name runs to the next space, so the names
            // in the table must not contain one.
            const std::string name = line.substr(20, line.find(' ', 20) - 20);
            const size_t at = line.rfind("its members are in group ");
            ASSERT_NE(at, std::string::npos) << line;
            // 25 is the length of the phrase searched for, and 26 takes the closing period off as
            // well: what is left is the bare group name.
            warned.emplace_back(name, line.substr(at + 25, line.size() - at - 26));
        }
    EXPECT_EQ(warned, c.warned);
}

INSTANTIATE_TEST_SUITE_P(Table, LongGroupNames, testing::ValuesIn(kNamingCases));

TEST_F(GroupExportTest, TheLogLineOfALongNameNamesItsGroup)
{
    fake::NodeGroup group(kLong, Nodes({1}));
    ImportForgetLongNames();
    TestLog log;
    // Exported without handing the names over first; with no rival for it, the group gets the
    // plain cut.
    group.ExportGroups(&model_, log.log);
    ImportForgetLongNames();
    EXPECT_TRUE(log.has("WARNING: Group name " + kLong +
                        " is longer than the 31 characters a group name has; its members are in group " + kCut + "."))
        << log.text();
}

// The dependent term and one term per independent node, read back from the
// MPC tables; the MPC joins the current group.
TEST_F(GroupExportTest, TypeOneConstraintIsStoredWithFourTermsInTheCurrentGroup)
{
    fake::Mpc mpc;
    mpc.id = 9;
    mpc.depNodes = {1};
    mpc.depDofs = {3};
    mpc.indNodes = {1, 2, 3};
    mpc.indDofs = {2, 1, 3};
    mpc.coefficients = {0.5, -1.0, 2.0};
    TestLog out;
    mpc.ExportMPCs(&model_, out.log);
    EXPECT_EQ(out.text(), "");

    // The stored fields worth comparing, with the degrees of freedom copied out of the database's
    // memory.
    struct StoredTerm
    {
        int32_t term, dependent;
        double coefficient;
        std::vector<int32_t> dofs;
        bool operator==(const StoredTerm&) const = default;
    };
    std::vector<StoredTerm> terms;
    ASSERT_EQ(mDbInitTermsBySubMpc(9, 1, 0), 0);
    // The iterator takes no handle, so its position is shared state: the walk must not be mixed
    // with another one over the same table.
    for (const DbMpcTermRecord* t = mDbNextTermBySubMpc(); t != nullptr; t = mDbNextTermBySubMpc())
    {
        // The record holds a reference into the database's storage and not an address, so it has
        // to be resolved before it is read.
        void* a = nullptr;
        EXPECT_EQ(dbAddressForRead(t->dofs, &a), 0);
        // Degrees of freedom are stored one byte each, so they are read as bytes and widened for
        // the comparison.
        const auto* bytes = static_cast<const uint8_t*>(a);
        terms.push_back(StoredTerm{t->termId, t->value12, t->coefficient,
                                   std::vector<int32_t>(bytes, bytes + t->dofCount)});
    }
    // Numbered from 1 with the dependent term first. That term has coefficient 0; the other three
    // carry 0.5, -1 and 2 in the reader's order.
    EXPECT_EQ(terms, (std::vector<StoredTerm>{{1, 1, 0.0, {3}}, {2, 0, 0.5, {2}}, {3, 0, -1.0, {1}},
                                               {4, 0, 2.0, {3}}}));

    int32_t current = 0;
    ASSERT_EQ(DbGetCurrentGroupId(&current), 0);
    // Adding it once more is refused as a duplicate, which proves the export had already done so.
    EXPECT_EQ(DbAddMpcToGroup(9, current), kDbStatusDuplicateKey);
}

// ---- constraints ----

struct Term
{
    // Holds copies of the node and dof lists, since the pointers passed to the fake belong to the
    // export.
    int32_t mpc, sub, dependent;
    std::vector<int32_t> nodes, dofs;
    double coefficient;
};

struct RecordingMpcDb
{
    // One entry per call in the order made, whether or not the call then reports a failure.
    std::vector<std::string> calls;
    std::vector<Term> terms;
    int32_t groupStatus = 0;
    int32_t nodalStatus = 0;
    // Starts at a value that the fake current group, 4, cannot be confused with.
    int32_t addedTo = -1;
    int32_t largest = 0;  // MPCs 1 to largest exist
    static RecordingMpcDb* live;
};
RecordingMpcDb* RecordingMpcDb::live = nullptr;

// An id that counts as existing is refused with 13000004, whatever nodalStatus says. With largest
// at 0 this never applies to a positive id, and nodalStatus alone decides.
int32_t Nodal(int32_t id, int32_t type, int32_t, double)
{
    RecordingMpcDb& db = *RecordingMpcDb::live;
    db.calls.push_back("mpc " + std::to_string(id) + " type " + std::to_string(type));
    return id <= db.largest ? 13000004 : db.nodalStatus;
}

int32_t Largest()
{
    RecordingMpcDb::live->calls.push_back("largest");
    return RecordingMpcDb::live->largest;
}

int32_t Sub(int32_t, int32_t* sub)
{
    RecordingMpcDb::live->calls.push_back("sub");
    *sub = 1;
    return 0;
}

// Keeps what was asked for and numbers the terms from 1. A count of 0 gives an empty list, so a
// term without nodes is recorded like any other.
int32_t MakeTerm(int32_t id, int32_t sub, int32_t dependent, int32_t nodeCount, int32_t dofCount,
                 double coefficient, const int32_t* nodes, const int32_t* dofs, int32_t* term)
{
    RecordingMpcDb& db = *RecordingMpcDb::live;
    db.calls.push_back("term");
    db.terms.push_back(Term{id, sub, dependent, std::vector<int32_t>(nodes, nodes + nodeCount),
                            std::vector<int32_t>(dofs, dofs + dofCount), coefficient});
    *term = static_cast<int32_t>(db.terms.size());
    return 0;
}

int32_t CurrentGroup(int32_t* id)
{
    // The group id is set even when the status reports a failure, so a caller that carries on has
    // a defined value.
    RecordingMpcDb::live->calls.push_back("current group");
    *id = 4;
    return RecordingMpcDb::live->groupStatus;
}

int32_t AddToGroup(int32_t, int32_t group, int32_t)
{
    RecordingMpcDb::live->calls.push_back("add to group");
    RecordingMpcDb::live->addedTo = group;
    return 0;
}

class MpcExportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordingMpcDb::live = &db_;
        // Static because the import is handed the address and uses it after SetUp has returned.
        // The last entry, the lookup of the largest id, is left null, so an id that is taken
        // cannot be replaced in these tests.
        static const MpcDbCalls calls = {Nodal, Sub, MakeTerm, CurrentGroup, AddToGroup, nullptr};
        SetMpcDbCalls(&calls);
        // The node ids start at 10 and the dofs stay at 1 to 3, so a mix-up of the two lists would
        // show.
        mpc_.depNodes = {10};
        mpc_.depDofs = {3};
        mpc_.indNodes = {11, 12, 13};
        mpc_.indDofs = {1, 2, 3};
        mpc_.coefficients = {0.5, -1.0, 2.0};
    }
    void TearDown() override
    {
        SetMpcDbCalls(nullptr);
        RecordingMpcDb::live = nullptr;
    }

    RecordingMpcDb db_;
    fake::Mpc mpc_;
    fake::Model model_;
    TestLog out_;
};

TEST_F(MpcExportTest, TypeOneWritesTheDependentTermAndOneTermPerIndependentNode)
{
    EXPECT_EQ(mpc_.ExportMPCs(&model_, out_.log), 0u);
    ASSERT_EQ(db_.terms.size(), 4u);
    EXPECT_EQ(db_.terms[0].dependent, 1);
    EXPECT_EQ(db_.terms[0].nodes, std::vector<int32_t>{10});
    EXPECT_EQ(db_.terms[0].dofs, std::vector<int32_t>{3});
    EXPECT_EQ(db_.terms[0].coefficient, 0.0);
    for (size_t i = 0; i < 3; ++i)
    {
        // Term 0 is the dependent one, so independent node i is in term i + 1.
        const Term& t = db_.terms[i + 1];
        EXPECT_EQ(t.dependent, 0);
        EXPECT_EQ(t.nodes, std::vector<int32_t>{mpc_.indNodes[i]});
        EXPECT_EQ(t.dofs, std::vector<int32_t>{mpc_.indDofs[i]});
        EXPECT_EQ(t.coefficient, mpc_.coefficients[i]);
    }
    // The record has to exist before its terms, and the group comes last, once the constraint is
    // complete.
    EXPECT_EQ(db_.calls.front(), "mpc 1 type 1");
    EXPECT_EQ(db_.calls.back(), "add to group");
    EXPECT_EQ(db_.addedTo, 4);
    EXPECT_EQ(out_.text(), "");
}

// For a type other than 1 the nodes and dofs go into a single term as whole lists. The
// coefficients the reader supplied are not written: both terms carry 0.
TEST_F(MpcExportTest, OtherTypeWritesOneIndependentTermWithAllNodes)
{
    mpc_.type = 2;
    mpc_.ExportMPCs(&model_, out_.log);
    ASSERT_EQ(db_.terms.size(), 2u);
    EXPECT_EQ(db_.terms[1].nodes, (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(db_.terms[1].dofs, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(db_.terms[0].coefficient, 0.0);
    EXPECT_EQ(db_.terms[1].coefficient, 0.0);
}

// The dependent term is written even when empty, so it keeps its place as the first of the four.
TEST_F(MpcExportTest, NoDependentNodesStillWritesAnEmptyDependentTerm)
{
    mpc_.depNodes.clear();
    mpc_.depDofs.clear();
    mpc_.ExportMPCs(&model_, out_.log);
    ASSERT_EQ(db_.terms.size(), 4u);
    EXPECT_EQ(db_.terms[0].dependent, 1);
    EXPECT_TRUE(db_.terms[0].nodes.empty());
    EXPECT_TRUE(db_.terms[0].dofs.empty());
}

// Term i takes degree of freedom i; a node without one is logged, never
// read past the reader's list.
TEST_F(MpcExportTest, TypeOneNodeWithoutADegreeOfFreedomIsLoggedAndLeftOut)
{
    // Nodes 11 and 12 have a partner and 13 has none. With the dependent term that makes three
    // terms, and the last one is node 12's.
    mpc_.indDofs = {1, 2};
    mpc_.ExportMPCs(&model_, out_.log);
    ASSERT_EQ(db_.terms.size(), 3u);
    EXPECT_EQ(db_.terms[2].nodes, std::vector<int32_t>{12});
    EXPECT_EQ(db_.terms[2].dofs, std::vector<int32_t>{2});
    EXPECT_TRUE(out_.has("ERROR - CFMMultiPointConstraint::ExportMPCs() - : ")) << out_.text();
    EXPECT_TRUE(out_.has("MPC 1: independent node 13 has no degree of freedom; its term is not written."))
        << out_.text();
}

// A constraint whose record is not made writes nothing more: its terms
// would join another constraint of that id.
TEST_F(MpcExportTest, AFailedCreateWritesNothingMoreForThatMpc)
{
    // 13000004 is the status for an id that is taken. With no lookup of the largest id in the
    // table it ends the same way as any other failure.
    for (int32_t status : {13000004, 13000007})
    {
        SCOPED_TRACE(status);
        // Assigned in place, so the live pointer set in SetUp still points to the recorder in use.
        db_ = RecordingMpcDb{};
        db_.nodalStatus = status;
        TestLog out;
        mpc_.ExportMPCs(&model_, out.log);
        EXPECT_EQ(out.lines(),
                  (std::vector<std::string>{" DbCreateMpcNodal Failed with Code \t" + std::to_string(status)}));
        EXPECT_EQ(db_.calls, (std::vector<std::string>{"mpc 1 type 1"}));
        EXPECT_TRUE(db_.terms.empty());
    }
}

// An id the database holds: the MPC is made after the largest, and all of
// it goes there.
TEST_F(MpcExportTest, AnIdTheDatabaseHoldsTakesTheOneAfterTheLargest)
{
    // The same table as in SetUp but with the lookup filled in, which is what allows a second try
    // under another id.
    static const MpcDbCalls calls = {Nodal, Sub, MakeTerm, CurrentGroup, AddToGroup, Largest};
    SetMpcDbCalls(&calls);
    // Ids 1 to 6 count as taken: creating 1 fails, the lookup gives 6, and 7 is the first id
    // accepted.
    db_.largest = 6;
    mpc_.ExportMPCs(&model_, out_.log);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{"MPC 1 exists already; the deck's MPC is stored as MPC 7."}));
    EXPECT_EQ(std::vector<std::string>(db_.calls.begin(), db_.calls.begin() + 3),
              (std::vector<std::string>{"mpc 1 type 1", "largest", "mpc 7 type 1"}));
    ASSERT_EQ(db_.terms.size(), 4u);
    // A term left with id 1 would be attached to the constraint the database already had.
    for (const Term& t : db_.terms)
        EXPECT_EQ(t.mpc, 7);
    EXPECT_EQ(db_.calls.back(), "add to group");
}

TEST_F(MpcExportTest, FailingStepsAfterTheCreateAreLoggedAndTheRestStillRuns)
{
    // The failing step is the lookup of the current group. It is logged once, the four terms are
    // written, and the call that adds the constraint to a group is still made.
    db_.groupStatus = 13000014;
    mpc_.ExportMPCs(&model_, out_.log);
    EXPECT_EQ(out_.lines(), (std::vector<std::string>{" DbGetCurrentGroupId Failed with Code \t13000014"}));
    EXPECT_EQ(db_.terms.size(), 4u);
    EXPECT_EQ(db_.calls.back(), "add to group");
}

} // namespace
