// Arrays, structs, sets and lists inside rows.
#include <vector>

#include "platform/kdb/database_impl.h"
#include "platform/kdb_fixture.h"

namespace {

using KdbContainersTest = KdbTest;

// A fixed array has its full count as soon as its row is inserted, so elements can be read before
// anything writes them. The test works through coords first, then down the two levels of grid, and
// reads the grid values back through a second pair of handles.
TEST_F(KdbContainersTest, FixedArraysNestAndCheckTheirBounds) {
  Database db;
  create(db);
  InstanceHandle h;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  AggregateHandle coords, grid, row1;
  ASSERT_EQ(coords.bind(h, attr("Item", "coords")), KdbResult::Success);
  EXPECT_EQ(coords.getCount(), 3);
  // Starts at -1 so that the zero read next must come from the call and not from the variable's
  // own start value.
  double x = -1;
  ASSERT_EQ(coords.getReal(2, &x), KdbResult::Success);  // never written: zero
  EXPECT_EQ(x, 0.0);
  ASSERT_EQ(coords.setReal(1, 4.25), KdbResult::Success);
  // DbValue reaches the same element by another route, so it must see what setReal has just
  // stored.
  ASSERT_EQ(DbValue(coords, 1).get(&x), KdbResult::Success);
  EXPECT_EQ(x, 4.25);
  // With a count of 3 the valid indexes are 0 to 2: 3 is the first one past the end, and -1 must
  // not wrap round to the last element.
  EXPECT_EQ(coords.setReal(3, 1.0), KdbResult::IndexOutOfRange);
  EXPECT_EQ(coords.getReal(-1, &x), KdbResult::IndexOutOfRange);

  ASSERT_EQ(grid.bind(h, attr("Item", "grid")), KdbResult::Success);
  EXPECT_EQ(grid.getCount(), 2);
  ASSERT_EQ(grid.getElement(1, &row1), KdbResult::Success);
  EXPECT_EQ(row1.getCount(), 3);
  // -300 needs both bytes and the sign, so a read that took one byte or dropped the sign would
  // give another number.
  ASSERT_EQ(row1.setInt(2, -300), KdbResult::Success);
  // 40000 is above the int16 maximum of 32767; stored anyway it would wrap to -25536, so the value
  // has to be refused.
  EXPECT_EQ(row1.setInt(0, 40000), KdbResult::BadArgument);  // int16
  EXPECT_EQ(grid.setInt(0, 1), KdbResult::WrongType);       // a level, not an element
  EXPECT_EQ(grid.getElement(2, &row1), KdbResult::IndexOutOfRange);
  // Stored little-endian: row 1, column 2 is flat element 5 of 2-byte values.
  AggregateHandle again, r1;
  // Bound again from the row, so the values must come from what the row holds and not from
  // anything grid or row1 keep.
  ASSERT_EQ(again.bind(h, attr("Item", "grid")), KdbResult::Success);
  ASSERT_EQ(again.getElement(1, &r1), KdbResult::Success);
  int64_t v = 0;
  ASSERT_EQ(r1.getInt(2, &v), KdbResult::Success);
  EXPECT_EQ(v, -300);
  // Column 1 is flat element 4, just before the one written; its zero shows that the write stayed
  // inside its own two bytes.
  ASSERT_EQ(r1.getInt(1, &v), KdbResult::Success);
  EXPECT_EQ(v, 0);
}

TEST_F(KdbContainersTest, VariableArraysGrowWithSetSize) {
  Database db;
  create(db);
  InstanceHandle h;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  VarArrayHandle data;
  ASSERT_EQ(data.bind(h, attr("Item", "data")), KdbResult::Success);
  EXPECT_EQ(data.getCount(), 0);
  // Setting an element never grows the array: at count 0 even index 0 is refused, and setSize has
  // to come first.
  EXPECT_EQ(data.setInt(0, 1), KdbResult::IndexOutOfRange);
  ASSERT_EQ(data.setSize(4, 0), KdbResult::Success);
  EXPECT_EQ(data.getCount(), 4);
  ASSERT_EQ(data.setInt(3, 99), KdbResult::Success);
  // The second argument fills only the elements that are added. Growing from 4 to 6 puts 7 at
  // indexes 4 and 5, while the zeros and the 99 at index 3 stay, which gives 0, 0, 0, 99, 7, 7.
  ASSERT_EQ(data.setSize(6, 7), KdbResult::Success);
  std::vector<int64_t> got;
  for (int32_t i = 0; i < data.getCount(); ++i) {
    int64_t v;
    ASSERT_EQ(data.getInt(i, &v), KdbResult::Success);
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<int64_t>{0, 0, 0, 99, 7, 7}));
  ASSERT_EQ(data.setSize(2), KdbResult::Success);
  EXPECT_EQ(data.getCount(), 2);
  EXPECT_EQ(data.setSize(-1), KdbResult::IndexOutOfRange);
}

// Elements of a reference array name rows of one entity. A caller has to expect NullReference both
// from an element never set and from one whose row has since been removed.
TEST_F(KdbContainersTest, ReferenceArraysHoldRows) {
  Database db;
  create(db);
  InstanceHandle h, g, got;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 5);
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  VarArrayHandle links;
  ASSERT_EQ(links.bind(h, attr("Item", "links")), KdbResult::Success);
  ASSERT_EQ(links.setSize(2), KdbResult::Success);
  EXPECT_EQ(links.getRef(0, &got), KdbResult::NullReference);
  // links takes Group rows and h is an Item, so the entity is checked when the reference is set,
  // not later when it is read.
  EXPECT_EQ(links.setRef(0, h), KdbResult::WrongType);
  ASSERT_EQ(links.setRef(1, g), KdbResult::Success);
  ASSERT_EQ(DbValue(links, 1).get(&got), KdbResult::Success);
  // Two handles to one row are separate objects; the page reference is what identifies the row.
  EXPECT_EQ(got.getPageReference(), g.getPageReference());
  // Removing the row needs no call on links: element 1 must then read as null instead of leading
  // to a row that is gone.
  ASSERT_EQ(g.remove(), KdbResult::Success);
  EXPECT_EQ(links.getRef(1, &got), KdbResult::NullReference);
}

// Rows the file's connection has changed since it opened.
int64_t rowWrites(Database& db) { return sqlite3_total_changes64(db.impl().db); }

// Two arrays grow side by side for 1000 rounds, and expectStored then checks the same contents
// before the commit, after a rollback and after reopening. Held, committed and reloaded bytes must
// all agree.
TEST_F(KdbContainersTest, ArraysGrownElementByElementAreWrittenOnceAndReadTheSameBeforeAndAfter) {
  Database db;
  create(db);
  InstanceHandle h, g;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 5);
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  // Kept as a plain value, since expectStored still compares with it after the reopen.
  const auto group = g.getPageReference();
  // Committed before the count is taken, so that nothing left over from the two inserts can fall
  // into the measured span.
  ASSERT_EQ(db.commit(), KdbResult::Success);

  // Two arrays of one row in turn, each grown one element at a time, as a
  // list of assignments grows: no row is rewritten per element.
  constexpr int32_t kCount = 1000;
  const int64_t before = rowWrites(db);
  const KdbRowsMark mark = db.rowsMark();
  for (int32_t i = 0; i < kCount; ++i) {
    // Both handles are bound anew in each round, so the growth has to be remembered for the row
    // and not in a handle.
    VarArrayHandle links, data;
    ASSERT_EQ(links.bind(h, attr("Item", "links")), KdbResult::Success);
    // The array grows by one and setRef then fills the new last element, which is index i because
    // i elements were there before.
    ASSERT_EQ(links.setSize(links.getCount() + 1), KdbResult::Success);
    ASSERT_EQ(links.setRef(i, g), KdbResult::Success);
    ASSERT_EQ(data.bind(h, attr("Item", "data")), KdbResult::Success);
    const int64_t v = 3 * i;
    ASSERT_EQ(data.appendInts(&v, 1), KdbResult::Success);
  }
  // The loop makes 2000 appends, 1000 for each array; one row write per append would exceed this
  // limit by far.
  EXPECT_LE(rowWrites(db) - before, 2);
  // The mark has to move even while the new bytes are only held, or a caller that relies on it
  // would take old rows for current ones.
  EXPECT_NE(db.rowsMark(), mark);
  int64_t size = 0;
  EXPECT_EQ(db.compact(&size), KdbResult::BadArgument) << "work not yet written is uncommitted work";

  // Refused changes leave nothing behind in the held bytes.
  VarArrayHandle data, links;
  ASSERT_EQ(data.bind(h, attr("Item", "data")), KdbResult::Success);
  // 7 fits an element and 2^40 does not. The append is all or nothing, so the 7 must not stay
  // behind either and the count remains 1000.
  const int64_t tooLarge[2] = {7, int64_t(1) << 40};
  EXPECT_EQ(data.appendInts(tooLarge, 2), KdbResult::BadArgument);
  EXPECT_EQ(data.getCount(), kCount);
  EXPECT_EQ(h.isNull(attr("Item", "data")), 0);

  // Looks at the first element, one a third of the way in and the last: for 1000 elements, indexes
  // 0, 333 and 999 with values 0, 999 and 2997. A failed ASSERT in here leaves only the lambda,
  // and the test goes on.
  auto expectStored = [&](InstanceHandle row, int32_t count) {
    VarArrayHandle d, l;
    ASSERT_EQ(d.bind(row, attr("Item", "data")), KdbResult::Success);
    ASSERT_EQ(l.bind(row, attr("Item", "links")), KdbResult::Success);
    ASSERT_EQ(d.getCount(), count);
    ASSERT_EQ(l.getCount(), count);
    for (int32_t i : {0, count / 3, count - 1}) {
      int64_t v = -1;
      InstanceHandle got;
      ASSERT_EQ(d.getInt(i, &v), KdbResult::Success);
      EXPECT_EQ(v, 3 * i);
      ASSERT_EQ(l.getRef(i, &got), KdbResult::Success);
      EXPECT_EQ(got.getPageReference(), group);
    }
  };
  expectStored(h, kCount);
  ASSERT_EQ(db.commit(), KdbResult::Success);

  // A rollback takes back what was appended after the commit.
  ASSERT_EQ(data.appendInts(tooLarge, 1), KdbResult::Success);
  // Only the first value, 7, was passed this time, so the append is accepted and there is one
  // element for the rollback to take back.
  ASSERT_EQ(data.getCount(), kCount + 1);
  ASSERT_EQ(db.rollback(), KdbResult::Success);
  expectStored(h, kCount);

  reopen(db);
  KeyStructure ik(key("Item", "id"));
  ik.setInt(0, 1);
  InstanceHandle again;
  ASSERT_EQ(db.lookup(ik, &again), KdbResult::Success);
  expectStored(again, kCount);
}

TEST_F(KdbContainersTest, AnArrayNotYetWrittenGoesWithItsRow) {
  Database db;
  create(db);
  InstanceHandle h, next;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  VarArrayHandle data;
  ASSERT_EQ(data.bind(h, attr("Item", "data")), KdbResult::Success);
  const int64_t v[3] = {4, 5, 6};
  ASSERT_EQ(data.appendInts(v, 3), KdbResult::Success);
  // The held bytes must go together with the row. If they stayed, a later write could put 4, 5, 6
  // into whichever row takes over the number.
  ASSERT_EQ(h.remove(), KdbResult::Success);
  // The handle is still bound to the removed row: reading the count gives 0, but changing the size
  // reports the missing row.
  EXPECT_EQ(data.getCount(), 0);
  EXPECT_EQ(data.setSize(1), KdbResult::NullReference);
  // The next row may take the removed one's number; it starts empty.
  ASSERT_EQ(insertItem(db, 2, "b", &next), KdbResult::Success);
  VarArrayHandle fresh;
  ASSERT_EQ(fresh.bind(next, attr("Item", "data")), KdbResult::Success);
  EXPECT_EQ(fresh.getCount(), 0);
  // A count of 0 alone cannot tell an empty array from a null one; isNull shows that the new row
  // has had no array written at all.
  EXPECT_EQ(next.isNull(attr("Item", "data")), 1);
  // The commit would write anything still held, so the null check after reopening shows that
  // nothing of the removed row's array reached the file.
  ASSERT_EQ(db.commit(), KdbResult::Success);
  reopen(db);
  KeyStructure ik(key("Item", "id"));
  ik.setInt(0, 2);
  ASSERT_EQ(db.lookup(ik, &next), KdbResult::Success);
  EXPECT_EQ(next.isNull(attr("Item", "data")), 1);
}

TEST_F(KdbContainersTest, StructMembersByName) {
  Database db;
  create(db);
  InstanceHandle h;
  ASSERT_EQ(insertItem(db, 1, "a", &h), KdbResult::Success);
  StructHandle pos;
  ASSERT_EQ(pos.bind(h, attr("Item", "pos")), KdbResult::Success);
  EXPECT_EQ(pos.getCount(), 3);
  // Members are read and written by index, so names are looked up once and the index reused; an
  // unknown name gives -1.
  int32_t y = pos.memberIndex("y"), flag = pos.memberIndex("flag");
  ASSERT_GE(y, 0);
  EXPECT_EQ(pos.memberIndex("z"), -1);
  ASSERT_EQ(pos.setReal(y, -2.5), KdbResult::Success);
  // 255 must come back as 255; read as a signed byte it would turn into -1.
  ASSERT_EQ(pos.setInt(flag, 255), KdbResult::Success);
  double v = 0;
  int64_t f = 0;
  ASSERT_EQ(pos.getReal(y, &v), KdbResult::Success);
  ASSERT_EQ(pos.getInt(flag, &f), KdbResult::Success);
  EXPECT_EQ(v, -2.5);
  EXPECT_EQ(f, 255);
  EXPECT_EQ(pos.getReal(3, &v), KdbResult::IndexOutOfRange);
}

TEST_F(KdbContainersTest, SetsRefuseDuplicatesAndInverseSetsFollowReferences) {
  Database db;
  create(db);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  InstanceHandle g, a, b;
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 1, "a", &a), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 2, "b", &b), KdbResult::Success);
  SetHandle members, owned;
  ASSERT_EQ(members.bind(g, attr("Group", "members")), KdbResult::Success);
  ASSERT_EQ(members.insert(a), KdbResult::Success);
  EXPECT_EQ(members.insert(a), KdbResult::DuplicateKey);
  // b is of the right entity but was never inserted, which gives NoRow, whereas a row of the wrong
  // entity gives WrongType below.
  EXPECT_EQ(members.remove(b), KdbResult::NoRow);
  EXPECT_EQ(members.insert(g), KdbResult::WrongType);
  int32_t n = 0, found = 0;
  ASSERT_EQ(members.getCount(&n), KdbResult::Success);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(members.contains(a, &found), KdbResult::Success);
  EXPECT_EQ(found, 1);

  // owned is never written directly. Its members are the Items whose owner refers to g, so the
  // setRef and setNull calls below are what change it.
  ASSERT_EQ(owned.bind(g, attr("Group", "owned")), KdbResult::Success);
  owned.getCount(&n);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(a.setRef(attr("Item", "owner"), g), KdbResult::Success);
  ASSERT_EQ(b.setRef(attr("Item", "owner"), g), KdbResult::Success);
  owned.getCount(&n);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(a.setNull(attr("Item", "owner")), KdbResult::Success);
  BaseIter it;
  // Started after a's owner was cleared, so the walk gives b alone and then ends.
  ASSERT_EQ(owned.initIterator(&it), KdbResult::Success);
  InstanceHandle m;
  ASSERT_EQ(it.next(&m), KdbResult::Success);
  EXPECT_EQ(m.getPageReference(), b.getPageReference());
  EXPECT_EQ(it.next(&m), KdbResult::EndOfIteration);
  EXPECT_EQ(owned.insert(a), KdbResult::BadArgument);  // kept by the engine only
  // A removed member leaves the set.
  ASSERT_EQ(a.remove(), KdbResult::Success);
  members.getCount(&n);
  EXPECT_EQ(n, 0);
}

// Emptiness without counting, for stored and for inverse sets.
TEST_F(KdbContainersTest, EmptinessFollowsMembersOfStoredAndInverseSets) {
  Database db;
  create(db);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  InstanceHandle g, a;
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 1, "a", &a), KdbResult::Success);
  SetHandle members, owned;
  ASSERT_EQ(members.bind(g, attr("Group", "members")), KdbResult::Success);
  ASSERT_EQ(owned.bind(g, attr("Group", "owned")), KdbResult::Success);
  bool empty = false;
  ASSERT_EQ(members.isEmpty(&empty), KdbResult::Success);
  EXPECT_TRUE(empty);
  ASSERT_EQ(owned.isEmpty(&empty), KdbResult::Success);
  EXPECT_TRUE(empty);

  // The same row enters the two sets by different ways: a stored entry in members, and its own
  // owner reference for owned.
  ASSERT_EQ(members.insert(a), KdbResult::Success);
  ASSERT_EQ(a.setRef(attr("Item", "owner"), g), KdbResult::Success);
  ASSERT_EQ(members.isEmpty(&empty), KdbResult::Success);
  EXPECT_FALSE(empty);
  ASSERT_EQ(owned.isEmpty(&empty), KdbResult::Success);
  EXPECT_FALSE(empty);

  ASSERT_EQ(members.removeAll(), KdbResult::Success);
  ASSERT_EQ(members.isEmpty(&empty), KdbResult::Success);
  EXPECT_TRUE(empty);
  SetHandle unbound;
  // Set back to false so that the check below proves the failing call wrote the output: an unbound
  // set reports NullReference and counts as empty.
  empty = false;
  EXPECT_EQ(unbound.isEmpty(&empty), KdbResult::NullReference);
  EXPECT_TRUE(empty);
}

TEST_F(KdbContainersTest, ListsKeepOrderAndACurrentPosition) {
  Database db;
  create(db);
  InstanceHandle item, t[4], got;
  ASSERT_EQ(insertItem(db, 1, "a", &item), KdbResult::Success);
  for (int i = 0; i < 4; ++i) {
    KeyStructure k(key("Tag", "label"));
    k.setInt(0, i);
    ASSERT_EQ(db.insert(k, &t[i]), KdbResult::Success);
  }
  ListHandle tags;
  ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
  // An empty list ends the walk at once with EndOfIteration, so a first/next loop needs no
  // separate test for emptiness.
  EXPECT_EQ(tags.first(&got), KdbResult::EndOfIteration);
  ASSERT_EQ(tags.append(t[0]), KdbResult::Success);
  ASSERT_EQ(tags.append(t[2]), KdbResult::Success);
  // By label the list goes from 0, 2 to 0, 1, 2 here, then to 3, 0, 1, 2 and, with the last
  // append, to 3, 0, 1, 2, 0.
  ASSERT_EQ(tags.insertAt(1, t[1]), KdbResult::Success);
  ASSERT_EQ(tags.insertAt(0, t[3]), KdbResult::Success);
  ASSERT_EQ(tags.append(t[0]), KdbResult::Success);  // lists may repeat
  EXPECT_EQ(tags.insertAt(9, t[0]), KdbResult::IndexOutOfRange);
  // Walks with the list's own current position and so moves it; a walk must start again with first
  // after calling this.
  auto labels = [&] {
    std::vector<int64_t> out;
    InstanceHandle h;
    for (KdbResult r = tags.first(&h); r == KdbResult::Success; r = tags.next(&h)) {
      int64_t l;
      h.getInt(attr("Tag", "label"), &l);
      out.push_back(l);
    }
    return out;
  };
  EXPECT_EQ(labels(), (std::vector<int64_t>{3, 0, 1, 2, 0}));
  // Removing the current entry lets next give the one after it.
  ASSERT_EQ(tags.first(&got), KdbResult::Success);
  ASSERT_EQ(tags.next(&got), KdbResult::Success);
  // The current entry is index 1, label 0. Its removal leaves 3, 1, 2, 0, and next must give label
  // 1 without skipping to 2.
  ASSERT_EQ(tags.removeCurrent(), KdbResult::Success);
  ASSERT_EQ(tags.next(&got), KdbResult::Success);
  EXPECT_EQ(got.getPageReference(), t[1].getPageReference());
  ASSERT_EQ(tags.replaceAt(0, t[2]), KdbResult::Success);
  // The row with label 0 stood in the list twice. Removal went by position, so its second entry is
  // still there, now at index 3.
  ASSERT_EQ(DbSetValue(tags, 3).get(&got), KdbResult::Success);
  EXPECT_EQ(got.getPageReference(), t[0].getPageReference());
  EXPECT_EQ(labels(), (std::vector<int64_t>{2, 1, 2, 0}));
  // The inverse set of the tag names the lists' owner once.
  SetHandle items;
  // t[2] now stands at indexes 0 and 2 of one list: the inverse set counts the owning Item once,
  // while the reference count below counts both entries.
  ASSERT_EQ(items.bind(t[2], attr("Tag", "items")), KdbResult::Success);
  int32_t n = 0;
  items.getCount(&n);
  EXPECT_EQ(n, 1);
  int32_t refs = 0;
  t[2].getReferenceCount(&refs);
  EXPECT_EQ(refs, 2);
  ASSERT_EQ(tags.removeAll(), KdbResult::Success);
  tags.getCount(&n);
  EXPECT_EQ(n, 0);
}

TEST_F(KdbContainersTest, RemovingEntriesDuringAWalkOfAList) {
  Database db;
  create(db);
  InstanceHandle item;
  ASSERT_EQ(insertItem(db, 1, "a", &item), KdbResult::Success);
  ListHandle tags;
  ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
  for (int32_t i = 0; i < 7; ++i) {
    KeyStructure k(key("Tag", "label"));
    k.setInt(0, i);
    InstanceHandle t;
    ASSERT_EQ(db.insert(k, &t), KdbResult::Success);
    ASSERT_EQ(tags.append(t), KdbResult::Success);
  }
  EXPECT_EQ(tags.removeCurrent(), KdbResult::IndexOutOfRange);  // no walk yet
  InstanceHandle h;
  KdbResult r;
  for (r = tags.first(&h); r == KdbResult::Success; r = tags.next(&h)) {
    int64_t l;
    h.getInt(attr("Tag", "label"), &l);
    // Removes 0, 1, 3 and 5, which covers the first entry, two neighbours in a row and entries
    // with a kept one on either side.
    if (l % 2 == 1 || l == 0) {
      ASSERT_EQ(tags.removeCurrent(), KdbResult::Success) << l;
    }
  }
  // Shows that the loop stopped at the end of the list and not on an error; past the end there is
  // no current entry to remove.
  EXPECT_EQ(r, KdbResult::EndOfIteration);
  EXPECT_EQ(tags.removeCurrent(), KdbResult::IndexOutOfRange);
  std::vector<int64_t> left;
  for (int32_t i = 0; tags.getAt(i, &h) == KdbResult::Success; ++i) {
    int64_t l;
    h.getInt(attr("Tag", "label"), &l);
    left.push_back(l);
  }
  EXPECT_EQ(left, (std::vector<int64_t>{2, 4, 6}));
  // From the last entry to the first.
  int32_t n = 0;
  tags.getCount(&n);
  // Going down keeps the remaining indexes valid, as each removal shifts only the entries after
  // it.
  for (int32_t i = n - 1; i >= 0; --i) ASSERT_EQ(tags.removeAt(i), KdbResult::Success);
  tags.getCount(&n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tags.removeAt(0), KdbResult::IndexOutOfRange);
}

TEST_F(KdbContainersTest, DerivedRowsStandWhereTheirBaseIsAsked) {
  Database db;
  create(db);
  KeyStructure k(key("SpecialItem", "id"));
  k.setInt(0, 1);
  InstanceHandle special, g, got;
  ASSERT_EQ(db.insert(k, &special), KdbResult::Success);
  // 2^40 does not fit in 32 bits, so reading it back later also shows that extra keeps its full
  // width.
  ASSERT_EQ(special.setInt(attr("SpecialItem", "extra"), int64_t(1) << 40), KdbResult::Success);
  // An attribute of the base works on the derived row.
  ASSERT_EQ(special.setText(attr("Item", "name"), "s"), KdbResult::Success);
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  SetHandle members;
  ASSERT_EQ(members.bind(g, attr("Group", "members")), KdbResult::Success);
  ASSERT_EQ(members.insert(special), KdbResult::Success);
  BaseIter it;
  ASSERT_EQ(members.initIterator(&it), KdbResult::Success);
  ASSERT_EQ(it.next(&got), KdbResult::Success);
  // The set is declared for Items, yet the handle must carry the row's real entity, or the derived
  // attribute extra could not be read through it.
  EXPECT_EQ(got.entity(), &entity("SpecialItem"));
  int64_t extra = 0;
  ASSERT_EQ(got.getInt(attr("SpecialItem", "extra"), &extra), KdbResult::Success);
  EXPECT_EQ(extra, int64_t(1) << 40);
  // An inverse set counts derived rows too.
  InstanceHandle plain;
  ASSERT_EQ(insertItem(db, 2, "p", &plain), KdbResult::Success);
  ASSERT_EQ(plain.setRef(attr("Item", "owner"), g), KdbResult::Success);
  ASSERT_EQ(special.setRef(attr("Item", "owner"), g), KdbResult::Success);
  SetHandle owned;
  ASSERT_EQ(owned.bind(g, attr("Group", "owned")), KdbResult::Success);
  int32_t n = 0;
  ASSERT_EQ(owned.getCount(&n), KdbResult::Success);
  EXPECT_EQ(n, 2);
  // The iterator is started again on another set; its count must include the derived row just as
  // getCount does.
  ASSERT_EQ(owned.initIterator(&it), KdbResult::Success);
  EXPECT_EQ(it.getCount(), 2);
}

}  // namespace
