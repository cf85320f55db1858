// Graphics and foreign-geometry callbacks of the frustrum.
#include "pgm/frustrum_graphics.h"

#include "sgm/db/blob_measures.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Gathers the facets the kernel draws into arrays held by a client, and evaluates a small set of
// built-in foreign curves and surfaces. frustrumGraphicsClient has to set the arrays and context
// first; FrustrumGraphicsOpen then restarts the filling, and each accepted segment is placed,
// given room and appended as one facet. The foreign callbacks keep no state: the key callbacks
// turn a name into a handle, and the evaluation and range callbacks choose the formula by that
// handle and take its parameters from reals.
constexpr double kPi = 3.14159265358979323846;
// The 18 floats are three vertices of position and normal, six each. Six ints are reserved per
// facet, of which a segment writes at most three.
constexpr int kFacetInts = 6, kFacetFloats = 18, kGrowth = 500;
constexpr int kIgnoredSegment = 2018;

// ints and floats point at the client's own array pointers, which makeRoom replaces, so the client
// must read them afresh after drawing. The capacity counts facets, while intAt and floatAt count
// elements.
struct LineGraphics {
    int** ints = nullptr;
    float** floats = nullptr;
    const int32_t* context = nullptr;
    int facets = 0, capacity = 0;
    int intAt = 0, floatAt = 0;
} g_lines;

// Room for one more facet: the client's arrays grow by 500 facets.
bool makeRoom()
{
    // Growth comes one facet early: with capacity 500 the arrays are enlarged when 499 facets are
    // stored.
    if (g_lines.facets + 1 < g_lines.capacity)
        return true;
    const int cap = g_lines.capacity + kGrowth;
    auto* ni = static_cast<int*>(std::malloc(sizeof(int) * kFacetInts * cap));
    auto* nf = static_cast<float*>(std::malloc(sizeof(float) * kFacetFloats * cap));
    // Both blocks are obtained before anything is changed, so a failure leaves the client's arrays
    // and the counters as they were.
    if (!ni || !nf) {
        std::free(ni);
        std::free(nf);
        return false;
    }
    if (*g_lines.ints)
        std::memcpy(ni, *g_lines.ints, sizeof(int) * g_lines.intAt);
    if (*g_lines.floats)
        std::memcpy(nf, *g_lines.floats, sizeof(float) * g_lines.floatAt);
    // The old arrays are released with free, so a client that passes its own must have allocated
    // them with malloc.
    std::free(*g_lines.ints);
    std::free(*g_lines.floats);
    *g_lines.ints = ni;
    *g_lines.floats = nf;
    g_lines.capacity = cap;
    return true;
}

// f and its derivatives of a height surface (u, v, f(u, v)).
struct Height {
    double f = 0, fu = 0, fv = 0, fuu = 0, fvv = 0, fuv = 0;
};

// The constants are the four weights already multiplied by the inner derivatives. For a, 0.75 * 9
// / 2 gives 3.375 in the first derivatives and 0.75 * 81 / 4 gives 15.1875 in the second. Changing
// a weight or the factor 9 means working out every constant again.
Height franke(double u, double v)
{
    const double x = 9 * u, y = 9 * v;
    const double a = std::exp(-((x - 2) * (x - 2) + (y - 2) * (y - 2)) / 4);
    const double g = std::exp(-(x + 1) * (x + 1) / 49 - (y + 1) / 10);
    const double l = std::exp(-((x - 7) * (x - 7) + (y - 3) * (y - 3)) / 4);
    const double m = std::exp(-(x - 4) * (x - 4) - (y - 7) * (y - 7));
    Height h;
    h.f = 0.75 * g + 0.75 * a + 0.5 * l - 0.2 * m;
    h.fu = 3.6 * (x - 4) * m - (0.27551 * (x + 1) * g + 3.375 * (x - 2) * a + 2.25 * (x - 7) * l);
    h.fv = 3.6 * (y - 7) * m - (3.375 * (y - 2) * a + 0.675 * g + 2.25 * (y - 3) * l);
    h.fuu = 15.1875 * (x - 2) * (x - 2) * a - 30.375 * a - 2.47959 * g +
            0.101208 * (x + 1) * (x + 1) * g - 20.25 * l + 10.125 * (x - 7) * (x - 7) * l +
            32.4 * m - 64.8 * (x - 4) * (x - 4) * m;
    h.fvv = 15.1875 * (y - 2) * (y - 2) * a - 30.375 * a + 0.6075 * g - 20.25 * l +
            10.125 * (y - 3) * (y - 3) * l + 32.4 * m - 64.8 * (y - 7) * (y - 7) * m;
    h.fuv = 15.1875 * (x - 2) * (y - 2) * a + 0.24796 * (x + 1) * g +
            10.125 * (x - 7) * (y - 3) * l - 64.8 * (x - 4) * (y - 7) * m;
    return h;
}

// The index counts vectors of three doubles, not doubles.
void put(double* r, int at, double x, double y, double z)
{
    r[3 * at] = x;
    r[3 * at + 1] = y;
    r[3 * at + 2] = z;
}

// Case-blind match of the key's first keylen characters with a known key's.
bool matches(const char* key, int keylen, const char* known)
{
    // A shorter key matches as a prefix, while a longer one is refused. "SDL/" alone therefore
    // picks whichever name the caller tests first.
    return static_cast<size_t>(keylen) <= std::strlen(known) &&
           strncasecmp(key, known, static_cast<size_t>(keylen)) == 0;
}

} // namespace

// Forgets the earlier client's arrays without freeing them. The capacity is in facets, and a
// negative one counts as 0, so the first facet allocates.
void frustrumGraphicsClient(int** ints, float** floats, const int32_t* context, int capacity)
{
    g_lines = LineGraphics{};
    g_lines.ints = ints;
    g_lines.floats = floats;
    g_lines.context = context;
    g_lines.capacity = capacity > 0 ? capacity : 0;
}

int frustrumGraphicsFacets()
{
    return g_lines.facets;
}

extern "C" {

void FrustrumNoGraphics(int*, int*, int*, int*, int* ifail)
{
    *ifail = 0;
}

// The arrays and their capacity stay, so a new drawing overwrites the last one without allocating.
void FrustrumGraphicsOpen(int*, int*, int*, int*, int*, int*, int*, int* ifail)
{
    g_lines.facets = 0;
    g_lines.intAt = 0;
    g_lines.floatAt = 0;
    *ifail = 0;
}

void FrustrumGraphicsClose(int*, int*, int*, int*, int*, int*, int*, int* ifail)
{
    *ifail = 0;
}

void FrustrumGraphicsSegment(int* segtype, int* n, int* flags, int* ngeom, double* geom, int*,
                             int*, int* ifail)
{
    if (*segtype == kIgnoredSegment)
        return;
    // No drawing client, or more points than a facet holds: refused, and
    // nothing is written.
    if (!g_lines.ints || !g_lines.floats || !g_lines.context || *n < 1 || *n > 3 || !flags ||
        !geom || *ngeom < 6) {
        *ifail = 1;
        return;
    }
    double points[9], normals[9];
    std::memcpy(points, geom, sizeof points);
    // ngeom counts points and normals together, with the normals in the second half: for 6 vectors
    // they begin at double 9, for 8 at double 12. Working on copies leaves the kernel's geometry
    // untouched.
    std::memcpy(normals, geom + *ngeom * 3 / 2, sizeof normals);
    if (SgmBlobPlacePoints(g_lines.context, 3, 3, points, nullptr, 1) != 0 ||
        SgmBlobPlacePoints(g_lines.context, 3, 3, normals, nullptr, 0) != 0) {
        *ifail = 1;
        return;
    }
    // Room is made before the output pointers are taken, since growing replaces both arrays.
    if (!makeRoom()) {
        *ifail = 1;
        return;
    }
    int* ints = *g_lines.ints + g_lines.intAt;
    int k = 0;
    ints[k++] = flags[2] == 0 && flags[3] == 0 && flags[1] == 0 ? 1 : 0;
    // Facet f owns vertices 3f to 3f + 2, and the first is not stored. With *n of 3, facet 2
    // writes the flag, 7 and 8.
    for (int i = 1; i < *n; ++i)
        ints[k++] = 3 * g_lines.facets + i;
    g_lines.intAt += k;
    float* out = *g_lines.floats + g_lines.floatAt;
    for (int v = 0; v < 3; ++v) {
        double* nv = normals + 3 * v;
        const double len = std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]);
        // A normal of almost no length is kept as it is, to avoid dividing by nearly zero.
        if (len > 1e-6)
            for (int c = 0; c < 3; ++c)
                nv[c] /= len;
        for (int c = 0; c < 3; ++c) {
            // Each vertex takes six floats, position before normal, so vertex 1 fills floats 6 to
            // 11 of the facet.
            out[6 * v + c] = static_cast<float>(points[3 * v + c]);
            out[6 * v + 3 + c] = static_cast<float>(nv[c]);
        }
    }
    g_lines.floatAt += kFacetFloats;
    ++g_lines.facets;
    *ifail = 0;
}

void FrustrumForeignCurveKey(const char* key, int* keylen, int*, int*, int* nreals, double* reals,
                             int*, int* handle, int* ifail)
{
    // A null key counts as an empty one, which selects the sine.
    const int len = key ? *keylen : 0;
    // The sine needs exactly two reals, the amplitude and a positive end of its range. Code 7
    // reports unsuitable reals and 4 an unknown key; the handle is not set in either case.
    if (len <= 0 || matches(key, len, "SDL/sine")) {
        *ifail = *nreals == 2 && reals[1] > 0 ? 0 : 7;
        if (*ifail == 0)
            *handle = kForeignSine;
    } else if (matches(key, len, "SDL/helix")) {
        *handle = kForeignHelix;
        *ifail = 0;
    } else {
        *ifail = 4;
    }
}

void FrustrumForeignSurfaceKey(const char* key, int* keylen, int*, int*, int* nreals,
                               double* reals, int*, int* handle, int* ifail)
{
    const int len = key ? *keylen : 0;
    *ifail = 0;
    if (len <= 0 || matches(key, len, "SDL/franke")) {
        *handle = kForeignFranke;
    } else if (matches(key, len, "SDL/incline")) {
        *handle = kForeignIncline;
    } else if (matches(key, len, "SDL/corrugated")) {
        *ifail = *nreals == 3 && reals[1] > 0 && reals[2] > 0 ? 0 : 7;
        // The corrugated surface needs three reals: the amplitude and the positive ends of the u
        // and v ranges.
        if (*ifail == 0)
            *handle = kForeignCorrugated;
    } else {
        *ifail = 4;
    }
}

void FrustrumForeignEvalCurve(int*, double* reals, int* handle, double* t, int* nderiv,
                              double* result, int* ifail)
{
    *ifail = 0;
    const int n = *nderiv;
    double p[3][3] = {};
    if (*handle == kForeignSine) {
        const double a = reals[0], w = 2 * kPi * *t;
        // The rows are the point and its first and second derivatives by t. With amplitude 2 and t
        // = 0.25 they are (0.25, 2, 0), (1, 0, 0) and (0, -8 pi squared, 0).
        const double v[3][3] = {{*t, a * std::sin(w), 0},
                                {1, 2 * kPi * a * std::cos(w), 0},
                                {0, -4 * kPi * kPi * a * std::sin(w), 0}};
        std::memcpy(p, v, sizeof p);
    } else if (*handle == kForeignHelix) {
        // The helix has radius 1 and makes two turns while t and the height rise by 1.
        const double w = 4 * kPi * *t;
        const double v[3][3] = {{std::cos(w), std::sin(w), *t},
                                {-4 * kPi * std::sin(w), 4 * kPi * std::cos(w), 1},
                                {-16 * kPi * kPi * std::cos(w), -16 * kPi * kPi * std::sin(w), 0}};
        std::memcpy(p, v, sizeof p);
    } else {
        *ifail = 4;
        return;
    }
    for (int k = 0; k <= n && k <= 2; ++k)
        put(result, k, p[k][0], p[k][1], p[k][2]);
    // Higher derivatives are not computed: the point and the first two are still delivered,
    // together with code 2.
    if (n >= 3)
        *ifail = 2;
}

void FrustrumForeignEvalSurface(int*, double* reals, int* handle, double* u, double* v, int* nu,
                                int* nv, int* layout, double* result, int* ifail)
{
    Height h;
    if (*handle == kForeignFranke) {
        h = franke(*u, *v);
    } else if (*handle == kForeignIncline) {
        h.f = *u;
        h.fu = 1;
    } else if (*handle == kForeignCorrugated) {
        // The height depends on u alone, so the v and mixed derivatives keep their zero defaults.
        const double a = reals[0], w = 2 * kPi * *u;
        h.f = a * std::sin(w);
        h.fu = 2 * kPi * a * std::cos(w);
        h.fuu = -4 * kPi * kPi * a * std::sin(w);
    } else {
        *ifail = 4;
        return;
    }
    const int du = *nu, dv = *nv;
    // Layout 2 is a full rectangle with du + 1 vectors for each v order; otherwise each v order
    // has one vector fewer than the one before. For du = dv = 2 both put fv at 3 and fuv at 4, but
    // fvv lands at 6 in the rectangle and at 5 in the triangle.
    const bool rect = *layout == 2;
    put(result, 0, *u, *v, h.f);
    if (du >= 1)
        put(result, 1, 1, 0, h.fu);
    if (du >= 2)
        put(result, 2, 0, 0, h.fuu);
    if (dv >= 1)
        put(result, du + 1, 0, 1, h.fv);
    if (dv >= 2)
        put(result, rect ? 2 * du + 2 : 2 * du + 1, 0, 0, h.fvv);
    // A rectangle contains fuv as soon as both orders reach 1, a triangle only from order 2.
    // Whatever lies beyond second order stays unwritten and is reported with code 2.
    if ((rect && du >= 1 && dv >= 1) || (!rect && du >= 2))
        put(result, du + 2, 0, 0, h.fuv);
    *ifail = (rect ? du + dv > 2 : du > 2 || dv > 2) ? 2 : 0;
}

void FrustrumForeignCurveRange(int*, double* reals, int* handle, double* range, int* flags,
                               int* ifail)
{
    // Only the sine has a range to give; another handle gets code 3 with range and flags
    // untouched.
    if (*handle != kForeignSine) {
        *ifail = 3;
        return;
    }
    range[0] = 0;
    range[1] = reals[1];
    flags[0] = 1;
    *ifail = 0;
}

void FrustrumForeignSurfaceRange(int*, double* reals, int* handle, double* range, int* flags,
                                 int* ifail)
{
    if (*handle != kForeignCorrugated) {
        *ifail = 3;
        return;
    }
    // The range is stored as a u pair followed by a v pair, both starting at 0.
    range[0] = 0;
    range[1] = reals[1];
    range[2] = 0;
    range[3] = reals[2];
    flags[0] = flags[1] = 1;
    *ifail = 0;
}

} // extern "C"
