/*
 * Creates, binds, loads and prints fasteners, each held in one connector row, in an element and a
 * property variant over a shared base. Creation passes between them: the variant inserts its row,
 * the shared Create sets up the entity slots, and the virtual WriteEntities goes back to the
 * variant to fill them. For reading, InitFromId only binds the row; the fields come with a later
 * Print or GetData.
 */
#include "connectors/fastener_connectors.h"

#include <ostream>

#include "connectors/connector_entities.h"

namespace {

constexpr int32_t kPropState = 1;
constexpr int32_t kElemState = 2;
constexpr int32_t kFastenerSide = 32;

}  // namespace

TarvexCFAST::~TarvexCFAST() = default;
TarvexCFAST_ELEM::~TarvexCFAST_ELEM() = default;
TarvexCFAST_PROP::~TarvexCFAST_PROP() = default;

int32_t TarvexCFAST::Create() {
  int32_t st = CreateEntityLists(GS != 0 ? 2 : 1, 2, 2);
  return st != 0 ? st : WriteEntities();
}

// The card has no error form: once the fields are loaded the status is not
// looked at.
int32_t TarvexCFAST::Print(std::ostream& out) {
  // Fields already set, with a pid other than 0, are printed as they stand, without reading the
  // row.
  if (pid == 0)
    if (int32_t st = Load(); st != 0) return st;
  out << "CFAST " << id << " " << pid << " ";
  if (int32_t st = PrintKind(out); st != 0) return st;
  DbConnectorPutId(out, sideA[0], " noIDA ", true);
  DbConnectorPutId(out, sideB[0], " noIDB ", true);
  DbConnectorPutId(out, GS, " noGS ");
  out << " ";
  DbConnectorPutId(out, sideA[1], " noGA ", true);
  DbConnectorPutId(out, sideB[1], " noGB ");
  out << "\n " << x << " " << y << " " << z << "\n";
  return 0;
}

int32_t TarvexCFAST::InsertConnector(int32_t typeId, int32_t state) { return DbConnectorInsert(*this, typeId, state); }

int32_t TarvexCFAST::Load() { return LoadPatchFields(*this, kFastenerSide); }

int32_t TarvexCFAST::GetData(int32_t* regionId, int32_t* gs, double* location, int32_t* ga, int32_t* gb,
                             int32_t* listA, int32_t* listB) {
  if (int32_t st = Load(); st != 0) return st;
  // 30 is the 32 positions of a side less its first entity and GA or GB, so listA and listB each
  // need room for 31 ids.
  DbConnectorHandOutPatch(*this, 30, regionId, gs, location, ga, gb, listA, listB);
  return 0;
}

// Starting from a fresh object puts pid back to 0, so Print cannot show fields of an earlier row.
int32_t TarvexCFAST_ELEM::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCFAST_ELEM();
  return BindRow(row, connectorId, kConnectorTypeFastener, 1u << kElemState);
}

int32_t TarvexCFAST_PROP::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCFAST_PROP();
  return BindRow(row, connectorId, kConnectorTypeFastener, 1u << kPropState);
}

int32_t TarvexCFAST_ELEM::Create() {
  int32_t st = InsertConnector(kConnectorTypeFastener, kElemState);
  return st != 0 ? st : TarvexCFAST::Create();
}

int32_t TarvexCFAST_PROP::Create() {
  int32_t st = InsertConnector(kConnectorTypeFastener, kPropState);
  return st != 0 ? st : TarvexCFAST::Create();
}

int32_t TarvexCFAST_ELEM::PrintKind(std::ostream& out) {
  out << " ELEM ";
  return 0;
}

int32_t TarvexCFAST_PROP::PrintKind(std::ostream& out) {
  out << " PROP ";
  return 0;
}

// Position 0 of both sides is written as an element, the grids at positions 1 to 31.
int32_t TarvexCFAST_ELEM::WriteEntities() {
  return WritePatchEntities(*this, [] { return true; }, kFastenerSide);
}

// As for the element variant, but with position 0 of both sides written as a property region.
int32_t TarvexCFAST_PROP::WriteEntities() {
  return WritePatchEntities(*this, [] { return false; }, kFastenerSide);
}
