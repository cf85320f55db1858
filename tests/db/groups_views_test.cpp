// Groups with their record cache and current-group cache, the group walk,
// the current selections of several groups, membership of nodes and MPCs,
// and the current viewport and view.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis_fixture.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_table.h"
#include "db/graphics/views.h"
#include "db/util/table_class.h"

namespace {

// Provides group records with recognisable values and the marker and viewport rows that groups
// depend on. The helpers that assert return void, as ASSERT requires; a failure there leaves the
// helper but not the calling test.
class GroupsTest : public AnalysisDbTest {
 protected:
  DbGroupRecord record(int32_t id, const char* name) {
    DbGroupRecord g{};
    g.id = id;
    // The record was zeroed first, so copying at most one byte less than the array keeps the name
    // terminated.
    std::strncpy(g.name, name, sizeof g.name - 1);
    // Every matrix element equals its index, so a shifted or transposed copy would show up.
    for (int32_t i = 0; i < 16; ++i) g.matrix[i] = static_cast<float>(i);
    g.color = 3;
    g.crntScalar = 4;
    return g;
  }
  void makeGroup(int32_t id) {
    DbGroupRecord g = record(id, ("g" + std::to_string(id)).c_str());
    ASSERT_EQ(DbCreateGroup(&g), 0);
  }
  void makeMarker(int32_t id) {
    KdbRef<Marker> m;
    ASSERT_EQ(Marker::insert(m, id, Db::m_current), KdbResult::Success);
  }
  // A current viewport whose active group is groupId.
  void makeViewport(int32_t groupId) {
    KdbRef<Viewport> vp;
    KdbRef<Group> g;
    ASSERT_EQ(Viewport::insert(vp, 1, Db::m_current), KdbResult::Success);
    // The group must already exist, because the viewport refers to its row and not to a bare id.
    ASSERT_EQ(Group::lookup(g, groupId, Db::m_current), KdbResult::Success);
    vp.set_activeGroup(g);
    control().set_currentVp(vp);
  }
  // Reads the row directly, past DbGetGroupInfo and its cache, so it shows what was really stored.
  int32_t scalarOf(int32_t id) {
    KdbRef<Group> g;
    EXPECT_EQ(Group::lookup(g, id, Db::m_current), KdbResult::Success);
    return g.crntScalar();
  }
};

TEST_F(GroupsTest, CreatedGroupReadsBackAndFromTheCache) {
  DbGroupRecord g = record(0, "first");
  g.word27 = 77;
  ASSERT_EQ(DbCreateGroup(&g), 0);
  // An id of 0 asks for a new one, which is written back into the caller's record.
  EXPECT_EQ(g.id, 1);
  DbGroupRecord r{};
  r.id = 1;
  r.word27 = 5;
  r.word29 = 9;
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_STREQ(r.name, "first");
  EXPECT_EQ(r.matrix[6], 6.0f);
  EXPECT_EQ(r.color, 3);
  EXPECT_EQ(r.crntScalar, 4);
  EXPECT_EQ(r.displayProperty, 0);
  // The 77 given at creation does not come back: reading leaves the caller's word27 as it was, but
  // sets word29 to 0.
  EXPECT_EQ(r.word27, 5);
  EXPECT_EQ(r.word29, 0);
  // The second read comes from the cache, until a reset.
  const int64_t before = KdbFaultInjector::callCount();
  DbGroupRecord again{};
  again.id = 1;
  ASSERT_EQ(DbGetGroupInfo(&again), 0);
  EXPECT_STREQ(again.name, "first");
  // An unchanged call count means the second read made no counted database call.
  EXPECT_EQ(KdbFaultInjector::callCount(), before);
  // A null record resets the cache and still returns the no-such-group status; the next read then
  // has to go to the database again.
  EXPECT_EQ(DbGetGroupInfo(nullptr), kDbNoSuchGroup);
  ASSERT_EQ(DbGetGroupInfo(&again), 0);
  EXPECT_GT(KdbFaultInjector::callCount(), before);
  DbGroupRecord dup = record(1, "other");
  EXPECT_EQ(DbCreateGroup(&dup), kDbStatusDuplicateKey);
  DbGroupRecord absent{};
  absent.id = 42;
  EXPECT_EQ(DbGetGroupInfo(&absent), kDbNoSuchGroup);
}

TEST_F(GroupsTest, UnknownMarkerGives13000253) {
  DbGroupRecord g = record(0, "m");
  g.crntMarker = 5;
  EXPECT_EQ(DbCreateGroup(&g), kDbNoSuchMarker);
  makeMarker(5);
  // A new record with id 0 is used for the second try, now that marker 5 exists.
  g = record(0, "n");
  g.crntMarker = 5;
  ASSERT_EQ(DbCreateGroup(&g), 0);
  DbGroupRecord r{};
  r.id = g.id;
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_EQ(r.crntMarker, 5);
}

TEST_F(GroupsTest, ByNameWithoutCurrentGroupTakesTheDefaults) {
  KdbRef<DisplayProperty> d;
  ASSERT_EQ(DisplayProperty::insert(d, 1, Db::m_current), KdbResult::Success);
  const std::string longName(40, 'x');
  ASSERT_EQ(DbCreateGroupByName(longName.c_str()), 0);
  int32_t id = 0;
  // The 40-character name was cut to 31, so it is found under 31 characters.
  ASSERT_EQ(DbFGetGroupIdFromName(std::string(31, 'x').c_str(), &id), 0);
  DbGroupRecord r{};
  r.id = id;
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_EQ(r.displayProperty, 1);
  EXPECT_EQ(r.color, 6);
  EXPECT_EQ(r.style, 1);
  EXPECT_EQ(r.vectorLoadFlag, 1);
  // Indexes 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the default is the identity.
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(r.matrix[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  // The same long name is refused again, although the stored name is the shortened one.
  EXPECT_EQ(DbCreateGroupByName(longName.c_str()), kDbGroupNameExists);
  EXPECT_EQ(DbCreateGroupByName(""), kDbGroupNameEmpty);
  EXPECT_EQ(DbFGetGroupIdFromName("absent", &id), kDbNoSuchGroup);
  // A failed search sets the id to 0 and does not keep the value found earlier.
  EXPECT_EQ(id, 0);
}

TEST_F(GroupsTest, ByNameTakesTheSettingsOfTheCurrentGroup) {
  DbGroupRecord g = record(0, "current");
  g.style = 4;
  ASSERT_EQ(DbCreateGroup(&g), 0);
  makeViewport(g.id);
  int32_t current = 0;
  ASSERT_EQ(DbGetCurrentGroupId(&current), 0);
  EXPECT_EQ(current, g.id);
  ASSERT_EQ(DbCreateGroupByName("next"), 0);
  int32_t id = 0;
  ASSERT_EQ(DbFGetGroupIdFromName("next", &id), 0);
  DbGroupRecord r{};
  r.id = id;
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_EQ(r.style, 4);
  EXPECT_EQ(r.color, 3);
  // Style and colour come from the current group, but its current scalar of 4 is not taken over.
  EXPECT_EQ(r.crntScalar, 0);
}

TEST_F(GroupsTest, CurrentGroupNeedsACurrentViewport) {
  int32_t id = 5;
  EXPECT_EQ(DbGetCurrentGroupId(&id), kDbNoCurrentViewport);
  KdbRef<Viewport> vp;
  ASSERT_EQ(Viewport::insert(vp, 1, Db::m_current), KdbResult::Success);
  // The viewport is current but has no active group, which gives a different status from having no
  // viewport.
  control().set_currentVp(vp);
  EXPECT_EQ(DbGetCurrentGroupId(&id), kDbNoSuchGroup);
}

TEST_F(GroupsTest, UpdateOverAMissingGroupUpdatesTheOthersAndGives13000008) {
  makeGroup(1);
  makeGroup(2);
  // The missing id stands in the middle, so group 2 gets the new scalar if the update goes on
  // after the failure.
  const int32_t ids[] = {1, 99, 2};
  EXPECT_EQ(DbUpdateGroupCurrents(ids, 3, -1, 8, -1, -1), kDbNoSuchGroup);
  EXPECT_EQ(scalarOf(1), 8);
  EXPECT_EQ(scalarOf(2), 8);
  // The failure is reported through the status alone, without a message.
  EXPECT_TRUE(messages().empty());
  const int32_t both[] = {1, 2};
  // Both groups exist, so this status comes from the marker, which is created just below.
  EXPECT_EQ(DbSetGroupsMarker(2, both, 7), kDbNoSuchMarker);
  makeMarker(7);
  ASSERT_EQ(DbSetGroupsMarker(2, both, 7), 0);
  DbGroupRecord r{};
  r.id = 2;
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_EQ(r.crntMarker, 7);
  // Setting the marker leaves the scalar from the earlier update in place.
  EXPECT_EQ(r.crntScalar, 8);
}

TEST_F(GroupsTest, UpdateResetsTheRecordCache) {
  makeGroup(1);
  DbGroupRecord r{};
  r.id = 1;
  // This read fills the cache; without a reset in the update, the last read would still give the
  // old scalar, 4.
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  const int32_t ids[] = {1};
  ASSERT_EQ(DbUpdateGroupCurrents(ids, 1, -1, 2, -1, -1), 0);
  ASSERT_EQ(DbGetGroupInfo(&r), 0);
  EXPECT_EQ(r.crntScalar, 2);
}

TEST_F(GroupsTest, WalkAndCount) {
  int32_t id = 0;
  EXPECT_EQ(DbGetNextGroupId(&id), kDbGroupWalkNotStarted);
  makeGroup(3);
  makeGroup(1);
  int32_t n = 0;
  DbCountAllGroups(&n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(DbInitAllGroups(), 0);
  // The ids are sorted before the comparison because the test does not fix the order of the walk.
  std::vector<int32_t> seen;
  while (DbGetNextGroupId(&id) == 0) seen.push_back(id);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 3}));
  // A walk that has run out answers differently from one that was not started.
  EXPECT_EQ(DbGetNextGroupId(&id), kDbGroupWalkEnded);
}

// A walk begun before a close must not go on over rows of the closed file.
TEST_F(GroupsTest, TheSessionResetEndsAWalk) {
  makeGroup(1);
  ASSERT_EQ(DbInitAllGroups(), 0);
  // The null call that resets the record cache also drops the walk that was just started.
  EXPECT_EQ(DbGetGroupInfo(nullptr), kDbNoSuchGroup);
  int32_t id = 0;
  EXPECT_EQ(DbGetNextGroupId(&id), kDbGroupWalkNotStarted);
}

// Membership lives in the record store.
class GroupMembersTest : public AnalysisStoreTest {
 protected:
  void makeGroup(int32_t id) {
    DbGroupRecord g{};
    g.id = id;
    std::snprintf(g.name, sizeof g.name, "g%d", id);
    ASSERT_EQ(DbCreateGroup(&g), 0);
  }
};

TEST_F(GroupMembersTest, NodeTwiceInAGroupGives13000004) {
  makeGroup(1);
  ASSERT_NE(mDbCreateNode(5), nullptr);
  // A member is named by a pair, the entity kind and then its id: 123 for nodes here and 124 for
  // elements in the next test.
  const int32_t node[2] = {123, 5};
  EXPECT_EQ(DbAddNodeToGroup(node, 1), 0);
  EXPECT_EQ(DbAddNodeToGroup(node, 1), kDbStatusDuplicateKey);
  const int32_t absent[2] = {123, 6};
  EXPECT_NE(DbAddNodeToGroup(absent, 1), 0);
}

TEST_F(GroupMembersTest, ElementTwiceInAGroupGives13000004) {
  makeGroup(1);
  DbPersistentPtr pointer{};
  ASSERT_EQ(mDbCreateElement(8, &pointer), 0);
  const int32_t element[2] = {124, 8};
  EXPECT_EQ(DbAddElemToGroup(element, 1), 0);
  EXPECT_EQ(DbAddElemToGroup(element, 1), kDbStatusDuplicateKey);
  const int32_t absent[2] = {124, 9};
  EXPECT_NE(DbAddElemToGroup(absent, 1), 0);
}

// Members added many at a time answer and end as the same members added one
// by one: elements already in another group, hidden ones, ids that are not
// there, repeats next to each other and apart, and steps back.
TEST_F(GroupMembersTest, MembersAddedManyAtATimeEndAsMembersAddedOneByOne) {
  // Group 1 is filled one member at a time and group 2 by one bulk call with the same ids, so both
  // start empty and must end alike. Group 3 holds the elements beforehand, which means the
  // elements have an earlier membership while the nodes have none.
  for (int32_t g = 1; g <= 3; ++g) makeGroup(g);
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 3000; ++id) {
    DbPersistentPtr pointer{};
    ASSERT_EQ(mDbCreateElement(id, &pointer), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(pointer, &a), 0);
    // Every seventh element and every fifth node is hidden; hidden members must be accepted like
    // the visible ones.
    static_cast<DbElementRecord*>(a)->visible = id % 7 == 0 ? 0 : 1;
    DbNodeRecord* node = mDbCreateNode(id);
    ASSERT_NE(node, nullptr);
    node->visible = id % 5 == 0 ? 0 : 1;
    const int32_t entity[2] = {124, id};
    ASSERT_EQ(DbAddElemToGroup(entity, 3), 0);  // as the creation group holds them
    ids.push_back(id);
  }
  // Ids 3001 and 4000 do not exist. The other seven repeat members that the loop above has already
  // listed.
  for (const int32_t id : {3001, 17, 17, 2999, 1200, 3000, 4000, 5, 1}) ids.push_back(id);
  // Adds 2, 5 and so on up to 59, which is 20 more repeats.
  for (int32_t id = 2; id <= 60; id += 3) ids.push_back(id);

  const auto count = static_cast<int32_t>(ids.size());
  struct Kind {
    const char* what;
    int32_t entity;
    int32_t (*one)(const int32_t*, int32_t);
    void (*many)(int32_t, const int32_t*, int32_t, int32_t*);
  };
  // The function pointers let elements and nodes go through the same checks.
  for (const Kind& kind : {Kind{"elements", 124, DbAddElemToGroup, DbAddElemsToGroup},
                           Kind{"nodes", 123, DbAddNodeToGroup, DbAddNodesToGroup}}) {
    SCOPED_TRACE(kind.what);
    // The statuses start at -1, so an entry that the bulk call skipped would differ from its
    // one-by-one result.
    std::vector<int32_t> oneByOne, manyAtATime(ids.size(), -1);
    for (const int32_t id : ids) {
      const int32_t entity[2] = {kind.entity, id};
      oneByOne.push_back(kind.one(entity, 1));
    }
    kind.many(count, ids.data(), 2, manyAtATime.data());
    // The statuses must agree position by position, not just in their totals.
    EXPECT_EQ(manyAtATime, oneByOne);
    EXPECT_EQ(std::count(oneByOne.begin(), oneByOne.end(), 0), 3000);
    // Seven repeats from the first list and 20 from the second make 27; the remaining two failures
    // are the absent ids.
    EXPECT_EQ(std::count(oneByOne.begin(), oneByOne.end(), kDbStatusDuplicateKey), 27);
  }
  // Both groups' members, and their links from each element: one taken out
  // of its groups leaves all three.
  ASSERT_EQ(mDbDeleteElementFromGroups(1200), 0);
  // Slot 0 stays empty so that a group id can serve as the index.
  std::vector<int32_t> members[4];
  for (int32_t g = 1; g <= 3; ++g) {
    DbElementGroupIterator it{};
    ASSERT_EQ(mDbInitElementsByGroup(&it, g), 0);
    int32_t id = 0;
    while (mDbNextElementByGroup(&it, &id) == 0) members[g].push_back(id);
  }
  EXPECT_EQ(members[2], members[1]);
  EXPECT_EQ(members[3], members[1]);
  EXPECT_EQ(members[1].size(), 2999u);
}

// Visible members only, none in the group yet, as an import's group of
// members just made: every member is linked both ways, its (group, member)
// link leading to its own record.
TEST_F(GroupMembersTest, VisibleMembersAddedManyAtATimeLinkEachToItsRecord) {
  makeGroup(2);
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 9000; ++id) {
    DbPersistentPtr pointer{};
    ASSERT_EQ(mDbCreateElement(id, &pointer), 0);
    void* a = nullptr;
    ASSERT_EQ(dbAddressForWrite(pointer, &a), 0);
    static_cast<DbElementRecord*>(a)->visible = 1;
    DbNodeRecord* node = mDbCreateNode(id);
    ASSERT_NE(node, nullptr);
    node->visible = 1;
    ids.push_back(id);
  }
  struct Kind {
    const char* what;
    int32_t classNumber;
    const char* memberGroup;
    const char* groupMember;
    void (*many)(int32_t, const int32_t*, int32_t, int32_t*);
  };
  // Each row pairs the two index names of a class with its bulk call, the member-first index
  // before the group-first one.
  for (const Kind& kind : {Kind{"elements", kDbElementClass, "element_group", "group_element", DbAddElemsToGroup},
                           Kind{"nodes", kDbNodeClass, "node_group", "group_node", DbAddNodesToGroup}}) {
    SCOPED_TRACE(kind.what);
    std::vector<int32_t> status(ids.size(), -1);
    kind.many(static_cast<int32_t>(ids.size()), ids.data(), 2, status.data());
    EXPECT_EQ(status, std::vector<int32_t>(ids.size(), 0));
    for (const int32_t id : ids) {
      const int32_t memberKey[2] = {id, 2};
      // No pointer is asked for in this direction; the check is that the link exists.
      EXPECT_EQ(dbIndexLookup(dbClassIndex(kind.classNumber, kind.memberGroup), memberKey, nullptr), 0) << id;
      const int32_t groupKey[2] = {2, id};
      DbPersistentPtr pointer{};
      // These lookups use ASSERT because the pointer found here is followed next.
      ASSERT_EQ(dbIndexLookup(dbClassIndex(kind.classNumber, kind.groupMember), groupKey, &pointer), 0) << id;
      void* a = nullptr;
      ASSERT_EQ(dbAddressForRead(pointer, &a), 0) << id;
      EXPECT_EQ(*static_cast<const int32_t*>(a), id);  // a record's first word is its id
    }
  }
}

TEST_F(GroupMembersTest, MpcNeedsTheGroupAndTheMpc) {
  makeGroup(1);
  DbMpcRecord* mpc = nullptr;
  ASSERT_EQ(mDbCreateMpc(4, &mpc), 0);
  // The MPC id comes first and the group id second: MPC 4 exists but group 2 does not, and the
  // next call has it the other way round.
  EXPECT_EQ(DbAddMpcToGroup(4, 2), kDbNoSuchGroup);
  EXPECT_EQ(DbAddMpcToGroup(5, 1), kDbNoSuchMpc);
  EXPECT_EQ(DbAddMpcToGroup(4, 1), 0);
}

using ViewsTest = AnalysisDbTest;

TEST_F(ViewsTest, NoCurrentViewport) {
  int32_t id = 5;
  // Having no current viewport is a normal answer, status 0 with id 0, whereas asking for the
  // current view is then an error.
  EXPECT_EQ(DbGetCurrentViewportId(&id), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(DbGetCurrentViewId(&id), kDbNoCurrentViewport);
}

TEST_F(ViewsTest, ViewportWithoutAndWithACurrentView) {
  KdbRef<Viewport> vp;
  ASSERT_EQ(Viewport::insert(vp, 3, Db::m_current), KdbResult::Success);
  control().set_currentVp(vp);
  int32_t id = 5;
  ASSERT_EQ(DbGetCurrentViewportId(&id), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(DbGetCurrentViewId(&id), kDbNoSuchView);
  // The id is set to 0 on this failure, replacing the 3 left from the viewport call.
  EXPECT_EQ(id, 0);
  KdbRef<View> v;
  ASSERT_EQ(View::insert(v, 8, Db::m_current), KdbResult::Success);
  v.set_name("front");
  v.set_zoom(2.0f);
  v.set_projectionType(1);
  // The struct returned here writes through to the view's row: it is not stored back, yet the
  // values set on it are read again below.
  KdbStruct up = v.upVector();
  up.set<float>(1, 1.0f);
  KdbStruct center = v.center();
  center.set<float>(0, 0.25f);
  vp.set_currentView(v);
  ASSERT_EQ(DbGetCurrentViewId(&id), 0);
  EXPECT_EQ(id, 8);
  DbViewRecord r{};
  r.id = 8;
  ASSERT_EQ(DbGetView(&r), 0);
  EXPECT_STREQ(r.name, "front");
  EXPECT_EQ(r.zoom, 2.0f);
  EXPECT_EQ(r.projectionType, 1);
  EXPECT_EQ(r.upVector[1], 1.0f);
  EXPECT_EQ(r.center[0], 0.25f);
  DbViewRecord absent{};
  absent.id = 9;
  absent.zoom = 7;
  EXPECT_EQ(DbGetView(&absent), kDbNoSuchView);
  // A failed read leaves the caller's record as it was.
  EXPECT_EQ(absent.zoom, 7);
}

}  // namespace
