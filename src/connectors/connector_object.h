#pragma once
// The connector object model: a database entity object, and the connector
// base over one Connector row and its four entity slots (0 property region
// and location, 1 side A, 2 side B, 3 groups). An object lives for one
// request; the rows are the lasting state.
#include <cstdint>
#include <iosfwd>

#include "db/fem/sim/sim_entities.h"
#include "platform/schema/tables.h"

inline constexpr int32_t kConnectorDuplicate = 13000004;
inline constexpr int32_t kConnectorGroupsOverCapacity = 13000242;
inline constexpr int32_t kConnectorKindUnknown = 13000246;
inline constexpr int32_t kConnectorTypeWeld = 10;
inline constexpr int32_t kConnectorTypeFastener = 20;
inline constexpr int32_t kConnectorGroupSlot = 3;

// The result of a connector operation for an engine result: 0 for success,
// 13000004 silently for a duplicate, otherwise "Connector Error: " and the
// engine's text on standard output and the engine code itself.
int32_t DbConnectorResult(KdbResult r);

// Runs body, an engine sequence that gives its mapped result; an engine
// exception is mapped like the result it carries.
template <class Body>
int32_t DbConnectorGuard(Body body) {
  try {
    return body();
  } catch (const KdbException& e) {
    return DbConnectorResult(e.result() != KdbResult::Success ? e.result() : KdbResult(KdbResult::EngineError));
  }
}

class DbBaseEntity {
 public:
  virtual ~DbBaseEntity() = default;
  virtual int32_t Create() = 0;
  virtual int32_t Delete() = 0;
  virtual int32_t Rewrite() = 0;
  virtual int32_t Print(std::ostream& out) = 0;
};

class DbConnector : public DbBaseEntity {
 public:
  // On a row the caller looked up; id and pid are left to the caller.
  explicit DbConnector(const KdbRef<Connector>& row = KdbRef<Connector>()) : connector(row) {}
  ~DbConnector() override { connector.clear(); }

  // Leaves every group, empties the entity slots and removes the row.
  int32_t Delete() override { return Erase(kConnectorGroupSlot); }
  // Empties the side slots and writes the fields again.
  int32_t Rewrite() override;
  // The fields into the entity slots of the row.
  virtual int32_t WriteEntities() = 0;
  virtual int32_t JoinGroup(int32_t groupId) { return AddToGroupSlot(groupId); }
  virtual int32_t LeaveGroup(int32_t groupId) { return RemoveFromGroupSlot(groupId); }
  virtual int32_t ListGroups(int32_t capacity, int32_t* count, int32_t* ids)
  {
    return GetGroupIds(kConnectorGroupSlot, capacity, count, ids);
  }

  // ids of the entities at the positions of an array slot, at most room of
  // them; count (may be null) the positions read. A slot longer than room,
  // or an entity other than a node, element or property region, stops with
  // invalidAttributeValue.
  int32_t GetSlotIds(int32_t slot, int32_t* ids, int32_t room, int32_t* count);
  int32_t AddToGroup(int32_t groupId, DbSimEntities& groupSlot);
  int32_t RemoveFromGroup(int32_t groupId, DbSimEntities& groupSlot);
  // The same through the group slot 3, as every connector class joins and leaves.
  int32_t AddToGroupSlot(int32_t groupId);
  int32_t RemoveFromGroupSlot(int32_t groupId);
  // 13000242 and no ids when the connector is in more groups than capacity.
  int32_t GetGroupIds(int32_t slot, int32_t capacity, int32_t* count, int32_t* ids);
  int32_t Erase(int32_t groupSlot);
  // The weld card's first words, or its error line when status is not 0.
  int32_t PrintHeader(std::ostream& out);
  // The four entity slots of an inserted row: arrays 0 to 2 of the given
  // initial sizes and the group set 3.
  int32_t CreateEntityLists(int32_t size0, int32_t size1, int32_t size2);

  KdbRef<Connector> connector;
  int32_t status = 0;  // engine result of binding, ListGroups and Delete
  int32_t id = 0;
  int32_t pid = 0;  // 0 while the fields are not loaded

 protected:
  // Looks id's row up into status; a row of another type or of a variant
  // not in the variants mask (bit per variant code) gives attributeNotInEntity.
  int32_t BindRow(const KdbRef<Connector>& row, int32_t connectorId, int32_t typeId, uint32_t variants);
  int32_t VariantCode() const { return connector.state() & 15; }
  // Find-or-insert of the entity at a position of an array slot; 0 when
  // id is not above 0.
  int32_t AddNode(int32_t slot, int32_t position, int32_t nodeId);
  int32_t AddElement(int32_t slot, int32_t position, int32_t elementId);
  int32_t AddPid(int32_t slot, int32_t position, int32_t regionId);
  int32_t AddPoint(int32_t slot, int32_t position, const double xyz[3]);
  // Nodes at positions first to room - 1 of an array slot.
  int32_t AddNodes(int32_t slot, const int32_t* ids, int32_t first, int32_t room);
  // Empties slots 0 to 2, for a rewrite; a status that is not 0 is mapped
  // and returned first.
  int32_t ClearSideSlots();
  // The patch-connector read: pid, GS or the location from slot 0, then the
  // two sides.
  template <class Patch>
  int32_t LoadPatchFields(Patch& p, int32_t room);
  // The patch-connector write: pid, then GS or the location in slot 0, the
  // sides' first entities (elements when firstIsElement () says so, else
  // property regions), then the grids at positions 1 to room - 1.
  template <class Patch, class IsElement>
  int32_t WritePatchEntities(const Patch& p, IsElement firstIsElement, int32_t room);
};

// Card text: an id, or the word that stands for its absence; with spaced a
// blank follows the id.
void DbConnectorPutId(std::ostream& out, int32_t id, const char* word, bool spaced = false);

// out[j] = side[start + j] for j below n, 0 for positions at or beyond count.
void DbConnectorCopyPositions(const int32_t* side, int32_t count, int32_t start, int32_t n, int32_t* out);

// Reads slot 0 of a patch connector: pid, and GS or the location.
int32_t DbConnectorReadPointSlot(const KdbRef<Connector>& connector, int32_t* pid, int32_t* gs, double xyz[3]);

template <class Patch>
int32_t DbConnector::LoadPatchFields(Patch& p, int32_t room) {
  if (status != 0) return DbConnectorResult(status);
  double xyz[3] = {p.x, p.y, p.z};
  int32_t st = DbConnectorReadPointSlot(connector, &pid, &p.GS, xyz);
  p.x = xyz[0];
  p.y = xyz[1];
  p.z = xyz[2];
  if (st == 0) st = GetSlotIds(1, p.sideA, room, &p.countA);
  return st != 0 ? st : GetSlotIds(2, p.sideB, room, &p.countB);
}

template <class Patch, class IsElement>
int32_t DbConnector::WritePatchEntities(const Patch& p, IsElement firstIsElement, int32_t room) {
  int32_t st = AddPid(0, 0, pid);
  if (st == 0 && p.GS > 0) st = AddNode(0, 1, p.GS);
  if (st == 0 && p.GS == 0) {
    const double location[3] = {p.x, p.y, p.z};
    st = AddPoint(0, 1, location);
  }
  const bool elements = st == 0 && firstIsElement();
  for (int32_t side = 1; side <= 2 && st == 0; ++side) {
    const int32_t first = side == 1 ? p.sideA[0] : p.sideB[0];
    st = elements ? AddElement(side, 0, first) : AddPid(side, 0, first);
  }
  if (st == 0) st = AddNodes(1, p.sideA, 1, room);
  if (st == 0) st = AddNodes(2, p.sideB, 1, room);
  return st;
}

// The patch connectors' data after loading: the sides' first entities and
// GA, GB only when above 0, then further grids after GA and GB.
template <class Patch>
void DbConnectorHandOutPatch(const Patch& p, int32_t further, int32_t* regionId, int32_t* gs, double* location,
                             int32_t* ga, int32_t* gb, int32_t* listA, int32_t* listB) {
  auto putIfPositive = [](int32_t* out, int32_t v) {
    if (v > 0) *out = v;
  };
  *regionId = p.pid;
  *gs = p.GS;
  putIfPositive(&listA[0], p.sideA[0]);
  putIfPositive(&listB[0], p.sideB[0]);
  putIfPositive(ga, p.sideA[1]);
  putIfPositive(gb, p.sideB[1]);
  DbConnectorCopyPositions(p.sideA, p.countA, 2, further, listA + 1);
  DbConnectorCopyPositions(p.sideB, p.countB, 2, further, listB + 1);
  location[0] = p.x;
  location[1] = p.y;
  location[2] = p.z;
}
