// Lines and circular arcs revolved about an axis (native surface types 17 and
// 18: cones, cylinders, spheres, tori). Form 1 runs u along the generator and
// v round the axis; form 0 swaps the two.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// g holds the generator at t up to the order the request needs; m is the
// generator parameter past which the degenerate normal turns round.
void Revolve(const double* axisPoint, const double* axisDirection, const NativeCurveResult& g,
             bool form1, double t, double q, double m, int32_t request, NativeSurfaceResult* res)
{
    Rotation R;
    R.axis = Load(axisDirection);
    crv_sin_cos(q, &R.s, &R.c);
    const V A = Load(axisPoint);
    const V w[4] = {Load(g.p) - A, Load(g.d1), Load(g.d2), Load(g.d3)};
    WriteRevolved(R, A, w, form1, t > m, request, res);
}

void RevolveLine(NativeRevolvedLineData* d, bool form1, int32_t request, const double uv[2],
                 NativeSurfaceResult* res)
{
    const double t = form1 ? uv[0] : uv[1];
    const double q = form1 ? uv[1] : uv[0];
    NativeCurveResult g{};
    crv_eval_line(d->line, 0, t, &g);
    for (int32_t c = 0; c < 3; ++c)
        g.d1[c] = d->line->direction[c];
    Revolve(d->axisPoint, d->axisDirection, g, form1, t, q, 0.5, request, res);
}

void RevolveArc(NativeRevolvedArcData* d, bool form1, int32_t request, const double uv[2],
                NativeSurfaceResult* res)
{
    const double t = form1 ? uv[0] : uv[1];
    const double q = form1 ? uv[1] : uv[0];
    NativeCurveResult g{};
    crv_eval_arc(d->arc, form1 ? OrderAlongU(request) : OrderAlongV(request), t, &g);
    Revolve(d->axisPoint, d->axisDirection, g, form1, t, q, 0.5 * (d->arc->s0 + d->arc->s1),
            request, res);
}

} // namespace

extern "C" {

void srf_eval_revolved_line_u(NativeRevolvedLineData* data, int32_t request, const double uv[2],
                              NativeSurfaceResult* result)
{
    RevolveLine(data, true, request, uv, result);
}

void srf_eval_revolved_line_v(NativeRevolvedLineData* data, int32_t request, const double uv[2],
                              NativeSurfaceResult* result)
{
    RevolveLine(data, false, request, uv, result);
}

void srf_eval_revolved_arc_u(NativeRevolvedArcData* data, int32_t request, const double uv[2],
                             NativeSurfaceResult* result)
{
    RevolveArc(data, true, request, uv, result);
}

void srf_eval_revolved_arc_v(NativeRevolvedArcData* data, int32_t request, const double uv[2],
                             NativeSurfaceResult* result)
{
    RevolveArc(data, false, request, uv, result);
}

} // extern "C"
