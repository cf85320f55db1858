// Interpolating curves through a row of points: unit tangents estimated at
// every point (free, given, or perpendicular to a given vector), and the
// cubic Hermite segment between two neighbours with circular-arc tangent
// lengths, and the point of that row's interpolating curve on one span.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// v / |v| in place; v is left as it is when |v| is below tiny.
void unitOr(double* v, double tiny)
{
    const double len = MathVecLengthDbl(v);
    if (len >= tiny) {
        for (int x = 0; x < 3; ++x) {
            v[x] /= len;
        }
    }
}

// The row of points, tangents and chords of one CrvInterpTangents call,
// indexed from 1.
struct Row {
    const double* points;
    const double* given;
    double* tangents;
    const int32_t* flags;
    int32_t n;
    double* lengths;  // L(j), j = 2..n
    double* chords;   // c(j), unit, j = 2..n
    double* measures; // change of each tangent in the last iteration

    const double* P(int32_t i) const { return points + 3 * (i - 1); }
    double* T(int32_t i) const { return tangents + 3 * (i - 1); }
    const double* c(int32_t j) const { return chords + 3 * (j - 1); }
    double L(int32_t j) const { return lengths[j - 1]; }
    int32_t flag(int32_t i) const { return flags[i - 1]; }
    // The given vector of point i, made unit.
    void V(int32_t i, double* out) const
    {
        for (int x = 0; x < 3; ++x) {
            out[x] = given[3 * (i - 1) + x];
        }
        unitOr(out, 1e-6);
    }
};

// The tangent at end w from the tangent at its neighbour g (sign D: -1 when
// w is the first point, +1 when the last): the line through w and the point
// where g's tangent line meets the chord's bisecting plane.
void endFromNeighbour(const Row& row, int32_t w, int32_t g, double D, double* out)
{
    const int32_t chord = std::max(w, g);
    const double* Tg = row.T(g);
    double t = sgmDot(row.c(chord), Tg);
    if (std::fabs(t) < 1e-6) {
        t = 1;
    }
    const double R = D * (row.L(chord) / 2) / t;
    for (int x = 0; x < 3; ++x) {
        out[x] = D * (row.P(w)[x] - (row.P(g)[x] + R * Tg[x]));
    }
    unitOr(out, 1e-300);
    if (t < 0) {
        for (int x = 0; x < 3; ++x) {
            out[x] = -out[x];
        }
    }
}

// E made perpendicular to V (unit): along V x B when that is not too short,
// turned to agree with the projection of E; else the projection itself.
void perpendicular(double* E, const double* V, const double* B)
{
    const double ev = sgmDot(E, V);
    double Ep[3], W[3];
    for (int x = 0; x < 3; ++x) {
        Ep[x] = E[x] - ev * V[x];
    }
    sgmCross(V, B, W);
    if (sgmDot(W, W) >= 0.01) {
        const double sign = sgmDot(W, Ep) >= 0 ? 1 : -1;
        for (int x = 0; x < 3; ++x) {
            E[x] = sign * W[x];
        }
    } else {
        for (int x = 0; x < 3; ++x) {
            E[x] = Ep[x];
        }
    }
}

// E made unit (left as it is when shorter than 1e-6) replaces the tangent of
// point m unless that is given; the change measure records new . old.
void accept(const Row& row, int32_t m, double* E)
{
    unitOr(E, 1e-6);
    if (row.flag(m) == 1) {
        return;
    }
    double* T = row.T(m);
    row.measures[m - 1] = sgmDot(E, T);
    for (int x = 0; x < 3; ++x) {
        T[x] = E[x];
    }
}

void twoPoints(const Row& row)
{
    const bool g1 = row.flag(1) == 1, g2 = row.flag(2) == 1;
    if (g1 && g2) {
        return;
    }
    if (g1 || g2) {
        const int32_t g = g1 ? 1 : 2, w = g1 ? 2 : 1;
        endFromNeighbour(row, w, g, g1 ? 1 : -1, row.T(w));
    } else {
        for (int x = 0; x < 3; ++x) {
            row.T(1)[x] = row.T(2)[x] = row.c(2)[x];
        }
    }
    for (int32_t i = 1; i <= 2; ++i) {
        if (row.flag(i) == 2) {
            double V[3];
            row.V(i, V);
            double* T = row.T(i);
            const double tv = sgmDot(T, V);
            for (int x = 0; x < 3; ++x) {
                T[x] -= tv * V[x];
            }
            unitOr(T, 1e-300);
        }
    }
}

// The candidate tangent at interior point m from both neighbours.
void interior(const Row& row, int32_t m, bool first)
{
    double E[3] = {};
    for (const int32_t o : {m - 1, m + 1}) {
        const bool left = o < m;
        const double N = left ? 1 : -1;
        const double* chord = row.c(left ? m : m + 1);
        const double L = row.L(left ? m : m + 1), other = row.L(left ? m + 1 : m);
        const double* To = row.T(o);
        const double D = std::clamp(sgmDot(chord, To), -1.0, 1.0);
        double F = std::fabs(2 * D + 1);
        if (F < 1e-6) {
            F = 1;
        }
        const double mu = first && row.flag(o) != 1 ? 0 : N * L / F;
        double R[3];
        for (int x = 0; x < 3; ++x) {
            R[x] = row.P(o)[x] + mu * To[x] - row.P(m)[x];
        }
        unitOr(R, 1e-6);
        for (int x = 0; x < 3; ++x) {
            E[x] += (left ? -1 : 1) * other * R[x];
        }
    }
    if (row.flag(m) == 2) {
        double V[3], B[3];
        row.V(m, V);
        sgmCross(row.c(m + 1), row.c(m), B);
        perpendicular(E, V, B);
    }
    accept(row, m, E);
}

void end(const Row& row, int32_t w)
{
    if (row.flag(w) == 1) {
        return;
    }
    const int32_t g = w == 1 ? 2 : w - 1;
    double E[3];
    endFromNeighbour(row, w, g, w == 1 ? -1 : 1, E);
    if (row.flag(w) == 2) {
        double V[3], B[3];
        row.V(w, V);
        sgmCross(row.T(g), E, B);
        perpendicular(E, V, B);
    }
    accept(row, w, E);
}

} // namespace

int32_t CrvInterpTangents(const double* points, const double* given, double* tangents, const int32_t* flags,
                          int32_t n, double* work)
{
    if (n < 2 || n > 401) {
        return n;
    }
    const Row row{points, given, tangents, flags, n, work, work + n, work + 4 * n};
    for (int32_t i = 1; i <= n; ++i) {
        double* T = row.T(i);
        for (int x = 0; x < 3; ++x) {
            T[x] = flags[i - 1] != 0 ? given[3 * (i - 1) + x] : 0;
        }
        unitOr(T, 1e-6);
        row.measures[i - 1] = 1;
    }
    row.lengths[0] = 0;
    for (int32_t j = 2; j <= n; ++j) {
        double* c = row.chords + 3 * (j - 1);
        for (int x = 0; x < 3; ++x) {
            c[x] = row.P(j)[x] - row.P(j - 1)[x];
        }
        double L = MathVecLengthDbl(c);
        if (L < 1e-6) {
            L = 1;
        }
        row.lengths[j - 1] = L;
        for (int x = 0; x < 3; ++x) {
            c[x] /= L;
        }
    }
    if (n == 2) {
        twoPoints(row);
        return n;
    }
    for (int32_t iteration = 1; iteration <= 30; ++iteration) {
        const bool first = iteration == 1;
        for (int32_t start : {2, 3}) {
            for (int32_t m = start; m <= n - 1; m += 2) {
                if (first || flags[m - 1] != 1) {
                    interior(row, m, first);
                }
            }
        }
        end(row, 1);
        end(row, n);
        if (first && n == 3 && flags[0] == 0 && flags[2] == 0) {
            break;
        }
        bool changed = false;
        for (int32_t i = 1; i <= n; ++i) {
            changed = changed || row.measures[i - 1] < 0.999999999;
            row.measures[i - 1] = 1;
        }
        if (!changed) {
            break;
        }
    }
    return n;
}

void CrvInterpHermiteSegment(const double* p0, double* t0, const double* p1, double* t1, double* segment)
{
    unitOr(t0, 1e-10);
    unitOr(t1, 1e-10);
    double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double L = MathVecLengthDbl(d);
    double l0 = 0, l1 = 0; // the start and end tangent lengths
    if (L >= 1e-10) {
        for (int x = 0; x < 3; ++x) {
            d[x] /= L;
        }
        auto length = [L](double cosine) { return cosine > 0 ? 2 * L / (1 + cosine) : 2 * L * (1 - cosine); };
        l0 = length(sgmDot(t1, d));
        l1 = length(sgmDot(t0, d));
    }
    for (int x = 0; x < 3; ++x) {
        double* q = segment + 4 * x;
        q[0] = p0[x];
        q[1] = p1[x];
        q[2] = t0[x] * l0;
        q[3] = t1[x] * l1;
    }
}

void sgmInterpolatedSpan(const double* points, int32_t n, int32_t k, double t, double L, double* out)
{
    const size_t m = static_cast<size_t>(n);
    std::vector<double> given(3 * m, 0.0), tangents(3 * m, 0.0), work(5 * m, 0.0);
    std::vector<int32_t> flags(m, 0);
    CrvInterpTangents(points, given.data(), tangents.data(), flags.data(), n, work.data());
    double seg[12];
    double* t0 = tangents.data() + 3 * (k - 1);
    CrvInterpHermiteSegment(points + 3 * (k - 1), t0, points + 3 * k, t0 + 3, seg);
    double h[20];
    const int32_t rows = 3;
    HERMITE_BASIS_DBL(&t, &rows, h);
    const double scale[3] = {1, L, L * L};
    for (int d = 0; d < 3; ++d) {
        const double* b = h + 4 * d;
        for (int x = 0; x < 3; ++x) {
            const double* q = seg + 4 * x;
            out[3 * d + x] = (b[0] * q[0] + b[1] * q[1] + b[2] * q[2] + b[3] * q[3]) / scale[d];
        }
    }
}
