// The vectors of a surface swept by rotating a generator about an axis,
// shared by the revolved line, arc and curve surfaces.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

namespace ugsurf {

void WriteRevolved(const Rotation& R, const V& axisPoint, const V w[4], bool alongU,
                   bool pastMiddle, int32_t request, NativeSurfaceResult* res)
{
    Store(res->p, axisPoint + R.D(0, w[0]));
    if (request == 0)
        return;
    // Derivative iu in u and iv in v: along the generator, then round the axis.
    auto slot = [&](int32_t iu, int32_t iv) { return alongU ? R.D(iv, w[iu]) : R.D(iu, w[iv]); };
    const V pu = slot(1, 0), pv = slot(0, 1);
    if (Has(request, 1 | (alongU ? 256 : 64))) Store(res->pu, pu);
    if (Has(request, 2 | (alongU ? 512 : 128))) Store(res->pv, pv);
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
    // On the axis the turn derivative vanishes: take the direction in the
    // plane of generator and axis, across the generator.
    const V T = alongU ? pu : pv;
    V b = Cross(R.axis, T);
    if (pastMiddle)
        b = -b;
    const V alt = alongU ? Cross(T, b) : Cross(b, T);
    const double altLen = Length(alt);
    Store(res->n, altLen >= 1e-10 ? (1.0 / altLen) * alt : R.axis);
}

} // namespace ugsurf
