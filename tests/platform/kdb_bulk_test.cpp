// Bulk inserts of rows and of set and list members: the same rows, numbers
// and order as one insert at a time, and a stop at the first row at fault.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "kdb_fixture.h"

namespace {

// Every test works through one Database, db_, created fresh in SetUp, and handles, keys and counts
// all go through it. The pattern is to insert one row alone, run the bulk call, then compare row
// numbers, counts and lookups with what single inserts would give. Bulk keys travel as a flat
// array of int64 cells, row after row, and an out parameter tells how many rows went in before a
// stop. The cases take 64 rows as one batch, so counts such as 150 cover two full batches and 22
// rows left over.
class KdbBulkTest : public KdbTest {
 protected:
  void SetUp() override {
    KdbTest::SetUp();
    create(db_);
  }
  void TearDown() override {
    // A test may have closed db_ itself to read the file directly, so it is closed here just when
    // still open, and before the base class tears down.
    if (db_.isOpen()) KdbSession::close(&db_);
    KdbTest::TearDown();
  }
  // The result of the lookup is dropped: a key with no row leaves the handle null, and callers
  // test isNull to tell.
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
  // Group 1 and items 1 to n, whose row numbers it gives.
  std::vector<int64_t> groupAndItems(int32_t n, InstanceHandle* group) {
    // The rows come back in id order, so rows[k] is the row number of item k + 1.
    KeyStructure g(key("Group", "id"));
    g.setInt(0, 1);
    EXPECT_EQ(db_.insert(g, group), KdbResult::Success);
    std::vector<int64_t> rows;
    for (int32_t id = 1; id <= n; ++id) {
      InstanceHandle item;
      EXPECT_EQ(insertItem(db_, id, nullptr, &item), KdbResult::Success);
      rows.push_back(item.rowid());
    }
    return rows;
  }
  // Two cells a row, a before b: row i is (base + i, -i). pairCells(3, 1) gives 1, 0, 2, -1, 3,
  // -2, so with base 1 the row whose a is x has b = 1 - x.
  std::vector<int64_t> pairCells(int32_t n, int64_t base) {
    std::vector<int64_t> cells;
    for (int32_t i = 0; i < n; ++i) {
      cells.push_back(base + i);
      cells.push_back(-i);
    }
    return cells;
  }
  // Item 1 with its list of tags bound, n tags labelled step * i (their
  // rows in *rows), the first of them appended.
  void itemWithTags(int32_t n, int64_t step, ListHandle* tags, std::vector<int64_t>* rows, InstanceHandle* item) {
    // An ASSERT leaves just this helper, not the test that called it, which is why callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(insertItem(db_, 1, "a", item), KdbResult::Success);
    std::vector<int64_t> labels(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) labels[size_t(i)] = step * i;
    rows->assign(size_t(n), 0);
    int32_t done = -1;
    ASSERT_EQ(db_.insertMany(key("Tag", "label"), n, labels.data(), rows->data(), &done), KdbResult::Success);
    ASSERT_EQ(tags->bind(*item, attr("Item", "tags")), KdbResult::Success);
    InstanceHandle t0;
    ASSERT_EQ(db_.lookupByAutoId(entity("Tag"), (*rows)[0], &t0), KdbResult::Success);
    // With one member already in place, a later bulk insert has to continue from the list's last
    // place rather than start an empty list.
    ASSERT_EQ(tags->append(t0), KdbResult::Success);
  }
  Database db_;
};

TEST_F(KdbBulkTest, RowsAreNumberedAsSingleInsertsNumberThem) {
  KeyStructure first(key("Pair", "ab"));
  first.setInt(0, 1000);
  first.setInt(1, 0);
  InstanceHandle single;
  // This row fixes the number from which the bulk rows must count on.
  ASSERT_EQ(db_.insert(first, &single), KdbResult::Success);
  // More than one batch and a remainder.
  const int32_t n = 150;
  std::vector<int64_t> cells = pairCells(n, 1);
  std::vector<int64_t> rowids(n);
  // Starting at -1 shows up a call that returns without setting the count, since neither 0 nor n
  // could be mistaken for it.
  int32_t done = -1;
  ASSERT_EQ(db_.insertMany(key("Pair", "ab"), n, cells.data(), rowids.data(), &done), KdbResult::Success);
  EXPECT_EQ(done, n);
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(rowids[i], single.rowid() + 1 + i);
    // Looking the row up by its key as well proves that rowids[i] belongs to row i and is not
    // merely the right number in the array.
    InstanceHandle h = pair(1 + i, -i);
    ASSERT_FALSE(h.isNull()) << i;
    EXPECT_EQ(h.rowid(), rowids[i]);
  }
  KeyStructure next(key("Pair", "ab"));
  next.setInt(0, 2000);
  next.setInt(1, 0);
  InstanceHandle after;
  ASSERT_EQ(db_.insert(next, &after), KdbResult::Success);
  // A single insert after the bulk one must see its last number, with no gap and no reuse.
  EXPECT_EQ(after.rowid(), rowids.back() + 1);
  // Rows survive a commit and a new open.
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  reopen(db_);
  EXPECT_EQ(count("Pair"), n + 2);
  // The last bulk row is i = 149, so its key is a = 1 + 149 = 150 and b = -149.
  EXPECT_EQ(pair(150, -149).rowid(), rowids.back());
}

TEST_F(KdbBulkTest, RowsAfterTheLargestWasRemovedAreNumberedAsSingleInsertsNumberThem) {
  std::vector<int64_t> rowids(100);
  int32_t done = 0;
  std::vector<int64_t> cells = pairCells(100, 1);
  ASSERT_EQ(db_.insertMany(key("Pair", "ab"), 100, cells.data(), rowids.data(), &done), KdbResult::Success);
  // The largest rows go, then one in the middle: numbers follow the
  // largest left, gaps stay.
  for (int64_t a : {100, 99, 98, 50}) {
    // Row a was made with b = 1 - a: a = 100 is (100, -99), stored as rowids[99].
    InstanceHandle h = pair(a, 1 - a);
    ASSERT_FALSE(h.isNull());
    ASSERT_EQ(h.remove(), KdbResult::Success);
  }
  KeyStructure one(key("Pair", "ab"));
  one.setInt(0, 5000);
  one.setInt(1, 0);
  InstanceHandle single;
  ASSERT_EQ(db_.insert(one, &single), KdbResult::Success);
  // With 100, 99 and 98 gone the largest row left is a = 97, which is rowids[96]. The single
  // insert takes the number after it, and the gap left by a = 50 is not filled.
  EXPECT_EQ(single.rowid(), rowids[96] + 1);
  cells = pairCells(70, 1000);
  // The first 70 entries of rowids are overwritten here, so from now on the expected numbers count
  // from the single row's handle.
  ASSERT_EQ(db_.insertMany(key("Pair", "ab"), 70, cells.data(), rowids.data(), &done), KdbResult::Success);
  for (int32_t i = 0; i < 70; ++i) {
    ASSERT_EQ(rowids[i], single.rowid() + 1 + i);
    EXPECT_EQ(pair(1000 + i, -i).rowid(), rowids[i]);
  }
  EXPECT_EQ(count("Pair"), 100 - 4 + 1 + 70);
}

TEST_F(KdbBulkTest, KeyCellsOfEveryWidthAndRealFieldsAreStoredAsSingleInsertsStoreThem) {
  // small (int8), flag (uint8), level (float), depth (double).
  const std::vector<std::vector<int64_t>> rows = {
      {0, 0, 0, 0},
      {-128, 255, 16777217, int64_t{1} << 53},  // level rounds to a float
      {127, 1, -16777219, -(int64_t{1} << 60)},
      {-1, 128, 3, 9007199254740993},  // depth rounds to a double
  };
  // insertMany wants the rows end to end, four cells each, in the order of the key's fields.
  std::vector<int64_t> cells;
  for (const auto& row : rows) cells.insert(cells.end(), row.begin(), row.end());
  const KdbKey& all = key("Sample", "all");
  for (const auto& row : rows) {
    KeyStructure k(all);
    // setInt does the same narrowing that the bulk call must do: 16777217 is 2^24 + 1, which a
    // float stores as 16777216, and 9007199254740993 is 2^53 + 1, which a double stores as
    // 9007199254740992.
    for (int32_t f = 0; f < 4; ++f) ASSERT_EQ(k.setInt(f, row[size_t(f)]), KdbResult::Success);
    ASSERT_EQ(db_.insert(k, nullptr), KdbResult::Success);
  }
  int32_t done = 0;
  ASSERT_EQ(db_.insertMany(all, static_cast<int32_t>(rows.size()), cells.data(), nullptr, &done), KdbResult::Success);
  EXPECT_EQ(done, static_cast<int32_t>(rows.size()));
  // Each key finds the single insert's row and the bulk one's: the same
  // stored values.
  for (const auto& row : rows) {
    KeyStructure k(all);
    for (int32_t f = 0; f < 4; ++f) k.setInt(f, row[size_t(f)]);
    BaseIter it;
    ASSERT_EQ(db_.partialLookup(k, 4, &it), KdbResult::Success);
    // The key accepts equal rows, so a match on all four fields finds the single row and its bulk
    // twin. Had the two paths rounded or narrowed differently, one of them would be missing from
    // the count.
    EXPECT_EQ(it.getCount(), 2) << row[0];
  }
  EXPECT_EQ(count("Sample"), 2 * static_cast<int32_t>(rows.size()));
}

// Fields whose cell is the same in every row (of every kind, alone or
// together) are stored as in the rows whose cells differ.
TEST_F(KdbBulkTest, CellsTheSameInEveryRowAreStoredAsTheyAreGiven) {
  const KdbKey& all = key("Sample", "all");  // int8, uint8, float, double
  const int32_t n = 150;                     // two batches and single rows
  // Bit f of the mask makes field f constant: 6 is binary 0110, so fields 1 and 2 stay the same
  // while 0 and 3 vary. Mask 0 varies all four and 15 none.
  for (int mask : {0, 1, 2, 4, 8, 6, 14, 15}) {
    SCOPED_TRACE(mask);  // the fields the same in every row
    std::vector<int64_t> cells;
    // A constant field holds 100 + f. The others hold (i % 90) * (f + 1) + mask, which stays
    // within the narrow fields: at most 89 + 14 = 103 for the int8 and 178 + 8 = 186 for the
    // uint8. Rows 90 to 149 repeat rows 0 to 59.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t f = 0; f < 4; ++f) cells.push_back(mask >> f & 1 ? 100 + f : (i % 90) * (f + 1) + mask);
    const int32_t before = count("Sample");
    int32_t done = -1;
    ASSERT_EQ(db_.insertMany(all, n, cells.data(), nullptr, &done), KdbResult::Success);
    ASSERT_EQ(done, n);
    EXPECT_EQ(count("Sample"), before + n);
    for (int32_t i = 0; i < n; ++i) {
      KeyStructure k(all);
      for (int32_t f = 0; f < 4; ++f) k.setInt(f, cells[size_t(i) * 4 + f]);
      BaseIter it;
      ASSERT_EQ(db_.partialLookup(k, 4, &it), KdbResult::Success);
      // The expected count is worked out from the cells themselves, because rows repeat: with mask
      // 0, row 5 equals row 95 and is found twice, row 70 once. With mask 15 all 150 rows are
      // equal.
      int32_t want = 0;
      for (int32_t j = 0; j < n; ++j)
        want += std::equal(cells.begin() + j * 4, cells.begin() + j * 4 + 4, cells.begin() + i * 4);
      ASSERT_EQ(it.getCount(), want) << i;
    }
    // Each mask must start without the rows of the one before, as their keys can meet: row 86 of
    // mask 14 is (100, 101, 102, 103), the very row that mask 15 stores 150 times, and would make
    // its count 151.
    ASSERT_EQ(db_.rollback(), KdbResult::Success);
  }
}

// The rows of a table as stored: each column's value and whether SQLite
// holds it as an integer.
std::vector<int64_t> storedInts(const std::string& file, const char* sql, bool* allIntegers) {
  std::vector<int64_t> got;
  *allIntegers = true;
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  // Reading through SQLite itself shows the stored type, which a read through the database's own
  // handles would not tell. Read only, so the check cannot change the file.
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // Values are gathered row by row, columns side by side, the same layout as the cells given to
  // insertMany. The type is asked before the value is read, since SQLite leaves the type undefined
  // after a conversion.
  while (sqlite3_step(st) == SQLITE_ROW)
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      *allIntegers = *allIntegers && sqlite3_column_type(st, c) == SQLITE_INTEGER;
      got.push_back(sqlite3_column_int64(st, c));
    }
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one
  // open.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return got;
}

// Key cells that count up by one a row (consecutive ids), wholly or for a
// while, are stored as the integers given, batch by batch.
TEST_F(KdbBulkTest, CellsCountingUpAreStoredAsTheyAreGiven) {
  struct Case {
    const char* what;
    // Each function gives the cell of row i. Where a repeats or stands still, b must tell the rows
    // apart, as the key of Pair refuses duplicates.
    std::function<int64_t(int32_t)> a, b;
  };
  // The second case ends exactly here: at i = 149 its a is top - 149 + 149, the largest Int32, so
  // counting up must not step past it.
  const int64_t top = INT32_MAX;
  const Case cases[] = {
      {"a counts up, b the same", [](int32_t i) { return 1 + i; }, [](int32_t) { return 0; }},
      {"both count up to the top", [&](int32_t i) { return top - 149 + i; }, [](int32_t i) { return i - 75; }},
      {"a counts down", [](int32_t i) { return 500 - i; }, [](int32_t i) { return i; }},
      {"a by twos", [](int32_t i) { return 2 * i; }, [](int32_t i) { return i; }},
      {"a skips at the second batch", [](int32_t i) { return i < 64 ? i : i + 1; }, [](int32_t i) { return i; }},
      {"a skips inside a batch", [](int32_t i) { return i < 100 ? i : i + 1; }, [](int32_t) { return 7; }},
      {"a skips at the last row", [](int32_t i) { return i < 149 ? i : i + 5; }, [](int32_t) { return 7; }},
      {"a stands still at the second row", [](int32_t i) { return i ? i - 1 : 0; }, [](int32_t i) { return i; }},
  };
  // Every case below has a file of its own, so the database opened by SetUp is not used.
  KdbSession::close(&db_);
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "count" + std::to_string(file++) + ".db";
    create(db_, name);
    const int32_t n = 150;  // two batches and single rows
    std::vector<int64_t> cells;
    for (int32_t i = 0; i < n; ++i) {
      cells.push_back(c.a(i));
      cells.push_back(c.b(i));
    }
    int32_t done = -1;
    ASSERT_EQ(db_.insertMany(key("Pair", "ab"), n, cells.data(), nullptr, &done), KdbResult::Success);
    ASSERT_EQ(done, n);
    // The rows are read next over a separate connection, which sees them just once they are
    // committed.
    ASSERT_EQ(db_.commit(), KdbResult::Success);
    KdbSession::close(&db_);
    bool integers = false;
    // Row numbers rise in the order of insertion, so sorting by them makes the columns read line
    // up with cells one for one.
    EXPECT_EQ(storedInts(path(name), "SELECT a_a, a_b FROM e_Pair ORDER BY kdb_rowid", &integers), cells);
    EXPECT_TRUE(integers);
  }
  create(db_, "list.db");
  // A list's places count up after the last, in both batches and singles.
  const int32_t n = 150;
  ListHandle tags;
  std::vector<int64_t> rows;
  InstanceHandle item;
  ASSERT_NO_FATAL_FAILURE(itemWithTags(n, 3, &tags, &rows, &item));
  int32_t done = -1;
  // All n rows are inserted, the first of them for the second time, so the list ends with n + 1 =
  // 151 members.
  ASSERT_EQ(tags.insertMany(entity("Tag"), n, rows.data(), &done), KdbResult::Success);
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  KdbSession::close(&db_);
  bool integers = false;
  const std::vector<int64_t> seqs =
      storedInts(path("list.db"), "SELECT seq FROM s_Item_tags ORDER BY seq", &integers);
  std::vector<int64_t> expected(n + 1);
  // The single append took place 1 and the bulk members 2 to 151, with no break where one batch
  // ends and the next begins.
  for (int32_t i = 0; i <= n; ++i) expected[size_t(i)] = 1 + i;
  EXPECT_EQ(seqs, expected);
  EXPECT_TRUE(integers);
}

// Each cell is refused or taken as setting it into the key takes it: the
// limits of every integer width and a real field's far values.
TEST_F(KdbBulkTest, KeyCellsAreRefusedWhereTheKeyRefusesThem) {
  const KdbKey& all = key("Sample", "all");  // int8, uint8, float, double
  struct Case {
    int32_t field;
    int64_t value;
  };
  const Case cases[] = {{0, -129}, {0, -128}, {0, 127}, {0, 128}, {1, -1}, {1, 0}, {1, 255}, {1, 256},
                        {2, INT64_MIN}, {2, INT64_MAX}, {3, INT64_MIN}, {3, INT64_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.value);
    KeyStructure k(all);
    // The expected result is whatever the key itself answers for this value, so the bulk call is
    // held to the same limits without a second list of them here.
    const KdbResult single = k.setInt(c.field, c.value);
    std::vector<int64_t> cells = {1, 1, 1, 1, 2, 2, 2, 2};
    // Cells 4 to 7 are the second row, so field 1 is cell 5. The first row is good in every case.
    cells[size_t(4 + c.field)] = c.value;
    const int32_t before = count("Sample");
    int32_t done = -1;
    EXPECT_EQ(db_.insertMany(all, 2, cells.data(), nullptr, &done), single);
    // A refusal of the second row still leaves the first one stored, so one row is counted and not
    // none.
    EXPECT_EQ(done, single == KdbResult::Success ? 2 : 1);
    EXPECT_EQ(count("Sample"), before + done);
  }
  // Int32 fields of another key.
  for (int64_t b : {int64_t{INT32_MIN} - 1, int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{INT32_MAX} + 1}) {
    KeyStructure k(key("Pair", "ab"));
    int64_t cells[] = {7, b};
    int32_t done = -1;
    // The two values inside the limits make the keys (7, INT32_MIN) and (7, INT32_MAX), which
    // differ, so a duplicate cannot hide the answer about the range.
    EXPECT_EQ(db_.insertMany(key("Pair", "ab"), 1, cells, nullptr, &done), k.setInt(1, b)) << b;
  }
}

TEST_F(KdbBulkTest, AnInsertStopsAtTheFirstRowAtFault) {
  KeyStructure taken(key("Pair", "ab"));
  // This is row 70 of pairCells(100, 1): a = 1 + 70 and b = -70. It lies past row 63, hence in the
  // second batch.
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
  // Row r has its cells at 2 * r and 2 * r + 1, so 6 and 7 are row 3, and 2 and 3 are row 1. Rows
  // 0 to 2 go in and row 3 stops the call.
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
    // The last row before the stop must be there.
    EXPECT_FALSE(pair(c.cells[2 * (c.done - 1)], c.cells[2 * (c.done - 1) + 1]).isNull());
    // The row after the one at fault must not be. The faulty row itself is passed over, because
    // for a duplicate its key is in the table already.
    if (c.done + 1 < n) {
      EXPECT_TRUE(pair(c.cells[2 * (c.done + 1)], c.cells[2 * (c.done + 1) + 1]).isNull());
    }
  }
}

// A row refused inside a full batch: the rows before it stay with the
// numbers single inserts give them, and nothing after it is written.
TEST_F(KdbBulkTest, ARowRefusedInsideABatchKeepsTheRowsBeforeItAsSingleInsertsDo) {
  ASSERT_EQ(db_.commit(), KdbResult::Success);
  KdbSession::close(&db_);
  // a = 900000 + k: refused by a trigger that undoes its statement (k = 1)
  // or keeps what it wrote (k = 2).
  sqlExec(path("model.db"),
          "CREATE TRIGGER undo BEFORE INSERT ON e_Pair WHEN new.a_a = 900001 BEGIN SELECT RAISE(ABORT, 'no'); END;"
          "CREATE TRIGGER stop BEFORE INSERT ON e_Pair WHEN new.a_a = 900002 BEGIN SELECT RAISE(FAIL, 'no'); END");
  // RAISE(ABORT) takes back all that its statement has written, while RAISE(FAIL) leaves the rows
  // written before it. With many rows in one statement the two leave different things behind, yet
  // the call must end with the same rows kept in both cases.
  reopen(db_);
  struct Case {
    const char* what;
    // refused counts from 0, so it is also the number of rows that must be kept: 63 is the last
    // row of the first batch and 64 the first of the second.
    int32_t rows, refused;
    int64_t mark;  // the refused row's a: 0 repeats a key stored before
    KdbResult result;
    bool sameB = false;  // every row's b the same
  };
  const Case cases[] = {
      {"the first row of the first batch", 130, 0, 0, KdbResult::DuplicateKey},
      {"inside the first batch", 130, 37, 0, KdbResult::DuplicateKey},
      {"the last row of a batch", 130, 63, 0, KdbResult::DuplicateKey},
      {"the first row of the second batch", 130, 64, 0, KdbResult::DuplicateKey},
      {"inside the second batch", 200, 100, 0, KdbResult::DuplicateKey},
      {"a trigger that undoes its statement", 130, 40, 900001, KdbResult::DuplicateKey},
      {"a trigger that keeps what it wrote", 130, 40, 900002, KdbResult::DuplicateKey},
      {"inside a batch whose rows share b", 130, 70, 0, KdbResult::DuplicateKey, true},
  };
  // The base moves by 1000 a case, more than the 200 rows of the largest one, so the keys of one
  // case do not meet those of another.
  int64_t base = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int64_t> cells = pairCells(c.rows, base);
    if (c.sameB)
      for (int32_t i = 0; i < c.rows; ++i) cells[2 * i + 1] = 7;
    if (c.mark == 0) {
      // The key is planted before the probe below, so that the probe is the newest row when the
      // bulk insert begins.
      KeyStructure taken(key("Pair", "ab"));
      taken.setInt(0, cells[2 * c.refused]);
      taken.setInt(1, cells[2 * c.refused + 1]);
      ASSERT_EQ(db_.insert(taken, nullptr), KdbResult::Success);
    } else {
      cells[2 * c.refused] = c.mark;
    }
    KeyStructure probe(key("Pair", "ab"));
    // A negative a keeps the probe clear of the bulk keys, all of which have a positive a. Its row
    // number is the point the kept rows count from.
    probe.setInt(0, -base);
    probe.setInt(1, 0);
    InstanceHandle before;
    ASSERT_EQ(db_.insert(probe, &before), KdbResult::Success);
    const int32_t stored = count("Pair");
    std::vector<int64_t> rowids(size_t(c.rows), -1);
    int32_t done = -1;
    const KdbResult r = db_.insertMany(key("Pair", "ab"), c.rows, cells.data(), rowids.data(), &done);
    // For the triggers it is enough that the call fails; which result it gives is left open.
    if (c.mark == 0) EXPECT_EQ(r, c.result);
    else EXPECT_NE(r, KdbResult::Success);
    ASSERT_EQ(done, c.refused);
    EXPECT_EQ(count("Pair"), stored + c.refused);
    for (int32_t i = 0; i < c.refused; ++i) {
      ASSERT_EQ(rowids[size_t(i)], before.rowid() + 1 + i) << i;
      ASSERT_EQ(pair(cells[2 * i], cells[2 * i + 1]).rowid(), rowids[size_t(i)]) << i;
    }
    // This starts one past the refused row, whose own key is in the table when it repeats a stored
    // one.
    for (int32_t i = c.refused + 1; i < c.rows; ++i) ASSERT_TRUE(pair(cells[2 * i], cells[2 * i + 1]).isNull()) << i;
    // The next single insert follows the last row kept.
    probe.setInt(1, 1);
    InstanceHandle after;
    ASSERT_EQ(db_.insert(probe, &after), KdbResult::Success);
    // Neither the refused row nor those after it use up a number: a refusal at row 37 gives the
    // next single insert the probe's number plus 38.
    EXPECT_EQ(after.rowid(), before.rowid() + 1 + c.refused);
    base += 1000;
  }
}

// A set member refused inside a batch: the members before it stay,
// nothing after it.
TEST_F(KdbBulkTest, ASetMemberRefusedInsideABatchKeepsTheMembersBeforeIt) {
  const int32_t n = 150;
  InstanceHandle group;
  const std::vector<int64_t> items = groupAndItems(n, &group);
  SetHandle members;
  ASSERT_EQ(members.bind(group, attr("Group", "members")), KdbResult::Success);
  InstanceHandle held;
  ASSERT_EQ(db_.lookupByAutoId(entity("Item"), items[0], &held), KdbResult::Success);
  for (int32_t refused : {0, 37, 63, 64, 100}) {
    SCOPED_TRACE(refused);
    // Each pass starts from a set that holds just the first item, so what an earlier pass added
    // cannot stop this one too early.
    ASSERT_EQ(members.removeAll(), KdbResult::Success);
    ASSERT_EQ(members.insert(held), KdbResult::Success);
    // These are the 149 items not in the set, one of which is then swapped for the member already
    // there. The call must go through as far as that position and no further.
    std::vector<int64_t> added(items.begin() + 1, items.end());
    added[size_t(refused)] = items[0];
    int32_t done = -1;
    EXPECT_EQ(members.insertMany(entity("Item"), n - 1, added.data(), &done), KdbResult::DuplicateKey);
    EXPECT_EQ(done, refused);
    int32_t size = 0;
    members.getCount(&size);
    // The rows before the refused one, and the member held from the start.
    EXPECT_EQ(size, refused + 1);
    for (int32_t k = 0; k < n - 1; ++k) {
      InstanceHandle m;
      ASSERT_EQ(db_.lookupByAutoId(entity("Item"), added[size_t(k)], &m), KdbResult::Success);
      int32_t found = -1;
      ASSERT_EQ(members.contains(m, &found), KdbResult::Success);
      // Position refused itself counts as found, because the row there is the member that was in
      // the set before the call.
      ASSERT_EQ(found != 0, k <= refused) << k;
    }
  }
}

TEST_F(KdbBulkTest, KeysThatAreNotIntegersAndInjectedFaultsInsertNothing) {
  int64_t cells[] = {1, 2};
  int32_t done = -1;
  // The name key does not hold integers, so the whole call is refused before a row is tried, and
  // done comes back as 0.
  EXPECT_EQ(db_.insertMany(key("Item", "name"), 2, cells, nullptr, &done), KdbResult::WrongType);
  EXPECT_EQ(done, 0);
  // The injector makes the next insert fail, which must reach the caller as that same result and
  // leave the table empty.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(db_.insertMany(key("Pair", "ab"), 1, cells, nullptr, &done), KdbResult::EngineError);
  EXPECT_EQ(count("Item"), 0);
  EXPECT_EQ(count("Pair"), 0);
}

TEST_F(KdbBulkTest, ManyKeysAreLookedUpAsOneLookupEach) {
  std::vector<int64_t> made = pairCells(100, 1);  // pairs (i, 1 - i)
  std::vector<int64_t> rows(100);
  int32_t done = -1;
  ASSERT_EQ(db_.insertMany(key("Pair", "ab"), 100, made.data(), rows.data(), &done), KdbResult::Success);
  // Every third key is not there; key 50 asked twice.
  std::vector<int64_t> asked;
  std::vector<int64_t> expected;
  for (int32_t i = 0; i < 130; ++i) {
    // Positions 100 to 129 all ask again for n = 50, which is there since 50 % 3 is 2, so a
    // repeated key must give its row every time.
    const int32_t n = i < 100 ? i : 50;
    const bool there = n % 3 != 0;
    asked.push_back(1 + n);
    // No stored b is above 0, so 7777 makes a key that is certainly absent although its a exists.
    asked.push_back(there ? -n : 7777);
    expected.push_back(there ? rows[n] : 0);
  }
  // A missing key is reported as 0, so the array starts at -1 to show an entry that was not
  // written at all.
  std::vector<int64_t> got(130, -1);
  ASSERT_EQ(db_.lookupMany(key("Pair", "ab"), 130, asked.data(), got.data()), KdbResult::Success);
  EXPECT_EQ(got, expected);
  int64_t tooLarge[2] = {1, int64_t{1} << 40};
  EXPECT_EQ(db_.lookupMany(key("Pair", "ab"), 1, tooLarge, got.data()), KdbResult::BadArgument);
  EXPECT_EQ(db_.lookupMany(key("Item", "name"), 1, tooLarge, got.data()), KdbResult::WrongType);
}

TEST_F(KdbBulkTest, AListsMembersReadInOneGoInTheirOrder) {
  InstanceHandle item;
  ASSERT_EQ(insertItem(db_, 1, "a", &item), KdbResult::Success);
  ListHandle tags;
  ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
  // The value left here from before must be gone after reading an empty list: the call replaces
  // the vector's contents and does not add to them.
  std::vector<int64_t> values = {9};
  ASSERT_EQ(tags.readMemberInts({&attr("Tag", "label")}, &values), KdbResult::Success);
  EXPECT_TRUE(values.empty());
  std::vector<int64_t> expected;
  std::vector<InstanceHandle> rows;
  for (int32_t i = 0; i < 5; ++i) {
    KeyStructure k(key("Tag", "label"));
    k.setInt(0, 10 * i);
    InstanceHandle t;
    ASSERT_EQ(db_.insert(k, &t), KdbResult::Success);
    rows.push_back(t);
  }
  for (int32_t i : {3, 0, 4, 0}) {  // lists may repeat
    ASSERT_EQ(tags.append(rows[i]), KdbResult::Success);
    expected.push_back(10 * i);
  }
  // Positions count from 0: labels 30, 0, 40, 0 become 30, 20, 0, 40, 0, so the read has to follow
  // the list's order and not that of insertion.
  ASSERT_EQ(tags.insertAt(1, rows[2]), KdbResult::Success);
  expected.insert(expected.begin() + 1, 20);
  // Asking for the same column twice shows the layout: the columns of one member stand side by
  // side, giving 30, 30, 20, 20 and so on, ten values for five members.
  ASSERT_EQ(tags.readMemberInts({&attr("Tag", "label"), &attr("Tag", "label")}, &values), KdbResult::Success);
  ASSERT_EQ(values.size(), 2 * expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(values[2 * i], expected[i]) << i;
    EXPECT_EQ(values[2 * i + 1], expected[i]) << i;
  }
  // Columns it cannot read this way.
  EXPECT_EQ(tags.readMemberInts({&attr("Item", "id")}, &values), KdbResult::WrongType);
  // A refused read empties the vector too, which held ten values until now.
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(tags.readMemberInts({&attr("Tag", "items")}, &values), KdbResult::WrongType);
}

TEST_F(KdbBulkTest, ListMembersFollowTheLastInOrder) {
  const int32_t n = 100;
  ListHandle tags;
  std::vector<int64_t> rows;
  InstanceHandle item;
  ASSERT_NO_FATAL_FAILURE(itemWithTags(n, 1, &tags, &rows, &item));
  std::vector<int64_t> labels(n);
  for (int32_t i = 0; i < n; ++i) labels[i] = i;
  InstanceHandle t0;
  ASSERT_EQ(db_.lookupByAutoId(entity("Tag"), rows[0], &t0), KdbResult::Success);
  int32_t done = -1;
  // The first tag was appended by the helper, so the bulk call starts from the second.
  ASSERT_EQ(tags.insertMany(entity("Tag"), n - 1, rows.data() + 1, &done), KdbResult::Success);
  EXPECT_EQ(done, n - 1);
  ASSERT_EQ(tags.append(t0), KdbResult::Success);  // lists may repeat
  std::vector<int64_t> got;
  InstanceHandle h;
  // The list handle keeps the position between first and next, and the walk ends at the first
  // result that is not Success.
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
  InstanceHandle group;
  const std::vector<int64_t> rows = groupAndItems(80, &group);
  SetHandle members;
  ASSERT_EQ(members.bind(group, attr("Group", "members")), KdbResult::Success);
  InstanceHandle held;
  ASSERT_EQ(db_.lookupByAutoId(entity("Item"), rows[70], &held), KdbResult::Success);
  ASSERT_EQ(members.insert(held), KdbResult::Success);
  int32_t done = -1;
  // Item 71 sits at rows[70], so 70 rows go in ahead of it, and with the held one the set has 71
  // members.
  EXPECT_EQ(members.insertMany(entity("Item"), 80, rows.data(), &done), KdbResult::DuplicateKey);
  EXPECT_EQ(done, 70);
  int32_t n = 0;
  members.getCount(&n);
  EXPECT_EQ(n, 71);

  // A row number of 0 is a null reference. The item before it is added and the one after it is
  // not, which makes 72 members at the end, as the two refused calls that follow add none.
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

// Rows with cells of any columns read as an insert followed by its sets.
TEST_F(KdbBulkTest, RowCellsReadAsAnInsertAndItsSets) {
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  InstanceHandle group;
  ASSERT_EQ(db_.insert(gk, &group), KdbResult::Success);
  InstanceHandle single;
  ASSERT_EQ(insertItem(db_, 1000, nullptr, &single), KdbResult::Success);
  // The order of the columns here is the order in which each row's cells must be added below.
  KdbRowCells cells(entity("Item"), {&attr("Item", "id"), &attr("Item", "value"), &attr("Item", "flag"),
                                     &attr("Item", "owner"), &attr("Item", "coords")});
  const int32_t n = 70;  // more than one batch
  for (int32_t i = 0; i < n; ++i) {
    const double xy[2] = {double(i), -0.5 * i};
    cells.addInt(i + 1);
    ASSERT_EQ(cells.addInt(i), KdbResult::Success);  // an integer into a double column
    if (i % 2 == 0) cells.addInt(7);
    else cells.addNull();
    // A handle that refers to no row writes a null reference.
    cells.addRef(i % 2 == 0 ? static_cast<const ObjectHandle&>(group) : InstanceHandle());
    // Two reals go into an array of three, so the third element is left for the check below.
    if (i % 3 == 0) cells.addNull();
    else cells.addReals(2, xy);
  }
  ASSERT_EQ(cells.rows(), n);
  std::vector<int64_t> rowids(n);
  int32_t done = -1;
  ASSERT_EQ(db_.insertRows(cells, rowids.data(), &done), KdbResult::Success);
  EXPECT_EQ(done, n);
  for (int32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rowids[i], single.rowid() + 1 + i);
    InstanceHandle h;
    ASSERT_EQ(db_.lookupByAutoId(entity("Item"), rowids[i], &h), KdbResult::Success);
    int64_t id = 0, flag = -1;
    double value = -1;
    ASSERT_EQ(h.getInt(attr("Item", "id"), &id), KdbResult::Success);
    EXPECT_EQ(id, i + 1);
    ASSERT_EQ(h.getReal(attr("Item", "value"), &value), KdbResult::Success);
    EXPECT_EQ(value, double(i));
    ASSERT_EQ(h.getInt(attr("Item", "flag"), &flag), KdbResult::Success);
    // A null flag still reads with Success, as 0, and isNull is what tells it from a stored 0.
    EXPECT_EQ(flag, i % 2 == 0 ? 7 : 0);
    EXPECT_EQ(h.isNull(attr("Item", "flag")), i % 2 == 0 ? 0 : 1);
    InstanceHandle owner;
    EXPECT_EQ(h.getRef(attr("Item", "owner"), &owner), i % 2 == 0 ? KdbResult::Success : KdbResult::NullReference);
    AggregateHandle coords;
    ASSERT_EQ(coords.bind(h, attr("Item", "coords")), KdbResult::Success);
    EXPECT_EQ(h.isNull(attr("Item", "coords")), i % 3 == 0 ? 1 : 0);
    // The -1 values show that each element is really read: a null array gives three zeros, and one
    // given two reals gives 0 for the third.
    double c[3] = {-1, -1, -1};
    for (int32_t j = 0; j < 3; ++j) ASSERT_EQ(coords.getReal(j, &c[j]), KdbResult::Success);
    EXPECT_EQ(c[0], i % 3 == 0 ? 0.0 : double(i));
    EXPECT_EQ(c[1], i % 3 == 0 ? 0.0 : -0.5 * i);
    EXPECT_EQ(c[2], 0.0);
  }
  // The inverse set follows the references written.
  SetHandle owned;
  ASSERT_EQ(owned.bind(group, attr("Group", "owned")), KdbResult::Success);
  int32_t count = 0;
  owned.getCount(&count);
  // The even rows of 70 name the group as owner, so it owns 35 items without an insert into the
  // set.
  EXPECT_EQ(count, n / 2);
  // The next single insert is numbered after them.
  InstanceHandle after;
  ASSERT_EQ(insertItem(db_, 2000, nullptr, &after), KdbResult::Success);
  EXPECT_EQ(after.rowid(), rowids.back() + 1);
}

TEST_F(KdbBulkTest, RowCellsAColumnCannotTakeWriteNothing) {
  const double v[4] = {1, 2, 3, 4};
  struct Case {
    const char* what;
    const char* column;
    std::function<KdbResult(KdbRowCells&)> add;
    KdbResult result;
  };
  const Case cases[] = {
      {"a value the column cannot hold", "flag", [](KdbRowCells& c) { return c.addInt(300); }, KdbResult::BadArgument},
      {"reals into a scalar", "value", [&](KdbRowCells& c) { return c.addReals(1, v); }, KdbResult::WrongType},
      {"more reals than elements", "coords", [&](KdbRowCells& c) { return c.addReals(4, v); },
       KdbResult::IndexOutOfRange},
      {"integers into an array", "coords", [](KdbRowCells& c) { return c.addInt(1); }, KdbResult::WrongType},
      {"a row of another entity", "owner",
       [&](KdbRowCells& c) {
         InstanceHandle tag;
         KeyStructure tk(key("Tag", "label"));
         tk.setInt(0, 1);
         db_.insert(tk, &tag);
         return c.addRef(tag);
       },
       KdbResult::WrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two rows are built for each case: the first is good, and the second ends with the cell under
    // test.
    KdbRowCells cells(entity("Item"), {&attr("Item", "id"), &attr("Item", c.column)});
    cells.addInt(1);
    cells.addNull();
    cells.addInt(2);
    EXPECT_EQ(c.add(cells), c.result);
    // The cells remember the refusal, and insertRows answers with it and writes nothing, not even
    // the good first row. In this it differs from insertMany, which keeps the rows before the
    // fault.
    EXPECT_EQ(cells.status(), c.result);
    int32_t done = -1;
    EXPECT_EQ(db_.insertRows(cells, nullptr, &done), c.result);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(count("Item"), 0);
  }
  // A unique key taken in the second batch: the rows before it go in.
  ASSERT_EQ(insertItem(db_, 71, nullptr), KdbResult::Success);
  KdbRowCells cells(entity("Item"), {&attr("Item", "id")});
  // Id 71 is the row at position 70, so ids 1 to 70 go in and, with the item stored before, make
  // 71.
  for (int32_t i = 1; i <= 100; ++i) cells.addInt(i);
  int32_t done = -1;
  EXPECT_EQ(db_.insertRows(cells, nullptr, &done), KdbResult::DuplicateKey);
  EXPECT_EQ(done, 70);
  EXPECT_EQ(count("Item"), 71);
}

}  // namespace
