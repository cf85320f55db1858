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
    const V r = Load(g.p) - A;
    Store(res->p, A + R.D(0, r));
    if (request == 0)
        return;
    const V G1 = Load(g.d1), G2 = Load(g.d2), G3 = Load(g.d3);
    const int32_t order = form1 ? OrderAlongU(request) : OrderAlongV(request);
    // Along the generator (first index) and round the axis (second).
    auto along = [&](int32_t i, int32_t j) -> V {
        if (i > order)
            return V{};
        const V& w = i == 0 ? r : i == 1 ? G1 : i == 2 ? G2 : G3;
        return R.D(j, w);
    };
    auto slot = [&](int32_t iu, int32_t iv) { return form1 ? along(iu, iv) : along(iv, iu); };
    const V pu = slot(1, 0), pv = slot(0, 1);
    if (Has(request, 1 | (form1 ? 256 : 64))) Store(res->pu, pu);
    if (Has(request, 2 | (form1 ? 512 : 128))) Store(res->pv, pv);
    if (Has(request, 8)) Store(res->puu, slot(2, 0));
    if (Has(request, 16)) Store(res->puv, slot(1, 1));
    if (Has(request, 32)) Store(res->pvv, slot(0, 2));
    if (Has(request, 64)) Store(res->puuu, slot(3, 0));
    if (Has(request, 128)) Store(res->puuv, slot(2, 1));
    if (Has(request, 256)) Store(res->puvv, slot(1, 2));
    if (Has(request, 512)) Store(res->pvvv, slot(0, 3));
    const V n = Cross(pu, pv);
    if (Has(request, 1024))
        Store(res->raw, n);
    if (!Has(request, 4))
        return;
    const double len = Length(n);
    if (len >= 1e-10) {
        Store(res->n, (1.0 / len) * n);
        return;
    }
    // On the axis the turn derivative vanishes: take the direction that lies
    // in the plane of generator and axis, across the generator.
    V b = Cross(R.axis, form1 ? pu : pv);
    if (t > m)
        b = -b;
    const V alt = form1 ? Cross(pu, b) : Cross(b, pv);
    const double altLen = Length(alt);
    Store(res->n, altLen < 1e-10 ? R.axis : (1.0 / altLen) * alt);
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
