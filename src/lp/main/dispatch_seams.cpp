// Stand-ins for the routines the pick-list processor calls before their own
// modules are built. An Evaluate entry answers 14000042 and a Construct
// entry 14000044, as for an unknown keyword.
#include "lp/main/lp_evaluators.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr int32_t kNoEvaluator = 14000042;
constexpr int32_t kNoConstructor = 14000044;

} // namespace

#define LP_EVALUATE_SEAM(name)                                                                              \
    extern "C" [[gnu::weak]] int32_t name(LpContext*, LpNode*, LpNode**) { return kNoEvaluator; }
#define LP_CONSTRUCT_SEAM(name)                                                                             \
    extern "C" [[gnu::weak]] int32_t name(LpContext*, LpNode*, LpNode**) { return kNoConstructor; }

// Owned by the pick-list operations.
LP_EVALUATE_SEAM(LpaEvalPicklist)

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

