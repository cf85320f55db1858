#pragma once
// Nodes that may lie on geometry without being associated with it: the
// nodes of a solid's boundary faces or of a surface's elements that are
// not associated with its geometry, those of them within the geometric
// tolerance of one curve or surface, and that tolerance.
#include <cstdint>

#include "regions/femeval/region_lists.h"

// Real preference 303; 0.005 when it cannot be read.
float RegnGeomTolerance();

// The face connectivity of the mesh as it stands (the index is read again:
// the mesh may have changed since it was last built); its status.
int32_t RegnBuildConnectivity();

// The element across face index (0-based) of an element in the face
// connectivity (FEMConnectBuild made current), -1 for none.
int32_t RegnFaceNeighbour(int32_t elementId, int32_t faceIndex);

class RegnUnassocNodes : public RegnRefCount {
 public:
  RegnUnassocNodes() = default;
  // kind 4 a solid, 3 a surface; another kind leaves the list empty.
  RegnUnassocNodes(int32_t kind, int32_t id);
  ~RegnUnassocNodes() override { release(); }
  RegnUnassocNodes& operator=(const RegnUnassocNodes& other);

  void freeBuffers() override;
  int32_t count() const { return count_; }
  const int32_t* ids() const { return ids_; }
  int32_t kind() const { return kind_; }
  int32_t geoId() const { return geoId_; }

 private:
  void computeSolid();
  void computeSurface();
  // The distinct nodes of work whose association is not among pairs.
  void keepUnassociated(RegnIntList& work, RegnIntList& pairs);

  int32_t count_ = 0;
  int32_t* ids_ = nullptr;
  int32_t kind_ = 0;
  int32_t geoId_ = 0;
};

class RegnCloseNodes : public RegnRefCount {
 public:
  // The source nodes within tol of curve (kind 2) or surface (3) id;
  // RegnUnassocNodesGeoExcept (67001009) for another kind, a handled
  // exception with the search's status when it fails.
  RegnCloseNodes(const RegnUnassocNodes& source, int32_t kind, int32_t id, float tol, float wideTol);
  ~RegnCloseNodes() override { release(); }
  RegnCloseNodes(const RegnCloseNodes&) = delete;
  RegnCloseNodes& operator=(const RegnCloseNodes&) = delete;

  void freeBuffers() override;
  int32_t count() const { return count_; }
  const int32_t* ids() const { return ids_; }
  int32_t kind() const { return kind_; }
  int32_t geoId() const { return geoId_; }
  float tol() const { return tol_; }
  int32_t nearCount() const { return nearCount_; }
  float maxDistance() const { return maxDistance_; }
  // Fewer found within tol than within the wide tolerance, or one farther
  // than tol / 100: the evaluators warn.
  bool doubtful() const { return nearCount_ > count_ || maxDistance_ > tol_ / 100; }

 private:
  void search(const RegnUnassocNodes& source);

  int32_t count_ = 0;
  int32_t* ids_ = nullptr;
  int32_t kind_;
  int32_t geoId_;
  float tol_;
  float wideTol_;
  int32_t nearCount_ = 0;
  float maxDistance_ = 0;
};
