#pragma once
// Routines of later subsystems that the region code calls before they are
// built; regions_seams.cpp holds their stand-ins.
#include <cstdint>

class RegnEntityEvaluator;
// The face and edge families of the cached evaluators.
RegnEntityEvaluator& RegnFaceEvalCreate(int32_t lbcId, int32_t regionId);
RegnEntityEvaluator& RegnEdgeEvalCreate(int32_t lbcId, int32_t regionId);
int32_t RegnFaceEvalReset();
int32_t RegnEdgeEvalReset();
