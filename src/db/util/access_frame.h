#pragma once
// The frame of every engine block of the analysis-model functions: chained
// calls, the SQL code of the block, its mapping to a status with the block's
// report texts, and the guard against the engine's exception.
//
//   int32_t st = DbRunBlock(kTexts, [&](DbChain& c) {
//     KdbRef<AnalysisCode> code;
//     c.then([&] { return AnalysisCode::lookup(code, id, Db::m_current); });
//     c.apply([&] { code.set_name(name); });  // result not kept
//   });
//   if (st != 0) return st;
//
// The block's engine objects are locals of the body, so they are released on
// every path. A body may return an int32_t status that ends the function at
// once, without the mapping (0 goes on to the mapping).
#include <cstdint>
#include <type_traits>

#include "platform/kdb/kdb_result.h"
#include "platform/kdb/schema.h"

// SQL code of the last engine block that finished: 0 success, 100 no row,
// -803 duplicate key, other negative values errors, other positive warnings.
extern int32_t DbLastSqlCode;

inline constexpr int32_t kDbStatusDuplicateKey = 13000004;
inline constexpr int32_t kDbStatusEngineError = 13000007;  // already reported and flagged

// How a block treats SQL code 100 when it has no not-found code of its own.
inline constexpr int32_t kDbNoRowIsWarning = 0;  // as any other positive code
inline constexpr int32_t kDbNoRowIsError = -1;   // reported with the abort text, flagged, 13000007

// The fixed texts of one block and its handling of SQL code 100.
struct DbBlockTexts {
  const char* source = "";             // the module's source path, such as "db/pref/fgetacid"
  int32_t line = 0;                    // passed with either text
  const char* abortText = "";          // negative codes other than -803
  const char* alertText = nullptr;     // positive codes; null: no report
  int32_t notFound = kDbNoRowIsWarning;  // a not-found status, or one of the two above
};

// The chain result of one block.
class DbChain {
 public:
  // A chained call: runs only while the chain holds success, and its result
  // becomes the chain's. Gives the chain result.
  template <class Call>
  KdbResult then(Call&& call) {
    if (ok()) r_ = KdbResult(call());
    return r_;
  }
  // Setters and reads of what the chain found or made: run only while the
  // chain holds success; their results never end the chain.
  template <class Call>
  void apply(Call&& call) {
    if (ok()) call();
  }
  bool ok() const { return r_ == KdbResult::Success; }
  KdbResult result() const { return r_; }

 private:
  KdbResult r_ = KdbResult::Success;
};

// The status for an SQL code with the block's texts: -803 gives 13000004
// silently; other negative codes are reported with the abort text, flagged
// and give 13000007; 100 gives the not-found status; other positive codes
// are reported with the alert text and count as success.
int32_t DbMapSqlCode(int32_t sqlCode, const DbBlockTexts& texts);

// The next free identifier of a table: the largest value of the first field
// of key plus 1, or 1 for an empty table or a failed lookup. It stands
// outside the chain.
int32_t DbNextFreeId(const KdbKey& key);

namespace db_frame_detail {

template <class Body>
int32_t runBody(Body& body, DbChain& chain) {
  if constexpr (std::is_void_v<std::invoke_result_t<Body&, DbChain&>>) {
    body(chain);
    return 0;
  } else {
    return static_cast<int32_t>(body(chain));
  }
}

}  // namespace db_frame_detail

// Runs one block guarded: an engine exception ends the block, leaves
// DbLastSqlCode at 0 and the block counts as a success.
template <class Body>
int32_t DbRunBlock(const DbBlockTexts& texts, Body&& body) {
  DbChain chain;
  int32_t early = 0;
  try {
    early = db_frame_detail::runBody(body, chain);
  } catch (const KdbException&) {
    DbLastSqlCode = 0;
    return 0;
  }
  DbLastSqlCode = chain.result().SQLCode();
  return early != 0 ? early : DbMapSqlCode(DbLastSqlCode, texts);
}

// A guarded block that maps and reports nothing, for callers that judge its
// SQL code (left in DbLastSqlCode) themselves. False when an engine
// exception ended it (DbLastSqlCode then 0), so that what the body had
// half filled can be dropped.
template <class Body>
bool DbRunBlockQuiet(Body&& body) {
  DbChain chain;
  try {
    body(chain);
  } catch (const KdbException&) {
    DbLastSqlCode = 0;
    return false;
  }
  DbLastSqlCode = chain.result().SQLCode();
  return true;
}

// The same for the few functions that have no guard: the exception passes
// to the caller.
template <class Body>
int32_t DbRunBlockUnguarded(const DbBlockTexts& texts, Body&& body) {
  DbChain chain;
  int32_t early = db_frame_detail::runBody(body, chain);
  DbLastSqlCode = chain.result().SQLCode();
  return early != 0 ? early : DbMapSqlCode(DbLastSqlCode, texts);
}
