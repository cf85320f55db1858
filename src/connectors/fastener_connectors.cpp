#include "connectors/fastener_connectors.h"

#include "connectors/connector_entities.h"

namespace {

constexpr int32_t kPropState = 1;
constexpr int32_t kElemState = 2;
constexpr int32_t kFastenerSide = 32;

void putIfPositive(int32_t* out, int32_t v) {
  if (v > 0) *out = v;
}

}  // namespace

TarvexCFAST::~TarvexCFAST() = default;
TarvexCFAST_ELEM::~TarvexCFAST_ELEM() = default;
TarvexCFAST_PROP::~TarvexCFAST_PROP() = default;

int32_t TarvexCFAST::JoinGroup(int32_t groupId) {
  DbSimEntitiesSet groups(connector, kConnectorGroupSlot, 0);
  return AddToGroup(groupId, groups);
}

int32_t TarvexCFAST::LeaveGroup(int32_t groupId) {
  DbSimEntitiesSet groups(connector, kConnectorGroupSlot, 0);
  return RemoveFromGroup(groupId, groups);
}

int32_t TarvexCFAST::ListGroups(int32_t capacity, int32_t* count, int32_t* ids) {
  return GetGroupIds(kConnectorGroupSlot, capacity, count, ids);
}

int32_t TarvexCFAST::InsertConnector(int32_t typeId, int32_t state) { return DbConnectorInsert(*this, typeId, state); }

int32_t TarvexCFAST::Load() {
  double location[3] = {x, y, z};
  const int32_t st = LoadPatchFields(&GS, location, sideA, sideB, kFastenerSide, &countA, &countB);
  x = location[0];
  y = location[1];
  z = location[2];
  return st;
}

int32_t TarvexCFAST::GetData(int32_t* regionId, int32_t* gs, double* location, int32_t* ga, int32_t* gb,
                             int32_t* listA, int32_t* listB) {
  if (int32_t st = Load(); st != 0) return st;
  *regionId = pid;
  *gs = GS;
  putIfPositive(&listA[0], sideA[0]);
  putIfPositive(&listB[0], sideB[0]);
  putIfPositive(ga, sideA[1]);
  putIfPositive(gb, sideB[1]);
  DbConnectorCopyPositions(sideA, countA, 2, 30, listA + 1);
  DbConnectorCopyPositions(sideB, countB, 2, 30, listB + 1);
  location[0] = x;
  location[1] = y;
  location[2] = z;
  return 0;
}

int32_t TarvexCFAST_ELEM::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCFAST_ELEM();
  return BindRow(row, connectorId, kConnectorTypeFastener, 1u << kElemState);
}

int32_t TarvexCFAST_PROP::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCFAST_PROP();
  return BindRow(row, connectorId, kConnectorTypeFastener, 1u << kPropState);
}
