// The conversion core: the exact parameter-space loops of a kernel face as
// Hermite segments in the unit square. The first loop sets the box; the
// later loops are mapped with it, so inner loops keep their place.
#include "pgm/face_conversion_core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pgm/face_fit_conversion.h"
#include "pgm/face_loop_graph.h"
#include "pgm/kernel_status.h"
#include "pgm/kernel_surface_eval.h"
#include "pgm/surface_disassembly.h"
#include "platform/kernel/kernel.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr int32_t kApp = 15;
constexpr int32_t kMdcSurface = 1010;
constexpr double kTwoPi = 6.283185307179586;
// Compared with knots scaled to the range 0 to 1, so it does not depend on the curve's own
// parameter range.
constexpr double kKnotEps = 1e-5;
constexpr double kBoxLimit = 1e10;
// Start, end, start tangent and end tangent in the first direction, the same four in the second,
// then low and high of the box in each direction.
constexpr int32_t kRecordWords = 12;
constexpr int32_t kTwoLoopsNoGrid = 9;

// True when PS2TS is set and its value begins with the prefix; the empty prefix accepts any value.
// The value thus selects which extra prints appear.
bool ps2ts(const char* prefix = "")
{
    const char* v = std::getenv("PS2TS");
    return v != nullptr && std::strncmp(v, prefix, std::strlen(prefix)) == 0;
}

void flushPrint()
{
    std::fflush(stdout);
}

// A failure code, printed first with PS2TS set.
int32_t reported(int32_t code, const char* format)
{
    if (code != 0 && ps2ts()) {
        std::printf(format, code);
        flushPrint();
    }
    return code;
}

// One Hermite segment: ends, tangents and the box of the ends and the
// points reach times a tangent inside them.
void segmentRecord(const double* s, const double* e, const double* ts, const double* te, double reach, double* rec)
{
    for (int d = 0; d < 2; ++d) {
        double* r = rec + 4 * d;
        r[0] = s[d];
        r[1] = e[d];
        r[2] = ts[d];
        r[3] = te[d];
        // With reach 0.27, ends 0 and 0 and tangents 3 and -3 give the points 0, 0.81, 0 and 0.81,
        // so the box is 0 to 0.81. The segment itself peaks at 0.75.
        const double pts[4] = {s[d], s[d] + reach * ts[d], e[d], e[d] - reach * te[d]};
        double lo = *std::min_element(pts, pts + 4);
        double hi = *std::max_element(pts, pts + 4);
        rec[8 + 2 * d] = std::clamp(lo, -kBoxLimit, kBoxLimit);
        rec[9 + 2 * d] = std::clamp(hi, -kBoxLimit, kBoxLimit);
    }
}

// Mode 1 stores floats and any other mode doubles. The index counts whole records, and the caller
// must have room for them.
void putRecord(int32_t mode, void* out, int32_t index, const double* rec)
{
    if (mode == 1) {
        float* f = static_cast<float*>(out) + kRecordWords * static_cast<size_t>(index);
        for (int i = 0; i < kRecordWords; ++i) {
            f[i] = static_cast<float>(rec[i]);
        }
    } else {
        std::memcpy(static_cast<double*>(out) + kRecordWords * static_cast<size_t>(index), rec,
                    sizeof(double) * kRecordWords);
    }
}

// Turns each knot span of a B-spline into one Hermite segment by finding the span's own control
// points. Codes: 1 for too few vertices or a dimension other than 2, 2 for an order outside 2 to
// 4, 3 for a knot vector without a span, 4 for knots that do not fit the vertices, 5 for a cubic
// with a simple inner knot.
int32_t lp2dCoef(int32_t mode, int32_t nv, int32_t order, int32_t dim, int32_t periodic, int32_t nk,
                 const double* knots, const double* vertices, int32_t* count, void* out, double* box)
{
    if (nv < 2 || dim != 2) {
        return 1;
    }
    if (order < 2 || order > 4) {
        return 2;
    }
    // Only a full knot vector describes the vertices.
    if (nk != nv + order) {
        return 4;
    }
    const double k0 = knots[0];
    const double range = knots[nk - 1] - k0;
    std::vector<double> t(static_cast<size_t>(nk));
    for (int32_t i = 0; i < nk; ++i) {
        // A knot vector of zero length becomes all zeros, which leaves a single knot value below
        // and ends with code 3.
        t[static_cast<size_t>(i)] = range > 0 ? (knots[i] - k0) / range : 0.0;
    }
    // Equal neighbours are gathered into values with multiplicities: 0 0 0 0.5 1 1 1 becomes
    // values 0, 0.5, 1 with multiplicities 3, 1, 3.
    std::vector<double> value{t[0]};
    std::vector<int32_t> mult{1};
    for (int32_t i = 1; i < nk; ++i) {
        if (std::fabs(t[static_cast<size_t>(i)] - t[static_cast<size_t>(i) - 1]) > kKnotEps) {
            value.push_back(t[static_cast<size_t>(i)]);
            mult.push_back(1);
        } else {
            ++mult.back();
        }
    }
    const int32_t nset = static_cast<int32_t>(value.size());
    if (nset < 2) {
        return 3;
    }
    // Only with full multiplicity at both ends does the curve begin at its first vertex and end at
    // its last, which the walk below relies on.
    if (mult.front() != order || mult.back() != order) {
        if (ps2ts("PrintKnots")) {
            std::printf("Nvrt=%d  Nknots=%d  ord=%d  per=%d  eps=%10.8f  nset=%d  start=%d  i=%d\n", nv, nk, order,
                        periodic, kKnotEps, nset, mult.front(), mult.back());
            for (int32_t i = 0; i < nk; ++i) {
                std::printf("%11.8f  ", t[static_cast<size_t>(i)]);
                if (i % 5 == 4 || i == nk - 1) {
                    std::printf("\n");
                }
            }
            flushPrint();
        }
        return 4;
    }
    for (int32_t& m : mult) {
        m = std::min(m, order);
    }
    auto vtx = [&](int32_t i) { return vertices + 2 * static_cast<size_t>(i); };
    // Starts inside out, so the first segment's box replaces it.
    box[0] = box[2] = kBoxLimit;
    box[1] = box[3] = -kBoxLimit;
    // s is the start of the current span, carried over from the end of the one before; f is the
    // index of the vertex in front of the span's inner control points.
    double s[2] = {vertices[0], vertices[1]};
    int32_t f = 0;
    for (int32_t j = 1; j < nset; ++j) {
        const int32_t m = mult[static_cast<size_t>(j)];
        // Where the span's end knot lies between the knot before it and the knot after it: 0.5 for
        // the values 0, 0.5, 1. The last span has no knot after it and takes 1.
        const double r = j + 1 < nset ? (value[static_cast<size_t>(j)] - value[static_cast<size_t>(j) - 1]) /
                                            (value[static_cast<size_t>(j) + 1] - value[static_cast<size_t>(j) - 1])
                                      : 1.0;
        // The end of such a span depends on more knots than the two spans that r looks at.
        if (order == 4 && m == 1) {
            return 5;
        }
        // A span reads vertices up to f + order - 1.
        if (f + order - 1 >= nv) {
            return 4;
        }
        double e[2], ts[2], te[2];
        for (int d = 0; d < 2; ++d) {
            switch (order) {
            case 2:
                e[d] = vtx(f + 1)[d];
                ts[d] = te[d] = e[d] - s[d];
                break;
            case 3:
                // At a simple knot a quadratic curve passes between two vertices at ratio r. For
                // the knots 0 0 0 0.5 1 1 1 and vertices P0 to P3, the first span runs from P0 by
                // P1 to the middle of P1 and P2, and the second from there by P2 to P3.
                e[d] = m != 1 ? vtx(f + 2)[d] : vtx(f + 1)[d] + r * (vtx(f + 2)[d] - vtx(f + 1)[d]);
                // A tangent is the degree times the leg of the control polygon at that end, here 2
                // and for a cubic 3.
                ts[d] = 2 * (vtx(f + 1)[d] - s[d]);
                te[d] = 2 * (e[d] - vtx(f + 1)[d]);
                break;
            default:
                // At a double knot the cubic's end lies between two vertices; with a higher
                // multiplicity it is a vertex itself.
                e[d] = m == 2 ? vtx(f + 2)[d] + r * (vtx(f + 3)[d] - vtx(f + 2)[d]) : vtx(f + 3)[d];
                ts[d] = 3 * (vtx(f + 1)[d] - s[d]);
                te[d] = 3 * (e[d] - vtx(f + 2)[d]);
                break;
            }
        }
        // Moves on by as many vertices as the end knot's multiplicity, up to the order. The vertex
        // at f itself is not read as a start, since that point comes from s.
        switch (order) {
        case 2: f += m == 1 ? 1 : 2; break;
        case 3: f += m == 1 || m == 2 ? m : 3; break;
        default: f += m == 2 || m == 3 ? m : 4; break;
        }
        double rec[kRecordWords];
        segmentRecord(s, e, ts, te, 0.27, rec);
        box[0] = std::min(box[0], rec[8]);
        box[1] = std::max(box[1], rec[9]);
        box[2] = std::min(box[2], rec[10]);
        box[3] = std::max(box[3], rec[11]);
        putRecord(mode, out, *count, rec);
        ++*count;
        s[0] = e[0];
        s[1] = e[1];
    }
    return 0;
}

// The face's stored loop count, -1 when the face or its count is not found.
int32_t storedLoops(int32_t tag, int32_t* id)
{
    int32_t kind = 0;
    *id = 0;
    if (SgmFindEntityTag(tag, &kind, id) != 0) {
        return -1;
    }
    int32_t loops = 0;
    int32_t edges = 0;
    int32_t status = 0;
    SgmDbGetNumLoopsFace(*id, 0, &loops, &edges, nullptr, &status);
    return status == 0 ? loops : -1;
}

// 0 stands both for a blob of another kind and for a face whose tag cannot be read.
int32_t faceTag(const int32_t* face)
{
    int32_t tag = 0;
    return face[0] == kMdcSurface && SgmBlobGetPsTag(face, &tag) == 0 ? tag : 0;
}

// ENFAPR's failure code is 0 and its first result set.
bool enfaprSays(int32_t tag)
{
    int results[3] = {};
    int ifail = 0;
    int face = tag;
    ENFAPR(&face, results, &ifail);
    return EdsPsCheckStatus(ifail) == 0 && results[0] != 0;
}

// Describes the whole unit square as one loop of four straight curves and takes the box from the
// kernel's parameter range. The caller's arrays need one entry for spl and cpl, five for spc and
// four segment records.
int32_t loopLess(int32_t oneLoop, const int32_t* face, int32_t* loops, int32_t* spl, int32_t* cpl, int32_t* spc,
                 float* segments, double* box)
{
    if (face[0] != kMdcSurface) {
        return 1;
    }
    const int32_t tag = faceTag(face);
    if (tag == 0) {
        return 2;
    }
    int32_t id = 0;
    const int32_t stored = storedLoops(tag, &id);
    // A count that could not be found is -1 and is refused here too. With oneLoop set to 1 the
    // stored count does not matter.
    if (oneLoop != 1 && stored != 0) {
        return 3;
    }
    *loops = 1;
    spl[0] = 4;
    cpl[0] = 4;
    for (int i = 0; i < 5; ++i) {
        spc[i] = 1;
    }
    double ur[2], vr[2];
    SgmPkFaceUvBox2(tag, ur, vr);
    box[0] = ur[0];
    box[1] = ur[1];
    box[2] = vr[0];
    box[3] = vr[1];
    const double corner[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        // For a straight edge both tangents equal the edge vector, (1, 0) for the first. The
        // corners run anticlockwise, and the fifth repeats the first to close the loop.
        const double t[2] = {corner[k + 1][0] - corner[k][0], corner[k + 1][1] - corner[k][1]};
        double rec[kRecordWords];
        segmentRecord(corner[k], corner[k + 1], t, t, 0.25, rec);
        putRecord(1, segments, k, rec);
    }
    return 0;
}

// Decides whether two loops run along opposite borders of the surface, in which case the face
// fills its parameter rectangle and loopLess can describe it. Points on both fitted loops are
// projected onto the parent surface and counted by the border they lie near. Each test that fails
// has its own code.
int32_t twoOuterLoops(int32_t twoLoops, const int32_t* face, int32_t* loops, int32_t* spl, int32_t* cpl,
                      int32_t* spc, float* segments, double* box, int32_t* sfId)
{
    if (face[0] != kMdcSurface) {
        return 1;
    }
    const int32_t tag = faceTag(face);
    if (tag == 0) {
        return 2;
    }
    int32_t* parent = nullptr;
    std::vector<int32_t*> curves;
    int64_t grid = 0;
    // Holds references, so every return below frees whatever has been obtained by then, including
    // curves and a grid set later.
    struct Release {
        int32_t*& parent;
        std::vector<int32_t*>& curves;
        int64_t& grid;
        ~Release()
        {
            for (int32_t* c : curves) {
                MemFree(kApp, c, __FILE__, __LINE__);
            }
            MemFree(kApp, parent, __FILE__, __LINE__);
            if (grid != 0) {
                MEM_FREE_WORDS(&grid);
            }
        }
    } release{parent, curves, grid};

    int32_t status = 0;
    SgmDisassembleParasolidSurf(face, -1.0f, 0, &parent, &status);
    if (status != 0 || parent == nullptr || parent[22] == parent[23] || (parent[22] == 0 && parent[23] == 0)) {
        return 3;
    }
    const int32_t stored = storedLoops(tag, sfId);
    // A non-zero flag lifts the demand for exactly two stored loops, but the fit must still give
    // two.
    if (twoLoops == 0 && stored != 2) {
        return 4;
    }
    if (!enfaprSays(tag)) {
        return 5;
    }
    // The fit gives a curve for each of the face's loops, up to its stored
    // count: with the flag set the face may hold more than two.
    curves.assign(static_cast<size_t>(std::max(stored, 2)), nullptr);
    int32_t fitted = 0;
    if (PSFace2TrimSfFitLoops(face, &fitted, curves.data()) != 0 || fitted != 2) {
        return 6;
    }
    SRF_PARAM_GRID(parent, &grid, &status);
    if (status != 0 || grid == 0) {
        return kTwoLoopsNoGrid;
    }
    float area = 0;
    SgmBlobGetSurfaceArea(parent, &area);
    const double a = std::max(double{area}, 0.005);
    // The border margin shrinks as the surface grows: area 0.1 gives 0.1, area 1 gives 0.01, and
    // it stays within 0.001 to 0.25. The floor on the area keeps the division away from zero.
    const double g = std::clamp(1e-4 / a * 100, 0.001, 0.25);
    const bool print = ps2ts("2LoopsData");
    int32_t ulw = 0, uhi = 0, vlw = 0, vhi = 0;
    for (int k = 0; k < 2; ++k) {
        // Eleven points on each loop, from t = 0 to t = 1.
        for (int i = 0; i <= 10; ++i) {
            const double t = 0.1 * i;
            double p[12] = {};
            int32_t st = 0;
            SgmEvalCurveD(curves[k], t, 0, p, &st);
            if (st > 0) {
                std::printf("CrvevlDbl Error=%d\n", st);
                flushPrint();
            }
            double u = -1, v = -1, res[12] = {};
            SRF_PROJECT_POINT_2(p, parent, &grid, &u, &v, res);
            if (print) {
                std::printf("TwoOuterLoops -- Loop=%d  Tim=%2d  T=%11.8f  U=%11.8f  V=%11.8f\n", k + 1, i, t, u, v);
            }
            // True within g of either border or beyond it: with g = 0.1, u = 0.05 is 0.45 from the
            // middle, more than 0.4, and counts as low. A point near a corner counts in both
            // directions.
            if (std::fabs(u - 0.5) > 0.5 - g) {
                ++(u < 0.5 ? ulw : uhi);
            }
            if (std::fabs(v - 0.5) > 0.5 - g) {
                ++(v < 0.5 ? vlw : vhi);
            }
        }
    }
    if (print) {
        std::printf("CU=%d CV=%d  ifail=%d  ulw=%d uhi=%d  vlw=%d vhi=%d  rf=%10.7f\n", parent[22], parent[23], 0,
                    ulw, uhi, vlw, vhi, 0.5 - g);
        flushPrint();
    }
    // Loops lying on u = 0 and u = 1 give 11 and 11; asking for 8 lets a few points of each miss
    // the margin. The counts are sums over both loops.
    if (!((ulw >= 8 && uhi >= 8) || (vlw >= 8 && vhi >= 8))) {
        return 7;
    }
    if (ps2ts()) {
        std::printf("Face has two outer loops and is parametrically rectangular.  sfId=%d\n", *sfId);
        flushPrint();
    }
    // The flag 1 is needed because the stored loop count is not 0 here.
    return loopLess(1, face, loops, spl, cpl, spc, segments, box) == 0 ? 0 : 8;
}

// A MemGet block of ints.
int32_t* ints(int64_t count)
{
    // At least one int is asked for, so a count of 0 is still a real request and null can stand
    // for failure.
    const int64_t bytes = 4 * std::max<int64_t>(count, 1);
    void* block = nullptr;
    if (bytes > INT32_MAX || MemGet(1, static_cast<int32_t>(bytes), &block) != 0) {
        return nullptr;
    }
    return static_cast<int32_t*>(block);
}

// Clears the caller's pointer too, so a table already released is not freed under its old address
// again.
void freeInts(int32_t*& p)
{
    void* block = p;
    MemGet(2, 0, &block);
    p = nullptr;
}

// The vertices of a curve moved into the unit square of the box.
void mapCurve(EdsPsTrimCurve* c, const double* b)
{
    const double w = b[1] - b[0];
    const double h = b[3] - b[2];
    for (int32_t i = 0; i < c->vertexCount; ++i) {
        double* p = c->vertices + static_cast<size_t>(c->dimension) * i;
        // Vertices of dimension 3 hold coordinates multiplied by their weight, so the box corner
        // is multiplied as well. In a box from 2 to 6, x = 4 with weight 0.5 is stored as 2 and
        // becomes (2 - 1) / 4 = 0.25, which is 0.5 times the weight.
        const double weight = c->dimension == 3 ? p[2] : 1.0;
        p[0] = (p[0] - b[0] * weight) / w;
        p[1] = (p[1] - b[2] * weight) / h;
    }
}

double dist2(const double* a, const double* b)
{
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
}

// Has no destructor on purpose of ownership: on success the arrays pass to the caller, and only a
// failure calls release.
struct Tables {
    int32_t* spl = nullptr;
    int32_t* cpl = nullptr;
    int32_t* spc = nullptr;
    void release()
    {
        freeInts(spl);
        freeInts(cpl);
        freeInts(spc);
    }
};

// The loops of the graph into the segment area (steps for a face that has
// loops).
int32_t graphLoops(const int32_t* face, EdsPsTrimmedSurface& g, int32_t* loops, Tables& t, float* segments,
                   double* box)
{
    const int32_t n = g.loopCount;
    *loops = n;
    if ((t.spl = ints(2 * int64_t{n})) == nullptr || (t.cpl = ints(2 * int64_t{n})) == nullptr) {
        return kFaceNoMemory;
    }
    const int32_t tag = faceTag(face);
    double ur[2], vr[2];
    SgmPkFaceUvBox2(tag, ur, vr);
    if (g.first == nullptr) {
        return 25;
    }
    if (n < 1) {
        return 26;
    }
    // The scratch list holds, loop after loop, the curve count followed by each curve's segment
    // count. push refuses a value once the list is full.
    const int64_t room = 1000 * int64_t{n} + 2500;
    int32_t* scratch = ints(room);
    int32_t* temp = nullptr;
    // Refers to the pointers themselves, so temp is freed as well although it is allocated much
    // later.
    struct Free {
        int32_t*& a;
        int32_t*& b;
        ~Free()
        {
            freeInts(a);
            freeInts(b);
        }
    } scratchRelease{scratch, temp};
    if (scratch == nullptr) {
        return kFaceNoMemory;
    }
    int64_t used = 0;
    auto push = [&](int32_t value) {
        if (used >= room) {
            return false;
        }
        scratch[used++] = value;
        return true;
    };

    double run[4] = {1e10, -1e10, 1e10, -1e10};
    int64_t pos = 0;
    int32_t most = 0;
    EdsPsTrimLoop* loop = g.first;
    for (int32_t k = 0; k < n; ++k, loop = loop->next) {
        if (loop == nullptr) {
            return 27;
        }
        t.spl[k] = 0;
        t.cpl[k] = loop->curveCount;
        if (t.cpl[k] < 1) {
            return 28;
        }
        most = std::max(most, t.cpl[k]);
        // The first loop is walked twice: pass 0 measures the box from the unmapped curves, pass 1
        // maps and records them. Pass 0 does not advance pos, so its segments are overwritten.
        // Later loops need pass 1 only.
        for (int32_t pass = k == 0 ? 0 : 1; pass <= 1; ++pass) {
            double start[2] = {};
            double end[2] = {};
            EdsPsTrimCurve* c = loop->first;
            for (int32_t l = 0; l < t.cpl[k]; ++l, c = c->next) {
                if (c == nullptr) {
                    return 29;
                }
                if (pass == 1) {
                    // mapCurve divides by these two widths, so a collapsed box must stop here.
                    if (run[1] - run[0] < 1e-10 || run[3] - run[2] < 1e-10) {
                        return 32;
                    }
                    // Changes the graph's vertices in place, so a curve may be mapped only once.
                    mapCurve(c, run);
                }
                // A curve gives fewer segments than it has vertices.
                if (pos + std::max(c->vertexCount, 1) > kFaceSegmentRecords) {
                    return kFaceNoRoom;
                }
                float* at = segments + kRecordWords * pos;
                int32_t made = 0;
                double cb[4];
                PSFace2TrimSfLp2dCoef(1, c->vertexCount, c->order, c->dimension, c->periodic, c->knotCount, c->knots,
                                      c->vertices, &made, at, cb);
                if (made < 1) {
                    return 30;
                }
                if (pass == 0) {
                    run[0] = std::min(run[0], cb[0]);
                    run[1] = std::max(run[1], cb[1]);
                    run[2] = std::min(run[2], cb[2]);
                    run[3] = std::max(run[3], cb[3]);
                    continue;
                }
                t.spl[k] += made;
                const float* last = at + kRecordWords * (made - 1);
                if (l == 0) {
                    // The loop's curve count goes in once, ahead of its first curve; the unpacking
                    // below reads in this same order.
                    if (!push(t.cpl[k]) || !push(made)) {
                        return kFaceNoRoom;
                    }
                    // Items 0 and 4 of a record are the start point; items 1 and 5 are the end
                    // point.
                    start[0] = at[0];
                    start[1] = at[4];
                } else {
                    if (!push(made)) {
                        return kFaceNoRoom;
                    }
                    const double from[2] = {at[0], at[4]};
                    // The distance is squared: a gap of more than 0.01 between consecutive curves,
                    // measured in the unit square, ends the conversion.
                    if (dist2(end, from) > 1e-4) {
                        return 31;
                    }
                }
                end[0] = last[1];
                end[1] = last[5];
                pos += made;
            }
            if (pass == 1) {
                // Closing the loop is allowed a wider gap, 0.05 in the unit square.
                if (dist2(start, end) > 0.0025) {
                    return 32;
                }
            }
        }
    }
    int32_t up = 1;
    int32_t vp = 1;
    if (SgmPsSurfAskParams(face, &up, &vp) != 0) {
        // When the query fails both directions are treated as periodic, leaving the decision to
        // the ranges tested in shift.
        up = vp = 1;
    }
    auto shift = [](int32_t periodic, double& lo, double& hi, const double* r) {
        // Moves a box that straddles 0 up one period when the face's range starts between 0 and
        // one period and reaches at least one period. With a face range of 0 to 6.2832, a box from
        // -0.5 to 1 becomes 5.7832 to 7.2832. The segments stay as they are, since their place
        // within the box does not change.
        if (periodic != 0 && lo * hi < 0 && r[0] * r[1] >= 0 && r[0] <= kTwoPi && r[1] >= kTwoPi) {
            lo += kTwoPi;
            hi += kTwoPi;
        }
    };
    shift(up, run[0], run[1], ur);
    shift(vp, run[2], run[3], vr);
    std::copy(run, run + 4, box);

    // One cell for each loop and curve, with every loop padded to the largest curve count.
    const int64_t cells = int64_t{n} * most;
    if ((t.spc = ints(cells)) == nullptr || (temp = ints(cells)) == nullptr) {
        return kFaceNoMemory;
    }
    int64_t i = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t curves = scratch[i++];
        for (int32_t l = 0; l < most; ++l) {
            // The scratch list is packed, so its index advances only for curves that exist;
            // padding cells become 0.
            temp[int64_t{k} * most + l] = l < curves ? scratch[i++] : 0;
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t l = 0; l < most; ++l) {
            // Stored by curve first and loop second. Two loops with the counts a b c and d are
            // laid out as a d b 0 c 0.
            t.spc[int64_t{l} * n + k] = temp[int64_t{k} * most + l];
        }
    }
    return 0;
}

// A face for which the kernel gives no loops.
int32_t withoutLoops(const int32_t* face, int32_t* loops, Tables& t, float* segments, double* box)
{
    const int32_t tag = faceTag(face);
    if (tag == 0) {
        return 24;
    }
    int32_t id = 0;
    const int32_t stored = storedLoops(tag, &id);
    // Sized for what loopLess writes: five entries of spc, and the first of spl and cpl.
    if ((t.spc = ints(5)) == nullptr || (t.spl = ints(2)) == nullptr || (t.cpl = ints(2)) == nullptr) {
        return kFaceNoMemory;
    }
    if (stored == 1 && enfaprSays(tag)) {
        return loopLess(1, face, loops, t.spl, t.cpl, t.spc, segments, box) == 0 ? 0 : 23;
    }
    // A failure here is not returned itself; the positive stored count then gives 22 below.
    if (stored == 2 && PSFace2TrimSfTwoOuterLoops(0, face, loops, t.spl, t.cpl, t.spc, segments, box) == 0) {
        return 0;
    }
    if (stored > 0) {
        return 22;
    }
    // Reached with a stored count of 0 or -1. loopLess accepts only 0, so an unknown count ends as
    // 23.
    return loopLess(0, face, loops, t.spl, t.cpl, t.spc, segments, box) == 0 ? 0 : 23;
}

} // namespace

// The count is set to 0 first because it is also the index of the next record written; after a
// failure it tells how many segments were made.
extern "C" int32_t PSFace2TrimSfLp2dCoef(int32_t mode, int32_t vertexCount, int32_t order, int32_t dimension,
                                         int32_t periodic, int32_t knotCount, const double* knots,
                                         const double* vertices, int32_t* segmentCount, void* out, double* box)
{
    *segmentCount = 0;
    return reported(
        lp2dCoef(mode, vertexCount, order, dimension, periodic, knotCount, knots, vertices, segmentCount, out, box),
        "PSFace2TrimSfLp2dCoef error=%d\n");
}

extern "C" int32_t PSFace2TrimSfLoopLessFace(int32_t oneLoop, const int32_t* face, int32_t* loops,
                                             int32_t* segmentsPerLoop, int32_t* curvesPerLoop,
                                             int32_t* segmentsPerCurve, float* segments, double* box)
{
    return reported(loopLess(oneLoop, face, loops, segmentsPerLoop, curvesPerLoop, segmentsPerCurve, segments, box),
                    "PSFace2TrimSfLoopLessFace Error = %d\n");
}

extern "C" int32_t PSFace2TrimSfTwoOuterLoops(int32_t twoLoops, const int32_t* face, int32_t* loops,
                                              int32_t* segmentsPerLoop, int32_t* curvesPerLoop,
                                              int32_t* segmentsPerCurve, float* segments, double* box)
{
    int32_t sfId = 0;
    const int32_t code =
        twoOuterLoops(twoLoops, face, loops, segmentsPerLoop, curvesPerLoop, segmentsPerCurve, segments, box, &sfId);
    // sfId is still 0 when the conversion failed before looking the face up.
    if (code != 0 && ps2ts()) {
        std::printf("PSFace2TrimSfTwoOuterLoops Error=%d  sfid=%d\n", code, sfId);
        flushPrint();
    }
    return code;
}

// On success the caller owns the three tables and frees them; on failure they are null and loops
// is 0. The segments area must hold kFaceSegmentRecords records of 12 floats.
extern "C" int32_t PSFace2TrimSfCore(int32_t, const int32_t* face, int32_t* loops, int32_t** segmentsPerLoop,
                                     int32_t** curvesPerLoop, int32_t** segmentsPerCurve, float* segments,
                                     double* box)
{
    *loops = 0;
    *segmentsPerLoop = *curvesPerLoop = *segmentsPerCurve = nullptr;
    if (face[0] != kMdcSurface) {
        return 21;
    }
    EdsPsTrimmedSurface graph;
    graph.blob = face;
    const int32_t built = Build(&graph);
    Tables t;
    int32_t code = 0;
    if (built == 0 && graph.loopCount > 0) {
        code = graphLoops(face, graph, loops, t, segments, box);
    } else if (built == 0 || built == kEdsPsNoLoops) {
        // The kernel gives the face no loops.
        code = withoutLoops(face, loops, t, segments, box);
    } else {
        // Any other failure of the build is reported as 26, the code also used for a graph without
        // loops.
        code = 26;
    }
    // Runs on success and failure alike, before the code is tested; the results no longer need the
    // graph, since the segments and tables are copies.
    Clear(&graph);
    if (code != 0) {
        t.release();
        *loops = 0;
        return code;
    }
    *segmentsPerLoop = t.spl;
    *curvesPerLoop = t.cpl;
    *segmentsPerCurve = t.spc;
    return 0;
}
