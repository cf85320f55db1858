// Point location: candidates nearest first from the bins, then all boxes,
// then all elements by centre distance, each inverted on its element form
// until one contains the point within the tolerances.
#include "fields/femeval/point_location.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/node_queries.h"
#include "db/geometry/coord/coordinate_frames.h"
#include "femeval/element_maps.h"
#include "femeval/int_search.h"
#include "femeval/vector_frames.h"
#include "fields/femeval/element_bins.h"
#include "fields/femeval/param_inversion.h"
#include "utilities/app/interrupt_poll.h"
#include "sgm/eval/coord_frames.h"
#include "utilities/output/message_display.h"
#include "utilities/util/array_sort.h"

namespace {

// Cutoff for candDist: an entry above it does not count as a candidate. The search hands it to the
// bin and box scans and applies it again when it trims the ranking by centre.
constexpr float kRange = 1.0f;
constexpr int32_t kPollEvery = 200;

// Releases the bins on every way out of the search.
struct BinsGuard {
    ~BinsGuard() { FLD_BINS_RELEASE(); }
};

// Result of inverting one candidate. fail starts at 1, so a result counts only once a solver
// clears it. A point element keeps dim 0, for which FLD_INSIDE_PARAM answers 1, so such an element
// is judged by distance alone.
struct Inversion {
    int32_t dim = 0;
    float params[3] = {0, 0, 0};
    float dist = 0;
    float nearest[3] = {0, 0, 0};
    int32_t fail = 1;
};

// Chooses the solver by shape and, for shape 3, by the points per direction p from FLD_ELEM_FORM:
// p 2 is solved directly, any other p shares the patch solver with shape 4. Shapes above 4 use the
// hyperpatch solver. The element number e is 1-based.
Inversion invert(int32_t e, const int32_t* shape, const int32_t* rows, int32_t nmax, const float* nodeCoords,
                 const float* point, const float* form, int32_t p, int32_t clamp, const float* tau, const float* t,
                 const int32_t* tries)
{
    Inversion r;
    const int32_t s = shape[e - 1];
    const int32_t* own = rows + (e - 1) * nmax;
    // No start is offered to the solvers; the zeros in start only fill the argument.
    const int32_t hasStart = 0;
    const float start[3] = {0, 0, 0};
    if (s <= 1) {
        const float* node = nodeCoords + 3 * (own[0] - 1);
        double sum = 0;
        for (int32_t a = 0; a < 3; ++a) sum += double(point[a] - node[a]) * (point[a] - node[a]);
        r.dist = static_cast<float>(std::sqrt(sum));
        std::copy(node, node + 3, r.nearest);
        r.fail = 0;
    } else if (s == 2) {
        r.dim = 1;
        FLD_INVERT_CURVE(&clamp, point, form, &hasStart, start, tau, t, tries, r.params, &r.dist, r.nearest, &r.fail);
    } else if (s == 3 && p == 2) {
        r.dim = 2;
        FLD_INVERT_TRIANGLE(&clamp, point, own, nodeCoords, form, t, r.params, &r.dist, r.nearest, &r.fail);
    } else if (s <= 4) {
        r.dim = 2;
        FLD_INVERT_PATCH(&clamp, point, form, &p, &hasStart, start, tau, t, tries, r.params, &r.dist, r.nearest,
                         &r.fail);
    } else {
        r.dim = 3;
        FLD_INVERT_HYPERPATCH(&clamp, point, form, &p, &hasStart, start, tau, t, tries, r.params, &r.dist,
                              r.nearest, &r.fail);
    }
    return r;
}

// dist is separate from r.dist because a containing element is recorded with distance 0, while the
// nearest miss keeps its measured distance. For j = 2 this writes params[8] to params[11] and
// nearest[6] to nearest[8].
void store(int32_t j, const Inversion& r, float dist, int32_t e, float* params, float* nearest, int32_t* elemIndex)
{
    std::copy(r.params, r.params + 3, params + 4 * j);
    params[4 * j + 3] = dist;
    std::copy(r.nearest, r.nearest + 3, nearest + 3 * j);
    elemIndex[j] = e;
}

void report(int32_t code, int32_t severity, int32_t count)
{
    if (count <= 0) return;
    const char blanks[] = "          ";
    msgtoformfc(code, severity, 30000000, &count, nullptr, blanks, 10);
}

// The coordinate every node and point takes along axis nvar.
float collapsedValue(int32_t frameType, int32_t nvar, const float* nodeCoords, int32_t count)
{
    if (frameType != 2 && frameType != 3) return 0.0f;
    // In these frames the first coordinate is a radius, and 0 would pull every node and point
    // together, so the largest node value is used. The points being located do not influence it.
    if (nvar == 1) {
        float largest = count > 0 ? nodeCoords[0] : 0.0f;
        for (int32_t k = 1; k < count; ++k) largest = std::max(largest, nodeCoords[3 * k]);
        return largest;
    }
    // Angles are still in radians here, so this is 90 degrees for the second coordinate of a type
    // 3 frame. The remaining cases collapse onto 0.
    return frameType == 3 && nvar == 2 ? 1.5707964f : 0.0f;
}

} // namespace

extern "C" {

int32_t FLD_ELEM_NODE_LIST(const int32_t* nelem, const int32_t* nmax, const int32_t* nodeIds,
                           const int32_t* nodeCount, int32_t* countOut, int32_t* listOut)
{
    // listOut first receives the ids with repeats, so it needs room for nelem * nmax entries, not
    // just for the distinct ones.
    int32_t k = 0;
    for (int32_t e = 0; e < *nelem; ++e)
        for (int32_t i = 0; i < std::min(nodeCount[e], *nmax); ++i) listOut[k++] = nodeIds[e * *nmax + i];
    // k is both the length going in and the distinct count coming out. Ids 5, 3, 3, 0 become 0, 3,
    // 5 with k = 3; the ascending order is what the binary search in FLD_ELEM_NODE_ROWS relies on.
    INT_LIST_SORT_UNIQUE(listOut, &k, &k);
    *countOut = k;
    return 0;
}

int32_t FLD_ELEM_NODE_ROWS(const int32_t* nodeIds, const int32_t* nelem, const int32_t* nmax, int32_t* list,
                           const int32_t* count, const int32_t* nodeCount, int32_t* rowsOut)
{
    const int32_t stride = 1;
    for (int32_t e = 0; e < *nelem; ++e)
        for (int32_t i = 0; i < *nmax; ++i) {
            const int32_t at = e * *nmax + i;
            // An absent node keeps row 0, so that its grid point is synthesized.
            rowsOut[at] = i < nodeCount[e] && nodeIds[at] != 0 ? APP_BSEARCH_INT(&nodeIds[at], list, &stride, count) : 0;
        }
    // Must follow the row lookup and must not shorten the list, or the rows would no longer match
    // it. With 0, 3, 5 the ids 3 and 5 have rows 2 and 3; the list then becomes 3, 3, 5 and those
    // rows still hold.
    if (*count >= 2 && list[0] == 0) list[0] = list[1];
    return 0;
}

int32_t FLD_POINTS_FROM_FRAME(const int32_t* cid, const int32_t* n, float* points)
{
    int32_t label = 0, type = 1;
    float origin[3], m[9];
    // The frame is read before any point is touched, so a failed read leaves the points as they
    // were.
    if (const int32_t st = DB_GET_COORD(cid, &label, &type, origin, m); st != 0) return st;
    constexpr float kRadian = 0.017453292f;
    for (int32_t k = 0; k < *n; ++k) {
        // Turns radians into degrees ahead of the conversion to global: 1.5707964 / 0.017453292 is
        // 90. Type 2 has one angle, type 3 has two.
        if (type == 2 || type == 3) points[3 * k + 1] /= kRadian;
        if (type == 3) points[3 * k + 2] /= kRadian;
    }
    COORD_LOCAL_TO_GLOBAL_PTS(points, origin, m, &type, n);
    return 0;
}

// Fills 7 reals per element: low and high for each axis in turn, then a size. Corners (0, 0, 0)
// and (3, 4, 0) give 0, 3, 0, 4, 0, 0, size 5 and centre (1.5, 2, 0).
void FLD_ELEM_BOXES(const int32_t* nelem, const int32_t* nodeCount, const int32_t* rows, const float* nodeCoords,
                    float* boxesOut, float* centresOut, const int32_t* nmax, const float* t)
{
    for (int32_t e = 0; e < *nelem; ++e) {
        float* box = boxesOut + 7 * e;
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        bool any = false;
        for (int32_t i = 0; i < std::min(nodeCount[e], *nmax); ++i) {
            const int32_t row = rows[e * *nmax + i];
            if (row <= 0) continue;
            any = true;
            for (int32_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], nodeCoords[3 * (row - 1) + a]);
                hi[a] = std::max(hi[a], nodeCoords[3 * (row - 1) + a]);
            }
        }
        // Without a usable node the 1e30 limits would remain, so the box shrinks to the origin
        // instead.
        if (!any) std::fill(lo, lo + 3, 0.0f), std::fill(hi, hi + 3, 0.0f);
        double diagonal = 0;
        for (int32_t a = 0; a < 3; ++a) {
            box[2 * a] = lo[a];
            box[2 * a + 1] = hi[a];
            centresOut[3 * e + a] = 0.5f * (lo[a] + hi[a]);
            diagonal += double(hi[a] - lo[a]) * (hi[a] - lo[a]);
        }
        // The floor of twice t keeps a single-node element, whose diagonal is 0, from having size
        // 0 when t is positive.
        box[6] = std::max(static_cast<float>(std::sqrt(diagonal)), 2.0f * *t);
    }
}

int32_t FLD_ELEM_FORM(const int32_t* nodeCount, const int32_t* shape, const int32_t* rows, const float* nodeCoords,
                      float* formOut, int32_t* pOut)
{
    // dim only satisfies the call; invert sets its own dimension from the shape.
    int32_t topology = 0, dim = 0;
    if (const int32_t st = DbElemTopoFromShape(*shape, *nodeCount, &topology); st != 0) return st;
    return LbcBuildMap(topology, *nodeCount, rows, nodeCoords, formOut, &dim, pOut);
}

// Prepares the geometry once, then handles each point in up to three attempts with a wider choice
// of candidates each time. Every candidate's form is built and inverted, and the first element
// that contains the point ends the search; otherwise the nearest miss of the last attempt stands.
// On return points holds global coordinates if cid is positive. An early error return leaves later
// points without results.
int32_t FLD_POINT_ELEM_SEARCH(const int32_t* nelem, const int32_t* n, const int32_t* nmax, const int32_t* nodeCount,
                              const int32_t* shape, const int32_t* nodeIds, float* points, float* params,
                              int32_t* distinctNodes, int32_t* rows, int32_t* candIndex, float* nodeCoords,
                              float* candDist, float* centres, float* boxes, const float* tau, const float* t,
                              const int32_t* tries, int32_t* nodeFrames, float* nearest, const int32_t* extrap,
                              int32_t* elemIndex, int32_t* outsideFlag, const int32_t* cid, const int32_t* nvar)
{
    BinsGuard guard;
    int32_t count = 0;
    if (FLD_ELEM_NODE_LIST(nelem, nmax, nodeIds, nodeCount, &count, distinctNodes) != 0) return kFldNodeListFailed;
    if (FLD_ELEM_NODE_ROWS(nodeIds, nelem, nmax, distinctNodes, &count, nodeCount, rows) != 0)
        return kFldNodeRowsFailed;
    if (const int32_t st = DbGetNodesData(count, distinctNodes, nodeFrames, nodeFrames + count, nodeCoords); st != 0)
        return st;
    int32_t frameType = 0;
    // The nodes go into frame cid, where the points already are, because the collapse below acts
    // on a coordinate of that frame. Both are then taken to global, the system in which boxes and
    // inversions work.
    if (*cid > 0)
        if (const int32_t st = FIELD_POINTS_TO_FRAME(cid, &frameType, &count, nodeCoords); st != 0) return st;
    if (*nvar >= 1 && *nvar <= 3) {
        const float c = collapsedValue(*cid > 0 ? frameType : 0, *nvar, nodeCoords, count);
        for (int32_t k = 0; k < count; ++k) nodeCoords[3 * k + *nvar - 1] = c;
        for (int32_t j = 0; j < *n; ++j) points[3 * j + *nvar - 1] = c;
    }
    if (*cid > 0) {
        if (const int32_t st = FLD_POINTS_FROM_FRAME(cid, &count, nodeCoords); st != 0) return st;
        if (const int32_t st = FLD_POINTS_FROM_FRAME(cid, n, points); st != 0) return st;
    }
    FLD_ELEM_BOXES(nelem, nodeCount, rows, nodeCoords, boxes, centres, nmax, t);

    const int32_t clamp = *extrap == 1 ? 1 : 0;
    // The sign of tau is dropped for the containment test only; the solvers receive tau as given.
    const float r = kRange, tolerance = std::fabs(*tau);
    int32_t notLocated = 0, withoutCandidates = 0;
    float form[kLbcMapWords];
    for (int32_t j = 0; j < *n; ++j) {
        // Polls at points 200, 400 and so on. Results already stored for earlier points stay in
        // the output arrays.
        if (j > 0 && j % kPollEvery == 0 && APP_CHECK_CONTINUE() == 0) return kFldLocateStopped;
        const float* point = points + 3 * j;
        bool located = false;
        bool inverted = false;
        for (int32_t attempt = 1; attempt <= 3 && !located; ++attempt) {
            if (attempt == 1) {
                // The bins are built for the first point and reused for the others, so centres and
                // boxes must not change inside this loop.
                const int32_t rebuild = j == 0 ? 1 : 0;
                if (const int32_t st = FLD_BIN_SCAN(&rebuild, nelem, &r, &point[0], &point[1], &point[2], centres,
                                                    boxes, candDist, candIndex);
                    st != 0)
                    return st;
            } else if (attempt == 2) {
                const int32_t rebuild = 0;
                if (const int32_t st = FLD_BOX_SCAN(&rebuild, nelem, &r, &point[0], &point[1], &point[2], centres,
                                                    boxes, candDist, candIndex);
                    st != 0)
                    return st;
            } else {
                FLD_RANK_BY_CENTRE(&point[0], &point[1], &point[2], centres, nelem, candDist, candIndex, boxes);
            }
            if (attempt < 3 && (*nelem < 1 || candDist[0] > r)) continue;
            outsideFlag[j] = 1;
            params[4 * j + 3] = -1.0f;
            // Candidates are ordered nearest first, so trimming from the end is enough: distances
            // 0.2, 0.7, 1.4 leave two entries.
            int32_t entries = *nelem;
            while (entries > 0 && candDist[entries - 1] > r) --entries;
            // Reached only in the third attempt, since the earlier ones are skipped when their
            // first entry is out of range. With clamping the closest element is used anyway,
            // though the point still counts as lacking candidates.
            if (entries == 0) {
                ++withoutCandidates;
                if (clamp == 1 && *nelem > 0) {
                    entries = 1;
                } else {
                    elemIndex[j] = 0;
                    break;
                }
            }
            // Each attempt starts its own comparison, so its first successful inversion replaces a
            // miss stored by an earlier attempt.
            inverted = false;
            float best = 0.0f;
            for (int32_t k = 0; k < entries; ++k) {
                const int32_t e = candIndex[k];
                int32_t p = 0;
                const int32_t* own = rows + (e - 1) * *nmax;
                if (FLD_ELEM_FORM(&nodeCount[e - 1], &shape[e - 1], own, nodeCoords, form, &p) != 0)
                    return kFldElemFormFailed;
                const Inversion inv = invert(e, shape, rows, *nmax, nodeCoords, point, form, p, clamp, tau, t, tries);
                if (inv.fail != 0) continue;
                // Both tests are needed: the point must lie within t of the form, and its
                // parameters must lie within the tolerance of the 0 to 1 range.
                if (inv.dist < *t &&
                    FLD_INSIDE_PARAM(&inv.dim, &tolerance, &inv.params[0], &inv.params[1], &inv.params[2]) == 1) {
                    outsideFlag[j] = 0;
                    store(j, inv, 0.0f, e, params, nearest, elemIndex);
                    located = true;
                    break;
                }
                // The strict comparison keeps the earlier candidate on a tie: distances 0.5, 0.3,
                // 0.3 store the second.
                if (!inverted || inv.dist < best) {
                    best = inv.dist;
                    store(j, inv, inv.dist, e, params, nearest, elemIndex);
                }
                inverted = true;
            }
            // Applies only when every inversion of the last attempt failed; a plain miss keeps its
            // nearest element and outsideFlag 1.
            if (attempt == 3 && !located && !inverted) {
                elemIndex[j] = -1;
                ++notLocated;
            }
        }
    }
    if (*extrap == 1 || *extrap == 2) {
        int32_t far = 0;
        // Points without a result carry distance -1 and contained ones 0, so with a non-negative t
        // only misses are counted.
        for (int32_t j = 0; j < *n; ++j) far += params[4 * j + 3] > *t;
        report(kFldFarPoints, 3, far);
    }
    report(kFldPointsNotLocated, 2, notLocated);
    report(kFldPointsWithoutCandidates, 1, withoutCandidates);
    return 0;
}

} // extern "C"
