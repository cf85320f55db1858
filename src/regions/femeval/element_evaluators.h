#pragma once
// The element evaluator (a region of target type 124 resolved to whole
// elements: those on its geometry and those it names) and the FEM-entity
// evaluator (a region that names FEM entities, handed back as they stand).
#include <cstdint>

#include "db/util/int_list.h"
#include "regions/femeval/entity_evaluator.h"

class RegnElemEvaluator : public RegnEntityEvaluator {
 public:
  RegnElemEvaluator();
  explicit RegnElemEvaluator(int32_t isStatic);
  explicit RegnElemEvaluator(const RegnAppRegion& region);
  ~RegnElemEvaluator() override;
  RegnElemEvaluator& operator=(const RegnElemEvaluator& other);

  void freeBuffers() override;
  int32_t count() const override { return elementIds_.count; }
  int32_t nodesPerEntity() const override { return 8; }
  int32_t capabilityFlag1() const override { return 1; }
  int32_t capabilityFlag2() const override { return 1; }
  int32_t capabilityFlag3() const override { return 0; }
  int32_t capabilityFlag4() const override { return 0; }
  void get(int32_t excludeEvaluated, int32_t* count, int32_t* topology, int32_t* entityIds, int32_t*,
           int32_t* nodeCounts, int32_t* nodeIds, int32_t* nodePositions, int32_t* geometryIds, int32_t*,
           int32_t) override {
    getElements(excludeEvaluated, count, topology, entityIds, nodeCounts, nodeIds, nodePositions, geometryIds);
  }

  // Per element: topology, id, corner count and geometry id (0 without
  // one); the corner node ids and their positions 1 to the corner count,
  // element after element. With excludeEvaluated, elements already in this
  // region's FEM-region rows are left out.
  void getElements(int32_t excludeEvaluated, int32_t* count, int32_t* elemTopology, int32_t* elemId,
                   int32_t* elemCornerCount, int32_t* elemNodeIds, int32_t* elemNodePositions,
                   int32_t* elemGeometryId);

 private:
  void collectElements();

  DbIntList elementIds_{};
};

class RegnFemEvaluator : public RegnEntityEvaluator {
 public:
  RegnFemEvaluator() = default;
  explicit RegnFemEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) {}
  explicit RegnFemEvaluator(const RegnAppRegion& region)
      : RegnEntityEvaluator(region), femEntityCount_(region.count()) {}
  ~RegnFemEvaluator() override { releaseUnlessStatic(); }
  RegnFemEvaluator& operator=(const RegnFemEvaluator& other);

  void freeBuffers() override {}
  int32_t count() const override { return femEntityCount_; }
  int32_t nodesPerEntity() const override { return 0; }
  int32_t capabilityFlag1() const override { return 1; }
  int32_t capabilityFlag2() const override { return 0; }
  int32_t capabilityFlag3() const override { return 1; }
  int32_t capabilityFlag4() const override { return 0; }
  void get(int32_t excludeEvaluated, int32_t* count, int32_t* topology, int32_t* entityIds, int32_t* entityNumbers,
           int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t) override {
    getFemEntities(excludeEvaluated, count, topology, entityIds, entityNumbers);
  }

  // The region's entities with their sub ids, in the region's order; with
  // excludeEvaluated, those without a FEM-region row of this region, in
  // ascending (id, sub id). femTopology is filled unless the target is
  // nodes.
  void getFemEntities(int32_t excludeEvaluated, int32_t* count, int32_t* femTopology, int32_t* femEntityIds,
                      int32_t* femSubIds);

 private:
  int32_t femEntityCount_ = 0;
};
