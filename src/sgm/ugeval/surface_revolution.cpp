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
    // Curve derivatives (index) turned round the axis (angle derivative).
    const V w[4] = {Load(g.p) - O, s * Load(g.d1), (s * s) * Load(g.d2),
                    (s * s * s) * Load(g.d3)};
    Store(res->p, O + R.D(0, w[0]));
    auto slot = [&](int32_t iu, int32_t iv) {
        return curveAlongU ? R.D(iv, w[iu]) : R.D(iu, w[iv]);
    };
    const V pu = slot(1, 0), pv = slot(0, 1);
    if (Has(request, 1 | (curveAlongU ? 256 : 64))) Store(res->pu, pu);
    if (Has(request, 2 | (curveAlongU ? 512 : 128))) Store(res->pv, pv);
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
    // A pole: the curve touches the axis.
    const V T = curveAlongU ? pu : pv;
    V b = Cross(R.axis, T);
    if (t > c->paramStart + 0.5 * c->paramLength)
        b = -b;
    const V alt = curveAlongU ? Cross(T, b) : Cross(b, T);
    const double altLen = Length(alt);
    Store(res->n, altLen >= 1e-10 ? (1.0 / altLen) * alt : R.axis);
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
