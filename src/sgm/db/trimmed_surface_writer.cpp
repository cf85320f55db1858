/*
 * Writes an unfolded face into the database as a surface with its edge curves, and converts curves
 * to piecewise cubic form. writeStructure prepares a record, checks the label, handles the edge
 * curves loop by loop and, if all were found, looks for the same face already stored. Such a match
 * may be returned, declined or given the wanted label; otherwise area and planarity are filled in,
 * the record is constructed, and tag, curve references, edge blobs and group follow. One edge
 * numbering running through the loops in order ties entries, edgeFlags and the edge chains
 * together.
 */
#include "sgm/db/trimmed_surface_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/graphics/groups.h"
#include "db/util/record_heap.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/loop_curves.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/surface_record.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/db/write_policy.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kCurveOnSurface = 110;
constexpr int32_t kPwCubicCurve = 101;
constexpr int32_t kCubicSpline = 103;
constexpr int32_t kNamesSurfaceEntity = 8;
constexpr int32_t kMaxSamples = 10000;
constexpr const char* kTraceNullBlob = "%s %d: (*status = ( 38000000 + 3 )) = %d\n";

// The loops in writing order: next link, else the alternative one.
std::vector<SgmTrimLoop*> loopsOf(const SgmTrimSurf* s)
{
    // The count is a second stop besides the null link, so links that form a ring cannot keep the
    // walk going.
    std::vector<SgmTrimLoop*> loops;
    for (SgmTrimLoop* l = s->firstLoop; l != nullptr && loops.size() < static_cast<size_t>(s->numLoops);
         l = l->next != nullptr ? l->next : l->alternativeNext) {
        loops.push_back(l);
    }
    return loops;
}

// label and id reach the caller for status 0 and for a declined duplicate; SgmDbWriteTSStruct
// drops them otherwise.
struct Outcome {
    int32_t status = 0;
    int32_t label = 0;
    int32_t id = 0;
};

// Needs a local Outcome named r in the calling function, which it traces and returns.
#define TS_FAIL(st)                                                                                                  \
    do {                                                                                                             \
        r.status = (st);                                                                                             \
        SgmDbTrace(kSgmTraceStatusOut, __FILE__, __LINE__, r.status);                                               \
        return r;                                                                                                    \
    } while (0)

// A negative wanted label asks for no label: a face already stored is then returned as it is, and
// a new one joins no group. Up to rec.construct a failure simply returns; after it the new surface
// has to be deleted again.
Outcome writeStructure(SgmTrimSurf* s, float tolerance, int32_t wanted, int32_t* existsCreateAll,
                       int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* edgeFlags,
                       int32_t* result)
{
    Outcome r;
    int32_t* blob = s->surface;
    const int32_t n = s->numEdges;
    SgmNewSurface rec;
    if (const int32_t st = rec.make(blob, wanted, n); st != 0) {
        TS_FAIL(st);
    }
    int32_t* stored = nullptr;
    if (const int32_t st = rec.blob(&stored); st != 0) {
        TS_FAIL(st);
    }
    SgmDbApplyWriteTransform(3, stored);
    const std::vector<SgmTrimLoop*> loops = loopsOf(s);
    // Three words per edge, with the 1-based loop number in the middle one. With loops of 4 and 3
    // edges, the first edge of loop 2 has index 4, so entries[13] becomes 2.
    std::vector<int32_t> entries(3 * static_cast<size_t>(std::max(n, 1)), 0);
    {
        int32_t at = 0;
        for (size_t k = 0; k < loops.size(); ++k) {
            for (int32_t e = 0; e < loops[k]->numEdges && at < n; ++e, ++at) {
                entries[3 * static_cast<size_t>(at) + 1] = static_cast<int32_t>(k) + 1;
            }
        }
    }
    // Asked before any edge curve is created, so a refused label leaves no new curves behind. That
    // refusal is an ordinary answer and is not traced.
    if (const int32_t st = SgmNewSurface::checkLabel(wanted, existsCreateAll, existsRefuseAll); st != 0) {
        r.status = st;
        if (st != kSgmRefuseLabelled) {
            SGM_TRACE(kSgmTraceStatusOut, st);
        }
        return r;
    }

    const int32_t tessellated = SgmBlobIsTessellated(blob);
    // These counters are carried from loop to loop, so edgeIndex goes on through the whole face
    // and foundCount can be compared with the total n.
    int32_t edgeIndex = 0, foundCount = 0, degenerateCount = 0;
    for (size_t k = 0; k < loops.size(); ++k) {
        int32_t st = 0;
        SgmDbCreateLoopCurves(blob, tessellated, loops[k], static_cast<int32_t>(k) + 1, tolerance, entries.data(),
                              edgeFlags, &edgeIndex, &foundCount, &degenerateCount, &st);
        if (st != 0) {
            TS_FAIL(st);
        }
    }
    int32_t* list = nullptr;
    if (const int32_t st = rec.entries(&list); st != 0) {
        TS_FAIL(st);
    }
    std::memcpy(list, entries.data(), 12 * static_cast<size_t>(n));

    // Every edge found: the face may be stored already. An exported stub
    // stands where a degenerate-face check would go; it is not asked.
    int32_t degenerate = 0, found = 0, foundLabel = 0;
    // With 7 edges of which 6 were found, the search is skipped and result[0] is not written, so
    // the caller has to preset it. The face counts as degenerate when all n edges do.
    if (foundCount == n) {
        degenerate = degenerateCount == n ? 1 : 0;
        const void* match = nullptr;
        if (const int32_t st = DbCloseSurface(n, entries.data(), tolerance, degenerate, blob, &match, &found);
            st != 0) {
            TS_FAIL(st);
        }
        result[0] = found;
        if (found != 0) {
            r.id = word(match, kId);
            foundLabel = word(match, kLabel);
        }
    }
    if (found != 0) {
        if (wanted < 0) {
            r.label = foundLabel;
            return r;
        }
        // Zero declines the duplicate; the status then comes with the stored face's id and label,
        // so the caller can use that face instead.
        if (SgmDbDuplicateGeometry(3, foundLabel, dupCreateAll, dupSkipAll) == 0) {
            r.status = kSgmDuplicateDeclined;
            r.label = foundLabel;
            return r;
        }
    }
    int32_t group = 0;
    if (wanted >= 0) {
        if (const int32_t st = DbGetCurrentGroupId(&group); st != 0) {
            TS_FAIL(st);
        }
        // A stored face with a negative label takes the wanted label and no second surface is
        // made. If it already has a label, or the new face is tessellated, a new surface is
        // written below.
        if (found != 0 && foundLabel < 0 && tessellated == 0) {
            if (const int32_t st = SgmNewSurface::adopt(r.id, wanted, group, &r.label); st != 0) {
                TS_FAIL(st);
            }
            return r;
        }
    }

    float area = 0, parentArea = 0;
    int32_t planar = 0;
    if (const int32_t st = rec.blob(&stored); st != 0) {
        TS_FAIL(st);
    }
    if (const int32_t st = SgmDbTSAreaAndPlanarity(stored, tolerance, degenerate, &area, &parentArea, &planar);
        st != 0) {
        TS_FAIL(st);
    }
    // The record's blob is asked for again after the calls in between, not reused from an earlier
    // fetch.
    if (const int32_t st = rec.blob(&stored); st != 0) {
        TS_FAIL(st);
    }
    SetBlobReal(stored, 26, area);
    stored[25] = planar;
    if (blob[0] != kMdcSurface) {
        const int32_t* base = nullptr;
        int32_t at = 0;
        // The parent surface is updated when the loop data lies in the caller's own blob. This
        // writes to that blob, not to stored; the parent gets its own area but the same planarity.
        if (sgmLoopData(blob, &base, &at) == 0 && base == blob) {
            int32_t* parent = blob + at + blob[at + 1] - 1;
            parent[25] = planar;
            SetBlobReal(parent, 26, parentArea);
        }
    } else {
        // The face names the surface entity it is about to become.
        int32_t maxId = 0;
        if (const int32_t st = SgmDbMaxSurfaceId(&maxId); st != 0) {
            TS_FAIL(st);
        }
        // Word 5 is a 1-based position, so 1 is taken off. The id is a forecast: with a highest id
        // of 41 the face names 42, so no other surface may be created before rec.construct below.
        const int32_t data = stored[5] - 1;
        stored[data + 1] = maxId + 1;
        stored[data + 2] |= kNamesSurfaceEntity;
    }

    int32_t id = 0;
    if (const int32_t st = rec.construct(&id, &r.label); st != 0) {
        TS_FAIL(st);
    }
    r.id = id;
    // From here on errors are gathered in st instead of returned, and later steps run while it is
    // 0, so they all meet at the one clean-up below.
    int32_t st = EdsPsCreateTagForBlob(0, 3, id);
    if (st == 0) {
        st = SgmNewSurface::addCurveRefs(id, entries.data(), n);
    }
    int32_t at = 0;
    for (SgmTrimLoop* loop : loops) {
        for (SgmTrimEdge* e = loop->firstEdge; e != nullptr && st == 0 && at < n; e = e->next, ++at) {
            if (edgeFlags[at] != 0 || e->curve == nullptr || e->curve[0] != kCurveOnSurface) {
                // The continue still advances both e and at, which keeps the edge in step with its
                // entry and flag.
                continue;
            }
            st = blob[0] == kCompositeTrimSurface ? SgmDbReserveEdgeCurve(e->curve)
                                                  : mDbSetCurveBlob(entries[3 * static_cast<size_t>(at)], e->curve, id);
        }
    }
    if (st == 0 && wanted >= 0) {
        const int32_t reference[3] = {3, id, 1};
        st = SgmDbAddEntityToGroup(reference, group);
    }
    if (st != 0) {
        // The surface already exists at this point, so it is removed with its associations before
        // the error is returned.
        mDbDeleteSurfaceWithAssoc(id);
        TS_FAIL(st);
    }
    return r;
}

// The last piecewise-cubic copy, kept until the next call.
struct PwCubicState {
    void* result = nullptr;
};
PwCubicState& pwCubic()
{
    static PwCubicState s;
    return s;
}

} // namespace

void SgmDbWriteTSStruct(SgmTrimSurf* structure, float tolerance, int32_t* label, int32_t* id,
                        int32_t* existsCreateAll, int32_t* existsRefuseAll, int32_t* dupCreateAll,
                        int32_t* dupSkipAll, int32_t* edgeFlags, int32_t* result, int32_t* status)
{
    if (structure == nullptr || structure->surface == nullptr) {
        *status = kSgmBadArgument;
        SGM_TRACE(kTraceNullBlob, *status);
        return;
    }
    // On entry label holds the wanted label, on return the one the surface has. After an error
    // other than a declined duplicate, label and id keep what the caller put there.
    const Outcome r = writeStructure(structure, tolerance, *label, existsCreateAll, existsRefuseAll, dupCreateAll,
                                     dupSkipAll, edgeFlags, result);
    *status = r.status;
    if (r.status == 0 || r.status == kSgmDuplicateDeclined) {
        *label = r.label;
        *id = r.id;
    }
}

int32_t SgmCurveToPwCubic(int32_t mode, const int32_t* curve, float tolerance, const int32_t** result)
{
    // The previous result is released before anything else, so curve must not point to it, and a
    // caller must be done with it before calling again. Mode 1 stops after this and leaves *result
    // alone.
    MemGet(2, 0, &pwCubic().result);
    if (mode == 1) {
        return 0;
    }
    *result = nullptr;
    std::vector<int32_t> fitted;
    if (curve[0] == kPwCubicCurve || curve[0] == kCubicSpline) {
        // These two types are copied unchanged, curve[1] words long.
        fitted.assign(curve, curve + curve[1]);
    } else {
        // Keeps the sampling tolerance between 0.00001 and 0.1: a request of 0.5 samples at 0.1,
        // and 0 samples at 0.00001.
        const float tol = std::clamp(tolerance, 1e-5f, 0.1f);
        const float t0 = 0, t1 = 1;
        const int32_t maxCount = kMaxSamples;
        std::vector<float> points(3 * kMaxSamples), tangents(3 * kMaxSamples);
        int32_t count = 0;
        CRV_TESS_RANGE_2(&t0, &t1, &tol, curve, &maxCount, points.data(), tangents.data(), &count);
        if (count < 2) {
            return 2;
        }
        const int32_t mode2 = 2, company = kSgmHostCompany;
        // The work arrays have a lower limit for short curves. With 300 samples big is 1200 and
        // small 300, so a gets 3600 + 300 + 1500 = 5400 floats, b 2700 integers and the output
        // 3910 words.
        const int32_t big = std::max(3 * count, 1200), small = std::max(count, 200);
        std::vector<float> a(static_cast<size_t>(3 * big + small + 5 * count));
        std::vector<int32_t> b(static_cast<size_t>(2 * big + count));
        std::vector<int32_t> flags(static_cast<size_t>(count), 1);
        fitted.assign(static_cast<size_t>(13 * count + 10), 0);
        int32_t st = 0;
        GEO_BUILD_PW_CUBIC_CURVE(points.data(), &count, &mode2, fitted.data(), a.data(), b.data(), &st, &tol,
                                 flags.data(), tangents.data(), &company);
        if (st != 0 || fitted[1] <= 0) {
            return 1;
        }
        // The output was sized by the sample count; word 1 of the finished curve gives its real
        // length, which is what gets copied.
        fitted.resize(static_cast<size_t>(fitted[1]));
    }
    if (MemGet(1, 4 * static_cast<int32_t>(fitted.size()), &pwCubic().result) != 0) {
        return 1;
    }
    std::memcpy(pwCubic().result, fitted.data(), 4 * fitted.size());
    *result = static_cast<const int32_t*>(pwCubic().result);
    return 0;
}

int32_t SgmDbReserveEdgeCurve(const int32_t* curve)
{
    // The conversion runs at a tenth of the geometric tolerance.
    const float tolerance = GeoToleranceOrDefault(0) * 0.1f;
    const int32_t* converted = nullptr;
    // An edge that cannot be converted reserves nothing; the face stands.
    if (SgmCurveToPwCubic(0, curve, tolerance, &converted) != 0 || converted == nullptr)
        return 0;
    DbPersistentPtr block{};
    // The size is read from the converted curve, so the mode 1 call that releases it has to come
    // after this line.
    const int32_t st = dbMalloc(0, 4 * converted[1], &block);
    SgmCurveToPwCubic(1, nullptr, 0.0f, &converted);
    return st;
}

int32_t SgmDbMaxSurfaceId(int32_t* id)
{
    *id = 0;
    const int32_t st = mDbGetMaxSurfaceId(id);
    // A table without surfaces is not an error: the highest id counts as 0, and writeStructure
    // then forecasts id 1.
    if (st == geom::kSurface.notFound) {
        *id = 0;
        return 0;
    }
    return st;
}
