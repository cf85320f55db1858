#pragma once
// The node evaluator: an application region resolved to the ascending,
// distinct ids of the nodes it reaches.
#include <cstdint>

#include "db/util/int_list.h"
#include "regions/femeval/entity_evaluator.h"

// The geometry whose nodes are being collected (2 curve, 3 surface,
// 4 solid) and the list that receives them.
class RegnGeoNodeIdList {
 public:
  RegnGeoNodeIdList(int32_t kind, int32_t id, RegnIntList* list) : kind(kind), id(id), list(list) {}
  virtual ~RegnGeoNodeIdList() = default;

  int32_t kind;
  int32_t id;
  RegnIntList* list;
};

class RegnNodeEvaluator : public RegnEntityEvaluator {
 public:
  RegnNodeEvaluator();
  explicit RegnNodeEvaluator(int32_t isStatic);
  explicit RegnNodeEvaluator(const RegnAppRegion& region);
  ~RegnNodeEvaluator() override;
  RegnNodeEvaluator& operator=(const RegnNodeEvaluator& other);

  void freeBuffers() override;
  int32_t count() const override { return nodes_.count; }
  int32_t nodesPerEntity() const override { return 0; }
  int32_t capabilityFlag1() const override { return 0; }
  int32_t capabilityFlag2() const override { return 0; }
  int32_t capabilityFlag3() const override { return 0; }
  int32_t capabilityFlag4() const override { return 0; }
  void get(int32_t excludeEvaluated, int32_t* count, int32_t*, int32_t* entityIds, int32_t*, int32_t*, int32_t*,
           int32_t*, int32_t*, int32_t*, int32_t) override {
    getNodes(excludeEvaluated, count, entityIds);
  }

  // count in: the array's room; out: the ids written, ascending. With
  // excludeEvaluated, nodes already in this region's FEM-region rows are
  // left out. RegnArrayTooSmallExcept before anything is written.
  void getNodes(int32_t excludeEvaluated, int32_t* count, int32_t* nodeIds);
  int32_t adjacencyCheck() const { return adjacencyCheck_; }

 private:
  void collect();

  DbIntList nodes_{};
  int32_t adjacencyCheck_ = 0;
};

// Whether a node counts as lying on the region geometry (kind, id): always
// for kinds other than surface and solid; else when the node has no
// element, or one of its elements lies on geometry of another kind or on
// that geometry itself.
bool RegnNodeOwnedBy(const RegnGeoNodeIdList& geometry, int32_t nodeId);
