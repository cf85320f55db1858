/*
 * Builds a table that gives, for the faces of solid elements, the element on the other side.
 * FEMConnectBuild takes the mesh from FEMIndex, threads unmatched faces into chains by their
 * smallest corner node and pairs faces with equal corners; FEMConnectGetFaceCode then reads the
 * table. Elements with nodes beyond their corners are compared on those too, using face node lists
 * that FEMConnectLoadTopology prepares and keeps, one topology per dimensionality. Table and
 * topologies live in one shared module object, so the build must run before the lookups and again
 * after the mesh changes.
 */
#include "db/results/fem_connect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "db/fem/elem_topo_cache.h"
#include "db/fem/fem_create.h"
#include "db/fem/mesh_status.h"
#include "db/results/fem_index.h"
#include "db/util/persistent_segment.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr int32_t kFacesPerElement = 6;
constexpr int32_t kMaxFaceNodes = 16;
constexpr int32_t kNoMemory = 13000211;

// Faces of the shapes by shape index (shape code - 3), as corner positions.
struct ShapeFaces {
  int32_t corners;
  int32_t faces;
  int32_t size[6];
  int32_t corner[6][4];
};

// The order of corners within a face is free, since the build sorts them. The order of the faces
// is not: the same face number goes to remainingNodes and must mean the same face in the
// topology's lists. The entry with no faces keeps its elements out of the matching.
const ShapeFaces kShapes[6] = {
    {3, 1, {3}, {{0, 1, 2}}},
    {4, 1, {4}, {{0, 1, 2, 3}}},
    {4, 4, {3, 3, 3, 3}, {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}}},
    {0, 0, {}, {}},
    {6, 5, {3, 3, 4, 4, 4}, {{1, 0, 2}, {4, 3, 5}, {1, 0, 3, 4}, {0, 2, 5, 3}, {2, 1, 4, 5}}},
    {8, 6, {4, 4, 4, 4, 4, 4}, {{0, 1, 5, 4}, {3, 2, 6, 7}, {0, 1, 2, 3}, {1, 5, 6, 2}, {5, 4, 7, 6}, {4, 0, 3, 7}}},
};

// Faces of the solid topologies by id: per face its edges (1-based, 0 for
// none), then its interior nodes (1-based).
struct FixedFaces {
  int32_t ids[5];
  int32_t faces;
  int32_t edges;     // edge entries a face
  int32_t interior;  // interior nodes a face
  // A row holds the edges first and the interior nodes from index `edges` on; the widest rows use
  // 4 + 4 = 8 entries.
  int32_t def[6][8];
};

const FixedFaces kFixed[] = {
    {{10, 14, 36, 41, 50}, 4, 3, 0, {{3, 2, 1}, {1, 5, 4}, {2, 6, 5}, {4, 6, 3}}},
    {{44}, 4, 3, 1, {{3, 2, 1, 11}, {1, 5, 4, 14}, {2, 6, 5, 12}, {4, 6, 3, 13}}},
    {{47}, 4, 3, 1, {{3, 2, 1, 12}, {1, 5, 4, 15}, {2, 6, 5, 13}, {4, 6, 3, 14}}},
    {{55},
     4,
     3,
     4,
     {{3, 2, 1, 20, 19, 18, 17}, {1, 5, 4, 21, 22, 32, 31}, {2, 6, 5, 23, 24, 34, 33}, {4, 6, 3, 25, 35, 36, 26}}},
    {{25, 26, 37, 42, 51}, 5, 4, 0, {{2, 3, 1, 0}, {4, 6, 5, 0}, {1, 7, 4, 8}, {2, 8, 5, 9}, {3, 9, 6, 7}}},
    {{21},
     5,
     4,
     1,
     {{2, 3, 1, 0, 17}, {4, 6, 5, 0, 18}, {1, 7, 4, 8, 21}, {2, 8, 5, 9, 20}, {3, 9, 6, 7, 19}}},
    {{45},
     5,
     4,
     1,
     {{2, 3, 1, 0, 16}, {4, 6, 5, 0, 17}, {1, 7, 4, 8, 20}, {2, 8, 5, 9, 19}, {3, 9, 6, 7, 18}}},
    {{56},
     5,
     4,
     4,
     {{2, 3, 1, 0, 28, 27, 26, 25},
      {4, 6, 5, 0, 49, 50, 51, 52},
      {1, 7, 4, 8, 29, 30, 40, 39},
      {2, 8, 5, 9, 33, 34, 44, 43},
      {3, 9, 6, 7, 31, 32, 42, 41}}},
    {{20, 28, 38, 43, 52}, 6, 4, 0, {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 9, 5, 10}, {2, 10, 6, 11}, {3, 11, 7, 12}, {4, 12, 8, 9}}},
    {{27},
     6,
     4,
     1,
     {{1, 2, 3, 4, 26}, {5, 8, 7, 6, 27}, {1, 9, 5, 10, 22}, {2, 10, 6, 11, 25}, {3, 11, 7, 12, 23}, {4, 12, 8, 9, 24}}},
    {{46},
     6,
     4,
     1,
     {{1, 2, 3, 4, 25}, {5, 8, 7, 6, 26}, {1, 9, 5, 10, 21}, {2, 10, 6, 11, 24}, {3, 11, 7, 12, 22}, {4, 12, 8, 9, 23}}},
    {{57},
     6,
     4,
     4,
     {{1, 2, 3, 4, 37, 38, 50, 49},
      {5, 8, 7, 6, 41, 42, 54, 53},
      {1, 9, 5, 10, 34, 33, 36, 35},
      {2, 10, 6, 11, 51, 39, 40, 52},
      {3, 11, 7, 12, 61, 62, 63, 64},
      {4, 12, 8, 9, 44, 56, 55, 43}}},
};

// Null means that the face definitions read from the database are used as they are.
const FixedFaces* fixedFacesOf(int32_t topology) {
  for (const FixedFaces& f : kFixed)
    for (int32_t id : f.ids)
      if (id == topology) return &f;
  return nullptr;
}

// One prepared topology per dimensionality.
struct TopologySlot {
  int32_t id = 0;  // 0: empty
  int32_t dimensionality = 0, edgeOrder = 0, edgeCount = 0, faceCount = 0, faceEdges = 0, faceNodes = 0;
  int32_t edges[48] = {};
  // -1 makes the walk around the face start at the last node of its first edge instead of the
  // first node.
  int32_t faceCodes[16] = {};
  int32_t faceDefs[128] = {};
  std::vector<std::vector<int32_t>> edgeLists;
  int32_t faceTopology[6] = {};
  int32_t faceCount2[6] = {};
  int32_t faceList[6][kMaxFaceNodes] = {};
};

struct Work {
  // Node positions in the mesh index, not node ids; faceCorners holds them sorted for each face.
  int32_t corners[8];
  int32_t faceCorners[6][4];
  // 1 when the element has a node count other than its corner count, so corners alone cannot prove
  // a match.
  int32_t higher;
};

struct Module {
  int32_t* table = nullptr;  // six entries per element position
  int32_t tableElements = -1;
  // The index generation the table was built for; 0 forces the next build to run.
  int32_t generation = 0;
  TopologySlot slots[4];
  int32_t current = -1;  // the slot of the last topology asked for
};

Module g_module;

// Packs an element position and a face into one number with bit 0 set: element 5, face 2 gives 80
// + 4 + 1 = 85. No code is 0, so 0 can end a chain, and a cleared bit 0 in the finished table
// means no neighbour.
int32_t faceCode(int32_t element, int32_t face) { return (element << 4) | (face << 1) | 1; }
int32_t codeElement(int32_t code) { return static_cast<int32_t>(static_cast<uint32_t>(code) >> 4); }
int32_t codeFace(int32_t code) { return (code >> 1) & 7; }

// Derives the edge and face lists of a slot just filled.
bool deriveLists(TopologySlot& t) {
  t.edgeLists.assign(static_cast<size_t>(t.edgeCount), {});
  for (int32_t e = 0; e < t.edgeCount; ++e)
    for (int32_t j = 0; j < t.edgeOrder; ++j) t.edgeLists[e].push_back(t.edges[e * t.edgeOrder + j] - 1);
  if (t.dimensionality < 2) return true;
  const int32_t width = t.faceEdges + t.faceNodes;
  for (int32_t f = 0; f < t.faceCount && f < 6; ++f) {
    const int32_t* def = &t.faceDefs[f * width];
    int32_t edgeCount = t.faceEdges;
    // A 0 among the edges marks a face with fewer edges. The row {2, 3, 1, 0, 17} has three edges,
    // while its interior node 17 is still read from index 4.
    for (int32_t j = 0; j < t.faceEdges; ++j)
      if (def[j] == 0) edgeCount = j;
    std::vector<int32_t> corners, inner;
    int32_t at = -1;
    // Walks the edges head to tail, turning those stored the other way round. Arriving at node 5,
    // the edge {4, 9, 10, 5} adds corner 5 and inner nodes 10, 9, and the walk goes on from 4.
    for (int32_t j = 0; j < edgeCount; ++j) {
      const int32_t e = def[j] - 1;
      if (e < 0 || e >= t.edgeCount) return false;
      const std::vector<int32_t>& edge = t.edgeLists[e];
      if (j == 0) at = t.faceCodes[f] == -1 ? edge.back() : edge.front();
      if (edge.front() == at) {
        corners.push_back(edge.front());
        inner.insert(inner.end(), edge.begin() + 1, edge.end() - 1);
        at = edge.back();
      } else {
        corners.push_back(edge.back());
        inner.insert(inner.end(), edge.rbegin() + 1, edge.rend() - 1);
        at = edge.front();
      }
    }
    // Corners come first, then edge nodes, then interior nodes. remainingNodes relies on this when
    // it skips the corners by count.
    std::vector<int32_t> list = corners;
    list.insert(list.end(), inner.begin(), inner.end());
    for (int32_t j = 0; j < t.faceNodes; ++j) list.push_back(def[t.faceEdges + j] - 1);
    if (list.size() > static_cast<size_t>(kMaxFaceNodes)) return false;
    int32_t code = 0;
    // The face's own topology is looked up by edge count and node count, so a triangle with one
    // node inside each edge asks for 3 and 6. A face without a match rejects the whole solid
    // topology.
    if (FemGetCorvala25Etop(edgeCount, static_cast<int32_t>(list.size()), &code) != 0) {
      std::printf("Could not find topology of face %d for solid element topology %d!\n", f, t.id);
      std::fflush(stdout);
      return false;
    }
    t.faceTopology[f] = code;
    t.faceCount2[f] = static_cast<int32_t>(list.size());
    std::copy(list.begin(), list.end(), t.faceList[f]);
  }
  return true;
}

// The node positions in the mesh index of an element's slots; -1 for an empty one.
bool nodePositions(const DbElementRecord* e, std::vector<int32_t>* out) {
  out->assign(e->nodeCount, -1);
  void* a = nullptr;
  if (e->nodeCount == 0) return true;
  if (dbAddressForRead(e->nodes, &a) != 0 || a == nullptr) return false;
  // The slots are copied out, so the loop does not depend on the first address staying valid while
  // dbAddressForRead is called for the nodes.
  std::vector<DbPersistentPtr> slots(static_cast<const DbPersistentPtr*>(a),
                                     static_cast<const DbPersistentPtr*>(a) + e->nodeCount);
  for (int32_t i = 0; i < e->nodeCount; ++i) {
    // An empty slot keeps its -1, and positions in the output still line up with the element's
    // slots.
    if (slots[i].segment == 0) continue;
    void* n = nullptr;
    if (dbAddressForRead(slots[i], &n) != 0 || n == nullptr) return false;
    (*out)[i] = static_cast<const DbNodeRecord*>(n)->meshIndex;
  }
  return true;
}

// The face nodes after the corners, as node positions, sorted; false when
// the topology's face lists cannot be had.
bool remainingNodes(const DbElementRecord* e, int32_t face, int32_t corners, std::vector<int32_t>* out) {
  int32_t count = 0;
  const int32_t* list = nullptr;
  if (FEMConnectFaceNodes(e->topology, face, &count, &list) != 0) return false;
  std::vector<int32_t> positions;
  if (!nodePositions(e, &positions)) return false;
  out->clear();
  // Starts behind the corners, which the caller has already compared. List entries beyond the
  // element's node count and empty slots are left out.
  for (int32_t j = corners; j < count; ++j) {
    if (list[j] < 0 || list[j] >= static_cast<int32_t>(positions.size())) continue;
    if (positions[list[j]] >= 0) out->push_back(positions[list[j]]);
  }
  // Two elements may run through their common face in different directions, so only sorted lists
  // can be compared.
  std::sort(out->begin(), out->end());
  return true;
}

}  // namespace

// Returns 1 when the topology is ready and current, 0 when it cannot be had. A topology already in
// a slot is reused without a database read.
int32_t FEMConnectLoadTopology(int32_t topology) {
  Module& m = g_module;
  for (int32_t s = 0; s < 4; ++s) {
    if (m.slots[s].id == topology && topology != 0) {
      m.current = s;
      return 1;
    }
  }
  int32_t dimensionality = 0;
  if (DbFGetElemDimens(topology, &dimensionality) != 0 || dimensionality < 0 || dimensionality > 3) {
    std::printf("Could not find element topology %d!", topology);
    std::printf("  Continuing to use topology %d...\n", m.current >= 0 ? m.slots[m.current].id : 0);
    std::fflush(stdout);
    return 0;
  }
  TopologySlot& t = m.slots[dimensionality];
  // The new topology replaces the earlier one of the same dimensionality. The id stays 0 until the
  // lists are complete, so a failure on the way leaves a slot that is not taken for a loaded
  // topology.
  t = TopologySlot{};
  int32_t id = topology, order = 0, nodes = 0, corners = 0, midEdges = 0, midFaces = 0, midBodies = 0;
  int32_t valuesPerNode = 0, parametricDim = 0, shape = 0, degenerate = 0, dim = 0;
  char name[32] = {};
  if (DbElemTopoGetAll(&id, name, &dim, &order, &nodes, &corners, &midEdges, &midFaces, &midBodies, &t.edgeCount,
                       &t.faceCount, &t.faceEdges, &t.faceNodes, &valuesPerNode, &parametricDim, &shape, &degenerate,
                       t.edges, t.faceCodes, t.faceDefs, nullptr, nullptr) != 0)
    return 0;
  t.dimensionality = dimensionality;
  // An edge of order 2 has 3 nodes, its two ends and one between them.
  t.edgeOrder = order + 1;
  // For these topologies the fixed rows replace the face layout just read. They are packed with
  // the row width deriveLists uses: with 4 edges and 1 interior node, face 2 starts at entry 10.
  if (const FixedFaces* f = fixedFacesOf(topology)) {
    t.faceCount = f->faces;
    t.faceEdges = f->edges;
    t.faceNodes = f->interior;
    for (int32_t i = 0; i < f->faces; ++i)
      for (int32_t j = 0; j < f->edges + f->interior; ++j) t.faceDefs[i * (f->edges + f->interior) + j] = f->def[i][j];
  }
  if (dimensionality == 1) t.faceCount = 0;
  if (!deriveLists(t)) {
    t = TopologySlot{};
    return 0;
  }
  t.id = topology;
  m.current = dimensionality;
  return 1;
}

// Returns 0 on success and 1 on failure. The list points into the topology slot, so it holds only
// until another topology of the same dimensionality is loaded.
int32_t FEMConnectFaceNodes(int32_t topology, int32_t face, int32_t* count, const int32_t** list) {
  Module& m = g_module;
  const TopologySlot* t = nullptr;
  if (m.current >= 0 && m.slots[m.current].id == topology) t = &m.slots[m.current];
  if (t == nullptr) {
    if (FEMConnectLoadTopology(topology) == 0) return 1;
    t = &m.slots[m.current];
  }
  if (t->dimensionality < 2 || face < 0 || face >= std::min(t->faceCount, 6)) return 1;
  *count = t->faceCount2[face];
  *list = t->faceList[face];
  return 0;
}

// Leaves the table in place; lookups still read the old one until FEMConnectBuild runs again.
void FEMConnectInvalidate() { g_module.generation = 0; }

void FEMConnectGetFaceCode(int32_t position, int32_t face, int32_t* elementId) {
  const Module& m = g_module;
  const FEMIndex* x = FEMIndexGet();
  *elementId = -1;
  if (m.table == nullptr || x == nullptr || position < 0 || position >= m.tableElements || face < 0 ||
      face >= kFacesPerElement)
    return;
  // The entry holds the neighbour's code, so 85 leads to the id of the element at position 5. An
  // entry of 0 or one with bit 0 cleared leaves -1.
  const int32_t entry = m.table[position * kFacesPerElement + face];
  if (entry & 1) *elementId = x->elementIds[codeElement(entry)];
}

int32_t FEMConnectBuild() {
  Module& m = g_module;
  if (int32_t st = FEMIndexBuild(); st != 0) return st;
  const FEMIndex* x = FEMIndexGet();
  // The index is refreshed first, because the table can be judged current only against the index
  // as it now stands.
  if (m.generation != 0 && FEMIndexIsCurrent(m.generation)) return 0;
  const int32_t n = x->elementCount;
  auto* heads = static_cast<int32_t*>(MemAlloc(kFemIndexApplication, sizeof(int32_t) * (x->nodeCount + 1), __FILE__, __LINE__));
  auto* work = static_cast<Work*>(MemAlloc(kFemIndexApplication, sizeof(Work) * (n + 1), __FILE__, __LINE__));
  auto freeWork = [&] {
    if (heads) MemFree(kFemIndexApplication, heads, __FILE__, __LINE__);
    if (work) MemFree(kFemIndexApplication, work, __FILE__, __LINE__);
  };
  if (heads == nullptr || work == nullptr) {
    freeWork();
    return kNoMemory;
  }
  // Zero is the end of a chain, so every node starts with an empty one.
  std::memset(heads, 0, sizeof(int32_t) * (x->nodeCount + 1));
  std::memset(work, 0, sizeof(Work) * (n + 1));
  // The table is kept when the element count is unchanged, and cleared below in either case.
  if (m.table == nullptr || m.tableElements != n) {
    if (m.table != nullptr) MemFree(kFemIndexApplication, m.table, __FILE__, __LINE__);
    m.table = static_cast<int32_t*>(
        MemAlloc(kFemIndexApplication, sizeof(int32_t) * kFacesPerElement * (n + 1), __FILE__, __LINE__));
    m.tableElements = m.table != nullptr ? n : -1;
    if (m.table == nullptr) {
      freeWork();
      return kNoMemory;
    }
  }
  std::memset(m.table, 0, sizeof(int32_t) * kFacesPerElement * (n + 1));

  if (FEMIndexHas3dElements()) {
    std::vector<int32_t> positions, mine, theirs;
    for (int32_t g = 0; g < n; ++g) {
      const int32_t s = x->shapeIndex[g];
      if (s < 0 || s > 5) continue;
      const ShapeFaces& shape = kShapes[s];
      const DbElementRecord* e = x->elementRecords[g];
      if (!nodePositions(e, &positions)) {
        freeWork();
        return kDbElementHasNoNodes;
      }
      Work& w = work[g];
      for (int32_t c = 0; c < shape.corners && c < static_cast<int32_t>(positions.size()); ++c)
        w.corners[c] = positions[c];
      w.higher = e->nodeCount != shape.corners ? 1 : 0;
      for (int32_t k = 0; k < shape.faces; ++k) {
        int32_t* fc = w.faceCorners[k];
        for (int32_t c = 0; c < shape.size[k]; ++c) fc[c] = w.corners[shape.corner[k][c]];
        // Sorting makes faces comparable whatever their starting corner or direction. It also
        // brings a -1 to the front, where one test finds any empty corner.
        std::sort(fc, fc + shape.size[k]);
        const int32_t code = faceCode(g, k);
        int32_t& entry = m.table[g * kFacesPerElement + k];
        // Surface elements get their own code and stay out of the chains, so one lying on a
        // solid's face cannot pair with that face.
        if (s < 2) {
          entry = code;
          continue;
        }
        if (fc[0] < 0) continue;  // an empty corner slot: no neighbour
        // The chain of the face's smallest corner.
        int32_t* link = &heads[fc[0]];
        // Until a face is matched, its table entry serves as the link to the next face in the
        // chain. With 85 waiting, an unmatched 101 gets entry 85 and becomes the head. If 145 then
        // matches 85, the entry of 101 becomes 0, that of 85 becomes 145 and that of 145 becomes
        // 85.
        bool matched = false;
        while (*link != 0) {
          const int32_t cand = *link;
          const int32_t h = codeElement(cand), j = codeFace(cand);
          const int32_t hs = x->shapeIndex[h];
          int32_t* next = &m.table[h * kFacesPerElement + j];
          bool same = kShapes[hs].size[j] == shape.size[k] &&
                      std::equal(fc, fc + shape.size[k], work[h].faceCorners[j]);
          // Equal corners are enough only when neither element has further nodes. If just one has
          // them the faces do not match; if both do, the remaining nodes must agree. Both solids
          // share one topology slot, which is why remainingNodes copies node positions instead of
          // keeping list pointers.
          if (same && (w.higher || work[h].higher)) {
            same = w.higher && work[h].higher && remainingNodes(e, k, shape.size[k], &mine) &&
                   remainingNodes(x->elementRecords[h], j, kShapes[hs].size[j], &theirs) && mine == theirs;
          }
          // Both faces are now out of the chain, so a third element on the same face finds no
          // partner and waits in the chain itself.
          if (same) {
            *link = *next;  // the candidate leaves the chain
            *next = code;
            entry = cand;
            matched = true;
            break;
          }
          link = next;
        }
        if (!matched) {
          entry = heads[fc[0]];
          heads[fc[0]] = code;
        }
      }
    }
    // Faces still in a chain have no neighbour.
    for (int32_t p = 0; p < x->nodeCount; ++p) {
      for (int32_t code = heads[p]; code != 0;) {
        int32_t& entry = m.table[codeElement(code) * kFacesPerElement + codeFace(code)];
        // The link must be read before bit 0 is cleared. Without the clearing, a leftover link to
        // the next face in the chain would read as a neighbour.
        code = entry;
        entry &= ~1;
      }
    }
  }
  // Turns the own codes of surface elements into entries without a neighbour: 81 for element 5
  // becomes 80, and the lookup gives -1.
  if (FEMIndexHas2dElements()) {
    for (int32_t g = 0; g < n; ++g)
      if (x->shapeIndex[g] >= 0 && x->shapeIndex[g] < 2) m.table[g * kFacesPerElement] &= ~1;
  }
  // Recorded only once the table is complete; an earlier return keeps the old value, which has
  // already failed the check at the start.
  m.generation = x->generation;
  freeWork();
  return 0;
}
