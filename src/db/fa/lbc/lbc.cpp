/*
 * Creates, reads and counts Lbc rows and marks which of them count as evaluated. Creation takes an
 * id from the table-class counter, inserts the row, then sets its attributes and links the regions
 * of its type; the readers look the row up by id and copy it out. g_lbc is shared by the whole
 * process: it holds the tracking setting, one usage list per entity kind and the record DbLoadLbc
 * returns. A usage list serves one entity until another of that kind is asked for or the lists are
 * reset, so a change to the regions of an LBC needs a reset to be seen.
 */
#include "db/fa/lbc/lbc.h"

#include <algorithm>
#include <cstring>

#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_iter.h"
#include "db/fa/lbc/app_region_query.h"
#include "db/graphics/groups.h"
#include "db/pref/named_settings.h"
#include "db/fa/lbc/region_results.h"
#include "db/util/btree_index.h"
#include "db/util/persistent_segment.h"
#include "db/util/table_class.h"
#include "platform/schema/tables.h"
#include "utilities/memory/tracked_alloc.h"
#include "utilities/strings/padded_text.h"

namespace {

constexpr const char* kSource = "db/fa/lbc/DbLbc";
constexpr int32_t kApp = 7;
constexpr int32_t kCounterClass = 13;
constexpr int32_t kNodeClass = 24;

// Holds the LBCs of one entity at a time. Setting entityId back to 0 makes the list stale but
// keeps the array, so capacity can be larger than count.
struct UsageSlot {
  int32_t entityId = 0;  // 0: not built
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t* ids = nullptr;
};

struct LbcState {
  int32_t useByEntity = -1;  // -1 not read yet, 0 off, 1 on
  // Indexed by kind - 1, so a curve (kind 2) uses slots[1].
  UsageSlot slots[4];
  LbcRecord record{};
};
LbcState g_lbc;

bool useByEntity() {
  // Read once and then kept. Only a zero return together with a value of 0 turns tracking off; any
  // other outcome, such as a setting of 5, counts as on.
  if (g_lbc.useByEntity < 0) {
    int32_t value = 1;
    g_lbc.useByEntity = EnvPrefGetInt("LbcUseLbcByEntity", &value) == 0 && value == 0 ? 0 : 1;
  }
  return g_lbc.useByEntity == 1;
}

int32_t lookupLbc(int32_t lbcId, KdbRef<Lbc>* lbc) {
  // Only a missing row is translated into a status of this layer; other results pass through as
  // raw codes, with 0 for success.
  KdbResult r = Lbc::lookup(*lbc, lbcId, Db::m_current);
  return r == KdbResult::NoRow ? kRgnStatusNotFound : r.value();
}

// The next LBC id from the store's counter, or from the last key of the
// counter class's index when the counter is not known; false when that index
// cannot be read, and the id stays 0.
bool nextLbcId(int32_t old, int32_t* id) {
  // A negative counter means not known. With a counter of 7 the id is 8 and the index is not read.
  if (old >= 0) {
    *id = old + 1;
    return true;
  }
  int32_t last = 0;
  int32_t st = dbIndexLast(dbClassIndex(kCounterClass, "id"), &last, nullptr);
  if (st == kRgnStatusNotFound) {
    *id = 1;
    return true;
  }
  // The last key is raised to at least 0 before adding one, so -3 gives 1 and 12 gives 13.
  if (st != 0) return false;
  *id = std::max(last, 0) + 1;
  return true;
}

// The all-FEM answers of the LBC's first three regions (0 without a region).
int32_t regionAllFem(const KdbRef<Lbc>& lbc, int32_t flags[3]) {
  flags[0] = flags[1] = flags[2] = 0;
  KdbRefList<ApplicationRegion> regions = lbc.appRegions();
  // Callers have room for three flags, so regions after the third are not asked about.
  int32_t n = std::min(regions.count(), 3);
  int32_t lbcId = lbc.id();
  for (int32_t i = 0; i < n; ++i) {
    int32_t flag = 0;
    // A failing query leaves the later flags at 0; both readers return the status before they copy
    // any flag.
    int32_t st = DbLbcAppRegionAllFem(lbcId, regions.get(i).id(), &flag);
    if (st != 0) return st;
    flags[i] = flag ? 1 : 0;
  }
  return 0;
}

// -1 is also the value setAttributes takes to clear the frame, so an id read here can be passed
// back to creation.
int32_t frameIdOf(const KdbRef<Lbc>& lbc) { return lbc.cFrame_is_null() ? -1 : lbc.cFrame().id(); }

// The attributes after the insert; the first failing setter's result.
int32_t setAttributes(KdbRef<Lbc>& lbc, const int32_t* dims, int32_t frameId, double scale, int32_t couple,
                      int32_t category, int32_t dynamicFlag, int32_t order, int32_t equiv, int32_t modAcid) {
  // Only the low byte of each dimension is stored: 300 becomes 44 and -1 becomes 255. The flags
  // below are cut the same way.
  KdbFixedArray<uint8_t, 3> dim = lbc.targetElemDim();
  for (int32_t i = 0; i < 3; ++i)
    if (KdbResult r = dim.set(i, static_cast<uint8_t>(dims[i] & 0xff)); r != 0) return r;
  if (frameId == -1) {
    if (KdbResult r = lbc.set_cFrame_null(); r != 0) return r;
  } else {
    KdbRef<CoordinateFrame> frame;
    KdbResult r = CoordinateFrame::lookup(frame, frameId, Db::m_current);
    if (r == KdbResult::NoRow) return kRgnStatusFrameMissing;
    if (r != 0 || (r = lbc.set_cFrame(frame)) != 0) return r;
  }
  const auto byte = [](int32_t v) { return static_cast<uint8_t>(v & 0xff); };
  if (KdbResult r = lbc.set_scaleFactor(scale); r != 0) return r;
  if (KdbResult r = lbc.set_appRegionCouple(byte(couple)); r != 0) return r;
  if (KdbResult r = lbc.set_category(byte(category)); r != 0) return r;
  if (KdbResult r = lbc.set_dynamicFlag(byte(dynamicFlag)); r != 0) return r;
  if (KdbResult r = lbc.set_appRegionOrder(byte(order)); r != 0) return r;
  if (KdbResult r = lbc.set_equivFlag(byte(equiv)); r != 0) return r;
  if (KdbResult r = lbc.set_modAcidFlag(byte(modAcid)); r != 0) return r;
  return lbc.set_evaluated(false);
}

// Pairs the first two application regions of the LBC's type with new, empty
// bundles.
int32_t linkTypeRegions(KdbRef<Lbc>& lbc, const KdbRef<LbcType>& type) {
  // Only the type is filled in and one key column is matched, which selects the regions of that
  // type whatever their id.
  KeyStructure key(*ApplicationRegionlt_ari::key);
  ApplicationRegionlt_ari(key).set_lbcType(type);
  BaseIter it;
  // The ids are gathered first, so the walk is over before the LBC's lists grow; 0 marks an unused
  // place. A type with a single region gives {id, 0} and so one region and one bundle.
  int32_t regionIds[2] = {0, 0};
  if (Db::m_current->partialLookup(key, 1, &it) == KdbResult::Success) {
    KdbRef<ApplicationRegion> region;
    for (int32_t i = 0; i < 2 && it.next(&region) == KdbResult::Success; ++i) regionIds[i] = region.id();
  }
  for (int32_t regionId : regionIds) {
    if (regionId == 0) continue;
    KdbRef<ApplicationRegion> region;
    int32_t st = DbLbcResultToStatus(ApplicationRegion::lookup(region, type, regionId, Db::m_current),
                                     "ApplicationRegion");
    if (st != 0) return st;
    // Region and bundle are appended in step, so equal positions in the two lists belong together.
    lbc.appRegions().append(region);
    KdbRef<AppRegionBundle> bundle;
    if ((st = DbAllocateAppRegionBundle(&bundle)) != 0) return st;
    lbc.regionBundles().append(bundle);
  }
  return 0;
}

// The LBCs whose regions hold the entity, each once.
int32_t lbcsUsing(int32_t kind, int32_t entityId, UsageSlot* slot) {
  int32_t n = 0;
  int32_t *lbcIds = nullptr, *regionIds = nullptr, *subIds = nullptr;
  int32_t st = DbGetLbcsByEntity(kind, entityId, &n, &lbcIds, &regionIds, &subIds);
  if (st != 0) return st;
  slot->count = 0;
  for (int32_t i = 0; i < n; ++i) {
    // An LBC that comes up again is skipped: 4, 9, 4 is stored as 4, 9. The caller sizes the slot
    // by the number of Lbc rows, which leaves room for each distinct id.
    if (std::find(slot->ids, slot->ids + slot->count, lbcIds[i]) != slot->ids + slot->count) continue;
    if (slot->count < slot->capacity) slot->ids[slot->count++] = lbcIds[i];
  }
  // The query hands over three arrays, of which only the LBC ids are used; all are released here
  // under the same application number.
  MemFree(kApp, lbcIds, kSource, __LINE__);
  MemFree(kApp, regionIds, kSource, __LINE__);
  MemFree(kApp, subIds, kSource, __LINE__);
  return 0;
}

}  // namespace

void dbLbcStateReset(int32_t setting) {
  // This gives the arrays back, while DbLbcUsageCacheReset keeps them for the next build.
  for (UsageSlot& s : g_lbc.slots) {
    MemFree(kApp, s.ids, kSource, __LINE__);
    s = UsageSlot();
  }
  g_lbc.useByEntity = setting;
}

int32_t DbCreateLbc_New(const char* name, int32_t category, int32_t typeId, const int32_t* targetElemDim,
                        int32_t dynamicFlag, int32_t frameId, double scale, const void*, int32_t appRegionCouple,
                        int32_t appRegionOrder, int32_t equivFlag, int32_t modAcidFlag, int32_t* lbcId) {
  if (!name || !targetElemDim || !lbcId) return kRgnStatusLbcBadArguments;
  *lbcId = 0;
  // Rounding through float makes the stored double match what the readers return as float: 0.1 is
  // stored as about 0.1000000015.
  scale = static_cast<double>(static_cast<float>(scale));

  DbTableClass& counter = dbTableClasses()[kCounterClass];
  // Kept so that a failed creation can put the counter back.
  const int32_t old = counter.largestId;
  int32_t id = 0;
  // An unreadable index leaves the counter alone: the LBC gets id 0, which
  // lookups by id still find.
  if (nextLbcId(old, &id)) {
    counter.largestId = id;
    mDbTouchLastSegment();
  }

  KdbRef<Lbc> lbc;
  KdbRef<LbcType> type;
  int32_t st = 0;
  int32_t group = 0;
  if ((st = DbGetCurrentGroupId(&group)) == 0) {
    KdbResult r = LbcType::lookup(type, typeId, Db::m_current);
    st = r == KdbResult::NoRow ? kRgnStatusLbcTypeMissing : r.value();
  }
  if (st == 0) {
    KdbResult r = Lbc::insert(lbc, id, name, type, Db::m_current);
    st = r == KdbResult::DuplicateKey ? kRgnStatusLbcIdTaken : r.value();
  }
  if (st != 0) {
    // With old 7 and id 8 the counter returns to 7, so the number is not used up. If the counter
    // has moved on in the meantime it is left alone.
    if (counter.largestId == id) counter.largestId = old;
    return st;
  }

  // The usage lists were built without this LBC, so they are made stale before it receives its
  // regions.
  DbLbcUsageCacheReset();
  *lbcId = id;
  st = setAttributes(lbc, targetElemDim, frameId, scale, appRegionCouple, category, dynamicFlag, appRegionOrder,
                     equivFlag, modAcidFlag);
  // The row exists and *lbcId is set from here on, so a nonzero status no longer means that no LBC
  // was created.
  if (st != 0) return st;
  return linkTypeRegions(lbc, type);
}

int32_t DbGetLbc_New(int32_t lbcId, char* name, int32_t* category, int32_t* typeId, int32_t targetElemDim[3],
                     int32_t* dynamicFlag, int32_t* frameId, float* scale, int32_t allFem[3], int32_t* appRegionCouple,
                     int32_t* appRegionOrder, int32_t* equivFlag, int32_t* modAcidFlag) {
  KdbRef<Lbc> lbc;
  if (int32_t st = lookupLbc(lbcId, &lbc); st != 0) return st;
  stringcopyn(name, lbc.name().c_str(), kDbLbcNameLength);
  KdbFixedArray<uint8_t, 3> dim = lbc.targetElemDim();
  for (int32_t i = 0; i < 3; ++i) targetElemDim[i] = dim.get(i);
  *frameId = frameIdOf(lbc);
  *scale = static_cast<float>(lbc.scaleFactor());
  *typeId = lbc.lbcType().id();
  *category = lbc.category();
  *appRegionCouple = lbc.appRegionCouple();
  *dynamicFlag = lbc.dynamicFlag();
  int32_t flags[3];
  // If this fails, the outputs above are already written, while allFem and the three after it are
  // not.
  if (int32_t st = regionAllFem(lbc, flags); st != 0) return st;
  for (int32_t i = 0; i < 3; ++i) allFem[i] = flags[i];
  *appRegionOrder = lbc.appRegionOrder();
  *equivFlag = lbc.equivFlag();
  *modAcidFlag = lbc.modAcidFlag();
  return 0;
}

int32_t DbLoadLbc(int32_t lbcId, LbcRecord** record) {
  KdbRef<Lbc> lbc;
  if (int32_t st = lookupLbc(lbcId, &lbc); st != 0) return st;
  // Fields go straight into the shared record, so even a call that fails in the region query
  // changes what an earlier caller's pointer shows.
  LbcRecord& rec = g_lbc.record;
  rec.id = lbc.id();
  stringcopyn(rec.name, lbc.name().c_str(), kDbLbcNameLength);
  KdbFixedArray<uint8_t, 3> dim = lbc.targetElemDim();
  for (int32_t i = 0; i < 3; ++i) rec.targetElemDim[i] = dim.get(i);
  rec.frameId = frameIdOf(lbc);
  rec.scale = static_cast<float>(lbc.scaleFactor());
  rec.typeId = lbc.lbcType().id();
  rec.category = lbc.category();
  rec.appRegionCouple = lbc.appRegionCouple();
  rec.dynamicFlag = lbc.dynamicFlag();
  int32_t flags[3];
  if (int32_t st = regionAllFem(lbc, flags); st != 0) return st;
  for (int32_t i = 0; i < 3; ++i) rec.regionAllFem[i] = static_cast<uint8_t>(flags[i]);
  rec.appRegionOrder = lbc.appRegionOrder();
  rec.equivFlag = lbc.equivFlag();
  rec.modAcidFlag = lbc.modAcidFlag();
  *record = &rec;
  return 0;
}

int32_t DbGetLbcName(int32_t lbcId, char* name) {
  KdbRef<Lbc> lbc;
  if (int32_t st = lookupLbc(lbcId, &lbc); st != 0) return st;
  stringcopyn(name, lbc.name().c_str(), kDbLbcNameLength);
  return 0;
}

int32_t DbCountLbcs(int32_t* count) {
  *count = 0;
  Db::m_current->getCount(*Lbc::entity, count);
  return 0;
}

int32_t DbGetLbcIds(int32_t capacity, int32_t* ids) {
  // Zeros mark the unused tail: two LBCs with a capacity of 4 give id, id, 0, 0. LBCs beyond the
  // capacity are left out without a special status.
  for (int32_t i = 0; i < capacity; ++i) ids[i] = 0;
  BaseIter it;
  int32_t st = DbLbcResultToStatus(Db::m_current->getAll(*Lbc::entity, &it), "Lbc");
  if (st != 0) return st;
  KdbRef<Lbc> lbc;
  for (int32_t i = 0; i < capacity; ++i) {
    KdbResult r = it.next(&lbc);
    if (r == KdbResult::EndOfIteration) break;
    if ((st = DbLbcResultToStatus(r, "Lbc")) != 0) return st;
    ids[i] = lbc.id();
  }
  return 0;
}

int32_t DbLbcSetEvaluated(int32_t lbcId, int32_t flag) {
  KdbRef<Lbc> lbc;
  if (int32_t st = lookupLbc(lbcId, &lbc); st != 0) return st;
  return lbc.set_evaluated(flag != 0);
}

int32_t DbLbcGetEvaluated(int32_t lbcId, int32_t* flag) {
  *flag = 0;
  // With tracking off the answer is 0 before any lookup, so even an unknown id gives success.
  if (!useByEntity()) return 0;
  KdbRef<Lbc> lbc;
  if (int32_t st = lookupLbc(lbcId, &lbc); st != 0) return st;
  *flag = lbc.evaluated() ? 1 : 0;
  return 0;
}

void DbLbcUsageCacheBuild(int32_t kind, int32_t entityId) {
  if (!useByEntity() || kind < 1 || kind > 4) return;
  if (!Db::m_current || !Lbc::entity) return;  // a store open without the model's tables
  UsageSlot& slot = g_lbc.slots[kind - 1];
  if (entityId != slot.entityId) {
    int32_t count = 0;
    Db::m_current->getCount(*Lbc::entity, &count);
    if (count > 0) {
      // The number of Lbc rows is an upper limit for distinct users of an entity. The old ids need
      // not be copied when the array grows, because the list is rebuilt from the start.
      if (slot.capacity < count) {
        MemFree(kApp, slot.ids, kSource, __LINE__);
        slot.capacity = 0;
        slot.count = 0;
        slot.ids = static_cast<int32_t*>(MemAlloc(kApp, static_cast<uint64_t>(count) * sizeof(int32_t), kSource, __LINE__));
        if (!slot.ids) return;
        slot.capacity = count;
      }
      if (lbcsUsing(kind, entityId, &slot) != 0) return;
    } else {
      slot.count = 0;
    }
    // Set last, so a build that fails does not label the slot with this entity and the next call
    // for it tries again.
    slot.entityId = entityId;
  }
  // This also runs when the list is reused, because an LBC may have been evaluated since the list
  // was built. Ids whose row cannot be found are skipped.
  for (int32_t i = 0; i < slot.count; ++i) {
    KdbRef<Lbc> lbc;
    if (Lbc::lookup(lbc, slot.ids[i], Db::m_current) == KdbResult::Success) lbc.set_evaluated(false);
  }
}

void DbLbcUsageCacheReset() {
  // With tracking off DbLbcUsageCacheBuild fills no list, so there is nothing to make stale.
  if (!useByEntity()) return;
  for (UsageSlot& s : g_lbc.slots) s.entityId = 0;
}

// Takes the record count the table class keeps, where DbCountLbcs asks the database.
int32_t DbCountNodes(int32_t* count) {
  *count = dbTableClasses()[kNodeClass].recordCount;
  return 0;
}
