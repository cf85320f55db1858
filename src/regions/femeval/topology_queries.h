#pragma once
// One topology query of the geometry store each, its answer held as a list
// of ids shared among copies: the solids that use a surface, the surfaces
// that use an edge curve, the vertices of a face, the edges and the
// vertices of a solid. A failing query throws RegnDbException.
#include <cstdint>

#include "regions/femeval/region_lists.h"

class RegnTopologyIds : public RegnRefCount {
 public:
  ~RegnTopologyIds() override { release(); }
  RegnTopologyIds& operator=(const RegnTopologyIds& other);
  void freeBuffers() override;
  int32_t count() const { return count_; }
  const int32_t* ids() const { return ids_; }

 protected:
  RegnTopologyIds() = default;
  // Runs the count query, then (for a non-zero count) the fill query into
  // width x count ids; the names are those a failure reports.
  template <class Count, class Fill>
  void load(Count countQuery, const char* countName, int32_t width, Fill fillQuery, const char* fillName);

 private:
  int32_t count_ = 0;
  int32_t* ids_ = nullptr;
};

class RegnSolidsForSurf : public RegnTopologyIds {
 public:
  explicit RegnSolidsForSurf(int32_t surfaceId);
};

class RegnSurfsForEdge : public RegnTopologyIds {
 public:
  explicit RegnSurfsForEdge(int32_t curveId);
};

class RegnFaceVertices : public RegnTopologyIds {
 public:
  explicit RegnFaceVertices(int32_t surfaceId);
};

// The edge curves; companions() the word DbGetBodyEdge gives with each.
class RegnBodyEdges : public RegnTopologyIds {
 public:
  explicit RegnBodyEdges(int32_t solidId);
  const int32_t* companions() const { return count() > 0 ? ids() + count() : nullptr; }
};

class RegnBodyVertices : public RegnTopologyIds {
 public:
  explicit RegnBodyVertices(int32_t solidId);
};
