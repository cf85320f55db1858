// Nodes and points on geometry, the topology tables, the topology queries,
// the unassociated nodes of a solid and the node evaluator's collections of
// surface nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "db/util/table_class.h"
#include "geometry_region_fixture.h"
#include "posted_messages.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/geometry_nodes.h"
#include "regions/femeval/region_factory.h"
#include "regions/femeval/topology_queries.h"
#include "regions/femeval/unassoc_nodes.h"
#include "sgm/support/trimmed_faces.h"

namespace {

// Matches nodes with geometry in two ways: searches, tables and queries are called directly with
// ids, and regions filled with a surface, curve or solid are expanded into nodes. The base fixture
// builds the records and meshes in the database, so expected ids follow from its numbering, such
// as 1 + i + 5 j on the plate. Warnings are seen only by a message capture that is alive during
// the call. A named setting is global state pointing into the running test, so TearDown must clear
// it.
class GeometryNodes : public GeometryRegionTest {
 protected:
  void TearDown() override {
    // The list points at a member of this object, which is gone after the test, so it is cleared
    // before a later test can read it.
    EnvPrefList() = nullptr;
    GeometryRegionTest::TearDown();
  }
  // The named setting (an integer) for the rest of the test.
  void setting(const char* name, int32_t value) {
    setting_ = {nullptr, kEnvPrefInt, value, name};
    EnvPrefList() = &setting_;
  }
  EnvPrefEntry setting_{};
};

struct Search {
  int32_t status = -1, found = 0, nearCount = 0;
  float maxDistance = 0;
  std::vector<int32_t> ids;
};

Search onCurve(int32_t curveId, const std::vector<int32_t>& nodes, float tol = 0.005f) {
  Search s;
  s.ids.assign(nodes.size() + 1, 0);
  // The wide tolerance is 20 times the narrow one, 0.1 for the default 0.005. Nodes within it
  // raise nearCount even when they are not listed.
  s.status = RegnNodeOnCurve(tol, 1, &curveId, int32_t(nodes.size()), nodes.data(), &s.found, s.ids.data(), 20 * tol,
                             &s.nearCount, &s.maxDistance);
  s.ids.resize(size_t(s.found));
  return s;
}

TEST_F(GeometryNodes, BadArgumentsOfTheNodeSearchesPostNothing) {
  f7test::PostedMessages posted;
  const int32_t curve = 1, node = 1;
  int32_t found = 0, nearCount = 0, ids[1];
  float distance = 0;
  struct Case {
    int32_t curves, nodes;
    float tol;
    int32_t status;
  } cases[] = {{0, 1, 0.005f, 1111}, {1, 0, 0.005f, 3333}, {1, 1, 0.0f, 4444}, {1, 1, -1.0f, 4444}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(RegnNodeOnCurve(c.tol, c.curves, &curve, c.nodes, &node, &found, ids, 1, &nearCount, &distance),
              c.status);
    EXPECT_EQ(RegnNodeOnSurface(c.tol, c.curves, &curve, c.nodes, &node, &found, ids, 1, &nearCount, &distance),
              c.status);
  }
  EXPECT_TRUE(posted.all().empty());
}

TEST_F(GeometryNodes, ANodeExactlyTheToleranceAwayFromACurveIsNotOnIt) {
  const int32_t a = point({0, 0, 0}), b = point({4, 0, 0}), c = curve(a, b);
  // The curve runs along y = 0 from x = 0 to 4. Node 1 is off it by exactly 0.005, node 2 by
  // 0.004, and node 3 by 0.03, which only the wide tolerance reaches. Node 4 is on the line but 3
  // past its end.
  node(1, {2, 0.005f, 0});
  node(2, {1, 0.004f, 0});
  node(3, {3, 0.03f, 0});
  node(4, {7, 0, 0});
  const Search s = onCurve(c, {1, 2, 3, 4});
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.ids, std::vector<int32_t>{2});
  // Nodes 1, 2 and 3 are within 0.1, so a listed node counts as near too. The maximum distance
  // covers listed nodes only, or it would be 0.03.
  EXPECT_EQ(s.nearCount, 3);
  EXPECT_NEAR(s.maxDistance, 0.004f, 1e-6f);
}

TEST_F(GeometryNodes, AnUnreadableCurveIsPostedAndWithoutAnyTheSearchFails) {
  node(1, {0, 0, 0});
  f7test::PostedMessages posted;
  EXPECT_EQ(onCurve(999, {1}).status, kRegnNoCurveRead);
  ASSERT_EQ(posted.all().size(), 2u);
  EXPECT_EQ(posted.all()[0].code, kRegnCurveUnreadable);
}

TEST_F(GeometryNodes, OnATrimmedSurfaceOnlyNodesInsideItsLoopsAreOn) {
  GeometryBlob parent = planeBlob();
  // Parameters are scaled by 4, so the loop from 0 to 0.5 covers x and y from 0 to 2. Node 1 sits
  // at parameter 0.25, inside it, and node 2 at 0.875, on the plane but outside the loop.
  parent.Placement({4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0});
  const int32_t s = surface(f7test::TrimmedFace(parent, {f7test::PolygonLoop({0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f})}, 0),
                            {});
  node(1, {1, 1, 0});
  node(2, {3.5f, 3.5f, 0});  // on the cut-away part, far from the loop
  node(3, {1, 1, 0.5f});
  const int32_t nodes[3] = {1, 2, 3}, surfaces[2] = {s, 999};
  int32_t found = 0, nearCount = 0, ids[3] = {};
  float distance = 0;
  // Surface 999 was never made, yet the status is 0: one readable surface is enough for the search
  // to succeed.
  ASSERT_EQ(RegnNodeOnSurface(0.005f, 2, surfaces, 3, nodes, &found, ids, 0.1f, &nearCount, &distance), 0);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + found), std::vector<int32_t>{1});
}

TEST_F(GeometryNodes, OnlyTheFirstPointOnTheSurfaceIsFlagged) {
  const Plate p = plate();
  const float points[9] = {1, 1, 2, 1, 2, 0, 2, 2, 0};
  float projected[9] = {-7, -7, -7, -7, -7, -7, -7, -7, -7};
  int32_t flags[3] = {5, 5, 5};
  ASSERT_EQ(RegnPointOnSurface(0.005f, p.surface, 3, points, projected, flags), 0);
  // Every flag is rewritten, even the third, though the search stops at the first point on the
  // surface. The first point misses by 2 in z and still gets its projection.
  EXPECT_EQ(std::vector<int32_t>(flags, flags + 3), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_NEAR(projected[2], 0, 1e-5f);
  EXPECT_NEAR(projected[3], 1, 1e-5f);
  EXPECT_EQ(projected[6], -7) << "the third point is not processed";
  EXPECT_EQ(RegnPointOnSurface(0.005f, p.surface, 0, points, projected, flags), kRegnNoNodes);
}

TEST_F(GeometryNodes, FaceCornerTablesOfSolidTopologies) {
  // The 20-node hexahedron has four corners per face, like the 8-node one: its midside nodes are
  // not counted.
  struct Case {
    int32_t topology, faces, corners;
  } cases[] = {{kHex8, 6, 4}, {10, 4, 3}, {kHex20, 6, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topology);
    int32_t corners[48] = {}, counts[6] = {};
    ASSERT_EQ(RegnFemEdgeFaceDefs(c.topology, corners, counts), c.faces);
    for (int32_t f = 0; f < c.faces; ++f) EXPECT_EQ(counts[f], c.corners) << "face " << f + 1;
  }
  int32_t corners[48] = {}, counts[6] = {};
  RegnFemEdgeFaceDefs(kHex8, corners, counts);
  EXPECT_EQ(std::vector<int32_t>(corners, corners + 4), (std::vector<int32_t>{1, 2, 6, 5}));
  int32_t ends[48] = {};
  ASSERT_EQ(RegnFemEdgeEnds(kHex20, ends), 12);
  EXPECT_EQ(ends[0], 1);
  EXPECT_EQ(ends[1], 2);
  EXPECT_THROW(RegnFemEdgeFaceDefs(777, corners, counts), RegnDbException);
}

TEST_F(GeometryNodes, TheProximitySettingGoesBeforePreference1106) {
  if (DbFAddPreference(1106, 2, 0, 1, 0, "") != 0) {
    ASSERT_EQ(DbFSetPreference(1106, 2, 0, 1, 0, ""), 0);
  }
  int32_t on = -1;
  RegnProxCheckSetting(&on);
  EXPECT_EQ(on, 1);
  setting("fem_geo_lbc_prox_check", 0);
  RegnProxCheckSetting(&on);
  EXPECT_EQ(on, 0);
  setting("fem_geo_lbc_prox_check", 7);
  RegnProxCheckSetting(&on);
  EXPECT_EQ(on, 1);
}

// A curve's associated geometry: itself, its hard curves and points, the
// hard points of those hard curves (not their hard curves), its vertices.
TEST_F(GeometryNodes, ACurveTakesTheHardPointsOfItsHardCurvesButNotTheirHardCurves) {
  const int32_t a = point({0, 0, 0}), b = point({4, 0, 0});
  const int32_t c = curve(a, b), hard = curve(point({1, 0, 0}), point({2, 0, 0})),
                deeper = curve(point({1, 1, 0}), point({2, 1, 0}));
  const int32_t onCurve = point({3, 0, 0}), onHard = point({1.5f, 0, 0});
  // Writes the index row that makes an entity hard geometry of a curve. Attached class 1 is a
  // curve and 0 a point, one less than the kinds 2 and 1 in the returned pairs.
  auto attach = [](int32_t ownerId, int32_t attachedClass, int32_t attachedId) {
    const int32_t key[4] = {1, ownerId, attachedClass, attachedId};
    const uint8_t data[16] = {};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(22, "entity-hardgeom"), key, data), 0);
  };
  attach(c, 1, hard);
  attach(c, 0, onCurve);
  attach(hard, 1, deeper);
  attach(hard, 0, onHard);
  const std::vector<int32_t> pairs = RegnAssociatedPairs(RegnGetGeomAssocToCurve, "RegnGetGeomAssocToCurve", c);
  // Pairs are kind, then id. The hard point precedes the hard curve although it was attached
  // later, and the curve's own ends come last.
  EXPECT_EQ(pairs, (std::vector<int32_t>{2, c, 1, onCurve, 2, hard, 1, onHard, 1, a, 1, b}));
}

TEST_F(GeometryNodes, TopologyQueriesOfTheBox) {
  const Box b = box();
  const int32_t a = point({0, 0, 9}), c = curve(a, point({1, 0, 9})), alone = plane({0, 0, 9}, {1, 0, 0}, {0, 1, 0}, {c});
  const RegnSolidsForSurf none(alone);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.ids(), nullptr);
  const RegnSolidsForSurf solids(b.faces[2]);
  ASSERT_EQ(solids.count(), 1);
  EXPECT_EQ(solids.ids()[0], b.solid);
  // Shared parts count once: six faces of four edges make 24 uses, two per edge, and their 24
  // corners meet in threes at 8 vertices.
  EXPECT_EQ(RegnBodyEdges(b.solid).count(), 12);
  EXPECT_EQ(RegnBodyVertices(b.solid).count(), 8);
  EXPECT_EQ(RegnFaceVertices(b.faces[0]).count(), 4);
  EXPECT_EQ(RegnSurfsForEdge(c).count(), 1);
}

TEST_F(GeometryNodes, TheBoxHasNoUnassociatedNodesAndPointsHaveNoCloseNodes) {
  const Box b = box();
  // The 8 nodes inside the box have no association either, yet the count is 0, as only boundary
  // nodes are considered.
  const RegnUnassocNodes solid(4, b.solid);
  EXPECT_EQ(solid.count(), 0);
  EXPECT_EQ(solid.ids(), nullptr);
  // The boundary nodes of a face associated elsewhere are listed once each.
  mDbDetachNodeFromGeometry(boxNode(1, 1, 0));
  mDbDetachNodeFromGeometry(boxNode(0, 0, 0));
  const RegnUnassocNodes two(4, b.solid);
  ASSERT_EQ(two.count(), 2);
  EXPECT_EQ(two.ids()[0], boxNode(0, 0, 0));
  EXPECT_EQ(two.ids()[1], boxNode(1, 1, 0));
  EXPECT_EQ(RegnCloseNodes(two, 3, b.faces[4], 0.005f, 0.1f).count(), 2);
  try {
    RegnCloseNodes(two, 1, 1, 0.005f, 0.1f);
    FAIL() << "a point has no close nodes";
  } catch (const RegnUnassocNodesGeoExcept& e) {
    EXPECT_EQ(e.code(), kRegnUnassocNodesGeoCode);
  }
}

class PlateRegions : public GeometryNodes {
 protected:
  // The unassociated-nodes warnings posted.
  static int32_t warnings(const f7test::PostedMessages& posted) {
    return int32_t(std::count_if(posted.all().begin(), posted.all().end(),
                                 [](const f7test::PostedMessage& m) { return m.code == 67001008; }));
  }
  // The count comes first and is handed back as the room of the buffer. The extra element keeps
  // the buffer non-empty when the region has no nodes.
  std::vector<int32_t> nodesOf(int32_t lbcId) {
    int32_t count = 0;
    EXPECT_EQ(RegnEvalCount(lbcId, 1, &count), 0);
    std::vector<int32_t> ids(size_t(count) + 1, 0);
    EXPECT_EQ(RegnNodeEvalGet(lbcId, 1, 1, &count, ids.data()), 0);
    ids.resize(size_t(count));
    return ids;
  }
};

TEST_F(PlateRegions, ASurfaceGivesEveryNodeOfItsMeshAscending) {
  const Plate p = plate();
  const int32_t id = newLbc();
  fillRegion(id, 1, {3}, {p.surface});
  int32_t count = 0;
  ASSERT_EQ(RegnEvalCount(id, 1, &count), 0);
  // These are 9 nodes associated with the surface, 12 with its edge curves and 4 with its corner
  // points, so the boundary is included.
  EXPECT_EQ(count, 25);
  std::vector<int32_t> all(25);
  for (int32_t i = 0; i < 25; ++i) all[size_t(i)] = i + 1;
  EXPECT_EQ(nodesOf(id), all);
}

TEST_F(PlateRegions, ANodeWhoseElementsLieOnANeighbouringSurfaceIsNotTaken) {
  const Plate p = plate();
  // Node 40 on the edge y = 0 with its only element on another surface.
  node(40, {2, 0, 0});
  node(41, {2, -1, 0});
  node(42, {3, -1, 0});
  // This association with an edge of the plate would bring node 40 in, but its only element
  // carries another surface id. Node 4 is in that element too and stays, because plate elements
  // also use it.
  associate(40, 2, p.edges[0]);
  makeElement(400, kQuad4, {40, 4, 42, 41}, 3, p.surface + 100);
  const int32_t id = newLbc();
  fillRegion(id, 1, {3}, {p.surface});
  const std::vector<int32_t> nodes = nodesOf(id);
  EXPECT_EQ(nodes.size(), 25u);
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 40), 0);
}

TEST_F(PlateRegions, UnassociatedNodesOnTheSurfaceAreTakenAndNearOnesWarnedOf) {
  const Plate p = plate();
  // Node 13 lies on the surface without its association; node 50 lies a
  // little above it, within the wide tolerance only.
  mDbDetachNodeFromGeometry(13);
  node(50, {2.5f, 2.5f, 0.02f});
  node(51, {2.5f, 2.0f, 0.02f});
  makeElement(500, kQuad4, {13, 14, 50, 51}, 3, p.surface);
  const int32_t id = newLbc();
  fillRegion(id, 1, {3}, {p.surface});
  {
    f7test::PostedMessages posted;
    const std::vector<int32_t> nodes = nodesOf(id);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 13), 1);
    EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 50), 0);
    // Nodes 50 and 51 are both near but share one warning, and the get does not repeat it because
    // it reuses the nodes of the count.
    EXPECT_EQ(warnings(posted), 1);
  }
  // With the check off, node 13 is left out even though elements on the surface still use it.
  setting("fem_geo_lbc_adj_geo_check", 0);
  f7test::PostedMessages posted;
  const std::vector<int32_t> nodes = nodesOf(id);
  EXPECT_EQ(std::count(nodes.begin(), nodes.end(), 13), 0);
  EXPECT_EQ(warnings(posted), 0);
}

TEST_F(PlateRegions, ACurveGivesItsNodesAndThoseOfItsEnds) {
  const Plate p = plate();
  const int32_t id = newLbc();
  fillRegion(id, 1, {2}, {p.edges[1]});
  // Edge 1 is x = 4, giving ids 5 + 5 j. Nodes 5 and 25 are associated with corner points and come
  // in through the curve's ends.
  EXPECT_EQ(nodesOf(id), (std::vector<int32_t>{5, 10, 15, 20, 25}));
}

TEST_F(PlateRegions, ASolidGivesItsBoundaryNodes) {
  const Box b = box();
  const int32_t id = newLbc();
  fillRegion(id, 1, {4}, {b.solid});
  // 64 nodes less the 8 inside, which nothing associates.
  EXPECT_EQ(nodesOf(id).size(), 56u);
}

}  // namespace
