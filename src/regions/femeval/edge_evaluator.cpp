/*
 * Resolves a region to element edges of two end nodes each, drawn from two sources. Construction
 * turns the named surface edges into sorted (surface, curve, node) triples plus the surfaces'
 * element ids, and keeps the directly named (element, edge) pairs. getElementEdges() builds
 * records from both sources, makes them unique where needed and writes them to the caller's
 * arrays. It does not collect again, so nodes and elements put on the geometry after construction
 * are not seen.
 */
#include "regions/femeval/edge_evaluator.h"

#include <new>

#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/mesh_status.h"
#include "db/fem/node_table.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/geometry_nodes.h"
#include "regions/femeval/unassoc_nodes.h"

namespace {

constexpr int32_t kIncongruentGeometry = 67001006;
constexpr int32_t kMaxNodes = 64;
constexpr int32_t kMaxEdges = 64;

}  // namespace

RegnEdgeEvaluator::RegnEdgeEvaluator(const RegnAppRegion& region) : RegnEntityEvaluator(region) {
  try {
    if (region.count() > 0) {
      collectSurfaceEdgeNodes();
      const RegnPairedEntityList named(region, 154);
      if (named.pairCount() > 0) namedEdges_ = named;
    }
  } catch (...) {
    // The destructor of this class does not run when its constructor throws, so the lists are
    // released here.
    release();
    throw;
  }
}

RegnEdgeEvaluator::~RegnEdgeEvaluator() { releaseUnlessStatic(); }

RegnEdgeEvaluator& RegnEdgeEvaluator::operator=(const RegnEdgeEvaluator& other) {
  if (assignBase(other)) {
    namedEdges_ = other.namedEdges_;
    surfaceCurveNodes_ = other.surfaceCurveNodes_;
    surfaceElementIds_ = other.surfaceElementIds_;
  }
  return *this;
}

void RegnEdgeEvaluator::freeBuffers() {
  RegnFreeIntList(&surfaceCurveNodes_);
  RegnFreeIntList(&surfaceElementIds_);
}

// Nodes reach a curve in two ways: through their association with it, and by lying close to it
// while on the surface without an association. The members are filled only at the end, so an
// exception in the loop leaves them empty.
void RegnEdgeEvaluator::collectSurfaceEdgeNodes() {
  const float tol = RegnGeomTolerance();
  const RegnPairedEntityList edges(region(), 149);
  RegnIntList elements, triples;
  RegnUnassocNodes unassociated;
  int32_t surface = 0, label = 0;
  std::vector<int32_t> curves;
  for (int32_t k = 0; k < edges.pairCount(); ++k) {
    const int32_t pairSurface = edges.pairs()[2 * k], edgeNumber = edges.pairs()[2 * k + 1];
    // The curves, elements and unassociated nodes are read once for a run of pairs with the same
    // surface. A surface that came back later in the list would have its element ids added again.
    if (k == 0 || pairSurface != surface) {
      surface = pairSurface;
      curves = RegnGeometryList(3, surface, &label);
      DbElementGeometryIterator it{};
      mDbInitElementsByGeometry(&it, 3, surface);
      while (const DbElementRecord* element = mDbNextElementByGeometry(&it)) elements.add(element->id);
      unassociated = RegnUnassocNodes(3, surface);
    }
    // An edge number the surface does not have names no curve.
    if (edgeNumber < 1 || edgeNumber > int32_t(curves.size())) continue;
    // Edge numbers start at 1: edge 3 takes curves[2].
    const int32_t curve = curves[size_t(edgeNumber) - 1];
    RegnAddAssociatedTriples(surface, curve,
                             RegnAssociatedPairs(LbcGetGeomAssocToCurve, "LbcGetGeomAssocToCurve", curve), &triples);
    if (unassociated.count() == 0) continue;
    const RegnCloseNodes found(unassociated, 2, curve, tol, 20 * tol);
    // A doubtful match only posts the message; the nodes found are added all the same.
    if (found.doubtful())
      RegnIncongSurfCurveMsg(region(), label, edgeNumber, found.count(), tol, kIncongruentGeometry)
          .post(0, kRegnApplicationBase);
    for (int32_t i = 0; i < found.count(); ++i)
      for (const int32_t v : {surface, curve, found.ids()[i]}) triples.add(v);
  }
  triples.sortTriples();
  triples.moveTo(&surfaceCurveNodes_);
  elements.sort();
  elements.moveTo(&surfaceElementIds_);
}

void RegnEdgeEvaluator::getElementEdges(int32_t excludeEvaluated, int32_t* count, int32_t* edgeTopology,
                                        int32_t* edgeElement, int32_t* edgeNumber, int32_t* edgeNodeCount,
                                        int32_t* edgeNodeIds, int32_t* edgeNodePositions, int32_t* edgeSurface,
                                        int32_t* edgeCurve, int32_t sortByElement) {
  // The room needed is count(), not the number of edges finally written: 2 named pairs and 10
  // surface elements ask for 2 + 4 * 10 = 42.
  const int32_t n = this->count();
  if (*count < n) throw RegnArrayTooSmallExcept("RegnEdgeEvaluator::getElementEdges", *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0) return;
  RegnIntList excluded;
  if (excludeEvaluated) excludedElements(154, 157, &excluded);
  std::vector<RegnEntityRecord> edges;
  try {
    getEdgesOnGeometry(excluded, edges);
    // Marks where the second source starts. With 5 edges from geometry, none named and no sorting
    // asked for, the unique step is skipped; with 2 named ones added it runs, since both sources
    // may give the same edge.
    const size_t onGeometry = edges.size();
    getEdgesNamed(excluded, edges);
    // Only when it can change the result.
    if ((sortByElement && !edges.empty()) || (onGeometry > 0 && edges.size() > onGeometry))
      RegnUniqElemEdges::apply(edges, sortByElement);
  } catch (const std::bad_alloc&) {
    throw RegnMemAllocExcept(0, kRegnMemAllocCode);
  }
  const RegnEntityArrays out{edgeTopology, edgeElement,       edgeNumber,  edgeNodeCount,
                             edgeNodeIds,  edgeNodePositions, edgeSurface, edgeCurve};
  // Two cursors, because the node arrays advance by two entries for each edge: three edges fill
  // six.
  int32_t written = 0, nodes = 0;
  for (const RegnEntityRecord& r : edges) RegnWriteRecord(out, r, &written, &nodes);
  *count = written;
}

// Works on entries of six integers: surface, curve, topology, element, node position, node id.
// Entries of one element on one curve must stand together, lowest position first, as each such run
// is handled as one group.
void RegnEdgeEvaluator::getEdgesOnGeometry(const RegnIntList& excluded, std::vector<RegnEntityRecord>& edges) {
  RegnIntList list;
  RegnCollectNodeEntries(surfaceCurveNodes_, surfaceElementIds_, excluded, false, &list);
  const int32_t* e = list.items();
  const int32_t n = list.count() / 6;
  int32_t topology = 0, edgeCount = 0, ends[2 * kMaxEdges] = {};
  for (int32_t g = 0; g < n;) {
    const int32_t curve = e[6 * g + 1], element = e[6 * g + 3];
    int32_t end = g;
    while (end < n && e[6 * end + 3] == element && e[6 * end + 1] == curve) ++end;
    // The edge ends are looked up again only when the topology differs from the previous group's.
    if (e[6 * g + 2] != topology) {
      topology = e[6 * g + 2];
      edgeCount = RegnFemEdgeEnds(topology, ends);
    }
    // Only the edges at the group's lowest position.
    const int32_t m = e[6 * g + 4], first = e[6 * g + 5];
    // The lowest position may be either end of an edge; u is the other end. With positions 1 and 2
    // on the curve and edge 1 running between them, m is 1, u is 2 and edge 1 is recorded. The
    // lowest position comes first in the record, whichever way the edge runs.
    for (int32_t i = 0; i < edgeCount; ++i) {
      int32_t u = 0;
      if (ends[2 * i] == m)
        u = ends[2 * i + 1];
      else if (ends[2 * i + 1] == m)
        u = ends[2 * i];
      else
        continue;
      // Starts after g, which is m itself, so a group with a single node gives no edge.
      for (int32_t j = g + 1; j < end; ++j)
        if (e[6 * j + 4] == u)
          edges.push_back({element, i + 1, topology, e[6 * j], curve, {first, e[6 * j + 5]}, {m, u}});
    }
    g = end;
  }
}

void RegnEdgeEvaluator::getEdgesNamed(const RegnIntList& excluded, std::vector<RegnEntityRecord>& edges) {
  const int32_t* pairs = namedEdges_.pairs();
  for (int32_t k = 0; k < namedEdges_.pairCount(); ++k) {
    int32_t element = pairs[2 * k], edge = pairs[2 * k + 1];
    if (excluded.contains(element)) continue;
    // Drops a repeat only directly after its twin: (7,2), (7,2) gives one edge.
    if (k > 0 && pairs[2 * k - 2] == element && pairs[2 * k - 1] == edge) continue;
    DbElementRecord* record = nullptr;
    // A named element that cannot be read ends the evaluation instead of being passed over.
    if (mDbGetElement(element, &record) != 0 || record == nullptr)
      RegnThrowDbStatus(kDbNothingCounted, "mDbGetElement", __FILE__, __LINE__);
    const int32_t topology = record->topology;
    int32_t count = 0, nodes[kMaxNodes], positions[kMaxNodes];
    float natural[3 * kMaxNodes];
    RegnThrowDbStatus(DbFGetAllElemEdgeNodes(1, &element, &edge, &count, nodes, natural, positions),
                      "DbFGetAllElemEdgeNodes", __FILE__, __LINE__);
    // An edge needs two end nodes. Nodes after the second are not recorded, and both geometry ids
    // stay 0.
    if (count < 2) continue;
    edges.push_back({element, edge, topology, 0, 0, {nodes[0], nodes[1]}, {positions[0], positions[1]}});
  }
}
