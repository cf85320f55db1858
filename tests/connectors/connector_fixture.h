#pragma once
// Connectors for tests: property regions, welds made through their Create,
// and fasteners laid out in their entity slots as fasteners keep them.
#include <gtest/gtest.h>

#include <algorithm>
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

// The side's element or property region, GA, then the further grids.
inline int32_t patchWeld(int32_t id, int32_t kind, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                         const std::vector<int32_t>& b, double x = 0, double y = 0, double z = 0) {
  TarvexCWELD_ELPAT w;
  w.id = id;
  w.kind = kind;
  w.pid = pid;
  w.GS = gs;
  fill(w.sideA, a);
  fill(w.sideB, b);
  w.x = x;
  w.y = y;
  w.z = z;
  return w.Create();
}

// A fastener of state 1 (PROP) or 2 (ELEM): IDA, GA, then the further grids.
inline void fastener(int32_t id, int32_t state, int32_t pid, int32_t gs, const std::vector<int32_t>& a,
                     const std::vector<int32_t>& b) {
  TarvexCFAST_PROP f;
  f.id = id;
  ASSERT_EQ(f.InsertConnector(kConnectorTypeFastener, state), 0);
  ASSERT_EQ(f.CreateEntityLists(gs != 0 ? 2 : 1, 2, 2), 0);
  auto at = [&](int32_t slot, int32_t position) { return DbSimEntitiesArr(f.connector, slot, position); };
  auto slot00 = at(0, 0);
  ASSERT_EQ(DbSimPidFindOrInsert(pid, slot00), 0);
  auto slot01 = at(0, 1);
  const double origin[3] = {0, 0, 0};
  const int32_t st = gs > 0 ? DbSimNodeFindOrInsert(gs, slot01) : gs == 0 ? DbSimXYZCreate(origin, slot01) : 0;
  ASSERT_EQ(st, 0);
  for (int32_t s = 1; s <= 2; ++s) {
    const std::vector<int32_t>& side = s == 1 ? a : b;
    for (size_t i = 0; i < side.size(); ++i) {
      if (side[i] <= 0) continue;
      auto position = at(s, static_cast<int32_t>(i));
      const int32_t st = i > 0        ? DbSimNodeFindOrInsert(side[i], position)
                         : state == 2 ? DbSimElementFindOrInsert(side[i], position)
                                      : DbSimPidFindOrInsert(side[i], position);
      ASSERT_EQ(st, 0) << side[i];
    }
  }
}

inline int32_t rows(const KdbEntity* e) {
  int32_t n = -1;
  Db::m_current->getCount(*e, &n);
  return n;
}

}  // namespace conntest
