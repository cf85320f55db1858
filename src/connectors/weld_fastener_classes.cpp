/*
 * Reads weld and fastener connectors straight from the columns of their database row, and adds
 * connectors to groups. An object gets its row from the constructor or from initFromId, and the
 * outcome is kept in built_. GetData and JoinGroup go through load first, so a failed construction
 * comes back as their result before the row is used. The GetData variants differ in how many
 * pattern entries they return and in which outputs are left alone when an id is not positive. The
 * last function stands apart and finds a property region by its name.
 */
#include "connectors/weld_fastener_classes.h"

namespace {

DbSchemaGuard g_schema;

constexpr int32_t kNoSuchConnector = 13000243;

// An exception can carry a result of 0, which would read as success to the caller; it is replaced
// by EngineError.
int32_t engineFailure(const KdbException& e) {
  return e.result().value() != 0 ? e.result().value() : KdbResult::EngineError;
}

void putIfPositive(int32_t* out, int32_t v) {
  if (v > 0) *out = v;
}

}  // namespace

// A constructor cannot return a status, so the handle check is stored and reported by the next
// call that goes through load.
TarvexConnectorBase::TarvexConnectorBase(const KdbRef<Connector>& row) : DbConnector(row) {
  built_ = row_.checkValidHandle();
}

// A missing row is turned into the connector code 13000243; other results pass unchanged. The
// value is also kept in built_, so later calls fail the same way until a new lookup succeeds.
int32_t TarvexConnectorBase::initFromId(int32_t id) {
  try {
    KdbResult r = Connector::lookup(row_, id, Db::m_current);
    built_ = r == KdbResult::NoRow ? kNoSuchConnector : r.value();
  } catch (const KdbException& e) {
    built_ = engineFailure(e);
  }
  return built_;
}

// The handle is tested again on each call, since the row may have become invalid after the object
// was built.
int32_t TarvexConnectorBase::load() { return built_ != 0 ? built_ : row_.checkValidHandle().value(); }

// Exactly n values are written. With a list of 3 entries, first = 1 and n = 8, out receives
// entries 1 and 2 followed by six zeros.
void TarvexConnectorBase::pattern(bool sideB, int32_t first, int32_t n, int32_t* out) const {
  KdbVarArray<int32_t> list = sideB ? row_.patternB() : row_.patternA();
  const int32_t size = list.getCount();
  for (int32_t i = 0; i < n; ++i) out[i] = first + i < size ? list.get(first + i) : 0;
}

// The group's connector list; the connector's own group slot comes with the
// connector subsystem. The group's lookup result when it has no row.
int32_t TarvexConnectorBase::JoinGroup(int32_t groupId) {
  if (int32_t st = load(); st != 0) return st;
  try {
    KdbRef<Group> group;
    KdbResult r = Group::lookup(group, groupId, Db::m_current);
    if (r != KdbResult::Success) return r.value();
    KdbSet<Connector> members = group.connectors();
    r = members.insert(row_);
    // A connector that is already in the group counts as joined, so the call can be repeated.
    return r == KdbResult::DuplicateKey ? 0 : r.value();
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
}

// The row argument is not used, here and in the InitFromId functions below; the row is found from
// the id alone.
int32_t TarvexCWELD_GRIDID::InitFromId(TarvexCWELD_GRIDID* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}
int32_t TarvexCWELD_ELEMID::InitFromId(TarvexCWELD_ELEMID* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}
int32_t TarvexCWELD_ALIGN::InitFromId(TarvexCWELD_ALIGN* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}
int32_t TarvexCWELD_ELPAT::InitFromId(TarvexCWELD_ELPAT* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}
int32_t TarvexCFAST_PROP::InitFromId(TarvexCFAST_PROP* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}
int32_t TarvexCFAST_ELEM::InitFromId(TarvexCFAST_ELEM* object, const KdbRef<Connector>&, int32_t id) {
  return object->initFromId(id);
}

// Output arguments are written only after load succeeds. Each pattern array needs room for 8 ids,
// and short lists are filled up with zeros.
int32_t TarvexCWELD_GRIDID::GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patternA,
                                    int32_t* patternB) {
  if (int32_t st = load(); st != 0) return st;
  *regionId = row_.propRegion();
  *gs = row_.gs();
  *ga = row_.ga();
  *gb = row_.gb();
  pattern(false, 0, 8, patternA);
  pattern(true, 0, 8, patternB);
  return 0;
}

int32_t TarvexCWELD_ELEMID::GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patternA,
                                    int32_t* patternB) {
  if (int32_t st = load(); st != 0) return st;
  *regionId = row_.propRegion();
  *gs = row_.gs();
  *ga = row_.ga();
  *gb = row_.gb();
  // Nine entries are needed because the side's element id leads the list, ahead of the 8 grids.
  pattern(false, 0, 9, patternA);
  pattern(true, 0, 9, patternB);
  return 0;
}

int32_t TarvexCWELD_ALIGN::GetData(int32_t* regionId, int32_t* ga, int32_t* gb) {
  if (int32_t st = load(); st != 0) return st;
  *regionId = row_.propRegion();
  putIfPositive(ga, row_.ga());
  putIfPositive(gb, row_.gb());
  return 0;
}

int32_t TarvexCWELD_ELPAT::GetData(int32_t* regionId, int32_t* gs, double* point, int32_t* ga, int32_t* gb,
                                   int32_t* patternA, int32_t* patternB) {
  if (int32_t st = load(); st != 0) return st;
  *regionId = row_.propRegion();
  *gs = row_.gs();
  putIfPositive(ga, row_.ga());
  putIfPositive(gb, row_.gb());
  // The leading ids take a detour through a local array because pattern writes 0 for a missing
  // entry, which would wipe the value the caller preset. The 32 entries after them are always
  // overwritten, with zeros past the end of the list.
  int32_t first[2] = {0, 0};
  pattern(false, 0, 1, &first[0]);
  pattern(true, 0, 1, &first[1]);
  putIfPositive(&patternA[0], first[0]);
  putIfPositive(&patternB[0], first[1]);
  pattern(false, 1, 32, patternA + 1);
  pattern(true, 1, 32, patternB + 1);
  KdbFixedArray<double, 3> p = row_.point();
  for (int32_t i = 0; i < 3; ++i) point[i] = p.get(i);
  return 0;
}

// Serves both fastener classes, which add no reading of their own. It follows the patch weld
// above, but with 30 entries after the leading one, so each list needs room for 31.
int32_t TarvexCFAST::GetData(int32_t* regionId, int32_t* gs, double* point, int32_t* ga, int32_t* gb, int32_t* listA,
                             int32_t* listB) {
  if (int32_t st = load(); st != 0) return st;
  *regionId = row_.propRegion();
  *gs = row_.gs();
  int32_t first[2] = {0, 0};
  pattern(false, 0, 1, &first[0]);
  pattern(true, 0, 1, &first[1]);
  putIfPositive(&listA[0], first[0]);
  putIfPositive(&listB[0], first[1]);
  putIfPositive(ga, row_.ga());
  putIfPositive(gb, row_.gb());
  pattern(false, 1, 30, listA + 1);
  pattern(true, 1, 30, listB + 1);
  KdbFixedArray<double, 3> p = row_.point();
  for (int32_t i = 0; i < 3; ++i) point[i] = p.get(i);
  return 0;
}

// The id is written only on success. A failed lookup returns the database result itself, without
// the translation that initFromId makes.
int32_t DbGetPhysPropRegionIdByName(const char* name, int32_t* id) {
  try {
    KeyStructure k(*PhysPropRegionname::key);
    PhysPropRegionname(k).set_name(name);
    KdbRef<PhysPropRegion> region;
    KdbResult r = Db::m_current->lookup(k, &region);
    if (r == KdbResult::Success) *id = region.id();
    return r.value();
  } catch (const KdbException& e) {
    return engineFailure(e);
  }
}
