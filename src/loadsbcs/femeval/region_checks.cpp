/*
 * Examines the application regions of a Load/BC ahead of the real fetch. LbcCheck2AppEval reads
 * the Load/BC, lists the regions defined for its type, sizes work arrays with LbcRegionEvalCount
 * and makes a trial fetch whose entities are thrown away; only whether any came back matters.
 * LbcLocalCidCheck stands apart and works out frame codes from the variable definitions alone.
 * Apart from deleting the Load/BC's FEM data after a trial fetch that yields entities, the outcome
 * is passed back through statuses and output arguments.
 */
#include "loadsbcs/femeval/region_checks.h"

#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/lbc.h"
#include "db/fa/lbc/lbc_data.h"
#include "db/fa/lbc/lbc_fem_region.h"
#include "db/fa/lbc/lbc_fem_writers.h"
#include "db/fa/lbc/lbc_variables.h"
#include "femeval/target_types.h"
#include "loadsbcs/femeval/call_report.h"
#include "loadsbcs/femeval/lbc_work_arrays.h"
#include "loadsbcs/femeval/region_fetch.h"
#include "regions/femeval/region_entries.h"
#include "utilities/output/message_display.h"

namespace {

constexpr int32_t kNoVariable = 13000101;
constexpr int32_t kScanEnd = 13000117;

int32_t reportCall(const char* callee, const char* caller, int32_t status) {
  LbcReportCall(1, callee, caller, status);
  return status;
}

}  // namespace

// An empty region returns 0 before the type queries, leaving the outputs at 0. A failing query
// returns its status unreported, and outputs set before it keep their values.
int32_t LbcRegionEvalCount(int32_t lbcId, int32_t regionId, int32_t* count, int32_t* femType, int32_t* geoType) {
  *count = *femType = *geoType = 0;
  int32_t entities = 0;
  if (const int32_t st = RegnAppRegionCount(lbcId, regionId, &entities); st != 0) return st;
  if (entities == 0) return 0;
  if (const int32_t st = RegnAppRegionFemType(lbcId, regionId, femType); st != 0) return st;
  if (const int32_t st = RegnAppRegionGeoType(lbcId, regionId, geoType); st != 0) return st;
  return RegnEvalCount(lbcId, regionId, count);
}

int32_t LbcLocalCidCheck(int32_t lbcType, int32_t category, int32_t targetElemDim, int32_t nVars,
                         const int32_t* varIds, int32_t nRegions, int32_t cFrame, int32_t frameCode[2]) {
  if (category != 2 && category != 3) {
    frameCode[0] = frameCode[1] = cFrame;
    return 0;
  }
  // A starting mark that the last loop replaces; a caller can meet it only after a return of -1.
  frameCode[0] = frameCode[1] = -999;
  int32_t vectors = 0;
  for (int32_t v = 0; v < nVars; ++v) {
    int32_t databox = 0, scalarOrVector = 0, nullVector = 0, normalDir = 0, symbols[3] = {}, labels[4] = {},
            anchors[3] = {}, conflict = 0, display[3] = {}, evalFlag = 0;
    const int32_t st = DbGetLbcVarDisplayDefn(lbcType, category, targetElemDim, varIds[v], &databox, &scalarOrVector,
                                              &nullVector, &normalDir, symbols, labels, anchors, &conflict, display,
                                              &evalFlag);
    if (st != 0) {
      reportCall("DbGetLbcVarDisplayDefn", "LbcLocalCidCheck", st);
      return -1;
    }
    if (scalarOrVector != 0) {
      ++vectors;
    } else if (normalDir != 0) {
      // Symbols run parallel to the regions: symbols[0] decides region 0 and symbols[1] region 1.
      // A value from 1 to 9 puts that region's values in local frames.
      for (int32_t k = 0; k < nRegions && k < 2; ++k)
        if (symbols[k] >= 1 && symbols[k] <= 9) frameCode[k] = -1;
    }
  }
  for (int32_t k = 0; k < 2; ++k) {
    // A -1 set by a normal-direction scalar wins over cFrame: with cFrame 5 and symbols {3, 0},
    // the codes become -1 and 5.
    if (frameCode[k] == -1) continue;
    // Without a given frame, one vector variable is enough for local frames; scalars alone give 0.
    frameCode[k] = cFrame != -1 ? cFrame : (vectors > 0 ? -1 : 0);
  }
  return 0;
}

int32_t LbcCheck2AppEval(int32_t lbcId) {
  static const char kSelf[] = "LbcCheck2AppEval";
  char name[kDbLbcNameLength + 1] = {};
  int32_t category = 0, lbcType = 0, dims[3] = {}, dynamic = 0, frame = 0, allFem[3] = {}, couple = 0, order = 0,
          equiv = 0, modAcid = 0;
  float scale = 0;
  if (const int32_t st = DbGetLbc_New(lbcId, name, &category, &lbcType, dims, &dynamic, &frame, &scale, allFem,
                                      &couple, &order, &equiv, &modAcid);
      st != 0)
    return reportCall("DbGetLbc_New", kSelf, st);
  int32_t nData = 0;
  if (const int32_t st = DbCountLbcData(lbcId, &nData); st != 0) return reportCall("DbCountLbcData", kSelf, st);
  int32_t regionIds[2] = {}, counts[2] = {};
  if (const int32_t st = DbFCountLbcApplRegionEntity(lbcId, regionIds, counts); st != 0)
    return reportCall("DbFCountLbcApplRegionEntity", kSelf, st);
  if (counts[0] == 0 && counts[1] == 0) return 0;
  if (nData == 0) {
    int32_t variable = 0;
    // Without data records this lookup decides: kNoVariable ends the check quietly, success lets
    // it go on, and another status is a reported failure.
    const int32_t st = DbFGetLbcVarDefn(lbcType, category, dims[0], "", &variable);
    if (st == kNoVariable) return 0;
    if (st != 0) return reportCall("DbFGetLbcVarDefn", kSelf, st);
  }
  if (const int32_t st = DbFGetAllApplGeoRegionDefns(lbcType); st != 0)
    return reportCall("DbFGetAllApplGeoRegionDefns", kSelf, st);
  int32_t defined[2] = {}, nDefined = 0;
  for (;;) {
    int32_t id = 0;
    char label[48] = {};
    const int32_t st = DbFGetNextApplGeoRegionDefn(&id, label);
    // This status is the normal end of the scan, not a failure.
    if (st == kScanEnd) break;
    if (st != 0) return reportCall("DbFGetNextApplGeoRegionDefn", kSelf, st);
    // Extra ids are counted but not stored, so the scan runs to its end and the next loop has to
    // stop at 2 as well as at nDefined.
    if (nDefined < 2) defined[nDefined] = id;
    ++nDefined;
  }
  for (int32_t m = 0; m < 2 && m < nDefined; ++m) {
    const int32_t regionId = defined[m];
    int32_t nTypes = 0, dbTypes[16] = {}, femTypes[16] = {};
    // Only the status is used here; the type lists it fills are not read.
    if (const int32_t st = LbcValidAppRegDbTypes(lbcId, lbcType, category, dims[m], regionId, &nTypes, dbTypes,
                                                 femTypes);
        st != 0)
      return st;
    int32_t n = 0, femType = 0, geoType = 0;
    if (const int32_t st = LbcRegionEvalCount(lbcId, regionId, &n, &femType, &geoType); st != 0) return st;
    if (n == 0) continue;
    // Goes in as the room allocated and is read after the fetch as the number of entities
    // returned.
    int32_t got = n;
    // Declared inside the loop so that each pass, and each early return, frees its own arrays.
    LbcEntityArrays a;
    if (const int32_t st = LbcAllocEntityArrays(a, n, femType); st != 0) return st;
    const int32_t st = LBC_DB_GET_UNEVAL(&lbcId, &regionId, &dynamic, allFem, &femType, &got, a.topologies, a.ids,
                                         a.subIds, a.assocCounts, a.nodeIds[0], a.nodePositions[0], a.geoIds1,
                                         a.geoIds2);
    if (st != 0) return st;
    // One region with entities settles it: the delete takes in the whole Load/BC, so the other
    // region need not be tried.
    if (got > 0) {
      DbDeleteLbcFemRegionByLbc(lbcId);
      return 0;
    }
  }
  return 0;
}
