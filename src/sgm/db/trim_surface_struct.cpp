/*
 * Unfolds a face blob into a structure of loops and edges, and extracts single edges as curve
 * blobs. SgmMakeTrimSurfStruct asks the blob for its loop and edge counts and builds the loops
 * through SgmTrimLoopBuild, which gets its edges from SgmEstablishEdge and their curves from
 * SgmExtractEdgeCurve. sgmdbextedgts shares the segment lookup and curve building, but writes into
 * the caller's buffer and also takes kernel faces. Each new record is hooked into its chain before
 * the next is made, so a failure midway can release what exists so far.
 */
#include "sgm/db/trim_surface_struct.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/blob_queries.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/db/topology_lists.h"
#include "sgm/eval/trim_param_toolkit.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kMemApplication = 7;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kNoEdge = 1;
constexpr int32_t kSegmentWords = 12;

// The zero fill is relied on by the clean-up code: links and blobs that were not set yet read as
// null, so a half-built record can be released like a finished one.
template <typename T>
T* zeroed(int32_t* status)
{
    void* p = MemAlloc(kMemApplication, sizeof(T), __FILE__, __LINE__);
    if (p == nullptr) {
        *status = kSgmNoMemory;
        return nullptr;
    }
    std::memset(p, 0, sizeof(T));
    *status = 0;
    return static_cast<T*>(p);
}

void release(void* p)
{
    if (p != nullptr) {
        MemFree(kMemApplication, p, __FILE__, __LINE__);
    }
}

void freeEdges(SgmTrimLoop* loop)
{
    for (SgmTrimEdge* e = loop->firstEdge; e != nullptr;) {
        // The link is read before the record that holds it is released.
        SgmTrimEdge* next = e->next;
        release(e->second);
        release(e->curve);
        release(e);
        e = next;
    }
    loop->firstEdge = nullptr;
}

void freeLoop(SgmTrimLoop* loop)
{
    freeEdges(loop);
    release(loop);
}

// The segment run of an edge and the surface its curve lies on.
struct EdgeRun {
    int32_t count = 0;
    const float* segments = nullptr;
    const int32_t* surface = nullptr;
};

// Finds the trimming segments of one edge, numbered from 1, and the surface they lie on. The
// pointers in run lead into existing blobs and own nothing; false means a number out of range or a
// lookup that failed.
bool edgeRun(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, EdgeRun* run)
{
    const int32_t edges = sgmdbqedlp(blob, loopNumber);
    if (edgeNumber < 1 || edgeNumber > edges) {
        return false;
    }
    // With word 4 set the edges are counted from the other end: in a loop of 4 edges, edge 1
    // becomes 4 and edge 3 becomes 2.
    const int32_t edge = blob[4] != 0 ? edges - edgeNumber + 1 : edgeNumber;
    int32_t first = 0, last = 0;
    int32_t loopSegments = 0;
    const float* segments = nullptr;
    if (SgmBlobEdgeSegmentRange(blob, loopNumber, edge, &first, &last) != 0 ||
        SgmTrmLpGt(loopNumber, blob, &loopSegments, &segments) != 0 || first < 1 || last > loopSegments ||
        last < first) {
        return false;
    }
    // The range is 1-based with both ends included: first 5 and last 7 give 3 segments, starting
    // 48 floats (12 x 4) into the loop's data.
    run->count = last - first + 1;
    run->segments = segments + static_cast<ptrdiff_t>(kSegmentWords) * (first - 1);
    if (blob[0] == kCompositeTrimSurface) {
        run->surface = blob;
        return true;
    }
    const int32_t* stored = nullptr;
    int32_t at = 0;
    if (sgmLoopData(blob, &stored, &at) != 0) {
        return false;
    }
    // The word after at holds a 1-based offset counted from at, hence the -1: with at 40 and an
    // offset of 33 the surface starts at word 72.
    run->surface = stored + at + stored[at + 1] - 1;
    return true;
}

// Builds the curve and then sets header words on it. The builder has to run first, since words 3,
// 4 and 6 to 17 are adjusted in its output. A composite surface passes no transform; otherwise the
// face's twelve transform words are copied to the curve as well.
void buildCurve(const int32_t* blob, const EdgeRun& run, int32_t* curve)
{
    const int32_t stride = 3;
    const int32_t composite = blob[0] == kCompositeTrimSurface;
    const int32_t xform = composite ? 0 : blob[3];
    const float* matrix = reinterpret_cast<const float*>(blob + 6);
    GEO_BUILD_CURVE_ON_SURFACE(&run.count, &stride, run.segments, run.surface, &blob[2], &xform, matrix, curve);
    // Matches the reversed edge count in edgeRun: a face with word 4 set gives curves with word 4
    // set.
    if (blob[4] != 0) {
        curve[4] = 1;
    }
    if (xform != 0) {
        std::memcpy(curve + 6, blob + 6, 12 * sizeof(int32_t));
        curve[3] = 1;
    }
}

// Takes the curve from the database instead of building it from segments. The loop count is needed
// first, because it sizes the array of edge counts per loop.
int32_t kernelFaceEdge(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t* buffer)
{
    int32_t surfaceId = 0, loops = 0, edges = 0, status = 0;
    if (sgmKernelFaceLoops(blob, &surfaceId, &loops) != 0 || loopNumber < 1 || loopNumber > loops) {
        return kNoEdge;
    }
    std::vector<int32_t> perLoop(static_cast<size_t>(loops));
    SgmDbGetNumLoopsFace(surfaceId, 1, &loops, &edges, perLoop.data(), &status);
    if (status != 0 || edgeNumber < 1 || edgeNumber > perLoop[static_cast<size_t>(loopNumber - 1)]) {
        return kNoEdge;
    }
    // Edge entries of a face run on through its loops, so the edges of the earlier loops are
    // added: with loops of 4 and 3 edges, edge 2 of loop 2 is entry 6.
    int32_t entry = edgeNumber;
    for (int32_t k = 1; k < loopNumber; ++k) {
        entry += perLoop[static_cast<size_t>(k - 1)];
    }
    int32_t curveId = 0, sense = 0;
    const int32_t* stored = nullptr;
    if (DbGetFaceEdgeEntry(surfaceId, entry, &curveId, &sense, nullptr) != 0 ||
        SgmUGetCurveBlobById(curveId, &stored) != 0) {
        return kNoEdge;
    }
    // No size is passed in, so buffer must have room for the stored curve's full length, stored[1]
    // words. The sense then goes into word 4 of the copy, leaving the stored curve as it was.
    std::memcpy(buffer, stored, 4 * static_cast<size_t>(stored[1]));
    buffer[4] = sense;
    return 0;
}

} // namespace

SgmTrimSurf* SgmAllocTrimSurf(int32_t* status)
{
    return zeroed<SgmTrimSurf>(status);
}

SgmTrimLoop* SgmAllocTrimLoop(int32_t* status)
{
    return zeroed<SgmTrimLoop>(status);
}

SgmTrimEdge* SgmAllocTrimEdge(int32_t* status)
{
    return zeroed<SgmTrimEdge>(status);
}

int32_t sgmdbextedgts(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t* buffer)
{
    if (blob == nullptr || buffer == nullptr) {
        return kNoEdge;
    }
    if (blob[0] == kMdcSurface) {
        return kernelFaceEdge(blob, loopNumber, edgeNumber, buffer);
    }
    EdgeRun run;
    if ((blob[0] != kTrimmedSurface && blob[0] != kCompositeTrimSurface) ||
        !edgeRun(blob, loopNumber, edgeNumber, &run)) {
        return kNoEdge;
    }
    buildCurve(blob, run, buffer);
    return 0;
}

int32_t SgmExtractEdgeCurve(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t** curve)
{
    *curve = nullptr;
    EdgeRun run;
    if (blob == nullptr || (blob[0] != kTrimmedSurface && blob[0] != kCompositeTrimSurface) ||
        !edgeRun(blob, loopNumber, edgeNumber, &run)) {
        return kNoEdge;
    }
    // The room follows from the parent surface and the segment count: a parent of 100 words and 4
    // segments give 100 + 52 + 51 = 203 words, or 812 bytes.
    const uint64_t words = static_cast<uint64_t>(run.surface[1]) + 13 * static_cast<uint64_t>(run.count) + 51;
    auto* block = static_cast<int32_t*>(MemAlloc(kMemApplication, 4 * words, __FILE__, __LINE__));
    if (block == nullptr) {
        return kNoEdge;
    }
    buildCurve(blob, run, block);
    *curve = block;
    return 0;
}

SgmTrimEdge* SgmEstablishEdge(SgmTrimLoop* loop, SgmTrimEdge* previous, int32_t loopNumber, int32_t edgeNumber,
                              int32_t* status)
{
    SgmTrimEdge* edge = SgmAllocTrimEdge(status);
    if (edge == nullptr) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return nullptr;
    }
    edge->owner = loop;
    // The face blob is reached through the loop, so loop->owner must be set before this call, as
    // SgmTrimLoopBuild does.
    if ((*status = SgmExtractEdgeCurve(loop->owner->surface, loopNumber, edgeNumber, &edge->curve)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        release(edge->curve);
        release(edge);
        return nullptr;
    }
    // Linking waits until the curve exists. A failed edge is therefore not reachable from
    // previous, and the chain stays fit for freeLoop.
    edge->previous = previous;
    if (previous != nullptr) {
        previous->next = edge;
    }
    return edge;
}

SgmTrimLoop* SgmTrimLoopBuild(SgmTrimSurf* surf, SgmTrimLoop* previous, int32_t link, int32_t edgeCount,
                              int32_t value, int32_t loopCode, int32_t loopNumber, int32_t* status)
{
    SgmTrimLoop* loop = SgmAllocTrimLoop(status);
    if (loop == nullptr) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return nullptr;
    }
    loop->owner = surf;
    // Checked while the loop has no edges yet, so releasing the bare record is enough.
    if (link != 1 && link != 2) {
        release(loop);
        *status = -1;
        return nullptr;
    }
    loop->numEdges = edgeCount;
    loop->value = value;
    loop->loopCode = loopCode;
    SgmTrimEdge* last = nullptr;
    for (int32_t k = 1; k <= edgeCount; ++k) {
        SgmTrimEdge* edge = SgmEstablishEdge(loop, last, loopNumber, k, status);
        if (edge == nullptr) {
            freeLoop(loop);
            return nullptr;
        }
        if (k == 1) {
            // Set on the first pass, not after the loop, because freeLoop starts here to reach the
            // earlier edges when a later one fails.
            loop->firstEdge = edge;
        }
        last = edge;
    }
    if (previous != nullptr) {
        // Link 1 chains both ways, link 2 forward only, leaving loop->previous null. In both cases
        // the other forward link of previous is cleared, so it leads to a single successor.
        if (link == 1) {
            previous->alternativeNext = loop;
            previous->next = nullptr;
            loop->previous = previous;
        } else {
            previous->next = loop;
            previous->alternativeNext = nullptr;
        }
    }
    return loop;
}

void SgmMakeTrimSurfStruct(int32_t* blob, int32_t, SgmTrimSurf** structure, int32_t* status)
{
    *structure = nullptr;
    if (blob == nullptr) {
        *status = kSgmBadArgument;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    SgmTrimSurf* surf = SgmAllocTrimSurf(status);
    if (surf == nullptr) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    // The structure refers to the caller's blob without owning it; SgmFreeTrimmedSurface does not
    // release it.
    surf->surface = blob;
    surf->flag = 0;
    const int32_t loops = SgmBlobGetNumLoops(blob);
    if (loops <= 0) {
        *status = kSgmNoLoops;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        SgmFreeTrimmedSurface(surf);
        return;
    }
    SgmTrimLoop* last = nullptr;
    for (int32_t n = 1; n <= loops; ++n) {
        const int32_t edges = sgmdbqedlp(blob, n);
        if (edges == 0) {
            *status = kSgmNoLoops;
            SGM_TRACE(kSgmTraceStatusOut, *status);
            SgmFreeTrimmedSurface(surf);
            return;
        }
        const bool outer = n == 1;
        // Loop 1 is taken as the outer one. It has no predecessor, so its link 1 chains nothing;
        // the later loops hang on the next links.
        SgmTrimLoop* loop = SgmTrimLoopBuild(surf, last, outer ? 1 : 2, edges, 0,
                                             outer ? kSgmOuterLoopCode : kSgmInnerLoopCode, n, status);
        if (loop == nullptr) {
            SGM_TRACE(kSgmTraceStatusOut, *status);
            SgmFreeTrimmedSurface(surf);
            return;
        }
        if (outer) {
            // From here on SgmFreeTrimmedSurface can reach the loops built so far when a later one
            // fails. The totals grow along with them: loops of 4 and 3 edges end as numLoops 2 and
            // numEdges 7.
            surf->firstLoop = loop;
        }
        surf->numLoops = n;
        surf->numEdges += edges;
        last = loop;
    }
    *structure = surf;
    *status = 0;
}

// Collects the loops over both links before releasing any, because the links sit in the records
// themselves. A loop reached twice is entered once, so it is not released twice and a ring of
// links still ends.
void SgmFreeTrimmedSurface(SgmTrimSurf* structure)
{
    if (structure == nullptr) {
        return;
    }
    std::vector<SgmTrimLoop*> loops;
    std::vector<SgmTrimLoop*> pending{structure->firstLoop};
    while (!pending.empty()) {
        SgmTrimLoop* loop = pending.back();
        pending.pop_back();
        if (loop == nullptr || std::find(loops.begin(), loops.end(), loop) != loops.end()) {
            continue;
        }
        loops.push_back(loop);
        pending.push_back(loop->next);
        pending.push_back(loop->alternativeNext);
    }
    for (SgmTrimLoop* loop : loops) {
        freeLoop(loop);
    }
    release(structure);
}
