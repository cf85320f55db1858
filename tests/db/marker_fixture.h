/*
 * Gives tests one-line helpers that write marker rows straight to the current database, and others
 * that read the outcome back. The helpers taking a marker id go through marker(), so tests can
 * name ids in whatever order suits them.
 */
#pragma once
// The loads fixture with helpers that make markers, their entities, their
// links to LBCs and groups showing them.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "db/fa/lbc/lbc_markers.h"
#include "lbc_fixture.h"

class MarkerDbTest : public LbcDbTest {
 protected:
  void SetUp() override {
    // The marker state is reset once the base fixture is up and again before it goes down, so
    // nothing carries over between tests.
    LbcDbTest::SetUp();
    dbLbcMarkersReset();
  }
  void TearDown() override {
    dbLbcMarkersReset();
    LbcDbTest::TearDown();
  }
  static KdbRef<Marker> marker(int32_t id) {
    KdbRef<Marker> m;
    // Looks the marker up before inserting, so several entities, links and groups can share an id
    // without a duplicate insert.
    if (Marker::lookup(m, id, Db::m_current) != KdbResult::Success) {
      EXPECT_EQ(Marker::insert(m, id, Db::m_current), KdbResult::Success);
    }
    return m;
  }
  static void drawOn(int32_t markerId, int32_t kind, int32_t id) {
    KdbRef<MarkerEntity> e;
    EXPECT_EQ(MarkerEntity::insert(e, marker(markerId), kind, id, 0, Db::m_current), KdbResult::Success);
  }
  static void link(int32_t lbcId, int32_t markerId) {
    KdbRef<LbcMarkerInMarker> l;
    EXPECT_EQ(LbcMarkerInMarker::insert(l, lbcId, marker(markerId), Db::m_current), KdbResult::Success);
  }
  // A group whose current marker is markerId (0: none).
  static void groupShowing(int32_t groupId, int32_t markerId) {
    KdbRef<Group> g;
    EXPECT_EQ(Group::insert(g, groupId, ("g" + std::to_string(groupId)).c_str(), Db::m_current),
              KdbResult::Success);
    if (markerId != 0) g.set_crntMarker(marker(markerId));
  }
  static int32_t currentMarkerOf(int32_t groupId) {
    KdbRef<Group> g;
    EXPECT_EQ(Group::lookup(g, groupId, Db::m_current), KdbResult::Success);
    // Null is reported as 0, matching the 0 that groupShowing() takes for no marker.
    return g.crntMarker_is_null() ? 0 : g.crntMarker().id();
  }
  static bool markerExists(int32_t id) {
    KdbRef<Marker> m;
    return Marker::lookup(m, id, Db::m_current) == KdbResult::Success;
  }
  static int32_t rows(const KdbEntity* entity) {
    int32_t n = 0;
    Db::m_current->getCount(*entity, &n);
    return n;
  }
};
