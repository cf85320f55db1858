// Results summary rows, written once per (load step, result type) pair, and
// bulk results buffers flushed into ResultsDataBulk rows.
#include <cstring>
#include <string>

#include "db/results/direct_access_tables.h"
#include "db/results/results_descriptions.h"
#include "db/results/results_summary.h"
#include "db/util/transaction.h"
#include "model_db_fixture.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Makes one blank-padded text field of the width that DbFCreateResTypes reads; no terminator is
// looked for inside it.
std::string padded(const char* text) {
  std::string s(text);
  s.resize(kResultsTextField, ' ');
  return s;
}

// Starts each test with load step 1 and one result type, whose id is kept in type_. Two pieces of
// global state outlive a test's database and are cleared here: the last summary pair and the list
// of pending bulk buffers.
class ResultsSummaryTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    // All zeros forget the remembered pair. Without this, the same ids in a new database would be
    // taken as already written and the row would be missing.
    DbSumResInfoCreate(0, 0, 0);
    KdbRef<SubCase> step;
    ASSERT_EQ(SubCase::insert(step, 1, Db::m_current), KdbResult::Success);
    const std::string primary = padded("Stress Tensor"), secondary = padded("At Nodes"), by = padded("loader");
    const int32_t dataType = 3, form = 1, unit = 0;
    ASSERT_EQ(DbFCreateResTypes(1, primary.c_str(), secondary.c_str(), &dataType, &form, by.c_str(), &unit, &type_),
              0);
  }
  void TearDown() override {
    while (ResultsBulkBuffer* b = DbResultsBulkPending()) {
      // The head moves on before the buffer is freed, since the link is stored in the buffer
      // itself. Buffers left behind by a failing write are dropped here unwritten.
      DbResultsBulkPending() = b->next;
      MemFree(kResultsBulkApplication, b, __FILE__, __LINE__);
    }
    DbSumResInfoCreate(0, 0, 0);
    ModelDbTest::TearDown();
  }
  int32_t rows(const KdbEntity* e) {
    int32_t n = -1;
    Db::m_current->getCount(*e, &n);
    return n;
  }
  // Returns a buffer that the caller owns: it must be freed with MemFree or pushed onto the
  // pending list. Six values are filled in for each entry whatever the class, so a class that
  // stores fewer shows it in its row.
  ResultsBulkBuffer* buffer(int32_t cls, int32_t count) {
    auto* b = static_cast<ResultsBulkBuffer*>(
        MemAlloc(kResultsBulkApplication, sizeof(ResultsBulkBuffer), __FILE__, __LINE__));
    std::memset(b, 0, sizeof *b);
    b->loadStepId = 1;
    b->resultTypeId = type_;
    b->resultClass = cls;
    b->count = count;
    for (int32_t i = 0; i < count; ++i) {
      b->ids[i] = 100 + i;
      b->layerPositionIds[i] = 1;
      b->elementPositionIds[i] = 2;
      b->cids[i] = 3;
      b->cidTypes[i] = 4;
    }
    for (int32_t i = 0; i < 6 * count; ++i) b->values[i] = static_cast<float>(i);
    return b;
  }
  // Appends at the end so that buffers are written in the order pushed, which the failure test
  // needs. Walking the links by address makes an empty list need no special case.
  void push(ResultsBulkBuffer* b) {
    ResultsBulkBuffer** tail = &DbResultsBulkPending();
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = b;
  }
  int32_t type_ = 0;
};

TEST_F(ResultsSummaryTest, SamePairTwiceMakesOneEngineAccess) {
  ASSERT_EQ(DbSumResInfoCreate(type_, 1, 5), 0);
  EXPECT_EQ(rows(SumResInfo::entity), 1);
  KdbRef<SumResInfo> row;
  ASSERT_EQ(SumResInfo::lookup(row, 1, type_, Db::m_current), KdbResult::Success);
  EXPECT_EQ(row.primaryId(), 1);
  EXPECT_EQ(row.secondaryId(), 1);
  EXPECT_EQ(row.datatype(), 5);
  // Writing a summary also sets preference 1400 to 1.
  KdbRef<Preference> loaded;
  ASSERT_EQ(Preference::lookup(loaded, 1400, Db::m_current), KdbResult::Success);
  EXPECT_EQ(loaded.intPref(), 1);

  // The fault stays armed until an engine call uses it up. If it is still armed after both calls,
  // neither reached the engine.
  KdbFaultInjector::failNext(KdbResult::EngineError);
  EXPECT_EQ(DbSumResInfoCreate(type_, 1, 5), 0);
  // The data type is not part of the remembered pair, so a different one is ignored as well.
  EXPECT_EQ(DbSumResInfoCreate(type_, 1, 9), 0);
  EXPECT_TRUE(KdbFaultInjector::armed()) << "the cached pair reached the engine";
  KdbFaultInjector::reset();

  // After a reset the pair is looked up again and found.
  EXPECT_EQ(DbSumResInfoCreate(0, 0, 0), 0);
  // The opposite check: here the fault must be used up, which proves that the reset made the call
  // go to the engine again. Its status does not matter.
  KdbFaultInjector::failNext(KdbResult::EngineError);
  DbSumResInfoCreate(type_, 1, 5);
  EXPECT_FALSE(KdbFaultInjector::armed());
  EXPECT_EQ(rows(SumResInfo::entity), 1);
}

// Each unknown id has its own status, and both are found before anything is inserted. Neither is
// logged as a message.
TEST_F(ResultsSummaryTest, UnknownResultTypeOrLoadStep) {
  EXPECT_EQ(DbSumResInfoCreate(type_ + 1, 1, 0), kDbNoSuchResultType);
  EXPECT_EQ(DbSumResInfoCreate(type_, 2, 0), kDbNoSuchLoadStep);
  EXPECT_EQ(rows(SumResInfo::entity), 0);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ResultsSummaryTest, EngineErrorOfTheSummaryInsertIsReportedAndFlagged) {
  // The "insert" filter lets the lookups of result type and load step pass, so the fault strikes
  // the summary row itself.
  KdbFaultInjector::failNext(KdbResult::EngineError, "insert");
  EXPECT_EQ(DbSumResInfoCreate(type_, 1, 0), kDbStatusEngineError);
  EXPECT_EQ(DbErrorFlagIsSet(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("DbAbort during insert - sum_res_info table"), std::string::npos);
}

// Holds a result class and the array lengths expected in its row for a buffer of three entries.
struct ClassCase {
  int32_t cls;
  int32_t elementPositions, cids, values;
};

TEST_F(ResultsSummaryTest, BulkWriteStoresTheArraysOfItsClass) {
  // For three entries, 3, 9 and 18 values mean one, three and six per entry. Ids and layer
  // positions are stored for all these classes, while element positions and cids depend on the
  // class.
  const ClassCase cases[] = {{21, 0, 0, 3}, {11, 3, 0, 3}, {13, 3, 3, 9}, {23, 0, 3, 9}, {5, 3, 3, 18}};
  for (const ClassCase& k : cases) {
    ResultsBulkBuffer* b = buffer(k.cls, 3);
    ASSERT_EQ(DbResultsBulkWrite(b), 0) << k.cls;
    // DbResultsBulkWrite leaves the buffer with the caller, unlike the flush of the pending list,
    // which frees what it has written.
    MemFree(kResultsBulkApplication, b, __FILE__, __LINE__);
  }
  BaseIter it;
  ASSERT_EQ(Db::m_current->getAll(*ResultsDataBulk::entity, &it), KdbResult::Success);
  InstanceHandle h;
  // Rows are compared with the cases by order alone, so this loop relies on getAll returning them
  // in the order they were written.
  for (const ClassCase& k : cases) {
    ASSERT_EQ(it.next(&h), KdbResult::Success);
    KdbRef<ResultsDataBulk> row = h;
    EXPECT_EQ(row.resultClass(), k.cls);
    EXPECT_EQ(row.ids().getCount(), 3) << k.cls;
    EXPECT_EQ(row.ids().get(2), 102);
    EXPECT_EQ(row.layerPositionIds().getCount(), 3) << k.cls;
    EXPECT_EQ(row.elementPositionIds().getCount(), k.elementPositions) << k.cls;
    EXPECT_EQ(row.cids().getCount(), k.cids) << k.cls;
    EXPECT_EQ(row.cidTypes().getCount(), k.cids) << k.cls;
    EXPECT_EQ(row.values().getCount(), k.values) << k.cls;
  }
}

// Uses the class with six values per entry at full capacity, so each array is stored at its
// greatest length. Checking the last id and the last value would show a row that was cut short.
TEST_F(ResultsSummaryTest, FullBufferIsWrittenWhole) {
  ResultsBulkBuffer* b = buffer(5, kResultsBulkEntries);
  ASSERT_EQ(DbResultsBulkWrite(b), 0);
  MemFree(kResultsBulkApplication, b, __FILE__, __LINE__);
  BaseIter it;
  ASSERT_EQ(Db::m_current->getAll(*ResultsDataBulk::entity, &it), KdbResult::Success);
  InstanceHandle h;
  ASSERT_EQ(it.next(&h), KdbResult::Success);
  KdbRef<ResultsDataBulk> row = h;
  EXPECT_EQ(row.ids().getCount(), kResultsBulkEntries);
  EXPECT_EQ(row.ids().get(kResultsBulkEntries - 1), 100 + kResultsBulkEntries - 1);
  EXPECT_EQ(row.cidTypes().get(7), 4);
  ASSERT_EQ(row.values().getCount(), 6 * kResultsBulkEntries);
  EXPECT_FLOAT_EQ(row.values().get(6 * kResultsBulkEntries - 1), 6.0f * kResultsBulkEntries - 1);
  // Values that do not fit the elements are refused whole.
  const int64_t wide[] = {1, 300};
  KdbVarArray<int8_t> types = row.cidTypes();
  // 300 does not fit an 8-bit element. The 1 before it would fit, but the append is all or
  // nothing, so the count stays as it was.
  EXPECT_EQ(types.appendInts(wide, 2), KdbResult::BadArgument);
  EXPECT_EQ(row.cidTypes().getCount(), kResultsBulkEntries);
}

TEST_F(ResultsSummaryTest, FlushWritesAndFreesEveryBufferAndStopsAtAFailure) {
  EXPECT_EQ(DbResultsBulkFlushAll(), 0);  // nothing pending
  push(buffer(5, 2));
  push(buffer(5, 0));
  EXPECT_EQ(DbResultsBulkWriteAll(), 0);
  EXPECT_EQ(DbResultsBulkPending(), nullptr);
  EXPECT_EQ(rows(ResultsDataBulk::entity), 1) << "an empty buffer is freed unwritten";

  ResultsBulkBuffer* good = buffer(5, 1);
  ResultsBulkBuffer* bad = buffer(5, 1);
  // Load step 9 does not exist. The good buffer ahead of it is still written, which brings the
  // rows to 2, and the bad one stays at the head of the list for TearDown to free.
  bad->loadStepId = 9;
  push(good);
  push(bad);
  EXPECT_EQ(DbResultsBulkWriteAll(), kDbNoSuchLoadStep);
  EXPECT_EQ(DbResultsBulkPending(), bad);
  EXPECT_EQ(rows(ResultsDataBulk::entity), 2);
  // WriteAll reports the failure, while FlushAll returns 0 for the same list, so its callers
  // cannot tell that a buffer is still pending.
  EXPECT_EQ(DbResultsBulkFlushAll(), 0) << "the flush ignores the status";
  EXPECT_EQ(DbResultsBulkPending(), bad);
}

TEST(DirectAccessTables, ReleaseMarksItemsAndFreesTheTables) {
  // The release functions free these blocks, so they must come from the tracked allocator under
  // the same application.
  auto alloc = [](size_t n) { return MemAlloc(kDaApplication, n, __FILE__, __LINE__); };
  auto* store = static_cast<DaArray*>(alloc(sizeof(DaArray)));
  store->count = 2;
  store->items = static_cast<void**>(alloc(2 * sizeof(void*)));
  store->items[0] = alloc(16);
  store->items[1] = nullptr;
  auto* record = static_cast<DaTableRecord*>(alloc(sizeof(DaTableRecord)));
  record->dataStore = store;
  auto* types = static_cast<DaArray*>(alloc(sizeof(DaArray)));
  types->count = 2;
  types->items = static_cast<void**>(alloc(2 * sizeof(void*)));
  types->items[0] = record;
  // Begins as already released, so the first pass meets both a live record and a marked item. The
  // empty item in the data store covers the null case in the same way.
  types->items[1] = kDaReleased;
  DaArrayReleaseItems(types, DaTableItemRelease);
  EXPECT_EQ(types->items[0], kDaReleased);
  // Without the mark, this pass would free the record a second time.
  DaArrayReleaseItems(types, DaTableItemRelease);  // a second pass skips the marked items
  DaTables& t = DaAllTables();
  // The global table takes over the array, so DaFreeAllTables frees it and clears both the slot
  // and its counter.
  t.arrays[6] = types;
  t.counterA[6] = 1;
  DaFreeAllTables();
  EXPECT_EQ(t.arrays[6], nullptr);
  EXPECT_EQ(t.counterA[6], 0);
  DaFreeAllTables();  // all empty: only the zeroing
}

TEST(DirectAccessTables, PositionOutsideTheArrayIsIllegal) {
  // The address is only compared and never followed, so any value other than null would do.
  void* item = reinterpret_cast<void*>(0x10);
  DaArray a{1, &item};
  EXPECT_EQ(DaArrayGet(&a, 0), item);
  testing::internal::CaptureStderr();
  // Position 1 equals the count and is the first one outside the array. The call prints the
  // position and returns null.
  EXPECT_EQ(DaArrayGet(&a, 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal array position: 1\n");
  EXPECT_EQ(DaArrayCount(nullptr), 0);
  const DaTableRecord r1{3, nullptr}, r2{5, nullptr};
  // The comparison gives the difference of the first fields, 3 - 5 = -2, not just a sign.
  EXPECT_EQ(DaTableDescriptorOf(1)->first(&r1, &r2), -2);
  EXPECT_EQ(DaTableDescriptorOf(9), nullptr);
}

}  // namespace

namespace {

// Works on a database session with checkpoints and undo, which the tests below need.
class ResultsSessionTest : public SessionDbTest {
 protected:
  void SetUp() override {
    SessionDbTest::SetUp();
    DbSumResInfoCreate(0, 0, 0);
    KdbRef<SubCase> step;
    ASSERT_EQ(SubCase::insert(step, 1, Db::m_current), KdbResult::Success);
    const std::string primary = padded("Stress"), secondary = padded("Top"), by = padded("");
    const int32_t dataType = 1, form = 1, unit = 0;
    ASSERT_EQ(DbFCreateResTypes(1, primary.c_str(), secondary.c_str(), &dataType, &form, by.c_str(), &unit, &type_),
              0);
    // Closes the setup as an operation of its own, so a later undo takes back only what the test
    // did.
    ASSERT_EQ(DbCheckpoint(), 0);
  }
  int32_t type_ = 0;
};

TEST_F(ResultsSessionTest, CheckpointFlushesPendingBulkBuffers) {
  auto* b = static_cast<ResultsBulkBuffer*>(
      MemAlloc(kResultsBulkApplication, sizeof(ResultsBulkBuffer), __FILE__, __LINE__));
  std::memset(b, 0, sizeof *b);
  b->loadStepId = 1;
  b->resultTypeId = type_;
  b->resultClass = 21;
  b->count = 2;
  // The zeroed buffer has no next link, so it can be made the whole list. From here on the list
  // owns it, and the checkpoint writes and frees it.
  DbResultsBulkPending() = b;
  ASSERT_EQ(DbCheckpoint(), 0);
  EXPECT_EQ(DbResultsBulkPending(), nullptr);
  int32_t rows = 0;
  Db::m_current->getCount(*ResultsDataBulk::entity, &rows);
  EXPECT_EQ(rows, 1);
}

// Undo removes the summary row. If the pair were still remembered, the next call would return at
// once and the row would stay missing.
TEST_F(ResultsSessionTest, UndoForgetsTheLastSummaryPair) {
  ASSERT_EQ(DbSumResInfoCreate(type_, 1, 0), 0);
  ASSERT_EQ(DbCheckpoint(), 0);
  ASSERT_EQ(DbUndoLastOperation(), 0);
  KdbFaultInjector::failNext(KdbResult::EngineError, "lookup");
  DbSumResInfoCreate(type_, 1, 0);
  EXPECT_FALSE(KdbFaultInjector::armed()) << "the pair was looked up again";
}

}  // namespace
