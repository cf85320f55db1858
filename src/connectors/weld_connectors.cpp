/*
 * Stores spot welds as a connector row plus entity slots, and prints them or hands their ids back.
 * Slot 0 holds the property id and GS, slots 1 and 2 hold the two sides, and the position inside a
 * slot gives an id its meaning, so the writing and reading methods of a class must agree on it.
 * Create inserts the row and sizes the slots through CreateRow, then WriteEntities fills them from
 * the public fields. Print trusts those fields once pid is set, while GetData reads them from the
 * rows on each call.
 */
#include "connectors/weld_connectors.h"

#include <ostream>

#include "connectors/connector_entities.h"

namespace {

// The code must lie between 0 and 31 to fit the 32-bit mask.
constexpr uint32_t variantBit(int32_t code) { return 1u << code; }

// These codes serve twice: CreateRow stores one as the row's state, and InitFromId passes its bit
// to BindRow as the variant it accepts.
constexpr int32_t kGridIdState = 4;
constexpr int32_t kElemIdState = 3;
constexpr int32_t kAlignState = 5;
constexpr int32_t kElpatState = 2;
// Bits 1, 2, 6 and 7 give 2 + 4 + 64 + 128 = 198. Patch welds share one class, so one mask covers
// all four variants.
constexpr uint32_t kPatchVariants = variantBit(1) | variantBit(2) | variantBit(6) | variantBit(7);

// Room per side: GRIDID keeps GA and 8 grids, ELEMID puts the element id in front of these, and
// the patch welds keep a leading entity, GA and 32 grids. They must match the array sizes in the
// class declarations.
constexpr int32_t kGridIdSide = 9;
constexpr int32_t kElemIdSide = 10;
constexpr int32_t kPatchSide = 34;

// " GA ", " noGA " and the like for the two ends of a line.
void endIds(std::ostream& out, int32_t a, const char* noA, int32_t b, const char* noB) {
  out << " ";
  DbConnectorPutId(out, a, noA, true);
  DbConnectorPutId(out, b, noB);
}

// Handles the half-open range from first to end. The line break is written even if no id is above
// 0, so the number of printed lines stays fixed.
void positiveIdsLine(std::ostream& out, const int32_t* ids, int32_t first, int32_t end) {
  for (int32_t i = first; i < end; ++i)
    if (ids[i] > 0) out << ids[i] << " ";
  out << "\n";
}

void putIfPositive(int32_t* out, int32_t v) {
  if (v > 0) *out = v;
}

const char* patchWord(int32_t kind) {
  switch (kind) {
    case 1: return "PARTPAT";
    case 6: return "PARTPATA";
    case 7: return "SEARCHRAD";
    default: return "ELPAT";
  }
}

}  // namespace

// ---- shared by every weld

int32_t TarvexCWELD::CreateRow(int32_t state, int32_t size0, int32_t size1, int32_t size2) {
  // An object that already carries a failure inserts nothing. The row has to exist before its
  // entity lists are made for it.
  if (status != 0) return DbConnectorResult(status);
  int32_t st = DbConnectorInsert(*this, kConnectorTypeWeld, state);
  return st != 0 ? st : CreateEntityLists(size0, size1, size2);
}

// Side arrays need space for room ids. The property id goes straight into pid, and a null gs drops
// the GS value, as the aligned weld needs.
int32_t TarvexCWELD::ReadSides(int32_t* gs, int32_t* sideA, int32_t* sideB, int32_t room, int32_t* countA,
                               int32_t* countB) {
  if (status != 0) return status;
  int32_t point[3] = {};
  int32_t st = GetSlotIds(0, point, 3, nullptr);
  if (st != 0) return st;
  pid = point[0];
  if (gs != nullptr) *gs = point[1];
  st = GetSlotIds(1, sideA, room, countA);
  return st != 0 ? st : GetSlotIds(2, sideB, room, countB);
}

int32_t DbConnector::PrintHeader(std::ostream& out) {
  if (status == 0) out << "CWELD " << id << " " << pid;
  else out << "ERROR in TarvexCWELD connection id = " << id << "\n";
  return DbConnectorResult(status);
}

// ---- GRIDID

int32_t TarvexCWELD_GRIDID::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCWELD_GRIDID();
  return BindRow(row, connectorId, kConnectorTypeWeld, variantBit(kGridIdState));
}

// Slot 0 starts with two places when there is a GS and with one when only the property id is
// stored.
int32_t TarvexCWELD_GRIDID::Create() {
  int32_t st = CreateRow(kGridIdState, GS != 0 ? 2 : 1, 4, 1);
  return st != 0 ? st : WriteEntities();
}

// The first failing step ends the chain and its status is returned; entities added before it are
// not taken back here.
int32_t TarvexCWELD_GRIDID::WriteEntities() {
  int32_t st = AddPid(0, 0, pid);
  if (st == 0) st = AddNode(0, 1, GS);
  if (st == 0) st = AddNodes(1, sideA, 0, kGridIdSide);
  if (st == 0) st = AddNodes(2, sideB, 0, kGridIdSide);
  return st;
}

// With pid set, the fields are printed as they stand and the rows are not read, so changes not yet
// written show up in the output.
int32_t TarvexCWELD_GRIDID::Print(std::ostream& out) {
  if (pid == 0)
    if (int32_t st = ReadSides(&GS, sideA, sideB, kGridIdSide, &countA, &countB); st != 0) return st;
  const int32_t r = PrintHeader(out);
  out << " ";
  DbConnectorPutId(out, GS, " noGS ");
  out << " GRIDID ";
  // The header result is returned only here, so a failed connector still gets its error line, GS
  // and the card word before printing stops.
  if (r != 0) return r;
  endIds(out, sideA[0], " noGA ", sideB[0], " noGB ");
  out << " " << " sptyp\n";
  // Position 0 is GA, which endIds has already printed, so the patch grids start at 1.
  positiveIdsLine(out, sideA, 1, kGridIdSide);
  positiveIdsLine(out, sideB, 1, kGridIdSide);
  return 0;
}

// Reads the rows even when the fields are filled, so unsaved changes to GS and the sides are
// overwritten. On a failed read none of the output arguments is written.
int32_t TarvexCWELD_GRIDID::GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* patchA,
                                    int32_t* patchB) {
  if (int32_t st = ReadSides(&GS, sideA, sideB, kGridIdSide, &countA, &countB); st != 0) return st;
  *regionId = pid;
  *gs = GS;
  *ga = sideA[0];
  *gb = sideB[0];
  DbConnectorCopyPositions(sideA, countA, 1, 8, patchA);
  DbConnectorCopyPositions(sideB, countB, 1, 8, patchB);
  return 0;
}

// ---- ELEMID

int32_t TarvexCWELD_ELEMID::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCWELD_ELEMID();
  return BindRow(row, connectorId, kConnectorTypeWeld, variantBit(kElemIdState));
}

int32_t TarvexCWELD_ELEMID::Create() {
  int32_t st = CreateRow(kElemIdState, GS != 0 ? 2 : 1, 2, 2);
  return st != 0 ? st : WriteEntities();
}

// The element takes position 0 of each side and the grids follow from position 1, starting with
// GA. Elements and grids need separate calls because they are added as different entity kinds.
int32_t TarvexCWELD_ELEMID::WriteEntities() {
  int32_t st = AddPid(0, 0, pid);
  if (st == 0) st = AddNode(0, 1, GS);
  if (st == 0) st = AddElement(1, 0, sideA[0]);
  if (st == 0) st = AddElement(2, 0, sideB[0]);
  if (st == 0) st = AddNodes(1, sideA, 1, kElemIdSide);
  if (st == 0) st = AddNodes(2, sideB, 1, kElemIdSide);
  return st;
}

int32_t TarvexCWELD_ELEMID::Print(std::ostream& out) {
  if (pid == 0)
    if (int32_t st = ReadSides(&GS, sideA, sideB, kElemIdSide, &countA, &countB); st != 0) return st;
  const int32_t r = PrintHeader(out);
  out << " ";
  DbConnectorPutId(out, GS, " noGS ");
  out << " ELEMID ";
  if (r != 0) return r;
  // Grids are printed before elements although the element comes first in the slot, hence index 1
  // here and index 0 below.
  endIds(out, sideA[1], " noGA ", sideB[1], " noGB ");
  out << "\n";
  endIds(out, sideA[0], " noSHIDA ", sideB[0], " noSHIDB ");
  out << " ";
  return 0;
}

int32_t TarvexCWELD_ELEMID::GetData(int32_t* regionId, int32_t* gs, int32_t* ga, int32_t* gb, int32_t* listA,
                                    int32_t* listB) {
  if (int32_t st = ReadSides(&GS, sideA, sideB, kElemIdSide, &countA, &countB); st != 0) return st;
  *regionId = pid;
  *gs = GS;
  *ga = sideA[1];
  *gb = sideB[1];
  // Each list takes nine ids: the element, then the 8 grids from position 2 on. GA at position 1
  // is left out because it is returned through ga and gb.
  listA[0] = sideA[0];
  listB[0] = sideB[0];
  DbConnectorCopyPositions(sideA, countA, 2, 8, listA + 1);
  DbConnectorCopyPositions(sideB, countB, 2, 8, listB + 1);
  return 0;
}

// ---- ALIGN

int32_t TarvexCWELD_ALIGN::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCWELD_ALIGN();
  return BindRow(row, connectorId, kConnectorTypeWeld, variantBit(kAlignState));
}

// An aligned weld has no GS, so slot 0 holds just the property id and each side one grid.
int32_t TarvexCWELD_ALIGN::Create() {
  int32_t st = CreateRow(kAlignState, 1, 1, 1);
  return st != 0 ? st : WriteEntities();
}

int32_t TarvexCWELD_ALIGN::WriteEntities() {
  int32_t st = AddPid(0, 0, pid);
  if (st == 0) st = AddNode(1, 0, GA);
  if (st == 0) st = AddNode(2, 0, GB);
  return st;
}

int32_t TarvexCWELD_ALIGN::Print(std::ostream& out) {
  if (pid == 0)
    if (int32_t st = ReadSides(nullptr, &GA, &GB, 1, &countA, &countB); st != 0) return st;
  const int32_t r = PrintHeader(out);
  out << " " << " noGS " << " ALIGN ";
  if (r != 0) return r;
  endIds(out, GA, " noGA ", GB, " noGB ");
  out << "\n";
  return 0;
}

int32_t TarvexCWELD_ALIGN::GetData(int32_t* regionId, int32_t* ga, int32_t* gb) {
  if (int32_t st = ReadSides(nullptr, &GA, &GB, 1, &countA, &countB); st != 0) return st;
  *regionId = pid;
  // A missing grid leaves the caller's variable as it was, so it has to be preset if absence
  // matters.
  putIfPositive(ga, GA);
  putIfPositive(gb, GB);
  return 0;
}

// ---- ELPAT family

int32_t TarvexCWELD_ELPAT::InitFromId(const KdbRef<Connector>& row, int32_t connectorId) {
  *this = TarvexCWELD_ELPAT();
  return BindRow(row, connectorId, kConnectorTypeWeld, kPatchVariants);
}

int32_t TarvexCWELD_ELPAT::Create() {
  // Any other kind, including the initial 0, is stored as ELPAT.
  const int32_t state = kind == 1 || kind == 6 || kind == 7 ? kind : kElpatState;
  int32_t st = CreateRow(state, GS != 0 ? 2 : 1, 2, 2);
  return st != 0 ? st : WriteEntities();
}

int32_t TarvexCWELD_ELPAT::WriteEntities() {
  // The row's own variant, not kind, says what the side's first entity is.
  return WritePatchEntities(
      *this, [&] { return DbConnectorGuard([&] { return VariantCode(); }) == kElpatState; }, kPatchSide);
}

// The patch fields are read before the variant is tested, so a refused row has already replaced
// them while kind keeps its old value.
int32_t TarvexCWELD_ELPAT::Load() {
  const int32_t st = LoadPatchFields(*this, kPatchSide);
  if (st != 0) return st;
  const int32_t variant = DbConnectorGuard([&] { return VariantCode(); });
  if (((kPatchVariants >> variant) & 1u) == 0) return kConnectorKindUnknown;
  kind = variant;
  return 0;
}

int32_t TarvexCWELD_ELPAT::Print(std::ostream& out) {
  if (pid == 0)
    if (int32_t st = Load(); st != 0) return st;
  const int32_t r = PrintHeader(out);
  out << " ";
  DbConnectorPutId(out, GS, " noGS ");
  out << patchWord(kind);
  if (r != 0) return r;
  endIds(out, sideA[1], " noGA ", sideB[1], " noGB ");
  out << "\n";
  // Only ELPAT rows carry shell elements at position 0; for the other kinds that id is not
  // printed.
  if (kind == kElpatState) {
    endIds(out, sideA[0], " noSHIDA ", sideB[0], " noSHIDB ");
    out << "\n";
  }
  out << " " << x << " " << y << " " << z << "\n";
  return 0;
}

int32_t TarvexCWELD_ELPAT::GetData(int32_t* regionId, int32_t* gs, double* location, int32_t* ga, int32_t* gb,
                                   int32_t* listA, int32_t* listB) {
  if (int32_t st = Load(); st != 0) return st;
  // The 32 is the side's room of 34 less the leading entity and GA.
  DbConnectorHandOutPatch(*this, 32, regionId, gs, location, ga, gb, listA, listB);
  return 0;
}
