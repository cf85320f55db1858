// Stand-ins for the constructions the pick-list processor calls before
// their own module is built: each answers 14000044, as for an unknown
// method keyword.
#include "lp/main/lp_evaluators.h"

namespace {

constexpr int32_t kNoConstructor = 14000044;

} // namespace

#define LP_CONSTRUCT_SEAM(name)                                                                             \
    extern "C" [[gnu::weak]] int32_t name(LpContext*, LpNode*, LpNode**) { return kNoConstructor; }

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

