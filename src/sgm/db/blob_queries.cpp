/*
 * Answers questions about geometry blobs (whether one is a face, its loops, edges and segments,
 * its resolved length), builds surface references and reads a stored face's edge list. Loop
 * questions take two routes: a type 1010 face gets its edge counts from the store by surface id,
 * while other faces have their loop lists walked word by word. Loops, edges and segments are
 * numbered from 1, while word positions count from 0. Queries mostly answer 0 for a blob they
 * cannot read, so a caller cannot tell that from an empty result.
 */
#include "sgm/db/blob_queries.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/geometry/geometry_queries.h"
#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "db/util/store_status.h"
#include "sgm/db/kernel_blob_access.h"
#include "sgm/db/stored_blobs.h"

namespace {

using namespace geomrec;

constexpr int32_t kTrimmedSurface = 1002;
constexpr int32_t kMdcSurface = 1010;
constexpr int32_t kCompositeTrimSurface = 1030;
constexpr int32_t kSurfaceReference = 1031;
constexpr int32_t kTessellatedSurface = 1042;
// The 31 words are the 27 header words and four tail words at indices 27 to 30: target type,
// surface id, segment and offset. The tail value 28 counts from 1 and so means index 27.
constexpr int32_t kSurfaceRefWords = 31;
constexpr int32_t kSurfaceRefTail = 28;
constexpr int32_t kSurfaceHeaderWords = 27;

bool isSurfaceType(int32_t type)
{
    return type >= 1000 && type < 2000;
}

// The blob a curve or surface blob stands for; non-zero for a solid.
int32_t resolved(const int32_t* blob, const int32_t** out)
{
    // The type word is read at once, so the blob must not be null.
    if (blob[0] < 1000) {
        return mDbResolveCurveRef(blob, out);
    }
    if (isSurfaceType(blob[0])) {
        return sgmStoredSurfaceBlob(blob, out);
    }
    return 1;
}

// The edge-count list of each loop of a face blob (not a kernel face):
// per loop the segment counts of its edges. False for a damaged blob.
bool edgeLists(const int32_t* blob, std::vector<std::vector<int32_t>>& loops)
{
    const int32_t* base = nullptr;
    int32_t at = 0;
    if (sgmLoopData(blob, &base, &at) != 0) {
        return false;
    }
    const int32_t length = base[1];
    auto inside = [length](int64_t i) { return i >= 0 && i < length; };
    if (!inside(at + 1)) {
        return false;
    }
    const int32_t count = base[at];
    // The word after the loop count gives the parent surface's place, counted from 1 at the loop
    // count. With at = 27 and a value of 4, the parent starts at index 30.
    const int64_t parent = int64_t{at} + base[at + 1] - 1;
    if (!inside(parent + 1) || base[parent + 1] < 1) {
        return false;
    }
    // The word after the parent's type is its length, so the loop lists begin right behind it: a
    // parent at 30 with 10 words puts the first at 40.
    int64_t w = parent + base[parent + 1];
    for (int32_t k = 0; k < count; ++k) {
        // Tested in this order so that a count is read only once its position is known to be
        // inside, and its list only once the last word is. A count of 3 at index 40 takes words 41
        // to 43, and the next loop starts at 44. A count of 0 gives an empty loop.
        if (!inside(w) || base[w] < 0 || !inside(w + base[w])) {
            return false;
        }
        loops.emplace_back(base + w + 1, base + w + 1 + base[w]);
        w += 1 + base[w];
    }
    return true;
}

// Per-loop edge counts of a kernel face, from its stored surface's entries.
int32_t kernelFaceEdges(const int32_t* blob, int32_t loopNumber)
{
    int32_t id = 0;
    int32_t loops = 0;
    // The loop number is tested before the query, so perLoop has at least one element when it is
    // indexed. The 0 returned on failure makes callers refuse any edge number.
    if (sgmKernelFaceLoops(blob, &id, &loops) != 0 || loopNumber < 1 || loopNumber > loops) {
        return 0;
    }
    int32_t edges = 0;
    int32_t status = 0;
    std::vector<int32_t> perLoop(static_cast<size_t>(loops));
    SgmDbGetNumLoopsFace(id, 1, &loops, &edges, perLoop.data(), &status);
    return status == 0 ? perLoop[static_cast<size_t>(loopNumber - 1)] : 0;
}

} // namespace

int32_t SgmBlobIsFace(const int32_t* blob)
{
    const int32_t* b = nullptr;
    // Resolved first, so a reference to a trimmed surface counts as a face too.
    if (blob == nullptr || sgmStoredSurfaceBlob(blob, &b) != 0) {
        return 0;
    }
    return b[0] == kTrimmedSurface || b[0] == kMdcSurface || b[0] == kCompositeTrimSurface ? 1 : 0;
}

int32_t SgmBlobIsTessellated(const int32_t* blob)
{
    if (blob == nullptr) {
        return 0;
    }
    if (blob[0] == kTessellatedSurface) {
        return 1;
    }
    if (blob[0] != kTrimmedSurface) {
        return 0;
    }
    const int32_t tail = blob[5];
    if (tail < 0 || tail >= blob[1]) {
        return 0;
    }
    // Finds the surface under the trim: a tail index of 28 with 4 in that word gives 28 - 2 + 4 =
    // 30. References are not followed here, so a 1031 blob answers 0.
    const int64_t parent = int64_t{tail} - 2 + blob[tail];
    return parent >= 0 && parent < blob[1] && blob[parent] == kTessellatedSurface ? 1 : 0;
}

int32_t SgmBlobResolvedLength(const int32_t* blob)
{
    const int32_t* b = nullptr;
    // Counted in words, the unit SgmBlobCopyResolved expects for its capacity.
    return resolved(blob, &b) == 0 ? b[1] : 0;
}

int32_t SgmBlobCopyResolved(const int32_t* blob, int32_t capacity, int32_t* buffer)
{
    const int32_t* b = nullptr;
    if (resolved(blob, &b) != 0) {
        return 1;
    }
    // 2 means the buffer is too small and nothing was written; 1 means the blob could not be
    // resolved.
    if (capacity < b[1]) {
        return 2;
    }
    // memmove allows the buffer to overlap the source.
    std::memmove(buffer, b, 4 * static_cast<size_t>(b[1]));
    return 0;
}

int32_t sgmdbqedlp(const int32_t* blob, int32_t loopNumber)
{
    if (blob == nullptr) {
        return 0;
    }
    if (blob[0] == kMdcSurface) {
        return kernelFaceEdges(blob, loopNumber);
    }
    std::vector<std::vector<int32_t>> loops;
    if (!edgeLists(blob, loops) || loopNumber < 1 || loopNumber > static_cast<int32_t>(loops.size())) {
        return 0;
    }
    return static_cast<int32_t>(loops[static_cast<size_t>(loopNumber - 1)].size());
}

int32_t SgmBlobEdgeSegmentRange(const int32_t* blob, int32_t loopNumber, int32_t edgeNumber, int32_t* first,
                                int32_t* last)
{
    if (blob == nullptr) {
        return 1;
    }
    if (blob[0] == kMdcSurface) {
        // An edge of a 1010 face is a single segment, so its range is its own number.
        if (edgeNumber < 1 || edgeNumber > kernelFaceEdges(blob, loopNumber)) {
            return 1;
        }
        *first = edgeNumber;
        *last = edgeNumber;
        return 0;
    }
    std::vector<std::vector<int32_t>> loops;
    if (!edgeLists(blob, loops) || loopNumber < 1 || loopNumber > static_cast<int32_t>(loops.size())) {
        return 1;
    }
    const std::vector<int32_t>& edges = loops[static_cast<size_t>(loopNumber - 1)];
    if (edgeNumber < 1 || edgeNumber > static_cast<int32_t>(edges.size())) {
        return 1;
    }
    // Segments are numbered through the whole loop. With edge counts 2, 1 and 3, edge 3 has 3
    // segments before it and covers 4 to 6. An edge with no segments gives a last one below first.
    int32_t before = 0;
    for (int32_t e = 1; e < edgeNumber; ++e) {
        before += edges[static_cast<size_t>(e - 1)];
    }
    *first = before + 1;
    *last = *first + edges[static_cast<size_t>(edgeNumber - 1)] - 1;
    return 0;
}

void SgmBlobInsertWords(int32_t* words, int32_t lastIndex, int32_t index, int32_t count)
{
    if (count <= 0 || index < 0) {
        return;
    }
    // Moves the tail before clearing the gap, or the words there would be lost. With lastIndex 9,
    // index 4 and count 2, words 4 to 9 go to 6 to 11, then 4 and 5 become 0. The buffer must have
    // room up to lastIndex + count; an index beyond lastIndex moves nothing.
    if (lastIndex >= index) {
        std::memmove(words + index + count, words + index, 4 * static_cast<size_t>(lastIndex - index + 1));
    }
    std::fill(words + index, words + index + count, 0);
}

int32_t SgmBuildSurfaceRef(int32_t surfaceId, int32_t* blob)
{
    std::fill(blob, blob + kSurfaceRefWords, 0);
    blob[0] = kSurfaceReference;
    blob[1] = kSurfaceRefWords;
    blob[5] = kSurfaceRefTail;
    blob[28] = surfaceId;
    DbPersistentPtr p{};
    if (const int32_t st = mDbLookupSurfaceKeyId(surfaceId, &p); st != 0) {
        return st;
    }
    blob[29] = p.segment;
    blob[30] = p.offset;
    const int32_t* target = nullptr;
    // The id and address must already be in the tail, since the half-built reference is itself
    // what gets resolved.
    if (const int32_t st = sgmStoredSurfaceBlob(blob, &target); st != 0) {
        return st;
    }
    // Gives the reference its target's header, placement included. The copy stops before the tail
    // at index 27 but overwrites words 0, 1 and 5, which are therefore set again.
    std::memcpy(blob, target, 4 * static_cast<size_t>(std::min(target[1], kSurfaceHeaderWords)));
    blob[0] = kSurfaceReference;
    blob[1] = kSurfaceRefWords;
    blob[5] = kSurfaceRefTail;
    blob[27] = target[0];
    return 0;
}

int32_t DbGetFaceEdgeEntry(int32_t surfaceId, int32_t n, int32_t* curveId, int32_t* sense, int32_t* loopNumber)
{
    void* record = nullptr;
    if (const int32_t st = mDbGetSurfaceReadKeyId(surfaceId, &record); st != 0) {
        return st;
    }
    // With no output asked for, the call only tells whether the surface can be read; n is not
    // looked at.
    if (curveId == nullptr && sense == nullptr && loopNumber == nullptr) {
        return 0;
    }
    // An entry beyond the list is not read.
    if (n < 1 || n > word(record, kSurfaceEdgeCount)) {
        return kDbNotFound;
    }
    void* list = nullptr;
    if (const int32_t st = dbAddressForRead(pointerAt(record, kSurfaceEdges), &list); st != 0) {
        return st;
    }
    // Entries lie one after another, each with curve id, loop number and sense at offsets 0, 4 and
    // 8; the third starts at twice the entry size.
    const int32_t at = kEdgeEntrySize * (n - 1);
    if (curveId != nullptr) {
        *curveId = word(list, at);
    }
    if (loopNumber != nullptr) {
        *loopNumber = word(list, at + 4);
    }
    if (sense != nullptr) {
        *sense = word(list, at + 8);
    }
    return 0;
}

int32_t DbGetFaceEdgeCurveId(int32_t surfaceId, int32_t n, int32_t* curveId)
{
    return DbGetFaceEdgeEntry(surfaceId, n, curveId, nullptr, nullptr);
}
