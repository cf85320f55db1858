#pragma once
// Routines of later subsystems that the region code calls before they are
// built; regions_seams.cpp holds their stand-ins.
#include <cstdint>

class RegnNodeEvaluator;
class RegnIntList;
// The nodes of a curve (2), surface (3) or solid (4) of the evaluator's
// region, with its hard geometry, boundary and, when the evaluator's
// adjacency check is on, the close unassociated nodes; added to list.
void RegnCollectGeometryNodes(const RegnNodeEvaluator& evaluator, int32_t kind, int32_t id, RegnIntList* list);

class RegnEntityEvaluator;
// The face and edge families of the cached evaluators.
RegnEntityEvaluator& RegnFaceEvalCreate(int32_t lbcId, int32_t regionId);
RegnEntityEvaluator& RegnEdgeEvalCreate(int32_t lbcId, int32_t regionId);
int32_t RegnFaceEvalReset();
int32_t RegnEdgeEvalReset();
