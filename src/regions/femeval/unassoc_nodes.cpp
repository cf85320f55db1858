/*
 * Collects nodes from the elements of a solid or surface, drops those already associated with its
 * geometry, and searches the rest for nodes close to one curve or surface. RegnUnassocNodes does
 * the first two steps while it is constructed, and RegnCloseNodes takes that finished list as
 * input. Solids also need the face connectivity, whose mesh generation is remembered in module
 * state.
 */
#include "regions/femeval/unassoc_nodes.h"

#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "db/fem/mesh_generation.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_table.h"
#include "db/pref/preferences.h"
#include "db/results/fem_connect.h"
#include "db/results/fem_index.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/geometry_nodes.h"

namespace {

constexpr int32_t kMaxElementNodes = 64;
constexpr float kDefaultTolerance = 0.005f;

// The nodes of faces (or edges) numbered from 1 of an element, into work.
void addEntityNodes(int32_t elementId, int32_t number, bool faces, RegnIntList& work) {
  int32_t n = 0, nodes[kMaxElementNodes], positions[kMaxElementNodes];
  float natural[3 * kMaxElementNodes];
  if (faces)
    RegnThrowDbStatus(DbFGetAllFaceNodes(1, &elementId, &number, &n, nodes, natural, positions),
                      "DbFGetAllFaceNodes", __FILE__, __LINE__);
  else
    RegnThrowDbStatus(DbFGetAllElemEdgeNodes(1, &elementId, &number, &n, nodes, natural, positions),
                      "DbFGetAllElemEdgeNodes", __FILE__, __LINE__);
  // Nodes shared by neighbouring faces or edges are added repeatedly here; keepUnassociated drops
  // the repeats.
  for (int32_t i = 0; i < n; ++i) work.add(nodes[i]);
}

// The geometry associated with a surface, as (kind, id) pairs.
void addSurfacePairs(int32_t surfaceId, RegnIntList& pairs) {
  for (const int32_t v : RegnAssociatedPairs(RegnGetGeomAssocToSurface, "RegnGetGeomAssocToSurface", surfaceId))
    pairs.add(v);
}

}  // namespace

float RegnGeomTolerance() {
  int32_t i = 0, l = 0;
  float value = 0;
  char text[256];
  if (DbFGetPreference(303, &i, &l, &value, text) != 0) return kDefaultTolerance;
  return value;
}

namespace {

// The mesh generation the index and the face connectivity were last built at.
struct ConnectivityState {
  uint64_t builtAt = 0;
};
ConnectivityState g_connectivity;

}  // namespace

int32_t RegnBuildConnectivity() {
  // Built once per mesh: every region evaluation asks for it, and reading
  // the whole mesh again each time would cost a region of E entities E
  // times the mesh.
  const uint64_t generation = DbMeshGeneration();
  // The index is dropped only when the generation has moved, and before FEMConnectBuild runs, so
  // that the build does not work from the old mesh.
  if (generation != g_connectivity.builtAt) FEMIndexInvalidate();
  const int32_t st = FEMConnectBuild();
  // A failed build records 0, so the next call at a non-zero generation invalidates the index
  // again instead of taking the failed state as current.
  g_connectivity.builtAt = st == 0 ? generation : 0;
  return st;
}

int32_t RegnFaceNeighbour(int32_t elementId, int32_t faceIndex) {
  const FEMIndex* index = FEMIndexGet();
  if (index == nullptr || index->elementIdIndex == nullptr) return -1;
  const int32_t position = GmIdIndexFind(index->elementIdIndex, elementId);
  // Starts at -1 so that an element not in the index reads as having no neighbour.
  int32_t other = -1;
  if (position >= 0) FEMConnectGetFaceCode(position, faceIndex, &other);
  return other;
}

RegnUnassocNodes::RegnUnassocNodes(int32_t kind, int32_t id) : kind_(kind), geoId_(id) {
  try {
    if (kind == 4)
      computeSolid();
    else if (kind == 3)
      computeSurface();
  } catch (...) {
    // The destructor does not run when this constructor throws, so the buffer is released here.
    release();
    throw;
  }
}

RegnUnassocNodes& RegnUnassocNodes::operator=(const RegnUnassocNodes& other) {
  if (share(other)) {
    count_ = other.count_;
    ids_ = other.ids_;
    kind_ = other.kind_;
    geoId_ = other.geoId_;
  }
  return *this;
}

void RegnUnassocNodes::freeBuffers() {
  RegnFreeIds(&ids_);
  count_ = 0;
}

void RegnUnassocNodes::computeSolid() {
  RegnBuildConnectivity();
  RegnIntList work;
  DbElementGeometryIterator it{};
  mDbInitElementsByGeometry(&it, 4, geoId_);
  int32_t topology = -1, faces = 0, corners[48], counts[6];
  while (const DbElementRecord* element = mDbNextElementByGeometry(&it)) {
    const int32_t elementId = element->id;
    if (element->topology != topology) {
      topology = element->topology;
      faces = RegnFemEdgeFaceDefs(topology, corners, counts);
    }
    for (int32_t i = 0; i < faces; ++i) {
      const int32_t other = RegnFaceNeighbour(elementId, i);
      if (other != -1) {
        int32_t kind = 0, id = 0;
        // A face whose other side is an element of the same solid is interior and skipped. A face
        // with no neighbour, or whose neighbour is on other geometry or has none that can be read,
        // counts as boundary.
        if (mDbGetElementGeometry(other, &kind, &id) == 0 && kind == 4 && id == geoId_) continue;
      }
      // Connectivity counts faces from 0 and the node query from 1, so index 0 is asked for as
      // face 1.
      addEntityNodes(elementId, i + 1, true, work);
    }
  }
  if (work.count() == 0) return;
  RegnIntList pairs;
  // The pairs of all the solid's surfaces go into one list, so a match on any of them rules a node
  // out.
  for (const int32_t s : RegnGeometryList(4, geoId_)) addSurfacePairs(s, pairs);
  keepUnassociated(work, pairs);
}

void RegnUnassocNodes::computeSurface() {
  RegnIntList work;
  DbElementGeometryIterator it{};
  mDbInitElementsByGeometry(&it, 3, geoId_);
  int32_t topology = -1, edges = 0;
  while (const DbElementRecord* element = mDbNextElementByGeometry(&it)) {
    if (element->topology != topology) {
      topology = element->topology;
      int32_t id = topology, order = 0, table[4 * 64];
      char name[64] = {};
      RegnThrowDbStatus(DbFGetElemEdgeDef(&id, name, &order, &edges, table), "DbFGetElemEdgeDef", __FILE__,
                        __LINE__);
    }
    // Each edge of an element is taken, also one between two elements of the surface, since no
    // connectivity is consulted here.
    for (int32_t e = 1; e <= edges; ++e) addEntityNodes(element->id, e, false, work);
  }
  if (work.count() == 0) return;
  RegnIntList pairs;
  addSurfacePairs(geoId_, pairs);
  keepUnassociated(work, pairs);
}

void RegnUnassocNodes::keepUnassociated(RegnIntList& work, RegnIntList& pairs) {
  pairs.sortPairs();
  // Sorting brings equal nodes together for nextDistinct: 7, 3, 7 becomes 3, 7, 7 and is visited
  // as 3 and 7.
  work.sort();
  freeBuffers();
  // Sized for the count with repeats, an upper limit for the distinct nodes kept below.
  ids_ = RegnAllocIds(work.count(), 0);
  work.rewind();
  int32_t node = 0;
  while (work.nextDistinct(&node)) {
    int32_t kind = 0, id = 0;
    if (mDbGetNodeGeometry(node, &kind, &id, nullptr) != 0) continue;
    if (!pairs.findPair(kind, id)) ids_[count_++] = node;
  }
  if (count_ == 0) freeBuffers();
}

RegnCloseNodes::RegnCloseNodes(const RegnUnassocNodes& source, int32_t kind, int32_t id, float tol, float wideTol)
    : kind_(kind), geoId_(id), tol_(tol), wideTol_(wideTol) {
  try {
    search(source);
  } catch (...) {
    release();
    throw;
  }
}

void RegnCloseNodes::freeBuffers() {
  RegnFreeIds(&ids_);
  count_ = 0;
}

void RegnCloseNodes::search(const RegnUnassocNodes& source) {
  // The kind is checked before the empty-source return, so a wrong kind throws even when there are
  // no nodes.
  if (kind_ != 2 && kind_ != 3) throw RegnUnassocNodesGeoExcept(kind_, kRegnUnassocNodesGeoCode);
  if (source.count() == 0) return;
  ids_ = RegnAllocIds(source.count(), 1);
  count_ = source.count();
  int32_t found = 0;
  if (kind_ == 3) {
    const int32_t st = RegnNodeOnSurface(tol_, 1, &geoId_, source.count(), source.ids(), &found, ids_, wideTol_,
                                         &nearCount_, &maxDistance_);
    if (st != 0) throw RegnNodeOnSurfExcept(st);
  } else {
    const int32_t st = RegnNodeOnCurve(tol_, 1, &geoId_, source.count(), source.ids(), &found, ids_, wideTol_,
                                       &nearCount_, &maxDistance_);
    if (st != 0) throw RegnNodeOnCurveExcept(st);
  }
  // Until here count_ held the buffer's capacity; it now shrinks to the number found, and with
  // none found the buffer is given back.
  if (found > 0)
    count_ = found;
  else
    freeBuffers();
}
