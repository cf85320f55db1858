/*
 * Walks either the entities in the regions of one LBC or the LBC regions that use one entity,
 * giving one entry per call. The LBC walk loads one region at a time; the entity walk collects all
 * its matches on the first step through DbGetLbcsByEntity. A start call comes first, and any
 * non-zero status, the end included, frees the arrays and is repeated until the next start. The
 * Init and Next functions share one static iterator, so starting a walk ends the one in progress.
 */
#include "db/fa/lbc/app_region_iter.h"

#include "db/fa/lbc/app_region_query.h"
#include "db/fa/lbc/region_results.h"
#include "db/util/int_list.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

constexpr const char* kIterSource = "db/fa/lbc/DbLbcAppRegionIter";
constexpr const char* kRegionSource = "db/fa/lbc/DbLbcAppRegion";
constexpr int32_t kApp = 7;

void freeArray(int32_t** block, const char* source) {
  if (*block) MemFree(kApp, *block, source, __LINE__);
  *block = nullptr;
}

// Each kind of walk has its own result entry, which its next call overwrites; callers copy what
// they want to keep.
struct IterState {
  // Keeps its buffers on destruction, so nothing is passed to MemFree at program exit.
  DbLbcAppRegionIter iter{true};
  LbcAppRegionEntry byLbc{};
  LbcAppRegionEntry byEntity{};
};
IterState& iterState() {
  static IterState s;
  return s;
}

// The region bundle that holds a list: the list's named region, else the list.
void searchOne(int32_t kind, int32_t id, DbIntList* lbcs, DbIntList* regions, DbIntList* subs, int32_t* status) {
  // Climbs from the entity's items through list, bundle item, bundle and holder to the LBCs. The
  // three result lists grow in step, so index i describes one match in all of them.
  KeyStructure key(*AppRegionItemxEntity::key);
  AppRegionItemxEntity k(key);
  k.set_entityType(kind);
  k.set_entityId(id);
  BaseIter items;
  *status = DbAppRegionResultToStatus(Db::m_current->partialLookup(key, 2, &items), "AppRegionItem");
  if (*status != 0) return;
  KdbRef<AppRegionItem> item;
  while (items.next(&item) == KdbResult::Success) {
    BaseIter lists;
    item.appRegionList().initIterator(&lists);
    KdbRef<AppRegionList> list;
    while (lists.next(&list) == KdbResult::Success) {
      InstanceHandle bundleItem = list;
      KdbSet<NamedAppRegion> named = list.namedAppRegion();
      if (named.count() > 0) {
        BaseIter it;
        named.initIterator(&it);
        it.next(&bundleItem);
      }
      KdbRef<AppRegionBundleItem> holder = bundleItem;
      BaseIter bundles;
      holder.appRegionBundle().initIterator(&bundles);
      KdbRef<AppRegionBundle> app;
      while (bundles.next(&app) == KdbResult::Success) {
        InstanceHandle regionBundle = app;
        KdbSet<PhysPropRegion> props = app.physPropRegion();
        // Where a property region holds the bundle, the search for LBCs goes on from that region,
        // the first one the iterator yields.
        if (props.count() > 0) {
          BaseIter it;
          props.initIterator(&it);
          it.next(&regionBundle);
        }
        KdbRef<RegionBundle> rb = regionBundle;
        BaseIter lbcIt;
        rb.lbc().initIterator(&lbcIt);
        KdbRef<Lbc> lbc;
        while (lbcIt.next(&lbc) == KdbResult::Success) {
          KdbRefList<RegionBundle> rbs = lbc.regionBundles();
          KdbRefList<ApplicationRegion> ars = lbc.appRegions();
          int32_t n = rbs.count();
          // No stop at the first hit: a bundle found at positions 0 and 2 of an LBC gives two
          // matches, each with the region at the same position.
          for (int32_t l = 0; l < n; ++l) {
            if (rbs.get(l).getPageReference() != rb.getPageReference()) continue;
            // Checked before the region is read, since position l pairs the two lists only when
            // their lengths agree.
            if (ars.count() != n) {
              *status = kRgnStatusLbcListsUneven;
              return;
            }
            listAdd(lbcs, lbc.id());
            listAdd(regions, ars.get(l).id());
            listAdd(subs, item.entitySubId());
          }
        }
      }
    }
  }
}

}  // namespace

int32_t DbGetLbcsByEntity(int32_t entityType, int32_t entityId, int32_t* count, int32_t** lbcIds, int32_t** regionIds,
                          int32_t** subIds) {
  DbIntList lbcs{}, regions{}, subs{};
  int32_t n = 0;
  const int32_t* aliases = DbRegionKindAliases(entityType, &n);
  int32_t st = 0;
  // Round -1 searches the kind itself and the later ones its aliases, so 2 aliases make three
  // searches into the same lists.
  for (int32_t i = -1; i < n && st == 0; ++i) {
    searchOne(i < 0 ? entityType : aliases[i], entityId, &lbcs, &regions, &subs, &st);
    if (st == kRgnStatusItemMissing) st = 0;
  }
  // On failure the partial results are freed and the caller's outputs stay unwritten; on success
  // the three arrays pass to the caller.
  if (st != 0) {
    freeArray(&lbcs.items, kRegionSource);
    freeArray(&regions.items, kRegionSource);
    freeArray(&subs.items, kRegionSource);
    return st;
  }
  *count = lbcs.count;
  *lbcIds = lbcs.items;
  *regionIds = regions.items;
  *subIds = subs.items;
  return 0;
}

DbLbcAppRegionIter::DbLbcAppRegionIter(bool keepBuffers) : keepBuffers_(keepBuffers) {}

// An integer argument starts a walk over that LBC; only a bool picks the constructor above.
DbLbcAppRegionIter::DbLbcAppRegionIter(int32_t lbcId) { startByLbc(lbcId); }

DbLbcAppRegionIter::~DbLbcAppRegionIter() {
  if (!keepBuffers_) releaseBuffers();
}

void DbLbcAppRegionIter::releaseBuffers() {
  freeArray(&lbcIds_, kIterSource);
  freeArray(&regionIds_, kIterSource);
  // The LBC walk has one block with ids_ and subIds_ pointing into it, while the entity walk owns
  // subIds_ as an array of its own. Freeing subIds_ separately in the first case would pass
  // MemFree a pointer into the middle of the block.
  if (block_) {
    freeArray(&block_, kIterSource);
    subIds_ = nullptr;  // the third part of the block
  } else {
    freeArray(&subIds_, kIterSource);
  }
  ids_ = nullptr;
  count_ = 0;
}

void DbLbcAppRegionIter::reset() {
  releaseBuffers();
  lbcId_ = regionId_ = entityType_ = entityId_ = 0;
  // Both stand before the first entry, as each is advanced before it is used.
  regionIndex_ = position_ = -1;
  status_ = 0;
}

void DbLbcAppRegionIter::startByLbc(int32_t lbcId) {
  reset();
  lbcId_ = lbcId;
}

void DbLbcAppRegionIter::startByEntity(int32_t entityType, int32_t entityId) {
  reset();
  entityType_ = entityType;
  entityId_ = entityId;
}

int32_t DbLbcAppRegionIter::loadNextRegion() {
  releaseBuffers();
  KdbRef<Lbc> lbc;
  int32_t st = DbLbcResultToStatus(Lbc::lookup(lbc, lbcId_, Db::m_current), "Lbc");
  if (st != 0) return st;
  // Stays 0 when the region list is used up, which is how stepByLbc tells that end from a region
  // without entities.
  regionId_ = 0;
  KdbRef<ApplicationRegion> region;
  if (DbLbcAppRegionByIndex(lbc, regionIndex_ + 1, &region) != 0) return kRgnStatusEnd;
  ++regionIndex_;
  regionId_ = region.id();
  int32_t count = 0;
  if ((st = DbLbcAppRegionEntityCount(lbc, region, &count)) != 0) return st;
  if (count == 0) return kRgnStatusEnd;
  block_ = static_cast<int32_t*>(MemAlloc(kApp, 3ull * static_cast<uint64_t>(count) * sizeof(int32_t), kIterSource, __LINE__));
  if (!block_) return kRgnStatusNoMemory;
  // One block holds kinds, ids and sub-ids: for a count of 4 they start at words 0, 4 and 8.
  ids_ = block_ + count;
  subIds_ = block_ + 2 * count;
  // Goes in as the room per part and comes back as the number listed. The parts keep their offsets
  // from count even if fewer are listed.
  int32_t listed = count;
  st = DbLbcAppRegionEntities(lbc, region, &listed, block_, ids_, subIds_);
  if (st != 0 || listed == 0) {
    releaseBuffers();
    return st != 0 ? st : kRgnStatusEnd;
  }
  count_ = listed;
  return 0;
}

// out: lbcId, regionId, kind, id, sub-id, region set, set order.
int32_t DbLbcAppRegionIter::stepByLbc(int32_t* out) {
  // With 3 entries loaded, positions 0 to 2 are served from the block and the next call loads
  // another region. The first call loads too, as count_ is still 0.
  if (position_ + 1 < count_) {
    ++position_;
  } else {
    position_ = -1;
    int32_t st = loadNextRegion();
    if (st == kRgnStatusEnd && regionId_ != 0) st = loadNextRegion();  // one region without entities
    if (st != 0) return st;
    position_ = 0;
  }
  out[0] = lbcId_;
  out[1] = regionId_;
  out[2] = block_[position_];
  out[3] = ids_[position_];
  out[4] = subIds_[position_];
  out[5] = 1;
  out[6] = position_ + 1;
  return 0;
}

int32_t DbLbcAppRegionIter::stepByEntity(int32_t* out) {
  // True only before the first load; later calls go by position_ alone.
  if (position_ < 0 && count_ == 0 && !lbcIds_) {
    int32_t n = 0;
    int32_t st = DbGetLbcsByEntity(entityType_, entityId_, &n, &lbcIds_, &regionIds_, &subIds_);
    if (st != 0) return st;
    count_ = n;
    if (n == 0) return kRgnStatusEnd;
  } else if (position_ + 1 >= count_) {
    return kRgnStatusEnd;
  }
  ++position_;
  out[0] = lbcIds_[position_];
  out[1] = regionIds_[position_];
  out[2] = entityType_;
  out[3] = entityId_;
  out[4] = subIds_[position_];
  out[5] = 1;
  out[6] = position_ + 1;
  return 0;
}

int32_t DbLbcAppRegionIter::step(int32_t* lbcId, int32_t* regionId, int32_t* entityType, int32_t* entityId,
                                 int32_t* subId, int32_t* regionSet, int32_t* setOrder) {
  int32_t out[7] = {};
  int32_t st = status_;
  // startByEntity leaves lbcId_ at 0 through reset, so a non-zero id marks an LBC walk.
  if (st == 0) st = lbcId_ != 0 ? stepByLbc(out) : stepByEntity(out);
  if (st != 0) {
    // The status is kept so that later calls return it with zeroed outputs and do not touch the
    // freed arrays.
    releaseBuffers();
    status_ = st;
    for (int32_t& v : out) v = 0;
  }
  *lbcId = out[0];
  *regionId = out[1];
  *entityType = out[2];
  *entityId = out[3];
  *subId = out[4];
  *regionSet = out[5];
  *setOrder = out[6];
  return st;
}

namespace {

LbcAppRegionEntry* next(LbcAppRegionEntry* e) {
  DbLbcAppRegionIter& it = iterState().iter;
  if (it.getStatus() != 0) return nullptr;
  int32_t regionSet = 0;
  // The region set goes through a local because the entry keeps it in 16 bits. At the end or on a
  // failure the entry is zeroed and the caller gets null; getStatus tells which it was.
  int32_t st = it.step(&e->lbcId, &e->regionId, &e->entityType, &e->entityId, &e->entitySubId, &regionSet, &e->setOrder);
  e->regionSet = static_cast<int16_t>(regionSet);
  return st == 0 ? e : nullptr;
}

}  // namespace

// Looks nothing up, so an unknown LBC shows only as a null from the first Next call.
int32_t DbInitLbcAppRegionByLbc(int32_t lbcId) {
  iterState().iter.startByLbc(lbcId);
  return 0;
}

LbcAppRegionEntry* DbNextLbcAppRegionByLbc() { return next(&iterState().byLbc); }

int32_t DbInitLbcAppRegionByEntity(int32_t entityType, int32_t entityId) {
  iterState().iter.startByEntity(entityType, entityId);
  return 0;
}

LbcAppRegionEntry* DbNextLbcAppRegionByEntity() { return next(&iterState().byEntity); }
