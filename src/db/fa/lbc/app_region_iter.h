#pragma once
// Walks over application-region entities: by LBC (each region's entities in
// turn) or by entity (the LBCs and regions that hold it).
#include <cstdint>

struct LbcAppRegionEntry {
  int32_t lbcId;
  int32_t entityType;
  int32_t entityId;
  int32_t entitySubId;  // full width: sub-ids go beyond 16 bits
  int32_t regionId;
  int16_t regionSet;
  int32_t setOrder;     // full width: regions hold more than 32767 entities
};

class DbLbcAppRegionIter {
 public:
  explicit DbLbcAppRegionIter(bool keepBuffers);
  explicit DbLbcAppRegionIter(int32_t lbcId);
  virtual ~DbLbcAppRegionIter();
  DbLbcAppRegionIter(const DbLbcAppRegionIter&) = delete;
  DbLbcAppRegionIter& operator=(const DbLbcAppRegionIter&) = delete;

  void startByLbc(int32_t lbcId);
  void startByEntity(int32_t entityType, int32_t entityId);
  // One entry; a status (13000117 at the end) leaves every output 0.
  int32_t step(int32_t* lbcId, int32_t* regionId, int32_t* entityType, int32_t* entityId, int32_t* subId,
               int32_t* regionSet, int32_t* setOrder);
  int32_t getStatus() const { return status_; }

 private:
  void releaseBuffers();
  void reset();
  int32_t loadNextRegion();
  int32_t stepByLbc(int32_t* out);
  int32_t stepByEntity(int32_t* out);

  int32_t lbcId_ = 0;
  int32_t regionId_ = 0;
  int32_t regionIndex_ = -1;
  int32_t entityType_ = 0;
  int32_t entityId_ = 0;
  int32_t position_ = -1;
  int32_t count_ = 0;
  int32_t* lbcIds_ = nullptr;
  int32_t* regionIds_ = nullptr;
  int32_t* block_ = nullptr;
  int32_t* ids_ = nullptr;
  int32_t* subIds_ = nullptr;
  int32_t status_ = 0;
  bool keepBuffers_ = false;
};

int32_t DbInitLbcAppRegionByLbc(int32_t lbcId);
LbcAppRegionEntry* DbNextLbcAppRegionByLbc();
int32_t DbInitLbcAppRegionByEntity(int32_t entityType, int32_t entityId);
LbcAppRegionEntry* DbNextLbcAppRegionByEntity();

// The (LBC, region, sub-id) triples that hold the entity, under its kind and
// the kind's aliases; the arrays belong to the caller (MemFree, application 7)
// and are null when count is 0.
int32_t DbGetLbcsByEntity(int32_t entityType, int32_t entityId, int32_t* count, int32_t** lbcIds, int32_t** regionIds,
                          int32_t** subIds);
