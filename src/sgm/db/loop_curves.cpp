/*
 * Stores the trim curves of a surface loop and records which stored curve serves each edge and in
 * which sense. Edges are taken in loop order, with each start vertex carried over from the
 * previous end, so neighbours share vertices. An edge may come back as a curve already in the
 * database. On a closed surface that match is looked at again for edges along the seam, where two
 * edges can nearly coincide: the close-point and close-curve searches supply the nearest stored
 * candidate, and a tighter tolerance decides between sharing it and writing a new curve.
 */
#include "sgm/db/loop_curves.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/point_xyz_index.h"
#include "db/util/persistent_segment.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

using namespace geomrec;

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kCurveOnSurface = 110;
constexpr double kSeamEps = 5e-6;

// A macro rather than a function, so that the file and line reported are those of the failing step
// and the return leaves the caller. It needs a pointer named status in scope and a void function.
#define LOOP_FAIL(st)                                                                                                \
    do {                                                                                                             \
        *status = (st);                                                                                              \
        SgmDbTrace(kSgmTraceStatusOut, __FILE__, __LINE__, *status);                                                 \
        SgmDbTrackStatus(*status, __FILE__, __LINE__);                                                               \
        return;                                                                                                      \
    } while (0)

// Writes a vertex at the curve's end t; reused is 1 when a stored point was taken.
int32_t writeVertex(const int32_t* curve, float t, float tolerance, int32_t company, int32_t* id, int32_t* reused)
{
    float xyz[3];
    // A curve that cannot be evaluated stops here, before any point is written.
    if (!SgmCurvePointFloat(curve, t, xyz)) {
        return kSgmCurveNotEvaluable;
    }
    int32_t label = 0, reuse = 0, status = 0;
    int32_t flags[4] = {};
    AsmDbWriteGrid(xyz, tolerance, 1, &label, &flags[0], &flags[1], &flags[2], &flags[3], company, &reuse, id,
                   &status);
    *reused = reuse == 2 ? 1 : 0;
    return status;
}

float deviationOf(const int32_t* a, const int32_t* b, float tolerance, int32_t* reversed)
{
    // Starts at -1, the value that callers read as "not compared"; a real deviation is 0 or more.
    float d = -1;
    int32_t flag = 0;
    CRV_CRV_DEVIATION(a, b, &tolerance, &d, &flag);
    if (reversed != nullptr) {
        *reversed = flag;
    }
    return d;
}

} // namespace

// Tells whether a curve on a surface runs along the seam: its parameter in the closed direction
// must stay at 0, or stay at 1, over all pieces. When both directions are closed, only u is
// tested.
int32_t SgmUIsoBoundaryEdge(const int32_t* curve, int32_t closedU, int32_t closedV)
{
    // The header words read below are 21 to 23, so at least 24 words are needed.
    if (curve == nullptr || curve[0] != kCurveOnSurface || curve[1] <= 23) {
        return 0;
    }
    const int32_t* data = curve + 21;
    if (data[0] != 2) {
        // Form 1 keeps no seam value it could be compared with.
        return 0;
    }
    const int32_t n = data[2];
    // The pieces start n + 4 words into the data and take 8 words each. For n = 2 they begin at
    // word 27 and end before word 43, so a blob of 42 words is refused.
    if (n < 1 || 21 + n + 4 + 8 * n > curve[1]) {
        return 0;
    }
    const int32_t* pieces = data + n + 4;
    // Offset within a piece of the two end values to test: words 0 and 1 for u, 4 and 5 for v.
    const int32_t at = closedU != 0 ? 0 : closedV != 0 ? 4 : -1;
    if (at < 0) {
        return 0;
    }
    // The first piece picks the side: 0.999998 is within 5e-6 of 1 and selects 1, while 0.5 is on
    // neither side and ends the test.
    const double first = BlobReal(pieces, at);
    double seam = -1;
    if (std::fabs(first) <= kSeamEps) {
        seam = 0;
    } else if (std::fabs(first - 1) <= kSeamEps) {
        seam = 1;
    } else {
        return 0;
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t* p = pieces + 8 * k;
        // Both ends of a piece must lie on the chosen side, so a piece crossing from 0 to 1 is
        // refused.
        if (std::fabs(BlobReal(p, at) - seam) > kSeamEps || std::fabs(BlobReal(p, at + 1) - seam) > kSeamEps) {
            return 0;
        }
    }
    return 1;
}

// On entry *count is the capacity of the arrays. On return it is the number written, or with
// countOnly the full number of hits, in which case the arrays may be null. Hits beyond the
// capacity are dropped without notice.
int32_t SgmUGetClosePoints(const float point[3], float tolerance, int32_t countOnly, int32_t sorted, int32_t* count,
                           int32_t* ids, float* distances)
{
    const int32_t capacity = *count;
    *count = 0;
    struct Hit {
        int32_t id;
        float d2;
    };
    std::vector<Hit> hits;
    const double s = double{point[0]} + point[1] + point[2];
    // Stored points are searched by x + y + z. If no coordinate differs by more than the
    // tolerance, the sum differs by at most three times that, so no hit is lost. For (1, 2, 3) and
    // 0.01 the sums run from 5.97 to 6.03; the distance test below then decides.
    const double window = 3.0 * tolerance;
    const double tol2 = double{tolerance} * tolerance;
    void* candidate = nullptr;
    int32_t st = mDbFindFirstPointXyz(s - window, &candidate);
    for (; st == 0; st = mDbFindNextPointXyz(&candidate)) {
        float q[3];
        if ((st = sgmReadStoredPoint(candidate, q)) != 0) {
            return st;
        }
        if (double{q[0]} + q[1] + q[2] > s + window) {
            continue;
        }
        const double dx = q[0] - point[0], dy = q[1] - point[1], dz = q[2] - point[2];
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 <= tol2) {
            hits.push_back({word(candidate, kId), static_cast<float>(d2)});
        }
    }
    // The loop ends only on a non-zero status; "not found" is its normal end, anything else a real
    // error.
    if (st != 0 && st != geom::kPoint.notFound) {
        return st;
    }
    *count = static_cast<int32_t>(hits.size());
    if (countOnly != 0) {
        return 0;
    }
    if (sorted != 0) {
        std::qsort(hits.data(), hits.size(), sizeof(Hit), [](const void* a, const void* b) {
            const float d = static_cast<const Hit*>(a)->d2 - static_cast<const Hit*>(b)->d2;
            return d < 0 ? -1 : d > 0 ? 1 : 0;
        });
    }
    const int32_t n = std::min(*count, capacity);
    for (int32_t i = 0; i < n; ++i) {
        ids[i] = hits[static_cast<size_t>(i)].id;
        // The meaning depends on sorted: distances when set, squared distances when not. A point
        // 0.02 away gives 0.02 or 0.0004.
        distances[i] = sorted != 0 ? std::sqrt(hits[static_cast<size_t>(i)].d2) : hits[static_cast<size_t>(i)].d2;
    }
    *count = n;
    return 0;
}

// Gathers the curves that use a point near either end vertex, then keeps those whose deviation
// from the given curve is below the tolerance, nearest first. *count works as in
// SgmUGetClosePoints.
int32_t SgmUGetCloseCurves(const int32_t* curve, const int32_t vertexIds[2], float tolerance, int32_t countOnly,
                           int32_t* count, int32_t* ids, float* deviations)
{
    const int32_t capacity = *count;
    *count = 0;
    std::vector<int32_t> candidates;
    for (int32_t k = 0; k < 2; ++k) {
        float xyz[3];
        int32_t st = 0;
        SgmDbGetPoint(vertexIds[k], xyz, &st);
        if (st != 0) {
            return st;
        }
        int32_t n = 0;
        // The first call only counts; the second uses that count as its capacity. The order is of
        // no interest here, so sorting is off.
        if ((st = SgmUGetClosePoints(xyz, tolerance, 1, 0, &n, nullptr, nullptr)) != 0) {
            return st;
        }
        std::vector<int32_t> points(static_cast<size_t>(n));
        std::vector<float> distances(static_cast<size_t>(n));
        if ((st = SgmUGetClosePoints(xyz, tolerance, 0, 0, &n, points.data(), distances.data())) != 0) {
            return st;
        }
        for (int32_t i = 0; i < n; ++i) {
            int32_t uses = 0;
            if ((st = DbCountCurvesForPoint(points[static_cast<size_t>(i)], &uses)) != 0) {
                return st;
            }
            if (uses <= 0) {
                continue;
            }
            std::vector<int32_t> list(static_cast<size_t>(uses));
            if ((st = DbGetCurvesForPoint(points[static_cast<size_t>(i)], uses, list.data())) != 0) {
                return st;
            }
            candidates.insert(candidates.end(), list.begin(), list.end());
        }
    }
    // A curve is gathered again for every nearby point that uses it, for instance at both of its
    // ends. Sorting and removing repeats means it is compared once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    struct Close {
        int32_t id;
        float deviation;
    };
    std::vector<Close> kept;
    for (const int32_t id : candidates) {
        const int32_t* stored = nullptr;
        if (const int32_t st = SgmUGetCurveBlobById(id, &stored); st != 0) {
            return st;
        }
        const float there = deviationOf(curve, stored, tolerance, nullptr);
        const float back = deviationOf(stored, curve, tolerance, nullptr);
        // -1: nothing was compared, so the candidate is not close.
        if (there < 0 || back < 0) {
            continue;
        }
        // The larger of the two directions counts: 0.001 one way and 0.2 the other gives 0.2,
        // which fails a tolerance of 0.01. The test is strict, so a deviation equal to the
        // tolerance is out.
        const float d = std::max(there, back);
        if (d < tolerance) {
            kept.push_back({id, d});
        }
    }
    *count = static_cast<int32_t>(kept.size());
    if (countOnly != 0) {
        return 0;
    }
    // Stable, so curves with equal deviation stay in id order and a caller with capacity 1 gets a
    // repeatable answer.
    std::stable_sort(kept.begin(), kept.end(), [](const Close& a, const Close& b) { return a.deviation < b.deviation; });
    const int32_t n = std::min(*count, capacity);
    for (int32_t i = 0; i < n; ++i) {
        ids[i] = kept[static_cast<size_t>(i)].id;
        deviations[i] = kept[static_cast<size_t>(i)].deviation;
    }
    *count = n;
    return 0;
}

// Appends to the caller's arrays from *edgeIndex on: three ints per edge in edgeRecords and one in
// found, with room for the whole loop. *edgeIndex, *foundCount and *degenerateCount are added to,
// not reset, so they must be set before the first loop. After a failure, the edges already
// finished stay recorded and counted.
void SgmDbCreateLoopCurves(const int32_t* surface, int32_t duplicateCheck, SgmTrimLoop* loop, int32_t loopNumber,
                           float tolerance, int32_t* edgeRecords, int32_t* found, int32_t* edgeIndex,
                           int32_t* foundCount, int32_t* degenerateCount, int32_t* status)
{
    *status = 0;
    if (surface == nullptr || loop == nullptr) {
        LOOP_FAIL(kSgmBadArgument);
    }
    const int32_t company = surface[2];
    bool seamTest = false;
    int32_t closedU = 0, closedV = 0;
    if (surface[0] == kTrimmedSurface) {
        const int32_t tail = surface[5] - 1;
        // The parent surface lies inside the same blob at a 1-based offset from the type data:
        // with tail = 20 and an offset word of 9 it starts at word 28. Its words 22 and 23 tell
        // whether it is closed in u and v.
        const int32_t* parent = surface + tail + surface[tail + 1] - 1;
        closedU = parent[22];
        closedV = parent[23];
        const double uExtent = BlobReal(surface, tail + 3) - BlobReal(surface, tail + 2);
        const double vExtent = BlobReal(surface, tail + 5) - BlobReal(surface, tail + 4);
        // Seam edges matter only when the trim range covers the whole closed direction. A range
        // from 0 to 1 qualifies, one from 0 to 0.75 does not.
        seamTest = (closedU != 0 && uExtent > 0.999995) || (closedV != 0 && vExtent > 0.999995);
    }
    // The tighter tolerance for seam decisions grows with the logarithm of the given one and is at
    // least 1e-5. A tolerance of 0.0005 gives ln 1 = 0 and so the floor; 0.01 gives 5e-5 * ln 20,
    // about 1.5e-4.
    const double tc = std::max(5e-5 * std::log(std::max(tolerance / 0.0005, 1.0)), 1e-5);
    const float tcf = static_cast<float>(tc);

    // The linked list is put into an array because the seam test needs both the previous and the
    // next edge.
    std::vector<SgmTrimEdge*> edges;
    for (SgmTrimEdge* e = loop->firstEdge; e != nullptr; e = e->next) {
        edges.push_back(e);
    }
    const int32_t n = static_cast<int32_t>(edges.size());
    // Marks where this loop's records begin, so the duplicate check does not look at earlier
    // loops.
    const int32_t start = *edgeIndex;
    int32_t firstStart = 0, previousEnd = 0;
    for (int32_t k = 0; k < n; ++k) {
        int32_t* curve = edges[static_cast<size_t>(k)]->curve;
        SgmDbApplyWriteTransform(2, curve);
        if (surface[0] == kCompositeTrimSurface) {
            curve[3] = 0;
        }
        int32_t vertices[2] = {};
        int32_t reused = 0, r = 0;
        // A vertex carried over counts as reused. With four edges, edge 0 writes both its ends,
        // edges 1 and 2 write one each, and edge 3 none: four vertex writes in all.
        if (k > 0) {
            vertices[0] = previousEnd;
            ++reused;
        } else {
            if (const int32_t st = writeVertex(curve, 0, tolerance, company, &vertices[0], &r); st != 0) {
                LOOP_FAIL(st);
            }
            reused += r;
            firstStart = vertices[0];
        }
        // The last edge closes on the first vertex by id, not by a new point lookup. A loop of one
        // edge is left out, and its end is evaluated like any other.
        if (k == n - 1 && n >= 2) {
            vertices[1] = firstStart;
            ++reused;
        } else {
            if (const int32_t st = writeVertex(curve, 1, tolerance, company, &vertices[1], &r); st != 0) {
                LOOP_FAIL(st);
            }
            reused += r;
        }
        previousEnd = vertices[1];

        int32_t* record = edgeRecords + 3 * static_cast<ptrdiff_t>(*edgeIndex);
        int32_t degenerate = 0, curveId = 0, sense = 0, isFound = 0;
        float length = 0;
        SgmDbCreateBoundaryCurve(curve, tolerance, vertices, reused, &degenerate, &curveId, &sense, &isFound, &length,
                                 status);
        if (*status != 0) {
            LOOP_FAIL(*status);
        }
        // When an earlier edge of this loop already has the curve that was found, the edge goes
        // through SgmDbCreateSurfaceCurve, and its results replace the first ones.
        if (duplicateCheck != 0 && isFound != 0) {
            bool shared = false;
            for (int32_t i = start; i < *edgeIndex; ++i) {
                shared = shared || edgeRecords[3 * i] == curveId;
            }
            if (shared) {
                SgmDbCreateSurfaceCurve(curve, tolerance, 1, vertices, reused, &degenerate, &curveId, &sense,
                                        &isFound, &length, status);
                if (*status != 0) {
                    LOOP_FAIL(*status);
                }
            }
        }
        // Only an edge that was matched to a stored curve is questioned; a newly written one needs
        // no second look.
        if (seamTest && isFound != 0 && SgmUIsoBoundaryEdge(curve, closedU, closedV) != 0) {
            // Capacity 1 asks for the nearest curve alone.
            int32_t closeCount = 1, closeId = 0;
            float closeDeviation = 0;
            if (const int32_t st =
                    SgmUGetCloseCurves(curve, vertices, tolerance, 0, &closeCount, &closeId, &closeDeviation);
                st != 0) {
                LOOP_FAIL(st);
            }
            // The first edge counts as doubled without a comparison. Later edges must lie within
            // tc of the edge before or after them, with the last edge wrapping round to the first.
            bool doubles = k == 0;
            auto within = [&](const int32_t* other) {
                float d = -1;
                int32_t flag = 0;
                CRV_CRV_DEVIATION_B(curve, other, &tolerance, &tcf, &d, &flag);
                // The lower bound keeps out -1, which means no comparison was made.
                return d >= 0 && d <= tc;
            };
            if (!doubles) {
                doubles = within(edges[static_cast<size_t>(k - 1)]->curve) ||
                          within(edges[static_cast<size_t>((k + 1) % n)]->curve);
            }
            // With tolerance 0.01, tc is about 0.00015. A nearest curve at 0.004 was close enough
            // to be matched but lies too far off to be the same side of the seam.
            if (closeCount > 0 && closeDeviation > tc && doubles) {
                // The other side of the seam: a curve of its own.
                int32_t ignored = 0;
                // Both ends are written again with the tight tolerance, because the vertices taken
                // with the wide one may belong to the other side.
                if (const int32_t st = writeVertex(curve, 0, tcf, company, &vertices[0], &ignored); st != 0) {
                    LOOP_FAIL(st);
                }
                if (const int32_t st = writeVertex(curve, 1, tcf, company, &vertices[1], &ignored); st != 0) {
                    LOOP_FAIL(st);
                }
                SgmDbCreateBoundaryCurve(curve, tolerance, vertices, 0, &degenerate, &curveId, &sense, &isFound,
                                         &length, status);
                if (*status != 0) {
                    LOOP_FAIL(*status);
                }
                // The neighbours must follow the new vertices: the next edge starts at this end,
                // and the last edge closes on the first edge's new start.
                previousEnd = vertices[1];
                if (k == 0) {
                    firstStart = vertices[0];
                }
            } else if (closeCount > 0 && closeId != curveId) {
                const int32_t* stored = nullptr;
                if (const int32_t st = SgmUGetCurveBlobById(closeId, &stored); st != 0) {
                    LOOP_FAIL(st);
                }
                // A nearer stored curve replaces the one first matched. Its degenerate mark and
                // sense are worked out again, since the earlier values belonged to the other
                // curve.
                curveId = closeId;
                degenerate = tolerance > BlobReal(stored, 20) ? 1 : 0;
                int32_t reversed = 0;
                deviationOf(curve, stored, tolerance, &reversed);
                sense = reversed;
            }
        }
        // Written last, once any replacement above has settled the curve and its sense. The index
        // moves on only now, so a failing edge leaves no counted record.
        record[0] = curveId;
        record[1] = loopNumber;
        record[2] = sense;
        found[*edgeIndex] = isFound;
        *foundCount += isFound != 0 ? 1 : 0;
        *degenerateCount += degenerate != 0 ? 1 : 0;
        ++*edgeIndex;
    }
}
