#pragma once
// The interface shared by the region entity evaluators: each turns one
// application region into the mesh entities a Load/BC is applied to.
// Evaluators are values whose arrays are shared among copies made by
// assignment, so that a process-wide cached evaluator is replaced by
// assigning a newly built one.
#include <cstdint>

#include "regions/femeval/app_region.h"
#include "regions/femeval/region_lists.h"

class RegnEntityEvaluator : public RegnRefCount {
 public:
  RegnEntityEvaluator() = default;
  explicit RegnEntityEvaluator(int32_t isStatic) : isStatic_(isStatic) {}
  explicit RegnEntityEvaluator(const RegnAppRegion& region) : region_(region) {}
  ~RegnEntityEvaluator() override = default;

  virtual int32_t count() const = 0;
  virtual int32_t nodesPerEntity() const = 0;
  virtual int32_t capabilityFlag1() const = 0;
  virtual int32_t capabilityFlag2() const = 0;
  virtual int32_t capabilityFlag3() const = 0;
  virtual int32_t capabilityFlag4() const = 0;
  // The face evaluator's argument list: excludeEvaluated, in/out count,
  // arrays 1 topology, 2 entity id, 3 entity number, 4 node count, 5 node
  // ids, 6 node positions, 7 and 8 geometry ids, and sortByElement. Each
  // class passes on the arrays its own get operation takes.
  virtual void get(int32_t excludeEvaluated, int32_t* count, int32_t* topology, int32_t* entityIds,
                   int32_t* entityNumbers, int32_t* nodeCounts, int32_t* nodeIds, int32_t* nodePositions,
                   int32_t* geometryIds, int32_t* geometryIds2, int32_t sortByElement) = 0;

  const RegnAppRegion& region() const { return region_; }
  int32_t isStatic() const { return isStatic_; }

 protected:
  // Shares other's arrays and takes its region; isStatic stays. False when
  // the arrays were shared already (the concrete class copies nothing).
  bool assignBase(const RegnEntityEvaluator& other) {
    const bool shared = share(other);
    region_ = other.region_;
    return shared;
  }
  // For the concrete destructors: a static evaluator keeps its arrays.
  void releaseUnlessStatic() {
    if (!isStatic_) release();
  }
  // The entities of this region already in its Load/BC's FEM-region rows
  // (entity type 0: any): their ids, or (id, sub id) pairs with withSubIds;
  // unsorted.
  void evaluatedItems(int32_t entityType, bool withSubIds, RegnIntList* out) const;
  // The elements of this region's FEM-region rows of either entity type,
  // ascending and distinct: those already evaluated.
  void excludedElements(int32_t entityType, int32_t otherType, RegnIntList* out) const;

 private:
  RegnAppRegion region_;
  int32_t isStatic_ = 0;
};

inline int32_t RegnEvaluatorLbcId(const RegnEntityEvaluator& e) { return e.region().lbcId(); }
inline int32_t RegnEvaluatorAppRegionId(const RegnEntityEvaluator& e) { return e.region().regionId(); }
