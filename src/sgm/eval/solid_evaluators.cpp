// The solids built from surfaces and curves: the extrusion with scale and
// twist, the sweep along the profile's normal, the glides along a path, the
// six-face blend, the solid through a stack of surfaces and the swept solids
// of revolution and by surface id. Each evaluates its embedded surfaces and
// curves through the dispatchers and fills a working result in the solid's
// own parameters; the solid dispatcher scales and places it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/db/stored_blobs.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/glide_frame.h"
#include "sgm/eval/solid_dispatch.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/utilities/blob_words.h"

namespace {

// Positions of the solid result's vectors.
constexpr int32_t kP = 0, kPu = 3, kPv = 6, kPw = 9, kPuv = 12, kPuw = 15, kPvw = 18, kPuu = 21, kPvv = 24,
                  kPww = 27, kPuvw = 30;

// Three floats from type-data word k (0-based).
void vectorAt(const int32_t* data, int32_t k, double* out)
{
    for (int x = 0; x < 3; ++x) {
        out[x] = BlobReal(data, k + x);
    }
}

// The embedded blob that follows another.
const int32_t* nextBlob(const int32_t* blob)
{
    return blob + blob[1];
}

// A profile surface with every vector a solid needs of it.
int32_t profileAt(const int32_t* surface, double u, double v, double* s)
{
    int32_t st = 0;
    SgmEvalSurfaceD(surface, u, v, 3, s, &st);
    return st;
}

// out = a x + b y over one 3-vector.
void combine(double a, const double* x, double b, const double* y, double* out)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = a * x[i] + b * y[i];
    }
}

// The surface vectors a swept solid carries, with the solid vector each
// becomes and the one that is its change along w (-1 for none).
struct Carried {
    int32_t surface, solid, alongW;
};
constexpr Carried kCarried[5] = {
    {kSrfPu, kPu, kPuw}, {kSrfPv, kPv, kPvw}, {kSrfPuv, kPuv, kPuvw}, {kSrfPuu, kPuu, -1}, {kSrfPvv, kPvv, -1}};

} // namespace

void SgmSolExtrudeTwistDbl(const int32_t* sweep, double start, const double* S, double w, int32_t request,
                           double* result, int32_t* status)
{
    double O[3], A[3];
    vectorAt(sweep, 0, O);
    vectorAt(sweep, 3, A);
    const double length = MathVecLengthDbl(A);
    if (length < 1e-10) {
        *status = 1;
        return;
    }
    const double a[3] = {A[0] / length, A[1] / length, A[2] / length};
    const double t = w - start;
    const double s = BlobReal(sweep, 6), tau = BlobReal(sweep, 7);
    const double f = 1 + (s - 1) * t, f1 = s - 1;
    const double cs = std::cos(tau * t), sn = std::sin(tau * t);
    // A radial vector turned by the twist, and its change with the angle.
    auto turn = [&](const double* x, double* R, double* dR) {
        double ax[3];
        sgmCross(a, x, ax);
        combine(cs, x, sn, ax, R);
        combine(cs, ax, -sn, x, dR);
    };
    double SO[3];
    for (int x = 0; x < 3; ++x) {
        SO[x] = S[kSrfP + x] - O[x];
    }
    const double z = sgmDot(SO, a);
    double F[3], r[3], R[3], dR[3];
    for (int x = 0; x < 3; ++x) {
        F[x] = O[x] + z * a[x];
        r[x] = S[kSrfP + x] - F[x];
    }
    turn(r, R, dR);
    double out[kSolidEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        out[kP + x] = F[x] + f * R[x] + t * A[x];
        out[kPw + x] = f1 * R[x] + f * tau * dR[x] + A[x];
        out[kPww + x] = 2 * f1 * tau * dR[x] - f * tau * tau * R[x];
    }
    for (const Carried& c : kCarried) {
        const double* X = S + c.surface;
        const double axial = sgmDot(X, a);
        double Xr[3], XR[3], dXR[3];
        for (int x = 0; x < 3; ++x) {
            Xr[x] = X[x] - axial * a[x];
        }
        turn(Xr, XR, dXR);
        for (int x = 0; x < 3; ++x) {
            out[c.solid + x] = f * XR[x] + axial * a[x];
            if (c.alongW >= 0) {
                out[c.alongW + x] = f * tau * dXR[x] + f1 * XR[x];
            }
        }
    }
    *status = 0;
    sgmCopySolidResult(out, request, result);
}

void solextrevldbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
                   int32_t* status)
{
    double S[kSurfaceEvalDoubles] = {};
    if (const int32_t st = profileAt(data + 8, u, v, S); st > 0) {
        *status = st;
        return;
    }
    SgmSolExtrudeTwistDbl(data, 0, S, w, request, result, status);
}

void solrevevldbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
                  int32_t* status)
{
    double S[kSurfaceEvalDoubles] = {};
    if (profileAt(data + 8, u, v, S) == 1) {
        *status = 1;
        return;
    }
    SOL_EVAL_TRIPARAM_SWEEP(data, S, &w, &request, result, status);
}

void SgmEvalSurfaceByIdDbl(int32_t id, double u, double v, int32_t level, double* result, int32_t* status)
{
    const int32_t* blob = nullptr;
    *status = SgmUGetSurfaceBlobById(id, &blob);
    if (*status != 0) {
        return;
    }
    const SgmStoredBlobScope scope(true);
    SgmEvalSurfaceD(blob, u, v, level, result, status);
}

void SgmEvalParamBrepSolidDbl(const int32_t* data, double u, double v, double w, int32_t request,
                              double* result, int32_t* status)
{
    double S[kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalSurfaceByIdDbl(data[4], u, v, 3, S, &st);
    if (st > 0) {
        *status = st;
        return;
    }
    const int32_t* sweep = data + 5;
    switch (data[3]) {
    case 2005: SOL_EVAL_TRIPARAM_SWEEP(sweep, S, &w, &request, result, status); break;
    case 2007: SgmSolExtrudeTwistDbl(sweep, 0, S, w, request, result, status); break;
    default: *status = 1; break;
    }
}

void solnormevldbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
                   int32_t* status)
{
    double S[kSurfaceEvalDoubles] = {};
    if (profileAt(data + 4, u, v, S) == 1) {
        *status = 1;
        return;
    }
    // The thickness, bilinear in the corner values at (0,0), (0,1), (1,1), (1,0).
    const double T00 = BlobReal(data, 0), T01 = BlobReal(data, 1), T11 = BlobReal(data, 2),
                 T10 = BlobReal(data, 3);
    const double h = T00 * (1 - u) * (1 - v) + T01 * (1 - u) * v + T11 * u * v + T10 * u * (1 - v);
    const double hu = (T11 - T01) * v + (T10 - T00) * (1 - v);
    const double hv = (T01 - T00) * (1 - u) + (T11 - T10) * u;
    const double huv = T11 - T10 + T00 - T01;
    const double* N = S + kSrfN;
    const double m = MathVecLengthDbl(N);
    if (m < 1e-10) {
        *status = 1;
        return;
    }
    const double n[3] = {N[0] / m, N[1] / m, N[2] / m};
    // The unit normal's first changes, from those of N = Su x Sv.
    double Nu[3], Nv[3], a[3], b[3];
    sgmCross(S + kSrfPuu, S + kSrfPv, a);
    sgmCross(S + kSrfPu, S + kSrfPuv, b);
    combine(1, a, 1, b, Nu);
    sgmCross(S + kSrfPuv, S + kSrfPv, a);
    sgmCross(S + kSrfPu, S + kSrfPvv, b);
    combine(1, a, 1, b, Nv);
    double nu[3], nv[3];
    combine(1 / m, Nu, -sgmDot(Nu, n) / m, n, nu);
    combine(1 / m, Nv, -sgmDot(Nv, n) / m, n, nv);
    double out[kSolidEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        out[kP + x] = S[kSrfP + x] + w * h * n[x];
        out[kPu + x] = S[kSrfPu + x] + w * hu * n[x] + w * h * nu[x];
        out[kPv + x] = S[kSrfPv + x] + w * hv * n[x] + w * h * nv[x];
        out[kPw + x] = h * n[x];
        out[kPuv + x] = S[kSrfPuv + x] + w * huv * n[x];
        out[kPuw + x] = h * nu[x] + hu * n[x];
        out[kPvw + x] = h * nv[x] + hv * n[x];
        out[kPuu + x] = S[kSrfPuu + x];
        out[kPvv + x] = S[kSrfPvv + x];
        out[kPww + x] = 0;
        out[kPuvw + x] = huv * n[x];
    }
    *status = 0;
    sgmCopySolidResult(out, request, result);
}

void solglidevldbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
                   int32_t* status)
{
    const int32_t mode = data[0];
    if (mode != 0 && mode != 1) {
        *status = 1;
        return;
    }
    const int32_t* profile = data + (mode == 0 ? 14 : 5);
    double S[kSurfaceEvalDoubles] = {};
    if (profileAt(profile, u, v, S) == 1) {
        *status = 1;
        return;
    }
    const double s = BlobReal(data, mode == 0 ? 13 : 4);
    const double f = 1 + (s - 1) * w, f1 = s - 1;
    double O[3];
    vectorAt(data, 1, O);
    // The profile's point about O and its derivatives, in surface-result order.
    double D[kSurfaceEvalDoubles];
    std::copy(S, S + kSurfaceEvalDoubles, D);
    for (int x = 0; x < 3; ++x) {
        D[kSrfP + x] -= O[x];
    }
    double K[2 * kCurveEvalDoubles] = {};
    int32_t st = 0;
    SgmEvalCurveD(nextBlob(profile), w, mode == 0 ? 13 : 3, K, &st);
    if (st > 0) {
        *status = st;
        return;
    }
    // Sum over the path's frame at w-derivative level j of a profile vector X:
    // G_j(X) in the moving frame, or X itself when the frame is fixed.
    double T[9], B[9], M[9];
    if (mode == 0 && !sgmGlideFrame(K, T, B, M)) {
        *status = 1;
        return;
    }
    double e[3][3] = {};
    for (int i = 0; mode == 0 && i < 3; ++i) {
        vectorAt(data, 4 + 3 * i, e[i]);
    }
    auto G = [&](int32_t at, int j, double* out) {
        const double* X = D + at;
        if (mode == 1) {
            for (int x = 0; x < 3; ++x) {
                out[x] = j == 0 ? X[x] : 0;
            }
            return;
        }
        const double c0 = sgmDot(e[0], X), c1 = sgmDot(e[1], X), c2 = sgmDot(e[2], X);
        for (int x = 0; x < 3; ++x) {
            out[x] = c0 * T[3 * j + x] + c1 * B[3 * j + x] + c2 * M[3 * j + x];
        }
    };
    double out[kSolidEvalDoubles] = {};
    double g0[3], g1[3], g2[3];
    G(kSrfP, 0, g0);
    G(kSrfP, 1, g1);
    G(kSrfP, 2, g2);
    for (int x = 0; x < 3; ++x) {
        out[kP + x] = K[x] + f * g0[x];
        out[kPw + x] = K[3 + x] + f1 * g0[x] + f * g1[x];
        out[kPww + x] = K[6 + x] + 2 * f1 * g1[x] + f * g2[x];
    }
    for (const Carried& c : kCarried) {
        G(c.surface, 0, g0);
        G(c.surface, 1, g1);
        for (int x = 0; x < 3; ++x) {
            out[c.solid + x] = f * g0[x];
            if (c.alongW >= 0) {
                out[c.alongW + x] = f1 * g0[x] + f * g1[x];
            }
        }
    }
    *status = 0;
    sgmCopySolidResult(out, request, result);
}

namespace {

// One term of the six-face blend: the linear blends of the solid parameters
// it holds fixed times a surface result g (a face, an edge of a face, or a
// corner point in g's P) that varies with the others.
struct BlendTerm {
    const double* g;
    int32_t fixed[3]; // per solid parameter: 0 or 1 where the term is blended, -1 where g varies
    int32_t along[3]; // per varying solid parameter: 0 for g's first parameter, 1 for its second
    double sign;
};

// The surface-result vector of the given derivative counts along g's first
// and second parameter; null for one a surface result does not hold.
const double* surfaceVector(const double* g, int32_t first, int32_t second)
{
    static constexpr int32_t kAt[3][3] = {{kSrfP, kSrfPv, kSrfPvv}, {kSrfPu, kSrfPuv, -1}, {kSrfPuu, -1, -1}};
    if (first > 2 || second > 2) {
        return nullptr;
    }
    const int32_t at = kAt[first][second];
    return at < 0 ? nullptr : g + at;
}

// The solid result's vectors as derivative counts along u, v and w.
constexpr int32_t kCounts[11][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                                    {0, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 1}};

void addTerm(const BlendTerm& t, const double* q, double* out)
{
    for (int32_t slot = 0; slot < 11; ++slot) {
        double factor = t.sign;
        int32_t n[2] = {0, 0};
        for (int p = 0; p < 3; ++p) {
            const int32_t c = kCounts[slot][p];
            if (t.fixed[p] < 0) {
                n[t.along[p]] += c;
            } else if (c == 0) {
                factor *= t.fixed[p] == 1 ? q[p] : 1 - q[p];
            } else {
                factor *= c == 1 ? (t.fixed[p] == 1 ? 1 : -1) : 0;
            }
        }
        const double* g = surfaceVector(t.g, n[0], n[1]);
        if (factor == 0 || g == nullptr) {
            continue;
        }
        for (int x = 0; x < 3; ++x) {
            out[3 * slot + x] += factor * g[x];
        }
    }
}

} // namespace

void sol6fevdbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
                int32_t* status)
{
    const int32_t d = std::max(request, 0);
    const int32_t faceLevel = d <= 1 ? d : 3;
    const int32_t edgeLevel = d <= 1 ? d : d == 2 ? 1 : 2;
    const int32_t* face[6];
    face[0] = data;
    for (int i = 1; i < 6; ++i) {
        face[i] = nextBlob(face[i - 1]);
    }
    const int32_t* corners = nextBlob(face[5]);
    // Faces 1 and 2 (u = 0, 1) in (v, w), with their edges at w = 0, 1 and
    // v = 0, 1; faces 3 and 4 (v = 0, 1) in (w, u), with their edges at
    // w = 0, 1; faces 5 and 6 (w = 0, 1) in (u, v).
    double g[26][kSurfaceEvalDoubles] = {};
    std::vector<BlendTerm> terms;
    terms.reserve(26);
    int32_t st = 0;
    auto evaluate = [&](const int32_t* blob, double a, double b, int32_t level, const BlendTerm& t) {
        double* r = g[terms.size()];
        SgmEvalSurfaceD(blob, a, b, level, r, &st);
        terms.push_back(t);
        terms.back().g = r;
        return st != 1;
    };
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t* f = face[i];
        if (!evaluate(f, v, w, faceLevel, {nullptr, {i, -1, -1}, {0, 0, 1}, 1}) ||
            !evaluate(f, v, 0, edgeLevel, {nullptr, {i, -1, 0}, {0, 0, 0}, -1}) ||
            !evaluate(f, v, 1, edgeLevel, {nullptr, {i, -1, 1}, {0, 0, 0}, -1}) ||
            !evaluate(f, 0, w, edgeLevel, {nullptr, {i, 0, -1}, {0, 0, 1}, -1}) ||
            !evaluate(f, 1, w, edgeLevel, {nullptr, {i, 1, -1}, {0, 0, 1}, -1})) {
            *status = 1;
            return;
        }
    }
    for (int32_t j = 0; j < 2; ++j) {
        const int32_t* f = face[2 + j];
        if (!evaluate(f, w, u, faceLevel, {nullptr, {-1, j, -1}, {1, 0, 0}, 1}) ||
            !evaluate(f, 0, u, edgeLevel, {nullptr, {-1, j, 0}, {1, 0, 0}, -1}) ||
            !evaluate(f, 1, u, edgeLevel, {nullptr, {-1, j, 1}, {1, 0, 0}, -1})) {
            *status = 1;
            return;
        }
    }
    for (int32_t k = 0; k < 2; ++k) {
        if (!evaluate(face[4 + k], u, v, faceLevel, {nullptr, {-1, -1, k}, {0, 1, 0}, 1})) {
            *status = 1;
            return;
        }
    }
    // The corners in the order (0,0,0), (0,1,0), (1,1,0), (1,0,0), then the
    // same at w = 1.
    static constexpr int32_t kCorner[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                              {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    for (int32_t c = 0; c < 8; ++c) {
        double* r = g[terms.size()];
        vectorAt(corners, 3 * c, r + kSrfP);
        terms.push_back({r, {kCorner[c][0], kCorner[c][1], kCorner[c][2]}, {0, 0, 0}, 1});
    }
    const double q[3] = {u, v, w};
    double out[kSolidEvalDoubles] = {};
    for (const BlendTerm& t : terms) {
        addTerm(t, q, out);
    }
    *status = 0;
    sgmCopySolidResult(out, request, result);
}

void sisevldbl(const int32_t* data, double u, double v, double w, int32_t request, double* result,
               int32_t* status)
{
    *status = 1;
    const int32_t n = data[0];
    if (n < 2) {
        return;
    }
    const float* ws = BlobReals(data, 1);
    const float wf = static_cast<float>(w);
    const int32_t k = PARAM_INTERVAL_FIND(&n, ws, &wf);
    if (k < 1 || k >= n) {
        return;
    }
    const double w0 = ws[k - 1], L = double(ws[k]) - w0;
    if (!(L > 0)) {
        return;
    }
    const double c = (w - w0) / L;
    // Sized by the stored count: a solid may hold any number of surfaces.
    std::vector<const int32_t*> surfaces(static_cast<size_t>(n));
    surfaces[0] = data + 1 + n;
    for (int32_t i = 1; i < n; ++i) {
        surfaces[i] = nextBlob(surfaces[i - 1]);
    }
    double S[2][kSurfaceEvalDoubles] = {};
    int32_t st = 0;
    if (request <= 0 && (std::abs(c) < 1e-5 || std::abs(1 - c) < 1e-5)) {
        SgmEvalSurfaceD(surfaces[std::abs(c) < 1e-5 ? k - 1 : k], u, v, 0, S[0], &st);
        if (st == 1) {
            return;
        }
        *status = 0;
        sgmCopySolidResult(S[0], 0, result);
        return;
    }
    const int32_t level = request < 2 ? std::max(request, 0) : 3;
    std::vector<double> points(3 * static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const bool bounding = i == k || i == k + 1;
        double r[kSurfaceEvalDoubles] = {};
        double* into = bounding ? S[i - k] : r;
        SgmEvalSurfaceD(surfaces[i - 1], u, v, bounding ? level : 0, into, &st);
        if (st == 1) {
            return;
        }
        std::copy(into, into + 3, points.begin() + 3 * (i - 1));
    }
    double span[9];
    sgmInterpolatedSpan(points.data(), n, k, c, L, span);
    double out[kSolidEvalDoubles] = {};
    for (int x = 0; x < 3; ++x) {
        out[kP + x] = span[x];
        out[kPw + x] = span[3 + x];
        out[kPww + x] = span[6 + x];
    }
    for (const Carried& b : kCarried) {
        for (int x = 0; x < 3; ++x) {
            const double lo = S[0][b.surface + x], hi = S[1][b.surface + x];
            out[b.solid + x] = (1 - c) * lo + c * hi;
            if (b.alongW >= 0) {
                out[b.alongW + x] = (hi - lo) / L;
            }
        }
    }
    *status = 0;
    sgmCopySolidResult(out, request, result);
}
