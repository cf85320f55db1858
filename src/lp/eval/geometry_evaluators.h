#pragma once
#include "feak7/picklist.h"

// The evaluators of single pick-list items under the "Location" and
// "GeometryDefinition" evaluations. In-place evaluators change the item;
// producing ones may store a new item that takes the item's place.

extern "C" {

int32_t LpaEvalGeometryPoint(LpContext* context, LpNode* item);
int32_t LpaEvalGeometryCurve(LpContext* context, LpNode* item);
int32_t LpEvalGeometrySurface(LpContext* context, LpNode* item);
int32_t LpEvalGeometrySolid(LpContext* context, LpNode* item);
int32_t LpaEvalGeometryVector(LpContext* context, LpNode* item);
int32_t LpaEvalGeometryAxis(LpContext* context, LpNode* item);
int32_t LpaEvalGeometryPlane(LpContext* context, LpNode* item);

int32_t LpaEvalPointImmediate(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalScreenPick(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalVectorImmediate(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalPlaneImmediate(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalAxisImmediate(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalGeometryCoorinateFrame(LpContext* context, LpNode* item, LpNode** newItem);

int32_t LpaEvalFiniteElementNode(LpContext* context, LpNode* item);
int32_t LpaEvalFiniteElementElement(LpContext* context, LpNode* item);
int32_t LpaEvalFiniteElementMPC(LpContext* context, LpNode* item);
int32_t LpaEvalFiniteElementConnector(LpContext* context, LpNode* item);

int32_t LpaEvalGeometryNode(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalGeometryElement(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalGeometryMPC(LpContext* context, LpNode* item, LpNode** newItem);
int32_t LpaEvalGeometryConnector(LpContext* context, LpNode* item, LpNode** newItem);

// Frame conversions of float32 triples in place (frame types 1 to 3).
void coord_local_to_global_pts(float* points, const float* origin, const float* matrix, int32_t type, int32_t count);
void coord_local_to_global_rot(float* vectors, const float* matrix, int32_t type, int32_t count);
}
