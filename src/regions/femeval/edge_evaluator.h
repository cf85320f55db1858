#pragma once
// The element edge evaluator: a region of target type 154 resolved to the
// element edges whose two end nodes lie on the curves of the surface edges
// it names, and to the element edges it names directly.
#include <cstdint>
#include <vector>

#include "db/util/int_list.h"
#include "regions/femeval/entity_evaluator.h"
#include "regions/femeval/entity_lists.h"
#include "regions/femeval/face_evaluator.h"

// The edges of an element edge evaluation made unique.
class RegnUniqElemEdges {
 public:
  static void apply(std::vector<RegnEntityRecord>& edges, int32_t sortByElement) {
    RegnUniqueRecords(edges, sortByElement);
  }
};

class RegnEdgeEvaluator : public RegnEntityEvaluator {
 public:
  RegnEdgeEvaluator() = default;
  explicit RegnEdgeEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) {}
  explicit RegnEdgeEvaluator(const RegnAppRegion& region);
  ~RegnEdgeEvaluator() override;
  RegnEdgeEvaluator& operator=(const RegnEdgeEvaluator& other);

  void freeBuffers() override;
  int32_t count() const override { return namedEdges_.pairCount() + 4 * surfaceElementIds_.count; }
  int32_t nodesPerEntity() const override { return 2; }
  int32_t capabilityFlag1() const override { return 1; }
  int32_t capabilityFlag2() const override { return 1; }
  int32_t capabilityFlag3() const override { return 1; }
  int32_t capabilityFlag4() const override { return 1; }
  void get(int32_t excludeEvaluated, int32_t* count, int32_t* topology, int32_t* entityIds, int32_t* entityNumbers,
           int32_t* nodeCounts, int32_t* nodeIds, int32_t* nodePositions, int32_t* geometryIds,
           int32_t* geometryIds2, int32_t sortByElement) override {
    getElementEdges(excludeEvaluated, count, topology, entityIds, entityNumbers, nodeCounts, nodeIds, nodePositions,
                    geometryIds, geometryIds2, sortByElement);
  }

  // count in: the arrays' room; out: the edges written, two node entries
  // each. RegnArrayTooSmallExcept before anything is written.
  void getElementEdges(int32_t excludeEvaluated, int32_t* count, int32_t* edgeTopology, int32_t* edgeElement,
                       int32_t* edgeNumber, int32_t* edgeNodeCount, int32_t* edgeNodeIds, int32_t* edgeNodePositions,
                       int32_t* edgeSurface, int32_t* edgeCurve, int32_t sortByElement);

 private:
  void collectSurfaceEdgeNodes();
  void getEdgesOnGeometry(const RegnIntList& excluded, std::vector<RegnEntityRecord>& edges);
  void getEdgesNamed(const RegnIntList& excluded, std::vector<RegnEntityRecord>& edges);

  DbIntList surfaceCurveNodes_{};
  DbIntList surfaceElementIds_{};
  RegnPairedEntityList namedEdges_;
};
