/*
 * Looks up facts about geometry kept in the record store and releases curves from use. Most
 * lookups open a record through its table, or read one of its lists, and pass on a failing status.
 * The reference resolvers hop from blob to blob until the type is no longer a reference. The
 * hard-geometry test walks down from an entity through its parts, with a visited set that lives
 * for one call, then looks one level up.
 */
#include "db/geometry/geometry_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "db/geometry/geometry_triggers.h"
#include "db/geometry/hard_geom_index.h"
#include "db/util/store_status.h"
#include "sgm/db/stored_blobs.h"
#include "utilities/hash/record_compare.h"

namespace {

using namespace geomrec;

constexpr int32_t kUnlabelled = 13000126;
constexpr int32_t kNoCurve = 13000033;
constexpr int32_t kCurveNotInUse = 13000100;
constexpr int32_t kTrimmedSurface = 1002;

int32_t idByLabel(const GeomTable& t, int32_t label, int32_t* id)
{
    void* a = nullptr;
    if (const int32_t st = geom::readByLabel(t, label, &a); st != 0) {
        return st;
    }
    *id = word(a, kId);
    return 0;
}

int32_t labelOf(const GeomTable& t, int32_t id, int32_t* label)
{
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(t, id, &a); st != 0) {
        return st;
    }
    *label = word(a, kLabel);
    return *label < 0 ? kUnlabelled : 0;
}

// The blob of a stored entity, its structure checked as every blob read
// from the file is.
int32_t blobOf(const GeomTable& t, int32_t blobOffset, int32_t id, const int32_t** blob)
{
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(t, id, &a); st != 0) {
        return st;
    }
    return sgmReadStoredBlob(t.classNumber + 1, id, pointerAt(a, blobOffset), blob);
}

// Word 5 of a reference blob is the index of the word holding the referenced id: with blob[5] = 7
// and blob[7] = 42, the blob of entity 42 is read next. A blob that is not a reference comes back
// unchanged. On failure the result is not set.
int32_t resolve(const GeomTable& t, int32_t blobOffset, int32_t refType, const int32_t* blob,
                const int32_t** result, bool trimmed)
{
    // Indexes beyond a blob's length (word 1) mark a damaged blob, and so
    // does a chain of references that comes back to itself.
    auto inside = [](const int32_t* b, int32_t index) { return index >= 0 && index < b[1]; };
    for (int32_t steps = 0; blob[0] == refType; ++steps) {
        if (steps == kMaxReferenceSteps || !inside(blob, blob[5])) {
            return kDbCorruptHeap;
        }
        if (const int32_t st = blobOf(t, blobOffset, blob[blob[5]], &blob); st != 0) {
            return st;
        }
        // A trimmed surface reached through a reference gives way to the blob nested in it: with
        // blob[5] = 7 and blob[7] = 10 that starts at word 7 + 10 - 2 = 15. The index is tested
        // before blob[blob[5]] is read. One passed in directly is returned as it is, since the
        // loop is not entered.
        if (trimmed && blob[0] == kTrimmedSurface) {
            if (!inside(blob, blob[5]) || !inside(blob, blob[5] + blob[blob[5]] - 2)) {
                return kDbCorruptHeap;
            }
            blob += blob[5] + blob[blob[5]] - 2;
        }
    }
    *result = blob;
    return 0;
}

// The loop ids of a surface's edge entries.
int32_t edgeLoops(int32_t surfaceId, std::vector<int32_t>& loops)
{
    return storedListWords(geom::kSurface, surfaceId, kSurfaceEdgeCount, kSurfaceEdges, kEdgeEntrySize, loops, 4);
}

int32_t pointXyz(int32_t id, float xyz[3])
{
    void* a = nullptr;
    if (const int32_t st = mDbGetPointReadKeyId(id, &a); st != 0) {
        return st;
    }
    return sgmReadStoredPoint(a, xyz);
}

float distance2(const float a[3], const float b[3])
{
    float s = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = a[i] - b[i];
        s += d * d;
    }
    return s;
}

// Hard-geometry test: entities and their parts, with a visited set.
struct HardGeomWalk {
    DbIndexDescriptor* visited = nullptr;

    // Inserting is also the test: a non-zero status counts as already visited. The kind in the key
    // keeps curve 5 apart from surface 5.
    bool seen(int32_t kind, int32_t id)
    {
        const int32_t key[2] = {kind, id};
        return dbIndexInsert(visited, key, &id) != 0;
    }

    // The hard-geometry index counts kinds from 0 and this walk from 1, hence kind - 1; status 0
    // means a first match exists.
    static bool attached(int32_t kind, int32_t id)
    {
        int32_t c = 0;
        int32_t i = 0;
        return mDbGetFirstHardGeomEntity(kind - 1, id, &c, &i) == 0;
    }

    static bool owns(int32_t kind, int32_t id)
    {
        int32_t c = 0;
        int32_t i = 0;
        uint8_t data[16];
        return mDbGetFirstEntityHardGeom(kind - 1, id, &c, &i, data) == 0;
    }

    // The ids one level below (kind 2 curve: points; 3 surface: curves; 4 solid: surfaces).
    static std::vector<int32_t> parts(int32_t kind, int32_t id)
    {
        std::vector<int32_t> out;
        storedParts(kind - 1, id, out);
        return out;
    }

    // True while free: nothing here or below takes part in hard geometry.
    bool free(int32_t kind, int32_t id)
    {
        // The first find ends the whole walk, so an entity met again had nothing to report and
        // need not be walked twice.
        if (seen(kind, id)) {
            return true;
        }
        if (attached(kind, id) || owns(kind, id)) {
            return false;
        }
        // Each step goes one kind down and a point has no parts, so the recursion is at most four
        // levels deep.
        for (const int32_t part : parts(kind, id)) {
            if (!free(kind - 1, part)) {
                return false;
            }
        }
        return true;
    }
};

// The direct users of an entity (a point's curves, a curve's surfaces, a surface's solids).
std::vector<int32_t> users(int32_t kind, int32_t id)
{
    std::vector<int32_t> out;
    storedUsers(kind - 1, id, out);
    return out;
}

} // namespace

#define F7_GEOM_ID_BY_LABEL(E, T)                                                                                    \
    int32_t mDbGet##E##IdByLabel(int32_t label, int32_t* id) { return idByLabel(T, label, id); }
#define F7_GEOM_LABEL_OF(E, T)                                                                                       \
    int32_t mDbGet##E##Label(int32_t id, int32_t* label) { return labelOf(T, id, label); }

F7_GEOM_ID_BY_LABEL(Point, geom::kPoint)
F7_GEOM_ID_BY_LABEL(Curve, geom::kCurve)
F7_GEOM_ID_BY_LABEL(Surface, geom::kSurface)
F7_GEOM_ID_BY_LABEL(Solid, geom::kSolid)
F7_GEOM_LABEL_OF(Point, geom::kPoint)
F7_GEOM_LABEL_OF(Curve, geom::kCurve)
F7_GEOM_LABEL_OF(Surface, geom::kSurface)
F7_GEOM_LABEL_OF(Solid, geom::kSolid)

int32_t mDbReleaseCurve(int32_t id)
{
    void* a = nullptr;
    if (mDbGetCurveWriteKeyId(id, &a) != 0) {
        return kNoCurve;
    }
    const int16_t flags = half(a, kCurveFlags);
    if ((flags & 1) == 0) {
        return kCurveNotInUse;
    }
    // Curves attached to this one lose their in-use bit too. Their ids are gathered first, so the
    // index walk is over before other records are opened for writing.
    if (half(a, kCurveUseCount) != 0 && (flags & 0x10) != 0) {
        std::vector<int32_t> curves;
        int32_t cls = 0;
        int32_t attachedId = 0;
        uint8_t data[16];
        for (int32_t st = mDbGetFirstEntityHardGeom(1, id, &cls, &attachedId, data); st == 0;
             st = mDbGetNextEntityHardGeom(&cls, &attachedId, data)) {
            if (cls == 1) {
                curves.push_back(attachedId);
            }
        }
        for (const int32_t c : curves) {
            void* ca = nullptr;
            if (mDbGetCurveWriteKeyId(c, &ca) == 0) {
                setHalf(ca, kCurveFlags, static_cast<int16_t>(half(ca, kCurveFlags) & ~1));
            }
        }
        // Other records have been opened since this address was taken, so it is fetched again
        // before the curve's own flags change.
        if (const int32_t st = mDbGetCurveWriteKeyId(id, &a); st != 0) {
            return st;
        }
    }
    setHalf(a, kCurveFlags, static_cast<int16_t>(half(a, kCurveFlags) & ~1));
    return dbCurveRelease(a);
}

// Sets used to 1 when the entity or anything found below it takes part in hard geometry, or when a
// direct user is attached to some. A visited set that cannot be created gives 0.
int32_t mDbTestEntityHardGeom(int32_t kind, int32_t id, int32_t* used)
{
    *used = 0;
    if (mDbHardGeomEmpty() || kind < 1 || kind > 4) {
        return 0;
    }
    HardGeomWalk walk;
    void* block = bTreeAlloc(sizeof(DbIndexDescriptor));
    walk.visited =
        block == nullptr ? nullptr : bTreeInit(static_cast<DbIndexDescriptor*>(block), 8, 4, utlcompare2ints);
    if (walk.visited == nullptr) {
        bTreeFree(block);
        return 0;
    }
    bool taken = !walk.free(kind, id);
    bTreeDestroy(walk.visited);
    // Only one level up is looked at, and only for attachment: a curve's surfaces count, their
    // solids do not.
    if (!taken && kind < 4) {
        for (const int32_t u : users(kind, id)) {
            if (HardGeomWalk::attached(kind + 1, u)) {
                taken = true;
                break;
            }
        }
    }
    *used = taken ? 1 : 0;
    return 0;
}

int32_t mDbResolveCurveRef(const int32_t* blob, const int32_t** result)
{
    return resolve(geom::kCurve, kCurveBlob, 119, blob, result, false);
}

int32_t mDbResolveSurfaceRef(const int32_t* blob, const int32_t** result)
{
    return resolve(geom::kSurface, kSurfaceBlob, 1031, blob, result, true);
}

int32_t mDbResolveSolidRef(const int32_t* blob, const int32_t** result)
{
    return resolve(geom::kSolid, kSolidBlob, 2012, blob, result, false);
}

int32_t DbRecordDataOffset(const int32_t* header)
{
    return header[5] - 28;
}

// Loop ids outside 1 to n are ignored: with n = 3 and loops 1, 1, 3, 4 the counts are 2, 0, 1.
// When the list cannot be read, counts is left untouched.
int32_t mDbCountSurfaceLoopEdges(int32_t surfaceId, int32_t n, int32_t* counts)
{
    std::vector<int32_t> loops;
    if (const int32_t st = edgeLoops(surfaceId, loops); st != 0) {
        return st;
    }
    std::fill(counts, counts + std::max(n, 0), 0);
    for (const int32_t loop : loops) {
        if (loop >= 1 && loop <= n) {
            ++counts[loop - 1];
        }
    }
    return 0;
}

// Counts edge entries, not distinct loops: loops 1, 1, 2 give 3.
int32_t mDbGetSurfaceAttr(int32_t surfaceId, int32_t* count)
{
    std::vector<int32_t> loops;
    const int32_t st = edgeLoops(surfaceId, loops);
    if (st == 0) {
        *count = static_cast<int32_t>(loops.size());
    }
    return st;
}

int32_t mDbGetMaxSurfaceLoopId(int32_t surfaceId, int32_t* max)
{
    std::vector<int32_t> loops;
    const int32_t st = edgeLoops(surfaceId, loops);
    if (st == 0) {
        *max = loops.empty() ? 0 : *std::max_element(loops.begin(), loops.end());
    }
    return st;
}

// Gives the larger end-point distance under the better of the two pairings, so the direction of
// either pair does not matter. For ends (0,0,0), (10,0,0) against (10,0,1), (0,0,2) the straight
// pairing gives about 10.2 and the crossed one 2, so the result is 2.
int32_t mDbMeasurePointPairs(const int32_t pairA[2], const int32_t pairB[2], double* deviation)
{
    if ((pairA[0] == pairB[0] && pairA[1] == pairB[1]) || (pairA[0] == pairB[1] && pairA[1] == pairB[0])) {
        *deviation = 0.0;
        return 0;
    }
    float a0[3];
    float a1[3];
    float b0[3];
    float b1[3];
    // Each array decays to a pointer in its pair, so pointXyz fills the local arrays and not
    // copies.
    for (auto [id, xyz] : {std::pair{pairA[0], a0}, std::pair{pairA[1], a1}, std::pair{pairB[0], b0},
                           std::pair{pairB[1], b1}}) {
        if (const int32_t st = pointXyz(id, xyz); st != 0) {
            return st;
        }
    }
    const double d0 = std::sqrt(static_cast<double>(std::max(distance2(a0, b0), distance2(a1, b1))));
    const double d1 = std::sqrt(static_cast<double>(std::max(distance2(a1, b0), distance2(a0, b1))));
    *deviation = std::min(d0, d1);
    return 0;
}
