// The rational B-spline surface (type 43). The span that holds (u, v) is
// turned into a homogeneous Bezier patch, differenced into the nets of the
// partial derivatives and scaled by the Bernstein binomials; four cache
// entries keep the last spans so that most evaluations only sum terms.
#include <climits>
#include <cmath>

#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// Net order: B, Bu, Bv, Buu, Buv, Bvv, Buuu, Buuv, Buvv, Bvvv.
constexpr int32_t kNetU[10] = {0, 1, 0, 2, 1, 0, 3, 2, 1, 0};
// Net n holds derivative order kNetU[n] in u and kNetV[n] in v, so its degrees are p - kNetU[n]
// and q - kNetV[n]; net 7, Buuv, has orders 2 and 1.
constexpr int32_t kNetV[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};

// Each derivative net is its source net differenced along u or v.
struct Difference {
    int32_t net, from;
    bool alongU;
};
// Each source stands before the nets made from it, so one pass in this order is enough. A source
// never has a higher order than its result, so it has been formed whenever the result is wanted.
constexpr Difference kDifferences[9] = {{1, 0, true},  {2, 0, false}, {3, 1, true},
                                        {4, 1, false}, {5, 2, false}, {6, 3, true},
                                        {7, 3, false}, {8, 5, true},  {9, 5, false}};

double Periodic(double x)
{
    // trunc rounds toward zero, so a negative x leaves a negative fraction: -0.25 becomes 0.75.
    // Values within 1e-10 of either end become exactly 0, which puts both sides of the seam in the
    // same span.
    double w = x - std::trunc(x);
    if (w < 0.0)
        w += 1.0;
    if (w < 1e-10 || 1.0 - w < 1e-10)
        w = 0.0;
    return w;
}

// The span i with knot[i] < x <= knot[i + 1] from a starting guess, kept in lo .. hi.
int32_t FindSpan(const double* knot, double x, int32_t from, int32_t lo, int32_t hi)
{
    // A value on an interior knot belongs to the span ending there: with knots 0 0 0 1 2 2 2 and
    // degree 2, x = 1 gives i = 2. Empty spans between the bounds are stepped over, and x outside
    // the knot range stays in the first or last span, whose patch is then extended.
    int32_t i = from > lo ? from : lo;
    while (i > lo && knot[i] >= x)
        --i;
    while (i < hi && knot[i + 1] < x)
        ++i;
    return i;
}

// Bernstein terms without binomials for every degree up to p: basis[k][l] =
// s^l (1 - s)^(k - l).
struct Bernstein {
    // The first index counts the degrees taken off p, matching a net differenced that many times:
    // with p = 3, basis[1][2] has degree 2 and equals s^2.
    double basis[4][kUgMaxOrder];
    void Fill(double s, int32_t p, int32_t lowest)
    {
        double up[kUgMaxOrder], down[kUgMaxOrder];
        up[0] = down[0] = 1.0;
        const double r = 1.0 - s;
        for (int32_t l = 1; l <= p; ++l) {
            up[l] = up[l - 1] * s;
            down[l] = down[l - 1] * r;
        }
        for (int32_t a = 0; a <= lowest && a <= p; ++a) {
            const int32_t k = p - a;
            for (int32_t l = 0; l <= k; ++l)
                basis[a][l] = up[l] * down[k - l];
        }
    }
};

// The homogeneous sum of a net of degrees (pd, qd).
void Sum(double* const* net, int32_t pd, int32_t qd, const double* bu, const double* bv, double out[4])
{
    // Points are four doubles, the weighted coordinates and the weight. The binomials are already
    // in the net, so plain powers suffice as factors here.
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    for (int32_t r = 0; r <= qd; ++r) {
        const double* c = net[r];
        double rx = 0.0, ry = 0.0, rz = 0.0, rw = 0.0;
        for (int32_t l = 0; l <= pd; ++l, c += 4) {
            const double b = bu[l];
            rx += b * c[0];
            ry += b * c[1];
            rz += b * c[2];
            rw += b * c[3];
        }
        const double b = bv[r];
        x += b * rx;
        y += b * ry;
        z += b * rz;
        w += b * rw;
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

} // namespace

extern "C" {

void ev4300_span_setup(NativeBsplineSurfaceData* d, NativeSpanCacheEntry* entry, int32_t j,
                       int32_t i, int32_t uOrder, int32_t vOrder)
{
    const int32_t p = d->c - 1, q = d->d - 1, stride = d->c;
    double** B = entry->nets[0];
    // The first pass converts the q + 1 pole rows along u into the net; the second works down its
    // columns in place. It treats B[0] as one block with d->c points per row, so the rows must lie
    // next to each other.
    for (int32_t r = 0; r <= q; ++r)
        bspline_span_coeffs(p, d->uKnots + (i - p), d->poleRows[j - q + r] + 4 * (i - p), 1, B[r]);
    for (int32_t l = 0; l <= p; ++l)
        bspline_span_coeffs(q, d->vKnots + (j - q), B[0] + 4 * l, stride, B[0] + 4 * l);
    entry->invWidthU = 1.0 / (d->uKnots[i + 1] - d->uKnots[i]);
    entry->invWidthV = 1.0 / (d->vKnots[j + 1] - d->vKnots[j]);

    bool formed[10] = {true};
    for (const Difference& step : kDifferences) {
        const int32_t a = kNetU[step.net], b = kNetV[step.net];
        const int32_t pd = p - a, qd = q - b;
        if (a > uOrder || b > vOrder || pd < 0 || qd < 0)
            continue;
        double** from = entry->nets[step.from];
        double** to = entry->nets[step.net];
        // The factor is the degree of the source net: for p = 3, Bu takes 3 and Buu a further 2,
        // together 6. The span width is left out here and applied in ev4300.
        const double factor = step.alongU ? double(p - a + 1) : double(q - b + 1);
        for (int32_t r = 0; r <= qd; ++r) {
            const double* x = from[r];
            const double* y = step.alongU ? from[r] + 4 : from[r + 1];
            for (int32_t k = 0; k < 4 * (pd + 1); ++k)
                to[r][k] = factor * (y[k] - x[k]);
        }
        formed[step.net] = true;
    }
    // Binomials go in only after all differencing, because the differences need the bare control
    // points. Each net uses its own reduced degrees.
    for (int32_t net = 0; net < 10; ++net) {
        if (!formed[net])
            continue;
        const int32_t pd = p - kNetU[net], qd = q - kNetV[net];
        for (int32_t r = 0; r <= qd; ++r) {
            const double rowScale = double(UgBinomial(qd, r));
            for (int32_t l = 0; l <= pd; ++l) {
                const double scale = double(UgBinomial(pd, l)) * rowScale;
                double* c = entry->nets[net][r] + 4 * l;
                for (int32_t k = 0; k < 4; ++k)
                    c[k] *= scale;
            }
        }
    }
    // The orders are recorded as requested even where the degree is too low to form a net, so a
    // low-degree surface isn't set up again for every such request.
    entry->uOrderBuilt = uOrder;
    entry->vOrderBuilt = vOrder;
    entry->spanU = i;
    entry->spanV = j;
}

void ev4300(NativeBsplineSurfaceData* d, int32_t request, const double uv[2],
            NativeSurfaceResult* res)
{
    const int32_t p = d->c - 1, q = d->d - 1;
    const double u = d->periodicU ? Periodic(uv[0]) : uv[0];
    const double v = d->periodicV ? Periodic(uv[1]) : uv[1];
    const int32_t nu = OrderAlongU(request), nv = OrderAlongV(request);

    NativeSpanCacheEntry* cache = d->cache;
    const int32_t count = d->cacheCount;
    int32_t recent = 0;
    // The entry used last has age 0; its span is the starting guess, since successive points often
    // lie close together. Without such an entry the guess comes from entry 0.
    for (int32_t e = 0; e < count; ++e) {
        if (cache[e].age <= 0) {
            recent = e;
            break;
        }
    }
    const int32_t i = FindSpan(d->uKnots, u, cache[recent].spanU, p, d->a - 1);
    const int32_t j = FindSpan(d->vKnots, v, cache[recent].spanV, q, d->b - 1);
    int32_t chosen = -1;
    for (int32_t e = 0; e < count && chosen < 0; ++e)
        if (cache[e].spanU == i && cache[e].spanV == j)
            chosen = e;
    // No entry holds this span, so the one with the greatest age is overwritten; on a tie the
    // lowest index goes.
    if (chosen < 0) {
        chosen = 0;
        for (int32_t e = 1; e < count; ++e)
            if (cache[e].age > cache[chosen].age)
                chosen = e;
        ev4300_span_setup(d, &cache[chosen], j, i, nu, nv);
    }
    // Ages stop short of overflowing; only the replacement order depends on them.
    for (int32_t e = 0; e < count; ++e)
        if (cache[e].age < INT_MAX)
            ++cache[e].age;
    NativeSpanCacheEntry& entry = cache[chosen];
    entry.age = 0;
    // A span found in the cache may have been built for lower derivatives than this request needs.
    // It is then rebuilt in the same entry, before its nets are read.
    if (entry.uOrderBuilt < nu || entry.vOrderBuilt < nv)
        ev4300_span_setup(d, &entry, j, i, nu, nv);

    const double s = (u - d->uKnots[i]) * entry.invWidthU;
    const double t = (v - d->vKnots[j]) * entry.invWidthV;
    Bernstein bu, bv;
    bu.Fill(s, p, nu);
    bv.Fill(t, q, nv);

    // Each mask also covers the requests whose formulas use that derivative: 200 is 8 + 64 + 128,
    // so Puu is formed, and stored, for Puuu and Puuv as well.
    const bool wantPu = Has(request, 1501), wantPv = Has(request, 1974);
    const bool wantPuu = Has(request, 200), wantPuv = Has(request, 400), wantPvv = Has(request, 800);
    const bool want[10] = {true,    wantPu,  wantPv,          wantPuu,         wantPuv,
                           wantPvv, Has(request, 64), Has(request, 128), Has(request, 256),
                           Has(request, 512)};
    // A net beyond the degree stays zero here, but its derivative need not: with p = 1, Puu keeps
    // the term -2 Wu Pu / W.
    double H[10][4] = {};
    for (int32_t net = 0; net < 10; ++net) {
        const int32_t a = kNetU[net], b = kNetV[net];
        if (!want[net] || p - a < 0 || q - b < 0)
            continue;
        Sum(entry.nets[net], p - a, q - b, bu.basis[a], bv.basis[b], H[net]);
        // The nets are derivatives in the span's local s and t, so each order brings in one
        // inverse width: for a u-span of 0.5, Buu is multiplied by 4.
        double scale = 1.0;
        for (int32_t k = 0; k < a; ++k)
            scale *= entry.invWidthU;
        for (int32_t k = 0; k < b; ++k)
            scale *= entry.invWidthV;
        for (int32_t k = 0; k < 4; ++k)
            H[net][k] *= scale;
    }
    auto A = [&](int32_t net) { return V{H[net][0], H[net][1], H[net][2]}; };
    auto W = [&](int32_t net) { return H[net][3]; };

    // Everything below solves the product rule for A = W P. The second derivative Auu = W Puu + 2
    // Wu Pu + Wuu P gives Puu, so lower orders must be computed first.
    const double inv = 1.0 / W(0);
    const V P = inv * A(0);
    Store(res->p, P);
    if (request == 0)
        return;
    V Pu, Pv, Puu, Puv, Pvv;
    if (wantPu) Store(res->pu, Pu = inv * (A(1) - W(1) * P));
    if (wantPv) Store(res->pv, Pv = inv * (A(2) - W(2) * P));
    if (wantPuu) Store(res->puu, Puu = inv * (A(3) - W(3) * P - (2.0 * W(1)) * Pu));
    if (wantPuv) Store(res->puv, Puv = inv * (A(4) - W(4) * P - W(2) * Pu - W(1) * Pv));
    if (wantPvv) Store(res->pvv, Pvv = inv * (A(5) - W(5) * P - (2.0 * W(2)) * Pv));
    if (Has(request, 64))
        Store(res->puuu, inv * (A(6) - W(6) * P - (3.0 * W(3)) * Pu - (3.0 * W(1)) * Puu));
    if (Has(request, 128))
        Store(res->puuv, inv * (A(7) - W(7) * P - (2.0 * W(4)) * Pu - W(3) * Pv -
                                (2.0 * W(1)) * Puv - W(2) * Puu));
    if (Has(request, 256))
        Store(res->puvv, inv * (A(8) - W(8) * P - (2.0 * W(4)) * Pv - W(5) * Pu -
                                (2.0 * W(2)) * Puv - W(1) * Pvv));
    if (Has(request, 512))
        Store(res->pvvv, inv * (A(9) - W(9) * P - (3.0 * W(5)) * Pv - (3.0 * W(2)) * Pvv));

    if (!Has(request, 4 | 1024))
        return;
    // Pu and Pv are set by now because the masks 1501 and 1974 both include 4 and 1024.
    const V raw = Cross(Pu, Pv);
    if (Has(request, 1024))
        Store(res->raw, raw);
    if (!Has(request, 4))
        return;
    const double len = Length(raw);
    auto Tiny = [](const V& x) {
        return std::fabs(x.x) <= 1e-8 && std::fabs(x.y) <= 1e-8 && std::fabs(x.z) <= 1e-8;
    };
    // A cross product between 1e-10 and 1e-6 is accepted only if neither partial is tiny, since
    // then it is short because of the angle or modest lengths, not a vanishing partial.
    if (len >= 1e-6 || (len >= 1e-10 && !Tiny(Pu) && !Tiny(Pv))) {
        Store(res->n, (1.0 / len) * raw);
        return;
    }
    // Toward the middle of the span, from the caller's own parameters.
    const double mu = 0.5 * (d->uKnots[i] + d->uKnots[i + 1]);
    const double mv = 0.5 * (d->vKnots[j] + d->vKnots[j + 1]);
    Store(res->n, NudgedNormal(d, ev4300, uv, mu, mv, 20));
}

} // extern "C"
