#include "regions/femeval/node_evaluator.h"

#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/mesh_queries.h"
#include "db/fem/node_table.h"
#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "db/results/fem_connect.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/entity_lists.h"
#include "regions/femeval/regions_seams.h"

namespace {

constexpr int32_t kElementsPerNode = 100;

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
  if (mDbInitNodesByElement(&it, elementId) != 0) return;
  int32_t nodeId = 0, position = 0, topology = 0;
  while (mDbNextNodeByElement(&it, &nodeId, &position, &topology) == 0)
    if (nodeId != 0) list->add(nodeId);
}

}  // namespace

RegnNodeEvaluator::RegnNodeEvaluator() { collect(); }

RegnNodeEvaluator::RegnNodeEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) { collect(); }

RegnNodeEvaluator::RegnNodeEvaluator(const RegnAppRegion& region) : RegnEntityEvaluator(region) {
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
    nodes_ = other.nodes_;
  }
  return *this;
}

void RegnNodeEvaluator::freeBuffers() {
  RegnFreeIntList(&nodes_);
}

void RegnNodeEvaluator::collect() {
  freeBuffers();
  if (region().count() == 0) return;
  adjacencyCheck_ = readAdjacencyCheck();
  // The unassociated-node searches of the geometry collections use it; a
  // failure shows there.
  FEMConnectBuild();
  const RegnEntityList entities(region(), kRegnAllEntities, 0, 0);
  RegnIntList collected;
  for (int32_t i = 0; i < entities.count(); ++i) {
    const int32_t type = entities.types()[i], id = entities.ids()[i];
    switch (type) {
      case 1: addNodesOfPoint(id, &collected); break;
      case 2:
      case 3:
      case 4: RegnCollectGeometryNodes(*this, type, id, &collected); break;
      case 123: collected.add(id); break;
      case 124: addNodesOfElement(id, &collected); break;
      default: break;
    }
  }
  collected.sortUnique();
  collected.moveTo(&nodes_);
}

void RegnNodeEvaluator::getNodes(int32_t excludeEvaluated, int32_t* count, int32_t* nodeIds) {
  const int32_t n = this->count();
  if (*count < n) throw RegnArrayTooSmallExcept("RegnNodeEvaluator::getNodes", *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0) return;
  RegnIntList excluded;
  if (excludeEvaluated) {
    evaluatedItems(123, false, &excluded);
    excluded.sort();
  }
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
  if (mDbGetElementsOfNodes(1, &nodeId, kElementsPerNode, &n, elements.data()) != 0 || n <= 0) return true;
  for (int32_t i = 0; i < n && i < kElementsPerNode; ++i) {
    int32_t kind = 0, id = 0;
    if (mDbGetElementGeometry(elements[i], &kind, &id) != 0) continue;
    if (kind != geometry.kind || id == geometry.id) return true;
  }
  return false;
}
