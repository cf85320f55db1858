#pragma once
// Geometry records written through the store's class operations, with
// their blobs, and meshes associated with them: a plate of 4 x 4
// quadrilaterals on a planar surface with its edge curves, and a box of
// 3 x 3 x 3 hexahedra on a solid of six planar faces whose boundary nodes
// are associated with its faces, edges and vertices.
#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "db/geometry/geometry_records.h"
#include "db/geometry/geometry_references.h"
#include "db/geometry/geometry_table.h"
#include "db/fem/node_table.h"
#include "db/util/btree_index.h"
#include "db/util/record_heap.h"
#include "db/util/table_class.h"
#include "mesh_region_fixture.h"
#include "sgm/db/store_blobs.h"

class GeometryRegionTest : public MeshRegionTest {
 protected:
  static constexpr int32_t kHex8 = 28;
  using P = std::array<float, 3>;

  // A node at xyz.
  static void node(int32_t id, P xyz) {
    int32_t frames[2] = {0, 0}, failing = 0;
    ASSERT_EQ(DbFCreateNodes(1, frames, frames + 1, xyz.data(), 1, &id, &failing), 0);
  }
  // The node's association with geometry (1 point, 2 curve, 3 surface,
  // 4 solid) and its parameters there.
  static void associate(int32_t nodeId, int32_t kind, int32_t geometryId, P params = {0, 0, 0}) {
    DbPersistentPtr p{};
    ASSERT_EQ(mDbLookupNodeKeyId(nodeId, &p), 0);
    const int32_t forward[3] = {kind, geometryId, nodeId}, reverse[3] = {nodeId, kind, geometryId};
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geometry"), forward, &p), 0);
    ASSERT_EQ(dbIndexInsert(dbClassIndex(kDbNodeClass, "geo_node_index"), reverse, params.data()), 0);
  }

  int32_t point(P xyz) {
    const int32_t id = record(0, {}, 4, 0, 0, &xyz);
    points_[id] = xyz;
    return id;
  }
  // A straight curve between two points, which list it.
  int32_t curve(int32_t a, int32_t b) {
    const int32_t id = record(1, {a, b}, 4, geomrec::kCurvePointCount, geomrec::kCurvePoints, nullptr);
    setBlob(1, id, lineBlob(points_[a], points_[b]).words);
    for (const int32_t p : {a, b}) EXPECT_EQ(mDbAddPointRef(p, id), 0);
    return id;
  }
  // The plane x = o + u du + v dv bounded by its edge curves, which list it.
  int32_t plane(P o, P du, P dv, const std::vector<int32_t>& edges) {
    GeometryBlob blob = planeBlob();
    blob.Placement({du[0], dv[0], 0, o[0], du[1], dv[1], 0, o[1], du[2], dv[2], 1, o[2]});
    return surface(blob, edges);
  }
  int32_t surface(const GeometryBlob& blob, const std::vector<int32_t>& edges) {
    const int32_t id =
        record(2, edges, geomrec::kEdgeEntrySize, geomrec::kSurfaceEdgeCount, geomrec::kSurfaceEdges, nullptr);
    setBlob(2, id, blob.words);
    for (const int32_t c : edges) EXPECT_EQ(mDbAddCurveRef(c, id), 0);
    return id;
  }
  // A solid of the faces; each face lists it.
  int32_t solid(const std::vector<int32_t>& faces) {
    const int32_t id =
        record(3, faces, geomrec::kEdgeEntrySize, geomrec::kSolidFaceCount, geomrec::kSolidFaces, nullptr);
    for (const int32_t s : faces) {
      std::vector<int32_t> solids;
      EXPECT_EQ(geomrec::storedListWords(geom::kSurface, s, geomrec::kSurfaceSolidCount, geomrec::kSurfaceSolids, 4,
                                         solids),
                0);
      solids.push_back(id);
      DbPersistentPtr list{};
      void* l = nullptr;
      EXPECT_EQ(mDbAllocRecord(0, &list, &l, 4 * int32_t(solids.size())), 0);
      for (size_t i = 0; i < solids.size(); ++i) geomrec::setWord(l, 4 * int32_t(i), solids[i]);
      void* a = nullptr;
      EXPECT_EQ(mDbGetSurfaceWriteKeyId(s, &a), 0);
      geomrec::setPointer(a, geomrec::kSurfaceSolids, list);
      geomrec::setWord(a, geomrec::kSurfaceSolidCount, int32_t(solids.size()));
    }
    return id;
  }
  // Word w of entry i of a solid's face list (kind 3 class) or a surface's
  // edge list.
  static void setEntryWord(int32_t classNumber, int32_t id, int32_t i, int32_t w, int32_t value) {
    void* a = nullptr;
    ASSERT_EQ(geom::writeKeyId(*geomrec::kindTable(classNumber), id, &a), 0);
    void* l = nullptr;
    ASSERT_EQ(dbAddressForWrite(geomrec::pointerAt(a, classNumber == 2 ? geomrec::kSurfaceEdges
                                                                        : geomrec::kSolidFaces),
                                &l),
              0);
    geomrec::setWord(l, geomrec::kEdgeEntrySize * i + 4 * w, value);
  }

  // The plate z = 0 over [0, 4]^2: nodes 1 + i + 5 j at (i, j), element
  // 100 + i + 4 j; interior nodes on the surface, side nodes on their
  // curve, corner nodes on their point.
  struct Plate {
    int32_t surface = 0;
    std::array<int32_t, 4> corners{}, edges{};  // edges: y = 0, x = 4, y = 4, x = 0
  };
  // reversed: u along y and v along x, so that the normal is -z.
  Plate plate(bool reversed = false) {
    Plate p;
    p.corners = {point({0, 0, 0}), point({4, 0, 0}), point({4, 4, 0}), point({0, 4, 0})};
    for (int32_t k = 0; k < 4; ++k) p.edges[k] = curve(p.corners[k], p.corners[(k + 1) % 4]);
    const P x{4, 0, 0}, y{0, 4, 0};
    p.surface = plane({0, 0, 0}, reversed ? y : x, reversed ? x : y, {p.edges[0], p.edges[1], p.edges[2], p.edges[3]});
    for (int32_t j = 0; j <= 4; ++j)
      for (int32_t i = 0; i <= 4; ++i) {
        const int32_t id = plateNode(i, j);
        node(id, {float(i), float(j), 0});
        const bool side[4] = {j == 0, i == 4, j == 4, i == 0};
        int32_t sides = 0, last = -1;
        for (int32_t k = 0; k < 4; ++k)
          if (side[k]) ++sides, last = k;
        if (sides == 0)
          associate(id, 3, p.surface, reversed ? P{j / 4.0f, i / 4.0f, 0} : P{i / 4.0f, j / 4.0f, 0});
        else if (sides == 1)
          associate(id, 2, p.edges[last]);
        else
          associate(id, 1, p.corners[i == 0 ? (j == 0 ? 0 : 3) : (j == 0 ? 1 : 2)]);
      }
    for (int32_t j = 0; j < 4; ++j)
      for (int32_t i = 0; i < 4; ++i)
        makeElement(100 + i + 4 * j, kQuad4,
                    {plateNode(i, j), plateNode(i + 1, j), plateNode(i + 1, j + 1), plateNode(i, j + 1)}, 3,
                    p.surface);
    return p;
  }
  static int32_t plateNode(int32_t i, int32_t j) { return 1 + i + 5 * j; }

  // The box [0, 3]^3: nodes 1 + i + 4 j + 16 k at (i, j, k), hexahedra
  // 200 + i + 3 j + 9 k on the solid; faces x = 0, x = 3, y = 0, y = 3,
  // z = 0, z = 3 with outward normals.
  struct Box {
    int32_t solid = 0;
    std::array<int32_t, 6> faces{};
  };
  Box box() {
    Box b;
    std::map<std::array<int32_t, 3>, int32_t> corner;
    for (int32_t k = 0; k <= 1; ++k)
      for (int32_t j = 0; j <= 1; ++j)
        for (int32_t i = 0; i <= 1; ++i) corner[{i, j, k}] = point({3.0f * i, 3.0f * j, 3.0f * k});
    std::map<std::pair<int32_t, int32_t>, int32_t> edge;
    auto edgeOf = [&](std::array<int32_t, 3> a, std::array<int32_t, 3> c) {
      const int32_t pa = corner[a], pc = corner[c];
      const auto key = std::make_pair(std::min(pa, pc), std::max(pa, pc));
      if (!edge.count(key)) edge[key] = curve(key.first, key.second);
      return edge[key];
    };
    // Each face: origin corner and the two corners its u and v lead to.
    struct Face {
      std::array<int32_t, 3> o, u, v;
    } faces[6] = {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
                  {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
                  {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}};
    for (int32_t f = 0; f < 6; ++f) {
      const Face& fc = faces[f];
      std::array<int32_t, 3> uv;
      for (int32_t k = 0; k < 3; ++k) uv[k] = fc.u[k] + fc.v[k] - fc.o[k];
      auto at = [](std::array<int32_t, 3> c) { return P{3.0f * c[0], 3.0f * c[1], 3.0f * c[2]}; };
      const P o = at(fc.o), pu = at(fc.u), pv = at(fc.v);
      b.faces[f] = plane(o, {pu[0] - o[0], pu[1] - o[1], pu[2] - o[2]}, {pv[0] - o[0], pv[1] - o[1], pv[2] - o[2]},
                         {edgeOf(fc.o, fc.u), edgeOf(fc.u, uv), edgeOf(uv, fc.v), edgeOf(fc.v, fc.o)});
    }
    b.solid = solid({b.faces.begin(), b.faces.end()});
    for (int32_t k = 0; k <= 3; ++k)
      for (int32_t j = 0; j <= 3; ++j)
        for (int32_t i = 0; i <= 3; ++i) {
          const int32_t id = boxNode(i, j, k);
          node(id, {float(i), float(j), float(k)});
          const int32_t c[3] = {i, j, k};
          int32_t onSides = 0, face = -1;
          for (int32_t a = 0; a < 3; ++a)
            if (c[a] == 0 || c[a] == 3) ++onSides, face = 2 * a + (c[a] == 3);
          if (onSides == 0) continue;
          if (onSides == 1) {
            associate(id, 3, b.faces[face]);
          } else if (onSides == 3) {
            associate(id, 1, corner[{i / 3, j / 3, k / 3}]);
          } else {
            // On an edge: between the two corners that share its sides.
            std::array<int32_t, 3> a{}, e{};
            for (int32_t x = 0; x < 3; ++x) {
              const bool side = c[x] == 0 || c[x] == 3;
              a[x] = side ? c[x] / 3 : 0;
              e[x] = side ? c[x] / 3 : 1;
            }
            associate(id, 2, edgeOf(a, e));
          }
        }
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i)
          makeElement(boxElement(i, j, k), kHex8,
                      {boxNode(i, j, k), boxNode(i + 1, j, k), boxNode(i + 1, j + 1, k), boxNode(i, j + 1, k),
                       boxNode(i, j, k + 1), boxNode(i + 1, j, k + 1), boxNode(i + 1, j + 1, k + 1),
                       boxNode(i, j + 1, k + 1)},
                      4, b.solid);
    return b;
  }
  static int32_t boxNode(int32_t i, int32_t j, int32_t k) { return 1 + i + 4 * j + 16 * k; }
  static int32_t boxElement(int32_t i, int32_t j, int32_t k) { return 200 + i + 3 * j + 9 * k; }

 private:
  // A record of the class (0 point to 3 solid) with its list, through the
  // class operations.
  static int32_t record(int32_t classNumber, const std::vector<int32_t>& items, int32_t itemSize, int32_t countOffset,
                        int32_t listOffset, const P* xyz) {
    const DbClassOps* ops = dbClassOps(classNumber);
    DbPersistentPtr p{};
    EXPECT_EQ(ops->allocate(classNumber, 0, &p), 0);
    void* a = nullptr;
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    geomrec::setWord(a, geomrec::kLabel, 0);
    if (countOffset > 0) geomrec::setWord(a, countOffset, int32_t(items.size()));
    // Sound blobs: a straight line at the origin, a bounded plane a header
    // long, a body with its centre at the origin.
    const int32_t words = classNumber == 1 ? 27 : classNumber == 2 ? 27 : classNumber == 3 ? 31 : 8;
    EXPECT_EQ(ops->allocate(classNumber, words, &p), 0);
    EXPECT_EQ(dbAddressForWrite(p, &a), 0);
    const int32_t blobOffset =
        classNumber == 0 ? geomrec::kPointBlob : classNumber == 1 ? geomrec::kCurveBlob : geomrec::kSurfaceBlob;
    void* b = nullptr;
    EXPECT_EQ(dbAddressForWrite(geomrec::pointerAt(a, blobOffset), &b), 0);
    if (xyz) {
      std::memcpy(static_cast<uint8_t*>(b) + geomrec::kPointBlobXyz, xyz->data(), 12);
    } else {
      geomrec::setWord(b, 0, classNumber == 1 ? 106 : classNumber == 2 ? 1013 : 2002);
      geomrec::setWord(b, 4, words);
      geomrec::setWord(b, 20, classNumber == 1 ? 22 : classNumber == 2 ? 28 : 29);
    }
    if (!items.empty()) {
      void* l = nullptr;
      EXPECT_EQ(dbAddressForWrite(geomrec::pointerAt(a, listOffset), &l), 0);
      for (size_t i = 0; i < items.size(); ++i) {
        geomrec::setWord(l, int32_t(i) * itemSize, items[i]);
        if (itemSize == geomrec::kEdgeEntrySize) geomrec::setWord(l, int32_t(i) * itemSize + 4, 1);
      }
    }
    EXPECT_EQ(ops->construct(classNumber, &p), 0);
    EXPECT_EQ(dbAddressForRead(p, &a), 0);
    return geomrec::word(a, geomrec::kId);
  }
  static void setBlob(int32_t classNumber, int32_t id, const std::vector<int32_t>& words) {
    DbPersistentPtr p{};
    ASSERT_EQ(dbMalloc(0, 4 * int32_t(words.size()), &p), 0);
    void* b = nullptr;
    ASSERT_EQ(dbAddressForWrite(p, &b), 0);
    std::memcpy(b, words.data(), 4 * words.size());
    void* a = nullptr;
    ASSERT_EQ(geom::writeKeyId(*geomrec::kindTable(classNumber), id, &a), 0);
    geomrec::setPointer(a, classNumber == 1 ? geomrec::kCurveBlob : geomrec::kSurfaceBlob, p);
  }

  std::map<int32_t, P> points_;
};
