/*
 * Reads integer blobs that stand for solid-kernel curves and faces, and finds the stored entity
 * and the loop count behind them. Word 0 of a blob is its type, word 1 bounds the word positions
 * that may be read, and word 5 is the 1-based start of its type data. A model reference from the
 * type data leads through the model-tag associations to a stored curve or surface. Type 1010 gets
 * its loop count from the database by that surface id; other blobs go through their stored surface
 * blob. The next-association calls take no tag, so they continue the preceding find and must
 * follow it directly.
 */
#include "sgm/db/kernel_blob_access.h"

#include <cstdint>

#include "db/geometry/cad_model_index.h"
#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/stored_blobs.h"

namespace {

constexpr int32_t kMdcCurve = 112;
constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kMdcParentSurface = 1035;
// Flag of a face naming its surface entity in place of a model tag.
constexpr int32_t kNamesSurfaceEntity = 8;

// Type-data word k of a blob, when it lies inside the blob.
bool typeData(const int32_t* blob, int32_t k, int32_t* value)
{
    // Word 5 is 1-based, hence the minus 1: with blob[5] = 21, k = 2 reads blob[22]. The sum is
    // made in 64 bits so that a large start cannot wrap round into the valid range.
    const int64_t at = int64_t{blob[5]} - 1 + k;
    if (at < 0 || at >= blob[1]) {
        return false;
    }
    *value = blob[at];
    return true;
}

bool isFaceType(int32_t type)
{
    return type == kMdcSurface || type == kMdcParentSurface;
}

// A face whose type-data word 1 holds its surface entity's id.
bool namesSurface(const int32_t* blob)
{
    int32_t flags = 0;
    // The flag is one bit, so word 2 = 12 counts as set (12 & 8 = 8). A face too short to hold
    // word 2 is treated as carrying a model tag.
    return isFaceType(blob[0]) && typeData(blob, 2, &flags) && (flags & kNamesSurfaceEntity) != 0;
}

} // namespace

int32_t SgmBlobIsKernelBacked(const int32_t* blob)
{
    return blob[0] == kMdcCurve || isFaceType(blob[0]) ? 1 : 0;
}

int32_t SgmBlobGetPsTag(const int32_t* blob, int32_t* tag)
{
    return sgmBlobPsTag(blob, tag);
}

int32_t SgmBlobGetModelRef(const int32_t* blob, int32_t* reference)
{
    *reference = 0;
    int32_t word1 = 0;
    if (SgmBlobIsKernelBacked(blob) == 0 || !typeData(blob, 1, &word1)) {
        return kSgmNotKernelBacked;
    }
    // Word 1 has two meanings. With the flag it is a surface id, and the model tag has to be
    // looked up under kind 3; without it the word is the reference itself.
    if (namesSurface(blob)) {
        return mDbFindEntityModelTag(3, word1, reference);
    }
    *reference = word1;
    return 0;
}

// A face that names its surface gives the id straight away. Otherwise the model tag's associations
// are walked and the one of the blob's own kind is taken.
int32_t SgmBlobGetCadModelId(const int32_t* blob, int32_t* id)
{
    *id = 0;
    int32_t reference = 0;
    if (SgmBlobIsKernelBacked(blob) == 0 || !typeData(blob, 1, &reference)) {
        return kSgmNoCadEntity;
    }
    if (namesSurface(blob)) {
        *id = reference;
        return 0;
    }
    const int32_t wanted = blob[0] == kMdcCurve ? 2 : 3;
    int32_t found = 0;
    int32_t entity = 0;
    int32_t kind = 0;
    int32_t eid = 0;
    // The walk runs to its end even after a match, because a second match makes the answer
    // ambiguous: one surface gives its id, two give kSgmNoCadEntity, and so does none.
    for (int32_t st = mDbFindModelTagEntity(reference, &kind, &eid); st == 0; st = mDbNextModelTagEntity(&kind, &eid)) {
        if (kind == wanted) {
            ++found;
            entity = eid;
        }
    }
    if (found != 1) {
        return kSgmNoCadEntity;
    }
    *id = entity;
    return 0;
}

// Scans the tag records one by one, so the cost grows with their number. On success the
// association walk stands at the entity returned, which is what SgmNextEntityOfTag goes on from.
// When the scan runs out, the status that ended it is returned.
int32_t SgmFindEntityTag(int32_t kernelTag, int32_t* kind, int32_t* id)
{
    int32_t tagId = 0;
    int32_t st = mDbGetFirstTagId(&tagId);
    for (; st == 0; st = mDbGetNextTagId(&tagId)) {
        void* record = nullptr;
        // A record that cannot be read is passed over like one with another kernel tag; neither
        // ends the scan.
        if (mDbGetTagReadKeyId(tagId, &record) != 0 || geomrec::word(record, geomrec::kTagKernelTag) != kernelTag) {
            continue;
        }
        if (mDbFindModelTagEntity(tagId, kind, id) == 0) {
            return 0;
        }
    }
    return st;
}

int32_t SgmNextEntityOfTag(int32_t* kind, int32_t* id)
{
    return mDbNextModelTagEntity(kind, id);
}

int32_t sgmLoopData(const int32_t* blob, const int32_t** stored, int32_t* word)
{
    const int32_t* b = nullptr;
    if (const int32_t st = sgmStoredSurfaceBlob(blob, &b); st != 0) {
        return st;
    }
    // For a trimmed surface the loop count is word 0 of the type data, so a valid start is all
    // that needs checking.
    const int32_t tail = b[5];
    if (b[0] == kTrimmedSurface) {
        if (tail < 1 || tail > b[1]) {
            return kSgmNotAFace;
        }
        *stored = b;
        *word = tail - 1;
        return 0;
    }
    if (b[0] != kCompositeTrimSurface) {
        return kSgmNotAFace;
    }
    int32_t a = 0;
    int32_t bw = 0;
    int32_t c = 0;
    // The composite form is reached by offsets that lead to further offsets. With tail = 21 and a
    // = 10, bw is type-data word 25 (b[45]); with bw = 40, c is word 45 (b[65]); c = 10 then puts
    // the loop count at 21 + 40 + 10 - 2 = b[69]. Each hop is bounds-checked before its value is
    // used.
    if (!typeData(b, 5, &a) || !typeData(b, a + 15, &bw) || !typeData(b, bw + 5, &c)) {
        return kSgmNotAFace;
    }
    const int64_t at = int64_t{tail} + bw + c - 2;
    if (at < 0 || at >= b[1]) {
        return kSgmNotAFace;
    }
    *stored = b;
    *word = static_cast<int32_t>(at);
    return 0;
}

int32_t SgmBlobGetLoopDataIndex(const int32_t* blob, int32_t* index)
{
    *index = 0;
    const int32_t* stored = nullptr;
    int32_t word = 0;
    if (const int32_t st = sgmLoopData(blob, &stored, &word); st != 0) {
        return st;
    }
    int64_t offset = 0;
    if (stored != blob) {
        // Counted from the given blob: the referenced blob must lie after it.
        const auto from = reinterpret_cast<uintptr_t>(blob);
        const auto to = reinterpret_cast<uintptr_t>(stored);
        // Bounds the distance so that offset + word + 1 still fits an int32. A stored blob 100
        // words further on with its count in word 20 gives index 121.
        if (to <= from || (to - from) / 4 > INT32_MAX - static_cast<uintptr_t>(word) - 1) {
            return kSgmNotAFace;
        }
        offset = static_cast<int64_t>((to - from) / 4);
    }
    *index = static_cast<int32_t>(offset + word + 1);
    return 0;
}

int32_t sgmKernelFaceLoops(const int32_t* blob, int32_t* surfaceId, int32_t* loops)
{
    if (const int32_t st = SgmBlobGetCadModelId(blob, surfaceId); st != 0) {
        return st;
    }
    int32_t edges = 0;
    int32_t status = 0;
    // With check 0 the per-loop array may be null and the incoming *loops is not compared; the
    // edge total is dropped.
    SgmDbGetNumLoopsFace(*surfaceId, 0, loops, &edges, nullptr, &status);
    return status;
}

// Returns the count itself, so a failure and a face without loops both give 0.
int32_t SgmBlobGetNumLoops(const int32_t* blob)
{
    if (blob == nullptr) {
        return 0;
    }
    if (blob[0] == kMdcSurface) {
        int32_t id = 0;
        int32_t loops = 0;
        return sgmKernelFaceLoops(blob, &id, &loops) == 0 ? loops : 0;
    }
    const int32_t* stored = nullptr;
    int32_t word = 0;
    return sgmLoopData(blob, &stored, &word) == 0 ? stored[word] : 0;
}

// The largest loop id stored for the surface serves as the loop count. With check set, *loops is
// an input too, and a mismatch returns before any output but the status is written.
void SgmDbGetNumLoopsFace(int32_t surfaceId, int32_t check, int32_t* loops, int32_t* edges, int32_t* perLoop,
                          int32_t* status)
{
    int32_t stored = 0;
    *status = mDbGetMaxSurfaceLoopId(surfaceId, &stored);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    if (check != 0 && *loops != stored) {
        *status = kSgmLoopMismatch;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    *loops = stored;
    *status = mDbGetSurfaceAttr(surfaceId, edges);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    if (check == 0) {
        return;
    }
    // Reached only with check set, when *loops and *edges already hold their results.
    if (perLoop == nullptr) {
        *status = kSgmLoopMismatch;
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    *status = mDbCountSurfaceLoopEdges(surfaceId, stored, perLoop);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
}
