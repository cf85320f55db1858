/*
 * Resolves a region to elements in two ways. RegnElemEvaluator gathers element ids at
 * construction, from the region's geometry and from the elements it names, and getElements() later
 * looks each one up for its topology, geometry and corner nodes. RegnFemEvaluator collects nothing
 * beyond the region's count and reads the entities when getFemEntities() is called. Both check the
 * caller's room against count(), set *count to 0 and store the real number last, so it stays 0 if
 * a lookup throws midway.
 */
#include "regions/femeval/element_evaluators.h"

#include "db/fem/elem_topo_cache.h"
#include "db/fem/element_table.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/entity_lists.h"

RegnElemEvaluator::RegnElemEvaluator() { collectElements(); }

RegnElemEvaluator::RegnElemEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) { collectElements(); }

RegnElemEvaluator::RegnElemEvaluator(const RegnAppRegion& region) : RegnEntityEvaluator(region) {
  try {
    collectElements();
  } catch (...) {
    // The destructor of this class does not run when its constructor throws, so the list is
    // released here.
    release();
    throw;
  }
}

RegnElemEvaluator::~RegnElemEvaluator() { releaseUnlessStatic(); }

RegnElemEvaluator& RegnElemEvaluator::operator=(const RegnElemEvaluator& other) {
  if (assignBase(other)) elementIds_ = other.elementIds_;
  return *this;
}

void RegnElemEvaluator::freeBuffers() {
  RegnFreeIntList(&elementIds_);
}

void RegnElemEvaluator::collectElements() {
  freeBuffers();
  if (region().count() == 0) return;
  const int32_t geoType = region().geoEntityType(), femType = region().femEntityType();
  const RegnEntityList entities(region(), kRegnAllEntities, 0, 0);
  RegnIntList collected;
  for (int32_t i = 0; i < entities.count(); ++i) {
    const int32_t type = entities.types()[i], id = entities.ids()[i];
    // Geometry contributes the elements associated with it. A named element is taken only if it
    // can be read; a missing one is skipped without an error, and entities of other types are
    // ignored.
    if (type == geoType) {
      DbElementGeometryIterator it{};
      mDbInitElementsByGeometry(&it, type, id);
      while (const DbElementRecord* element = mDbNextElementByGeometry(&it)) collected.add(element->id);
    } else if (type == femType) {
      DbElementRecord* element = nullptr;
      if (mDbGetElement(id, &element) == 0 && element) collected.add(id);
    }
  }
  // An element may be both named and on the geometry. Ids 12, 7, 12 become 7, 12, and count() is
  // then 2.
  collected.sortUnique();
  collected.moveTo(&elementIds_);
}

void RegnElemEvaluator::getElements(int32_t excludeEvaluated, int32_t* count, int32_t* elemTopology,
                                    int32_t* elemId, int32_t* elemCornerCount, int32_t* elemNodeIds,
                                    int32_t* elemNodePositions, int32_t* elemGeometryId) {
  // The room checked is in elements. The corner arrays are not checked and must hold the sum of
  // all corner counts.
  const int32_t n = this->count();
  if (*count < n) throw RegnArrayTooSmallExcept("RegnElemEvaluator::getElements", *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0) return;
  RegnIntList excluded;
  if (excludeEvaluated) {
    evaluatedItems(0, false, &excluded);
    excluded.sortUnique();
  }
  // Without the rewind a second call would go on from where the previous walk ended.
  RegnRewindIntList(&elementIds_);
  int32_t id = 0, written = 0, nodesWritten = 0;
  while (listNextOther(&elementIds_, &id)) {
    if (excluded.contains(id)) continue;
    DbElementRecord* element = nullptr;
    // The id was collected earlier, so an element that can no longer be read is an error here,
    // unlike during collection.
    if (mDbGetElement(id, &element) != 0 || !element) throw RegnInvalidElemIdExcept(id, kRegnInvalidElemIdCode);
    const int32_t topology = element->topology;
    int32_t kind = 0, geometryId = 0;
    RegnThrowDbStatus(mDbGetElementGeometry(id, &kind, &geometryId), "mDbGetElementGeometry", __FILE__, __LINE__);
    DbElementNodeIterator nodes{};
    RegnThrowDbStatus(mDbInitNodesByElement(&nodes, id), "dbAddressForRead", __FILE__, __LINE__);
    int32_t corners = 0;
    RegnThrowDbStatus(DbFGetElemTopNCorner(topology, &corners), "DbFGetElemTopNCorner", __FILE__, __LINE__);
    // Takes as many nodes as there are corners, relying on the iterator to give the corners first.
    // An element with 10 nodes and 4 corners gives 4 entries.
    for (int32_t i = 1; i <= corners; ++i) {
      int32_t nodeId = 0, position = 0, nodeTopology = 0;
      RegnThrowDbStatus(mDbNextNodeByElement(&nodes, &nodeId, &position, &nodeTopology), "dbAddressForRead",
                        __FILE__, __LINE__);
      elemNodeIds[nodesWritten] = nodeId;
      // The position stored is the loop counter, not the one the iterator returns. The index runs
      // on across elements: corner counts 4 and 3 fill entries 0 to 3 and 4 to 6.
      elemNodePositions[nodesWritten++] = i;
    }
    elemId[written] = id;
    elemTopology[written] = topology;
    elemGeometryId[written] = geometryId;
    elemCornerCount[written++] = corners;
  }
  *count = written;
}

RegnFemEvaluator& RegnFemEvaluator::operator=(const RegnFemEvaluator& other) {
  assignBase(other);
  // Copied whatever assignBase() returns; for a plain count, self-assignment changes nothing.
  femEntityCount_ = other.femEntityCount_;
  return *this;
}

void RegnFemEvaluator::getFemEntities(int32_t excludeEvaluated, int32_t* count, int32_t* femTopology,
                                      int32_t* femEntityIds, int32_t* femSubIds) {
  const int32_t n = this->count();
  if (*count < n)
    throw RegnArrayTooSmallExcept("RegnFemEvaluator::getFemEntities", *count, n, kRegnArrayTooSmallCode);
  *count = 0;
  if (n == 0 || region().count() == 0) return;
  const RegnEntityList entities(region(), kRegnAllEntities, 0, 0);
  int32_t written = 0;
  if (!excludeEvaluated) {
    for (int32_t i = 0; i < entities.count(); ++i) {
      femEntityIds[written] = entities.ids()[i];
      femSubIds[written++] = entities.subIds()[i];
    }
  } else {
    // The region's entities without a row of their own, ascending. A row
    // that names no entity of the region (a stale one) removes nothing.
    RegnIntList rows, own;
    evaluatedItems(0, true, &rows);
    // Both lists are flat (id, sub id) pairs. With own pairs (5,1), (5,2), (9,1) and a row (5,2),
    // the result is (5,1), (9,1).
    rows.sortPairs();
    for (int32_t i = 0; i < entities.count(); ++i) {
      own.add(entities.ids()[i]);
      own.add(entities.subIds()[i]);
    }
    own.sortPairs();
    for (int32_t i = 0; i + 1 < own.count(); i += 2) {
      const int32_t id = own.items()[i], subId = own.items()[i + 1];
      if (rows.findPair(id, subId)) continue;
      femEntityIds[written] = id;
      femSubIds[written++] = subId;
    }
  }
  // For a node target (123) femTopology is left untouched. The lookup is also skipped when every
  // entity was excluded.
  if (region().femEntityType() != 123 && written > 0)
    RegnThrowDbStatus(DbFGetElemEtop(written, femEntityIds, femTopology), "DbFGetElemEtop", __FILE__, __LINE__);
  *count = written;
}
