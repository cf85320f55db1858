#pragma once
// Connectors for tests: property regions, and welds and fasteners made
// through their Create.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "connectors/connector_entities.h"
#include "connectors/fastener_connectors.h"
#include "connectors/weld_connectors.h"
#include "platform/schema/tables.h"

namespace conntest {

inline void addRegion(int32_t id, const char* name = nullptr) {
  KdbRef<PhysPropRegion> r;
  ASSERT_EQ(PhysPropRegion::insert(r, id, Db::m_current), KdbResult::Success);
  if (name != nullptr) r.set_name(name);
}

template <size_t N>
void fill(int32_t (&side)[N], const std::vector<int32_t>& ids) {
  std::copy_n(ids.begin(), std::min(ids.size(), N), side);
}

// A grid or element weld made through its Create.
template <class Weld>
int32_t sidedWeld(int32_t id, int32_t pid, int32_t gs, const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  Weld w;
  w.id = id;
  w.pid = pid;
  w.GS = gs;
  fill(w.sideA, a);
  fill(w.sideB, b);
  return w.Create();
}

// GA first, then the patch grids.
inline int32_t gridWeld(int32_t id, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                        const std::vector<int32_t>& b) {
  return sidedWeld<TarvexCWELD_GRIDID>(id, pid, gs, a, b);
}

// SHIDA, GA, then the patch grids.
inline int32_t elementWeld(int32_t id, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                           const std::vector<int32_t>& b) {
  return sidedWeld<TarvexCWELD_ELEMID>(id, pid, gs, a, b);
}

// A patch connector with its fields set and made through its Create.
template <class Patch>
int32_t madePatch(Patch& c, int32_t id, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                  const std::vector<int32_t>& b, double x, double y, double z) {
  c.id = id;
  c.pid = pid;
  c.GS = gs;
  fill(c.sideA, a);
  fill(c.sideB, b);
  c.x = x;
  c.y = y;
  c.z = z;
  return c.Create();
}

// The side's element or property region, GA, then the further grids.
inline int32_t patchWeld(int32_t id, int32_t kind, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                         const std::vector<int32_t>& b, double x = 0, double y = 0, double z = 0) {
  TarvexCWELD_ELPAT w;
  w.kind = kind;
  return madePatch(w, id, pid, gs, a, b, x, y, z);
}

// A fastener of state 1 (PROP) or 2 (ELEM) made through its Create: IDA,
// GA, then the further grids; the location point, when GS is 0, at x, y, z.
template <class Fastener>
int32_t madeFastener(int32_t id, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                     const std::vector<int32_t>& b, double x = 0, double y = 0, double z = 0) {
  Fastener f;
  return madePatch(f, id, pid, gs, a, b, x, y, z);
}

inline void fastener(int32_t id, int32_t state, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                     const std::vector<int32_t>& b) {
  const int32_t st = state == 2 ? madeFastener<TarvexCFAST_ELEM>(id, pid, gs, a, b)
                                : madeFastener<TarvexCFAST_PROP>(id, pid, gs, a, b);
  ASSERT_EQ(st, 0);
}

// The entity kinds and ids of an entity slot, as "N11 - P3 E5 X".
inline std::string slotText(int32_t connectorId, int32_t s) {
  KdbRef<Connector> row;
  EXPECT_EQ(Connector::lookup(row, connectorId, Db::m_current), KdbResult::Success);
  KdbRefVarArray<SimEntity> array;
  KdbResult r;
  DbSimEntitiesGetArray(&r, &array, row, s);
  EXPECT_EQ(r, KdbResult::Success);
  std::string text;
  for (int32_t i = 0; i < array.getCount(); ++i) {
    KdbRef<SimEntity> e = array.get(i);
    text += i ? " " : "";
    if (KdbRef<SimNode> n = e; !n.isNull()) text += "N" + std::to_string(n.id());
    else if (KdbRef<SimElement> el = e; !el.isNull()) text += "E" + std::to_string(el.id());
    else if (KdbRef<SimPid> p = e; !p.isNull()) text += "P" + std::to_string(p.propReg().id());
    else if (KdbRef<SimXYZ> x = e; !x.isNull()) text += "X";
    else text += "-";
  }
  return text;
}

// The card text of a connector bound to its row by id.
template <class Connector>
std::string printed(int32_t connectorId, int32_t expected = 0) {
  Connector c;
  c.InitFromId(KdbRef< ::Connector>(), connectorId);
  std::ostringstream out;
  EXPECT_EQ(c.Print(out), expected);
  return out.str();
}

inline int32_t rows(const KdbEntity* e) {
  int32_t n = -1;
  Db::m_current->getCount(*e, &n);
  return n;
}

}  // namespace conntest
