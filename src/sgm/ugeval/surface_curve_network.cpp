// A surface through a network of curves (type 24): each grid cell is a Coons
// patch of its four boundary curves with cubic Hermite blends and corner
// twists. The curves are evaluated at parameters that cubics interpolate
// between the grid points, from the values and rates stored there.
#include "sgm/ugeval/native_records.h"
#include "sgm/ugeval/surface_vectors.h"

using namespace ugsurf;

namespace {

// The working values of the point being evaluated, read by the derivative
// routines.
struct NetworkWork {
    V A[2][4];  // the u-curves of columns c and c + 1, derivatives in u
    V B[2][4];  // the v-curves of rows r and r + 1, derivatives in v
    double Hu[4][4] = {}, Hv[4][4] = {};  // blends H0 .. H3 and their derivatives
    V S[4];     // A_k + B_k - X_k by corner
    V T[4];     // corner twists
};
NetworkWork work;

// Corner k: (r, c), (r, c + 1), (r + 1, c), (r + 1, c + 1).
constexpr int32_t kAlpha[4] = {0, 0, 1, 1};  // value blend in u
constexpr int32_t kBeta[4] = {0, 1, 0, 1};   // value blend in v
constexpr int32_t kUCurve[4] = {0, 1, 0, 1};
constexpr int32_t kVCurve[4] = {0, 0, 1, 1};

// Power coefficients (x^3 first) of the Hermite cubic from (y0, d0) to
// (y1, d1) over width h, and of its derivatives up to order.
void Cubic(double* const coef[4], double y0, double y1, double d0, double d1, double h,
           int32_t order)
{
    double* c = coef[0];
    c[0] = (2.0 * (y0 - y1) + h * (d0 + d1)) / (h * h * h);
    c[1] = (3.0 * (y1 - y0) - h * (2.0 * d0 + d1)) / (h * h);
    c[2] = d0;
    c[3] = y0;
    for (int32_t k = 1; k <= order && k <= 3; ++k)
        for (int32_t l = 0; l <= 3 - k; ++l)
            coef[k][l] = coef[k - 1][l] * double(4 - k - l);
}

// Value and derivatives up to order of a stored cubic at x.
void Horner(double* const coef[4], double x, int32_t order, double out[4])
{
    for (int32_t k = 0; k <= 3; ++k) {
        out[k] = 0.0;
        if (k > order)
            continue;
        for (int32_t l = 0; l <= 3 - k; ++l)
            out[k] = out[k] * x + coef[k][l];
    }
}

// A curve at the parameter sigma(x) and its derivatives in x by the chain rule.
void CurveAt(NativeCurveRecord* curve, const double sigma[4], int32_t order, V out[4])
{
    NativeCurveResult r{};
    evcrve(curve, order, sigma[0], &r);
    const V x1 = Load(r.d1), x2 = Load(r.d2), x3 = Load(r.d3);
    const double s1 = sigma[1], s2 = sigma[2], s3 = sigma[3];
    out[0] = Load(r.p);
    out[1] = order >= 1 ? s1 * x1 : V{};
    out[2] = order >= 2 ? (s1 * s1) * x2 + s2 * x1 : V{};
    out[3] = order >= 3 ? (s1 * s1 * s1) * x3 + (3.0 * s1 * s2) * x2 + s3 * x1 : V{};
}

// The partial derivative (i, j) of the patch at the working point.
V Partial(int32_t i, int32_t j)
{
    V sum;
    for (int32_t k = 0; k < 4; ++k) {
        const double* al = work.Hu[kAlpha[k]];
        const double* be = work.Hv[kBeta[k]];
        const double* ga = work.Hu[2 + kAlpha[k]];
        const double* de = work.Hv[2 + kBeta[k]];
        const V* A = work.A[kUCurve[k]];
        const V* B = work.B[kVCurve[k]];
        sum = sum + (al[i] * be[j]) * work.S[k] + (ga[i] * de[j]) * work.T[k];
        for (int32_t a = 1; a <= i; ++a)
            sum = sum + (double(UgBinomial(i, a)) * al[i - a] * be[j]) * A[a];
        for (int32_t b = 1; b <= j; ++b)
            sum = sum + (double(UgBinomial(j, b)) * al[i] * be[j - b]) * B[b];
    }
    return sum;
}

} // namespace

extern "C" {

void ev2400_hermite(double H0[4], double H1[4], double H2[4], double H3[4], double a, double f,
                    double h, int32_t order)
{
    const double p = a, p2 = a * a, p3 = p2 * a;
    H0[0] = 1.0 - 3.0 * p2 + 2.0 * p3;
    H1[0] = 3.0 * p2 - 2.0 * p3;
    H2[0] = h * p * (p - 1.0) * (p - 1.0);
    H3[0] = h * p2 * (p - 1.0);
    if (order >= 1) {
        H0[1] = 6.0 * p * (p - 1.0) * f;
        H1[1] = -H0[1];
        H2[1] = 3.0 * p2 - 4.0 * p + 1.0;
        H3[1] = 3.0 * p2 - 2.0 * p;
    }
    if (order >= 2) {
        H0[2] = (12.0 * p - 6.0) * f * f;
        H1[2] = -H0[2];
        H2[2] = (6.0 * p - 4.0) * f;
        H3[2] = (6.0 * p - 2.0) * f;
    }
    if (order >= 3) {
        H0[3] = 12.0 * f * f * f;
        H1[3] = -H0[3];
        H2[3] = H3[3] = 6.0 * f * f;
    }
}

NativeCurveNetworkPatch* ev2400_patch(NativeCurveNetworkData* data, int32_t r, int32_t c,
                                      int32_t uOrder, int32_t vOrder)
{
    const int32_t cell = r * (data->m - 1) + c;
    NativeCurveNetworkPatch* patch = data->patchStore + cell;
    double* block = data->coefficientStore + int64_t{40} * cell;
    patch->curves[0] = data->uCurves[c];
    patch->curves[1] = data->uCurves[c + 1];
    patch->curves[2] = data->vCurves[r];
    patch->curves[3] = data->vCurves[r + 1];
    constexpr int32_t kOffsets[4] = {0, 4, 7, 9};
    for (int32_t q = 0; q < 4; ++q)
        for (int32_t k = 0; k < 4; ++k)
            patch->coef[4 * q + k] = block + 10 * q + kOffsets[k];
    const double hu = data->rowValues[r + 1] - data->rowValues[r];
    const double hv = data->columnValues[c + 1] - data->columnValues[c];
    patch->uStart = data->rowValues[r];
    patch->invWidthU = 1.0 / hu;
    patch->vStart = data->columnValues[c];
    patch->invWidthV = 1.0 / hv;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t row = r + kAlpha[k], col = c + kBeta[k];
        patch->cornerItems[k] = data->gridItems[row] + 7 * col;
        patch->cornerPoints[k] = data->gridPoints[row] + 3 * col;
    }
    double* const* it = patch->cornerItems;
    Cubic(patch->coef + 0, it[0][0], it[2][0], it[0][2], it[2][2], hu, uOrder);
    Cubic(patch->coef + 4, it[1][0], it[3][0], it[1][2], it[3][2], hu, uOrder);
    Cubic(patch->coef + 8, it[0][1], it[1][1], it[0][3], it[1][3], hv, vOrder);
    Cubic(patch->coef + 12, it[2][1], it[3][1], it[2][3], it[3][3], hv, vOrder);
    patch->uOrderBuilt = uOrder;
    patch->vOrderBuilt = vOrder;
    data->patchTable[r][c] = patch;
    return patch;
}

void ev2400_first(int32_t request, NativeSurfaceResult* res)
{
    // The normals are formed from these two slots.
    const bool normals = Has(request, 4 | 1024);
    if (normals || Has(request, 1)) Store(res->pu, Partial(1, 0));
    if (normals || Has(request, 2)) Store(res->pv, Partial(0, 1));
}

void ev2400_second(int32_t request, NativeSurfaceResult* res)
{
    if (Has(request, 8)) Store(res->puu, Partial(2, 0));
    if (Has(request, 16)) Store(res->puv, Partial(1, 1));
    if (Has(request, 32)) Store(res->pvv, Partial(0, 2));
}

void ev2400_third(int32_t request, NativeSurfaceResult* res)
{
    if (Has(request, 64)) Store(res->puuu, Partial(3, 0));
    if (Has(request, 128)) Store(res->puuv, Partial(2, 1));
    if (Has(request, 256)) Store(res->puvv, Partial(1, 2));
    if (Has(request, 512)) Store(res->pvvv, Partial(0, 3));
}

void ev2400(NativeCurveNetworkData* data, int32_t request, const double uv[2],
            NativeSurfaceResult* res)
{
    const double u = uv[0], v = uv[1];
    const double* rows = data->rowValues;
    const double* cols = data->columnValues;
    int32_t r = data->lastRow;
    while (u < rows[r] && r > 0)
        --r;
    while (u >= rows[r + 1] && r < data->n - 2)
        ++r;
    int32_t c = data->lastCol;
    while (v < cols[c] && c > 0)
        --c;
    while (v >= cols[c + 1] && c < data->m - 2)
        ++c;
    data->lastRow = r;
    data->lastCol = c;

    const int32_t ku = OrderAlongU(request), kv = OrderAlongV(request);
    NativeCurveNetworkPatch* patch = data->patchTable[r][c];
    if (!patch || patch->uOrderBuilt < ku || patch->vOrderBuilt < kv)
        patch = ev2400_patch(data, r, c, ku, kv);

    const double x = u - patch->uStart, y = v - patch->vStart;
    double sigma[2][4], tau[2][4];
    Horner(patch->coef + 0, x, ku, sigma[0]);
    Horner(patch->coef + 4, x, ku, sigma[1]);
    Horner(patch->coef + 8, y, kv, tau[0]);
    Horner(patch->coef + 12, y, kv, tau[1]);
    CurveAt(patch->curves[0], sigma[0], ku, work.A[0]);
    CurveAt(patch->curves[1], sigma[1], ku, work.A[1]);
    CurveAt(patch->curves[2], tau[0], kv, work.B[0]);
    CurveAt(patch->curves[3], tau[1], kv, work.B[1]);
    const double fu = patch->invWidthU, fv = patch->invWidthV;
    ev2400_hermite(work.Hu[0], work.Hu[1], work.Hu[2], work.Hu[3], x * fu, fu, 1.0 / fu, ku);
    ev2400_hermite(work.Hv[0], work.Hv[1], work.Hv[2], work.Hv[3], y * fv, fv, 1.0 / fv, kv);
    for (int32_t k = 0; k < 4; ++k) {
        work.S[k] = work.A[kUCurve[k]][0] + work.B[kVCurve[k]][0] - Load(patch->cornerPoints[k]);
        work.T[k] = Load(patch->cornerItems[k] + 4);
    }

    Store(res->p, Partial(0, 0));
    ev2400_first(request, res);
    ev2400_second(request, res);
    ev2400_third(request, res);
    if (!Has(request, 4 | 1024))
        return;
    const V raw = Cross(Load(res->pu), Load(res->pv));
    if (Has(request, 1024))
        Store(res->raw, raw);
    if (!Has(request, 4))
        return;
    const double len = Length(raw);
    if (len >= 1e-10) {
        Store(res->n, (1.0 / len) * raw);
        return;
    }
    // Toward the middle of the cell.
    const double uc = 0.5 * (rows[r] + rows[r + 1]), vc = 0.5 * (cols[c] + cols[c + 1]);
    Store(res->n, NudgedNormal(data, ev2400, uv, uc, vc, 50));
}

} // extern "C"
