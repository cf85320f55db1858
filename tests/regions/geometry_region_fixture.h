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
#include "db/geometry/geometry_table.h"
#include "db/fem/node_table.h"
#include "db/util/record_heap.h"
#include "mesh_region_fixture.h"
#include "support/geometry_records_builder.h"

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
  void associate(int32_t nodeId, int32_t kind, int32_t geometryId, P params = {0, 0, 0}) {
    builder_.associate(nodeId, kind, geometryId, params);
    EXPECT_EQ(builder_.failure(), "");
  }
  int32_t point(P xyz) { return built(builder_.point(xyz)); }
  // A straight curve between two points, which list it.
  int32_t curve(int32_t a, int32_t b) { return built(builder_.curve(a, b)); }
  // The plane x = o + u du + v dv bounded by its edge curves, which list it.
  int32_t plane(P o, P du, P dv, const std::vector<int32_t>& edges) { return built(builder_.plane(o, du, dv, edges)); }
  int32_t surface(const GeometryBlob& blob, const std::vector<int32_t>& edges) {
    return built(builder_.surface(blob, edges));
  }
  // A solid of the faces; each face lists it.
  int32_t solid(const std::vector<int32_t>& faces) { return built(builder_.solid(faces)); }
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
    const f7test::GeometryRecordsBuilder::Box g = builder_.box({0, 0, 0}, {3, 3, 3});
    EXPECT_EQ(builder_.failure(), "");
    b.solid = g.solid;
    b.faces = g.faces;
    const auto& corner = g.corners;
    auto edgeOf = [&](std::array<int32_t, 3> a, std::array<int32_t, 3> e) { return g.edge(a, e); };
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
            associate(id, 1, corner.at({i / 3, j / 3, k / 3}));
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
  // What a builder step gave, with its failure reported.
  template <class T>
  T built(T value) {
    EXPECT_EQ(builder_.failure(), "");
    return value;
  }
  f7test::GeometryRecordsBuilder builder_;
};
