#pragma once
// One application region of one Load/BC: its entity count, the geometric
// type it holds and the FEM target type it resolves to, and its entities,
// optionally filtered to geometry or to FEM entities.
#include <cstdint>
#include <string>

// Entity filters of getEntities.
inline constexpr int32_t kRegnAllEntities = 101;
inline constexpr int32_t kRegnGeometryEntities = 102;
inline constexpr int32_t kRegnFemEntities = 103;

class RegnAppRegion {
 public:
  RegnAppRegion() = default;
  // Reads the region (nothing when either id is 0); failures throw.
  RegnAppRegion(int32_t lbcId, int32_t regionId);
  virtual ~RegnAppRegion() = default;
  RegnAppRegion(const RegnAppRegion&) = default;
  RegnAppRegion& operator=(const RegnAppRegion&) = default;

  // count in: the arrays' room; out: the entities written, packed in
  // reading order. kind: 101, 102 or 103; unmeshedOnly with 102 drops
  // geometry that has mesh. RegnArrayTooSmallExcept when the room is below
  // the region's count.
  void getEntities(int32_t* count, int32_t* types, int32_t* ids, int32_t* subIds, int32_t kind,
                   int32_t unmeshedOnly) const;

  const std::string& name() const { return name_; }
  int32_t lbcId() const { return lbcId_; }
  int32_t regionId() const { return regionId_; }
  int32_t count() const { return count_; }
  int32_t femEntityType() const { return femType_; }
  int32_t geoEntityType() const { return geoType_; }
  int32_t allFem() const { return allFem_; }
  int32_t geometryOnly() const { return geometryOnly_; }

 private:
  void init();
  int32_t filter(int32_t n, int32_t* types, int32_t* ids, int32_t* subIds, int32_t kind, int32_t unmeshedOnly) const;

  std::string name_;
  int32_t lbcId_ = 0;
  int32_t regionId_ = 0;
  int32_t count_ = 0;
  int32_t femType_ = 0;
  int32_t geoType_ = 0;
  int32_t allFem_ = 1;
  int32_t geometryOnly_ = 0;
};

// 0 point-like, 1 curve-like, 2 surface-like, 3 solid; an element's
// topology dimension; -1 for any other type (nodes included).
int32_t RegnEntityDimension(int32_t id, int32_t entityType);
