// A native curve extruded along a fixed vector (type 20): G(u) + v D.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// Evaluates the curve once at the parameter that belongs to u and adds v times the vector. The two
// exported functions differ only in the mapped flag, which decides whether u is a fraction of the
// curve's range or the curve parameter itself.
void Extrude(NativeExtrudedCurveData* data, bool mapped, int32_t request, const double uv[2],
             NativeSurfaceResult* res)
{
    NativeCurveRecord* c = data->curve;
    const double s = mapped ? c->paramLength : 1.0;
    // With paramStart 2 and paramLength 3, u = 0.5 gives t = 3.5. Each u derivative then gains a
    // factor s = 3, so puu is scaled by 9 and puuu by 27.
    const double t = mapped ? c->paramStart + uv[0] * c->paramLength : uv[0];
    NativeCurveResult g{};
    evcrve(c, OrderAlongU(request), t, &g);
    const V D = Load(data->vector);
    Store(res->p, Load(g.p) + uv[1] * D);
    const V pu = s * Load(g.d1);
    if (Has(request, 1 | 1024)) Store(res->pu, pu);
    if (Has(request, 2 | 1024)) Store(res->pv, D);
    if (Has(request, 8)) Store(res->puu, (s * s) * Load(g.d2));
    if (Has(request, 64)) Store(res->puuu, (s * s * s) * Load(g.d3));
    double* zero[] = {res->puv, res->pvv, res->puuv, res->puvv, res->pvvv};
    const int32_t zeroBits[] = {16, 32, 128, 256, 512};
    // The point is linear in v and D does not depend on u, so these five derivatives vanish
    // everywhere.
    for (int32_t k = 0; k < 5; ++k)
        if (Has(request, zeroBits[k]))
            Store(zero[k], V{});
    const V n = Cross(pu, D);
    if (Has(request, 1024))
        Store(res->raw, n);
    if (Has(request, 4)) {
        const double len = Length(n);
        Store(res->n, len < 1e-10 ? V{} : (1.0 / len) * n);
    }
}

} // namespace

extern "C" {

void srf_eval_extrusion_mapped(NativeExtrudedCurveData* data, int32_t request, const double uv[2],
                               NativeSurfaceResult* result)
{
    Extrude(data, true, request, uv, result);
}

void srf_eval_extrusion_direct(NativeExtrudedCurveData* data, int32_t request, const double uv[2],
                               NativeSurfaceResult* result)
{
    Extrude(data, false, request, uv, result);
}

} // extern "C"
