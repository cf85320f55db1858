/*
 * Prepares a model in which nodes and elements can be created at once, and wraps the creation
 * calls so that a test states only what it varies. SetUp adds the topologies, rolls the store in
 * and then inserts group 1, which makeNodes and createElement use as their group. Elements need
 * their nodes stored first, so tests call makeNodes before createElement.
 */
#pragma once
// A model database with the template's element topologies, a group 1 and
// the record store rolled in, for creating nodes and elements.
#include <vector>

#include "db/fem/element_table.h"
#include "db/fem/fem_create.h"
#include "db/fem/node_table.h"
#include "db/util/table_class.h"
#include "model_db_fixture.h"

namespace femtest {

constexpr int32_t kGroup = 1;
constexpr int32_t kHex8 = 28;
constexpr int32_t kHex20 = 20;
constexpr int32_t kQuad4 = 4;

}  // namespace femtest

class FemCreateTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    addTemplateTopologies();
    rollStoreIn();
    KdbRef<Group> g;
    ASSERT_EQ(Group::insert(g, femtest::kGroup, "default_group", Db::m_current), KdbResult::Success);
  }
  // A control row whose current viewport has the given active group (0: none).
  void currentViewport(int32_t activeGroup) {
    // Inserts a new control row and viewport 1 at each call, so it is meant to be called once per
    // test. A nonzero group must already exist.
    KdbRef<ControlInfo> control;
    ASSERT_EQ(ControlInfo::insert(control, Db::m_current), KdbResult::Success);
    KdbRef<Viewport> vp;
    ASSERT_EQ(Viewport::insert(vp, 1, Db::m_current), KdbResult::Success);
    control.set_currentVp(vp);
    if (activeGroup != 0) {
      KdbRef<Group> g;
      ASSERT_EQ(Group::lookup(g, activeGroup, Db::m_current), KdbResult::Success);
      vp.set_activeGroup(g);
    }
  }
  int32_t nodesInGroup(int32_t groupId, std::vector<int32_t> ids) {
    // ids is a copy, so assigned ids do not reach the caller; only the status does.
    std::vector<float> xyz(3 * ids.size(), 0.0f);
    std::vector<int32_t> frames(ids.size(), 0);
    int32_t failing = 0;
    return DbFCreateNodes(int32_t(ids.size()), frames.data(), frames.data(), xyz.data(), groupId, ids.data(),
                          &failing);
  }
  std::vector<int32_t> elementsOfGroup(int32_t groupId) {
    DbElementGroupIterator it;
    std::vector<int32_t> ids;
    // A failed start and a group without elements both give an empty list.
    if (mDbInitElementsByGroup(&it, groupId) != 0) return ids;
    int32_t id = 0;
    while (mDbNextElementByGroup(&it, &id) == 0) ids.push_back(id);
    return ids;
  }
  // Nodes with the given ids at (id, 2 id, 3 id).
  void makeNodes(std::vector<int32_t> ids) {
    std::vector<float> xyz;
    // 3 * id is computed as an int32_t, so ids must not exceed 715827882.
    for (int32_t id : ids) xyz.insert(xyz.end(), {float(id), float(2 * id), float(3 * id)});
    std::vector<int32_t> frames(ids.size(), 0);
    int32_t failing = 0;
    ASSERT_EQ(DbFCreateNodes(int32_t(ids.size()), frames.data(), frames.data(), xyz.data(), femtest::kGroup, ids.data(),
                             &failing),
              0);
  }
  int32_t createElement(int32_t topology, std::vector<int32_t> nodes, int32_t* id, int32_t maxNodes = 0,
                        int32_t kind = 0, int32_t geometryId = 0) {
    // A limit of 0 means the length of the list. A larger limit pads it with empty slots, a
    // smaller one cuts it.
    if (maxNodes == 0) maxNodes = int32_t(nodes.size());
    nodes.resize(maxNodes, 0);
    int32_t failing = 0;
    return DbFCreateElems(1, maxNodes, &topology, &kind, &geometryId, nodes.data(), femtest::kGroup, id, &failing);
  }
  const DbElementRecord* element(int32_t id) {
    DbElementRecord* e = nullptr;
    return mDbGetElement(id, &e) == 0 ? e : nullptr;
  }
  bool nodeExists(int32_t id) {
    DbNodeRecord* n = nullptr;
    return mDbGetNode(id, &n) == 0 && n != nullptr;
  }
  int32_t largestNodeId() { return dbTableClasses()[kDbNodeClass].largestId; }
};

