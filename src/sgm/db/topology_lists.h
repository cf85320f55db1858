#pragma once
// Reads over the topology lists of the geometry records (a point's curves, a
// curve's surfaces, a surface's solids and face edges, a solid's faces) and
// the small heap records in which several of them hand out results.
#include <cstdint>
#include <vector>

inline constexpr int32_t kSgmNoMemory = 1000025;
inline constexpr int32_t kSgmBadBodyFaceCount = 1001006;
inline constexpr int32_t kSgmNoBodyFaceIds = 1001007;
inline constexpr int32_t kSgmNoBodyFaceSenses = 1001008;
inline constexpr int32_t kSgmNoBodyFaceQualifiers = 1001009;

// An id list: owner id, count, then count ids in the same block.
struct DbIdList {
    int32_t ownerId;
    int32_t count;
    int32_t* ids() { return reinterpret_cast<int32_t*>(this + 1); }
    const int32_t* ids() const { return reinterpret_cast<const int32_t*>(this + 1); }
};
static_assert(sizeof(DbIdList) == 8);

struct DbFaceEdgeIds {
    int32_t surfaceId;
    int32_t count;
    int32_t* ids;
    int32_t* senses;
    int32_t* loops;
};

struct DbBodyFaceIds {
    int32_t solidId;
    int32_t count;
    int32_t* ids;
    int32_t* senses;
    int32_t* qualifiers;  // may be null
};

// Distinct ids of a list, in stored order.
int32_t DbGetCurvesForPoint(int32_t pointId, int32_t n, int32_t* ids);
int32_t DbCountCurvesForPoint(int32_t pointId, int32_t* count);
int32_t DbGetSurfacesForEdge(int32_t curveId, int32_t n, int32_t* ids);
int32_t DbCountSurfacesForEdge(int32_t curveId, int32_t* count);
int32_t DbGetSolidsForSurface(int32_t surfaceId, int32_t n, int32_t* ids);
int32_t DbCountSolidsForSurface(int32_t surfaceId, int32_t* count);

// The first record->count entries of the stored lists.
int32_t DbGetBodyFace(DbBodyFaceIds* record);
int32_t DbGetFaceEdge(DbFaceEdgeIds* record);
int32_t DbGetNumberFacesOnBody(int32_t solidId, int32_t* count);

void SgmDbGetGBdyFaceIds(int32_t solidId, int32_t count, int32_t* faceIds, int32_t* senses, int32_t* outward,
                         int32_t* status);
void SgmDbGetNumFacesBody(int32_t solidId, int32_t* count, int32_t* status);
int32_t SgmDbGetGFaceEdgeIds(int32_t surfaceId, int32_t ignored, int32_t count, int32_t* loops, int32_t* edgeIds,
                             int32_t* senses);

void* AsmDbAlloc(int32_t bytes, int32_t* status);
DbIdList* AsmDbAllocIdList(int32_t count, int32_t* status);
void AsmDbFree(void* record);
DbFaceEdgeIds* AsmDbAllocFaceEdges(int32_t count, int32_t* status);
void AsmDbFreeFaceEdges(DbFaceEdgeIds* record);
DbBodyFaceIds* AsmDbAllocBodyFaces(int32_t count, int32_t* status);
void AsmDbFreeBodyFaces(DbBodyFaceIds* record);

// Face entries of a solid and face-edge entries of a surface, three words
// each (id, qualifier or loop number, sense or orientation code).
struct DbTopologyEntry {
    int32_t id;
    int32_t second;
    int32_t third;
};
int32_t dbSolidFaceEntries(int32_t solidId, std::vector<DbTopologyEntry>& out);
int32_t dbSurfaceEdgeEntries(int32_t surfaceId, std::vector<DbTopologyEntry>& out);
