// The connector reads build the connector classes and call their data reads, as the
// database's connector access is defined to do: the database's only call up to src/connectors.
#include "db/fem/connector_access.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "connectors/connector_entities.h"
#include "connectors/fastener_connectors.h"
#include "connectors/weld_connectors.h"
#include "db/fem/element_table.h"
#include "db/fem/mpc_tables.h"
#include "db/fem/node_queries.h"
#include "db/fem/node_table.h"
#include "db/fa/ep/phys_prop_region.h"
#include "db/fem/phys_prop_values.h"
#include "db/util/access_frame.h"
#include "db/util/sql_error_report.h"
#include "platform/schema/tables.h"
#include "sgm/db/event_notify.h"

namespace {

DbSchemaGuard g_schema;

constexpr int32_t kTypeWeld = 10;
constexpr int32_t kTypeFastener = 20;
constexpr int32_t kPatternRoom = 34;
// Limit for each copied list. The source lists have 34 slots, so a copy that starts at index 1 can
// still take 32 ids, from slots 1 to 32.
constexpr int32_t kListIds = 32;
constexpr int32_t kDiameterWord = 4214;
constexpr int32_t kEventGroupChanged = 179;
constexpr int32_t kEventKindConnector = 9;

const char* const kScanSource = "db/fem/conn/DbGetConnectorId";
const char* const kExistsSource = "db/fem/conn/DbConnectorExists";

// State kept between calls for the whole process: the running scan, the last node pointer array
// and the cached largest id. A new scan or pointer call replaces what the previous one left.
struct Module {
  // The scan: one at a time for the process.
  KdbRef<Connector> scanRow;
  BaseIter scanIter;
  // 1 from the start of a scan until its end is reached; a fetch is refused while it is 0.
  int32_t scanStarted = 0;
  // GA, GB and the pattern nodes of the last DbConnectorNodePointers call;
  // sized from the count, which reaches 66 with two full pattern lists.
  std::vector<DbPersistentPtr> nodePointers;
  // Element creation asks for the largest id with every element: the store
  // database's key, found once per open, and the largest id read, kept while
  // the rows of the database it was read from are unchanged.
  const Database* storeDb = nullptr;
  uint64_t storeOpen = 0;
  const KdbKey* storeKey = nullptr;
  // Null means that nothing is cached. The key, the row mark and the largest id below count only
  // together with it.
  const Database* largestDb = nullptr;
  const KdbKey* largestKey = nullptr;
  KdbRowsMark largestRows{};
  int32_t largest = 0;
};

Module& module() {
  static Module m;
  return m;
}

int32_t engineFailure(const KdbException& e) {
  // An exception that carries result 0 would read as success to the callers, so it is turned into
  // EngineError.
  return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
}

// The connector's row: 13000243 when there is none, the engine result for
// another failure.
int32_t lookupConnector(int32_t id, KdbRef<Connector>* row) {
  try {
    KdbResult r = Connector::lookup(*row, id, Db::m_current);
    return r == KdbResult::NoRow ? kDbNoSuchConnector : r.value();
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
}

// Copies a pattern list from first on: up to 32 ids, ending at the first id <= 0.
int32_t copyIds(const int32_t* list, int32_t first, int32_t room, int32_t* out) {
  // With list {9, 11, 12, 0} and first 1, out gets 11 and 12 and the result is 2. out needs room
  // for 32 ids.
  int32_t n = 0;
  for (int32_t i = first; i < room && n < kListIds && list[i] > 0; ++i) out[n++] = list[i];
  return n;
}

}  // namespace

// Picks the weld class from the row's state, lets it read the data, and turns the region id into a
// name at the end. Each class fills only some outputs: the state 5 read leaves gs, point and the
// patterns alone, and only states 1, 2, 6 and 7 fill point. Callers should therefore zero the
// outputs first.
int32_t DbConnectorMakeObject(int32_t id, char* name, int32_t* kind, int32_t* gs, double* point, int32_t* ga,
                              int32_t* gb, int32_t* patternA, int32_t* patternB) {
  KdbRef<Connector> row;
  if (int32_t st = lookupConnector(id, &row); st != 0) return st;
  int32_t region = 0, st = 0;
  try {
    if (row.type_id() != kTypeWeld) return kDbConnectorVariantUnknown;
    // Only the low four bits select the class; a state of 20, for example, gives 4.
    const int32_t state = row.state() & 15;
    switch (state) {
      case 4: {
        TarvexCWELD_GRIDID weld(row);
        st = weld.GetData(&region, gs, ga, gb, patternA, patternB);
        break;
      }
      case 3: {
        TarvexCWELD_ELEMID weld(row);
        st = weld.GetData(&region, gs, ga, gb, patternA, patternB);
        break;
      }
      case 5: {
        TarvexCWELD_ALIGN weld(row);
        st = weld.GetData(&region, ga, gb);
        break;
      }
      case 1:
      case 2:
      case 6:
      case 7: {
        TarvexCWELD_ELPAT weld(row);
        st = weld.GetData(&region, gs, point, ga, gb, patternA, patternB);
        break;
      }
      default:
        return kDbConnectorVariantUnknown;
    }
    *kind = state;
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
  // kind is already set when the data read fails, but the region name is looked up only after a
  // read that worked.
  if (st != 0) return st;
  return DbGetPhysPropRegionName(region, name);
}

int32_t DbConnectorGetFastenerData(int32_t id, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* countA, int32_t* idsA,
                                   int32_t* countB, int32_t* idsB) {
  *countA = 0;
  *countB = 0;
  KdbRef<Connector> row;
  if (int32_t st = lookupConnector(id, &row); st != 0) return st;
  int32_t listA[kPatternRoom] = {}, listB[kPatternRoom] = {};
  // Pattern ids are taken from index 1 on, except for welds of state 4, whose lists are read from
  // index 0.
  int32_t kind = 0, st = 0, first = 1;
  try {
    if (row.type_id() == kTypeWeld) {
      char name[32] = {};
      double point[3] = {};
      // Reads the row again by id. If it fails before setting kind, kind stays 0 and so does not
      // change the start index.
      st = DbConnectorMakeObject(id, name, &kind, gs, point, ga, gb, listA, listB);
      if (kind == 4) first = 0;
    } else if (row.type_id() == kTypeFastener && ((row.state() & 15) == 1 || (row.state() & 15) == 2)) {
      TarvexCFAST_PROP prop(row);
      TarvexCFAST_ELEM elem(row);
      // Both objects are built and the state picks one. The cast gives both sides of the choice
      // the base type, so one GetData call serves either.
      TarvexCFAST& fastener = (row.state() & 15) == 1 ? static_cast<TarvexCFAST&>(prop) : elem;
      int32_t region = 0;
      double point[3] = {};
      st = fastener.GetData(&region, gs, point, ga, gb, listA, listB);
      if (st == 0) {
        char name[32] = {};
        // The name itself is dropped; only the status counts, so a fastener whose region has no
        // name to give fails as a weld does.
        st = DbGetPhysPropRegionName(region, name);
      }
    } else {
      return kDbConnectorVariantUnknown;
    }
  } catch (const KdbException& e) {
    // Does not return here, so the counts below are still set from whatever the lists hold, which
    // is nothing if they were not filled.
    st = engineFailure(e);
  }
  *countA = copyIds(listA, first, kPatternRoom, idsA);
  *countB = copyIds(listB, first, kPatternRoom, idsB);
  return st;
}

// Slots 0 and 1 are kept for GA and GB even when those are absent, and the patterns follow. With 3
// ids in A and 2 in B the count is 7: A takes slots 2 to 4 and B slots 5 and 6.
int32_t DbConnectorNodePointers(int32_t id, int32_t* count, DbPersistentPtr** pointers) {
  Module& m = module();
  int32_t gs = 0, ga = 0, gb = 0, countA = 0, countB = 0;
  int32_t idsA[kListIds] = {}, idsB[kListIds] = {};
  int32_t st = DbConnectorGetFastenerData(id, &gs, &ga, &gb, &countA, idsA, &countB, idsB);
  *count = countA + countB + 2;
  // Resets each slot, so an absent node or a failed read leaves a default pointer. The array
  // belongs to the module and holds until the next call, which may move it.
  m.nodePointers.assign(static_cast<size_t>(*count), DbPersistentPtr{});
  // A null pointers argument asks for the count alone and saves the node lookups.
  if (st == 0 && pointers != nullptr) {
    if (ga > 0) mDbLookupNodeKeyId(ga, &m.nodePointers[0]);
    if (gb > 0) mDbLookupNodeKeyId(gb, &m.nodePointers[1]);
    for (int32_t i = 0; i < countA; ++i) mDbLookupNodeKeyId(idsA[i], &m.nodePointers[2 + i]);
    for (int32_t i = 0; i < countB; ++i) mDbLookupNodeKeyId(idsB[i], &m.nodePointers[2 + countA + i]);
  }
  if (pointers != nullptr) *pointers = m.nodePointers.data();
  return st;
}

// Takes the id from the record and fills in the diameter and the points P0, P1 and P2. A connector
// that cannot be read returns before the points are touched.
int32_t DbConnectorLoad(DbConnectorRecord* record) {
  record->diameter = 0;
  KdbRef<Connector> row;
  if (int32_t st = lookupConnector(record->id, &row); st != 0) return st;
  char name[32] = {};
  int32_t patternA[kPatternRoom] = {}, patternB[kPatternRoom] = {};
  int32_t kind = 0, gs = 0, ga = 0, gb = 0;
  double point[3] = {};
  if (int32_t st = DbConnectorMakeObject(record->id, name, &kind, &gs, point, &ga, &gb, patternA, patternB); st != 0)
    return st;
  int32_t region = 0;
  // The connector read gives the region as a name, so its id has to be found again to reach the
  // property values.
  int32_t result = DbGetPhysPropRegionIdByName(name, &region);
  if (result == 0) {
    const PhysPropValueRecord* value = nullptr;
    // A region without this value is no error; the diameter keeps the 0 set at the start.
    if (mDbGetPhysPropValue(region, kDiameterWord, &value) == 0 && value != nullptr) record->diameter = value->reals[0];
    float* p1 = record->P1;
    float* p2 = record->P2;
    // Without GA and GB the ends stay at (0, 0, 0) and (0, 0, 1), so the two points never start
    // out equal.
    p1[0] = p1[1] = p1[2] = 0;
    p2[0] = p2[1] = 0;
    p2[2] = 1.0f;
    bool ok = true;
    if (ga > 0) {
      result = DbFGetNode(ga, p1);
      ok = result == 0;
    }
    // GB is not read after GA failed, which keeps GA's error in result.
    if (ok && gb > 0) result = DbFGetNode(gb, p2);
  }
  if (gs > 0) {
    result = DbFGetNode(gs, record->P0);
  } else if (ga > 0 && gb > 0 && result == 0) {
    // Without GS, P0 is the midpoint of the two ends: coordinates 2 and 6 give 4. If GA or GB is
    // absent too, P0 keeps what the caller had in it.
    for (int32_t i = 0; i < 3; ++i) record->P0[i] = (record->P1[i] + record->P2[i]) * 0.5f;
  }
  return result;
}

int32_t DbConnectorAddToGroup(int32_t id, int32_t groupId) {
  KdbRef<Connector> row;
  if (int32_t st = lookupConnector(id, &row); st != 0) return st;
  int32_t st = 0;
  try {
    const int32_t type = row.type_id(), state = row.state() & 15;
    // The group operations work on the row whatever the binding's status.
    auto join = [&](auto object) {
      // The lambda is generic, so one body serves each connector class; the class passed in
      // decides which JoinGroup runs.
      object.InitFromId(row, id);
      return object.JoinGroup(groupId);
    };
    // The pairs of type and state must match those used by the read functions above, or a
    // connector could be read but not grouped.
    if (type == kTypeWeld && state == 4) {
      st = join(TarvexCWELD_GRIDID());
    } else if (type == kTypeWeld && state == 3) {
      st = join(TarvexCWELD_ELEMID());
    } else if (type == kTypeWeld && state == 5) {
      st = join(TarvexCWELD_ALIGN());
    } else if (type == kTypeWeld && (state == 1 || state == 2 || state == 6 || state == 7)) {
      st = join(TarvexCWELD_ELPAT());
    } else if (type == kTypeFastener && state == 1) {
      st = join(TarvexCFAST_PROP());
    } else if (type == kTypeFastener && state == 2) {
      st = join(TarvexCFAST_ELEM());
    } else {
      return kDbConnectorVariantUnknown;
    }
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
  if (st == 0) {
    // Sent only after a join that worked, with the connector's id before the group's.
    const int32_t event[4] = {kEventGroupChanged, kEventKindConnector, id, groupId};
    DbEventNotify(event);
  }
  return st;
}

int32_t DbGetMaxConnectorId(int32_t* id) {
  *id = 0;
  Module& m = module();
  // Without a model database the record store's own database is asked, by
  // the names of its schema (the element ids share this id space).
  Database* db = Db::m_current;
  const KdbKey* key = Connectorid::key;
  if (db == nullptr) {
    db = dbStoreDatabase();
    if (db == nullptr || !db->isOpen() || db->getSchema() == nullptr) return KdbResult::NotOpen;
    const uint64_t open = db->rowsMark().open;
    // The open mark is compared as well as the pointer, because the same database object can be
    // closed and opened again with another schema, which would leave storeKey stale.
    if (m.storeDb != db || m.storeOpen != open) {
      const KdbEntity* entity = db->getSchema()->findEntity("Connector");
      m.storeKey = entity != nullptr ? entity->findKey("id") : nullptr;
      m.storeDb = db;
      m.storeOpen = open;
    }
    key = m.storeKey;
  }
  // A store schema without a Connector entity or its id key has no connectors to count, so the
  // largest id is 0.
  if (key == nullptr) return 0;
  // An armed fault must meet the lookup it is meant for.
  const bool keep = db->isOpen() && !KdbFaultInjector::armed();
  // The cached id is used only for the same database and key with unchanged rows; a change to the
  // row mark forces a new lookup.
  if (keep && m.largestDb == db && m.largestKey == key && m.largestRows == db->rowsMark()) {
    *id = m.largest;
    return 0;
  }
  // Dropped before the lookup, so a failure or an exception leaves no old value behind.
  m.largestDb = nullptr;
  try {
    KeyStructure k(*key);
    KdbResult r = db->lookupMax(&k, 0, nullptr);
    // Stays 0 when the table has no row. That is a valid result and is cached like any other.
    int64_t v = 0;
    if (r == KdbResult::Success) {
      if (KdbResult g = k.getInt(0, &v); g != KdbResult::Success) return g.value();
    } else if (r != KdbResult::NoRow) {
      return r.value();
    }
    *id = static_cast<int32_t>(v);
    if (keep) {
      m.largestDb = db;
      m.largestKey = key;
      m.largestRows = db->rowsMark();
      m.largest = *id;
    }
    return 0;
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
}

// A start other than 0 opens the scan and leaves id alone; start 0 fetches the next connector. The
// type filter matters only on a fetch.
int32_t DbGetConnectorId(int32_t* id, int32_t start, int32_t typeId) {
  Module& m = module();
  if (start != 0) {
    // Without a model database there is nothing to scan.
    if (!Db::m_current) {
      m.scanStarted = 0;
      return KdbResult::NotOpen;
    }
    try {
      // A scan still running is released before its iterator is used again.
      if (m.scanStarted) m.scanIter.empty();
      DbLastSqlCode = Db::m_current->getAll(*Connector::entity, &m.scanIter).SQLCode();
    } catch (const KdbException&) {
      DbLastSqlCode = 0;
    }
    m.scanStarted = 1;
    return 0;
  }
  if (!m.scanStarted) return kDbConnectorScanNotStarted;
  KdbResult r = KdbResult::Success;
  try {
    for (;;) {
      InstanceHandle row;
      if ((r = m.scanIter.next(&row)) != KdbResult::Success) break;
      m.scanRow = row;
      // Type 0 accepts each row; with 20, rows of type 10 are passed over within the same call.
      if (typeId == 0 || m.scanRow.type_id() == typeId) {
        *id = m.scanRow.id();
        break;
      }
    }
  } catch (const KdbException&) {
    r = KdbResult::Success;
  }
  DbLastSqlCode = r.SQLCode();
  // 100 marks the end. The scan is closed here, so a further fetch gives
  // kDbConnectorScanNotStarted until a new start.
  if (DbLastSqlCode == 100) {
    m.scanIter.empty();
    m.scanStarted = 0;
    return kDbConnectorScanEnd;
  }
  static const DbBlockTexts texts{.source = kScanSource,
                                  .line = 60,
                                  .abortText = "DbAbort during fetch - Connector table",
                                  .alertText = "DbAlert during select - Connector table"};
  return DbMapSqlCode(DbLastSqlCode, texts);
}

int32_t DbGetNextConnectorId(int32_t* id) { return DbGetConnectorId(id, 0, 0); }

int32_t DbStartConnectorScan() {
  // Only satisfies the parameter list, since starting a scan writes no id.
  int32_t unused = 0;
  return DbGetConnectorId(&unused, 1, 0);
}

// With checkMpcIds set, the element id source decides. Otherwise the new id lies above both the
// largest MPC and the largest connector id: 12 and 40 give 41.
int32_t DbGetNextMpcId(int32_t* id) {
  if (dbElementSwitches().checkMpcIds != 0) return mDbGetNextElementId(id);
  const int32_t mpc = mDbGetMaxMpcId();
  if (mpc == 0) {
    *id = 1;
    return 0;
  }
  int32_t connector = 0;
  DbGetMaxConnectorId(&connector);
  *id = 1 + std::max(mpc, connector);
  return 0;
}

int32_t DbGetNextSharedId(int32_t* id) {
  int32_t largest = 0;
  DbGetMaxElementOrMpcId(&largest);
  *id = largest + 1;
  return 0;
}

int32_t DbCountConnector(int32_t* count) {
  *count = 0;
  // No open model database counts as no connectors, not as an error.
  if (!Db::m_current) return 0;
  try {
    Db::m_current->getCount(*Connector::entity, count);
  } catch (const KdbException&) {
  }
  return 0;
}

// Returns 1 if the connector exists, 0 if not, and otherwise an error status, so callers should
// test for 1 and not just for a value other than 0.
int32_t DbConnectorExists(int32_t id) {
  static const DbBlockTexts texts{.source = kExistsSource,
                                  .line = 40,
                                  .abortText = "DbAbort during select - Connector table",
                                  .alertText = "DbAlert during select - Connector table",
                                  .notFound = kDbNoSuchConnector};
  bool found = false;
  int32_t st = DbRunBlock(texts, [&](DbChain& c) {
    KdbRef<Connector> row;
    if (c.then([&] { return Connector::lookup(row, id, Db::m_current); }) == KdbResult::Success) found = true;
  });
  if (found) return 1;
  // Only the not-found status becomes 0; other failures go to the caller unchanged.
  return st == kDbNoSuchConnector ? 0 : st;
}
