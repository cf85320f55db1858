// The derivative arrays of B-surfaces from the polynomial of the span a
// point lies in: the engine gives the span's Taylor coefficients once, and
// every derivative up to order 2 in each direction is that polynomial's,
// so that a sweep over a face pays the knot search and the basis functions
// once a span, not once a point.
#include "platform/kernel/kernel_geometry.h"

#include <BSplCLib.hxx>
#include <BSplSLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <algorithm>
#include <limits>

namespace f7k {

struct SpanCache {
    Handle(Geom_BSplineSurface) surf;
    int du = 0, dv = 0;
    bool rational = false;
    TColStd_Array1OfReal uFlat, vFlat;
    // The parameters of the span held: [from, to), open on the outside of
    // the first and the last span, which take the ends and what lies beyond;
    // none yet while from > to. Its polynomial is expanded about its middle.
    double uFrom = 1, uTo = 0, vFrom = 1, vTo = 0, uAt = 0, vAt = 0;
    // Coefficients of (u - uAt)^i (v - vAt)^j: x, y, z (and the weight, by
    // which they are multiplied, where rational) at [(i (dv + 1) + j) dim].
    std::vector<double> c;
    TColgp_Array2OfPnt engine;       // the engine's, the larger degree's direction first
    TColStd_Array2OfReal engineWeights;
};

namespace {

constexpr int kMostDegree = 25;

void load(SpanCache& k, double u, double v)
{
    int ui = 0, vi = 0;
    double uNew = 0, vNew = 0;
    BSplCLib::LocateParameter(k.du, k.uFlat, BSplCLib::NoMults(), u, false, ui, uNew);
    BSplCLib::LocateParameter(k.dv, k.vFlat, BSplCLib::NoMults(), v, false, vi, vNew);
    const double uLo = k.uFlat(ui), uHi = k.uFlat(ui + 1), vLo = k.vFlat(vi), vHi = k.vFlat(vi + 1);
    const double uLen = uHi - uLo, vLen = vHi - vLo;
    k.uAt = uLo + uLen / 2;
    k.vAt = vLo + vLen / 2;
    constexpr double kAny = std::numeric_limits<double>::infinity();
    k.uFrom = uLo > k.uFlat.First() ? uLo : -kAny;
    k.uTo = uHi < k.uFlat.Last() ? uHi : kAny;
    k.vFrom = vLo > k.vFlat.First() ? vLo : -kAny;
    k.vTo = vHi < k.vFlat.Last() ? vHi : kAny;
    const TColStd_Array2OfReal* weights = k.rational ? k.surf->Weights() : nullptr;
    BSplSLib::BuildCache(k.uAt, k.vAt, uLen, vLen, false, false, k.du, k.dv, ui, vi, k.uFlat, k.vFlat,
                         k.surf->Poles(), weights, k.engine, k.rational ? &k.engineWeights : nullptr);
    // The engine's coefficients are of the parameters over the span's
    // lengths; ours of the parameters themselves, from where the span is
    // expanded.
    const int dim = k.rational ? 4 : 3;
    const bool uFirst = k.du > k.dv;
    double uScale = 1;
    for (int i = 0; i <= k.du; ++i, uScale /= uLen) {
        double scale = uScale;
        for (int j = 0; j <= k.dv; ++j, scale /= vLen) {
            const int a = (uFirst ? i : j) + 1, b = (uFirst ? j : i) + 1;
            double* to = &k.c[size_t((i * (k.dv + 1) + j) * dim)];
            const gp_XYZ& x = k.engine(a, b).XYZ();
            to[0] = x.X() * scale;
            to[1] = x.Y() * scale;
            to[2] = x.Z() * scale;
            if (k.rational)
                to[3] = k.engineWeights(a, b) * scale;
        }
    }
}

// The polynomial of degree n, its coefficients of Dim doubles `stride`
// apart, and its first M derivatives at x: d[0..M].
template <int Dim, int M>
[[gnu::always_inline]] inline void horner(const double* c, int n, int stride, double x, double (*d)[Dim])
{
    for (int k = 0; k < Dim; ++k) {
        d[0][k] = c[n * stride + k];
        for (int q = 1; q <= M; ++q)
            d[q][k] = 0;
    }
    for (int i = n - 1; i >= 0; --i) {
        const double* ci = c + i * stride;
        for (int k = 0; k < Dim; ++k) {
            if constexpr (M >= 2)
                d[2][k] = d[2][k] * x + d[1][k];
            if constexpr (M >= 1)
                d[1][k] = d[1][k] * x + d[0][k];
            d[0][k] = d[0][k] * x + ci[k];
        }
    }
    // Horner's scheme gives the second derivative over 2.
    if constexpr (M >= 2)
        for (int k = 0; k < Dim; ++k)
            d[2][k] *= 2;
}

// h[a][b], the derivative a times in u and b times in v, for a, b <= M.
template <int Dim, int M>
void evalSpan(const SpanCache& k, double u, double v, double (*h)[3][Dim])
{
    const double x = u - k.uAt, y = v - k.vAt;
    // Along v for each power of u, then along u for each v derivative.
    double g[kMostDegree + 1][M + 1][Dim];
    for (int i = 0; i <= k.du; ++i)
        horner<Dim, M>(&k.c[size_t(i * (k.dv + 1) * Dim)], k.dv, Dim, y, g[i]);
    for (int b = 0; b <= M; ++b) {
        double d[M + 1][Dim];
        horner<Dim, M>(&g[0][b][0], k.du, (M + 1) * Dim, x, d);
        for (int a = 0; a <= M; ++a)
            for (int q = 0; q < Dim; ++q)
                h[a][b][q] = d[a][q];
    }
}

template <int M>
void spanEvalAt(const SpanCache& k, double u, double v, double* p)
{
    constexpr int n = M + 1;
    auto at = [p](int i, int j) { return p + 3 * (i + n * j); };
    if (!k.rational) {
        double h[3][3][3];
        evalSpan<3, M>(k, u, v, h);
        for (int j = 0; j <= M; ++j)
            for (int i = 0; i <= M; ++i)
                for (int q = 0; q < 3; ++q)
                    at(i, j)[q] = h[i][j][q];
        return;
    }
    // The weighted point and its weight, and the quotient's derivatives by
    // Leibniz's rule: w P_ab = A_ab - sum over (i, j) != (0, 0) of
    // C(a, i) C(b, j) w_ij P_(a-i)(b-j).
    double h[3][3][4];
    evalSpan<4, M>(k, u, v, h);
    constexpr double kChoose[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 2, 1}};
    const double inverse = 1 / h[0][0][3];
    double P[3][3][3];
    for (int a = 0; a <= M; ++a)
        for (int b = 0; b <= M; ++b) {
            double x[3] = {h[a][b][0], h[a][b][1], h[a][b][2]};
            for (int i = 0; i <= a; ++i)
                for (int j = 0; j <= b; ++j) {
                    if (i == 0 && j == 0)
                        continue;
                    const double f = kChoose[a][i] * kChoose[b][j] * h[i][j][3];
                    for (int q = 0; q < 3; ++q)
                        x[q] -= f * P[a - i][b - j][q];
                }
            for (int q = 0; q < 3; ++q) {
                P[a][b][q] = x[q] * inverse;
                at(a, b)[q] = P[a][b][q];
            }
        }
}

} // namespace

std::shared_ptr<SpanCache> spanCacheOf(const Handle(Geom_Surface)& basis)
{
    const Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(basis);
    if (b.IsNull() || b->IsUPeriodic() || b->IsVPeriodic() || b->UDegree() > kMostDegree ||
        b->VDegree() > kMostDegree)
        return nullptr;
    auto k = std::make_shared<SpanCache>();
    k->surf = b;
    k->du = b->UDegree();
    k->dv = b->VDegree();
    k->rational = b->IsURational() || b->IsVRational();
    k->uFlat.Resize(1, b->NbUPoles() + k->du + 1, false);
    k->vFlat.Resize(1, b->NbVPoles() + k->dv + 1, false);
    b->UKnotSequence(k->uFlat);
    b->VKnotSequence(k->vFlat);
    const int most = std::max(k->du, k->dv), least = std::min(k->du, k->dv);
    k->engine.Resize(1, most + 1, 1, least + 1, false);
    k->engineWeights.Resize(1, most + 1, 1, least + 1, false);
    k->c.assign(size_t((k->du + 1) * (k->dv + 1) * 4), 0.0);
    return k;
}

void spanEval(SpanCache& k, double u, double v, int32_t m, double* p)
{
    if (!(u >= k.uFrom && u < k.uTo && v >= k.vFrom && v < k.vTo))
        load(k, u, v);
    switch (m) {
    case 0: spanEvalAt<0>(k, u, v, p); break;
    case 1: spanEvalAt<1>(k, u, v, p); break;
    default: spanEvalAt<2>(k, u, v, p); break;
    }
}

} // namespace f7k
