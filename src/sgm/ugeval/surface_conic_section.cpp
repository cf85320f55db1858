// The conic-section surface through three curves (type 23): for each u a
// rational quadratic from A(u) at v = 0 through M(u) at v = 1/2 to B(u) at
// v = 1, its middle weight chosen so that an isosceles section is circular.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// A curve's point and u-derivatives at t = paramLength u.
void SectionCurve(NativeCurveRecord* c, int32_t order, double u, V out[4])
{
    // Since t = s u, the k-th derivative gains a factor s^k: a paramLength of 2 multiplies the
    // second derivative by 4.
    const double s = c->paramLength;
    NativeCurveResult r{};
    crv_eval_hermite(static_cast<NativeHermiteData*>(c->data), order, s * u, &r);
    out[0] = Load(r.p);
    out[1] = s * Load(r.d1);
    out[2] = (s * s) * Load(r.d2);
    out[3] = (s * s * s) * Load(r.d3);
}

} // namespace

extern "C" {

void ev2300(NativeThreeCurveData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* res)
{
    const double u = uv[0], v = uv[1];
    const int32_t ku = OrderAlongU(request), kv = OrderAlongV(request);
    V M[4], A[4], B[4];
    // The middle curve comes first in the data, then the curves at v = 0 and v = 1.
    SectionCurve(data->curves[0], ku, u, M);
    SectionCurve(data->curves[1], ku, u, A);
    SectionCurve(data->curves[2], ku, u, B);

    // Middle weight and its u-derivatives.
    V D1[4], D2[4];
    for (int32_t i = 0; i < 4; ++i) {
        D1[i] = M[i] - A[i];
        D2[i] = B[i] - A[i];
    }
    // The weight is |B - A|^2 / (4 |M - A|^2), so M must not coincide with A. For A = (-1, 0), M =
    // (0, 1), B = (1, 0) it is 4 / 8 = 0.5, and v = 1/4 then gives (-0.8, 0.6), on the unit
    // circle.
    const double q = 1.0 / (4.0 * Dot(D1[0], D1[0]));
    double w[4] = {Dot(D2[0], D2[0]) * q, 0.0, 0.0, 0.0};
    const double e1 = Dot(D1[0], D1[1]);
    const double e2 = Dot(D1[1], D1[1]) + Dot(D1[0], D1[2]);
    // These come from differentiating 4 w |D1|^2 = |D2|^2 and solving for the highest derivative
    // of w, so each needs the ones before it. The first two derivatives of |D1|^2 are 2 e1 and 2
    // e2.
    if (ku >= 1)
        w[1] = (2.0 * Dot(D2[0], D2[1]) - 8.0 * w[0] * e1) * q;
    if (ku >= 2)
        w[2] = (2.0 * (Dot(D2[1], D2[1]) + Dot(D2[0], D2[2])) - 16.0 * w[1] * e1 -
                8.0 * w[0] * e2) * q;
    if (ku >= 3)
        w[3] = (6.0 * Dot(D2[1], D2[2]) + 2.0 * Dot(D2[0], D2[3]) - 24.0 * w[2] * e1 -
                24.0 * w[1] * e2 - 8.0 * w[0] * (3.0 * Dot(D1[1], D1[2]) + Dot(D1[0], D1[3]))) * q;

    // (w M) and its u-derivatives by Leibniz.
    V wM[4];
    for (int32_t i = 0; i <= 3; ++i)
        for (int32_t a = 0; a <= i; ++a)
            wM[i] = wM[i] + (double(UgBinomial(i, a)) * w[a]) * M[i - a];

    // Quadratic Lagrange basis at v = 0, 1/2, 1 and its v-derivatives.
    const double L0[4] = {(1.0 - v) * (1.0 - 2.0 * v), 4.0 * v - 3.0, 4.0, 0.0};
    // The three functions sum to 1; at v = 1/4 they are 0.375, 0.75 and -0.125. Being quadratic,
    // they have no third derivative.
    const double Lh[4] = {4.0 * v * (1.0 - v), 4.0 - 8.0 * v, -8.0, 0.0};
    const double L1[4] = {v * (2.0 * v - 1.0), 4.0 * v - 1.0, 4.0, 0.0};

    V Nm[4][4];
    double W[4][4] = {};
    for (int32_t i = 0; i <= ku; ++i)
        for (int32_t j = 0; j <= kv && i + j <= 3; ++j) {
            Nm[i][j] = L0[j] * A[i] + Lh[j] * wM[i] + L1[j] * B[i];
            // The end weights are constantly 1, so u-derivatives of the denominator come from the
            // middle term alone.
            W[i][j] = i == 0 ? L0[j] + w[0] * Lh[j] + L1[j] : w[i] * Lh[j];
        }

    // Derivatives of P = Nm / W, lower orders first.
    V P[4][4];
    // W equals 1 + (w - 1) Lh, so for v in 0 .. 1 it lies between 1 and w.
    const double inv = 1.0 / W[0][0];
    // Rising total order ensures that each P[i - a][j - b] below is ready; a + b > 0 leaves out
    // the unknown itself.
    for (int32_t total = 0; total <= 3; ++total)
        for (int32_t i = total; i >= 0; --i) {
            const int32_t j = total - i;
            if (i > ku || j > kv)
                continue;
            V sum = Nm[i][j];
            for (int32_t a = 0; a <= i; ++a)
                for (int32_t b = 0; b <= j; ++b)
                    if (a + b > 0)
                        sum = sum - (double(UgBinomial(i, a) * UgBinomial(j, b)) * W[a][b]) *
                                        P[i - a][j - b];
            P[i][j] = inv * sum;
        }

    Store(res->p, P[0][0]);
    // Lower derivatives are stored along with higher ones: a request of 64 also fills pu and puu.
    // A request for the normal alone leaves pu and pv unwritten.
    if (Has(request, 1 | 8 | 16 | 64 | 128 | 256)) Store(res->pu, P[1][0]);
    if (Has(request, 2 | 16 | 32 | 128 | 256 | 512)) Store(res->pv, P[0][1]);
    if (Has(request, 8 | 64 | 128)) Store(res->puu, P[2][0]);
    if (Has(request, 16 | 128 | 256)) Store(res->puv, P[1][1]);
    if (Has(request, 32 | 256 | 512)) Store(res->pvv, P[0][2]);
    if (Has(request, 64)) Store(res->puuu, P[3][0]);
    if (Has(request, 128)) Store(res->puuv, P[2][1]);
    if (Has(request, 256)) Store(res->puvv, P[1][2]);
    if (Has(request, 512)) Store(res->pvvv, P[0][3]);
    if (Has(request, 4 | 1024)) {
        const V n = Cross(P[1][0], P[0][1]);
        if (Has(request, 1024))
            Store(res->raw, n);
        if (Has(request, 4)) {
            const double len = Length(n);
            // A cross product shorter than 1e-10 gives a zero normal; no neighbouring point is
            // tried.
            Store(res->n, len < 1e-10 ? V{} : (1.0 / len) * n);
        }
    }
}

} // extern "C"
