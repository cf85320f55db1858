// A native curve revolved about an axis line (type 19). The role flag says
// whether u runs along the curve (non-zero) or round the axis (zero).
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

void Revolution(NativeRevolvedCurveData* data, bool mapped, int32_t request, const double uv[2],
                NativeSurfaceResult* res)
{
    const bool curveAlongU = data->paramRole != 0;
    const double along = curveAlongU ? uv[0] : uv[1];
    const double angle = curveAlongU ? uv[1] : uv[0];
    NativeCurveRecord* c = data->curve;
    const double s = mapped ? c->paramLength : 1.0;
    const double t = mapped ? c->paramStart + along * c->paramLength : along;
    NativeCurveResult g{};
    evcrve(c, curveAlongU ? OrderAlongU(request) : OrderAlongV(request), t, &g);
    Rotation R;
    R.axis = Load(data->axisDirection);
    crv_sin_cos(angle, &R.s, &R.c);
    const V O = Load(data->axisPoint);
    // The curve about the axis point, and its derivatives in the surface parameter.
    const V w[4] = {Load(g.p) - O, s * Load(g.d1), (s * s) * Load(g.d2),
                    (s * s * s) * Load(g.d3)};
    WriteRevolved(R, O, w, curveAlongU, t > c->paramStart + 0.5 * c->paramLength, request, res);
}

} // namespace

extern "C" {

void srf_eval_revolution_mapped(NativeRevolvedCurveData* data, int32_t request, const double uv[2],
                                NativeSurfaceResult* result)
{
    Revolution(data, true, request, uv, result);
}

void srf_eval_revolution_direct(NativeRevolvedCurveData* data, int32_t request, const double uv[2],
                                NativeSurfaceResult* result)
{
    Revolution(data, false, request, uv, result);
}

} // extern "C"
