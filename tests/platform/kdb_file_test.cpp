// Opening files, transactions, the page cache and what survives a process.
#include <sqlite3.h>
#include <zlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/kdb/file_flusher.h"
#include "platform/kdb_fixture.h"
#include "support/lock_release.h"
#include "support/page_rows.h"

namespace {

using KdbFileTest = KdbTest;

int32_t itemCount(Database& db, const KdbEntity& e) {
  int32_t n = -1;
  EXPECT_EQ(db.getCount(e, &n), KdbResult::Success);
  return n;
}

// A committed file of a few rows and one page.
void makeFile(KdbTest& t, const std::string& file, const KdbSchema& schema, const KdbKey& id) {
  Database db;
  ASSERT_EQ(KdbSession::openDb(&db, file.c_str(), KdfOpenCreate, &schema), KdbResult::Success);
  for (int32_t i = 1; i <= 200; ++i) {
    KeyStructure k(id);
    k.setInt(0, i);
    ASSERT_EQ(db.insert(k, nullptr), KdbResult::Success);
  }
  int32_t page;
  ASSERT_EQ(db.getCacheFile()->allocPage(&page, 65536, 108, 999, 0), KdfSuccess);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  (void)t;
}

TEST_F(KdbFileTest, CommittedRowsSurviveReopening) {
  Database db;
  create(db);
  ASSERT_EQ(insertItem(db, 1, "kept"), KdbResult::Success);
  ASSERT_EQ(db.setProductVersion("2010 64-Bit"), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  ASSERT_EQ(insertItem(db, 2, "dropped"), KdbResult::Success);
  KdbSession::close(&db);  // closing never commits
  reopen(db);
  EXPECT_EQ(itemCount(db, entity("Item")), 1);
  EXPECT_STREQ(db.getProductVersion(), "2010 64-Bit");
  EXPECT_STREQ(db.getSchemaVersion(), "3.10");
  EXPECT_STREQ(db.getDbEngineVersion(), kKdbEngineVersion);
  EXPECT_EQ(db.getPlatformType(), KdfPlatformLinux64);
}

TEST_F(KdbFileTest, RollbackDiscardsRowsAndPages) {
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  int32_t kept, fresh;
  void* addr = nullptr;
  ASSERT_EQ(cache->allocPage(&kept, 4096, 108, 999, 0), KdfSuccess);
  ASSERT_EQ(cache->addrForWrite(kept, &addr), KdfSuccess);
  std::memset(addr, 'A', 4096);
  ASSERT_EQ(cache->lockPageInMemory(kept), KdfSuccess);
  ASSERT_EQ(insertItem(db, 1, "kept"), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);

  ASSERT_EQ(insertItem(db, 2, "gone"), KdbResult::Success);
  void* again = nullptr;
  ASSERT_EQ(cache->addrForWrite(kept, &again), KdfSuccess);
  EXPECT_EQ(again, addr);  // a locked page keeps its address across commit
  std::memset(again, 'B', 100);
  ASSERT_EQ(cache->setPageCurrentSize(kept, 100), KdfSuccess);
  ASSERT_EQ(cache->allocPage(&fresh, 4096, 108, 999, 0), KdfSuccess);
  ASSERT_EQ(db.rollback(), KdbResult::Success);

  EXPECT_EQ(itemCount(db, entity("Item")), 1);
  void* back = nullptr;
  ASSERT_EQ(cache->addrForRead(kept, &back, 0), KdfSuccess);
  EXPECT_EQ(back, addr);
  EXPECT_EQ(static_cast<char*>(back)[0], 'A');
  int32_t size = 0;
  ASSERT_EQ(cache->getPageCurrentSize(kept, &size), KdfSuccess);
  EXPECT_EQ(size, 4096);
  EXPECT_EQ(cache->addrForRead(fresh, &back, 0), KdfNoSuchPage);
  // The engine goes on writing in a new transaction.
  ASSERT_EQ(insertItem(db, 3, "after"), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  reopen(db);
  EXPECT_EQ(itemCount(db, entity("Item")), 2);
}

// The rows mark stays while rows are only read and moves with every write,
// every rollback (whose rows go back to what a mark had seen) and every open.
TEST_F(KdbFileTest, RowsMarkMovesWithWritesRollbacksAndOpens) {
  Database db;
  EXPECT_EQ(db.rowsMark(), KdbRowsMark{});
  create(db);
  InstanceHandle row;
  ASSERT_EQ(insertItem(db, 1, "one", &row), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  const KdbRowsMark committed = db.rowsMark();
  int64_t value = 0;
  ASSERT_EQ(row.getInt(attr("Item", "id"), &value), KdbResult::Success);
  EXPECT_EQ(db.rowsMark(), committed);

  ASSERT_EQ(row.setInt(attr("Item", "small"), 5), KdbResult::Success);
  const KdbRowsMark written = db.rowsMark();
  EXPECT_NE(written, committed);
  ASSERT_EQ(db.rollback(), KdbResult::Success);
  EXPECT_NE(db.rowsMark(), written);
  EXPECT_NE(db.rowsMark(), committed);

  const KdbRowsMark before = db.rowsMark();
  reopen(db);
  EXPECT_NE(db.rowsMark(), before);
  KdbSession::close(&db);
  EXPECT_EQ(db.rowsMark(), KdbRowsMark{});
}

// Pages the page store makes and drops are no rows callers read: the mark
// stays over them, and still moves with a row written beside them.
TEST_F(KdbFileTest, RowsMarkStaysWhilePagesAreMadeAndDropped) {
  Database db;
  create(db);
  InstanceHandle row;
  ASSERT_EQ(insertItem(db, 1, "one", &row), KdbResult::Success);
  CacheFile* cache = db.getCacheFile();
  const KdbRowsMark start = db.rowsMark();
  int32_t kept = 0, dropped = 0;
  ASSERT_EQ(cache->allocPage(&kept, 4096, 108, 999, 0), KdfSuccess);
  ASSERT_EQ(cache->allocPage(&dropped, 65536, 108, 999, 0), KdfSuccess);
  ASSERT_EQ(cache->deletePage(dropped), KdfSuccess);
  EXPECT_EQ(cache->deletePage(dropped), KdfNoSuchPage);
  EXPECT_EQ(db.rowsMark(), start);
  ASSERT_EQ(row.setInt(attr("Item", "small"), 5), KdbResult::Success);
  const KdbRowsMark written = db.rowsMark();
  EXPECT_NE(written, start);
  ASSERT_EQ(cache->allocPage(&dropped, 4096, 108, 999, 0), KdfSuccess);
  EXPECT_EQ(db.rowsMark(), written);
  ASSERT_EQ(insertItem(db, 2, "two", nullptr), KdbResult::Success);
  EXPECT_NE(db.rowsMark(), written);
  ASSERT_EQ(db.rollback(), KdbResult::Success);
  EXPECT_NE(db.rowsMark(), written);
}

TEST_F(KdbFileTest, PagesKeepContentAndCurrentSizeAcrossCommitAndReopen) {
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  std::vector<int32_t> pages;
  for (int i = 0; i < 3; ++i) {
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, 8192, 108, 999, i == 2), KdfSuccess);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    std::memset(a, 'a' + i, 8192);
    pages.push_back(p);
  }
  ASSERT_EQ(cache->setPageCurrentSize(pages[1], 10), KdfSuccess);
  EXPECT_EQ(cache->setPageCurrentSize(pages[1], 8193), KdfBadSize);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  // Written through a read address, but never marked: not saved.
  void* a;
  ASSERT_EQ(cache->addrForRead(pages[2], &a, 0), KdfSuccess);
  static_cast<char*>(a)[0] = 'z';
  ASSERT_EQ(db.commit(), KdbResult::Success);
  reopen(db);
  cache = db.getCacheFile();
  int32_t size;
  const char expect[] = {'a', 'b', 'c'};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(cache->addrForRead(pages[i], &a, 0), KdfSuccess);
    ASSERT_EQ(cache->getPageCurrentSize(pages[i], &size), KdfSuccess);
    EXPECT_EQ(size, i == 1 ? 10 : 8192) << i;
    EXPECT_EQ(static_cast<char*>(a)[0], expect[i]) << i;
  }
  // Only the current size is stored: beyond it a reopened page is zero.
  ASSERT_EQ(cache->addrForRead(pages[1], &a, 0), KdfSuccess);
  EXPECT_EQ(static_cast<char*>(a)[9], 'b');
  EXPECT_EQ(static_cast<char*>(a)[10], 0);
  ASSERT_EQ(cache->deletePage(pages[0]), KdfSuccess);
  EXPECT_EQ(cache->deletePage(pages[0]), KdfNoSuchPage);
  EXPECT_EQ(cache->addrForRead(pages[0], &a, 0), KdfNoSuchPage);
  ASSERT_EQ(db.rollback(), KdbResult::Success);
  EXPECT_EQ(cache->addrForRead(pages[0], &a, 0), KdfSuccess);  // the delete was undone
  EXPECT_EQ(cache->unlockAllPagesInMemory(108, 999), KdfSuccess);
  int32_t p;
  EXPECT_EQ(cache->allocPage(&p, 0, 108, 999, 0), KdfBadSize);
  EXPECT_EQ(cache->allocPage(&p, -5, 108, 999, 0), KdfBadSize);
}


// How a page's row stands in the file: packed or not, and its stored length.
struct StoredPage {
  int64_t packed = -1, length = -1;
};
StoredPage storedPage(const std::string& file, int32_t page) {
  sqlite3* db = nullptr;
  StoredPage s;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT packed, length(data) FROM kdb_page WHERE id=?", -1, &st, nullptr), SQLITE_OK);
  sqlite3_bind_int(st, 1, page);
  if (sqlite3_step(st) == SQLITE_ROW) s = {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1)};
  sqlite3_finalize(st);
  sqlite3_close(db);
  return s;
}

// The forms a page row's packed column tells apart.
enum StoredForm { AsIs = 0, Packed = 1, Deflated = 2 };

// Pages of mostly zeros and small numbers are stored packed, and deflated
// when that is shorter still, others as they are; either way they read
// back byte for byte, whatever their current size.
TEST_F(KdbFileTest, PagesAreStoredPackedWhenThatIsShorterAndReadBackTheSame) {
  enum Fill { Sparse, Dense, Records, Noise };
  const struct {
    const char* what;
    Fill fill;
    int32_t size;
    StoredForm form;
    int32_t below;  // a packed page's stored length is less
    int32_t entry = 0;
  } cases[] = {
      {"sparse, whole groups", Sparse, 8192, Deflated, 1536},
      {"sparse, a short last group", Sparse, 8189, Deflated, 1536},
      {"sparse, one byte", Sparse, 1, AsIs, 0},
      {"dense", Dense, 8192, AsIs, 0},
      // Entries alike but for a counter: differences from the entry before
      // leave about the group masks only, at strides that do and do not
      // line up with the groups.
      {"entries of 144 bytes", Records, 8192, Deflated, 8192 / 6, 144},
      {"entries of 20 bytes, a short last group", Records, 8189, Deflated, 8192 / 5, 20},
      {"entries of 124 bytes, a short last group", Records, 8183, Deflated, 8192 / 6, 124},
      {"entries of 8 bytes", Records, 8192, Deflated, 8192 / 4, 8},
      {"entries of 4 bytes", Records, 8192, Deflated, 8192 / 4, 4},
      // Three zeros in each 8 bytes, the rest at random: packing drops the
      // zeros; nothing is left that deflate could shorten.
      {"noise with zeros", Noise, 8192, Packed, 8192 * 7 / 8},
  };
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  std::vector<int32_t> pages;
  std::vector<std::vector<char>> bytes;
  for (const auto& c : cases) {
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, 8192, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    std::vector<char> b(8192, 0);
    uint64_t random = 12345;
    auto next = [&random] { return (random = random * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
    for (int32_t i = 0; i < c.size; ++i)
      b[i] = c.fill == Sparse    ? (i % 13 == 0 ? char(i * 7 + 1) : (i % 29 == 5 ? char(0xff) : 0))
             : c.fill == Dense   ? char(i % 251 + 1)
             : c.fill == Records ? (i % c.entry == 0 ? char(i / c.entry) : char((i % c.entry) * 37 + 11))
                                 : char(next() % 255 + 1);
    if (c.fill == Noise)
      for (int32_t g = 0; g + 8 <= c.size; g += 8)
        for (int zeros = 0; zeros < 3;)
          if (char& z = b[g + next() % 8]; z != 0) z = 0, ++zeros;
    if (c.size < 8192) b[c.size - 1] = 9;  // the last stored byte counts
    std::memcpy(a, b.data(), b.size());
    ASSERT_EQ(cache->setPageCurrentSize(p, c.size), KdfSuccess);
    b.resize(c.size);
    b.resize(8192, 0);  // beyond the current size a reopened page is zero
    pages.push_back(p);
    bytes.push_back(b);
  }
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const StoredPage s = storedPage(path("model.db"), pages[i]);
    EXPECT_EQ(s.packed, cases[i].form);
    if (cases[i].form != AsIs) {
      EXPECT_LT(s.length, cases[i].below);
    }
  }
  reopen(db);
  cache = db.getCacheFile();
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    void* a;
    int32_t size;
    ASSERT_EQ(cache->addrForRead(pages[i], &a, 0), KdfSuccess);
    ASSERT_EQ(cache->getPageCurrentSize(pages[i], &size), KdfSuccess);
    EXPECT_EQ(size, cases[i].size);
    EXPECT_EQ(std::memcmp(a, bytes[i].data(), 8192), 0);
  }
}

// The stride a stored page was packed at: the first byte of its packed
// form, inflated first when deflated; -1 when it is stored as it is.
int32_t storedStride(const std::string& file, int32_t page) {
  sqlite3* db = nullptr;
  int32_t stride = -1;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT packed, data FROM kdb_page WHERE id=?", -1, &st, nullptr), SQLITE_OK);
  sqlite3_bind_int(st, 1, page);
  if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) != AsIs) {
    const auto* in = static_cast<const Bytef*>(sqlite3_column_blob(st, 1));
    const int n = sqlite3_column_bytes(st, 1);
    if (sqlite3_column_int(st, 0) == Packed) {
      stride = n > 0 ? in[0] : -1;
    } else {
      z_stream z{};
      Bytef first = 0;
      if (inflateInit2(&z, -15) == Z_OK) {
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = uInt(n);
        z.next_out = &first;
        z.avail_out = 1;
        if (inflate(&z, Z_NO_FLUSH) >= Z_OK && z.avail_out == 0) stride = first;
        inflateEnd(&z);
      }
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return stride;
}

// A page is packed at the stride, of those the packing knows, that leaves
// the fewest bytes not zero in two samples of 256 bytes (at a quarter and
// three quarters of its size), the shortest on a tie: pages of entries
// that differ in one counting byte, of every stride's length and others,
// with samples cut short by the page's end or starting within the first
// entry, and at random.
TEST_F(KdbFileTest, PagesArePackedAtTheStrideTheirSamplesFavour) {
  const int32_t strides[] = {0, 4, 8, 12, 16, 20, 24, 32, 72, 80, 124, 128, 144};
  const auto expected = [&](const std::vector<uint8_t>& b, int32_t size) {
    int32_t best = 0, bestCost = INT32_MAX;
    for (int32_t k : strides) {
      int32_t cost = 0;
      for (int32_t start : {size / 4, 3 * (size / 4)})
        for (int32_t i = start; i < std::min(size, start + 256); ++i)
          cost += (k > 0 && i >= k ? uint8_t(b[i] - b[i - k]) : b[i]) != 0;
      if (cost < bestCost) bestCost = cost, best = k;
    }
    return best;
  };
  struct Case {
    int32_t entry, size;  // entry 0: bytes at random with many zeros
  };
  std::vector<Case> cases;
  for (int32_t entry : {4, 8, 12, 16, 20, 24, 32, 72, 80, 124, 128, 144, 6, 36, 100})
    for (int32_t size : {8192, 8189, 1000, 300, 161, 97}) cases.push_back({entry, size});
  for (int32_t size : {8192, 4099, 531, 40}) cases.push_back({0, size});
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  std::vector<int32_t> pages, want;
  uint64_t random = 99;
  auto next = [&random] { return (random = random * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
  for (const Case& c : cases) {
    std::vector<uint8_t> b(size_t(c.size), 0);
    for (int32_t i = 0; i < c.size; ++i)
      b[size_t(i)] = c.entry > 0 ? (i % c.entry == 0 ? uint8_t(i / c.entry) : uint8_t((i % c.entry) * 37 + 11))
                                 : (next() % 3 == 0 ? uint8_t(next()) : 0);
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, c.size, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    std::memcpy(a, b.data(), b.size());
    pages.push_back(p);
    want.push_back(expected(b, c.size));
  }
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  int32_t checked = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(cases[i].entry) + ", size " + std::to_string(cases[i].size));
    const int32_t stride = storedStride(path("model.db"), pages[i]);
    if (stride < 0) continue;  // stored as it is: packing made it no shorter
    EXPECT_EQ(stride, want[i]);
    ++checked;
  }
  EXPECT_GT(checked, int32_t(cases.size()) * 3 / 4);
}

// The checksum a page's row stores is taken while the page is packed:
// reading the page back checks it, for sizes within, at and past the first
// entry, and with a short last group.
TEST_F(KdbFileTest, PackedPagesOfAnySizeReadBackWithTheirChecksum) {
  const int32_t sizes[] = {1, 7, 8, 9, 100, 143, 144, 145, 151, 152, 1001, 4096, 4099};
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  std::vector<int32_t> pages;
  std::vector<std::vector<char>> bytes;
  for (int32_t size : sizes) {
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, 8192, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    std::vector<char> b(8192, 0);
    for (int32_t i = 0; i < size; ++i) b[i] = i % 144 == 0 ? char(i / 144 + 1) : (i % 144 == 9 ? char(size) : 0);
    b[size - 1] = 9;  // the last stored byte counts
    std::memcpy(a, b.data(), b.size());
    ASSERT_EQ(cache->setPageCurrentSize(p, size), KdfSuccess);
    pages.push_back(p);
    bytes.push_back(b);
  }
  ASSERT_EQ(db.commit(), KdbResult::Success);
  ASSERT_NO_FATAL_FAILURE(reopen(db));
  cache = db.getCacheFile();
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    void* a;
    ASSERT_EQ(cache->addrForRead(pages[i], &a, 0), KdfSuccess);
    EXPECT_EQ(std::memcmp(a, bytes[i].data(), 8192), 0);
  }
}

// Pages as files made before hold them (no packed column, or rows as they
// are or in the packed form without deflate) read as they were; written
// again, they get the shortest form.
TEST_F(KdbFileTest, PagesInTheFormsOfOlderFilesReadAsBeforeAndPackOnWrite) {
  // Each turns the one page of the file (4096 bytes, 'x' at 100) into an
  // older form.
  const char* older[] = {
      // Two statements in one text.
      ("UPDATE kdb_page SET data = zeroblob(100) || x'78' || zeroblob(3995) WHERE packed > 0;"
       "ALTER TABLE kdb_page DROP COLUMN packed"),
      "UPDATE kdb_page SET data = zeroblob(100) || x'78' || zeroblob(3995), packed = NULL WHERE packed > 0",
      // stride 0, then the masks: byte 100 is the fifth of group 12
      "UPDATE kdb_page SET data = x'00' || zeroblob(12) || x'1078' || zeroblob(499), packed = 1 WHERE packed > 0",
  };
  for (const char* edit : older) {
    SCOPED_TRACE(edit);
    Database db;
    create(db);
    CacheFile* cache = db.getCacheFile();
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, 4096, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    static_cast<char*>(a)[100] = 'x';
    ASSERT_EQ(db.commit(), KdbResult::Success);
    KdbSession::close(&db);
    sqlExec(path("model.db"), edit);
    reopen(db);
    cache = db.getCacheFile();
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    std::vector<char> want(4096, 0);
    want[100] = 'x';
    EXPECT_EQ(std::memcmp(a, want.data(), 4096), 0);
    static_cast<char*>(a)[200] = 'y';
    ASSERT_EQ(db.commit(), KdbResult::Success);
    KdbSession::close(&db);
    EXPECT_EQ(storedPage(path("model.db"), p).packed, Deflated);
    reopen(db);
    ASSERT_EQ(db.getCacheFile()->addrForRead(p, &a, 0), KdfSuccess);
    want[200] = 'y';
    EXPECT_EQ(std::memcmp(a, want.data(), 4096), 0);
    KdbSession::close(&db);
    std::remove(path("model.db").c_str());
  }
}

// The bytes of test page i of a long commit: sparse pages that pack, dense
// ones that do not, and current sizes short of the capacity.
constexpr int32_t kLongPages = 100, kLongCapacity = 131072;
int32_t longPageSize(int32_t i) { return i % 7 == 3 ? kLongCapacity - 1000 * (i % 5) - 3 : kLongCapacity; }
std::vector<char> longPageBytes(int32_t i) {
  std::vector<char> b(kLongCapacity, 0);
  const int32_t size = longPageSize(i);
  for (int32_t k = 0; k < size; ++k)
    b[k] = i % 4 == 1 ? char((k * 131 + i) % 251 + 1) : (k % 24 == 0 ? char(k / 24 + i) : (k % 24 == 9 ? char(i) : 0));
  return b;
}

// Writes the long pages into a new file: in one commit, or each in a commit
// of its own.
void writeLongPages(const KdbSchema& schema, Database& db, const std::string& file, bool oneCommit) {
  ASSERT_EQ(KdbSession::openDb(&db, file.c_str(), KdfOpenCreate, &schema), KdbResult::Success);
  CacheFile* cache = db.getCacheFile();
  for (int32_t i = 0; i < kLongPages; ++i) {
    int32_t p;
    void* a;
    ASSERT_EQ(cache->allocPage(&p, kLongCapacity, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(p, i + 1);
    ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
    const std::vector<char> b = longPageBytes(i);
    std::memcpy(a, b.data(), b.size());
    ASSERT_EQ(cache->setPageCurrentSize(p, longPageSize(i)), KdfSuccess);
    if (!oneCommit) {
      ASSERT_EQ(db.commit(), KdbResult::Success);
    }
  }
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
}


// A long commit makes its rows ahead of the writer: they are the rows that
// commits of one page each store, and read back byte for byte.
TEST_F(KdbFileTest, ALongCommitStoresThePagesAsShortCommitsDo) {
  Database db;
  const uint64_t flushes = FileFlusher::flushes();
  writeLongPages(schema(), db, path("long.db"), true);
  EXPECT_GT(FileFlusher::flushes(), flushes);  // the long commit had its file flushed as it went
  const uint64_t afterLong = FileFlusher::flushes();
  writeLongPages(schema(), db, path("short.db"), false);
  EXPECT_EQ(FileFlusher::flushes(), afterLong);
  const std::vector<std::string> rows = storedPageRows(path("long.db"));
  ASSERT_EQ(rows.size(), size_t(kLongPages));
  EXPECT_EQ(rows, storedPageRows(path("short.db")));
  int32_t packed = 0;
  for (int32_t i = 0; i < kLongPages; ++i) packed += storedPage(path("long.db"), i + 1).packed != AsIs;
  EXPECT_EQ(packed, kLongPages - kLongPages / 4);  // the dense quarter stays as it is
  reopen(db, "long.db");
  for (int32_t i = 0; i < kLongPages; ++i) {
    SCOPED_TRACE(i);
    void* a;
    int32_t size;
    ASSERT_EQ(db.getCacheFile()->addrForRead(i + 1, &a, 0), KdfSuccess);
    ASSERT_EQ(db.getCacheFile()->getPageCurrentSize(i + 1, &size), KdfSuccess);
    EXPECT_EQ(size, longPageSize(i));
    EXPECT_EQ(std::memcmp(a, longPageBytes(i).data(), kLongCapacity), 0);
  }
}

// Rows made ahead of a commit, from copies of the pages, store what the
// commit would store without them, whatever happens to the pages between;
// the commit takes a row only for a page left exactly as it was copied.
struct PackAheadCase {
  const char* name;
  // Between the pack-ahead (when ahead) and the commit.
  std::function<void(Database&, CacheFile&, bool ahead)> change;
  size_t taken;  // rows the commit takes from those made ahead
};

// Writes page i with the long bytes of j at the long size of j.
void writeLongPage(CacheFile& cache, int32_t i, int32_t j) {
  void* a;
  ASSERT_EQ(cache.addrForWrite(i + 1, &a), KdfSuccess);
  const std::vector<char> b = longPageBytes(j);
  std::memcpy(a, b.data(), b.size());
  ASSERT_EQ(cache.setPageCurrentSize(i + 1, longPageSize(j)), KdfSuccess);
}

// Rows of every long page made ahead, page k at the size of bytes j.
void packAhead(CacheFile& cache, int32_t k = -1, int32_t j = -1) {
  std::vector<KdfPageAhead> pages;
  for (int32_t i = 0; i < kLongPages; ++i) pages.push_back({i + 1, longPageSize(i == k ? j : i + 1)});
  kdbCachePackAhead(cache, pages);
  EXPECT_EQ(kdbCachePackAheadFinish(cache), size_t(kLongPages));
}

TEST_F(KdbFileTest, RowsMadeAheadStoreWhatTheCommitWouldStore) {
  if (std::thread::hardware_concurrency() <= 1) GTEST_SKIP() << "no helper threads";
  const auto byteChanged = [](int32_t page, int32_t at) {
    return [=](Database&, CacheFile& c, bool) {
      void* a;
      ASSERT_EQ(c.addrForWrite(page, &a), KdfSuccess);
      static_cast<char*>(a)[at] ^= 0x10;
    };
  };
  const PackAheadCase cases[] = {
      {"nothing changes", [](Database&, CacheFile&, bool) {}, kLongPages},
      {"the same bytes written again", [](Database&, CacheFile& c, bool) { writeLongPage(c, 4, 4 + 1); }, kLongPages},
      {"a byte in the first word", byteChanged(5, 0), kLongPages - 1},
      {"a byte in the middle", byteChanged(6, 70001), kLongPages - 1},
      {"the last stored byte", byteChanged(10, longPageSize(10) - 1), kLongPages - 1},
      {"a shorter size",
       [](Database&, CacheFile& c, bool) { ASSERT_EQ(c.setPageCurrentSize(11, longPageSize(11) - 8), KdfSuccess); },
       kLongPages - 1},
      {"a longer size",
       [](Database&, CacheFile& c, bool) { ASSERT_EQ(c.setPageCurrentSize(3, kLongCapacity), KdfSuccess); },
       kLongPages - 1},
      {"a page deleted", [](Database&, CacheFile& c, bool) { ASSERT_EQ(c.deletePage(20), KdfSuccess); }, kLongPages - 1},
      {"a page added",
       [](Database&, CacheFile& c, bool) {
         int32_t p;
         ASSERT_EQ(c.allocPage(&p, kLongCapacity, 108, 999, 0), KdfSuccess);
         writeLongPage(c, p - 1, 9);
       },
       kLongPages},
      // The last page's number and memory go to a new page of its capacity.
      {"its number and memory reused for other bytes",
       [](Database&, CacheFile& c, bool) {
         int32_t p;
         ASSERT_EQ(c.deletePage(kLongPages), KdfSuccess);
         ASSERT_EQ(c.allocPage(&p, kLongCapacity, 108, 999, 0), KdfSuccess);
         ASSERT_EQ(p, kLongPages);
         writeLongPage(c, p - 1, 2);
       },
       kLongPages - 1},
      {"its number and memory reused for the same bytes",
       [](Database&, CacheFile& c, bool) {
         int32_t p;
         ASSERT_EQ(c.deletePage(kLongPages), KdfSuccess);
         ASSERT_EQ(c.allocPage(&p, kLongCapacity, 108, 999, 0), KdfSuccess);
         writeLongPage(c, p - 1, kLongPages);
       },
       kLongPages},
      {"a rollback, then the same bytes",
       [](Database& db, CacheFile& c, bool) {
         ASSERT_EQ(db.rollback(), KdbResult::Success);
         for (int32_t i = 0; i < kLongPages; ++i) writeLongPage(c, i, i + 1);
       },
       0},
      {"a second pack-ahead", [](Database&, CacheFile& c, bool ahead) { if (ahead) packAhead(c); }, kLongPages},
      {"a second pack-ahead after a change",
       [](Database&, CacheFile& c, bool ahead) {
         writeLongPage(c, 3, 50);
         if (ahead) packAhead(c, 3, 50);
       },
       kLongPages},
      {"a commit first, then a change",
       [](Database& db, CacheFile& c, bool ahead) {
         ASSERT_EQ(db.commit(), KdbResult::Success);
         EXPECT_EQ(kdbCacheRowsTakenAhead(c), ahead ? size_t(kLongPages) : 0);
         writeLongPage(c, 30, 31);
       },
       0},
  };
  for (const PackAheadCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> rows[2];
    for (int ahead = 0; ahead < 2; ++ahead) {
      const std::string file = std::string("ahead") + char('0' + ahead) + ".db";
      Database db;
      writeLongPages(schema(), db, path(file), true);
      reopen(db, file);
      CacheFile& cache = *db.getCacheFile();
      // Every page written again, as the copies will find it.
      for (int32_t i = 0; i < kLongPages; ++i) writeLongPage(cache, i, i + 1);
      if (ahead) packAhead(cache);
      k.change(db, cache, ahead);
      ASSERT_EQ(db.commit(), KdbResult::Success);
      EXPECT_EQ(kdbCacheRowsTakenAhead(cache), ahead ? k.taken : 0);
      KdbSession::close(&db);
      rows[ahead] = storedPageRows(path(file));
      std::remove(path(file).c_str());
    }
    EXPECT_EQ(rows[1], rows[0]);
  }
}

// While its rows are made ahead, the file is flushed as well, until the
// commit; a short commit by itself flushes nothing.
TEST_F(KdbFileTest, APackAheadHasItsFileFlushedUntilTheCommit) {
  if (std::thread::hardware_concurrency() <= 1) GTEST_SKIP() << "no helper threads";
  Database db;
  create(db);
  CacheFile& cache = *db.getCacheFile();
  std::vector<KdfPageAhead> pages;
  for (int32_t i = 0; i < 3; ++i) {
    int32_t p;
    void* a;
    ASSERT_EQ(cache.allocPage(&p, 4096, 108, 999, 0), KdfSuccess);
    ASSERT_EQ(cache.addrForWrite(p, &a), KdfSuccess);
    std::memset(a, i + 1, 100);
    pages.push_back({p, 4096});
  }
  const uint64_t before = FileFlusher::flushes();
  ASSERT_EQ(db.commit(), KdbResult::Success);
  EXPECT_EQ(FileFlusher::flushes(), before);
  for (const KdfPageAhead& p : pages) ASSERT_EQ(cache.addrForWrite(p.page, nullptr), KdfSuccess);
  kdbCachePackAhead(cache, pages);
  EXPECT_EQ(kdbCachePackAheadFinish(cache), pages.size());
  ASSERT_EQ(db.commit(), KdbResult::Success);
  EXPECT_EQ(kdbCacheRowsTakenAhead(cache), pages.size());
  EXPECT_GT(FileFlusher::flushes(), before);
}

// Another process that tries to open file for update when told to; forked
// before this process opens the file, so that it shares none of its SQLite
// state.
class OtherWriter {
 public:
  OtherWriter(const std::string& file, const KdbSchema& schema) {
    if (pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(go_[1]);
      char c;
      if (read(go_[0], &c, 1) != 1) _exit(9);
      Database db;
      _exit(KdbSession::openDb(&db, file.c_str(), KdfOpenUpdate, &schema) == KdbResult::CannotOpen ? 0 : 1);
    }
    close(go_[0]);
  }
  // Whether its open was refused.
  bool refused() {
    if (pid_ <= 0 || write(go_[1], "x", 1) != 1) return false;
    close(go_[1]);
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A long commit whose writing fails part way stops its helpers, reports the
// failure and leaves the file as it was committed before; the file stays
// the writer's (the flusher's handle, closed while the writer holds its
// locks, drops none of them).
TEST_F(KdbFileTest, ALongCommitThatFailsPartWayLeavesTheCommittedFile) {
  Database db;
  writeLongPages(schema(), db, path("model.db"), true);
  const std::vector<std::string> before = storedPageRows(path("model.db"));
  sqlExec(path("model.db"),
          "CREATE TRIGGER refuse BEFORE UPDATE ON kdb_page WHEN new.id = 60 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  OtherWriter other(path("model.db"), schema());
  reopen(db);
  CacheFile* cache = db.getCacheFile();
  for (int32_t i = 0; i < kLongPages; ++i) {
    void* a;
    ASSERT_EQ(cache->addrForWrite(i + 1, &a), KdfSuccess);
    std::memset(a, i % 4 == 1 ? 0x5a : 0, 64);
  }
  const uint64_t flushes = FileFlusher::flushes();
  EXPECT_NE(db.commit(), KdbResult::Success);
  EXPECT_GT(FileFlusher::flushes(), flushes);
  EXPECT_TRUE(other.refused());
  KdbSession::close(&db);
  sqlExec(path("model.db"), "DROP TRIGGER refuse");
  EXPECT_EQ(storedPageRows(path("model.db")), before);
}

// New pages take the number after the highest stored one, whatever was
// made, dropped, committed or rolled back before.
TEST_F(KdbFileTest, NewPagesTakeTheNumberAfterTheHighestRow) {
  enum Op { Alloc, Drop, Commit, Rollback };
  struct Step {
    Op op;
    int32_t page;  // the page a new one gets, or the one dropped
  } steps[] = {
      {Alloc, 1},  {Alloc, 2},    {Alloc, 3}, {Drop, 3},     {Alloc, 3}, {Drop, 2}, {Alloc, 4},
      {Commit, 0}, {Alloc, 5},    {Drop, 4},  {Rollback, 0}, {Alloc, 5}, {Drop, 5}, {Drop, 4},
      {Alloc, 4},  {Rollback, 0}, {Drop, 4},  {Commit, 0},   {Alloc, 4}, {Alloc, 5},
  };
  Database db;
  create(db);
  CacheFile* cache = db.getCacheFile();
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    int32_t p = 0;
    switch (s.op) {
      case Alloc:
        ASSERT_EQ(cache->allocPage(&p, 4096, 108, 999, 0), KdfSuccess);
        EXPECT_EQ(p, s.page);
        break;
      case Drop: ASSERT_EQ(cache->deletePage(s.page), KdfSuccess); break;
      case Commit: ASSERT_EQ(db.commit(), KdbResult::Success); break;
      case Rollback: ASSERT_EQ(db.rollback(), KdbResult::Success); break;
    }
  }
  // What another writer adds between our transactions counts too.
  KdbSession::close(&db);
  sqlExec(path("model.db"),
          "INSERT INTO kdb_page(id, kind, owner, flag, capacity, cur_size, data) VALUES(9, 108, 999, 0, 16, 16, x'')");
  reopen(db);
  int32_t p = 0;
  ASSERT_EQ(db.getCacheFile()->allocPage(&p, 4096, 108, 999, 0), KdfSuccess);
  EXPECT_EQ(p, 10);
}

// A page made and never written is stored as zeros with the checksum of
// its zeros, as a page written with zeros is, even when the commit that
// stores it failed once.
TEST_F(KdbFileTest, PagesNeverWrittenStoreTheChecksumOfTheirZeros) {
  const int32_t sizes[] = {4096, 131072, 131072, 4096};
  const int32_t written = 2;  // the one page given bytes
  auto fill = [&](CacheFile* cache, int32_t from, int32_t to, bool writeAll) {
    for (int32_t i = from; i < to; ++i) {
      int32_t p;
      void* a;
      ASSERT_EQ(cache->allocPage(&p, sizes[i], 108, 999, 0), KdfSuccess);
      ASSERT_EQ(p, i + 1);
      if (writeAll || p == written) {
        ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
        if (p == written) static_cast<char*>(a)[5] = 'q';
      }
    }
  };
  // The reference: every page written.
  Database db;
  create(db, "ref.db");
  fill(db.getCacheFile(), 0, 4, true);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  // Page 1's checksum is refused while the file holds fewer than 4 pages.
  create(db);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  sqlExec(path("model.db"),
          "CREATE TRIGGER refuse BEFORE UPDATE ON kdb_page WHEN new.id = 1 AND (SELECT count(*) FROM kdb_page) < 4"
          " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  reopen(db);
  fill(db.getCacheFile(), 0, 3, false);
  EXPECT_NE(db.commit(), KdbResult::Success);
  fill(db.getCacheFile(), 3, 4, false);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  const std::vector<std::string> rows = storedPageRows(path("model.db")), ref = storedPageRows(path("ref.db"));
  ASSERT_EQ(rows.size(), 4u);
  ASSERT_EQ(ref.size(), 4u);
  auto field = [](const std::string& row, int k) {
    size_t at = 0;
    for (int i = 0; i < k; ++i) at = row.find('|', at) + 1;
    return row.substr(at, row.find('|', at) - at);
  };
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i + 1 == written) {
      EXPECT_EQ(rows[i], ref[i]);
      continue;
    }
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(field(rows[i], k), field(ref[i], k)) << k;  // id, sizes, checksum
    EXPECT_NE(field(rows[i], 3), "");
    EXPECT_EQ(field(rows[i], 5), "");  // no bytes stored
  }
  // Read back against their checksums.
  reopen(db);
  for (int32_t i = 0; i < 4; ++i) {
    void* a;
    ASSERT_EQ(db.getCacheFile()->addrForRead(i + 1, &a, 0), KdfSuccess);
    std::vector<char> want(size_t(sizes[i]), 0);
    if (i + 1 == written) want[5] = 'q';
    EXPECT_EQ(std::memcmp(a, want.data(), want.size()), 0) << i;
  }
}

// Files made before keep their list and set entries in rowid tables with an
// (owner, seq) index; reading and changing them answers as in a new file.
TEST_F(KdbFileTest, EntriesInRowidTablesOfOlderFilesReadAndChangeTheSame) {
  auto labelsOf = [&](Database& db) {
    InstanceHandle item, h;
    KeyStructure k(key("Item", "id"));
    k.setInt(0, 1);
    EXPECT_EQ(db.lookup(k, &item), KdbResult::Success);
    ListHandle tags;
    EXPECT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
    std::vector<int64_t> out;
    for (KdbResult r = tags.first(&h); r == KdbResult::Success; r = tags.next(&h)) {
      int64_t l;
      h.getInt(attr("Tag", "label"), &l);
      out.push_back(l);
    }
    return out;
  };
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "rowid tables" : "new tables");
    const std::string name = older ? "old.db" : "new.db";
    Database db;
    create(db, name);
    InstanceHandle item, g, t[4];
    ASSERT_EQ(insertItem(db, 1, "a", &item), KdbResult::Success);
    KeyStructure gk(key("Group", "id"));
    gk.setInt(0, 7);
    ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
    ListHandle tags;
    SetHandle members;
    ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
    ASSERT_EQ(members.bind(g, attr("Group", "members")), KdbResult::Success);
    for (int i = 0; i < 4; ++i) {
      KeyStructure k(key("Tag", "label"));
      k.setInt(0, i);
      ASSERT_EQ(db.insert(k, &t[i]), KdbResult::Success);
      ASSERT_EQ(tags.append(t[i % 3]), KdbResult::Success);  // 0 1 2 0
    }
    ASSERT_EQ(members.insert(item), KdbResult::Success);
    ASSERT_EQ(db.commit(), KdbResult::Success);
    KdbSession::close(&db);
    if (older)
      sqlExec(path(name),
              "CREATE TABLE o(owner INTEGER NOT NULL, seq INTEGER NOT NULL, member INTEGER NOT NULL);"
              "INSERT INTO o SELECT * FROM s_Item_tags ORDER BY owner, seq; DROP TABLE s_Item_tags;"
              "ALTER TABLE o RENAME TO s_Item_tags;"
              "CREATE INDEX s_Item_tags_o ON s_Item_tags(owner, seq); CREATE INDEX s_Item_tags_r ON s_Item_tags(member);"
              "CREATE TABLE o(owner INTEGER NOT NULL, seq INTEGER NOT NULL, member INTEGER NOT NULL);"
              "INSERT INTO o SELECT * FROM s_Group_members; DROP TABLE s_Group_members;"
              "ALTER TABLE o RENAME TO s_Group_members;"
              "CREATE UNIQUE INDEX s_Group_members_m ON s_Group_members(owner, member);"
              "CREATE INDEX s_Group_members_o ON s_Group_members(owner, seq);"
              "CREATE INDEX s_Group_members_r ON s_Group_members(member)");
    reopen(db, name);
    EXPECT_EQ(labelsOf(db), (std::vector<int64_t>{0, 1, 2, 0}));
    ASSERT_EQ(db.lookup(gk, &g), KdbResult::Success);
    KeyStructure ik(key("Item", "id"));
    ik.setInt(0, 1);
    ASSERT_EQ(db.lookup(ik, &item), KdbResult::Success);
    ASSERT_EQ(tags.bind(item, attr("Item", "tags")), KdbResult::Success);
    ASSERT_EQ(members.bind(g, attr("Group", "members")), KdbResult::Success);
    KeyStructure k3(key("Tag", "label"));
    k3.setInt(0, 3);
    ASSERT_EQ(db.lookup(k3, &t[3]), KdbResult::Success);
    ASSERT_EQ(tags.insertAt(0, t[3]), KdbResult::Success);
    ASSERT_EQ(tags.insertAt(2, t[3]), KdbResult::Success);
    ASSERT_EQ(tags.removeAt(4), KdbResult::Success);
    EXPECT_EQ(labelsOf(db), (std::vector<int64_t>{3, 0, 3, 1, 0}));
    EXPECT_EQ(members.insert(item), KdbResult::DuplicateKey);
    ASSERT_EQ(members.remove(item), KdbResult::Success);
    EXPECT_EQ(members.remove(item), KdbResult::NoRow);
    ASSERT_EQ(db.commit(), KdbResult::Success);
    KdbSession::close(&db);
    reopen(db, name);
    EXPECT_EQ(labelsOf(db), (std::vector<int64_t>{3, 0, 3, 1, 0}));
    KdbSession::close(&db);
  }
}

// Packed or deflated bytes that do not make the page's size are damage, and
// so is a form the store does not know: the file is refused.
TEST_F(KdbFileTest, PackedBytesThatDoNotMakeThePageAreDamaged) {
  // The page (4096 bytes, 'x' at 4000) as the packed form without deflate
  // holds it, or as written: deflated.
  const char* forms[] = {
      "UPDATE kdb_page SET data = x'00' || zeroblob(500) || x'0178' || zeroblob(11), packed = 1 WHERE packed > 0",
      "SELECT 1",
  };
  const char* edits[] = {
      "UPDATE kdb_page SET data = substr(data, 1, length(data) - 1) WHERE packed > 0",
      "UPDATE kdb_page SET data = data || x'00' WHERE packed > 0",
      "UPDATE kdb_page SET data = x'ff' || data WHERE packed > 0",
      "UPDATE kdb_page SET cur_size = cur_size - 8 WHERE packed > 0",
      "UPDATE kdb_page SET packed = 3 - packed WHERE packed > 0",
      "UPDATE kdb_page SET packed = 3 WHERE packed > 0",
  };
  for (const char* form : forms)
    for (const char* edit : edits) {
      SCOPED_TRACE(std::string(form) + "; " + edit);
      Database db;
      create(db, "damaged.db");
      CacheFile* cache = db.getCacheFile();
      int32_t p;
      void* a;
      ASSERT_EQ(cache->allocPage(&p, 4096, 108, 999, 0), KdfSuccess);
      ASSERT_EQ(cache->addrForWrite(p, &a), KdfSuccess);
      static_cast<char*>(a)[4000] = 'x';
      ASSERT_EQ(db.commit(), KdbResult::Success);
      KdbSession::close(&db);
      sqlExec(path("damaged.db"), form);
      Database intact;  // the form itself reads
      ASSERT_EQ(KdbSession::openDb(&intact, path("damaged.db").c_str(), KdfOpenUpdate, &schema()), KdbResult::Success);
      KdbSession::close(&intact);
      sqlExec(path("damaged.db"), edit);
      EXPECT_EQ(KdbSession::openDb(&db, path("damaged.db").c_str(), KdfOpenUpdate, &schema()), KdbResult::DamagedFile);
      if (db.isOpen()) KdbSession::close(&db);
      std::remove(path("damaged.db").c_str());
    }
}
TEST_F(KdbFileTest, AnEndedWriterLosesOnlyWhatItHadNotCommitted) {
  {
    Database db;
    create(db);
    ASSERT_EQ(db.commit(), KdbResult::Success);
  }
  const std::string file = path("model.db");
  const KdbSchema* s = &schema();
  const KdbKey* id = &key("Item", "id");
  EXPECT_EXIT(
      {
        Database db;
        if (KdbSession::openDb(&db, file.c_str(), KdfOpenUpdate, s) != 0) _exit(2);
        CacheFile* c = db.getCacheFile();
        int32_t page;
        void* a;
        for (int32_t i = 1; i <= 10; ++i) {
          KeyStructure k(*id);
          k.setInt(0, i);
          if (db.insert(k, nullptr) != 0) _exit(3);
        }
        if (c->allocPage(&page, 4096, 108, 999, 0) != 0 || page != 1) _exit(4);
        c->addrForWrite(page, &a);
        std::memset(a, 'C', 4096);
        if (db.commit() != 0) _exit(5);
        for (int32_t i = 11; i <= 20; ++i) {
          KeyStructure k(*id);
          k.setInt(0, i);
          db.insert(k, nullptr);
        }
        c->addrForWrite(page, &a);
        std::memset(a, 'U', 4096);
        c->allocPage(&page, 4096, 108, 999, 0);
        _exit(0);  // no commit, no close
      },
      ::testing::ExitedWithCode(0), "");
  Database db;
  reopen(db);
  EXPECT_EQ(itemCount(db, entity("Item")), 10);
  KeyStructure k(key("Item", "id"));
  EXPECT_EQ(db.lookupMax(&k, 0, nullptr), KdbResult::Success);
  int64_t max = 0;
  k.getInt(0, &max);
  EXPECT_EQ(max, 10);
  void* a;
  ASSERT_EQ(db.getCacheFile()->addrForRead(1, &a, 0), KdfSuccess);
  EXPECT_EQ(static_cast<char*>(a)[4095], 'C');
  EXPECT_EQ(db.getCacheFile()->addrForRead(2, &a, 0), KdfNoSuchPage);
}

// SQLite's default file layer, but for the removal of a journal, which ends
// the process: a commit then leaves its journal hot beside the file, which
// holds the whole transaction.
sqlite3_vfs* g_fileLayer = nullptr;
int endAtJournalRemoval(sqlite3_vfs*, const char* name, int syncFolder) {
  const std::string removed = name;
  if (removed.size() > 8 && removed.compare(removed.size() - 8, 8, "-journal") == 0) _exit(0);
  return g_fileLayer->xDelete(g_fileLayer, name, syncFolder);
}
void endProcessAtJournalRemoval() {
  static sqlite3_vfs ending;
  g_fileLayer = sqlite3_vfs_find(nullptr);
  ending = *g_fileLayer;
  ending.zName = "ending";
  ending.xDelete = endAtJournalRemoval;
  sqlite3_vfs_register(&ending, 1);
}

// The engine's own journal or log is always played, wherever its writer
// ended: in a commit, after its journal was synced and the file written, or
// in the transaction that gives a file made before identities its own; or,
// for a file kept with a write-ahead log, after commits that no checkpoint
// moved into the file. What was committed before is kept; the commit cut
// short is not, the log's commits are.
TEST_F(KdbFileTest, TheFilesOwnJournalOrLogIsPlayedWhereverItsWriterEnded) {
  const struct {
    const char* what;
    const char* before;  // SQL on the closed file first
    bool commits;        // the writer commits ten more items
    int32_t items;       // what the file holds after
  } cases[] = {
      {"in a commit", nullptr, true, 10},
      {"in the transaction that gives the file its identity", "PRAGMA user_version=0", false, 10},
      {"after commits to a file kept with a log", "PRAGMA journal_mode=WAL", true, 20},
  };
  const KdbSchema* s = &schema();
  const KdbKey* id = &key("Item", "id");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("model.db");
    std::filesystem::remove(file);
    {
      Database db;
      create(db);
      for (int32_t i = 1; i <= 10; ++i) ASSERT_EQ(insertItem(db, i, nullptr), KdbResult::Success);
      ASSERT_EQ(db.commit(), KdbResult::Success);
    }
    if (c.before) sqlExec(file, c.before);
    const bool logged = std::string(c.before ? c.before : "").find("WAL") != std::string::npos;
    EXPECT_EXIT(
        {
          if (!logged) endProcessAtJournalRemoval();
          Database db;
          if (KdbSession::openDb(&db, file.c_str(), KdfOpenUpdate, s) != 0) _exit(2);
          for (int32_t i = 11; c.commits && i <= 20; ++i) {
            KeyStructure k(*id);
            k.setInt(0, i);
            if (db.insert(k, nullptr) != 0 || db.commit() != 0) _exit(3);
          }
          _exit(logged ? 0 : 4);  // no close: nothing checkpointed
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(file + (logged ? "-wal" : "-journal")));
    Database db;
    reopen(db);
    EXPECT_EQ(itemCount(db, entity("Item")), c.items);
    KdbSession::close(&db);
    for (const char* beside : {"-journal", "-wal", "-shm"}) EXPECT_FALSE(std::filesystem::exists(file + beside));
  }
}

struct BadFileCase {
  const char* what;
  int32_t result;
};

TEST_F(KdbFileTest, UnusableFilesAreRefusedAndLeftUnchanged) {
  const std::string good = path("good.db");
  makeFile(*this, good, schema(), key("Item", "id"));
  const std::string whole = readFile(good);
  ASSERT_GT(whole.size(), 8192u);

  struct Case {
    const char* what;
    std::string content;
    int32_t result;
  };
  std::string sqliteOnly;
  {
    const std::string p = path("plain.db");
    sqlExec(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);");
    sqliteOnly = readFile(p);
  }
  const Case cases[] = {
      {"text file", "this is a text file, not a database\n", KdbResult::NotEngineFile},
      {"empty file", "", KdbResult::NotEngineFile},
      {"sqlite file of another program", sqliteOnly, KdbResult::NotEngineFile},
      {"truncated", whole.substr(0, whole.size() / 2), KdbResult::DamagedFile},
      {"header only", whole.substr(0, 100), KdbResult::DamagedFile},
  };
  static std::vector<std::string> messages;
  messages.clear();
  KdbSession::registerMessageCallback([](const char* text, int32_t type) {
    if (type == 2) messages.push_back(text);
  });
  for (const auto& c : cases) {
    const std::string p = path("bad.db");
    {
      std::ofstream f(p, std::ios::binary | std::ios::trunc);
      f << c.content;
    }
    for (KdfOpen_t mode : {KdfOpenUpdate, KdfOpenInspect}) {
      Database db;
      KdbResult r = KdbSession::openDb(&db, p.c_str(), mode, mode == KdfOpenUpdate ? &schema() : nullptr);
      EXPECT_EQ(r, c.result) << c.what << " mode " << mode;
      EXPECT_FALSE(db.isOpen()) << c.what;
      EXPECT_EQ(readFile(p), c.content) << c.what;
      EXPECT_FALSE(std::filesystem::exists(p + "-journal")) << c.what;
    }
  }
  KdbSession::registerMessageCallback(nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages[0].find("probably not a kdf file"), std::string::npos);

  Database db;
  EXPECT_EQ(KdbSession::openDb(&db, path("missing.db").c_str(), KdfOpenUpdate, &schema()), KdbResult::CannotOpen);
  EXPECT_EQ(KdbSession::openDb(&db, good.c_str(), KdfOpenCreate, &schema()), KdbResult::CannotOpen);
  EXPECT_EQ(KdbSession::openDb(&db, path("new.db").c_str(), KdfOpenCreate, nullptr), KdbResult::CannotOpen);
  EXPECT_FALSE(std::filesystem::exists(path("new.db")));
  EXPECT_EQ(KdbSession::openDb(&db, dir_.c_str(), KdfOpenUpdate, &schema()), KdbResult::CannotOpen);
  EXPECT_EQ(readFile(good), whole);
}

TEST_F(KdbFileTest, OtherPlatformsAndVersionsGiveResult54ButOpenForInspection) {
  struct Case {
    const char* what;
    const char* sql;
    int32_t platform;
  };
  const Case cases[] = {
      {"32-bit little-endian", "UPDATE kdb_meta SET value='7' WHERE name='platform'", 7},
      {"big-endian", "UPDATE kdb_meta SET value='1' WHERE name='platform'", 1},
      {"newer engine", "UPDATE kdb_meta SET value='2.0' WHERE name='engine_version'", 9},
  };
  for (const auto& c : cases) {
    const std::string p = path("other.db");
    std::filesystem::remove(p);
    makeFile(*this, p, schema(), key("Item", "id"));
    sqlExec(p, c.sql);
    const std::string before = readFile(p);
    Database db;
    EXPECT_EQ(KdbSession::openDb(&db, p.c_str(), KdfOpenUpdate, &schema()), KdbResult::OtherPlatform) << c.what;
    EXPECT_EQ(KdbResult(KdbResult::OtherPlatform).SQLCode() < 0, true);
    EXPECT_FALSE(db.isOpen());
    ASSERT_EQ(KdbSession::openDb(&db, p.c_str(), KdfOpenInspect, nullptr), KdbResult::Success) << c.what;
    EXPECT_EQ(db.getPlatformType(), c.platform) << c.what;
    KdbSession::close(&db);
    EXPECT_EQ(readFile(p), before) << c.what;
  }
}

TEST_F(KdbFileTest, AFileMissingItsTablesIsDamaged) {
  for (const char* sql : {"DROP TABLE e_Tag", "DROP TABLE kdb_page", "DROP TABLE kdb_entity", "DROP TABLE s_Group_members"}) {
    const std::string p = path("model.db");
    std::filesystem::remove(p);
    makeFile(*this, p, schema(), key("Item", "id"));
    sqlExec(p, sql);
    const std::string before = readFile(p);
    Database db;
    EXPECT_EQ(KdbSession::openDb(&db, p.c_str(), KdfOpenUpdate, &schema()), KdbResult::DamagedFile) << sql;
    EXPECT_EQ(KdbSession::openDb(&db, p.c_str(), KdfOpenInspect, nullptr), KdbResult::DamagedFile) << sql;
    EXPECT_EQ(readFile(p), before) << sql;
  }
}

TEST_F(KdbFileTest, ASchemaThatDisagreesWithTheFileGives54) {
  makeFile(*this, path("model.db"), schema(), key("Item", "id"));
  KdbSchemaDesc d = kdbTestSchemaDesc();
  d.entities[2].attributes[2].type = KdbType::Int32;  // Item.value was a double
  std::string err;
  auto changed = KdbSchema::build(d, &err);
  ASSERT_TRUE(changed) << err;
  Database db;
  EXPECT_EQ(KdbSession::openDb(&db, path("model.db").c_str(), KdfOpenUpdate, changed.get()), KdbResult::OtherPlatform);
  // A newer schema that only adds is taken: the file gains the new parts.
  KdbSchemaDesc grown = kdbTestSchemaDesc();
  KdbAttributeDesc note;
  note.name = "note";
  note.type = KdbType::String;
  grown.entities[2].attributes.push_back(note);
  grown.entities[2].keys.push_back({"note", {"note"}, false});
  KdbEntityDesc extra;
  extra.name = "Extra";
  extra.attributes = {note};
  grown.entities.push_back(extra);
  grown.version = "3.11";
  auto bigger = KdbSchema::build(grown, &err);
  ASSERT_TRUE(bigger) << err;
  ASSERT_EQ(KdbSession::openDb(&db, path("model.db").c_str(), KdfOpenUpdate, bigger.get()), KdbResult::Success);
  EXPECT_EQ(itemCount(db, *bigger->findEntity("Item")), 200);
  InstanceHandle h;
  ASSERT_EQ(db.lookupByAutoId(*bigger->findEntity("Item"), 5, &h), KdbResult::Success);
  ASSERT_EQ(h.setText(*bigger->findEntity("Item")->findAttribute("note"), "n"), KdbResult::Success);
  EXPECT_STREQ(db.getSchemaVersion(), "3.11");
}

TEST_F(KdbFileTest, InspectionFindsEntitiesAndAttributesByName) {
  {
    Database db;
    create(db);
    for (int32_t id : {4, 20001, 9}) ASSERT_EQ(insertItem(db, id, nullptr), KdbResult::Success);
    ASSERT_EQ(db.commit(), KdbResult::Success);
  }
  Database db;
  ASSERT_EQ(KdbSession::openDb(&db, path("model.db").c_str(), KdfOpenInspect, nullptr), KdbResult::Success);
  const KdbSchema* s = db.getSchema();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, &schema());
  const KdbEntity* item = s->findEntity("Item");
  ASSERT_NE(item, nullptr);
  const KdbAttribute* id = item->findAttribute("id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(s->findEntity("SpecialItem")->base(), item);
  EXPECT_EQ(s->findEntity("Nothing"), nullptr);
  BaseIter it;
  ASSERT_EQ(db.getAll(*item, &it), KdbResult::Success);
  EXPECT_EQ(it.getCount(), 3);
  int64_t largest = 0;
  InstanceHandle h;
  KdbResult r;
  while ((r = it.next(&h)) == KdbResult::Success) {
    int64_t v = 0;
    ASSERT_EQ(DbValue(h, *id).get(&v), KdbResult::Success);
    largest = std::max(largest, v);
  }
  EXPECT_EQ(r, KdbResult::EndOfIteration);
  EXPECT_EQ(largest, 20001);
  // Nothing is written through an inspection.
  ASSERT_EQ(db.lookupByAutoId(*item, 1, &h), KdbResult::Success);
  EXPECT_EQ(h.setInt(*id, 1), KdbResult::ReadOnly);
  EXPECT_EQ(db.allocate(*item, &h), KdbResult::ReadOnly);
  int32_t page;
  EXPECT_EQ(db.getCacheFile()->allocPage(&page, 10, 108, 999, 0), KdfReadOnly);
  // Handles of the test schema do not fit this database.
  EXPECT_EQ(db.getAll(entity("Item"), &it), KdbResult::InvalidHandle);
}

sqlite3* heldReader(const std::string& file, const char* begin) {
  sqlite3* r = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &r, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The count leaves the transaction holding its read lock.
  EXPECT_EQ(sqlite3_exec(r, begin, nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(r, "SELECT count(*) FROM kdb_meta", nullptr, nullptr, nullptr), SQLITE_OK);
  return r;
}

TEST_F(KdbFileTest, ACommitWaitsForAReaderToFinish) {
  KdbSession::setLockWait(KdbSession::kDefaultLockWaitMs);
  Database writer;
  create(writer);
  ASSERT_EQ(insertItem(writer, 1, "first"), KdbResult::Success);
  ASSERT_EQ(writer.commit(), KdbResult::Success);
  sqlite3* reader = heldReader(path("model.db"), "BEGIN");
  f7test::LockRelease release{[&] { EXPECT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }};
  release.install();
  ASSERT_EQ(insertItem(writer, 2, "second"), KdbResult::Success);
  EXPECT_EQ(writer.commit(), KdbResult::Success);
  EXPECT_GE(release.calls, 1);
  KdbSession::close(&writer);
  sqlite3_close(reader);
  Database check;
  ASSERT_EQ(KdbSession::openDb(&check, path("model.db").c_str(), KdfOpenInspect, nullptr), KdbResult::Success);
  EXPECT_EQ(itemCount(check, *check.getSchema()->findEntity("Item")), 2);
}

TEST_F(KdbFileTest, AnOpenWaitsForTheWriterBeforeIt) {
  KdbSession::setLockWait(KdbSession::kDefaultLockWaitMs);
  Database first;
  create(first);
  ASSERT_EQ(insertItem(first, 1, "first"), KdbResult::Success);
  ASSERT_EQ(first.commit(), KdbResult::Success);
  f7test::LockRelease release{[&] { KdbSession::close(&first); }};
  release.install();
  Database second;
  ASSERT_EQ(KdbSession::openDb(&second, path("model.db").c_str(), KdfOpenUpdate, &schema()), KdbResult::Success);
  EXPECT_EQ(release.calls, 1);
  EXPECT_EQ(itemCount(second, entity("Item")), 1);
}

TEST_F(KdbFileTest, AWaitForALockThatStaysHeldEndsAtTheLimit) {
  {
    Database db;
    create(db);
    ASSERT_EQ(db.commit(), KdbResult::Success);
  }
  sqlite3* other = heldReader(path("model.db"), "BEGIN IMMEDIATE");
  for (int32_t limit : {0, 40}) {
    KdbSession::setLockWait(limit);
    f7test::LockRelease waits{[] {}};
    waits.install();
    Database db;
    EXPECT_EQ(KdbSession::openDb(&db, path("model.db").c_str(), KdfOpenUpdate, &schema()), KdbResult::CannotOpen)
        << limit;
    EXPECT_EQ(waits.calls > 0, limit > 0) << limit;
  }
  sqlite3_close(other);
}

// A lock missed through one whole wait is given up at once afterwards: the
// next commit of the same open beside the same reader does not wait again.
TEST_F(KdbFileTest, ALockMissedOnceIsNotWaitedForAgain) {
  Database writer;
  create(writer);
  ASSERT_EQ(writer.commit(), KdbResult::Success);
  sqlite3* reader = heldReader(path("model.db"), "BEGIN");
  KdbSession::setLockWait(20);
  f7test::LockRelease waits{[] {}};
  waits.install();
  for (int32_t id : {1, 2}) {
    ASSERT_EQ(insertItem(writer, id, id == 1 ? "first" : "second"), KdbResult::Success) << id;
    EXPECT_EQ(writer.commit(), KdbResult::CannotOpen) << id;
    EXPECT_EQ(waits.calls, 1) << "after commit " << id;
  }
  sqlite3_close(reader);
}

TEST_F(KdbFileTest, OneWriterAtATime) {
  {
    Database db;
    create(db);
    ASSERT_EQ(db.commit(), KdbResult::Success);
  }
  const std::string file = path("model.db");
  // The other process starts before this one opens the file, so that it
  // shares nothing of this process's SQLite state.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 1) _exit(9);
    Database db;
    if (KdbSession::openDb(&db, file.c_str(), KdfOpenUpdate, &schema()) != KdbResult::CannotOpen) _exit(1);
    // It may still read what was committed.
    if (KdbSession::openDb(&db, file.c_str(), KdfOpenInspect, nullptr) != 0) _exit(2);
    _exit(0);
  }
  close(ready[0]);
  Database writer;
  reopen(writer);
  ASSERT_EQ(write(ready[1], "x", 1), 1);
  close(ready[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A second writer in this process is refused as well.
  Database second;
  EXPECT_EQ(KdbSession::openDb(&second, file.c_str(), KdfOpenUpdate, &schema()), KdbResult::CannotOpen);
  KdbSession::close(&writer);
  EXPECT_EQ(KdbSession::openDb(&second, file.c_str(), KdfOpenUpdate, &schema()), KdbResult::Success);
}

TEST_F(KdbFileTest, CompactReclaimsFreeSpaceAndKeepsRows) {
  Database db;
  create(db);
  InstanceHandle g, keep;
  KeyStructure gk(key("Group", "id"));
  gk.setInt(0, 1);
  ASSERT_EQ(db.insert(gk, &g), KdbResult::Success);
  for (int32_t i = 1; i <= 3000; ++i) {
    InstanceHandle h;
    ASSERT_EQ(insertItem(db, i, ("item number " + std::to_string(i)).c_str(), &h), KdbResult::Success);
    if (i == 3000) keep = h;
  }
  ASSERT_EQ(keep.setRef(attr("Item", "owner"), g), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  BaseIter it;
  ASSERT_EQ(db.getAll(entity("Item"), &it), KdbResult::Success);
  InstanceHandle h;
  for (int32_t i = 1; i < 3000; ++i) {
    ASSERT_EQ(it.next(&h), KdbResult::Success);
    ASSERT_EQ(h.remove(), KdbResult::Success);
  }
  int64_t size = 0;
  EXPECT_EQ(db.compact(&size), KdbResult::BadArgument);  // uncommitted work stays uncommitted
  ASSERT_EQ(db.commit(), KdbResult::Success);
  float fraction = 0;
  int32_t freeBytes = 0;
  int64_t before = 0;
  ASSERT_EQ(db.getFrag(&fraction, &freeBytes), KdbResult::Success);
  ASSERT_EQ(db.getFileSize(&before), KdbResult::Success);
  EXPECT_GT(fraction, 0.05f);
  EXPECT_GT(freeBytes, 0);
  ASSERT_EQ(db.compact(&size), KdbResult::Success);
  EXPECT_LT(size, before);
  ASSERT_EQ(db.getFrag(&fraction, &freeBytes), KdbResult::Success);
  EXPECT_EQ(freeBytes, 0);
  // Row handles and references outlive the compaction.
  InstanceHandle owner;
  ASSERT_EQ(keep.getRef(attr("Item", "owner"), &owner), KdbResult::Success);
  EXPECT_EQ(owner.getPageReference(), g.getPageReference());
  ASSERT_EQ(insertItem(db, 1, "new"), KdbResult::Success);
  ASSERT_EQ(db.rollback(), KdbResult::Success);
  EXPECT_EQ(itemCount(db, entity("Item")), 1);
}

TEST_F(KdbFileTest, InjectedFaults) {
  Database db;
  create(db);
  KdbFaultInjector::failNext(KdbResult::NoMemory);
  EXPECT_EQ(insertItem(db, 1, "a"), KdbResult::NoMemory);
  EXPECT_EQ(itemCount(db, entity("Item")), 0);
  // A named fault waits for its operation.
  KdbFaultInjector::failNext(KdbResult::EngineError, "commit");
  ASSERT_EQ(insertItem(db, 1, "a"), KdbResult::Success);
  KdbResult r = db.commit();
  EXPECT_EQ(r, KdbResult::EngineError);
  EXPECT_LT(r.SQLCode(), 0);
  EXPECT_EQ(db.commit(), KdbResult::Success);
  KdbFaultInjector::throwNext(KdbResult::NullReference, "lookup");
  KeyStructure k(key("Item", "id"));
  k.setInt(0, 1);
  try {
    db.lookup(k, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const KdbException& e) {
    EXPECT_EQ(e.result(), KdbResult::NullReference);
  }
  EXPECT_EQ(db.lookup(k, nullptr), KdbResult::Success);
  KdbFaultInjector::failNext(KdfIoError, "allocPage");
  int32_t page;
  EXPECT_EQ(db.getCacheFile()->allocPage(&page, 16, 108, 999, 0), KdfIoError);
  EXPECT_EQ(cacheResult(db.getCacheFile(), KdfIoError), KdbResult::PageError);
  EXPECT_EQ(db.getCacheFile()->allocPage(&page, 16, 108, 999, 0), KdfSuccess);
}

TEST(KdbSysUtilsTest, NamesTheRunningSystem) {
  EXPECT_STRNE(KdbSysUtils::get_system_name(), "");
}

TEST(KdbTransactionTest, HandlesLeaveTheTransaction) {
  DbFileTransaction t;
  int32_t a = t.addHandle(), b = t.addHandle();
  EXPECT_NE(a, b);
  EXPECT_EQ(t.removeHandle(a), KdbResult::Success);
  EXPECT_EQ(t.removeHandle(a), KdbResult::InvalidHandle);
  EXPECT_EQ(t.handleCount(), 1);
}

}  // namespace
