// Element faces on the faces of a solid and element edges on the edges of
// a surface: by association, by proximity, named directly, left out when
// evaluated, and their families' counts and fetches.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <set>
#include <vector>

#include "db/pref/named_settings.h"
#include "db/pref/preferences.h"
#include "geometry_region_fixture.h"
#include "loadsbcs/femeval/region_fetch.h"
#include "posted_messages.h"
#include "regions/femeval/app_exceptions.h"
#include "regions/femeval/edge_evaluator.h"
#include "regions/femeval/face_evaluator.h"
#include "regions/femeval/region_factory.h"

namespace {

constexpr int32_t kTria3 = 3;

// The eight arrays of faces or edges, sized for room entities.
struct Entities {
  // Every array gets one place for each entity, except nodeIds and positions, which get eight.
  // After a fetch those two are packed, without gaps.
  explicit Entities(int32_t room)
      : topology(size_t(room)), element(size_t(room)), number(size_t(room)), nodeCount(size_t(room)),
        nodeIds(8 * size_t(room)), positions(8 * size_t(room)), geometry1(size_t(room)), geometry2(size_t(room)) {}
  std::vector<int32_t> topology, element, number, nodeCount, nodeIds, positions, geometry1, geometry2;
  int32_t count = 0;
  // The nodes of entity k.
  std::vector<int32_t> nodesOf(int32_t k) const {
    int32_t at = 0;
    for (int32_t i = 0; i < k; ++i) at += nodeCount[size_t(i)];
    return {nodeIds.begin() + at, nodeIds.begin() + at + nodeCount[size_t(k)]};
  }
};

class FaceEdgeRegions : public GeometryRegionTest {
 protected:
  static constexpr int32_t kFaceType = 10;

  void SetUp() override {
    GeometryRegionTest::SetUp();
    // The fixture's default Load/BC type is not used for faces; this one resolves region 1 to the
    // faces of solids and of elements.
    selectDatatype(makeType(kFaceType, 1), 1, 1, "GEO_SOLID_BNDRY", "FEM_SOLID_BNDRY");
  }
  void TearDown() override {
    // The global list may still point at setting_, a member of this fixture, so it is emptied
    // before the fixture is destroyed and the pointer would dangle.
    EnvPrefList() = nullptr;
    GeometryRegionTest::TearDown();
  }
  // Makes setting_ the head of the preference list, replacing whatever the list held.
  void proximity(int32_t on) {
    setting_ = {nullptr, kEnvPrefInt, on, "fem_geo_lbc_prox_check"};
    EnvPrefList() = &setting_;
  }
  static void realPreference(int32_t number, float value) {
    // Adding comes first; when it returns a nonzero status, the value is set instead, so the
    // helper works whether or not the preference is already stored.
    if (DbFAddPreference(number, 3, 0, 0, value, "") != 0) {
      ASSERT_EQ(DbFSetPreference(number, 3, 0, 0, value, ""), 0);
    }
  }
  // The faces of the region through its family; status in status.
  static Entities faces(int32_t lbcId, int32_t room, int32_t* status, int32_t exclude = 1) {
    Entities f(room);
    // The room goes in as the count and is replaced by the number of faces on success. The helper
    // hands the status to the caller, so failures can be tested too.
    f.count = room;
    *status = RegnFaceRegionGet(lbcId, 1, exclude, &f.count, f.topology.data(), f.element.data(), f.number.data(),
                                f.nodeCount.data(), f.nodeIds.data(), f.positions.data(), f.geometry1.data(),
                                f.geometry2.data());
    return f;
  }
  // Calls the evaluator itself and not the family's bridge, so an exception reaches the test as
  // thrown. Evaluated edges are left out, as the first argument asks.
  static Entities edges(RegnEdgeEvaluator& e, int32_t room, int32_t sortByElement = 0) {
    Entities f(room);
    f.count = room;
    e.getElementEdges(1, &f.count, f.topology.data(), f.element.data(), f.number.data(), f.nodeCount.data(),
                      f.nodeIds.data(), f.positions.data(), f.geometry1.data(), f.geometry2.data(), sortByElement);
    return f;
  }
  static int32_t count(int32_t lbcId, int32_t regionId) {
    // Starts at -1, so a count that was not written shows up in the comparison.
    int32_t n = -1;
    EXPECT_EQ(RegnEvalCount(lbcId, regionId, &n), 0);
    return n;
  }
  // Node (1, 1, 0) moved from the bottom face onto the front face (y = 0):
  // the bottom faces round it then have corners on two surfaces, neither
  // holding all four.
  void splitCorner(const Box& b) {
    // The old tie is removed before the new one is made, which leaves the node on the front
    // surface alone.
    mDbDetachNodeFromGeometry(boxNode(1, 1, 0));
    associate(boxNode(1, 1, 0), 3, b.faces[2]);
  }

  EnvPrefEntry setting_{};
};

TEST_F(FaceEdgeRegions, ASolidFaceGivesEachElementFaceOnItsSurfaceOnce) {
  const Box b = box();
  const int32_t id = newLbc("bottom", kFaceType);
  fillRegion(id, 1, {146}, {b.solid}, {5});
  // The count is the room a fetch needs, not the number of faces it will find: 6 * 54 = 324 are
  // asked for, and nine are written.
  ASSERT_EQ(count(id, 1), 6 * 54);
  int32_t status = -1;
  const Entities f = faces(id, 6 * 54, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(f.count, 9);
  // Nine different elements for nine faces shows that no element face comes twice.
  std::set<int32_t> elements;
  for (int32_t k = 0; k < f.count; ++k) {
    EXPECT_EQ(f.geometry1[size_t(k)], b.solid);
    // Sub-id 5 counts the solid's faces from 1, while the fixture's array counts from 0, hence
    // index 4.
    EXPECT_EQ(f.geometry2[size_t(k)], b.faces[4]);
    ASSERT_EQ(f.nodeCount[size_t(k)], 4);
    for (const int32_t node : f.nodesOf(k)) EXPECT_LE(node, 16) << "a node of the bottom layer";
    elements.insert(f.element[size_t(k)]);
  }
  EXPECT_EQ(elements.size(), 9u);
}

TEST_F(FaceEdgeRegions, AFaceNamedDirectlyComesOnceInItsDirectFormAndEvaluatedElementsAreLeftOut) {
  const Box b = box();
  const int32_t id = newLbc("bottom", kFaceType);
  const int32_t corner = boxElement(0, 0, 0);
  // Face 3 of the corner element already lies on the solid's bottom face, so the region reaches it
  // in two ways.
  fillRegion(id, 1, {146, 153}, {b.solid, corner}, {5, 3});
  const int32_t n = count(id, 1);
  // The named face adds one to the room, 324 + 1 = 325, because the count is made before
  // duplicates are merged.
  ASSERT_EQ(n, 6 * 54 + 1);
  int32_t status = -1;
  const Entities f = faces(id, n, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(f.count, 9);
  const auto at = std::find(f.element.begin(), f.element.begin() + 9, corner) - f.element.begin();
  // Of the two forms of the same face the named one is kept, recognisable by its face number and
  // by geometric ids of 0. The total stays at nine.
  EXPECT_EQ(f.number[size_t(at)], 3);
  EXPECT_EQ(f.geometry1[size_t(at)], 0);
  EXPECT_EQ(f.geometry2[size_t(at)], 0);
  // Elements with rows of type 153 or 156 of this region are done.
  evaluated(id, {{153, boxElement(1, 1, 0), 3, 1}, {156, boxElement(2, 2, 0), 0, 1}});
  const Entities rest = faces(id, n, &status);
  ASSERT_EQ(status, 0);
  // A row takes out the whole element, whichever face it names: the one of type 156 has sub-id 0
  // and still counts. Nine faces less two elements leaves seven.
  EXPECT_EQ(rest.count, 7);
  for (int32_t k = 0; k < rest.count; ++k) {
    EXPECT_NE(rest.element[size_t(k)], boxElement(1, 1, 0));
    EXPECT_NE(rest.element[size_t(k)], boxElement(2, 2, 0));
  }
}

TEST_F(FaceEdgeRegions, TheRoomMustHoldTheCount) {
  const Box b = box();
  const int32_t id = newLbc("bottom", kFaceType);
  fillRegion(id, 1, {146}, {b.solid}, {5});
  const int32_t n = count(id, 1);
  f7test::PostedMessages posted;
  int32_t status = -1;
  // One place below the count is refused although nine faces would fit easily, because the room is
  // compared with the count and not with the result.
  const Entities shortOne = faces(id, n - 1, &status);
  EXPECT_EQ(status, kRegnArrayTooSmallCode);
  EXPECT_EQ(shortOne.count, n - 1) << "nothing written";
  EXPECT_EQ(RegnEvaluatorLbcId(RegnGetCachedEvaluators().face), 0) << "the family is reset";
  // The reset after the failure does not block the region: the same request with enough room
  // builds the family again and succeeds.
  faces(id, n, &status);
  EXPECT_EQ(status, 0);
}

TEST_F(FaceEdgeRegions, AFaceAcrossAnEdgeIsFoundOnlyByProximity) {
  const Box b = box();
  // The node has to be moved before the first count, so that each evaluator built below sees the
  // changed association.
  splitCorner(b);
  const int32_t id = newLbc("bottom and front", kFaceType);
  // Sub-ids 3 and 5 are the front and the bottom of the solid, index 2 and 4 in the fixture's
  // array.
  fillRegion(id, 1, {146, 146}, {b.solid, b.solid}, {3, 5});
  const int32_t n = count(id, 1);
  const int32_t across = boxElement(1, 0, 0);
  // Counts the faces of the element that lie on the bottom. The node test is needed because the
  // same element also has a face on the front; nodes up to 16 make up the bottom layer.
  auto bottomFaceOfAcross = [&](const Entities& f) {
    int32_t found = 0;
    for (int32_t k = 0; k < f.count; ++k) {
      if (f.element[size_t(k)] != across) continue;
      const std::vector<int32_t> nodes = f.nodesOf(k);
      if (std::all_of(nodes.begin(), nodes.end(), [](int32_t node) { return node <= 16; })) {
        ++found;
        EXPECT_EQ(f.geometry2[size_t(k)], b.faces[4]) << "on the bottom surface";
      }
    }
    return found;
  };
  int32_t status = -1;
  const Entities byAssociation = faces(id, n, &status);
  ASSERT_EQ(status, 0);
  // The four bottom faces at the moved node lose a corner to the front.
  EXPECT_EQ(byAssociation.count, 14);
  EXPECT_EQ(bottomFaceOfAcross(byAssociation), 0);

  // Switched on after the first fetch, so the same region and the same mesh give both results and
  // the setting alone explains the difference.
  proximity(1);
  realPreference(1107, 150);
  // Both values are out of range, one above 100 and one negative, and the message text shows the
  // defaults of 20 and 30 in their place.
  realPreference(1108, -5);
  f7test::PostedMessages posted;
  const Entities byProximity = faces(id, n, &status);
  ASSERT_EQ(status, 0);
  // Proximity brings the four lost faces back, each one once, and files the chosen one under the
  // bottom surface.
  EXPECT_EQ(byProximity.count, 18);
  EXPECT_EQ(bottomFaceOfAcross(byProximity), 1);
  // The message is searched for by its code, so others posted by the same fetch do not disturb the
  // test.
  const auto message = std::find_if(posted.all().begin(), posted.all().end(),
                                    [](const f7test::PostedMessage& m) { return m.code == 67001007; });
  ASSERT_NE(message, posted.all().end());
  // It names the Load/BC and the faces found by proximity alone, and the
  // out-of-range preferences act as their defaults.
  const std::string expected = "Load/BC bottom and front: " + std::to_string(byProximity.count - byAssociation.count) +
                               " faces found by proximity, within  20.0 percent and  30.0 degrees";
  EXPECT_NE(message->text.find(expected), std::string::npos) << message->text;
}

TEST_F(FaceEdgeRegions, FacesFetchedForTheLoadBcCarryBothGeometricIds) {
  const Box b = box();
  const int32_t id = newLbc("bottom", kFaceType);
  fillRegion(id, 1, {146}, {b.solid}, {5});
  const int32_t region = 1, dynamic = 0, flags[3] = {0, 0, 0}, femType = 153;
  int32_t n = 0;
  ASSERT_EQ(LBC_DB_COUNT_UNEVAL(&id, &region, &femType, &dynamic, &n), 0);
  // This interface announces entities and not faces, six for each, so its count is six times that
  // of RegnEvalCount: 6 * 324 = 1944.
  ASSERT_EQ(n, 6 * 6 * 54) << "six entities a face";
  // The fetch takes its room in faces, so the announced count must be divided by six before it is
  // used. The node and position arrays need eight places for each face.
  n = 6 * 54;
  const size_t room = size_t(n);
  std::vector<int32_t> topologies(room), ids(room), subIds(room), assoc(room), nodes(8 * room), positions(8 * room),
      geo1(room), geo2(room);
  ASSERT_EQ(LBC_DB_GET_UNEVAL(&id, &region, &dynamic, flags, &femType, &n, topologies.data(), ids.data(),
                              subIds.data(), assoc.data(), nodes.data(), positions.data(), geo1.data(), geo2.data()),
            0);
  ASSERT_EQ(n, 9);
  for (int32_t k = 0; k < n; ++k) {
    EXPECT_EQ(geo1[size_t(k)], b.solid);
    EXPECT_EQ(geo2[size_t(k)], b.faces[4]);
    EXPECT_EQ(assoc[size_t(k)], 4);
  }
}

TEST_F(FaceEdgeRegions, ASurfaceEdgeGivesTheElementEdgesAlongItsCurve) {
  const Plate p = plate();
  const int32_t id = newLbc();
  fillRegion(id, 2, {149}, {p.surface}, {1});
  // As with faces, the count is an upper bound: 64 places are asked for and four edges are found
  // on the curve.
  EXPECT_EQ(count(id, 2), 4 * 16);
  RegnEdgeEvaluator e{RegnAppRegion(id, 2)};
  const Entities f = edges(e, 64);
  ASSERT_EQ(f.count, 4);
  for (int32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(f.element[size_t(k)], 100 + k);
    EXPECT_EQ(f.number[size_t(k)], 1);
    EXPECT_EQ(f.nodeCount[size_t(k)], 2);
    // Edge 1 joins an element's first two corners, which here lie on the curve in the order in
    // which the plate's nodes run.
    EXPECT_EQ(f.nodesOf(k), (std::vector<int32_t>{plateNode(k, 0), plateNode(k + 1, 0)}));
    EXPECT_EQ(f.geometry1[size_t(k)], p.surface);
    EXPECT_EQ(f.geometry2[size_t(k)], p.edges[0]);
  }
}

TEST_F(FaceEdgeRegions, OnlyTheEdgeAtAnElementsLowestPositionOnTheCurveIsTaken) {
  const Plate p = plate();
  // Positions 1 < 2 < 3 on the curve, with edges (1, 2) and (2, 3).
  node(60, {2, 0.5f, 0});
  // Three corners lie on the curve and node 60 lies off it, so edges 1 and 2 of this element both
  // run along the curve. Edge 1 holds the lowest position and is the one taken.
  makeElement(600, kQuad4, {plateNode(1, 0), plateNode(2, 0), plateNode(3, 0), 60}, 3, p.surface);
  const int32_t id = newLbc();
  fillRegion(id, 2, {149}, {p.surface}, {1});
  RegnEdgeEvaluator e{RegnAppRegion(id, 2)};
  const Entities f = edges(e, e.count());
  std::vector<int32_t> numbers;
  // The plate's own elements also have edges on this curve, so the list is narrowed down to the
  // new element.
  for (int32_t k = 0; k < f.count; ++k)
    if (f.element[size_t(k)] == 600) numbers.push_back(f.number[size_t(k)]);
  EXPECT_EQ(numbers, std::vector<int32_t>{1});
}

// Edges named directly come once each, in (element, edge) order; beside
// the edges of a surface they are made unique with them, the named one kept,
// and come first unless sorted by element.
TEST_F(FaceEdgeRegions, NamedEdgesComeOnceBesideTheSurfaceEdgesAndAMissingElementFails) {
  const Plate p = plate();
  // The triangle lies on the same surface, and its edge 1 shares both nodes with edge 1 of element
  // 100. They belong to different elements and so remain two entities.
  makeElement(120, kTria3, {plateNode(0, 0), plateNode(1, 0), plateNode(1, 1)}, 3, p.surface);
  const int32_t named = newLbc();
  fillRegion(named, 2, {154, 154, 154}, {120, 101, 120}, {1, 3, 1});
  RegnEdgeEvaluator alone{RegnAppRegion(named, 2)};
  // With named edges alone the flag makes no difference: both passes give 101 before 120, and the
  // repeated row comes once.
  for (const int32_t sortByElement : {0, 1}) {
    const Entities f = edges(alone, alone.count(), sortByElement);
    ASSERT_EQ(f.count, 2);
    EXPECT_EQ(f.element[0], 101);
    EXPECT_EQ(f.number[0], 3);
    EXPECT_EQ(f.element[1], 120);
    EXPECT_EQ(f.geometry1[1], 0);
    // Edge 3 runs from the third corner to the fourth, which reverses the direction in which the
    // nodes are numbered.
    EXPECT_EQ(f.nodesOf(0), (std::vector<int32_t>{plateNode(2, 1), plateNode(1, 1)}));
  }
  const int32_t both = newLbc("both");
  // The surface's first curve also yields edge 1 of 102 and of 120, both of them named here. They
  // must come once, with surface 0 from the named row.
  fillRegion(both, 2, {149, 154, 154, 154}, {p.surface, 120, 101, 102}, {1, 1, 3, 1});
  RegnEdgeEvaluator mixed{RegnAppRegion(both, 2)};
  using Edge = std::array<int32_t, 3>;  // element, edge number, surface
  auto listed = [](const Entities& f) {
    std::vector<Edge> out;
    for (int32_t k = 0; k < f.count; ++k)
      out.push_back({f.element[size_t(k)], f.number[size_t(k)], f.geometry1[size_t(k)]});
    return out;
  };
  const int32_t s = p.surface;
  // Unsorted, the named edges come first in the order of their rows, 120, 101, 102, followed by
  // what the surface adds: 100, 101 and 103.
  EXPECT_EQ(listed(edges(mixed, mixed.count(), 0)),
            (std::vector<Edge>{{120, 1, 0}, {101, 3, 0}, {102, 1, 0}, {100, 1, s}, {101, 1, s}, {103, 1, s}}));
  // Sorted by element, the two groups mix, and the edge number decides within an element: 101
  // gives edge 1 from the surface and then its named edge 3.
  EXPECT_EQ(listed(edges(mixed, mixed.count(), 1)),
            (std::vector<Edge>{{100, 1, s}, {101, 1, s}, {101, 3, 0}, {102, 1, 0}, {103, 1, s}, {120, 1, 0}}));
  const int32_t missing = newLbc("missing");
  fillRegion(missing, 2, {154}, {999}, {1});
  // Building the evaluator does not look the element up; the failure comes with the fetch, which
  // is why just that call stands inside the try block.
  RegnEdgeEvaluator none{RegnAppRegion(missing, 2)};
  try {
    edges(none, 1);
    FAIL() << "the element does not exist";
  } catch (const RegnDbException& failure) {
    // The status of the failed read is the exception's first parameter. A missing element is an
    // error here, while the element evaluator leaves it out without one.
    EXPECT_EQ(failure.params().intAt(0), 13000041);
  }
}

}  // namespace
