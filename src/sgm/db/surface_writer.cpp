/*
 * Writes an untrimmed or trimmed surface blob into the database together with its boundary. Both
 * entry points first turn the caller's blob into a work blob, which a guard frees when it is not
 * the caller's own. An untrimmed surface then passes through corner points, four boundary curves,
 * a degeneracy check and a duplicate search before its record is constructed, and the curves are
 * linked last because they need the new surface's id. A trimmed surface goes through a structure
 * built from the work blob and handed to the trimmed writer. The file also derives edge curves, as
 * cubics or curves on the surface, and copies blobs with a padding word where alignment calls for
 * it.
 */
#include "sgm/db/surface_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_deletion.h"
#include "db/geometry/geometry_records.h"
#include "db/graphics/groups.h"
#include "sgm/builders/builders.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/boundary_curves.h"
#include "sgm/db/degenerate_checks.h"
#include "sgm/db/float_eval.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/model_tags.h"
#include "sgm/db/point_writer.h"
#include "sgm/db/store_services.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/surface_record.h"
#include "sgm/db/topology_lists.h"
#include "sgm/db/trim_surface_buffer.h"
#include "sgm/db/trim_surface_struct.h"
#include "sgm/db/trimmed_surface_writer.h"
#include "sgm/db/write_policy.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

constexpr int32_t kBiCubicPatchNetwork = 1003;
constexpr int32_t kParametricBiCubic = 1009;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kMdcParentSurface = 1035;
constexpr int32_t kCurveOnSurface = 110;
constexpr int32_t kParametricCubic = 111;
// 21 header words followed by 12 coefficients, four for each of x, y and z.
constexpr int32_t kCubicWords = 33;
// Passed to both MemAlloc and MemFree, so a work blob is released under the id it was allocated
// with.
constexpr int32_t kWorkBlobApplication = 15;
constexpr double kUnitEps = 5e-6;
constexpr const char* kTraceNullBlob = "%s %d: (*status = ( 38000000 + 3 )) = %d\n";
constexpr const char* kTraceNoPoint = "%s %d: (*status=( 38000000 + 451 )) = %d\n";
constexpr const char* kTraceNoMemory = "%s %d: (*status=( 1000000 + 25 )) = %d\n";

// Corners are (u, v) in the unit square. Each edge runs towards increasing parameter: edge 2 goes
// from corner 3 (1, 0) to corner 2 (1, 1), so u stays 1 while v rises. The edge curve functions
// number their edges the same way, and the two must stay in step.
constexpr float kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
constexpr int32_t kEdgeCorners[4][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}};

// A work blob that is not the caller's is freed on every path.
struct WorkBlob {
    int32_t* given = nullptr;
    int32_t* blob = nullptr;
    ~WorkBlob()
    {
        // The work blob can be the caller's own pointer, which must survive the write, hence the
        // comparison.
        if (blob != nullptr && blob != given) {
            MemFree(kWorkBlobApplication, blob, __FILE__, __LINE__);
        }
    }
};

// Makes a parameter within 5e-6 of 0 or 1 exact, so that callers can compare with ==. For example
// 0.999997 becomes 1, while 0.9999 stays as it is.
double snapUnit(double x)
{
    if (std::fabs(x) <= kUnitEps) {
        return 0;
    }
    if (std::fabs(x - 1) <= kUnitEps) {
        return 1;
    }
    return x;
}

// Patch (u, v) ranges of a ParametricBiCubic through its orientation code.
bool patchRanges(int32_t code, double lo[2], double hi[2], const int32_t* s)
{
    const double ulo = BlobReal(s, 18), uhi = BlobReal(s, 19), vlo = BlobReal(s, 20), vhi = BlobReal(s, 21);
    struct R {
        double a, b;
    };
    // A reversed direction maps t to 1 - t, which also swaps the ends so that the low one stays
    // first: 0.2..0.7 becomes 0.3..0.8.
    const R u{ulo, uhi}, v{vlo, vhi}, fu{1 - uhi, 1 - ulo}, fv{1 - vhi, 1 - vlo};
    R ru{}, rv{};
    // Codes 1, 3, 4 and 6 exchange the two directions, the others keep them. With code 6 and v
    // 0.25..1, the first patch direction gets 0..0.75 and the second gets the u range unchanged.
    switch (code) {
    case 0: ru = u, rv = v; break;
    case 1: ru = v, rv = u; break;
    case 2: ru = u, rv = fv; break;
    case 3: ru = v, rv = fu; break;
    case 4: ru = fv, rv = fu; break;
    case 5: ru = fu, rv = fv; break;
    case 6: ru = fv, rv = u; break;
    case 7: ru = fu, rv = v; break;
    // An unknown code leaves lo and hi unset, so the caller must test the result before reading
    // them.
    default: return false;
    }
    lo[0] = ru.a, hi[0] = ru.b, lo[1] = rv.a, hi[1] = rv.b;
    return true;
}

// The label counts only with status 0 or kSgmDuplicateDeclined; in the second case it is that of
// the surface already stored.
struct Outcome {
    int32_t status = 0;
    int32_t label = 0;
};

// Needs a local Outcome named r and returns it from the enclosing function. The do/while makes it
// a single statement, so it can stand in an unbraced if.
#define WRITER_FAIL(format, st)                                                                                      \
    do {                                                                                                             \
        r.status = (st);                                                                                             \
        SgmDbTrace((format), __FILE__, __LINE__, r.status);                                                         \
        return r;                                                                                                    \
    } while (0)

// Takes the work blob and the wanted label. The order matters: whatever can decline or adopt an
// existing surface comes before construct, and whatever needs the new id comes after it.
Outcome writeSurface(int32_t* work, float tolerance, int32_t wanted, int32_t* existsCreateAll,
                     int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll)
{
    Outcome r;
    SgmNewSurface rec;
    if (const int32_t st = rec.make(work, wanted, 4); st != 0) {
        WRITER_FAIL(st == kSgmSurfaceNotEvaluable ? kTraceNoPoint : kSgmTraceStatusOut, st);
    }
    int32_t* stored = nullptr;
    if (const int32_t st = rec.blob(&stored); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    const int32_t company = stored[2];
    // -3 marks a ParametricBiCubic. It selects cubic edge curves below and is also the kind given
    // to the duplicate policy and the degenerate warning.
    const int32_t kind = work[0] == kParametricBiCubic ? -3 : 3;
    // Checked before any corner or curve is written, so a refused label leaves none behind.
    if (const int32_t st = SgmNewSurface::checkLabel(wanted, existsCreateAll, existsRefuseAll); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }

    int32_t corners[4] = {};
    bool reused[4] = {};
    for (int32_t c = 0; c < 4; ++c) {
        float xyz[3];
        if (!SgmSurfacePointFloat(work, kCorners[c][0], kCorners[c][1], xyz)) {
            WRITER_FAIL(kTraceNoPoint, kSgmSurfaceNotEvaluable);
        }
        int32_t label = 0, reuse = 0, st = 0;
        int32_t flags[4] = {};
        AsmDbWriteGrid(xyz, tolerance, 1, &label, &flags[0], &flags[1], &flags[2], &flags[3], company, &reuse,
                       &corners[c], &st);
        if (st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        // Only the value 2 counts as reused. Each boundary curve is later told how many of its two
        // end points were reused: 0, 1 or 2.
        reused[c] = reuse == 2;
    }

    // The four buffers live until the end of the function because newly made curves are stored
    // again once the surface has an id.
    const size_t curveWords = static_cast<size_t>(work[1]) + 40;
    std::vector<std::vector<int32_t>> curves(4, std::vector<int32_t>(curveWords, 0));
    // Three words per edge: curve id, the constant 1, and the sense in which the curve runs. The
    // same array fills the record, drives the duplicate search and adds the curve references.
    int32_t entries[12] = {};
    int32_t edgeIds[4] = {};
    float lengths[4] = {};
    bool found[4] = {};
    int32_t degenerateEdges = 0;
    for (int32_t e = 0; e < 4; ++e) {
        int32_t* curve = curves[static_cast<size_t>(e)].data();
        SgmSurfaceEdgeCurve(e, tolerance, kind == -3 ? -1 : 1, work, curve);
        const int32_t vertices[2] = {corners[kEdgeCorners[e][0]], corners[kEdgeCorners[e][1]]};
        const int32_t reuse = (reused[kEdgeCorners[e][0]] ? 1 : 0) + (reused[kEdgeCorners[e][1]] ? 1 : 0);
        int32_t degenerate = 0, sense = 0, isFound = 0, st = 0;
        SgmDbCreateBoundaryCurve(curve, tolerance, vertices, reuse, &degenerate, &edgeIds[e], &sense, &isFound,
                                 &lengths[e], &st);
        if (st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        entries[3 * e] = edgeIds[e];
        entries[3 * e + 1] = 1;
        entries[3 * e + 2] = sense;
        found[e] = isFound != 0;
        degenerateEdges += degenerate != 0 ? 1 : 0;
    }
    int32_t* list = nullptr;
    if (const int32_t st = rec.entries(&list); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    std::memcpy(list, entries, sizeof entries);

    float area = 0;
    int32_t degenerate = 0;
    // The blob pointer is fetched again after the points and curves have been written, so nothing
    // relies on the earlier one still holding.
    if (const int32_t st = rec.blob(&stored); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    if (const int32_t st = SgmDbCheckDegenerate(3, tolerance, stored, nullptr, 4, edgeIds, lengths, &area, &degenerate);
        st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }

    int32_t foundSurface = 0;
    int32_t foundId = 0, foundLabel = 0;
    // A single newly made curve means no stored surface can share this boundary, so the search
    // runs only when all four were found.
    if (std::all_of(found, found + 4, [](bool f) { return f; })) {
        const void* match = nullptr;
        if (const int32_t st = DbCloseSurface(4, entries, tolerance, degenerate, work, &match, &foundSurface);
            st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        if (foundSurface != 0) {
            foundId = word(match, kId);
            foundLabel = word(match, kLabel);
            // A zero answer declines the duplicate: no new surface is constructed, and the caller
            // gets the existing label.
            if (SgmDbDuplicateGeometry(kind, foundLabel, dupCreateAll, dupSkipAll) == 0) {
                r.status = kSgmDuplicateDeclined;
                r.label = foundLabel;
                return r;
            }
        }
    }

    int32_t group = 0;
    if (const int32_t st = DbGetCurrentGroupId(&group); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    // An allowed duplicate can take over the stored surface instead of adding a second. This needs
    // a wanted label of 0 or more and a stored one below 0: wanted 120 over stored -7 adopts,
    // whereas stored 45 goes on to construct a new surface. Faces and tessellated blobs are not
    // adopted.
    if (foundSurface != 0 && wanted >= 0 && foundLabel < 0 && SgmDbSurfaceIsFace(foundId) == 0 &&
        SgmBlobIsTessellated(work) == 0) {
        if (const int32_t st = SgmNewSurface::adopt(foundId, wanted, group, &r.label); st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        return r;
    }

    if (degenerate == 0) {
        int32_t planar = 0;
        if (const int32_t st = rec.blob(&stored); st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        if (const int32_t st = SgmCalcSurfacePlanar(stored, tolerance, &planar); st != 0) {
            WRITER_FAIL(kSgmTraceStatusOut, st);
        }
        // Must be set before construct, while the blob still belongs to the record being prepared.
        // A degenerate surface skips the test and keeps the word it came with.
        stored[25] = planar;
    }
    int32_t id = 0;
    if (const int32_t st = rec.construct(&id, &r.label); st != 0) {
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    // From here the surface exists. Each step runs only while st is 0, so st keeps the first
    // failure and a single deletion below undoes the surface with its associations.
    int32_t st = EdsPsCreateTagForBlob(0, 3, id);
    if (st == 0) {
        st = SgmNewSurface::addCurveRefs(id, entries, 4);
    }
    for (int32_t e = 0; e < 4 && st == 0; ++e) {
        const int32_t* curve = curves[static_cast<size_t>(e)].data();
        // Only curves made by this call are rewritten with the surface id; a curve that was found
        // keeps its stored blob, and a cubic does not refer to the surface.
        if (!found[e] && curve[0] == kCurveOnSurface) {
            st = mDbSetCurveBlob(edgeIds[e], curve, id);
        }
    }
    const int32_t reference[3] = {3, id, 1};
    if (st == 0) {
        st = SgmDbAddEntityToGroup(reference, group);
    }
    if (st != 0) {
        mDbDeleteSurfaceWithAssoc(id);
        WRITER_FAIL(kSgmTraceStatusOut, st);
    }
    // One collapsed edge passes silently; the warning starts at two and comes only after the write
    // has succeeded.
    if (degenerateEdges > 1) {
        SgmDbWarnDegenerate(kind, degenerateEdges, r.label);
    }
    return r;
}

} // namespace

// Word count of the stored copy: one more than the blob's length when its address is 4 mod 8,
// unless the type is exempt. The 1-based tail position in word 5 is range-checked before it is
// used as an index, so the order of the tests matters.
int32_t SgmStoredBlobWords(const int32_t* blob)
{
    const bool unaligned = reinterpret_cast<uintptr_t>(blob) % 8 == 4;
    const int32_t tail = blob[5];
    const bool exempt = blob[0] == kMdcSurface || blob[0] == kMdcParentSurface ||
                        (blob[0] == kBiCubicPatchNetwork && tail >= 1 && tail <= blob[1] && blob[tail - 1] == 5);
    return unaligned && !exempt && tail >= 1 && tail <= blob[1] ? blob[1] + 1 : blob[1];
}

// The target needs room for SgmStoredBlobWords words. The inserted zero keeps the tail data at the
// same offset modulo 8 when the target is 8-byte aligned. With length 60 and tail 27, words 0 to
// 25 are copied, word 26 becomes 0, 34 words follow from word 27, and the header then says length
// 61 and tail 28.
void SgmCopyStoredBlob(const int32_t* blob, int32_t* stored)
{
    const int32_t length = blob[1];
    if (SgmStoredBlobWords(blob) == length) {
        std::memcpy(stored, blob, 4 * static_cast<size_t>(length));
        return;
    }
    const int32_t tail = blob[5];
    std::memcpy(stored, blob, 4 * static_cast<size_t>(tail - 1));
    stored[tail - 1] = 0;
    std::memcpy(stored + tail, blob + tail - 1, 4 * static_cast<size_t>(length - tail + 1));
    stored[1] = length + 1;
    stored[5] = tail + 1;
}

// Derives one edge of a ParametricBiCubic as a cubic. An edge outside 0..3 returns 0 with the
// curve untouched, so status 0 alone does not prove that a curve was written.
int32_t SgmBiCubicEdgeCurve(int32_t edge, const int32_t* surface, int32_t* curve)
{
    if (surface == nullptr || curve == nullptr) {
        return kSgmBadArgument;
    }
    if (surface[0] != kParametricBiCubic) {
        return kSgmBicubicOnly;
    }
    if (edge < 0 || edge > 3) {
        return 0;
    }
    float patch[48];
    // 48 floats, 16 for each axis, starting at the 1-based position in word 5. They are copied
    // because reorienting changes them in place.
    std::memcpy(patch, surface + surface[5] - 1, sizeof patch);
    const int32_t code = surface[4];
    if (code != 0) {
        int32_t closed = 0;
        if (const int32_t st = AsmUPatchGraphicsReorient(patch, 1, code, 0, &closed); st != 0) {
            return st;
        }
    }
    double lo[2], hi[2];
    if (!patchRanges(code, lo, hi, surface)) {
        return -1;
    }
    // Edges 0 and 2 hold u (direction 0) fixed, 1 and 3 hold v.
    const int32_t fixedDir = edge == 0 || edge == 2 ? 0 : 1;
    const bool upper = edge == 1 || edge == 2;
    // The edge lies at the limit of the used range, not of the full patch: for 0.2..0.7 the lower
    // edge is at 0.2 and the upper at 0.7. Snapping lets the exact test below recognise a true
    // patch border.
    const double fixed = snapUnit(std::clamp(upper ? 1.0 : 0.0, lo[fixedDir], hi[fixedDir]));
    const int32_t along = 1 - fixedDir;

    const int32_t type = kParametricCubic, company = kSgmHostCompany;
    const int32_t xform = surface[3] != 0 ? 1 : 0;
    int32_t start = 0;
    CRV_BLOCK_HEADER(&type, &company, &xform, reinterpret_cast<const float*>(surface + 6), &start, curve);
    curve[1] = kCubicWords;
    float* data = reinterpret_cast<float*>(curve + 21);
    if (fixed == 0 || fixed == 1) {
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t i = 0; i < 4; ++i) {
                // On a border the edge's control points are simply a row or column of the patch.
                // For edge 2 and the second axis these are patch entries 19, 23, 27 and 31, going
                // to data 4 to 7.
                const int32_t at = fixedDir == 0 ? 4 * i + (fixed == 0 ? 0 : 3) : i + (fixed == 0 ? 0 : 12);
                data[4 * c + i] = patch[16 * c + at];
            }
        }
    } else {
        float hermite[48], iso[12];
        const int32_t toHermite = 12, toBezier = 11, blocks = 3;
        int32_t st = 0;
        // Inside the patch no stored row fits, so the curve is evaluated in Hermite form and
        // converted back, leaving data in the same basis as the border case.
        GEO_BASIS_CONVERT_PATCH(patch, &toHermite, &blocks, hermite, &st);
        const float f = static_cast<float>(fixed);
        if (fixedDir == 0) {
            PATCH_ISO_U_HERMITE(hermite, &f, iso, &blocks);
        } else {
            PATCH_ISO_V_HERMITE(hermite, &f, iso, &blocks);
        }
        GEO_BASIS_CONVERT_CURVE(iso, &toBezier, &blocks, data, &st);
    }
    const double a = lo[along], b = hi[along];
    const bool whole = std::fabs(a) <= kUnitEps && std::fabs(b - 1) <= kUnitEps;
    if (!whole) {
        SetBlobReal(curve, 18, static_cast<float>(a));
        SetBlobReal(curve, 19, static_cast<float>(b));
    }
    // Over the full range and without a transform the coefficients are already final; otherwise
    // they are converted below.
    if (whole && xform == 0) {
        return 0;
    }
    float cubics[12], deviation = 0;
    int32_t st = 0;
    CRV_TO_PARAMETRIC_CUBICS(curve, cubics, &deviation, &st);
    if (st != 0) {
        return st;
    }
    std::memcpy(data, cubics, sizeof cubics);
    const int32_t none = 0;
    // The header is rewritten without a transform because the first one, read by the conversion,
    // carried the surface's.
    CRV_BLOCK_HEADER(&type, &company, &none, nullptr, &start, curve);
    curve[1] = kCubicWords;
    return 0;
}

// Kind -1 tries the cubic first; any other kind goes straight to the curve on the surface. The
// result is 0 in every case, so a failed cubic shows only in the type of the curve.
int32_t SgmSurfaceEdgeCurve(int32_t edge, float, int32_t kind, const int32_t* surface, int32_t* curve)
{
    if (edge < 0 || edge > 3) {
        return 0;
    }
    // A bicubic edge that cannot be derived falls back to the iso curve.
    if (kind == -1 && SgmBiCubicEdgeCurve(edge, surface, curve) == 0) {
        return 0;
    }
    // Directions count from 1 here, unlike fixedDir above: edge 2 gives direction 1 with value 1.
    const int32_t direction = edge == 0 || edge == 2 ? 1 : 2;
    const float value = edge == 1 || edge == 2 ? 1.0f : 0.0f;
    const int32_t none = 0;
    GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &value, surface, &surface[2], &none, nullptr, curve);
    return 0;
}

// On entry *label is the wanted label. It is replaced only on success or a declined duplicate;
// other failures leave it alone.
void SgmDbWriteSurface(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                       int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll, int32_t* status)
{
    if (blob == nullptr) {
        *status = kSgmBadArgument;
        SGM_TRACE(kTraceNullBlob, *status);
        return;
    }
    WorkBlob work{blob, nullptr};
    if ((*status = SgmDisassembleParasolidBlob(blob, tolerance, &work.blob)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    const Outcome r =
        writeSurface(work.blob, tolerance, *label, existsCreateAll, existsRefuseAll, dupCreateAll, dupSkipAll);
    *status = r.status;
    if (r.status == 0 || r.status == kSgmDuplicateDeclined) {
        *label = r.label;
    }
}

// Follows the same label rule on return as the untrimmed writer, but takes its work blob from the
// trim buffer when the input is an MdcSurface.
void SgmDbWriteTrimmedSurface(int32_t* blob, float tolerance, int32_t* label, int32_t* existsCreateAll,
                              int32_t* existsRefuseAll, int32_t* dupCreateAll, int32_t* dupSkipAll,
                              int32_t* status)
{
    *status = 0;
    if (blob == nullptr) {
        *status = kSgmBadArgument;
        SGM_TRACE(kTraceNullBlob, *status);
        return;
    }
    WorkBlob work{blob, nullptr};
    if (blob[0] == kMdcSurface) {
        const int32_t made = SgmTrimSfBufferMake(0, blob);
        // The size is asked for only after a successful make, so a failed make and an empty buffer
        // end in the same status 1.
        const int32_t bytes = made == 0 ? SgmTrimSfBufferSize() : 0;
        if (bytes <= 0) {
            *status = 1;
            SGM_TRACE(kSgmTraceStatusOut, *status);
            return;
        }
        work.blob = static_cast<int32_t*>(MemAlloc(kWorkBlobApplication, static_cast<uint64_t>(bytes), __FILE__,
                                                   __LINE__));
        if (work.blob == nullptr) {
            *status = 1;
            SGM_TRACE(kTraceNoMemory, *status);
            return;
        }
        SgmTrimSfBufferCopy(bytes, work.blob, status);
        if (*status != 0) {
            SGM_TRACE(kSgmTraceStatusOut, *status);
            return;
        }
    } else if ((*status = SgmDisassembleParasolidBlob(blob, tolerance, &work.blob)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    SgmTrimSurf* structure = nullptr;
    SgmMakeTrimSurfStruct(work.blob, 0, &structure, status);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // At least one element, so the writer gets a real array even for a structure without edges.
    std::vector<int32_t> edgeFlags(static_cast<size_t>(std::max(structure->numEdges, 1)), 0);
    // Negative labels are raised to 0 here, -5 becoming 0, whereas the untrimmed path passes them
    // on unchanged.
    int32_t wanted = std::max(*label, 0);
    int32_t id = 0;
    int32_t result[8] = {};
    SgmDbWriteTSStruct(structure, tolerance, &wanted, &id, existsCreateAll, existsRefuseAll, dupCreateAll,
                       dupSkipAll, edgeFlags.data(), result, status);
    // Released before the status is looked at, so success and failure both free it; the work blob
    // outlives it until the guard runs at return.
    SgmFreeTrimmedSurface(structure);
    if (*status == 0 || *status == kSgmDuplicateDeclined) {
        *label = wanted;
    }
}
