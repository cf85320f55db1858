// Ruled surfaces between two native curves (types 16 and 21): straight
// rulings from the first curve at v = 0 to the second at v = 1.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

struct CurveAt {
    V p, d[3];  // point and derivatives in the surface parameter
    V raw1;     // first derivative in the curve's own parameter
};

// The mapped member runs u over each curve's range, the direct member hands
// u to the curves as it is.
CurveAt EvalCurve(NativeCurveRecord* c, bool mapped, int32_t order, double u)
{
    const double s = mapped ? c->paramLength : 1.0;
    const double t = mapped ? c->paramStart + u * c->paramLength : u;
    NativeCurveResult r{};
    evcrve(c, order, t, &r);
    CurveAt out;
    out.p = Load(r.p);
    out.raw1 = Load(r.d1);
    out.d[0] = s * Load(r.d1);
    out.d[1] = (s * s) * Load(r.d2);
    out.d[2] = (s * s * s) * Load(r.d3);
    return out;
}

void Ruled(NativeRuledData* data, bool mapped, int32_t request, const double uv[2],
           NativeSurfaceResult* res)
{
    const double u = uv[0], v = uv[1];
    const int32_t order = OrderAlongU(request);
    NativeCurveRecord* c1 = data->first;
    NativeCurveRecord* c2 = data->second;
    const CurveAt a = EvalCurve(c1, mapped, order, u);
    const CurveAt b = EvalCurve(c2, mapped, order, u);
    Store(res->p, (1.0 - v) * a.p + v * b.p);
    const V pu = (1.0 - v) * a.d[0] + v * b.d[0];
    const V pv = b.p - a.p;
    if (Has(request, 1 | 16 | 256 | 1024)) Store(res->pu, pu);
    if (Has(request, 2)) Store(res->pv, pv);
    if (Has(request, 16)) Store(res->puv, b.d[0] - a.d[0]);
    if (Has(request, 8)) Store(res->puu, (1.0 - v) * a.d[1] + v * b.d[1]);
    if (Has(request, 128)) Store(res->puuv, b.d[1] - a.d[1]);
    if (Has(request, 64)) Store(res->puuu, (1.0 - v) * a.d[2] + v * b.d[2]);
    if (Has(request, 32)) Store(res->pvv, V{});
    if (Has(request, 256)) Store(res->puvv, V{});
    if (Has(request, 512)) Store(res->pvvv, V{});
    const V n = Cross(pu, pv);
    if (Has(request, 1024))
        Store(res->raw, n);
    if (!Has(request, 4))
        return;
    V alt = n;
    if (Length(n) < 1e-10) {
        if (c1->type == 2) {
            // From a point: the cone-like apex.
            alt = Cross(b.raw1, pv);
            if (c2->paramLength < 0.0)
                alt = -alt;
        } else if (Length(pv) < 1e-10) {
            // The curves meet at this u.
            const double m = mapped ? 0.5 : c1->paramStart + 0.5 * c1->paramLength;
            alt = Cross(b.raw1, a.raw1);
            if ((u - m) * c1->paramLength * c2->paramLength < 0.0)
                alt = -alt;
        } else {
            const double u2 = (1.0 - 1e-8) * u + 1e-8 * 0.5;
            const double v2 = (1.0 - 1e-8) * v + 1e-8 * 0.5;
            const CurveAt a2 = EvalCurve(c1, mapped, 1, u2);
            const CurveAt b2 = EvalCurve(c2, mapped, 1, u2);
            alt = Cross((1.0 - v2) * a2.d[0] + v2 * b2.d[0], b2.p - a2.p);
        }
    }
    const double len = Length(alt);
    Store(res->n, len <= 1e-10 ? V{} : (1.0 / len) * alt);
}

} // namespace

extern "C" {

void srf_eval_ruled_mapped(NativeRuledData* data, int32_t request, const double uv[2],
                           NativeSurfaceResult* result)
{
    Ruled(data, true, request, uv, result);
}

void srf_eval_ruled_direct(NativeRuledData* data, int32_t request, const double uv[2],
                           NativeSurfaceResult* result)
{
    Ruled(data, false, request, uv, result);
}

} // extern "C"
