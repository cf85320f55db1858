/*
 * Holds the one process-wide state object and the lookups into its dispatch tables. The evaluate
 * table and kEvaluateAttributes run in parallel, so an entry added to one needs its attribute at
 * the same index in the other. Nothing here locks, so threads share the current context and the
 * slots.
 */
#include "lp/main/lp_state.h"

namespace {

LpState g_state;

// Column-6 attributes of the Evaluate entries, in the table's order.
constexpr int32_t kEvaluateAttributes[LpEvaluateEntries] = {1, 2, 3, 10, 11, 30};

} // namespace

LpState::LpState()
    : evaluate{LpaEvalId, LpaEvalLabel, LpaEvalGeometry, LpaEvalPicklist, LpaEvalFiniteElement, LpaEvalToken},
      construct{LpaConstruct2PointCurve,
                LpConstruct2CurvePoint,
                LpConstruct2CurveSurface,
                LpConstruct2SurfaceCurve,
                LpConstruct2SurfaceSolid,
                LpConstruct2PointVector,
                LpaConstruct2PointAxis,
                LpConstructPointCurveUOnCurve,
                LpConstructPointSurfaceUvOnSurface,
                LpConstructPointCurvePoint,
                LpConstructPointSurfacePoint,
                LpConstructCurveSurfacePoint,
                LpConstructUCurvePoint,
                LpConstructUVSurfacePoint,
                LpConstructCurvePointTangent,
                LpConstructSurfacePointNormal,
                LpaConstruct2PointOnCurve,
                LpConstructThreePointPlane,
                LpaConstructPlaneVector,
                LpaConstructVectorPlane}
{
}

LpState& lpstate()
{
    return g_state;
}

// Restores the dispatch slots and the heap limit along with the rest. The current context is
// forgotten, not freed.
void lpstatereset()
{
    g_state = LpState{};
}

// Attribute 10 stands at index 3 and so gives the slot of LpaEvalPicklist.
LpEvaluator* lpevaluateentry(int32_t attribute)
{
    for (int32_t i = 0; i < LpEvaluateEntries; ++i) {
        if (kEvaluateAttributes[i] == attribute)
            return &g_state.evaluate[i];
    }
    return nullptr;
}

LpEvaluator* lpconstructentry(int32_t method)
{
    // Methods count from 1 and slots from 0: method 20 uses slot 19, while 0 and 21 give null.
    if (method < 1 || method > LpConstructEntries)
        return nullptr;
    return &g_state.construct[method - 1];
}

extern "C" LpContext* LpCurrentContext(void)
{
    return g_state.current;
}

extern "C" void LpSetCurrentContext(LpContext* context)
{
    g_state.current = context;
}
