// The fit conversion: the fallback for faces whose parameter-space loops the
// exact conversion refuses. Each loop becomes one model-space curve through
// polylines of its edges, and the face-loop fitting maps those curves onto
// the face's parent surface.
#include "pgm/face_fit_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pgm/kernel_status.h"
#include "pgm/surface_disassembly.h"
#include "platform/kernel/kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/blob_measures.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/kernel_face_queries.h"
#include "sgm/db/trim_surface_buffer.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/memory/word_pool.h"
#include "utilities/product/product_identity.h"

namespace {

// Rebuilds a face from points sampled along its edges. The polyline of an edge becomes a piecewise
// cubic, the cubics of one loop are joined into a single curve, and the loop curves are packed
// into one word area, mapped onto the parent surface and handed to the trimmed-surface builders.
// Curves travel as blobs with their length in words at index 1, and start positions count from 1.
// Inner helpers return detailed codes, which the outermost function reduces to a number for the
// stage that failed.
constexpr int32_t kApp = 15;
constexpr int32_t kCompany = 52054;
constexpr int32_t kMdcSurface = 1010;
constexpr float kDefaultTolerance = 0.001f;
constexpr int32_t kFinClass = 5010;
constexpr int32_t kEdgeClass = 5002;
constexpr int32_t kEndTangentMode = 3;
constexpr int32_t kSegmentCapacity = 200000;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Compares just the length of the prefix, so the empty default accepts any value once PS2TS is
// set, while "NumPoints" needs a value that begins with it.
bool ps2ts(const char* prefix = "")
{
    const char* v = std::getenv("PS2TS");
    return v != nullptr && std::strncmp(v, prefix, std::strlen(prefix)) == 0;
}

// A kernel-interface list, deleted when it goes.
struct KiList {
    // 0 means no list is held. The holder must not be copied, or two destructors would delete the
    // same list.
    int tag = 0;
    ~KiList()
    {
        if (tag != 0) {
            int ifail = 0;
            DELIST(&tag, &ifail);
        }
    }
};

// The tags of a loop's connected entities of one class (none on failure).
std::vector<int> connected(int loop, int cls)
{
    KiList list;
    int count = 0;
    int ifail = 0;
    IDCOEN(&loop, &cls, &list.tag, &count, &ifail);
    if (EdsPsCheckStatus(ifail) != 0 || count <= 0) {
        return {};
    }
    std::vector<int> tags(static_cast<size_t>(count));
    // Kernel list positions count from 1, so this reads the list from its start.
    int first = 1;
    GTTGLI(&list.tag, &first, &count, tags.data(), &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return {};
    }
    return tags;
}

// The polyline of one fin or edge in the loop's direction and the face's
// placement, as floats.
int32_t edgePoints(int entity, double tolerance, const int32_t* face, std::vector<float>& points)
{
    points.clear();
    int enquiry = 0;
    int curve = 0;
    int sense = 0;
    double bounds[2] = {};
    int ifail = 0;
    OUGEEF(&entity, &enquiry, &curve, &sense, bounds, &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return kFitKernelLoopsFailed;
    }
    KiList list;
    int count = 0;
    OUCOCU(&curve, bounds, &tolerance, &list.tag, &count, &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return kFitKernelLoopsFailed;
    }
    if (count <= 0) {
        return kFitNoPoints;
    }
    std::vector<double> xyz(3 * static_cast<size_t>(count));
    int first = 1;
    // The list is read as single reals, three per point: 5 points ask for 15.
    int reals = 3 * count;
    GTRLLI(&list.tag, &first, &reals, xyz.data(), &ifail);
    if (EdsPsCheckStatus(ifail) != 0) {
        return kFitKernelLoopsFailed;
    }
    // Three rows of four, rotation and scale first and the shift last: y uses m[4] to m[6] and
    // adds m[7]. It is applied when word 3 of the face is non-zero.
    const float* m = BlobReals(face, 6);
    points.resize(xyz.size());
    for (int i = 0; i < count; ++i) {
        // The points come in the curve's own direction, so sense 0 reads them backwards: with 5
        // points, i = 0 takes point 4 and i = 4 takes point 0.
        const double* p = &xyz[3 * static_cast<size_t>(sense == 0 ? count - 1 - i : i)];
        float* q = &points[3 * static_cast<size_t>(i)];
        if (face[3] != 0) {
            for (int r = 0; r < 3; ++r) {
                q[r] = static_cast<float>(m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3]);
            }
        } else {
            for (int r = 0; r < 3; ++r) {
                q[r] = static_cast<float>(p[r]);
            }
        }
    }
    return 0;
}

double chord(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// False when the curve is shorter than the tolerance along its three points
// at 0, 0.5 and 1 (or cannot be evaluated).
bool longEnough(const int32_t* curve, float tolerance)
{
    double p[3][12] = {};
    for (int k = 0; k < 3; ++k) {
        int32_t st = 0;
        // Evaluates at 0, 0.5 and 1, which covers the curve because its parameter runs over the
        // unit range.
        SgmEvalCurveD(curve, 0.5 * k, 0, p[k], &st);
        if (st != 0) {
            return false;
        }
    }
    // Two chords are added because a closed curve has coinciding ends: a single end-to-end chord
    // would be 0 and drop a full circle. A length equal to the tolerance is kept.
    return !(tolerance > chord(p[0], p[1]) + chord(p[1], p[2]));
}

int32_t* copyBlock(const int32_t* blob)
{
    // Copies as many words as the blob states at index 1. The caller owns the copy and releases it
    // with MemFree; null means no memory.
    auto* out = static_cast<int32_t*>(MemAlloc(kApp, 4 * static_cast<uint64_t>(blob[1]), __FILE__, __LINE__));
    if (out != nullptr) {
        std::memcpy(out, blob, 4 * static_cast<size_t>(blob[1]));
    }
    return out;
}

// The curve of one kernel loop, or a code.
int32_t loopCurve(int32_t loopNumber, int loop, float tolerance, double scale, const int32_t* face, int32_t** made)
{
    *made = nullptr;
    // Fins are asked for first and edges serve as the fallback. A failed fin query also gives an
    // empty list, so it too leads to the edges.
    std::vector<int> entities = connected(loop, kFinClass);
    if (entities.empty()) {
        entities = connected(loop, kEdgeClass);
    }
    if (entities.empty()) {
        if (DbIsProductionCode() == 0) {
            std::printf("%s, line %d: %s\n", "PSFace2TrimSfFitLoops", 230,
                        "Error -- Loop has no fin(s). Under development.");
            std::fflush(stdout);
        }
        return kFitNoLoops;
    }
    std::vector<int32_t> area;
    // Holds one entry more than there are kept curves, the last being where the next curve goes.
    // Curves of 50 and 70 words give 1, 51, 121.
    std::vector<int32_t> starts{1};
    std::vector<float> points;
    for (size_t j = 0; j < entities.size(); ++j) {
        // Points are sampled before the face's placement is applied, so the tolerance is divided
        // by its scale: 0.001 at scale 2 samples at 0.0005, which becomes 0.001 again once placed.
        if (const int32_t st = edgePoints(entities[j], tolerance / scale, face, points); st != 0) {
            return st;
        }
        const int32_t n = static_cast<int32_t>(points.size() / 3);
        if (ps2ts("NumPoints")) {
            std::printf("Loop=%-3d  edge=%-3d   npts=%d\n", loopNumber, static_cast<int32_t>(j) + 1, n);
            for (int32_t i = 0; i < n; ++i) {
                std::printf("%10.4f %10.4f %10.4f\n", points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            }
            std::fflush(stdout);
        }
        // A single point spans no curve, so the edge is left out and the loop goes on with the
        // next one.
        if (n < 2) {
            continue;
        }
        // Writing starts at the last entry of starts, so a curve that was not kept is overwritten
        // by the next. The resize may move the area, so pointers into it are taken afterwards.
        const size_t at = static_cast<size_t>(starts.back() - 1);
        area.resize(at + 13 * static_cast<size_t>(n) + 10);
        const int32_t m = std::max(3 * n, 1200);
        // Takes the larger of two estimates. For n = 10, m is 1200 and they are 12,120 and 3,600 +
        // 200 + 50 = 3,850, so 12,120 floats are reserved.
        std::vector<float> work(std::max<size_t>(12 * static_cast<size_t>(n) + 12000,
                                                 3 * static_cast<size_t>(m) + std::max(n, 200) + 5 * n));
        std::vector<int32_t> flags(static_cast<size_t>(n), 0);
        std::vector<float> tangents(3 * static_cast<size_t>(n), 0.0f);
        int32_t status = 0;
        // The same scratch block is passed as reals and as integers, so the two arguments overlap.
        GEO_BUILD_PW_CUBIC_CURVE(points.data(), &n, &kEndTangentMode, area.data() + at, work.data(),
                                 reinterpret_cast<int32_t*>(work.data()), &status, &tolerance, flags.data(),
                                 tangents.data(), &kCompany);
        // Refuses on a positive status alone; zero and negative values go on to the length test.
        if (status > 0) {
            return kFitCurveNotBuilt;
        }
        if (longEnough(area.data() + at, tolerance)) {
            // Advancing the start is what keeps the curve; the step is the blob's own word count.
            starts.push_back(starts.back() + area[at + 1]);
        }
    }
    const int32_t kept = static_cast<int32_t>(starts.size()) - 1;
    if (kept == 0) {
        // No edge survived: an empty loop would map to nothing.
        return kFitNoLoops;
    }
    // A lone curve is returned as it is, with no composite around it.
    if (kept == 1) {
        *made = copyBlock(area.data());
        return *made == nullptr ? kFitNoMemory : 0;
    }
    const int32_t total = starts.back() - 1;
    // Room for the member curves, 2000 words and two more per curve: two curves of 120 words
    // together get 2,124.
    std::vector<int32_t> out(static_cast<size_t>(total) + 2000 + 2 * static_cast<size_t>(kept));
    std::vector<float> params(static_cast<size_t>(kept) + 1);
    const int32_t xform = 0;
    float length = -1.0f;
    GEO_BUILD_COMPOSITE_CURVE(&kept, starts.data(), area.data(), &xform, kIdentity, &kCompany, params.data(), &length,
                              out.data());
    *made = copyBlock(out.data());
    return *made == nullptr ? kFitNoMemory : 0;
}

// Adds curves from *loops onward, so the caller sets it to 0 first. On a failure the curves made
// so far stay in the list, counted, for the caller to release.
int32_t fitLoops(const int32_t* face, int32_t* loops, int32_t** curves)
{
    if (face[0] != kMdcSurface) {
        return kFitNotKernelFace;
    }
    int32_t tag = 0;
    if (SgmBlobGetPsTag(face, &tag) != 0 || tag == 0) {
        return 1;
    }
    int32_t kind = 0;
    int32_t id = 0;
    if (const int32_t st = SgmFindEntityTag(tag, &kind, &id); st != 0) {
        return st;
    }
    int32_t stored = 0;
    int32_t edges = 0;
    int32_t status = 0;
    // The first call asks for the counts alone, with no list; the second fills a list sized from
    // that answer.
    SgmDbGetNumLoopsFace(id, 0, &stored, &edges, nullptr, &status);
    if (status != 0) {
        return status;
    }
    if (stored <= 0) {
        return kFitNoLoops;
    }
    std::vector<int32_t> perLoop(static_cast<size_t>(stored), 0);
    SgmDbGetNumLoopsFace(id, 1, &stored, &edges, perLoop.data(), &status);
    if (status != 0) {
        return status;
    }
    int32_t count = 0;
    int32_t* kernelLoops = nullptr;
    // The tags come with the outer loop first, and the curves are stored in that same order.
    if (SgmPkFaceLoopsOuterFirst(0, tag, &count, &kernelLoops) != 0) {
        return kFitKernelLoopsFailed;
    }
    struct Release {
        int32_t* p;
        ~Release() { PK_MEMORY_free(p); }
    } release{kernelLoops};
    if (count <= 0) {
        std::printf("Error -- Face has no loop(s). Under development.\n");
        std::fflush(stdout);
        return kFitNoLoops;
    }
    // The caller's list has room for the stored loops only.
    if (count > stored) {
        return kSgmLoopMismatch;
    }
    float tolerance = kDefaultTolerance;
    const int32_t report = 0;
    if (APP_DB_GET_GEO_TOL(&report, &tolerance) != 0) {
        // Set again because a failed call may already have written to the variable.
        tolerance = kDefaultTolerance;
    }
    const double scale = SgmBlobScaleFactor(face);
    for (int32_t k = 0; k < count; ++k) {
        int32_t fins = 0;
        PK_TAG_t* finTags = nullptr;
        if (PK_LOOP_ask_fins(kernelLoops[k], &fins, &finTags) != 0) {
            return kFitKernelLoopsFailed;
        }
        // The tags are dropped at once: the call matters here for its status, and loopCurve looks
        // up the loop's entities itself.
        PK_MEMORY_free(finTags);
        int32_t* curve = nullptr;
        if (const int32_t st = loopCurve(k + 1, kernelLoops[k], tolerance, scale, face, &curve); st != 0) {
            return st;
        }
        // The count moves on once a curve exists, so entries below *loops own a block.
        curves[(*loops)++] = curve;
    }
    return 0;
}

} // namespace

// Takes the mean length of the three placement rows: a plain rotation gives 1 and a uniform
// doubling (2 + 2 + 2) / 3 = 2. Blob types outside the two ranges count as unscaled.
extern "C" double SgmBlobScaleFactor(const int32_t* blob)
{
    const int32_t type = blob[0];
    if (!((type >= 101 && type <= 121) || (type >= 1001 && type <= 1050))) {
        return 1.0;
    }
    double sum = 0;
    for (int r = 0; r < 3; ++r) {
        const float* row = BlobReals(blob, 6 + 4 * r);
        // The fourth value of a row is its shift and has no part in the scale.
        sum += std::sqrt(double{row[0]} * row[0] + double{row[1]} * row[1] + double{row[2]} * row[2]);
    }
    return sum / 3;
}

extern "C" int32_t PSFace2TrimSfFitLoops(const int32_t* face, int32_t* loops, int32_t** curves)
{
    *loops = 0;
    const int32_t code = fitLoops(face, loops, curves);
    if (code != 0) {
        // The entries are nulled as well as released, because the calling fit frees its whole list
        // on exit and would otherwise release them twice.
        for (int32_t i = 0; i < *loops; ++i) {
            MemFree(kApp, curves[i], __FILE__, __LINE__);
            curves[i] = nullptr;
        }
        *loops = 0;
        if (ps2ts()) {
            std::printf("PSFace2TrimSfFitLoops Error=%d\n", code);
            std::fflush(stdout);
        }
    }
    return code;
}

// The code names the stage: 1 no kernel tag, 2 no stored loops, 3 no loop curves, 4 no parent, 5
// loops not mapped or no memory for the result, 6 no parameter grid. *result is null unless 0 is
// returned.
extern "C" int32_t PSFace2TrimSfFit1(int32_t, const int32_t* face, int32_t** result)
{
    *result = nullptr;
    int32_t tag = 0;
    if (SgmBlobGetPsTag(face, &tag) != 0 || tag == 0) {
        return 1;
    }
    int32_t kind = 0;
    int32_t id = 0;
    int32_t stored = 0;
    int32_t edges = 0;
    int32_t status = 0;
    if (SgmFindEntityTag(tag, &kind, &id) != 0) {
        return 2;
    }
    SgmDbGetNumLoopsFace(id, 0, &stored, &edges, nullptr, &status);
    if (status != 0 || stored <= 0) {
        return 2;
    }
    // One slot per stored loop is enough, since fitLoops refuses a face for which the kernel
    // reports more.
    std::vector<int32_t*> loopCurves(static_cast<size_t>(stored), nullptr);
    int32_t* parent = nullptr;
    int64_t grid = 0;
    // Keeps references, so parent and grid are released with the values they receive later,
    // whichever return is taken.
    struct Cleanup {
        std::vector<int32_t*>& curves;
        int32_t*& parent;
        int64_t& grid;
        ~Cleanup()
        {
            for (int32_t* c : curves) {
                MemFree(kApp, c, __FILE__, __LINE__);
            }
            MemFree(kApp, parent, __FILE__, __LINE__);
            if (grid != 0) {
                MEM_FREE_WORDS(&grid);
            }
        }
    } cleanup{loopCurves, parent, grid};

    int32_t loops = 0;
    if (PSFace2TrimSfFitLoops(face, &loops, loopCurves.data()) != 0 || loops <= 0) {
        return 3;
    }
    int64_t total = 0;
    for (int32_t i = 0; i < loops; ++i) {
        total += loopCurves[i][1];
    }
    // Twice the capacity passed to the loop mapping below: a total of 200 words gives 7,200 here
    // and 3,600 there.
    std::vector<int32_t> area(26 * static_cast<size_t>(total) + 2000);
    std::vector<int32_t> starts(static_cast<size_t>(loops) + 1);
    int64_t used = 0;
    for (int32_t i = 0; i < loops; ++i) {
        std::memcpy(area.data() + used, loopCurves[i], 4 * static_cast<size_t>(loopCurves[i][1]));
        // Stored counting from 1, while used counts from 0: curves of 120 and 80 words start at 1
        // and 121.
        starts[static_cast<size_t>(i)] = static_cast<int32_t>(used + 1);
        used += loopCurves[i][1];
    }
    // The parent is made in the fit mode held by the trimmed-surface buffer, where the exact route
    // passes 0.
    SgmDisassembleParasolidSurf(face, -1.0f, SgmTrimSfBufferFitMode(), &parent, &status);
    if (status != 0 || parent == nullptr) {
        return 4;
    }
    // Must come after the parent and before the loop mapping, which takes the grid by address. It
    // is released as pool words, not with MemFree.
    SRF_PARAM_GRID(parent, &grid, &status);
    if (status != 0 || grid == 0) {
        return 6;
    }
    const int32_t capacity = static_cast<int32_t>(13 * total + 1000);
    const int32_t square = 0;
    std::vector<int32_t> segments(kSegmentCapacity);
    std::vector<int32_t> pieces(4 * static_cast<size_t>(loops) + 4);
    // Grows with the loop count: two loops get 98,500 entries.
    std::vector<int32_t> table(48000 * static_cast<size_t>(loops) + 2500);
    int32_t count = 0;
    float box[4] = {};
    // The area and starts passed here go on to both trimmed-surface builders, so they must stay
    // alive and unmoved until the second has run.
    FACE_UV_LOOPS_BUILD(&loops, starts.data(), &capacity, area.data(), parent, &grid, &square, &kSegmentCapacity,
                        segments.data(), &count, box, pieces.data(), table.data(), &status);
    if (status != 0) {
        return 5;
    }
    float faceArea = -1.0f;
    SgmBlobGetSurfaceArea(face, &faceArea);
    const double surfaceArea = faceArea;
    // Widened to double for the builder, in the order low u, high u, low v, high v. The exact
    // route passes 0 and 1 here instead.
    const double uLo = box[0], uHi = box[1], vLo = box[2], vHi = box[3];
    const int32_t xform = 0;
    int32_t words = 0;
    GEO_BUILD_TRIMMED_SURFACE_A(parent, &loops, starts.data(), pieces.data(), table.data(), &words);
    // The size reported by the first builder decides the room for the second, with a floor of
    // 200,000 words and 8 spare words beyond the report.
    std::vector<int32_t> out(std::max<size_t>(static_cast<size_t>(kSegmentCapacity), static_cast<size_t>(words) + 8));
    std::vector<int32_t> flags(2 * static_cast<size_t>(loops), 0);
    GEO_BUILD_TRIMMED_SURFACE_B(parent, &loops, starts.data(), pieces.data(), table.data(),
                                reinterpret_cast<float*>(area.data()), &uLo, &uHi, &vLo, &vHi, &kCompany, &xform,
                                kIdentity, &surfaceArea, flags.data(), out.data());
    void* block = nullptr;
    // The result moves into a block of just its stated length, because the vector ends with this
    // function and the caller releases the result with MemGet.
    if (MemGet(1, 4 * out[1], &block) != 0 || block == nullptr) {
        return 5;
    }
    std::memcpy(block, out.data(), 4 * static_cast<size_t>(out[1]));
    *result = static_cast<int32_t*>(block);
    return 0;
}
