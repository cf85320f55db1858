/*
 * Translates engine results into this layer's status numbers and lists the alias kinds of an
 * entity kind. The two table-aware mappers settle the results whose meaning depends on the table,
 * no row and duplicate key, and hand the rest to the general mapper, so success comes out of both
 * as 0.
 */
#include "db/fa/lbc/region_results.h"

#include <cstring>

#include "platform/kdb/handles.h"

namespace {

// A null table matches no name, so the mappers then give their fallback status.
bool named(const char* table, const char* name) {
  return table && std::strcmp(table, name) == 0;
}

}  // namespace

// The arrays are static and stay owned here. A kind without aliases gives null with count 0, so
// callers must bound their loop by count.
const int32_t* DbRegionKindAliases(int32_t kind, int32_t* count) {
  static const int32_t kSurface[] = {149};
  static const int32_t kSolid[] = {146};
  static const int32_t kElement[] = {kRgnKindFace, kRgnKindEdge};
  switch (kind) {
    case 3: *count = 1; return kSurface;
    case 4: *count = 1; return kSolid;
    case kRgnKindElement: *count = 2; return kElement;
    default: *count = 0; return nullptr;
  }
}

int32_t DbRegionGeneralResult(KdbResult r) {
  switch (r.value()) {
    case KdbResult::Success: return 0;
    case KdbResult::EndOfIteration: return kRgnStatusEnd;
    case KdbResult::NoMemory: return kRgnStatusNoMemory;
    default: return kRgnStatusRecordCorrupt;
  }
}

int32_t DbLbcResultToStatus(KdbResult r, const char* table) {
  switch (r.value()) {
    case KdbResult::NoRow:
      if (named(table, "ApplicationRegion")) return kRgnStatusNotFound;
      if (named(table, "LbcFemRegion")) return kRgnStatusFemRegionMissing;
      return kRgnStatusLbcMissing;
    case KdbResult::DuplicateKey: return kRgnStatusNamedDuplicate;
    default: return DbRegionGeneralResult(r);
  }
}

int32_t DbAppRegionResultToStatus(KdbResult r, const char* table) {
  switch (r.value()) {
    case KdbResult::NoRow: return named(table, "AppRegionItem") ? kRgnStatusItemMissing : kRgnStatusRowMissing;
    case KdbResult::DuplicateKey: return named(table, "NamedAppRegion") ? kRgnStatusNamedDuplicate : kRgnStatusDuplicate;
    default: return DbRegionGeneralResult(r);
  }
}

const KdbEntity* DbRowEntity(const ObjectHandle& row) { return row.entity(); }
