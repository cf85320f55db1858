// A disk that fills while a transaction writes: whatever SQLite makes of the
// failure (the statement undone, or the whole transaction), the file stays
// at its last commit until the caller rolls back, and writes work again
// after that.
#include <cstring>
#include <vector>

#include "platform/kdb_fixture.h"
#include "support/full_disk_vfs.h"

namespace {

using KdbFullDiskTest = KdbTest;

constexpr int32_t kCommitted = 500;

int32_t itemCount(Database& db, const KdbEntity& e) {
  int32_t n = -1;
  EXPECT_EQ(db.getCount(e, &n), KdbResult::Success);
  return n;
}

// Rows of ids from first on, in batches of a statement each (as bulk
// creation writes them), until one fails or count are written.
KdbResult insertBatches(Database& db, const KdbKey& id, int32_t first, int32_t count) {
  constexpr int32_t kBatch = 500;
  std::vector<int64_t> cells(kBatch);
  for (int32_t at = 0; at < count; at += kBatch) {
    for (int32_t i = 0; i < kBatch; ++i) cells[size_t(i)] = first + at + i;
    int32_t done = 0;
    if (KdbResult r = db.insertMany(id, kBatch, cells.data(), nullptr, &done); r != KdbResult::Success) return r;
  }
  return KdbResult::Success;
}

// Each fill level meets the failure at another write: a row batch, a page
// store's row, the journal or the commit.
TEST_F(KdbFullDiskTest, AtEveryFillLevelTheFileKeepsItsLastCommitUntilTheRollback) {
  FullDiskVfs disk;
  {
    Database db;
    create(db);
    ASSERT_EQ(insertBatches(db, key("Item", "id"), 1, kCommitted), KdbResult::Success) << "";
    ASSERT_EQ(db.commit(), KdbResult::Success);
  }
  int32_t lost = 0;
  for (int64_t left = 0; left <= 400000; left += 9973) {
    SCOPED_TRACE("bytes left " + std::to_string(left));
    Database db;
    reopen(db);
    ASSERT_EQ(itemCount(db, entity("Item")), kCommitted);
    disk.leave(left);
    // Rows and pages until the disk is full.
    KdbResult r = insertBatches(db, key("Item", "id"), 100000, 200000);
    for (int32_t i = 0; r == KdbResult::Success && i < 64; ++i) {
      int32_t page = 0;
      void* a = nullptr;
      if (db.getCacheFile()->allocPage(&page, 65536, 108, 999, 0) != KdfSuccess ||
          db.getCacheFile()->addrForWrite(page, &a) != KdfSuccess) {
        r = KdbResult::PageError;
        break;
      }
      std::memset(a, i + 1, 65536);
      if (i % 8 == 7) r = db.commit();
    }
    if (r == KdbResult::Success) r = db.commit();
    ASSERT_NE(r, KdbResult::Success);
    ASSERT_TRUE(disk.refused());
    // Room again: a transaction SQLite ended for the failure takes no more
    // writes, nor a commit, until the rollback.
    disk.unlimited();
    const KdbResult after = insertBatches(db, key("Item", "id"), 900000, 1000);
    if (after != KdbResult::Success) {
      ++lost;
      EXPECT_NE(db.commit(), KdbResult::Success);
    }
    ASSERT_EQ(db.rollback(), KdbResult::Success);
    EXPECT_EQ(itemCount(db, entity("Item")), kCommitted);
    ASSERT_EQ(insertBatches(db, key("Item", "id"), 800000, 500), KdbResult::Success);
    ASSERT_EQ(db.rollback(), KdbResult::Success);
    KdbSession::close(&db);
    reopen(db);
    EXPECT_EQ(itemCount(db, entity("Item")), kCommitted);
  }
  // Some levels end the transaction, not only the statement.
  EXPECT_GT(lost, 0);
  // And the file takes work again.
  Database db;
  reopen(db);
  ASSERT_EQ(insertBatches(db, key("Item", "id"), 700000, 500), KdbResult::Success);
  ASSERT_EQ(db.commit(), KdbResult::Success);
  KdbSession::close(&db);
  reopen(db);
  EXPECT_EQ(itemCount(db, entity("Item")), kCommitted + 500);
}

}  // namespace
