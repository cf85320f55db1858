/*
 * Evaluates a surface stored as a triangle mesh over the unit (u, v) square. A lookup finds the
 * triangle holding the point and three weights, and the position is the weighted sum of its
 * corners. The lookup walks between neighbours from the last triangle found, which is kept in the
 * mesh data; points on the square's edge are sought along boundary edges, and a scan of the whole
 * mesh comes last. Derivatives are finite differences of further lookups, so an evaluation also
 * moves the stored triangle. Both vertex layouts share this code.
 */
#include "sgm/eval/tessellated_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sgm/eval/type_evaluators.h"

namespace {

constexpr double kEdge = 1e-10;          // on the square's edge, on a vertex's u or v
constexpr double kOver = 1.0001;         // largest weight still inside
constexpr double kUnder = -4.5e-5;       // smallest weight still inside
constexpr double kDegenerateArea = 1e-25;
constexpr double kFlatArea = 1e-18;
// Stride of a triangle record: the area at byte 0, the vertices at 24 to 35, the neighbours at 36
// to 47. The other bytes are not read here.
constexpr int32_t kTriangleBytes = 56;

// neighbour[k] lies across the edge from vertex[k] to vertex[(k + 1) % 3], and -1 marks a boundary
// edge. The searches below depend on this pairing.
struct Triangle {
    double area;
    int32_t vertex[3];
    int32_t neighbour[3];
};

// The type data of one mesh with its vertex layout.
struct Mesh {
    // Word 0 is the triangle count, words 1 and 2 are byte offsets from data, and word 3 is the
    // last triangle found. Nothing is copied, so the data must outlive the Mesh.
    const int32_t* data;
    int32_t n;
    int32_t vertexBytes;
    int32_t triangleBytes;
    int32_t stride;  // doubles per vertex
    int32_t lead;    // doubles before x
    const char* searchName;

    Mesh(const int32_t* typeData, bool v2)
        : data(typeData), n(typeData[0]), vertexBytes(typeData[1]), triangleBytes(typeData[2]),
          stride(v2 ? 6 : 5), lead(v2 ? 1 : 0),
          searchName(v2 ? "TesSrfGetTriForBndyUV_V2.\n" : "TesSrfGetTriForBndyUV.\n")
    {
    }

    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data); }
    bool valid(int32_t t) const { return t >= 0 && t < n; }

    Triangle triangle(int32_t t) const
    {
        const unsigned char* p = bytes() + triangleBytes + int64_t(t) * kTriangleBytes;
        Triangle tri;
        std::memcpy(&tri.area, p, sizeof tri.area);
        std::memcpy(tri.vertex, p + 24, sizeof tri.vertex);
        std::memcpy(tri.neighbour, p + 36, sizeof tri.neighbour);
        // Any index outside the mesh becomes -1, so later code need only test for a negative
        // neighbour.
        for (int32_t& nb : tri.neighbour)
            if (!valid(nb))
                nb = -1;
        return tri;
    }
    // Word k of vertex i: 0 to 2 the point, 3 u, 4 v.
    double vertex(int32_t i, int32_t k) const
    {
        double x;
        // In the six-double layout, u of vertex 2 is double 2 * 6 + 1 + 3 = 16, at byte 128 of the
        // vertex block. The copy avoids relying on 8-byte alignment.
        std::memcpy(&x, bytes() + vertexBytes + (int64_t(i) * stride + lead + k) * sizeof(double), sizeof x);
        return x;
    }
    double uv(int32_t i, int32_t axis) const { return vertex(i, 3 + axis); }

    int32_t last() const { return valid(data[3]) ? data[3] : 0; }
    // Writes through a const pointer, so the mesh data must lie in writable memory.
    void setLast(int32_t t) const { const_cast<int32_t*>(data)[3] = t; }
};

// Where (u, v) lies against the square's edge: the fixed axis of the side
// (0 u, 1 v) or -1 when inside.
struct Side {
    bool onU, onV;
    Side(double u, double v)
        : onU(u < kEdge || u > 1 - kEdge), onV(v < kEdge || v > 1 - kEdge)
    {
    }
    bool onEdge() const { return onU || onV; }
};

// The weights of (u, v) in triangle t; true when the point is inside.
bool weigh(const Mesh& mesh, int32_t t, double u, double v, double* w)
{
    const Triangle tri = mesh.triangle(t);
    double cu[3], cv[3];
    for (int32_t k = 0; k < 3; ++k) {
        cu[k] = mesh.uv(tri.vertex[k], 0);
        cv[k] = mesh.uv(tri.vertex[k], 1);
    }
    double area[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t a = (k + 1) % 3, b = (k + 2) % 3;
        // Signed area of the triangle the point forms with the two corners other than k. For
        // corners (0,0), (1,0), (0,1) and the point (0.25, 0.25) the areas are 0.25, 0.125 and
        // 0.125, which over 0.5 give weights 0.5, 0.25 and 0.25.
        area[k] = 0.5 * ((cu[a] - u) * (cv[b] - v) - (cu[b] - u) * (cv[a] - v));
    }
    if (tri.area > kDegenerateArea) {
        bool inside = true;
        for (int32_t k = 0; k < 3; ++k) {
            // All three weights are written even when one has already failed, because the walk
            // picks its direction from the smallest.
            w[k] = area[k] / tri.area;
            inside = inside && w[k] <= kOver && w[k] >= kUnder;
        }
        return inside;
    }
    bool flat = true;
    for (int32_t k = 0; k < 3; ++k) {
        w[k] = area[k];
        flat = flat && std::fabs(area[k]) <= kFlatArea;
    }
    // In a collapsed triangle a point far out on the same line also has zero areas, so the
    // corners' extent must be checked too.
    const auto within = [](const double* c, double x) {
        return x >= *std::min_element(c, c + 3) - kEdge && x <= *std::max_element(c, c + 3) + kEdge;
    };
    if (!flat || !within(cu, u) || !within(cv, v))
        return false;
    for (int32_t k = 0; k < 3; ++k)
        w[k] = 0.33333;
    return true;
}

// Both ends of slot k's edge lie on the point's side of the square.
bool edgeOnSide(const Mesh& mesh, const Triangle& tri, int32_t k, const Side& side, double u, double v)
{
    const int32_t a = tri.vertex[k], b = tri.vertex[(k + 1) % 3];
    const auto both = [&](int32_t axis, double x) {
        return std::fabs(mesh.uv(a, axis) - x) <= kEdge && std::fabs(mesh.uv(b, axis) - x) <= kEdge;
    };
    return (side.onU && both(0, u)) || (side.onV && both(1, v));
}

bool boundaryTriangle(const Mesh& mesh, int32_t t, const Side& side, double u, double v)
{
    const Triangle tri = mesh.triangle(t);
    for (int32_t k = 0; k < 3; ++k)
        if (tri.neighbour[k] < 0 && edgeOnSide(mesh, tri, k, side, u, v))
            return true;
    return false;
}

int32_t localIndex(const Triangle& tri, int32_t vertex)
{
    for (int32_t k = 0; k < 3; ++k)
        if (tri.vertex[k] == vertex)
            return k;
    return -1;
}

enum class Turn { Found, Failed };

// From boundary edge (t, slot), turn about the mesh vertex pivot through
// the triangles that hold it until the next boundary edge.
Turn turnAbout(const Mesh& mesh, int32_t pivot, int32_t* t, int32_t* slot)
{
    const int32_t start = *t;
    Triangle tri = mesh.triangle(*t);
    // The edges at the pivot are slots kp and kp + 2 (mod 3), and the turn leaves by the one it
    // did not come from: with kp = 1 and *slot = 1 it leaves by slot 0.
    const int32_t kp = localIndex(tri, pivot);
    // The other edge of this triangle at the pivot.
    int32_t s = (*slot == kp) ? (kp + 2) % 3 : kp;
    int32_t cur = *t;
    int32_t turns = 0;
    while (tri.neighbour[s] >= 0) {
        // Bounds the turn when the neighbour links never reach a boundary edge or the start.
        if (++turns > mesh.n) {
            std::fputs("jcount > n_tria.\n", stdout);
            return Turn::Failed;
        }
        const int32_t next = tri.neighbour[s];
        if (next == start) {
            std::fputs("Can't find next bndy edge.\n", stdout);
            return Turn::Failed;
        }
        const int32_t shared = tri.vertex[s] == pivot ? tri.vertex[(s + 1) % 3] : tri.vertex[s];
        const Triangle nt = mesh.triangle(next);
        // Slots are numbered afresh in each triangle, so both ends of the crossed edge are looked
        // up again. With the pivot at 0 and the shared vertex at 1, the edge just crossed is 0 and
        // the way out is 2.
        const int32_t np = localIndex(nt, pivot), ns = localIndex(nt, shared);
        if (np < 0 || ns < 0) {
            std::fputs("Can't fine next edge.\n", stdout);
            return Turn::Failed;
        }
        // Of the two edges at the pivot, leave by the one not shared.
        s = (ns == (np + 1) % 3) ? (np + 2) % 3 : np;
        cur = next;
        tri = nt;
    }
    *t = cur;
    *slot = s;
    return Turn::Found;
}

int32_t nextBoundaryEdge(const Mesh& mesh, double u, double v, int32_t* triangle, double* w)
{
    const Side side(u, v);
    if (!side.onEdge())
        return 1;
    w[0] = w[1] = w[2] = 0;
    const int32_t fixedAxis = side.onU ? 0 : 1;
    const int32_t freeAxis = 1 - fixedAxis;
    const double c = freeAxis == 0 ? u : v;
    // The free axis is set to 0.5 so that only one side counts. At the corner (0, 0) the side u =
    // 0 is followed, and edges along v = 0 are not accepted.
    const Side along(fixedAxis == 0 ? u : 0.5, fixedAxis == 1 ? v : 0.5);

    int32_t startT = -1, startSlot = -1;
    const auto look = [&](int32_t t) {
        const Triangle tri = mesh.triangle(t);
        for (int32_t k = 0; k < 3; ++k)
            if (tri.neighbour[k] < 0 && edgeOnSide(mesh, tri, k, along, u, v)) {
                startT = t;
                startSlot = k;
                return true;
            }
        return false;
    };
    if (!(mesh.valid(*triangle) && look(*triangle)))
        for (int32_t t = 0; t < mesh.n && !look(t); ++t) {
        }
    if (startT < 0)
        return 1;

    // The answer when c lies within the edge's span.
    const auto tryEdge = [&](int32_t t, int32_t k) {
        const Triangle tri = mesh.triangle(t);
        const int32_t a = tri.vertex[k], b = tri.vertex[(k + 1) % 3];
        const double ca = mesh.uv(a, freeAxis), cb = mesh.uv(b, freeAxis);
        if (c < std::min(ca, cb) - kEdge || c > std::max(ca, cb) + kEdge)
            return false;
        // With ca = 0.2, cb = 0.6 and c = 0.3, s is 0.25 and the weights are 0.75 and 0.25. An
        // edge with almost no span takes its middle instead of dividing by nearly zero.
        const double s = std::fabs(cb - ca) < kEdge ? 0.5 : std::clamp((c - ca) / (cb - ca), 0.0, 1.0);
        w[k] = 1 - s;
        w[(k + 1) % 3] = s;
        w[(k + 2) % 3] = 0;
        *triangle = t;
        return true;
    };
    if (tryEdge(startT, startSlot))
        return 0;
    const Triangle first = mesh.triangle(startT);
    const int32_t a0 = first.vertex[startSlot], b0 = first.vertex[(startSlot + 1) % 3];
    const double ca0 = mesh.uv(a0, freeAxis), cb0 = mesh.uv(b0, freeAxis);
    // True when c lies beyond b0 as seen from a0, whichever way the edge runs. From 0.2 to 0.4
    // with c = 0.7 the product is 0.3 * 0.2 > 0, so the search starts about b0.
    const bool pastSecond = (c - cb0) * (cb0 - ca0) > 0;
    for (const int32_t pivot0 : {pastSecond ? b0 : a0, pastSecond ? a0 : b0}) {
        int32_t t = startT, k = startSlot, pivot = pivot0;
        for (int32_t steps = 0;; ) {
            if (++steps > mesh.n) {
                std::fputs("icount > n_tria.\n", stdout);
                return 1;
            }
            if (turnAbout(mesh, pivot, &t, &k) == Turn::Failed)
                return 1;
            const Triangle tri = mesh.triangle(t);
            if (!edgeOnSide(mesh, tri, k, along, u, v))
                break;
            if (tryEdge(t, k))
                return 0;
            // The pivot moves to the far end of the new edge; keeping the old one would turn the
            // search back.
            pivot = tri.vertex[k] == pivot ? tri.vertex[(k + 1) % 3] : tri.vertex[k];
        }
    }
    std::fputs("!use_this_tria.\n", stdout);
    return 1;
}

int32_t findTriangle(const Mesh& mesh, double u, double v, int32_t* triangle, double* w)
{
    const Side side(u, v);
    int32_t cur = mesh.last(), previous = -1, noted = -1;
    bool searched = false;
    const auto found = [&](int32_t t) {
        *triangle = t;
        mesh.setLast(t);
        return 0;
    };
    // The flag is set before the outcome is known, so a failed boundary search is not repeated for
    // the same point.
    const auto boundarySearch = [&](int32_t from) {
        searched = true;
        int32_t t = from;
        if (nextBoundaryEdge(mesh, u, v, &t, w) == 0)
            return found(t) == 0;
        std::fputs(mesh.searchName, stdout);
        return false;
    };
    // Trial 1: walk the mesh towards the point.
    if (mesh.n > 0)
        for (int32_t steps = 0; steps <= mesh.n; ++steps) {
            const bool inside = weigh(mesh, cur, u, v, w);
            if (side.onEdge() && boundaryTriangle(mesh, cur, side, u, v)) {
                noted = cur;
                if (!searched && boundarySearch(cur))
                    return 0;
            }
            if (inside)
                return found(cur);
            // The smallest weight belongs to the corner facing the edge the point lies beyond. For
            // j = 0 that edge joins corners 1 and 2, which is slot 1, so slot j + 1 is tried
            // first.
            const int32_t j = int32_t(std::min_element(w, w + 3) - w);
            const Triangle tri = mesh.triangle(cur);
            int32_t next = -1;
            for (const int32_t slot : {(j + 1) % 3, (j + 2) % 3, j}) {
                const int32_t nb = tri.neighbour[slot];
                // Barring the triangle just left stops the walk from bouncing between two; longer
                // loops end at the step limit.
                if (nb >= 0 && nb != previous) {
                    next = nb;
                    break;
                }
            }
            if (next < 0)
                break;
            previous = cur;
            cur = next;
        }
    // Trial 2: the boundary, then every triangle.
    if (side.onEdge() && !searched && boundarySearch(noted))
        return 0;
    for (int32_t t = 0; t < mesh.n; ++t)
        if (weigh(mesh, t, u, v, w)) {
            std::fputs("2nd trial success.\n", stdout);
            return found(t);
        }
    std::fputs("2nd trial fails.\n", stdout);
    return 1;
}

// The interpolated point at (u, v); the search stores its triangle.
bool pointAt(const Mesh& mesh, double u, double v, double* p)
{
    int32_t t = 0;
    double w[3] = {};
    if (findTriangle(mesh, u, v, &t, w) != 0)
        return false;
    const Triangle tri = mesh.triangle(t);
    for (int32_t x = 0; x < 3; ++x) {
        p[x] = 0;
        for (int32_t k = 0; k < 3; ++k)
            p[x] += w[k] * mesh.vertex(tri.vertex[k], x);
    }
    return true;
}

// The second-derivative step from x towards the far side of the extent
// [lo, hi] of the last triangle, away from the nearer edge of the square.
double curvatureStep(double x, double lo, double hi)
{
    // The mesh is flat inside a triangle, so the step goes a quarter of the extent past it to meet
    // a different slope. For x = 0.3 in [0.25, 0.35] it is 0.35 + 0.025 - 0.3 = 0.075, under the
    // cap of 0.1.
    double s = x < 0.5 ? std::min(hi + 0.25 * (hi - lo) - x, 0.1) : std::max(lo - 0.25 * (hi - lo) - x, -0.1);
    // The step is a divisor later, so its size is kept at 1e-6 or more.
    if (std::fabs(s) < 1e-6)
        s = s < 0 ? -1e-6 : 1e-6;
    return s;
}

enum Slot { kP = 0, kN = 3, kPu = 6, kPv = 9, kPuu = 12, kPvv = 15, kPuv = 18, kResult = 21 };

void evaluate(const Mesh& mesh, double u, double v, int32_t request, double* result, int32_t* status)
{
    *status = 1;
    u = std::clamp(u, 0.0, 1.0);
    v = std::clamp(v, 0.0, 1.0);
    double r[kResult] = {};
    if (!pointAt(mesh, u, v, r + kP))
        return;
    if (request >= 1) {
        // The steps point towards the middle, so the shifted points stay in the square. Dividing
        // by the signed step keeps the derivative's direction.
        const double f = u < 0.5 ? 0.001 : -0.001, g = v < 0.5 ? 0.001 : -0.001;
        double p1[3], p2[3];
        if (!pointAt(mesh, u + f, v, p1) || !pointAt(mesh, u, v + g, p2))
            return;
        for (int32_t x = 0; x < 3; ++x) {
            r[kPu + x] = (p1[x] - r[kP + x]) / f;
            r[kPv + x] = (p2[x] - r[kP + x]) / g;
        }
        const double* a = r + kPu;
        const double* b = r + kPv;
        r[kN] = a[1] * b[2] - a[2] * b[1];
        r[kN + 1] = a[2] * b[0] - a[0] * b[2];
        r[kN + 2] = a[0] * b[1] - a[1] * b[0];
    }
    if (request >= 2) {
        // This is the triangle of the latest lookup, the one shifted in v, which may differ from
        // the triangle of (u, v) itself.
        const int32_t last = mesh.last();
        const Triangle tri = mesh.triangle(last);
        double lo[2] = {2, 2}, hi[2] = {-1, -1};
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t axis = 0; axis < 2; ++axis) {
                lo[axis] = std::min(lo[axis], mesh.uv(tri.vertex[k], axis));
                hi[axis] = std::max(hi[axis], mesh.uv(tri.vertex[k], axis));
            }
        const double su = curvatureStep(u, lo[0], hi[0]), sv = curvatureStep(v, lo[1], hi[1]);
        double atU[kResult], atV[kResult];
        int32_t st = 0;
        evaluate(mesh, u + su, v, 1, atU, &st);
        // The nested evaluation has moved the stored triangle; putting it back lets the next
        // lookup start near (u, v).
        mesh.setLast(last);
        if (st != 0)
            return;
        evaluate(mesh, u, v + sv, 1, atV, &st);
        mesh.setLast(last);
        if (st != 0)
            return;
        for (int32_t x = 0; x < 3; ++x) {
            r[kPuu + x] = (atU[kPu + x] - r[kPu + x]) / su;
            r[kPvv + x] = (atV[kPv + x] - r[kPv + x]) / sv;
            // The mixed derivative is estimated in both orders and averaged, as the two
            // differences need not agree on a mesh.
            if (request >= 3)
                r[kPuv + x] = ((atV[kPu + x] - r[kPu + x]) / sv + (atU[kPv + x] - r[kPv + x]) / su) / 2;
        }
    }
    // All 21 doubles are written whatever the request, with zeros for parts not asked for. On
    // failure result is left untouched.
    std::memcpy(result, r, sizeof r);
    *status = 0;
}

} // namespace

extern "C" {

void TesSrfEval(int32_t* typeData, double u, double v, int32_t request, double* result, int32_t* status)
{
    evaluate(Mesh(typeData, false), u, v, request, result, status);
}

void TesSrfEvalV2(int32_t* typeData, double u, double v, int32_t request, double* result, int32_t* status)
{
    evaluate(Mesh(typeData, true), u, v, request, result, status);
}

// Accepts points inside the square as well as on its edge, and stores the triangle it finds in the
// mesh data.
int32_t TesSrfGetTriForBndyUV(double u, double v, int32_t* typeData, int32_t* triangle, double* weights)
{
    return findTriangle(Mesh(typeData, false), u, v, triangle, weights);
}

int32_t TesSrfGetTriForBndyUV_V2(double u, double v, int32_t* typeData, int32_t* triangle, double* weights)
{
    return findTriangle(Mesh(typeData, true), u, v, triangle, weights);
}

// On entry *triangle is a first guess, and an invalid index leads to a scan from triangle 0.
// Points off the square's edge return 1, and the stored last triangle is not changed.
int32_t TesSrfNextBndyEdge(double u, double v, const int32_t* typeData, int32_t* triangle, double* weights)
{
    return nextBoundaryEdge(Mesh(typeData, false), u, v, triangle, weights);
}

int32_t TesSrfNextBndyEdge_V2(double u, double v, const int32_t* typeData, int32_t* triangle, double* weights)
{
    return nextBoundaryEdge(Mesh(typeData, true), u, v, triangle, weights);
}

} // extern "C"

// The dispatcher's wrappers: the tolerance is not used. Evaluation writes
// the last triangle into the blob it is handed.
void SgmEvalTessellatedDbl(const int32_t* tail, double u, double v, int32_t request, float, double* result,
                           int32_t* status)
{
    // The status is only ever 0 or 1, so a normal of zero length is not reported.
    TesSrfEval(const_cast<int32_t*>(tail), u, v, request, result, status);
}

void SgmEvalTessellatedV2Dbl(const int32_t* tail, double u, double v, int32_t request, float, double* result,
                             int32_t* status)
{
    TesSrfEvalV2(const_cast<int32_t*>(tail), u, v, request, result, status);
}
