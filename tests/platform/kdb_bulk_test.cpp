// Bulk inserts of rows and of set and list members: the same rows, numbers
// and order as one insert at a time, and a stop at the first row at fault.
#include <vector>

#include "kdb_fixture.h"

namespace {

class KdbBulkTest : public KdbTest {
 protected:
  void SetUp() override {
    KdbTest::SetUp();
    create(db_);
  }
  void TearDown() override {
    if (db_.isOpen()) KdbSession::close(&db_);
    KdbTest::TearDown();
  }
  InstanceHandle pair(int64_t a, int64_t b) {
    KeyStructure k(key("Pair", "ab"));
    k.setInt(0, a);
    k.setInt(1, b);
    InstanceHandle h;
    db_.lookup(k, &h);
    return h;
  }
  int32_t count(const char* e) {
    int32_t n = 0;
    db_.getCount(entity(e), &n);
    return n;
  }
  std::vector<int64_t> pairCells(int32_t n, int64_t base) {
    std::vector<int64_t> cells;
    for (int32_t i = 0; i < n; ++i) {
      cells.push_back(base + i);
      cells.push_back(-i);
    }
    return cells;
  }
  Database db_;
};

TEST_F(KdbBulkTest, RowsAreNumberedAsSingleInsertsNumberThem) {
  KeyStructure first(key("Pair", "ab"));
  first.setInt(0, 1000);
  first.setInt(1, 0);
  InstanceHandle single;
  ASSERT_EQ(db_.insert(first, &single), KdbResult::Success);
  // More than one batch and a remainder.
  const int32_t n = 150;
  std::vector<int64_t> cells = pairCells(n, 1);
  std::vector<int64_t> rowids(n);
  int32_t done = -1;
  ASSERT_EQ(db_.insertMany(key("Pair", "ab"), n, cells.data(), rowids.data(), &done), KdbResult::Success);
  EXPECT_EQ(done, n);
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(rowids[i], single.rowid() + 1 + i);
    InstanceHandle h = pair(1 + i, -i);
    ASSERT_FALSE(h.isNull()) << i;
    EXPECT_EQ(h.rowid(), rowids[i]);
  }
  KeyStructure next(key("Pair", "ab"));
  next.setInt(0, 2000);
  next.setInt(1, 0);
  InstanceHandle after;
  ASSERT_EQ(db_.insert(next, &after), KdbResult::Success);
  EXPECT_EQ(after.rowid(), rowids.back() + 1);
  // Rows survive a commit and a new open.
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  reopen(db_);
  EXPECT_EQ(count("Pair"), n + 2);
  EXPECT_EQ(pair(150, -149).rowid(), rowids.back());
}

TEST_F(KdbBulkTest, AnInsertStopsAtTheFirstRowAtFault) {
  KeyStructure taken(key("Pair", "ab"));
  taken.setInt(0, 71);
  taken.setInt(1, -70);
  ASSERT_EQ(db_.insert(taken, nullptr), KdbResult::Success);
  struct Case {
    const char* what;
    std::vector<int64_t> cells;
    KdbResult result;
    int32_t done;
  };
  std::vector<int64_t> repeated = pairCells(10, 5000);
  repeated[6] = repeated[2];  // row 3 repeats row 1
  repeated[7] = repeated[3];
  std::vector<int64_t> tooLarge = pairCells(10, 6000);
  tooLarge[9] = int64_t{1} << 40;  // row 4's b does not fit an Int32
  const Case cases[] = {
      {"a key taken before, in the second batch", pairCells(100, 1), KdbResult::DuplicateKey, 70},
      {"a key taken earlier in the same call", repeated, KdbResult::DuplicateKey, 3},
      {"a value the field cannot hold", tooLarge, KdbResult::BadArgument, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t before = count("Pair");
    const int32_t n = static_cast<int32_t>(c.cells.size() / 2);
    int32_t done = -1;
    EXPECT_EQ(db_.insertMany(key("Pair", "ab"), n, c.cells.data(), nullptr, &done), c.result);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(count("Pair"), before + c.done);
    EXPECT_FALSE(pair(c.cells[2 * (c.done - 1)], c.cells[2 * (c.done - 1) + 1]).isNull());
    if (c.done + 1 < n) {
      EXPECT_TRUE(pair(c.cells[2 * (c.done + 1)], c.cells[2 * (c.done + 1) + 1]).isNull());
    }
  }
}

TEST_F(KdbBulkTest, KeysThatAreNotIntegersAndInjectedFaultsInsertNothing) {
  int64_t cells[] = {1, 2};
  int32_t done = -1;
  EXPECT_EQ(db_.insertMany(key("Item", "name"), 2, cells, nullptr, &done), KdbResult::WrongType);
  EXPECT_EQ(done, 0);
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(db_.insertMany(key("Pair", "ab"), 1, cells, nullptr, &done), KdbResult::EngineError);
  EXPECT_EQ(count("Item"), 0);
  EXPECT_EQ(count("Pair"), 0);
}

TEST_F(KdbBulkTest, ListMembersFollowTheLastInOrder) {
  InstanceHandle item;
  ASSERT_EQ(insertItem(db_, 1, "a", &item), KdbResult::Success);
  const int32_t n = 100;
  std::vector<int64_t> labels(n), rows(n);
  for (int32_t i = 0; i < n; ++i) labels[i] = i;
  int32_t done = -1;
  ASSERT_EQ(db_.insertMany(key("Tag", "label"), n, labels.data(), rows.data(), &done), KdbResult::Success);
  ListHandle tags;
  ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
  InstanceHandle t0;
  ASSERT_EQ(db_.lookupByAutoId(entity("Tag"), rows[0], &t0), KdbResult::Success);
  ASSERT_EQ(tags.append(t0), KdbResult::Success);
  ASSERT_EQ(tags.insertMany(entity("Tag"), n - 1, rows.data() + 1, &done), KdbResult::Success);
  EXPECT_EQ(done, n - 1);
  ASSERT_EQ(tags.append(t0), KdbResult::Success);  // lists may repeat
  std::vector<int64_t> got;
  InstanceHandle h;
  for (KdbResult r = tags.first(&h); r == KdbResult::Success; r = tags.next(&h)) {
    int64_t label = -1;
    h.getInt(attr("Tag", "label"), &label);
    got.push_back(label);
  }
  std::vector<int64_t> expected = labels;
  expected.push_back(0);
  EXPECT_EQ(got, expected);
  // The inverse set of a tag names the list's owner.
  InstanceHandle t50;
  ASSERT_EQ(db_.lookupByAutoId(entity("Tag"), rows[50], &t50), KdbResult::Success);
  SetHandle items;
  ASSERT_EQ(items.bind(t50, attr("Tag", "items")), KdbResult::Success);
  int32_t holders = 0;
  items.getCount(&holders);
  EXPECT_EQ(holders, 1);
}

TEST_F(KdbBulkTest, SetMembersStopAtOneAlreadyThereAndWrongMembersAreRefused) {
  KeyStructure g(key("Group", "id"));
  g.setInt(0, 1);
  InstanceHandle group;
  ASSERT_EQ(db_.insert(g, &group), KdbResult::Success);
  std::vector<int64_t> rows;
  for (int32_t id = 1; id <= 80; ++id) {
    InstanceHandle item;
    ASSERT_EQ(insertItem(db_, id, nullptr, &item), KdbResult::Success);
    rows.push_back(item.rowid());
  }
  SetHandle members;
  ASSERT_EQ(members.bind(group, attr("Group", "members")), KdbResult::Success);
  InstanceHandle held;
  ASSERT_EQ(db_.lookupByAutoId(entity("Item"), rows[70], &held), KdbResult::Success);
  ASSERT_EQ(members.insert(held), KdbResult::Success);
  int32_t done = -1;
  EXPECT_EQ(members.insertMany(entity("Item"), 80, rows.data(), &done), KdbResult::DuplicateKey);
  EXPECT_EQ(done, 70);
  int32_t n = 0;
  members.getCount(&n);
  EXPECT_EQ(n, 71);

  std::vector<int64_t> withNull = {rows[75], 0, rows[76]};
  EXPECT_EQ(members.insertMany(entity("Item"), 3, withNull.data(), &done), KdbResult::NullReference);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(members.insertMany(entity("Tag"), 1, rows.data(), &done), KdbResult::WrongType);
  SetHandle owned;  // kept by the engine from the items' owner
  ASSERT_EQ(owned.bind(group, attr("Group", "owned")), KdbResult::Success);
  EXPECT_EQ(owned.insertMany(entity("Item"), 1, rows.data(), &done), KdbResult::BadArgument);
  members.getCount(&n);
  EXPECT_EQ(n, 72);
}

}  // namespace
