/*
 * Answers topology queries from the lists stored in the geometry records and manages the heap
 * records that carry some of the answers. The user queries (point to curves, curve to surfaces,
 * surface to solids) drop repeated ids, while the face and edge queries keep the stored three-word
 * entries as they are. The latter read a whole list into vectors, then fill a caller's record up
 * to its capacity. The SgmDb list calls allocate such a record, fill it, copy its columns to the
 * caller's arrays and free it. Status 0 means success, and a record goes back through the free
 * routine matching its allocator.
 */
#include "sgm/db/topology_lists.h"

#include <algorithm>
#include <cstdlib>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_table.h"
#include "sgm/db/geometry_trace.h"
#include "sgm/db/stored_blobs.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using namespace geomrec;

// Passed to MemAlloc and MemFree alike, so a block is released under the number it was allocated
// with.
constexpr int32_t kMemApplication = 7;

// Kinds of geomrec: 0 point, 1 curve, 2 surface.
int32_t distinctUsers(int32_t kind, int32_t id, std::vector<int32_t>& out)
{
    std::vector<int32_t> all;
    out.clear();
    const int32_t st = storedUsers(kind, id, all);
    // The first occurrence wins, so stored order survives: 5, 7, 5, 9 gives 5, 7, 9. The search is
    // linear for each id, so the cost grows with the square of the list length.
    for (const int32_t v : all) {
        if (std::find(out.begin(), out.end(), v) == out.end()) {
            out.push_back(v);
        }
    }
    return st;
}

// A failed read gives a count of 0 beside the status. Otherwise the count is exactly what
// copyDistinct can deliver, since both reduce the list through distinctUsers.
int32_t countDistinct(int32_t kind, int32_t id, int32_t* count)
{
    std::vector<int32_t> ids;
    const int32_t st = distinctUsers(kind, id, ids);
    *count = st == 0 ? static_cast<int32_t>(ids.size()) : 0;
    return st;
}

int32_t copyDistinct(int32_t kind, int32_t id, int32_t n, int32_t* out)
{
    std::vector<int32_t> ids;
    if (const int32_t st = distinctUsers(kind, id, ids); st != 0) {
        return st;
    }
    // n is a capacity: with 3 distinct ids, n = 5 writes three and leaves two slots untouched, and
    // a negative n writes nothing. The number written is not returned, so callers need the
    // matching count query.
    std::copy_n(ids.begin(), std::clamp<int32_t>(n, 0, static_cast<int32_t>(ids.size())), out);
    return 0;
}

// The words of an entry are gathered in three passes over the same list, at byte offsets 0, 4 and
// 8, and then zipped by index. out is filled only after the last pass, so a failure leaves it
// empty.
int32_t entries(const GeomTable& table, int32_t id, int32_t countOffset, int32_t listOffset,
                std::vector<DbTopologyEntry>& out)
{
    out.clear();
    std::vector<int32_t> words[3];
    for (int32_t w = 0; w < 3; ++w) {
        if (const int32_t st = storedListWords(table, id, countOffset, listOffset, kEdgeEntrySize, words[w], 4 * w);
            st != 0) {
            return st;
        }
    }
    for (size_t i = 0; i < words[0].size(); ++i) {
        out.push_back({words[0][i], words[1][i], words[2][i]});
    }
    return 0;
}

int32_t* allocInts(int32_t count)
{
    // The count is widened before the multiplication, so the byte size cannot overflow 32 bits.
    // Callers pass positive counts only.
    return static_cast<int32_t*>(MemAlloc(kMemApplication, 4 * static_cast<uint64_t>(count), __FILE__, __LINE__));
}

// Accepts null, which lets the record free routines release a partly built record.
void freeBlock(void* block)
{
    if (block != nullptr) {
        MemFree(kMemApplication, block, __FILE__, __LINE__);
    }
}

// For these types SgmDbGetGBdyFaceIds passes the stored sense through as the outward flag; for
// others it derives the flag from an orientation code.
bool isBodyType(int32_t type)
{
    return type == 2002 || type == 2010 || type == 2011 || type == 2014;
}

} // namespace

int32_t dbSolidFaceEntries(int32_t solidId, std::vector<DbTopologyEntry>& out)
{
    return entries(geom::kSolid, solidId, kSolidFaceCount, kSolidFaces, out);
}

int32_t dbSurfaceEdgeEntries(int32_t surfaceId, std::vector<DbTopologyEntry>& out)
{
    return entries(geom::kSurface, surfaceId, kSurfaceEdgeCount, kSurfaceEdges, out);
}

int32_t DbGetCurvesForPoint(int32_t pointId, int32_t n, int32_t* ids)
{
    return copyDistinct(0, pointId, n, ids);
}

int32_t DbCountCurvesForPoint(int32_t pointId, int32_t* count)
{
    return countDistinct(0, pointId, count);
}

int32_t DbGetSurfacesForEdge(int32_t curveId, int32_t n, int32_t* ids)
{
    return copyDistinct(1, curveId, n, ids);
}

int32_t DbCountSurfacesForEdge(int32_t curveId, int32_t* count)
{
    return countDistinct(1, curveId, count);
}

int32_t DbGetSolidsForSurface(int32_t surfaceId, int32_t n, int32_t* ids)
{
    return copyDistinct(2, surfaceId, n, ids);
}

int32_t DbCountSolidsForSurface(int32_t surfaceId, int32_t* count)
{
    return countDistinct(2, surfaceId, count);
}

// record->count is the capacity and is not changed, so a shorter stored list leaves the remaining
// slots as they were. The caller sets solidId and count beforehand.
int32_t DbGetBodyFace(DbBodyFaceIds* record)
{
    std::vector<DbTopologyEntry> faces;
    if (const int32_t st = dbSolidFaceEntries(record->solidId, faces); st != 0) {
        return st;
    }
    const int32_t n = std::min<int32_t>(record->count, static_cast<int32_t>(faces.size()));
    for (int32_t i = 0; i < n; ++i) {
        record->ids[i] = faces[i].id;
        record->senses[i] = faces[i].third;
        if (record->qualifiers != nullptr) {
            record->qualifiers[i] = faces[i].second;
        }
    }
    return 0;
}

// Same capacity rule as DbGetBodyFace, but the second word of an entry is a loop number here and
// the loops array is required.
int32_t DbGetFaceEdge(DbFaceEdgeIds* record)
{
    std::vector<DbTopologyEntry> edges;
    if (const int32_t st = dbSurfaceEdgeEntries(record->surfaceId, edges); st != 0) {
        return st;
    }
    const int32_t n = std::min<int32_t>(record->count, static_cast<int32_t>(edges.size()));
    for (int32_t i = 0; i < n; ++i) {
        record->ids[i] = edges[i].id;
        record->loops[i] = edges[i].second;
        record->senses[i] = edges[i].third;
    }
    return 0;
}

// Reads the count word of the solid record without walking the list, so a face stored twice counts
// twice. count is 0 when the record cannot be read.
int32_t DbGetNumberFacesOnBody(int32_t solidId, int32_t* count)
{
    *count = 0;
    void* a = nullptr;
    if (const int32_t st = geom::readKeyId(geom::kSolid, solidId, &a); st != 0) {
        return st;
    }
    *count = word(a, kSolidFaceCount);
    return 0;
}

// count sizes the temporary record as well as the output copies and must be at least 1, because
// the allocator rejects anything less with kSgmBadBodyFaceCount.
void SgmDbGetGBdyFaceIds(int32_t solidId, int32_t count, int32_t* faceIds, int32_t* senses, int32_t* outward,
                         int32_t* status)
{
    *status = 0;
    DbBodyFaceIds* record = AsmDbAllocBodyFaces(count, status);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        return;
    }
    record->solidId = solidId;
    if ((*status = DbGetBodyFace(record)) != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
        AsmDbFreeBodyFaces(record);
        return;
    }
    std::copy_n(record->ids, count, faceIds);
    std::copy_n(record->senses, count, senses);
    AsmDbFreeBodyFaces(record);

    int32_t company = 0;
    int32_t type = 0;
    SgmDbGetCompanyOfOrigin(4, solidId, &company, &type, status);
    // This failure does not return: the status stays set and outward is still filled according to
    // type.
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (isBodyType(type)) {
            outward[i] = senses[i];
            continue;
        }
        const int32_t code = senses[i];
        // These are the codes from 0 to 7 with an even number of set bits (000, 011, 101, 110).
        const bool even = code == 0 || code == 3 || code == 5 || code == 6;
        // Positions 0, 2 and 4 are outward with an even code, other positions with an odd one.
        // Code 3 gives 1 at position 0 but 0 at position 1, where code 1 would give 1.
        const bool firstOfPair = i == 0 || i == 2 || i == 4;
        outward[i] = even == firstOfPair ? 1 : 0;
    }
}

void SgmDbGetNumFacesBody(int32_t solidId, int32_t* count, int32_t* status)
{
    *status = DbGetNumberFacesOnBody(solidId, count);
    if (*status != 0) {
        SGM_TRACE(kSgmTraceStatusOut, *status);
    }
}

int32_t SgmDbGetGFaceEdgeIds(int32_t surfaceId, int32_t, int32_t count, int32_t* loops, int32_t* edgeIds,
                             int32_t* senses)
{
    // An empty request succeeds without touching the database, so surfaceId is not checked in that
    // case.
    if (count == 0) {
        return 0;
    }
    int32_t status = 0;
    DbFaceEdgeIds* record = AsmDbAllocFaceEdges(count, &status);
    if (status != 0) {
        SGM_TRACE(kSgmTraceStatusResult, status);
        return status;
    }
    record->surfaceId = surfaceId;
    status = DbGetFaceEdge(record);
    // The caller's arrays are written only on success, while the record is freed on both paths.
    if (status == 0) {
        std::copy_n(record->loops, count, loops);
        std::copy_n(record->ids, count, edgeIds);
        std::copy_n(record->senses, count, senses);
    } else {
        SGM_TRACE(kSgmTraceStatusResult, status);
    }
    AsmDbFreeFaceEdges(record);
    return status;
}

// Null with status 0 means that nothing was asked for; only null with kSgmNoMemory is a failure.
// Callers must therefore test the status, not just the pointer.
void* AsmDbAlloc(int32_t bytes, int32_t* status)
{
    *status = 0;
    if (bytes <= 0) {
        return nullptr;
    }
    void* block = MemAlloc(kMemApplication, static_cast<uint64_t>(bytes), __FILE__, __LINE__);
    if (block == nullptr) {
        *status = kSgmNoMemory;
    }
    return block;
}

DbIdList* AsmDbAllocIdList(int32_t count, int32_t* status)
{
    *status = 0;
    if (count <= 0) {
        return nullptr;
    }
    // Header and ids share one block, so 3 ids take 8 + 12 = 20 bytes and a single AsmDbFree
    // releases everything. The ids themselves are left for the caller to fill.
    auto* record = static_cast<DbIdList*>(AsmDbAlloc(static_cast<int32_t>(sizeof(DbIdList)) + 4 * count, status));
    if (record != nullptr) {
        record->ownerId = 0;
        record->count = count;
    }
    return record;
}

void AsmDbFree(void* record)
{
    freeBlock(record);
}

// Unlike AsmDbAllocBodyFaces, a count of 0 or less is accepted and yields a record with null
// arrays.
DbFaceEdgeIds* AsmDbAllocFaceEdges(int32_t count, int32_t* status)
{
    *status = 0;
    auto* record = static_cast<DbFaceEdgeIds*>(MemAlloc(kMemApplication, sizeof(DbFaceEdgeIds), __FILE__, __LINE__));
    if (record == nullptr) {
        *status = kSgmNoMemory;
        return nullptr;
    }
    *record = DbFaceEdgeIds{0, count, nullptr, nullptr, nullptr};
    if (count <= 0) {
        return record;
    }
    record->ids = allocInts(count);
    // Once one allocation fails the later ones are skipped and stay null, so testing loops alone
    // covers all three arrays.
    record->senses = record->ids != nullptr ? allocInts(count) : nullptr;
    record->loops = record->senses != nullptr ? allocInts(count) : nullptr;
    if (record->loops == nullptr) {
        AsmDbFreeFaceEdges(record);
        *status = kSgmNoMemory;
        return nullptr;
    }
    return record;
}

void AsmDbFreeFaceEdges(DbFaceEdgeIds* record)
{
    if (record == nullptr) {
        return;
    }
    // The arrays go first because their pointers live in the record.
    freeBlock(record->ids);
    freeBlock(record->senses);
    freeBlock(record->loops);
    freeBlock(record);
}

DbBodyFaceIds* AsmDbAllocBodyFaces(int32_t count, int32_t* status)
{
    *status = 0;
    if (count <= 0) {
        *status = kSgmBadBodyFaceCount;
        return nullptr;
    }
    auto* record = static_cast<DbBodyFaceIds*>(MemAlloc(kMemApplication, sizeof(DbBodyFaceIds), __FILE__, __LINE__));
    if (record == nullptr) {
        *status = kSgmNoMemory;
        return nullptr;
    }
    *record = DbBodyFaceIds{0, count, nullptr, nullptr, nullptr};
    // The pointers were nulled above, so whichever allocation fails, AsmDbFreeBodyFaces can
    // release what exists. Each array has its own status code, which tells the caller which one
    // failed.
    if ((record->ids = allocInts(count)) == nullptr) {
        *status = kSgmNoBodyFaceIds;
    } else if ((record->senses = allocInts(count)) == nullptr) {
        *status = kSgmNoBodyFaceSenses;
    } else if ((record->qualifiers = allocInts(count)) == nullptr) {
        *status = kSgmNoBodyFaceQualifiers;
    }
    if (*status != 0) {
        AsmDbFreeBodyFaces(record);
        return nullptr;
    }
    return record;
}

void AsmDbFreeBodyFaces(DbBodyFaceIds* record)
{
    if (record == nullptr) {
        return;
    }
    freeBlock(record->ids);
    freeBlock(record->senses);
    freeBlock(record->qualifiers);
    freeBlock(record);
}
