/*
 * Records which load step and result type pairs hold results, and turns pending in-memory buffers
 * into bulk result rows. The walk over the pending list writes one buffer at a time, and each
 * write first makes sure that the summary row of its pair exists. One module state holds both the
 * head of that list and the last pair written, so repeated calls for the same pair skip the
 * database. That cached pair has to be cleared when the stored rows may have changed underneath
 * it.
 */
#include "db/results/results_summary.h"

#include <type_traits>
#include <vector>

#include "db/pref/preferences.h"
#include "db/util/access_frame.h"
#include "db/util/sql_error_report.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

DbSchemaGuard g_schema;

constexpr int32_t kResultsLoadedPreference = 1400;
constexpr int32_t kSummaryFound = 1;  // a block's early answer: the row exists

// The three numbers describe the last pair inserted, with result type 0 meaning none; pending is
// the head of the list, whose buffers are freed here once written.
struct Module {
  int32_t resultTypeId = 0;
  int32_t loadStepId = 0;
  int32_t dataType = 0;
  ResultsBulkBuffer* pending = nullptr;
};

Module g_module;

const DbBlockTexts kSummaryTexts{.source = "db/results/resload/SumResInfoIO",
                                 .line = 80,
                                 .abortText = "DbAbort during insert - sum_res_info table",
                                 .alertText = "DbAlert during insert - sum_res_info table"};

const char* const kBulkSource = "db/results/resload/resultsDataBulkIO";
const char* const kBulkAbort = "DbAbort during insert - results_data_bulk";

// Preference 1400 holds the integer 1 whether it existed or not.
void markResultsLoaded() {
  DbSetIntPreference(kResultsLoadedPreference, 1);
  DbFAddPreference(kResultsLoadedPreference, 1, 1, 0, 0.0f, nullptr);
}

// Appends n elements of data to a variable array of the new row, in one write.
template <class Array, class E>
void append(Array array, const E* data, int32_t n) {
  // The array calls take doubles or 64-bit integers, so the buffer's narrower elements (8, 16 or
  // 32 bits, or float) are widened into a copy first.
  if constexpr (std::is_floating_point_v<E>) {
    std::vector<double> v(data, data + n);
    array.appendReals(v.data(), n);
  } else {
    std::vector<int64_t> v(data, data + n);
    array.appendInts(v.data(), n);
  }
}

}  // namespace

int32_t DbSumResInfoCreate(int32_t resultTypeId, int32_t loadStepId, int32_t dataType) {
  Module& m = g_module;
  // After an undo the cached pair's row may be gone, and the early return below would then skip an
  // insert that is needed.
  if (resultTypeId == 0) {
    m.resultTypeId = m.loadStepId = m.dataType = 0;
    return 0;
  }
  if (resultTypeId == m.resultTypeId && loadStepId == m.loadStepId) return 0;
  int32_t st = DbRunBlock(kSummaryTexts, [&](DbChain& c) -> int32_t {
    KdbRef<SumResInfo> row;
    if (SumResInfo::lookup(row, loadStepId, resultTypeId, Db::m_current) == KdbResult::Success) return kSummaryFound;
    KdbRef<ResultType> type;
    KdbRef<SubCase> step;
    if (c.then([&] { return ResultType::lookup(type, resultTypeId, Db::m_current); }) == KdbResult::NoRow)
      return kDbNoSuchResultType;
    if (c.then([&] { return SubCase::lookup(step, loadStepId, Db::m_current); }) == KdbResult::NoRow)
      return kDbNoSuchLoadStep;
    // Both lookups come first, so a missing result type or load step gives its own code and no row
    // is inserted.
    c.then([&] { return SumResInfo::insert(row, loadStepId, resultTypeId, Db::m_current); });
    c.apply([&] {
      KdbRef<SecondaryResult> secondary = type.secondaryResult();
      row.set_primaryId(secondary.primaryResult().id());
      row.set_secondaryId(secondary.id());
      row.set_datatype(static_cast<int16_t>(dataType));
    });
    return 0;
  });
  // A row found leaves the cache and the preference untouched; a duplicate reported by the insert
  // goes on and updates both.
  if (st == kSummaryFound) return 0;
  if (st == kDbStatusDuplicateKey) st = 0;  // the pair exists
  if (st != 0) return st;
  // Cached only after success, so a failed pair is tried again on the next call.
  m.resultTypeId = resultTypeId;
  m.loadStepId = loadStepId;
  m.dataType = dataType;
  markResultsLoaded();
  return 0;
}

int32_t DbResultsBulkWrite(const ResultsBulkBuffer* b) {
  if (int32_t st = DbSumResInfoCreate(b->resultTypeId, b->loadStepId, b->resultClass); st != 0) return st;
  // No alert: every code but success and a duplicate is an error here.
  static const DbBlockTexts texts{
      .source = kBulkSource, .line = 120, .abortText = kBulkAbort, .alertText = nullptr, .notFound = kDbNoRowIsError};
  const int32_t cls = b->resultClass;
  const int32_t n = b->count;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<SubCase> step;
    KdbRef<ResultType> type;
    KdbRef<ResultsDataBulk> row;
    c.then([&] { return SubCase::lookup(step, b->loadStepId, Db::m_current); });
    c.then([&] { return ResultType::lookup(type, b->resultTypeId, Db::m_current); });
    c.then([&] { return ResultsDataBulk::insert(row, step, type, Db::m_current); });
    c.apply([&] {
      row.set_resultClass(static_cast<int16_t>(cls));
      append(row.ids(), b->ids, n);
      append(row.layerPositionIds(), b->layerPositionIds, n);
      // The class decides which arrays are filled; ids and layer positions go in for every class.
      if (cls < 21) append(row.elementPositionIds(), b->elementPositionIds, n);
      if (cls != 21 && cls != 11) {
        append(row.cids(), b->cids, n);
        append(row.cidTypes(), b->cidTypes, n);
      }
      // Values for each entry: with 100 entries, class 21 writes 100 values and no cids, class 13
      // writes 300, and class 12 writes 600.
      const int32_t perEntry = (cls == 21 || cls == 11) ? 1 : (cls == 23 || cls == 13) ? 3 : 6;
      append(row.values(), b->values, perEntry * n);
    });
  });
  // A positive SQL code left behind by a block that returned 0 still counts as a failure.
  if (st == 0 && DbLastSqlCode > 0) {
    DbSqlErrorReport(kBulkSource, texts.line, kBulkAbort, DbLastSqlCode);
    DbSetErrorFlag();
    return kDbStatusEngineError;
  }
  return st;
}

int32_t DbResultsBulkWriteAll() {
  Module& m = g_module;
  while (m.pending != nullptr) {
    ResultsBulkBuffer* b = m.pending;
    // An empty buffer is unlinked and freed without adding a row, not even a summary row.
    if (b->count > 0) {
      if (int32_t st = DbResultsBulkWrite(b); st != 0) return st;  // b and the later ones stay pending
    }
    // The head moves on before the free, since next lies inside the buffer being freed.
    m.pending = b->next;
    MemFree(kResultsBulkApplication, b, __FILE__, __LINE__);
  }
  return 0;
}

ResultsBulkBuffer*& DbResultsBulkPending() { return g_module.pending; }
