/*
 * Routes by-reference requests about a Load/BC's region to the evaluator for its kind of entity.
 * LBC_DB_GET_UNEVAL first finds which of the two regions is meant, as that position selects the
 * flag telling FEM entities from geometry, and then branches on the FEM type. LBC_DB_COUNT_UNEVAL
 * branches on the same types but trusts the caller's region id, and LBC_SIZE_FEM_BY_AR needs only
 * the stored region counts. The callee name is noted beside each call so that one shared exit can
 * report a failure.
 */
#include "loadsbcs/femeval/region_fetch.h"

#include "db/fa/lbc/app_region_query.h"
#include "loadsbcs/femeval/call_report.h"
#include "regions/femeval/region_entries.h"

namespace {

constexpr int32_t kNoSuchLbc = 13000119;

// show 0 where a bridge has posted its failure already; always -1.
int32_t reportCall(int32_t show, const char* callee, const char* caller, int32_t status) {
  LbcReportCall(show, callee, caller, status);
  return -1;
}

}  // namespace

extern "C" {

int32_t LBC_DB_GET_UNEVAL(const int32_t* lbcId, const int32_t* regionId, const int32_t* dynamicFlag,
                          const int32_t regionFlags[3], const int32_t* femType, int32_t* count, int32_t* topologies,
                          int32_t* ids, int32_t* subIds, int32_t* assocCounts, int32_t* nodeIdBuffer,
                          int32_t* nodePositionBuffer, int32_t* geoIds1, int32_t* geoIds2) {
  static const char kSelf[] = "LBC_DB_GET_UNEVAL";
  int32_t regionIds[2] = {}, counts[2] = {};
  if (const int32_t st = DbFCountLbcApplRegionEntity(*lbcId, regionIds, counts); st != 0)
    return reportCall(1, "DB_COUNT_LBC_APPL_REGION_ENTITY", kSelf, st);
  int32_t index = 0;
  // Index is 1-based so that 0 can mean no match; the first match ends the loop.
  for (int32_t i = 1; i <= 2 && index == 0; ++i)
    if (regionIds[i - 1] == *regionId) index = i;
  if (index == 0) return -1;
  const int32_t lbc = *lbcId, region = *regionId, flag = *dynamicFlag;
  int32_t st = 0;
  const char* callee = nullptr;
  // FEM entities bypass the type switch, and the associated-node and geometry arrays stay as the
  // caller passed them.
  if (regionFlags[index - 1] == 1) {
    callee = "LBC_BULK_GET_UNEVAL_LBC_FEM";
    st = RegnFemEvalGet(lbc, region, flag, count, topologies, ids, subIds);
  } else {
    switch (*femType) {
      case 153:
        callee = "LBC_BULK_GET_UNEVAL_LBC_FACES";
        st = RegnFaceEvalGet(lbc, region, flag, topologies, ids, subIds, count, assocCounts, nodeIdBuffer,
                             nodePositionBuffer, geoIds1, geoIds2);
        break;
      case 154:
        callee = "LBC_BULK_GET_UNEVAL_LBC_EDGES";
        st = RegnEdgeEvalGet(lbc, region, flag, topologies, ids, subIds, count, assocCounts, nodeIdBuffer,
                             nodePositionBuffer, geoIds1, geoIds2);
        break;
      case 124:
        callee = "LBC_BULK_GET_UNEVAL_LBC_ELEMS";
        // Elements have no sub-ids or second geometry id here, so subIds and geoIds2 are left
        // untouched.
        st = RegnElemEvalGet(lbc, region, flag, topologies, ids, count, assocCounts, nodeIdBuffer,
                             nodePositionBuffer, geoIds1);
        break;
      case 123:
        callee = "LBC_BULK_GET_UNEVAL_LBC_NODES";
        // Nodes fill just the count and the ids, and the call gets a fixed 1 instead of the
        // caller's dynamic flag.
        st = RegnNodeEvalGet(lbc, region, 1, count, ids);
        break;
      // Another type is no error: count and the arrays keep the values they came with.
      default: return 0;
    }
  }
  return st == 0 ? 0 : reportCall(0, callee, kSelf, st);
}

int32_t LBC_DB_COUNT_UNEVAL(const int32_t* lbcId, const int32_t* regionId, const int32_t* femType,
                            const int32_t* option, int32_t* count) {
  static const char kSelf[] = "LBC_DB_COUNT_UNEVAL";
  *count = 0;
  int32_t n = 0, st = 0, factor = 1;
  const char* callee = nullptr;
  switch (*femType) {
    case 153:
      callee = "LBC_COUNT_UNEVAL_LBC_FACES";
      st = RegnFaceEvalCount(*lbcId, *regionId, &n);
      // The evaluator's count is multiplied by 6 for faces and 4 for edges, so 10 gives 60 or 40;
      // elements and nodes keep it as it is.
      factor = 6;
      break;
    case 154:
      callee = "LBC_COUNT_UNEVAL_LBC_EDGES";
      st = RegnEdgeEvalCount(*lbcId, *regionId, &n);
      factor = 4;
      break;
    case 124:
      callee = "DB_COUNT_UNEVAL_LBC_ELEMS";
      st = RegnElemEvalCount(*lbcId, *regionId, *option, &n);
      break;
    case 123:
      callee = "LBC_COUNT_UNEVAL_LBC_NODES";
      st = RegnNodeEvalCount(*lbcId, *regionId, &n);
      break;
    default: return 0;
  }
  // The caller's count is still 0 at this point, and the scaled value is stored only on success.
  if (st != 0) return reportCall(0, callee, kSelf, st);
  *count = n * factor;
  return 0;
}

int32_t LBC_SIZE_FEM_BY_AR(const int32_t* lbcId, const int32_t* category, const int32_t* targetElemDim,
                           const int32_t* femType, const int32_t* regionIndex, int32_t* size) {
  *size = 0;
  if (*regionIndex > 2) return 0;
  int32_t regionIds[2] = {}, counts[2] = {};
  const int32_t st = DbFCountLbcApplRegionEntity(*lbcId, regionIds, counts);
  // Returned as it is and without a report, so the caller can tell this case from a failure of -1.
  if (st == kNoSuchLbc) return st;
  if (st != 0) return reportCall(1, "DB_COUNT_LBC_APPL_REGION_ENTITY", "LBC_SIZE_FEM_BY_AR", st);
  // An index below 1 gives size 0, and indexes above 2 have already returned, so counts is not
  // read out of range.
  const int32_t b = *regionIndex >= 1 ? counts[*regionIndex - 1] : 0;
  int32_t factor = 1;
  // Only category 3 scales the region count. For 10 entities, dimension 2 gives 40 with type 154
  // and 160 otherwise; dimension 3 gives 160 with type 153 and 640 otherwise.
  if (*category == 3) {
    switch (*targetElemDim) {
      case 1: factor = 4; break;
      case 2: factor = *femType == 154 ? 4 : 16; break;
      case 3: factor = *femType == 153 ? 16 : 64; break;
      default: break;
    }
  }
  *size = b * factor;
  return 0;
}

}  // extern "C"
