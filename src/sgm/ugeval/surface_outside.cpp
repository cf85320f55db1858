// A surface that the CAD system's own library evaluates (type 66): its local
// point and derivatives carried into model coordinates by the placement, with
// third derivatives by forward differences of the local second ones.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

extern "C" void ev6600(NativeOutsideSurfaceData* data, int32_t request, const double uv[2],
                       NativeSurfaceResult* res)
{
    constexpr double h = 1e-6;
    const int32_t level = Has(request, 8 | 16 | 32 | 64 | 128 | 256 | 512) ? 2 : 1;
    const bool third = Has(request, 64 | 128 | 256 | 512);
    // Local blocks at (u, v), (u + h, v) and (u, v + h): P, Pu, Pv, Puu, Pvv, Puv.
    double local[3][18] = {};
    const double at[3][2] = {{uv[0], uv[1]}, {uv[0] + h, uv[1]}, {uv[0], uv[1] + h}};
    for (int32_t b = 0; b < (third ? 3 : 1); ++b) {
        int32_t status = 1;
        double scratch = 0.0;
        ev6600_outside_eval(data->handle, &at[b][0], &at[b][1], &level, &status, local[b], &scratch);
    }
    const double* matrix = data->placement + 3;
    double mapped[3];
    ev6600_outside_map(local[0], matrix, mapped);
    Store(res->p, Load(mapped) + Load(data->placement));
    if (Has(request, 1))
        ev6600_outside_map(local[0] + 3, matrix, res->pu);
    if (Has(request, 2))
        ev6600_outside_map(local[0] + 6, matrix, res->pv);
    if (Has(request, 8)) Store(res->puu, Load(local[0] + 9));
    if (Has(request, 16)) Store(res->puv, Load(local[0] + 15));
    if (Has(request, 32)) Store(res->pvv, Load(local[0] + 12));
    if (Has(request, 4 | 1024)) {
        const V pu = Has(request, 1) ? Load(res->pu) : Load(local[0] + 3);
        const V pv = Has(request, 2) ? Load(res->pv) : Load(local[0] + 6);
        const V n = Cross(pu, pv);
        if (Has(request, 1024))
            Store(res->raw, n);
        const double len = Length(n);
        if (Has(request, 4) && len >= 1e-10)
            Store(res->n, (1.0 / len) * n);
    }
    auto Diff = [&](int32_t block, int32_t slot) {
        return (1.0 / h) * (Load(local[block] + slot) - Load(local[0] + slot));
    };
    if (Has(request, 64)) Store(res->puuu, Diff(1, 9));
    if (Has(request, 128)) Store(res->puuv, Diff(1, 15));
    if (Has(request, 256)) Store(res->puvv, Diff(2, 15));
    if (Has(request, 512)) Store(res->pvvv, Diff(2, 12));
}
