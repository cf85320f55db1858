/*
 * Resolves the entities of an application region to node ids: geometry through its node
 * associations, elements through their connectivity, nodes as they are. The constructors run
 * collect(), which appends to one local list in any order and with repeats, sorts it once and
 * hands the array to nodes_. GeometryNodes does the work for curves, surfaces and solids and asks
 * RegnNodeOwnedBy whether nodes on a shared boundary count. getNodes then only copies the finished
 * list, on request without the nodes already evaluated.
 */
#include "regions/femeval/node_evaluator.h"

#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_table.h"
#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "regions/femeval/app_exceptions.h"
#include "db/geometry/hard_geom_index.h"
#include "regions/femeval/entity_lists.h"
#include "regions/femeval/geometry_nodes.h"
#include "regions/femeval/topology_queries.h"
#include "regions/femeval/unassoc_nodes.h"

namespace {

// Bounds both the query and the loop in RegnNodeOwnedBy; at most this many elements of a node are
// examined.
constexpr int32_t kElementsPerNode = 100;

// The first source that can be read decides, even with the value 0, which turns the check off;
// when neither can be read the check is on.
int32_t readAdjacencyCheck() {
  int32_t value = 0;
  if (EnvPrefGetInt("fem_geo_lbc_adj_geo_check", &value) == 0) return value;
  if (DbGetLogicalPreference(1109, &value) == 0) return value;
  return 1;
}

void addNodesOfPoint(int32_t pointId, RegnIntList* list) {
  DbNodeGeometryIterator it{};
  mDbInitNodesByGeometry(&it, 1, pointId);
  while (const DbNodeRecord* node = mDbNextNodeByGeometry(&it)) list->add(node->id);
}

void addNodesOfElement(int32_t elementId, RegnIntList* list) {
  DbElementNodeIterator it{};
  // An element whose nodes cannot be read adds nothing and does not stop the collection.
  if (mDbInitNodesByElement(&it, elementId) != 0) return;
  int32_t nodeId = 0, position = 0, topology = 0;
  while (mDbNextNodeByElement(&it, &nodeId, &position, &topology) == 0)
    if (nodeId != 0) list->add(nodeId);
}

constexpr int32_t kUnassocNodesFound = 67001008;

// The nodes of a curve, surface or solid of the region: its own, those of
// its hard geometry and boundary, and with the adjacency check those
// unassociated nodes of the neighbouring surfaces and solids that lie on it.
class GeometryNodes {
 public:
  // Keeps a reference and a pointer to the caller's objects, so both must outlive this one. The
  // tolerance is read once and serves every search of the collection.
  GeometryNodes(const RegnNodeEvaluator& evaluator, RegnIntList* list)
      : evaluator_(evaluator), list_(list), tol_(RegnGeomTolerance()) {}

  void curve(int32_t c) {
    const RegnGeoNodeIdList g(2, c, list_);
    addAssociated(2, c, g, false);
    hardGeometry(1, c, g, nullptr);
    for (const int32_t p : RegnGeometryList(2, c)) addAssociated(1, p, g, false);
    if (!evaluator_.adjacencyCheck()) return;
    const RegnSurfsForEdge surfaces(c);
    // Neighbouring surfaces can bound the same solid, and each solid needs one search only: for a
    // curve between surfaces 5 and 6 of solid 9, the second insertSorted(9) returns 0 and the
    // search is skipped.
    RegnIntList solidsDone;
    for (int32_t i = 0; i < surfaces.count(); ++i) {
      const int32_t s = surfaces.ids()[i];
      closeNodes(RegnUnassocNodes(3, s), 2, c, g);
      const RegnSolidsForSurf solids(s);
      for (int32_t k = 0; k < solids.count(); ++k)
        if (solidsDone.insertSorted(solids.ids()[k])) closeNodes(RegnUnassocNodes(4, solids.ids()[k]), 2, c, g);
    }
  }

  void surface(int32_t s) {
    const RegnGeoNodeIdList g(3, s, list_);
    addAssociated(3, s, g, false);
    // The hard curves are gathered first and walked afterwards, so that no hard-geometry walk
    // starts inside another; the Next call takes no handle that would tell two walks apart.
    std::vector<int32_t> hardCurves;
    hardGeometry(2, s, g, &hardCurves);
    for (const int32_t h : hardCurves) hardGeometry(1, h, g, nullptr);
    for (const int32_t c : RegnGeometryList(3, s)) {
      // Boundary curves and vertices also belong to neighbouring surfaces, so their nodes are
      // tested, unlike the surface's own.
      addAssociated(2, c, g, true);
      hardGeometry(1, c, g, nullptr);
    }
    const RegnFaceVertices vertices(s);
    for (int32_t i = 0; i < vertices.count(); ++i) addAssociated(1, vertices.ids()[i], g, true);
    if (!evaluator_.adjacencyCheck()) return;
    closeNodes(RegnUnassocNodes(3, s), 3, s, g);
    const RegnSolidsForSurf solids(s);
    for (int32_t k = 0; k < solids.count(); ++k) closeNodes(RegnUnassocNodes(4, solids.ids()[k]), 3, s, g);
  }

  void solid(int32_t v) {
    const RegnGeoNodeIdList g(4, v, list_);
    addAssociated(4, v, g, false);
    const std::vector<int32_t> faces = RegnGeometryList(4, v);
    const bool adjacency = evaluator_.adjacencyCheck() != 0;
    RegnUnassocNodes unassociated;
    // The solid's unassociated nodes are the same for each face, so they are fetched once before
    // the loop; those of the face itself are fetched inside it.
    if (adjacency) unassociated = RegnUnassocNodes(4, v);
    // Collects over all faces. A curve reported by two faces is walked twice, which is harmless
    // because collect() removes repeats.
    std::vector<int32_t> hardCurves;
    for (const int32_t f : faces) {
      addAssociated(3, f, g, true);
      if (adjacency) {
        closeNodes(unassociated, 3, f, g);
        closeNodes(RegnUnassocNodes(3, f), 3, f, g);
      }
      hardGeometry(2, f, g, &hardCurves);
    }
    for (const int32_t h : hardCurves) hardGeometry(1, h, g, nullptr);
    const RegnBodyEdges edges(v);
    for (int32_t i = 0; i < edges.count(); ++i) {
      addAssociated(2, edges.ids()[i], g, true);
      hardGeometry(1, edges.ids()[i], g, nullptr);
    }
    const RegnBodyVertices vertices(v);
    for (int32_t i = 0; i < vertices.count(); ++i) addAssociated(1, vertices.ids()[i], g, true);
  }

 private:
  // The nodes associated with (kind, id); tested ones only when g owns them.
  static void addAssociated(int32_t kind, int32_t id, const RegnGeoNodeIdList& g, bool tested) {
    DbNodeGeometryIterator it{};
    mDbInitNodesByGeometry(&it, kind, id);
    while (const DbNodeRecord* node = mDbNextNodeByGeometry(&it))
      if (!tested || RegnNodeOwnedBy(g, node->id)) g.list->add(node->id);
  }

  // The nodes of the hard curves and points of a curve (dimension 1) or a
  // surface (2), tested; the hard curves into hardCurves when given.
  static void hardGeometry(int32_t dimension, int32_t host, const RegnGeoNodeIdList& g,
                           std::vector<int32_t>* hardCurves) {
    int32_t kind = 0, id = 0;
    uint8_t data[16];
    int32_t st = mDbGetFirstEntityHardGeom(dimension, host, &kind, &id, data);
    for (; st == 0; st = mDbGetNextEntityHardGeom(&kind, &id, data)) {
      // Hard geometry numbers its kinds one below the geometry types used elsewhere here: 1 is a
      // curve (type 2) and 0 a point (type 1). The dimension of the host follows the same
      // numbering.
      if (kind == 1) {
        addAssociated(2, id, g, true);
        if (hardCurves) hardCurves->push_back(id);
      } else if (kind == 0) {
        addAssociated(1, id, g, true);
      }
    }
    // The loop stops on any nonzero status, so the last one is judged here, after the walk.
    RegnThrowDbStatusEnd(st, "mDbGetNextEntityHardGeom", __FILE__, __LINE__);
  }

  // The nodes of unassociated that lie on curve (2) or surface (3) id,
  // tested; a warning when the search looks doubtful.
  void closeNodes(const RegnUnassocNodes& unassociated, int32_t kind, int32_t id, const RegnGeoNodeIdList& g) {
    if (unassociated.count() == 0) return;
    const RegnCloseNodes found(unassociated, kind, id, tol_, 20 * tol_);
    for (int32_t i = 0; i < found.count(); ++i)
      if (RegnNodeOwnedBy(g, found.ids()[i])) g.list->add(found.ids()[i]);
    // The nodes found are already in the list: a doubtful search is reported, not discarded.
    if (found.doubtful())
      RegnUnassocNodesFndMsg(evaluator_.region(), found, kUnassocNodesFound).post(0, kRegnApplicationBase);
  }

  const RegnNodeEvaluator& evaluator_;
  RegnIntList* list_;
  float tol_;
};

}  // namespace

RegnNodeEvaluator::RegnNodeEvaluator() { collect(); }

RegnNodeEvaluator::RegnNodeEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) { collect(); }

RegnNodeEvaluator::RegnNodeEvaluator(const RegnAppRegion& region) : RegnEntityEvaluator(region) {
  // Inside the constructor body nodes_ is still alive and the object has this class's type, so
  // release() reaches this class's freeBuffers.
  try {
    collect();
  } catch (...) {
    // No destructor runs for an evaluator whose construction failed.
    release();
    throw;
  }
}

RegnNodeEvaluator::~RegnNodeEvaluator() { releaseUnlessStatic(); }

RegnNodeEvaluator& RegnNodeEvaluator::operator=(const RegnNodeEvaluator& other) {
  if (assignBase(other)) {
    adjacencyCheck_ = other.adjacencyCheck_;
    // Copies the pointer, not the ids: both evaluators then use one array, which the last owner
    // frees. The read cursor is part of the struct, so each has its own.
    nodes_ = other.nodes_;
  }
  return *this;
}

void RegnNodeEvaluator::freeBuffers() {
  RegnFreeIntList(&nodes_);
}

void RegnNodeEvaluator::collect() {
  freeBuffers();
  // An empty region leaves the list empty and the adjacency check at 0, without reading the
  // preferences.
  if (region().count() == 0) return;
  // Must be set before the loop, since GeometryNodes reads it back through the evaluator.
  adjacencyCheck_ = readAdjacencyCheck();
  // The unassociated-node searches of the geometry collections use it; a
  // failure shows there.
  RegnBuildConnectivity();
  const RegnEntityList entities(region(), kRegnAllEntities, 0, 0);
  // Being local, it frees a half-filled array when a query throws; nodes_ is filled only at the
  // end.
  RegnIntList collected;
  GeometryNodes geometry(*this, &collected);
  for (int32_t i = 0; i < entities.count(); ++i) {
    const int32_t type = entities.types()[i], id = entities.ids()[i];
    switch (type) {
      case 1: addNodesOfPoint(id, &collected); break;
      case 2: geometry.curve(id); break;
      case 3: geometry.surface(id); break;
      case 4: geometry.solid(id); break;
      case 123: collected.add(id); break;
      case 124: addNodesOfElement(id, &collected); break;
      default: break;
    }
  }
  // The same node can come from several entities: 7, 3, 7 becomes 3, 7. getNodes relies on this
  // order for its ascending output.
  collected.sortUnique();
  collected.moveTo(&nodes_);
}

void RegnNodeEvaluator::getNodes(int32_t excludeEvaluated, int32_t* count, int32_t* nodeIds) {
  const int32_t n = this->count();
  // The room is checked against the full count, before exclusions: with 10 nodes of which 4 would
  // be left out, room for 6 still throws.
  if (*count < n) throw RegnArrayTooSmallExcept("RegnNodeEvaluator::getNodes", *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0) return;
  RegnIntList excluded;
  if (excludeEvaluated) {
    evaluatedItems(123, false, &excluded);
    // contains() is a binary search and needs ascending ids. Without exclusion the list stays
    // empty and nothing is found in it.
    excluded.sort();
  }
  // The cursor lives in nodes_ and stands where the last reading stopped.
  RegnRewindIntList(&nodes_);
  int32_t id = 0, written = 0;
  while (listNext(&nodes_, &id))
    if (!excluded.contains(id)) nodeIds[written++] = id;
  *count = written;
}

bool RegnNodeOwnedBy(const RegnGeoNodeIdList& geometry, int32_t nodeId) {
  if (geometry.kind != 3 && geometry.kind != 4) return true;
  std::vector<int32_t> elements(kElementsPerNode);
  int32_t n = 0;
  // A failed query counts like a node without elements: the node is kept.
  if (mDbGetElementsOfNodes(1, &nodeId, kElementsPerNode, &n, elements.data()) != 0 || n <= 0) return true;
  for (int32_t i = 0; i < n && i < kElementsPerNode; ++i) {
    int32_t kind = 0, id = 0;
    if (mDbGetElementGeometry(elements[i], &kind, &id) != 0) continue;
    // For surface 5, a node whose elements all lie on surface 6 is refused; one further element on
    // surface 5, or on a curve, is enough to accept it.
    if (kind != geometry.kind || id == geometry.id) return true;
  }
  // Also reached when no element's geometry could be read, as such elements are passed over.
  return false;
}
