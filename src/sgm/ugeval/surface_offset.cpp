// An offset surface (type 65): its base moved by a distance along the base's
// unit normal, P = B + e N / |N| with N = Bu x Bv, and derivatives to second
// order. Where the base normal is not defined the evaluation is nudged toward
// the middle of the base's parameter box.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// Evaluates the base through evsrfe up to four times, moving the parameters by 1e-4 after a pass
// in which a derivative or the normal vanishes. The base point is kept from the first pass, while
// the normal and the second derivatives use the last one. A base may itself be an offset, in which
// case evsrfe leads back into ev6500.
double Toward(double x, double centre) { return x <= centre ? x + 1e-4 : x - 1e-4; }

} // namespace

extern "C" void ev6500(NativeOffsetData* data, int32_t request, const double uv[2],
                       NativeSurfaceResult* res)
{
    NativeSurfaceRecord* base = data->base;
    const double d = data->distance;
    const bool reversed = base->reversed != 0;
    // N is formed from Bu x Bv, whose sign evsrfe leaves alone, so a reversed base has to flip the
    // distance here. Where evsrfe has already flipped b.n, the point is moved by d and not by e.
    const double e = reversed ? -d : d;
    const double uc = 0.5 * (base->uLow + base->uHigh), vc = 0.5 * (base->vLow + base->vHigh);
    const int32_t ku = OrderAlongU(request), kv = OrderAlongV(request);

    // The base is asked one order more than the offset needs.
    int32_t baseRequest = 1 | 2 | 4 | 1024;
    // Nu is built from Buu and Buv, and Nv from Buv and Bvv. Nuv also needs Buuv and Buvv, Nuu
    // needs Buuu and Buuv, and Nvv needs Buvv and Bvvv.
    if (ku >= 1) baseRequest |= 8 | 16;
    if (kv >= 1) baseRequest |= 16 | 32;
    if (ku >= 1 && kv >= 1) baseRequest |= 128 | 256;
    if (ku >= 2) baseRequest |= 64 | 128;
    if (kv >= 2) baseRequest |= 256 | 512;

    double at[2] = {uv[0], uv[1]};
    bool savedPu = false, savedPv = false;
    V finalPu, finalPv;
    // A nested offset writes no third derivatives: they stay zero here.
    NativeSurfaceResult b{};
    V Bu, Bv, N, Nu, Nv;
    double w = 0.0, E = 0.0, Mu = 0.0, Mv = 0.0, lenN = 0.0;
    bool badN = false;
    for (int32_t pass = 0; pass < 4; ++pass) {
        evsrfe(base, baseRequest, at, &b);
        Bu = Load(b.pu);
        Bv = Load(b.pv);
        N = Cross(Bu, Bv);
        const bool badBu = Dot(Bu, Bu) < 1e-20, badBv = Dot(Bv, Bv) < 1e-20;
        badN = Dot(N, N) < 1e-10;
        if (pass == 0)
            Store(res->p, Load(b.p));
        w = E = Mu = Mv = 0.0;
        Nu = Nv = V{};
        lenN = Length(N);
        const bool offsetTerms = request != 0 && !badN;
        // With a vanishing N these factors stay zero, which avoids the division and reduces the
        // offset's derivatives to those of the base.
        if (offsetTerms) {
            w = e / lenN;
            E = 1.0 / (lenN * lenN * lenN);
        }
        // One first derivative: its normal derivative (from the base's
        // derivatives along it), its rate, and the slot when asked.
        auto First = [&](int32_t needs, int32_t bit, const V& Bx, const double* alongBu,
                         const double* alongBv, V& Nx, double& Mx, double* slot) {
            // The needs mask is wider than the slot's own bit because second derivatives use Nx
            // and Mx even when the first derivative is not stored. True comes back only for a
            // stored derivative shorter than 1e-10.
            if (!Has(request, needs))
                return false;
            if (offsetTerms) {
                Nx = Cross(Load(alongBu), Bv) + Cross(Bu, Load(alongBv));
                Mx = -e * Dot(N, Nx) * E;
            }
            if (!Has(request, bit))
                return false;
            const V px = Bx + w * Nx + Mx * N;
            Store(slot, px);
            return Dot(px, px) < 1e-20;
        };
        const bool badPu = First(1 | 8 | 16, 1, Bu, b.puu, b.puv, Nu, Mu, res->pu);
        const bool badPv = First(2 | 16 | 32, 2, Bv, b.puv, b.pvv, Nv, Mv, res->pv);
        // A vanishing v derivative is escaped by moving u, and the other failures by moving v.
        // With uc = 0.5, u = 0 becomes 0.0001 and u = 1 becomes 0.9999. The derivative in the
        // other direction is saved once, before the next pass overwrites its slot, and put back
        // after the loop.
        if (badBv || badPv) {
            at[0] = Toward(at[0], uc);
            if (!badPu && !savedPu && request != 0) {
                finalPu = Load(res->pu);
                savedPu = true;
            }
        } else if (badN || badBu || badPu) {
            at[1] = Toward(at[1], vc);
            if (!savedPv && request != 0) {
                finalPv = Load(res->pv);
                savedPv = true;
            }
        }
        if (!(badBu || badBv || badN || badPu || badPv))
            break;
    }

    Store(res->p, Load(res->p) + d * Load(b.n));
    if (savedPu)
        Store(res->pu, finalPu);
    if (savedPv)
        Store(res->pv, finalPv);
    // The cross product is swapped for a reversed base, so the orientation is already settled here
    // and evsrfe must not negate it again.
    if (Has(request, 4 | 1024)) {
        const V pu = Load(res->pu), pv = Load(res->pv);
        const V nf = reversed ? Cross(pv, pu) : Cross(pu, pv);
        if (Has(request, 1024))
            Store(res->raw, nf);
        if (Has(request, 4)) {
            const double len = Length(nf);
            Store(res->n, len < 1e-5 ? V{} : (1.0 / len) * nf);
        }
    }
    if (!Has(request, 8 | 16 | 32))
        return;
    // E is |N|^-3 and lambda is |N|^-5: for |N| = 2 they are 0.125 and 0.03125. Both come from
    // differentiating N / |N| twice, where K collects the terms along N.
    const double lambda = badN ? 0.0 : E / (lenN * lenN);
    const V Buu = Load(b.puu), Buv = Load(b.puv), Bvv = Load(b.pvv);
    const V Buuu = Load(b.puuu), Buuv = Load(b.puuv), Buvv = Load(b.puvv), Bvvv = Load(b.pvvv);
    const double nNu = Dot(N, Nu), nNv = Dot(N, Nv);
    if (Has(request, 8)) {
        const V Nuu = Cross(Buuu, Bv) + 2.0 * Cross(Buu, Buv) + Cross(Bu, Buuv);
        const double K = e * (3.0 * nNu * nNu * lambda - (Dot(Nu, Nu) + Dot(N, Nuu)) * E);
        Store(res->puu, Buu + w * Nuu + (2.0 * Mu) * Nu + K * N);
    }
    if (Has(request, 16)) {
        const V Nuv = Cross(Buuv, Bv) + Cross(Buu, Bvv) + Cross(Bu, Buvv);
        const double K = e * (3.0 * nNu * nNv * lambda - (Dot(Nu, Nv) + Dot(N, Nuv)) * E);
        Store(res->puv, Buv + w * Nuv + Mu * Nv + Mv * Nu + K * N);
    }
    if (Has(request, 32)) {
        const V Nvv = Cross(Buvv, Bv) + 2.0 * Cross(Buv, Bvv) + Cross(Bu, Bvvv);
        const double K = e * (3.0 * nNv * nNv * lambda - (Dot(Nv, Nv) + Dot(N, Nvv)) * E);
        Store(res->pvv, Bvv + w * Nvv + (2.0 * Mv) * Nv + K * N);
    }
}
