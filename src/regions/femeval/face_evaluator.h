#pragma once
// The element face evaluator: a region of target type 153 resolved to the
// element faces on the surfaces of the solid faces it names (by node
// association, or by proximity when the setting asks for it) and to the
// element faces it names directly. Also the pieces the edge evaluator
// shares: the element-node entries of geometry nodes, the arrays an
// evaluator fills and the making of faces or edges unique.
#include <cstdint>
#include <vector>

#include "db/util/int_list.h"
#include "regions/femeval/entity_evaluator.h"
#include "regions/femeval/entity_lists.h"

// The eight caller arrays of the face and edge get operations.
struct RegnEntityArrays {
  int32_t* topology;
  int32_t* element;
  int32_t* number;
  int32_t* nodeCount;
  int32_t* nodeIds;
  int32_t* nodePositions;
  int32_t* geometry1;
  int32_t* geometry2;
};

// One face or edge: its element, number, topology, the two geometry ids
// (solid and surface, or surface and curve) and its nodes with positions.
struct RegnEntityRecord {
  int32_t element, number, topology, geometry1, geometry2;
  std::vector<int32_t> nodes, positions;
};

// Writes a record at entity index entities and node index nodes, which
// advance.
void RegnWriteRecord(const RegnEntityArrays& out, const RegnEntityRecord& r, int32_t* entities, int32_t* nodes);

// Keeps the first record of every (element, number) in the order (element,
// number, geometry1, geometry2); when some were dropped or sortByElement is
// set the records are in (element, number) order with sortByElement, else
// in (geometry1, geometry2, topology, element, number) order. False when
// nothing changed (and the caller's arrays may stay as they are).
bool RegnUniqueRecords(std::vector<RegnEntityRecord>& records, int32_t sortByElement);

// The element-node entries of geometry nodes given as ascending triples
// (a, b, node): for each triple whose (node, b) differs from the one
// before, each element holding the node whose geometry id is a, that is
// among elementIds and not excluded, gives (a, b, topology, element,
// position, node), or with byElement (a, element, topology, b, position,
// node). Sorted on all six.
void RegnCollectNodeEntries(const DbIntList& triples, const DbIntList& elementIds, const RegnIntList& excluded,
                            bool byElement, RegnIntList* entries);

// The faces of an element face evaluation made unique.
// Triples (a, b, node) for every node associated with the geometry of the
// (kind, id) pairs.
void RegnAddAssociatedTriples(int32_t a, int32_t b, const std::vector<int32_t>& pairs, RegnIntList* triples);

class RegnUniqElemFaces {
 public:
  static void apply(std::vector<RegnEntityRecord>& faces, int32_t sortByElement) {
    RegnUniqueRecords(faces, sortByElement);
  }
};

class RegnFaceEvaluator : public RegnEntityEvaluator {
 public:
  RegnFaceEvaluator() = default;
  explicit RegnFaceEvaluator(int32_t isStatic) : RegnEntityEvaluator(isStatic) {}
  explicit RegnFaceEvaluator(const RegnAppRegion& region);
  ~RegnFaceEvaluator() override;
  RegnFaceEvaluator& operator=(const RegnFaceEvaluator& other);

  void freeBuffers() override;
  int32_t count() const override { return namedFaces_.pairCount() + 6 * boundaryFaceTotal_; }
  int32_t nodesPerEntity() const override { return 4; }
  int32_t capabilityFlag1() const override { return 1; }
  int32_t capabilityFlag2() const override { return 1; }
  int32_t capabilityFlag3() const override { return 1; }
  int32_t capabilityFlag4() const override { return 1; }
  void get(int32_t excludeEvaluated, int32_t* count, int32_t* topology, int32_t* entityIds, int32_t* entityNumbers,
           int32_t* nodeCounts, int32_t* nodeIds, int32_t* nodePositions, int32_t* geometryIds,
           int32_t* geometryIds2, int32_t sortByElement) override {
    getElementFaces(excludeEvaluated, count, topology, entityIds, entityNumbers, nodeCounts, nodeIds, nodePositions,
                    geometryIds, geometryIds2, sortByElement);
  }

  // count in: the arrays' room (the per-node arrays sized from it); out:
  // the faces written. RegnArrayTooSmallExcept before anything is written.
  void getElementFaces(int32_t excludeEvaluated, int32_t* count, int32_t* faceTopology, int32_t* faceElement,
                       int32_t* faceNumber, int32_t* faceNodeCount, int32_t* faceNodeIds, int32_t* faceNodePositions,
                       int32_t* faceSolid, int32_t* faceSurface, int32_t sortByElement);
  void getElementFacesByProx(int32_t excludeEvaluated, int32_t* count, int32_t* faceTopology, int32_t* faceElement,
                             int32_t* faceNumber, int32_t* faceNodeCount, int32_t* faceNodeIds,
                             int32_t* faceNodePositions, int32_t* faceSolid, int32_t* faceSurface,
                             int32_t sortByElement);

 private:
  void collectSolidFaceNodes();
  // Faces found on geometry and named faces; the proximity form finds the
  // former its own way.
  void getFaces(const char* operation, bool byProximity, int32_t excludeEvaluated, int32_t* count,
                const RegnEntityArrays& out, int32_t sortByElement);
  void getFacesOnGeometry(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces);
  void getFacesByProximity(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces);
  void getFacesNamed(const RegnIntList& excluded, std::vector<RegnEntityRecord>& faces);
  // The corner positions (8 a face) of a topology, fetched when it changes.
  void faceCorners(int32_t topology);

  int32_t boundaryFaceTotal_ = 0;
  DbIntList solidElementIds_{};
  DbIntList solidSurfaceNodes_{};
  RegnPairedEntityList namedFaces_;
  int32_t cachedTopology_ = 0;
  int32_t cachedFaceCount_ = 0;
  int32_t corners_[48] = {};
  int32_t cornerCounts_[6] = {};
};
