/*
 * Stores a curve between two vertices unless a stored one already coincides with it, and finds a
 * stored surface bounded by the same curves. Creation fills an unlabelled record, measures the
 * curve's length and only then searches, because the search reads that length from the blob. A
 * match discards the new record and returns the stored id; otherwise the record is constructed and
 * tied to its vertices. Both searches first narrow the candidates through stored lists and compare
 * geometry last.
 */
#include "sgm/db/boundary_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "sgm/db/cubic_measures.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/utilities/blob_words.h"

namespace {

using namespace geomrec;

constexpr int32_t kCurveClass = 1;
constexpr int32_t kUnlabelled = -1;
constexpr float kFloatMin = 1.1754944e-38f;
constexpr float kFloatMax = 3.4028235e38f;

// Converting a double beyond float range is undefined, so such values become the largest float of
// their sign. Magnitudes below the smallest normal float become 0.
float clampToFloat(double x)
{
    if (std::fabs(x) < kFloatMin) {
        return 0;
    }
    if (std::fabs(x) > kFloatMax) {
        return x > 0 ? kFloatMax : -kFloatMax;
    }
    return static_cast<float>(x);
}

// The first two end vertices of a stored curve (one listed twice when only
// one is recorded).
std::vector<int32_t> endPair(const void* record)
{
    std::vector<int32_t> v;
    listWords(record, kCurvePointCount, kCurvePoints, 4, v);
    if (v.size() == 1) {
        v.push_back(v[0]);
    }
    v.resize(2, 0);
    return v;
}

const int32_t* recordBlob(const void* record, int32_t offset)
{
    void* b = nullptr;
    if (dbAddressForRead(pointerAt(record, offset), &b) != 0) {
        return nullptr;
    }
    return static_cast<const int32_t*>(b);
}

// The record under construction, held by persistent pointer. blob() looks both addresses up afresh
// and gives null when either fails. There is no destructor, so release() has to be called by hand,
// and only before the record is constructed.
struct NewCurve {
    DbPersistentPtr p{};
    int32_t release() { return dbClassOps(kCurveClass)->deallocate(kCurveClass, &p); }
    int32_t* blob()
    {
        void* a = nullptr;
        void* b = nullptr;
        if (dbAddressForWrite(p, &a) != 0 || dbAddressForWrite(pointerAt(a, kCurveBlob), &b) != 0) {
            return nullptr;
        }
        return static_cast<int32_t*>(b);
    }
};

} // namespace

// Read sense and length only when status is 0, as early exits leave them unwritten. The caller's
// blob is changed too: word 20 receives the measured length.
void SgmDbCreateSurfaceCurve(int32_t* blob, double tolerance, int32_t skipSearch, const int32_t vertices[2],
                             int32_t reused, int32_t* degenerate, int32_t* curveId, int32_t* sense, int32_t* found,
                             float* length, int32_t* status)
{
    *status = 0;
    *curveId = 0;
    *degenerate = 0;
    *found = 0;
    if (blob == nullptr) {
        *status = kSgmBadArgument;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    const DbClassOps* ops = dbClassOps(kCurveClass);
    NewCurve c;
    void* a = nullptr;
    if ((*status = ops->allocate(kCurveClass, 0, &c.p)) != 0 || (*status = dbAddressForWrite(c.p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // The counts are set before the second allocate, which is given the blob's length in words;
    // the point list and the blob are addressed only after it.
    setWord(a, kLabel, kUnlabelled);
    setWord(a, kCurvePointCount, 2);
    setWord(a, kCurveSurfaceCount, 0);
    float mid[12];
    const float half = 0.5f;
    const int32_t level = 0;
    int32_t st = 0;
    SgmEvalCurveFloat(blob, &half, &level, mid, &st);
    if (st == 1) {
        *status = kSgmCurveNotEvaluable;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        c.release();
        return;
    }
    if ((*status = dbAddressForWrite(c.p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        c.release();
        return;
    }
    std::memcpy(static_cast<uint8_t*>(a) + kBlobWords, mid, 12);
    void* list = nullptr;
    int32_t* stored = nullptr;
    if ((*status = ops->allocate(kCurveClass, blob[1], &c.p)) != 0 || (*status = dbAddressForWrite(c.p, &a)) != 0 ||
        (*status = dbAddressForWrite(pointerAt(a, kCurvePoints), &list)) != 0 || (stored = c.blob()) == nullptr) {
        // c.blob() reports failure by a null pointer alone, so the status can still be 0 here.
        if (*status == 0) {
            *status = kSgmBadArgument;
        }
        SGM_TRACE(kSgmTraceStatusOut, *status);
        c.release();
        return;
    }
    setWord(list, 0, vertices[0]);
    setWord(list, 4, vertices[1]);
    std::memcpy(stored, blob, 4 * static_cast<size_t>(blob[1]));
    float measure = 0;
    if ((*status = SgmDbCheckDegenerate(2, static_cast<float>(tolerance), stored, nullptr, 2, vertices, nullptr,
                                        &measure, degenerate)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        c.release();
        return;
    }
    *length = measure;
    // The stored copy needs the length for later searches, the caller's because
    // SgmDbFindDuplicateCurve reads it below.
    SetBlobReal(stored, 20, measure);
    SetBlobReal(blob, 20, measure);

    // A duplicate must end on the same stored points, so both ends have to be reused ones. With
    // reused 1, vertices 40 and 41 skip the search, while 40 and 40, a closed curve, are searched.
    const bool search = skipSearch == 0 && (reused == 2 || (reused == 1 && vertices[0] == vertices[1]));
    if (search) {
        const void* match = nullptr;
        st = SgmDbFindDuplicateCurve(vertices, tolerance, *degenerate, blob, &match, found, sense);
        if (st != 0 && st != geom::kCurve.notFound) {
            *status = st;
            SGM_TRACE(kSgmTraceStatusOut, *status);
            c.release();
            return;
        }
        // The new record was never constructed, so deallocating it is enough.
        if (*found != 0) {
            *curveId = word(match, kId);
            *status = c.release();
            return;
        }
    }
    *found = 0;
    *sense = 0;
    if ((*status = ops->construct(kCurveClass, &c.p)) != 0 || (*status = dbAddressForRead(c.p, &a)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // From here the record has an id, so a failure is undone by deleting the curve, not by
    // release(). A closed curve adds its reference to the same vertex twice. curveId is set only
    // after all three steps succeed.
    const int32_t id = word(a, kId);
    if ((*status = EdsPsCreateTagForBlob(0, 2, id)) != 0 || (*status = mDbAddPointRef(vertices[0], id)) != 0 ||
        (*status = mDbAddPointRef(vertices[1], id)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        mDbDeleteCurveWithAssoc(id);
        return;
    }
    *curveId = id;
}

void SgmDbCreateBoundaryCurve(int32_t* blob, double tolerance, const int32_t vertices[2], int32_t reused,
                              int32_t* degenerate, int32_t* curveId, int32_t* sense, int32_t* found, float* length,
                              int32_t* status)
{
    SgmDbCreateSurfaceCurve(blob, tolerance, 0, vertices, reused, degenerate, curveId, sense, found, length, status);
}

// Candidates are the curves listed on both vertices, tried in the order of the first vertex's
// list, and the first to pass wins. No match is status 0 with found 0.
int32_t SgmDbFindDuplicateCurve(const int32_t vertices[2], double tolerance, int32_t degenerate,
                                const int32_t* blob, const void** foundRecord, int32_t* found, int32_t* sense)
{
    *foundRecord = nullptr;
    *found = 0;
    std::vector<int32_t> first, second;
    if (const int32_t st = storedListWords(geom::kPoint, vertices[0], kPointCurveCount, kPointCurves, 4, first);
        st != 0) {
        return st;
    }
    if (const int32_t st = storedListWords(geom::kPoint, vertices[1], kPointCurveCount, kPointCurves, 4, second);
        st != 0) {
        return st;
    }
    const float length = BlobReal(blob, 20);
    // The tolerance grows with the curve: length 10 gives 0.005, which replaces a smaller
    // tolerance such as 0.001.
    const double x = std::max(tolerance, 0.0005 * length);
    const float xf = clampToFloat(x);
    double ratio = 0;
    for (const int32_t candidate : first) {
        if (std::find(second.begin(), second.end(), candidate) == second.end()) {
            continue;
        }
        void* record = nullptr;
        if (const int32_t st = mDbGetCurveReadKeyId(candidate, &record); st != 0) {
            return st;
        }
        const int32_t* stored = recordBlob(record, kCurveBlob);
        if (stored == nullptr) {
            continue;
        }
        const float storedLength = BlobReal(stored, 20);
        const std::vector<int32_t> pair = endPair(record);
        double m = 0;
        if (const int32_t st = mDbMeasurePointPairs(vertices, pair.data(), &m); st != 0) {
            return st;
        }
        float deviation = 0;
        int32_t reversed = 0;
        if (degenerate == 0) {
            if (m > x) {
                continue;
            }
            // Lengths must be close before the curves are compared: for length 10, stored lengths
            // between 6.67 and 15 go on. A new length of 0 leaves ratio at 0, so nothing matches.
            if (length > 0) {
                ratio = storedLength / length;
            }
            if (ratio <= 0.667 || ratio >= 1.5) {
                continue;
            }
            CRV_CRV_DEVIATION_B(blob, stored, &xf, &xf, &deviation, &reversed);
            // -1: nothing was compared, so no duplicate.
            if (deviation < 0 || deviation >= x) {
                continue;
            }
        } else {
            // For a degenerate curve a short stored length is enough. The comparison only supplies
            // the sense, and its deviation is not tested.
            if (storedLength >= x) {
                continue;
            }
            if (storedLength > 0 && m > 0) {
                CRV_CRV_DEVIATION_B(blob, stored, &xf, &xf, &deviation, &reversed);
            }
        }
        *sense = reversed;
        *foundRecord = record;
        *found = 1;
        return 0;
    }
    return 0;
}

// Takes the surfaces listed on the first curve, keeps those listed on the other curves as well,
// then checks order and position. A failed read ends the search with its status.
int32_t DbCloseSurface(int32_t n, const int32_t* entries, double tolerance, int32_t degenerate, const int32_t* blob,
                       const void** foundRecord, int32_t* found)
{
    *found = 0;
    *foundRecord = nullptr;
    if (n < 1) {
        return 0;
    }
    auto edge = [entries](int32_t i) { return entries[3 * i]; };
    std::vector<int32_t> candidates;
    if (const int32_t st =
            storedListWords(geom::kCurve, edge(0), kCurveSurfaceCount, kCurveSurfaces, 4, candidates);
        st != 0) {
        return st;
    }
    for (int32_t i = 1; i < n && !candidates.empty(); ++i) {
        std::vector<int32_t> uses;
        if (const int32_t st = storedListWords(geom::kCurve, edge(i), kCurveSurfaceCount, kCurveSurfaces, 4, uses);
            st != 0) {
            return st;
        }
        std::erase_if(candidates,
                      [&uses](int32_t s) { return std::find(uses.begin(), uses.end(), s) == uses.end(); });
    }
    for (const int32_t s : candidates) {
        void* record = nullptr;
        if (const int32_t st = mDbGetSurfaceReadKeyId(s, &record); st != 0) {
            return st;
        }
        // A surface with further edges could also use all these curves. Equal counts rule it out
        // and keep the cycle index within the list.
        if (word(record, kSurfaceEdgeCount) != n) {
            continue;
        }
        std::vector<int32_t> edges;
        if (const int32_t st = listWords(record, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize, edges); st != 0) {
            return st;
        }
        // Compares the new edges, last to first, with the stored ones from k on in either
        // direction; adding n keeps the index from going negative. New a, b, c, d match stored b,
        // c, d, a with k = 2 and step -1: indices 2, 1, 0, 3 read d, c, b, a.
        auto cycleFrom = [&](int32_t k, int32_t step) {
            for (int32_t i = 0; i < n; ++i) {
                const int32_t at = ((k + step * i) % n + n) % n;
                if (edges[static_cast<size_t>(at)] != edge(n - 1 - i)) {
                    return false;
                }
            }
            return true;
        };
        bool same = false;
        for (int32_t step : {-1, 1}) {
            for (int32_t k = n - 1; k >= 0 && !same; --k) {
                same = cycleFrom(k, step);
            }
            if (same) {
                break;
            }
        }
        if (!same) {
            continue;
        }
        bool match = false;
        // Shared edges do not settle the interior, so the point kept in the stored record is
        // projected onto the new surface, starting from u = v = 0.5, and must lie within the
        // tolerance of the result.
        if (degenerate == 0) {
            float mid[3];
            std::memcpy(mid, static_cast<const uint8_t*>(record) + kBlobWords, sizeof mid);
            float u = 0.5f, v = 0.5f, res[12];
            SRF_PROJECT_POINT_R(mid, blob, &u, &v, res);
            const float d[3] = {res[0] - mid[0], res[1] - mid[1], res[2] - mid[2]};
            match = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= tolerance;
        } else {
            // No point is projected for a degenerate surface; the stored surface's value at word
            // 26 has to be below the tolerance.
            const int32_t* stored = recordBlob(record, kSurfaceBlob);
            match = stored != nullptr && BlobReal(stored, 26) < tolerance;
        }
        if (match) {
            *foundRecord = record;
            *found = 1;
            return 0;
        }
    }
    return 0;
}
