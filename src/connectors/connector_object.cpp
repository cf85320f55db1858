/*
 * Ties a connector object to its database row and to the entities listed in its slots. BindRow
 * attaches the object to an existing row; the Add methods fill slots 0 to 2 by position, and
 * GetSlotIds turns them back into ids. Group membership is held twice, in the connector set of the
 * Group and in the connector's group slot, so the group methods and Erase must keep both in step.
 * Database results pass through KdbResult and are mapped to status codes by DbConnectorResult.
 */
#include "connectors/connector_object.h"

#include <iostream>

#include "connectors/connector_entities.h"
#include "db/util/access_frame.h"

namespace {

DbSchemaGuard g_schema;

// The id a slot position stands for; false for an entity that is not a
// node, element or property region.
bool entityId(const KdbRef<SimEntity>& e, int32_t* id) {
  // An unfilled position counts as valid and yields id 0. For the rest, the conversion to each
  // typed reference gives null when the entity is of another kind, so the first non-null one
  // decides.
  if (e.isNull()) {
    *id = 0;
  } else if (KdbRef<SimNode> node = e; !node.isNull()) {
    *id = node.id();
  } else if (KdbRef<SimElement> element = e; !element.isNull()) {
    *id = element.id();
  } else if (KdbRef<SimPid> region = e; !region.isNull()) {
    *id = region.propReg().id();
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Success gives 0 and a duplicate key gives its own code without a message; other results are
// printed and returned as their raw value.
int32_t DbConnectorResult(KdbResult r) {
  if (r == KdbResult::Success) return 0;
  if (r == KdbResult::DuplicateKey) return kConnectorDuplicate;
  std::cout << "Connector Error: " << r.whatIsError() << std::endl;
  return r.value();
}

// The space follows a number only: with spaced set, id 7 writes "7 " while id 0 writes the bare
// word.
void DbConnectorPutId(std::ostream& out, int32_t id, const char* word, bool spaced) {
  if (id == 0) out << word;
  else out << id << (spaced ? " " : "");
}

// Positions past the end of side are filled with 0: count 5, start 4 and n 4 give side[4], 0, 0,
// 0.
void DbConnectorCopyPositions(const int32_t* side, int32_t count, int32_t start, int32_t n, int32_t* out) {
  for (int32_t j = 0; j < n; ++j) out[j] = start + j < count ? side[start + j] : 0;
}

// variants is a bit mask of the accepted variant codes, so 5 accepts codes 0 and 2. A row of
// another type or variant fails with attributeNotInEntity, although connector already refers to
// it. VariantCode is asked only once the row is found and its type fits.
int32_t DbConnector::BindRow(const KdbRef<Connector>& row, int32_t connectorId, int32_t typeId, uint32_t variants) {
  connector = row;
  id = connectorId;
  pid = 0;
  try {
    status = Connector::lookup(connector, id, Db::m_current);
    if (status == KdbResult::Success &&
        (connector.type_id() != typeId || ((variants >> VariantCode()) & 1u) == 0))
      status = KdbResult::attributeNotInEntity;
  } catch (const KdbException& e) {
    status = e.result() != KdbResult::Success ? e.result() : KdbResult(KdbResult::EngineError);
  }
  return status;
}

int32_t DbConnector::GetSlotIds(int32_t slot, int32_t* ids, int32_t room, int32_t* count) {
  return DbConnectorGuard([&] {
    KdbRefVarArray<SimEntity> array;
    KdbResult r;
    DbSimEntitiesGetArray(&r, &array, connector, slot);
    // count follows the ids actually stored, including zeros for unfilled positions, so after an
    // error it tells how many entries of ids are valid.
    if (count != nullptr) *count = 0;
    const int32_t size = r == KdbResult::Success ? array.getCount() : 0;
    for (int32_t i = 0; i < size && r == KdbResult::Success; ++i) {
      KdbRef<SimEntity> e;
      if (i >= room) {
        // A slot longer than room is an error, not a silent cut: with room 2 and three positions,
        // two ids are written and the call then fails.
        r = KdbResult::invalidAttributeValue;
      } else if ((r = DbAggregateGetSimEntity(array, &e, i)) == KdbResult::Success) {
        if (!entityId(e, &ids[i])) r = KdbResult::invalidAttributeValue;
        else if (count != nullptr) ++*count;
      }
    }
    return DbConnectorResult(r);
  });
}

// The group itself must exist, whereas its SimGroup is inserted on first use. The connector joins
// the group's set before the SimGroup goes into the slot.
int32_t DbConnector::AddToGroup(int32_t groupId, DbSimEntities& groupSlot) {
  return DbConnectorGuard([&] {
    KdbRef<Group> group;
    KdbResult r = Group::lookup(group, groupId, Db::m_current);
    if (r == KdbResult::Success) {
      KdbSet<Connector> members = group.connectors();
      r = members.insert(connector);
    }
    KdbRef<SimGroup> simGroup;
    if (r == KdbResult::Success && (r = SimGroup::lookup(simGroup, group, Db::m_current)) == KdbResult::NoRow)
      r = SimGroup::insert(simGroup, group, Db::m_current);
    if (r == KdbResult::Success) groupSlot.add(&r, KdbRef<SimEntity>(simGroup));
    return DbConnectorResult(r);
  });
}

// Undoes AddToGroup in reverse order, slot first. A missing SimGroup is an error here and is not
// created.
int32_t DbConnector::RemoveFromGroup(int32_t groupId, DbSimEntities& groupSlot) {
  return DbConnectorGuard([&] {
    KdbRef<Group> group;
    KdbRef<SimGroup> simGroup;
    KdbResult r = Group::lookup(group, groupId, Db::m_current);
    if (r == KdbResult::Success) r = SimGroup::lookup(simGroup, group, Db::m_current);
    if (r == KdbResult::Success) groupSlot.remove(&r, KdbRef<SimEntity>(simGroup));
    if (r == KdbResult::Success) {
      KdbSet<Connector> members = group.connectors();
      r = members.remove(connector);
    }
    return DbConnectorResult(r);
  });
}

int32_t DbConnector::AddToGroupSlot(int32_t groupId) {
  DbSimEntitiesSet groups(connector, kConnectorGroupSlot, 0);
  return AddToGroup(groupId, groups);
}

int32_t DbConnector::RemoveFromGroupSlot(int32_t groupId) {
  DbSimEntitiesSet groups(connector, kConnectorGroupSlot, 0);
  return RemoveFromGroup(groupId, groups);
}

int32_t DbConnector::GetGroupIds(int32_t slot, int32_t capacity, int32_t* count, int32_t* ids) {
  *count = 0;
  return DbConnectorGuard([&] {
    KdbSet<SimEntity> groups;
    KdbResult r;
    DbSimEntitiesGetSet(&r, &groups, connector, slot);
    status = r;
    int32_t size = 0;
    if (r == KdbResult::Success) r = groups.getCount(&size);
    // Returns before any id is written, with count still 0, so ids never receives more than
    // capacity entries.
    if (r == KdbResult::Success && size > capacity) return kConnectorGroupsOverCapacity;
    BaseIter it;
    if (r == KdbResult::Success) r = groups.initIterator(&it);
    int32_t n = 0;
    for (InstanceHandle row; r == KdbResult::Success && (r = it.next(&row)) == KdbResult::Success;) {
      KdbRef<SimGroup> simGroup = row;
      if (!simGroup.isNull() && n < size) ids[n++] = simGroup.group().id();
    }
    // EndOfIteration is the normal end of the loop. count is set only here, so a broken iteration
    // reports 0.
    if (r == KdbResult::EndOfIteration) {
      r = KdbResult::Success;
      *count = size;
    }
    status = r;
    return DbConnectorResult(r);
  });
}

// The order matters: the groups are found through the slot, so the connector leaves their sets
// before the slots are cleared, and the row itself goes last.
int32_t DbConnector::Erase(int32_t groupSlot) {
  return DbConnectorGuard([&] {
    KdbSet<SimEntity> groups;
    KdbResult r;
    DbSimEntitiesGetSet(&r, &groups, connector, groupSlot);
    BaseIter it;
    if (r == KdbResult::Success) r = groups.initIterator(&it);
    for (InstanceHandle row; r == KdbResult::Success && (r = it.next(&row)) == KdbResult::Success;) {
      KdbRef<SimGroup> simGroup = row;
      if (simGroup.isNull()) continue;
      KdbSet<Connector> members = simGroup.group().connectors();
      r = members.remove(connector);
    }
    // Without this reset the normal end of the loop would look like a failure and skip both
    // removals below.
    if (r == KdbResult::EndOfIteration) r = KdbResult::Success;
    if (r == KdbResult::Success) r = DbSimEntitiesClearAll(connector);
    if (r == KdbResult::Success) r = connector.remove();
    status = r;
    return DbConnectorResult(r);
  });
}

// The slot list must have its four places before the arrays and the group set are created in it,
// and the arrays must exist before they are resized.
int32_t DbConnector::CreateEntityLists(int32_t size0, int32_t size1, int32_t size2) {
  return DbConnectorGuard([&] {
    KdbRefVarArray<SimEntities> slots = connector.itsEntities();
    KdbResult r = slots.setSize(4, 0);
    if (r == KdbResult::Success) DbSimEntitiesArr(connector, 0, 3).create(&r);
    if (r == KdbResult::Success) DbSimEntitiesSet(connector, kConnectorGroupSlot, 1).create(&r);
    const int32_t sizes[3] = {size0, size1, size2};
    for (int32_t s = 0; s < 3 && r == KdbResult::Success; ++s) r = DbSimEntitiesArrResize(connector, s, sizes[s]);
    return DbConnectorResult(r);
  });
}

int32_t DbConnector::ClearSideSlots() {
  // A failed earlier step, such as BindRow, is returned here before anything is cleared.
  if (status != 0) return DbConnectorResult(status);
  return DbConnectorGuard([&] {
    // The group slot is handled apart from these three, so a Rewrite does not touch group
    // membership.
    const int32_t slots[3] = {0, 1, 2};
    return DbConnectorResult(DbSimEntitiesClearSlots(connector, 3, slots));
  });
}

// WriteEntities runs only after the old entries are gone; if clearing fails, nothing is written.
int32_t DbConnector::Rewrite() {
  int32_t st = ClearSideSlots();
  return st != 0 ? st : WriteEntities();
}

int32_t DbConnector::AddNode(int32_t slot, int32_t position, int32_t nodeId) {
  // An id of 0 or less is skipped without error. The position stays as it was, and after clearing
  // an unfilled one reads back as 0.
  if (nodeId <= 0) return 0;
  DbSimEntitiesArr at(connector, slot, position);
  return DbSimNodeFindOrInsert(nodeId, at);
}

int32_t DbConnector::AddElement(int32_t slot, int32_t position, int32_t elementId) {
  if (elementId <= 0) return 0;
  DbSimEntitiesArr at(connector, slot, position);
  return DbSimElementFindOrInsert(elementId, at);
}

int32_t DbConnector::AddPid(int32_t slot, int32_t position, int32_t regionId) {
  if (regionId <= 0) return 0;
  DbSimEntitiesArr at(connector, slot, position);
  return DbSimPidFindOrInsert(regionId, at);
}

int32_t DbConnector::AddPoint(int32_t slot, int32_t position, const double xyz[3]) {
  DbSimEntitiesArr at(connector, slot, position);
  return DbSimXYZCreate(xyz, at);
}

int32_t DbConnector::AddNodes(int32_t slot, const int32_t* ids, int32_t first, int32_t room) {
  int32_t st = 0;
  // i is both the index into ids and the slot position: first 2 and room 4 put ids[2] and ids[3]
  // at positions 2 and 3. The first failure stops the loop.
  for (int32_t i = first; i < room && st == 0; ++i) st = AddNode(slot, i, ids[i]);
  return st;
}

// Position 0 of slot 0 holds the property region, and position 1 either a node or a point. Only
// the matching one of gs and xyz is written, so the caller must preset both to tell which was
// found.
int32_t DbConnectorReadPointSlot(const KdbRef<Connector>& connector, int32_t* pid, int32_t* gs, double xyz[3]) {
  return DbConnectorGuard([&] {
    KdbRefVarArray<SimEntity> array;
    KdbResult r;
    DbSimEntitiesGetArray(&r, &array, connector, 0);
    if (r != KdbResult::Success) return DbConnectorResult(r);
    KdbRef<SimEntity> e;
    // A failed read or an entity of another kind gives a null region and therefore pid 0, not an
    // error.
    KdbRef<SimPid> region = DbAggregateGetSimEntity(array, &e, 0) == KdbResult::Success ? e : KdbRef<SimEntity>();
    *pid = region.isNull() ? 0 : region.propReg().id();
    if (array.getCount() > 1 && DbAggregateGetSimEntity(array, &e, 1) == KdbResult::Success) {
      if (KdbRef<SimNode> node = e; !node.isNull()) {
        *gs = node.id();
      } else if (KdbRef<SimXYZ> point = e; !point.isNull()) {
        xyz[0] = point.x();
        xyz[1] = point.y();
        xyz[2] = point.z();
      }
    }
    return 0;
  });
}
