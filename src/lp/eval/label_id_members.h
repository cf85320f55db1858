#pragma once
// The members of the "Label" and "Id" evaluations: each completes one item
// in place with the number it lacks, or turns a sub-entity path into the
// sub-entity. A failure is recorded in the item and returned.
#include "feak7/picklist.h"

extern "C" {

int32_t LpaEvalLabelNode(LpContext* context, LpNode* item);
int32_t LpaEvalLabelElement(LpContext* context, LpNode* item);
int32_t LpaEvalLabelMPC(LpContext* context, LpNode* item);
int32_t LpaEvalLabelConnector(LpContext* context, LpNode* item);
int32_t LpaEvalLabelCoorinateFrame(LpContext* context, LpNode* item);
int32_t LpaEvalLabelVector(LpContext* context, LpNode* item);
int32_t LpaEvalLabelPlane(LpContext* context, LpNode* item);
int32_t LpaEvalLabelSolid(LpContext* context, LpNode* item);
int32_t LpaEvalLabelSurface(LpContext* context, LpNode* item);
int32_t LpaEvalLabelCurve(LpContext* context, LpNode* item);
int32_t LpaEvalLabelPoint(LpContext* context, LpNode* item);

int32_t LpaEvalIdNode(LpContext* context, LpNode* item);
int32_t LpaEvalIdElement(LpContext* context, LpNode* item);
int32_t LpaEvalIdMPC(LpContext* context, LpNode* item);
int32_t LpaEvalIdConnector(LpContext* context, LpNode* item);
int32_t LpaEvalIdCoorinateFrame(LpContext* context, LpNode* item);
int32_t LpaEvalIdVector(LpContext* context, LpNode* item);
int32_t LpaEvalIdPlane(LpContext* context, LpNode* item);
int32_t LpaEvalIdSolid(LpContext* context, LpNode* item);
int32_t LpaEvalIdSurface(LpContext* context, LpNode* item);
int32_t LpaEvalIdCurve(LpContext* context, LpNode* item);
int32_t LpaEvalIdPoint(LpContext* context, LpNode* item);
}
