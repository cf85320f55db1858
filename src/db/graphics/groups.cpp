/*
 * Creates, reads and updates group rows, walks them, and links nodes, elements and MPCs to groups.
 * Two caches, the last record read and the current group's id, save trips to the database;
 * DbUpdateGroupCurrents drops them before it changes rows, and DbGetGroupInfo(nullptr) drops them
 * together with the walk. The walk is shared state: DbInitAllGroups comes before DbGetNextGroupId,
 * and a second start replaces the first. Membership takes two steps, finding the member's record
 * pointer by id and then passing it with the group id to the record store.
 */
#include "db/graphics/groups.h"

#include <cstring>
#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_table.h"
#include "db/util/access_frame.h"
#include "db/util/model_rows.h"
#include "db/graphics/views.h"

namespace {

const DbBlockTexts kCreateTexts{.source = "db/graphics/group/crgroup",
                                .line = 58,
                                .abortText = "DbAbort during insert - group",
                                .alertText = "DbAlert during insert - group"};
const DbBlockTexts kGetTexts{.source = "db/graphics/group/getgroup",
                             .line = 49,
                             .abortText = "DbAbort during get - groups table",
                             .alertText = "DbAlert during get - groups table",
                             .notFound = kDbNoSuchGroup};
const DbBlockTexts kByNameTexts{.source = "db/graphics/group/fgtgrpid",
                                .line = 36,
                                .abortText = "DbAbort during select on id - group table",
                                .alertText = "DbAlert during select on id - group table",
                                .notFound = kDbNoSuchGroup};
const DbBlockTexts kCurrentTexts{.source = "db/graphics/group/DbGetCurrentGroupId",
                                 .line = 41,
                                 .abortText = "DbAbort during select - control_info table",
                                 .alertText = "DbAlert during select - control_info table",
                                 .notFound = kDbNoRowIsError};
// Running out of rows becomes kDbGroupWalkEnded, the normal end of a caller's loop.
const DbBlockTexts kNextTexts{.source = "db/graphics/group/gtallgrp",
                              .line = 52,
                              .abortText = "DbAbort during fetch - group table",
                              .alertText = "DbAlert during select - group table",
                              .notFound = kDbGroupWalkEnded};
// No row is remembered and the next group follows.
constexpr int32_t kMissing = kDbNoSuchGroup;
const DbBlockTexts kUpdateTexts{.source = "db/graphics/group/upgroup",
                                .line = 47,
                                .abortText = "DbAbort during update - group table",
                                .alertText = "DbAlert during update - group table",
                                .notFound = kMissing};

// Both values are dropped together. The lack of a current group is not remembered, so that
// question goes to the database each time.
struct GroupCaches {
  DbGroupRecord record{};  // the last group read; id -1 when empty
  int32_t currentId = -1;  // -1 when not known
  GroupCaches() { record.id = -1; }
};
GroupCaches caches;

struct GroupWalk {
  BaseIter groups;
};
GroupWalk walk;

void resetCaches() { caches = GroupCaches(); }

// The marker selection of a group: above 0 looked up and set, 0 cleared,
// negative left as it is.
int32_t setMarker(KdbRef<Group>& g, int32_t marker) {
  if (marker > 0) {
    KdbRef<Marker> m;
    // This lookup runs outside the caller's chain, so its result is turned into an answer here.
    // When it fails, the group keeps the marker it had.
    KdbResult r = Marker::lookup(m, marker, Db::m_current);
    if (r == KdbResult::NoRow) return kDbNoSuchMarker;
    if (r != KdbResult::Success) return r.value();
    g.set_crntMarker(m);
  } else if (marker == 0) {
    if (KdbResult r = g.set_crntMarker_null(); r != KdbResult::Success) return r.value();
  }
  return 0;
}

}  // namespace

// Inserts the row with its id and name first, then fills the other columns through the reference
// the insert gave. A newly chosen id is stored in the caller's record before the insert, so it is
// there even when the insert fails.
int32_t DbCreateGroup(DbGroupRecord* group) {
  if (group->id <= 0) group->id = DbNextFreeId(*Groupid::key);
  group->word29 = 0;
  return DbRunBlockUnguarded(kCreateTexts, [&](DbChain& c) -> int32_t {
    KdbRef<Group> g;
    char name[sizeof group->name] = {};
    // At most 31 bytes are taken and the last stays 0, so a name that fills its whole field still
    // reaches the insert terminated.
    std::memcpy(name, group->name, sizeof name - 1);
    if (c.then([&] { return Group::insert(g, group->id, name, Db::m_current); }) == KdbResult::DuplicateKey)
      return kDbStatusDuplicateKey;
    if (!c.ok()) return 0;
    // An unknown display property does not fail the creation: the column becomes null, which
    // DbGetGroupInfo reads back as 0.
    KdbRef<DisplayProperty> display;
    if (DisplayProperty::lookup(display, group->displayProperty, Db::m_current) == KdbResult::Success)
      g.set_displayProperty(display);
    else
      g.set_displayProperty_null();
    auto matrix = g.matrix();
    for (int32_t row = 0; row < 4; ++row) {
      auto r = matrix.at(row);
      for (int32_t col = 0; col < 4; ++col) r.set(col, group->matrix[row * 4 + col]);
    }
    g.set_visibility(static_cast<int16_t>(group->visibility));
    g.set_iconicRepresentation(group->iconicRepresentation);
    g.set_crntScalar(group->crntScalar);
    g.set_crntNodeDeform(group->crntNodeDeform);
    g.set_crntResultVector(group->crntResultVector);
    // A negative marker would make setMarker leave the column untouched; a new row has nothing to
    // keep, so it is turned into 0, which clears.
    if (int32_t st = setMarker(g, group->crntMarker > 0 ? group->crntMarker : 0); st != 0) return st;
    g.set_color(group->color);
    g.set_style(group->style);
    g.set_precision(group->precision);
    g.set_vectorResultFlag(static_cast<int16_t>(group->vectorResultFlag));
    g.set_vectorLoadFlag(static_cast<int16_t>(group->vectorLoadFlag));
    g.set_deformFlag(static_cast<int16_t>(group->deformFlag));
    g.set_groupLabelFlag(static_cast<int16_t>(group->groupLabelFlag));
    g.set_userDataLen(0);
    return 0;
  });
}

// The id in the record is discarded, so a record read from an existing group can serve as the
// template of a new one.
int32_t DbCreateGroupNewId(DbGroupRecord* group) {
  group->id = 0;
  return DbCreateGroup(group);
}

// Builds a record from the current group or fixed defaults, replaces what must not be inherited,
// and inserts it under a new id. Any failure to get the current group's id selects the defaults,
// but a current group whose record cannot be read ends the call with 11000098.
int32_t DbCreateGroupByName(const char* name) {
  if (!name || name[0] == '\0') return kDbGroupNameEmpty;
  DbGroupRecord g{};
  int32_t current = 0;
  if (DbGetCurrentGroupId(&current) == 0) {
    g.id = current;
    if (DbGetGroupInfo(&g) != 0) return 11000098;
  } else {
    g.displayProperty = 1;
    g.iconicRepresentation = 0;
    g.color = 6;
    g.style = 1;
    g.precision = 0;
    g.groupLabelFlag = 0;
  }
  // The template may hold the current group's name, so the whole field is zeroed; strncpy then
  // writes at most 31 characters and the terminator stays.
  std::memset(g.name, 0, sizeof g.name);
  std::strncpy(g.name, name, sizeof g.name - 1);
  // Visibility, result selections, marker and transform start afresh. Display property, iconic
  // representation, color, style, precision and label flag carry over from the template.
  g.visibility = 0;
  g.crntScalar = g.crntResultVector = g.crntMarker = g.crntNodeDeform = 0;
  g.vectorResultFlag = 0;
  g.vectorLoadFlag = 1;
  g.deformFlag = 0;
  g.word29 = 0;
  // Identity matrix: stored row by row, the diagonal of a 4 by 4 matrix lies at 0, 5, 10 and 15,
  // the multiples of 5.
  for (int32_t i = 0; i < 16; ++i) g.matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  // The id was freshly chosen, so a duplicate key is reported as a name that already exists.
  switch (int32_t st = DbCreateGroupNewId(&g)) {
    case 0: return 0;
    case 13000002: return 11000098;
    case 13000003: return 11000097;
    case kDbStatusDuplicateKey: return kDbGroupNameExists;
    default: return st;
  }
}

// Answers from the cached record when the id matches; otherwise reads the row into a local copy
// and hands it to the caller and the cache together. A failed read changes nothing in the caller's
// record but word29.
int32_t DbGetGroupInfo(DbGroupRecord* group) {
  if (!group) {
    resetCaches();
    // A walk's rows belong to the database it began on.
    walk = GroupWalk();
    return kDbNoSuchGroup;
  }
  // Requiring a positive cached id keeps the -1 of an empty cache from matching a caller who
  // passes -1.
  if (caches.record.id > 0 && group->id == caches.record.id) {
    *group = caches.record;
    return 0;
  }
  DbGroupRecord r = *group;
  bool read = false;
  int32_t st = DbRunBlockUnguarded(kGetTexts, [&](DbChain& c) {
    KdbRef<Group> g;
    c.then([&] { return Group::lookup(g, r.id, Db::m_current); });
    if (!c.ok()) return;
    DbCopyText(r.name, g.name(), sizeof r.name - 1);
    auto matrix = g.matrix();
    for (int32_t row = 0; row < 4; ++row) {
      auto m = matrix.at(row);
      for (int32_t col = 0; col < 4; ++col) r.matrix[row * 4 + col] = m.get(col);
    }
    r.displayProperty = g.displayProperty_is_null() ? 0 : g.displayProperty().id();
    r.visibility = g.visibility();
    r.iconicRepresentation = g.iconicRepresentation();
    r.crntScalar = g.crntScalar();
    r.crntNodeDeform = g.crntNodeDeform();
    r.crntResultVector = g.crntResultVector();
    r.crntMarker = g.crntMarker_is_null() ? 0 : g.crntMarker().id();
    r.color = g.color();
    r.style = g.style();
    r.precision = g.precision();
    r.vectorResultFlag = g.vectorResultFlag();
    r.vectorLoadFlag = g.vectorLoadFlag();
    r.deformFlag = g.deformFlag();
    r.groupLabelFlag = g.groupLabelFlag();
    read = true;
  });
  group->word29 = 0;
  if (st != 0) return st;
  // Without this test, an answer of 0 with no row copied would put the caller's own input into the
  // cache as if it had been read.
  if (read) {
    r.word29 = 0;
    *group = r;
    caches.record = r;
  }
  return 0;
}

// The id is zeroed first, so an unknown name does not leave an old value behind. With a null id
// the result still tells whether the name exists.
int32_t DbFGetGroupIdFromName(const char* name, int32_t* id) {
  if (id) *id = 0;
  return DbRunBlock(kByNameTexts, [&](DbChain& c) {
    KdbRef<Group> g;
    KeyStructure key(*Groupname::key);
    Groupname(key).set_name(name);
    c.then([&] { return Db::m_current->lookup(key, &g); });
    c.apply([&] {
      if (id) *id = g.id();
    });
  });
}

// Goes from the control row to the current viewport to its active group. When the block fails, id
// is left alone; when the viewport has no active group, id becomes 0 and the answer is
// kDbNoSuchGroup.
int32_t DbGetCurrentGroupId(int32_t* id) {
  if (caches.currentId >= 0) {
    *id = caches.currentId;
    return 0;
  }
  KdbRef<Viewport> vp;
  int32_t st = DbRunBlock(kCurrentTexts, [&](DbChain& c) -> int32_t {
    KdbRef<ControlInfo> control;
    c.then([&] { return DbControlRow(control); });
    if (!c.ok()) return 0;
    if (control.currentVp_is_null()) return kDbNoCurrentViewport;
    vp = control.currentVp();
    return 0;
  });
  if (st != 0) return st;
  int32_t active = 0;
  // The viewport reference is carried out of the block so that a KdbException while following it
  // counts as no active group, not as a failure of the block.
  try {
    if (!vp.isNull()) active = vp.activeGroup().id();
  } catch (const KdbException&) {
  }
  *id = active;
  if (active == 0) return kDbNoSuchGroup;
  caches.currentId = active;
  return 0;
}

// The answer is 0 whatever the query gives; its outcome is left in DbLastSqlCode, which a
// KdbException sets to 0.
int32_t DbInitAllGroups() {
  try {
    DbLastSqlCode = Db::m_current->getAll(*Group::entity, &walk.groups).SQLCode();
  } catch (const KdbException&) {
    DbLastSqlCode = 0;
  }
  return 0;
}

int32_t DbGetNextGroupId(int32_t* id) {
  // A walk without rows gives this code and not kDbGroupWalkEnded, so a loop over the groups must
  // expect both.
  if (walk.groups.getCount() == 0) return kDbGroupWalkNotStarted;
  return DbRunBlock(kNextTexts, [&](DbChain& c) {
    KdbRef<Group> g;
    c.then([&] { return walk.groups.next(&g); });
    c.apply([&] { *id = g.id(); });
  });
}

// The answer is 0 even after a KdbException, so the caller should set count before the call.
int32_t DbCountAllGroups(int32_t* count) {
  try {
    Db::m_current->getCount(*Group::entity, count);
  } catch (const KdbException&) {
  }
  DbLastSqlCode = 0;
  return 0;
}

// Runs one block per group. A missing group does not stop the loop, but any other failure, an
// unknown marker included, returns at once and leaves the later groups unvisited.
int32_t DbUpdateGroupCurrents(const int32_t* groupIds, int32_t count, int32_t nodeDeform, int32_t scalar,
                              int32_t marker, int32_t resultVector) {
  // The cached record could be one of the groups changed below and would then be stale. The walk
  // is not touched, so a caller can go on with it.
  resetCaches();
  int32_t remembered = 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t st = DbRunBlockUnguarded(kUpdateTexts, [&](DbChain& c) -> int32_t {
      KdbRef<Group> g;
      c.then([&] { return Group::lookup(g, groupIds[i], Db::m_current); });
      if (!c.ok()) return 0;
      if (nodeDeform >= 0) g.set_crntNodeDeform(nodeDeform);
      if (scalar >= 0) g.set_crntScalar(scalar);
      if (int32_t m = setMarker(g, marker); m != 0) return m;
      if (resultVector >= 0) g.set_crntResultVector(resultVector);
      return 0;
    });
    // For ids 5, 9 and 12 with 9 missing, 5 and 12 are still updated and the call returns
    // 13000008.
    if (st == kMissing) {
      remembered = kMissing;
      continue;
    }
    if (st != 0) return st;
  }
  return remembered;
}

int32_t DbSetGroupsMarker(int32_t count, const int32_t* groupIds, int32_t marker) {
  return DbUpdateGroupCurrents(groupIds, count, -1, -1, marker, -1);
}

int32_t DbAddElemToGroup(const int32_t* entity, int32_t groupId) {
  DbPersistentPtr pointer{};
  if (int32_t st = mDbLookupElementKeyId(entity[1], &pointer); st != 0) return st;
  // Whatever nonzero code the record store gives for the link, the caller sees a duplicate key; a
  // failed lookup above keeps its own code.
  if (mDbAddElementToGroup(pointer, groupId) != 0) return kDbStatusDuplicateKey;
  return 0;
}

int32_t DbAddNodeToGroup(const int32_t* entity, int32_t groupId) {
  DbPersistentPtr pointer{};
  if (int32_t st = mDbLookupNodeKeyId(entity[1], &pointer); st != 0) return st;
  if (mDbAddNodeToGroup(pointer, groupId) != 0) return kDbStatusDuplicateKey;
  return 0;
}

namespace {

// The members' records found by id (all at once where every id is there),
// then their links in one call; a link that is not made answers as the
// call of one member does.
void addMembersToGroup(int32_t count, const int32_t* ids, int32_t groupId, int32_t* status,
                       int32_t (*lookup)(int32_t, DbPersistentPtr*),
                       int32_t (*lookupMany)(int32_t, const int32_t*, DbPersistentPtr*),
                       void (*link)(int32_t, const DbPersistentPtr*, int32_t, int32_t*)) {
  if (count <= 0) return;
  std::vector<DbPersistentPtr> pointers(static_cast<size_t>(count));
  // One lookup for the whole batch is the quick path. A nonzero answer discards its pointers and
  // falls back to single lookups, which tell which ids are missing.
  if (lookupMany(count, ids, pointers.data()) == 0) {
    link(count, pointers.data(), groupId, status);
    for (int32_t i = 0; i < count; ++i)
      if (status[i] != 0) status[i] = kDbStatusDuplicateKey;
    return;
  }
  // Some are not there: the others are linked, in turn.
  std::vector<int32_t> found;
  pointers.clear();
  for (int32_t i = 0; i < count; ++i) {
    DbPersistentPtr pointer{};
    if ((status[i] = lookup(ids[i], &pointer)) == 0) {
      // found keeps the caller's position of each pointer. With ids 10, 20 and 30 and 20 missing,
      // found is {0, 2}, status[1] keeps the lookup's code, and linked[1] goes back to status[2].
      found.push_back(i);
      pointers.push_back(pointer);
    }
  }
  std::vector<int32_t> linked(found.size(), 0);
  link(static_cast<int32_t>(pointers.size()), pointers.data(), groupId, linked.data());
  for (size_t k = 0; k < found.size(); ++k) status[found[k]] = linked[k] != 0 ? kDbStatusDuplicateKey : 0;
}

}  // namespace

void DbAddElemsToGroup(int32_t count, const int32_t* ids, int32_t groupId, int32_t* status) {
  addMembersToGroup(count, ids, groupId, status, mDbLookupElementKeyId, mDbLookupElementKeyIds,
                    mDbAddElementsToGroup);
}

void DbAddNodesToGroup(int32_t count, const int32_t* ids, int32_t groupId, int32_t* status) {
  addMembersToGroup(count, ids, groupId, status, mDbLookupNodeKeyId, mDbLookupNodeKeyIds, mDbAddNodesToGroup);
}

// The group is checked before the MPC, so when both are missing the answer is kDbNoSuchGroup.
// Unlike the node and element calls, this one passes the record store's link result on unchanged.
int32_t DbAddMpcToGroup(int32_t mpcId, int32_t groupId) {
  try {
    KdbRef<Group> g;
    if (Group::lookup(g, groupId, Db::m_current) != KdbResult::Success) return kDbNoSuchGroup;
  } catch (const KdbException&) {
    return kDbNoSuchGroup;
  }
  DbPersistentPtr pointer{};
  if (mDbLookupMpcKeyId(mpcId, &pointer) != 0) return kDbNoSuchMpc;
  return mDbAddMpcToGroup(pointer, groupId);
}
