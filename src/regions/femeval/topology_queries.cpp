/*
 * Runs each geometry-store query in two passes, a count and then a fill, and keeps the ids in a
 * reference-counted buffer. Each derived constructor hands load its two queries and the names a
 * failure reports. The lists are filled only during construction; assignment afterwards shares the
 * buffer.
 */
#include "regions/femeval/topology_queries.h"

#include <vector>

#include "regions/femeval/app_exceptions.h"
#include "sgm/db/body_topology.h"
#include "sgm/db/topology_lists.h"

RegnTopologyIds& RegnTopologyIds::operator=(const RegnTopologyIds& other) {
  // Count and pointer are taken over only when share returns true; no ids are duplicated, so both
  // objects then point at one buffer.
  if (share(other)) {
    count_ = other.count_;
    ids_ = other.ids_;
  }
  return *this;
}

void RegnTopologyIds::freeBuffers() {
  RegnFreeIds(&ids_);
  count_ = 0;
}

template <class Count, class Fill>
void RegnTopologyIds::load(Count countQuery, const char* countName, int32_t width, Fill fillQuery,
                           const char* fillName) {
  try {
    int32_t n = 0;
    RegnThrowDbStatus(countQuery(&n), countName, __FILE__, __LINE__);
    // An empty answer ends here with count 0 and a null pointer, and the fill query is not run.
    if (n <= 0) return;
    freeBuffers();
    ids_ = RegnAllocIds(width * n, 1);
    count_ = n;
    RegnThrowDbStatus(fillQuery(n, ids_), fillName, __FILE__, __LINE__);
  } catch (...) {
    // No destructor runs for an object whose construction failed.
    release();
    throw;
  }
}

namespace {

// The ids of an id-list record (owner, count, ids) filled by query.
template <class Query>
int32_t fillIdList(int32_t owner, int32_t n, int32_t* ids, Query query) {
  // Two header words precede the ids, so a list of 5 takes 7 words.
  std::vector<int32_t> block(2 + static_cast<size_t>(n));
  auto* list = reinterpret_cast<DbIdList*>(block.data());
  list->ownerId = owner;
  list->count = n;
  const int32_t st = query(list);
  if (st == 0)
    for (int32_t i = 0; i < n && i < list->count; ++i) ids[i] = list->ids()[i];
  return st;
}

}  // namespace

RegnSolidsForSurf::RegnSolidsForSurf(int32_t surfaceId) {
  load([&](int32_t* n) { return DbCountSolidsForSurface(surfaceId, n); }, "DbCountSolidsForSurface", 1,
       [&](int32_t n, int32_t* ids) { return DbGetSolidsForSurface(surfaceId, n, ids); }, "DbGetSolidsForSurface");
}

RegnSurfsForEdge::RegnSurfsForEdge(int32_t curveId) {
  load([&](int32_t* n) { return DbCountSurfacesForEdge(curveId, n); }, "DbCountSurfacesForEdge", 1,
       [&](int32_t n, int32_t* ids) { return DbGetSurfacesForEdge(curveId, n, ids); }, "DbGetSurfacesForEdge");
}

RegnFaceVertices::RegnFaceVertices(int32_t surfaceId) {
  load([&](int32_t* n) { return DbGetFaceVertex(surfaceId, n); }, "DbGetNumFaceVertices", 1,
       [&](int32_t n, int32_t* ids) { return fillIdList(surfaceId, n, ids, DbGetFaceVertexList); },
       "DbGetFaceVertices");
}

RegnBodyEdges::RegnBodyEdges(int32_t solidId) {
  load([&](int32_t* n) { return DbGetNumberEdgesOnSolid(solidId, n); }, "DbGetNumberEdgesOnSolid", 2,
       [&](int32_t n, int32_t* ids) {
         // One buffer of 2 n words serves both outputs: with 12 edges the curve ids take words 0
         // to 11 and the companions 12 to 23, the split companions() relies on.
         DbBodyEdgeRecord record{solidId, n, ids, ids + n};
         return DbGetBodyEdge(&record);
       },
       "DbGetBodyEdge");
}

RegnBodyVertices::RegnBodyVertices(int32_t solidId) {
  load([&](int32_t* n) { return DbGetNumberVerticesOnBody(solidId, n); }, "DbGetNumberVerticesOnBody", 1,
       [&](int32_t n, int32_t* ids) { return fillIdList(solidId, n, ids, DbGetBodyVertex); }, "DbGetBodyVertex");
}
