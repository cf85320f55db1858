/*
 * Declares the functions that fill the two dispatch tables of LpState, all with one signature so
 * that a table slot can hold any of them. The LpState constructor puts them in place, and
 * lpevaluateentry and lpconstructentry turn a keyword value into the slot to call through.
 */
#pragma once
#include "feak7/picklist.h"

// The evaluators and constructors that operator expressions dispatch to.
// Each takes the context, its argument (element 3 of an Evaluate, the rest
// list from element 3 of a Construct) and the result list to extend.

extern "C" {

// The type of a table slot. A function that is to be put in a slot, a test probe included, must
// match it exactly, C linkage included.
typedef int32_t (*LpEvaluator)(LpContext* context, LpNode* argument, LpNode** result);

// Five of the six Evaluate entries, reached by the column-6 attributes 1, 2, 3, 10 and 11 in this
// order. The sixth, attribute 30, is LpaEvalToken.
int32_t LpaEvalId(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaEvalLabel(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaEvalGeometry(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaEvalPicklist(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaEvalFiniteElement(LpContext* context, LpNode* argument, LpNode** result);

// The Construct entries stand in method order, from 1 here to 20 for LpaConstructVectorPlane. The
// table in the LpState constructor, not this list, decides which method calls which function.
int32_t LpaConstruct2PointCurve(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstruct2CurvePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstruct2CurveSurface(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstruct2SurfaceCurve(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstruct2SurfaceSolid(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstruct2PointVector(LpContext* context, LpNode* argument, LpNode** result);
// Method 7, so it sits in slot 6 of the table.
int32_t LpaConstruct2PointAxis(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructPointCurveUOnCurve(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructPointSurfaceUvOnSurface(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructPointCurvePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructPointSurfacePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructCurveSurfacePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructUCurvePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructUVSurfacePoint(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructCurvePointTangent(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructSurfacePointNormal(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaConstruct2PointOnCurve(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpConstructThreePointPlane(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaConstructPlaneVector(LpContext* context, LpNode* argument, LpNode** result);
int32_t LpaConstructVectorPlane(LpContext* context, LpNode* argument, LpNode** result);
}
