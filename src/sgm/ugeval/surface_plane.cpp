// The plane (native surface type 22): origin + u U + v V, with its normal
// stored rather than derived.
#include "sgm/ugeval/native_records.h"

extern "C" {

void ev2200(NativePlaneData* data, int32_t request, const double uv[2], NativeSurfaceResult* r)
{
    const double* w = data->words;
    const double magnitude = w[0];
    const double* origin = w + 1;
    const double* U = w + 4;
    const double* V = w + 7;
    const double* normal = w + 10;
    double* higher[] = {r->puu, r->puv, r->pvv, r->puuu, r->puuv, r->puvv, r->pvvv};
    for (int32_t c = 0; c < 3; ++c) {
        r->p[c] = origin[c] + uv[0] * U[c] + uv[1] * V[c];
        if (request & 1)
            r->pu[c] = U[c];
        if (request & 2)
            r->pv[c] = V[c];
        if (request & 1024)
            r->raw[c] = magnitude * normal[c];
        if (request & 4)
            r->n[c] = normal[c];
        for (int32_t k = 0; k < 7; ++k)
            if (request & (8 << k))
                higher[k][c] = 0.0;
    }
}

} // extern "C"
