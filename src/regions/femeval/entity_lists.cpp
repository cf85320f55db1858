/*
 * Copies a region's entities into id arrays that assignment shares instead of duplicating. Both
 * constructors size their arrays by region.count(), pass that number to getEntities as the
 * capacity and go on with the number it returns. A constructor that fails frees what it had
 * allocated and rethrows, so the caller sees the first error.
 */
#include "regions/femeval/entity_lists.h"

#include "regions/femeval/app_region.h"

RegnEntityList::RegnEntityList(const RegnAppRegion& region, int32_t kind, int32_t unmeshedOnly, int32_t borrowed)
    : kind_(kind), borrowed_(borrowed), unmeshedOnly_(unmeshedOnly) {
  try {
    load(region);
  } catch (...) {
    // No destructor runs for a list whose construction failed.
    borrowed_ = 0;
    // With borrowed_ at 0 freeBuffers frees the arrays; left at 1 it would only drop the pointers
    // and leak them.
    release();
    throw;
  }
}

RegnEntityList::~RegnEntityList() { release(); }

RegnEntityList& RegnEntityList::operator=(const RegnEntityList& other) {
  if (share(other)) {
    count_ = other.count_;
    types_ = other.types_;
    ids_ = other.ids_;
    subIds_ = other.subIds_;
    kind_ = other.kind_;
    borrowed_ = other.borrowed_;
    unmeshedOnly_ = other.unmeshedOnly_;
  }
  return *this;
}

void RegnEntityList::load(const RegnAppRegion& region) {
  freeBuffers();
  const int32_t n = region.count();
  if (n == 0) return;
  freeBuffers();
  types_ = RegnAllocIds(n, 1);
  ids_ = RegnAllocIds(n, 1);
  subIds_ = RegnAllocIds(n, 1);
  count_ = n;
  // got goes in as the capacity and comes back as the number delivered, so count_ can end below n.
  int32_t got = n;
  region.getEntities(&got, types_, ids_, subIds_, kind_, unmeshedOnly_);
  count_ = got;
}

void RegnEntityList::freeBuffers() {
  count_ = 0;
  for (int32_t** array : {&types_, &ids_, &subIds_}) {
    if (borrowed_)
      *array = nullptr;
    else
      RegnFreeIds(array);
  }
}

RegnPairedEntityList::RegnPairedEntityList(const RegnAppRegion& region, int32_t entityType)
    : entityType_(entityType) {
  const int32_t n = region.count();
  if (n == 0) return;
  int32_t* types = nullptr;
  int32_t* ids = nullptr;
  int32_t* subIds = nullptr;
  try {
    types = RegnAllocIds(n, 1);
    ids = RegnAllocIds(n, 1);
    subIds = RegnAllocIds(n, 1);
    int32_t got = n;
    region.getEntities(&got, types, ids, subIds, 101, 0);
    // Two slots for each of n entities, enough even when every one is of the wanted type.
    pairs_ = RegnAllocIds(2 * n, 1);
    for (int32_t i = 0; i < got; ++i) {
      if (types[i] != entityType) continue;
      pairs_[2 * pairCount_] = ids[i];
      pairs_[2 * pairCount_ + 1] = subIds[i];
      ++pairCount_;
    }
  } catch (...) {
    for (int32_t** array : {&types, &ids, &subIds}) RegnFreeIds(array);
    release();
    throw;
  }
  for (int32_t** array : {&types, &ids, &subIds}) RegnFreeIds(array);
  // No match leaves pairs_ null, not an unused array.
  if (pairCount_ == 0)
    RegnFreeIds(&pairs_);
  else
    RegnSortTuples(pairs_, 2 * pairCount_, 2);
}

RegnPairedEntityList::~RegnPairedEntityList() { release(); }

RegnPairedEntityList& RegnPairedEntityList::operator=(const RegnPairedEntityList& other) {
  if (share(other)) {
    entityType_ = other.entityType_;
    pairCount_ = other.pairCount_;
    pairs_ = other.pairs_;
  }
  return *this;
}

void RegnPairedEntityList::freeBuffers() {
  pairCount_ = 0;
  RegnFreeIds(&pairs_);
}
