// Stand-ins for the routines the pick-list processor calls before their own
// modules are built. An Evaluate entry answers 14000042 and a Construct
// entry 14000044, as for an unknown keyword.
#include "lp/main/lp_evaluators.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr int32_t kNoEvaluator = 14000042;
constexpr int32_t kNoConstructor = 14000044;

} // namespace

#define LP_EVALUATE_SEAM(name)                                                                              \
    extern "C" [[gnu::weak]] int32_t name(LpContext*, LpNode*, LpNode**) { return kNoEvaluator; }
#define LP_CONSTRUCT_SEAM(name)                                                                             \
    extern "C" [[gnu::weak]] int32_t name(LpContext*, LpNode*, LpNode**) { return kNoConstructor; }

// Owned by the evaluation by label and by id.
LP_EVALUATE_SEAM(LpaEvalId)
LP_EVALUATE_SEAM(LpaEvalLabel)
// Owned by the pick-list operations.
LP_EVALUATE_SEAM(LpaEvalPicklist)
// Owned by the finite-element item evaluation.
LP_EVALUATE_SEAM(LpaEvalFiniteElement)

// Owned by the construction of curves, surfaces and solids.
LP_CONSTRUCT_SEAM(LpaConstruct2PointCurve)
LP_CONSTRUCT_SEAM(LpConstruct2CurveSurface)
LP_CONSTRUCT_SEAM(LpConstruct2SurfaceCurve)
LP_CONSTRUCT_SEAM(LpConstruct2SurfaceSolid)
LP_CONSTRUCT_SEAM(LpaConstruct2PointOnCurve)
// Owned by the construction of points.
LP_CONSTRUCT_SEAM(LpConstruct2CurvePoint)
LP_CONSTRUCT_SEAM(LpConstructPointCurveUOnCurve)
LP_CONSTRUCT_SEAM(LpConstructPointSurfaceUvOnSurface)
LP_CONSTRUCT_SEAM(LpConstructPointCurvePoint)
LP_CONSTRUCT_SEAM(LpConstructPointSurfacePoint)
LP_CONSTRUCT_SEAM(LpConstructCurveSurfacePoint)
LP_CONSTRUCT_SEAM(LpConstructUCurvePoint)
LP_CONSTRUCT_SEAM(LpConstructUVSurfacePoint)
// Owned by the construction of vectors, axes and planes.
LP_CONSTRUCT_SEAM(LpConstruct2PointVector)
LP_CONSTRUCT_SEAM(LpaConstruct2PointAxis)
LP_CONSTRUCT_SEAM(LpConstructCurvePointTangent)
LP_CONSTRUCT_SEAM(LpConstructSurfacePointNormal)
LP_CONSTRUCT_SEAM(LpConstructThreePointPlane)
LP_CONSTRUCT_SEAM(LpaConstructPlaneVector)
LP_CONSTRUCT_SEAM(LpaConstructVectorPlane)

// Owned by the cubic kernel's conversions to cubic form. A ParametricCubic
// curve converts exactly from its end points and end derivatives; any other
// blob cannot be converted yet and reports the failure flag.
extern "C" [[gnu::weak]] void CRV_TO_PARAMETRIC_CUBICS(const int32_t* curve, float* cubics, float* deviation,
                                                       int32_t* status)
{
    *status = 1;
    if (curve[0] != 111)
        return;
    float hermite[12] = {};
    const int32_t level = 1;
    for (int32_t end = 0; end < 2; ++end) {
        const float t = static_cast<float>(end);
        float values[12] = {};
        int32_t evaluated = 0;
        SgmEvalCurveFloat(curve, &t, &level, values, &evaluated);
        if (evaluated > 0)
            return;
        for (int32_t x = 0; x < 3; ++x) {
            hermite[4 * x + end] = values[x];
            hermite[4 * x + 2 + end] = values[3 + x];
        }
    }
    const int32_t blocks = 3;
    CRV_HERMITE_TO_BEZIER(hermite, cubics, &blocks);
    *deviation = 0;
    *status = 0;
}
extern "C" [[gnu::weak]] void SRF_TO_PARAMETRIC_BICUBIC(const int32_t*, float*, float*, int32_t* status)
{
    *status = 1;
}
extern "C" [[gnu::weak]] void SOL_TO_PARAMETRIC_TRICUBIC(const int32_t*, float*, float*, int32_t* status)
{
    *status = 1;
}
