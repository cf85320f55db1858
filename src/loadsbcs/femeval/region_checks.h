#pragma once
// Checks the Load/BC evaluation runs on a region before fetching it: the
// count and types of the region, the frame code of each region, and the
// restart of a two-region Load/BC whose regions have entities to evaluate.
#include <cstdint>

// Count of FEM entities the region's evaluator yields, its FEM target type
// and geometric type (0 for FEM entities); all 0 for an empty region.
int32_t LbcRegionEvalCount(int32_t lbcId, int32_t regionId, int32_t* count, int32_t* femType, int32_t* geoType);
// frameCode[k]: -1 for values in the locations' local frames, else a
// frame id (0 none). 0, or -1 after a reported failure.
int32_t LbcLocalCidCheck(int32_t lbcType, int32_t category, int32_t targetElemDim, int32_t nVars,
                         const int32_t* varIds, int32_t nRegions, int32_t cFrame, int32_t frameCode[2]);
// Drops all FEM data of the Load/BC when the fetch of either region
// returns entities, so both are written afresh together.
int32_t LbcCheck2AppEval(int32_t lbcId);
