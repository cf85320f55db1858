#pragma once
// The entities of an application region held in id arrays shared among
// copies: every entity's type, id and sub-id, or the sorted (id, sub-id)
// pairs of one entity type.
#include <cstdint>

#include "regions/femeval/region_lists.h"

class RegnAppRegion;

class RegnEntityList : public RegnRefCount {
 public:
  // Reads the region's entities through its filter (kind 101, 102, 103).
  // A borrowed list leaves its arrays to whoever took them.
  RegnEntityList(const RegnAppRegion& region, int32_t kind, int32_t unmeshedOnly, int32_t borrowed);
  ~RegnEntityList() override;
  RegnEntityList& operator=(const RegnEntityList& other);

  void freeBuffers() override;
  int32_t count() const { return count_; }
  int32_t* types() const { return types_; }
  int32_t* ids() const { return ids_; }
  int32_t* subIds() const { return subIds_; }

 private:
  void load(const RegnAppRegion& region);

  int32_t count_ = 0;
  int32_t* types_ = nullptr;
  int32_t* ids_ = nullptr;
  int32_t* subIds_ = nullptr;
  int32_t kind_;
  int32_t borrowed_;
  int32_t unmeshedOnly_;
};

class RegnPairedEntityList : public RegnRefCount {
 public:
  RegnPairedEntityList() = default;
  // The (id, sub-id) pairs of the region's entities of one type, ascending.
  RegnPairedEntityList(const RegnAppRegion& region, int32_t entityType);
  ~RegnPairedEntityList() override;
  RegnPairedEntityList& operator=(const RegnPairedEntityList& other);

  void freeBuffers() override;
  int32_t entityType() const { return entityType_; }
  int32_t pairCount() const { return pairCount_; }
  const int32_t* pairs() const { return pairs_; }

 private:
  int32_t entityType_ = 0;
  int32_t pairCount_ = 0;
  int32_t* pairs_ = nullptr;
};
