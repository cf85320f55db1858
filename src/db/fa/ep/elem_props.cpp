/*
 * Keeps the membership of geometry and elements in physical property regions, and reads and writes
 * the regions' options and property values. Membership is held by items, found by entity type, id
 * and sub-id, that sit in the bundle of a region. Moving an entity therefore means finding its
 * present region, removing the item there and adding it to the target. The bulk element call does
 * the same, but appends whole runs to the region's list and falls back to the single call where
 * that does not work. Property values do not use these items; they are records keyed by region and
 * word.
 */
#include "db/fa/ep/elem_props.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "db/fem/node_queries.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/fa/fa_status.h"
#include "db/fa/lbc/app_region_bundle.h"
#include "db/fa/lbc/app_region_item.h"
#include "db/fa/lbc/app_region_list.h"
#include "db/fa/lbc/region_results.h"
#include "db/fem/element_table.h"
#include "db/fem/phys_prop_values.h"
#include "db/geometry/geometry_table.h"
#include "db/util/access_frame.h"
#include "db/util/persistent_segment.h"
#include "utilities/memory/large_array.h"

namespace {

// The entity type under which elements are filed as region items; geometry uses 1 to 4, as in
// entityExists.
constexpr int32_t kElementKind = 124;
// Runs at least this long trigger the packing of store pages in flush; shorter ones skip it.
constexpr int32_t kPackAheadFrom = 65536;

// The whole triple forms the key, so the same entity under another sub-id is a different item.
int32_t itemOf(int32_t type, int32_t id, int32_t subId, KdbRef<AppRegionItem>* item) {
  KeyStructure key(*AppRegionItemxEntity::key);
  AppRegionItemxEntity k(key);
  k.set_entityType(type);
  k.set_entityId(id);
  k.set_entitySubId(subId);
  return DbLookupAppRegionItem(key, item);
}

// Only the status matters; the pointer found is dropped. Types outside 1 to 4, elements included,
// are refused.
int32_t entityExists(int32_t type, int32_t id) {
  DbPersistentPtr p{};
  switch (type) {
    case 1: return mDbLookupPointKeyId(id, &p);
    case 2: return mDbLookupCurveKeyId(id, &p);
    case 3: return mDbLookupSurfaceKeyId(id, &p);
    case 4: return mDbLookupSolidKeyId(id, &p);
    default: return kEpStatusBadEntityType;
  }
}

// Removes the item of (type, id, sub-id) from the region's bundle; a missing
// item gives missing.
int32_t removeFrom(int32_t regionId, int32_t type, int32_t id, int32_t subId, int32_t missing) {
  KdbRef<PhysPropRegion> region;
  int32_t st = DbLookupPhysPropRegion(regionId, &region, Db::m_current);
  if (st != 0) return st;
  KdbRef<AppRegionItem> item;
  st = itemOf(type, id, subId, &item);
  // Callers differ on whether a missing item is an error, so they pass in the status for it. Other
  // failures go back unchanged.
  if (st == kRgnStatusItemMissing) return missing;
  if (st != 0) return st;
  KdbRef<AppRegionBundle> bundle = region.appRegionBundle();
  return DbRemoveItemFromAppRegionBundle(item, bundle);
}

// A null row or attribute gives 0, so an option that is not set reads as code 0. The value is
// narrowed to 16 bits.
int16_t codeOf(const ObjectHandle& row, const KdbAttribute* code) {
  int64_t v = 0;
  if (!row.isNull() && code) row.getInt(*code, &v);
  return static_cast<int16_t>(v);
}

}  // namespace

// With no regions in the database the result is 0 and the status is success, so a caller can take
// maxId + 1 as a free id in either case.
int32_t DbGetMaxPhysicalProperty(int32_t* maxId) {
  static const DbBlockTexts kTexts{"db/fa/pp/fgtmaxpp", 40, "DbError during fetch - phys_prop",
                                   "DbAlert during fetch - phys_prop", kDbNoRowGoesOn};
  *maxId = 0;
  int32_t st = DbRunBlock(kTexts, [&](DbChain& c) {
    KeyStructure key(*PhysPropRegionid::key);
    c.then([&] { return Db::m_current->lookupMax(&key, 0, nullptr); });
    c.apply([&] { *maxId = PhysPropRegionid(key).id(); });
  });
  // The no-row status only lets the block finish without an error; it must not reach the caller.
  return st == kDbNoRowGoesOn ? 0 : st;
}

int32_t DbFCreatePhysPropRegion(int32_t id, const char* name, int32_t elementTypeId, int32_t geometricCode,
                                int32_t condenseCode, int32_t formulationCode, int32_t laminateCode,
                                int32_t dofSetCode) {
  KdbRef<PhysPropRegion> region;
  // The handle of the new region is not passed on; callers of this form go on with the id.
  return DbInsertPhysPropRegion(id, name, elementTypeId, geometricCode, condenseCode, formulationCode, laminateCode,
                                dofSetCode, &region);
}

// Region and entity are both checked before anything is removed, so an unknown target or entity
// leaves the present membership as it was. Unlike the element version, it has no shortcut for an
// entity that is already in the target region: the item is removed and added again.
int32_t DbFAssociateGeometryToRegion(int32_t entityId, int32_t entityType, int32_t entitySubId, int32_t regionId) {
  KdbRef<PhysPropRegion> region;
  int32_t st = DbLookupPhysPropRegion(regionId, &region, Db::m_current);
  if (st != 0) return st;
  if ((st = entityExists(entityType, entityId)) != 0) return st;
  int32_t current = 0;
  st = DbGetPhysPropRegionOfItem(entityType, entityId, 0, &current);
  if (st == 0) {
    if ((st = DbRemoveEntityFromPhysPropRegion(entityId, entityType, 0, current)) != 0) return st;
  } else if (st != kEpStatusRegionMissing) {
    return st;
  }
  // The region's evaluated mark is set to 0 before its contents change, and a failure here stops
  // the addition.
  if ((st = DbRegionBundleSetLbcsEvaluated(region, 0)) != 0) return st;
  return DbPhysPropRegionAddEntity(entityType, entityId, entitySubId, region);
}

int32_t DbFAssociateElementToRegion(int32_t elementId, int32_t regionId) {
  DbPersistentPtr p{};
  // Every lookup failure is reported as a missing element, whatever its cause.
  if (mDbLookupElementKeyId(elementId, &p) != 0) return kEpStatusElementMissing;
  // An unknown target must not take the element out of the region it is in.
  KdbRef<PhysPropRegion> target;
  if (regionId == 0 || DbLookupPhysPropRegion(regionId, &target, Db::m_current) != 0) return kEpStatusRegionMissing;
  int32_t current = 0;
  int32_t st = DbGetPhysPropRegionOfElem(elementId, &current);
  if (st == 0) {
    // Already in place: nothing is removed or added, so repeating the call costs only the lookups.
    if (current == regionId) return 0;
    // This form of removal accepts an item that is already gone, so the element can still be added
    // to its new region.
    if ((st = DbPhysPropRegionRemoveEntity(current, kElementKind, elementId, 0)) != 0) return st;
  } else if (st != kEpStatusRegionMissing) {
    return st;
  }
  return DbAddEntityToPhysPropRegion(kElementKind, elementId, 0, regionId);
}

// Gives each element the outcome of the single call, but gathers known elements into a run that is
// appended to the region's list in one go. statuses needs count entries. Elements that the bulk
// path cannot take, and all those handled before the region has a list, go through
// DbFAssociateElementToRegion.
void DbFAssociateElementsToRegion(int32_t count, const int32_t* elementIds, int32_t regionId, int32_t* statuses) {
  KdbRef<PhysPropRegion> region;
  const bool known = regionId != 0 && DbLookupPhysPropRegion(regionId, &region, Db::m_current) == 0;
  // The region's list, once its bundle has one; until then elements take
  // the single path, which gives the bundle its list.
  KdbRef<AppRegionList> list;
  // Runs on each pass until the list turns up, since the first single call may have just created
  // it. Only the first item of the bundle is looked at, and an unknown region never gets a list.
  auto findList = [&] {
    if (!known || !list.isNull()) return;
    KdbRefList<AppRegionBundleItem> items = region.appRegionBundle().appRegionBundleItems();
    if (items.count() == 0) return;
    InstanceHandle first;
    items.getAt(0, &first);
    const KdbEntity* e = first.entity();
    if (e && e->isKindOf(*AppRegionList::entity)) list = first;
  };
  // Room for every element: a million-element region fills 8 MB of them.
  LargeVector<int32_t> run;
  LargeVector<int32_t> at;  // where each run member sits in elementIds
  // A negative count would turn into a huge size_t, hence the lower bound of 0.
  run.reserve(size_t(std::max(count, 0)));
  at.reserve(size_t(std::max(count, 0)));
  auto flush = [&] {
    const int32_t n = static_cast<int32_t>(run.size());
    // A long run of list rows leaves the store alone: its pages are packed
    // for the commit meanwhile.
    if (n >= kPackAheadFrom) dbStorePackAhead();
    // DbAppRegionListAddNew reports in done how many elements it took before stopping. With a run
    // of 5 and done = 2, elements 0 and 1 are in, element 2 goes to the single path, and the loop
    // resumes at 3 with 2 left.
    for (int32_t pos = 0; pos < n;) {
      int32_t done = 0;
      DbAppRegionListAddNew(kElementKind, n - pos, run.data() + pos, list, &done);
      pos += done;
      if (pos == n) break;
      // It has an item (it may be in a region) or the bulk path failed on
      // it: the single path decides.
      statuses[at[pos]] = DbFAssociateElementToRegion(run[pos], regionId);
      ++pos;
    }
    run.clear();
    at.clear();
  };
  // Once the list is known, elements are looked up a slice at a time; a
  // slice with an unknown element is looked at one by one.
  constexpr int32_t kSlice = 4096;
  DbPersistentPtr p{};
  int32_t single = 0;  // elements left to look up one by one
  for (int32_t i = 0; i < count;) {
    findList();
    if (!list.isNull() && single == 0) {
      const int32_t n = std::min(kSlice, count - i);
      // One call checks the whole slice. For 10000 known elements and a list present from the
      // start, the slices are 4096, 4096 and 1808.
      if (mDbLookupElementKeyIds(n, elementIds + i, nullptr) == 0) {
        for (const int32_t end = i + n; i < end; ++i) {
          statuses[i] = 0;
          run.push_back(elementIds[i]);
          at.push_back(i);
        }
        continue;
      }
      // The slice holds an unknown element, so its n members are looked up singly; after these the
      // loop returns to whole slices.
      single = n;
    }
    if (single > 0) --single;
    const int32_t id = elementIds[i];
    // Success is assumed while the element waits in the run; flush replaces it if the single path
    // has to decide.
    statuses[i] = 0;
    if (!list.isNull() && mDbLookupElementKeyId(id, &p) == 0) {
      run.push_back(id);
      at.push_back(i++);
      continue;
    }
    // The waiting run goes in first, so elements reach the region in the order given. Without a
    // list the run is empty and this does nothing.
    flush();
    statuses[i] = DbFAssociateElementToRegion(id, regionId);
    ++i;
  }
  // Elements gathered since the last single call are still waiting here and would otherwise never
  // be added.
  flush();
}

// Builds the complete record in memory before the store is called, so a missing node leaves
// nothing behind.
int32_t DbFCreatePhysPropValue(int32_t regionId, int32_t wordId, int32_t argument, int32_t valueType,
                               int32_t fieldId, const float reals[3], const char* text, int32_t nodeId,
                               int32_t firstInt, int32_t secondInt) {
  // Only a node id above 0 is checked; 0 and negative ids are stored as given.
  if (nodeId > 0 && DbNodeExists(nodeId) == nullptr) return kEpStatusNodeMissing;
  // The zeroed record also pads a short text, as the copy below brings no terminator of its own.
  PhysPropValueRecord image{};
  image.regionId = regionId;
  image.wordId = wordId;
  image.valueType = static_cast<uint8_t>(valueType);
  // Value types 11 and 12 keep their field id in fieldId2 and leave fieldId at 0.
  // DbGetPhysPropValue makes the same choice when reading, so the two must change together.
  const bool second = valueType == 11 || valueType == 12;
  image.fieldId = second ? 0 : fieldId;
  image.fieldId2 = second ? fieldId : 0;
  for (int32_t i = 0; i < 3; ++i) image.reals[i] = reals ? reals[i] : 0.0f;
  // The text may be shorter than the 32 bytes kept.
  if (text) std::memcpy(image.text, text, strnlen(text, sizeof image.text));
  image.nodeId = nodeId;
  image.ints[0] = firstInt;
  image.ints[1] = secondInt;
  image.argument = argument;
  return mDbCreatePhysPropValue(&image);
}

// regionId is 0 unless the call succeeds. An entity without an item and a closed database both
// give kEpStatusRegionMissing, which the associate functions take as not yet assigned.
int32_t DbGetPhysPropRegionOfItem(int32_t entityType, int32_t entityId, int32_t entitySubId, int32_t* regionId) {
  *regionId = 0;
  // A record store opened without its analysis model holds no regions.
  if (Db::m_current == nullptr || !Db::m_current->isOpen()) return kEpStatusRegionMissing;
  KdbRef<AppRegionItem> item;
  int32_t st = itemOf(entityType, entityId, entitySubId, &item);
  if (st == kRgnStatusItemMissing) return kEpStatusRegionMissing;
  if (st != 0) return st;
  KdbRef<PhysPropRegion> region;
  if ((st = DbAppRegionItemPhysPropRegion(item, &region)) != 0) return st;
  *regionId = region.id();
  return 0;
}

// Here an entity without a region is no error: the status is 0 and regionId is 0. Callers must
// test the id, not just the status.
int32_t DbGetPhysPropRegionOfEntity(int32_t entityType, int32_t entityId, int32_t* regionId) {
  int32_t st = DbGetPhysPropRegionOfItem(entityType, entityId, 0, regionId);
  return st == kEpStatusRegionMissing ? 0 : st;
}

int32_t DbGetPhysPropRegionOfElem(int32_t elementId, int32_t* regionId) {
  return DbGetPhysPropRegionOfItem(kElementKind, elementId, 0, regionId);
}

// The order is geometric, condense, laminate, formulation and degree-of-freedom set. All five are
// cleared first, so they read 0 when the region is not found.
int32_t dbPhysPropRegionOptions(int32_t regionId, int32_t options[5]) {
  for (int32_t k = 0; k < 5; ++k) options[k] = 0;
  DbRunBlockQuiet([&](DbChain& c) {
    KdbRef<PhysPropRegion> region;
    c.then([&] { return PhysPropRegion::lookup(region, regionId, Db::m_current); });
    c.apply([&] {
      options[0] = codeOf(region.geometricOption(), GeometricOption::a_code);
      options[1] = codeOf(region.condenseOption(), CondenseOption::a_code);
      options[2] = codeOf(region.laminateOption(), LaminateOption::a_code);
      options[3] = codeOf(region.formulationOption(), FormulationOption::a_code);
      options[4] = codeOf(region.dofSet(), DofSet::a_id);
    });
  });
  // The status comes from the shared DbLastSqlCode, so it has to be read right after the block,
  // before other database work.
  return DbLastSqlCode;
}

// Takes the entity id before its type, the reverse of DbPhysPropRegionRemoveEntity; both are plain
// integers, so the compiler will not catch a swap. An item that does not exist is an error here
// and a success there.
int32_t DbRemoveEntityFromPhysPropRegion(int32_t entityId, int32_t entityType, int32_t entitySubId,
                                         int32_t regionId) {
  return removeFrom(regionId, entityType, entityId, entitySubId, kEpStatusItemNotInRegion);
}

int32_t DbPhysPropRegionRemoveEntity(int32_t regionId, int32_t entityType, int32_t entityId, int32_t entitySubId) {
  return removeFrom(regionId, entityType, entityId, entitySubId, 0);
}

int32_t DbAddEntityToPhysPropRegion(int32_t entityType, int32_t entityId, int32_t entitySubId, int32_t regionId) {
  // Region 0 stands for no region and is refused without a lookup.
  if (regionId == 0) return kEpStatusRegionMissing;
  KdbRef<PhysPropRegion> region;
  int32_t st = DbLookupPhysPropRegion(regionId, &region, Db::m_current);
  if (st != 0) return st;
  KdbRef<AppRegionBundle> bundle = region.appRegionBundle();
  return DbAppRegionBundleAddEntity(entityType, entityId, entitySubId, bundle);
}

// name needs kEpRegionNameLength + 1 bytes: a longer name is cut to that length and the terminator
// is added after it. An element type that is not set gives 0, as unset options do through codeOf.
int32_t fgtphyspropregion(int32_t regionId, char* name, int32_t* elementTypeId, int32_t* dofSetCode,
                          int32_t* condenseCode, int32_t* geometricCode, int32_t* formulationCode,
                          int32_t* laminateCode) {
  static const DbBlockTexts kTexts{"db/fa/ep/fgtphyspropregion", 60, "DbAbort during get - phys_prop_region",
                                   "DbAlert during get - phys_prop_region", kEpStatusRegionMissing};
  return DbRunBlock(kTexts, [&](DbChain& c) {
    KdbRef<PhysPropRegion> region;
    c.then([&] { return PhysPropRegion::lookup(region, regionId, Db::m_current); });
    c.apply([&] {
      const KdbString text = region.name();
      const size_t n = std::min<size_t>(text.length(), kEpRegionNameLength);
      std::memcpy(name, text.c_str(), n);
      name[n] = '\0';
      KdbRef<ElementType> type = region.elementType();
      *elementTypeId = type.isNull() ? 0 : type.id();
      *dofSetCode = codeOf(region.dofSet(), DofSet::a_id);
      *condenseCode = codeOf(region.condenseOption(), CondenseOption::a_code);
      *geometricCode = codeOf(region.geometricOption(), GeometricOption::a_code);
      *formulationCode = codeOf(region.formulationOption(), FormulationOption::a_code);
      *laminateCode = codeOf(region.laminateOption(), LaminateOption::a_code);
    });
  });
}

int32_t fcntrgid(int32_t* count) {
  *count = 0;
  Db::m_current->getCount(*PhysPropRegion::entity, count);
  return 0;
}

// The array is cleared first, so with a capacity of 5 and 3 regions the last two entries are 0.
// Regions beyond the capacity are left out without an error.
int32_t DbGetPhysPropRegionIds(int32_t capacity, int32_t* ids) {
  if (capacity <= 0) return 0;
  std::fill(ids, ids + capacity, 0);
  Database* db = Db::m_current;
  KeyStructure low(*PhysPropRegionid::key);
  KeyStructure high(*PhysPropRegionid::key);
  // The smallest and largest ids bound the range, so the iteration covers all regions.
  int32_t st = DbElemPropResultToStatus(db->lookupMin(&low, 0, nullptr), "PhysPropRegion");
  if (st == 0) st = DbElemPropResultToStatus(db->lookupMax(&high, 0, nullptr), "PhysPropRegion");
  if (st != 0) return st;
  BaseIter it;
  if ((st = DbElemPropResultToStatus(db->rangeLookup(low, high, &it), "PhysPropRegion")) != 0) return st;
  KdbRef<PhysPropRegion> region;
  for (int32_t n = 0; n < capacity;) {
    KdbResult r = it.next(&region);
    // The end of the iteration is a normal exit and is tested before the result is turned into a
    // status.
    if (r == KdbResult::EndOfIteration) break;
    if ((st = DbElemPropResultToStatus(r, "PhysPropRegion")) != 0) return st;
    ids[n++] = region.id();
  }
  return 0;
}

int32_t DbGetPhysPropValue(int32_t regionId, int32_t wordId, int32_t* argument, int32_t* valueType,
                           int32_t* fieldId, float reals[3], char* text, int32_t* firstInt, int32_t* nodeId,
                           int32_t* secondInt) {
  const PhysPropValueRecord* v = nullptr;
  // On failure none of the outputs is written.
  if (const int32_t st = mDbGetPhysPropValue(regionId, wordId, &v); st != 0) return st;
  *argument = v->argument;
  *valueType = v->valueType;
  *fieldId = v->valueType == 11 || v->valueType == 12 ? v->fieldId2 : v->fieldId;
  for (int32_t i = 0; i < 3; ++i) reals[i] = v->reals[i];
  // The full text field is copied, whatever its length, so the buffer must be that large. A text
  // that fills the field has no terminator.
  std::memcpy(text, v->text, sizeof v->text);
  *firstInt = v->ints[0];
  *nodeId = v->nodeId;
  *secondInt = v->ints[1];
  return 0;
}

int32_t DbCountPhysPropValues(int32_t regionId, int32_t* count) { return mDbCountPhysPropValues(regionId, count); }

// The number of words found is not returned. Entries past the last one are left untouched, so the
// caller needs DbCountPhysPropValues or a cleared array to tell where they end.
int32_t DbGetPhysPropValueWords(int32_t capacity, int32_t regionId, int32_t* wordIds) {
  const int32_t st = mDbInitPhysPropValues(regionId);
  if (st != 0) return st == kDbStoreNotFound ? 0 : st;  // no values
  int32_t n = 0;
  // Stepping relies on mDbInitPhysPropValues having been called for the same region just before.
  for (const PhysPropValueRecord* v = mDbNextPhysPropValue(regionId); v != nullptr && n < capacity;
       v = mDbNextPhysPropValue(regionId))
    wordIds[n++] = v->wordId;
  return 0;
}
