// Six-face solids: filing the faces of hexahedra, wedges and pyramids from
// their corner tables, the turns the reorientation stub refuses, the stored
// layout and corner points, the over-parametrised faces and the refit of
// the capacity entry, and completing a five-face table.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/six_face_refit.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using Row = std::array<int32_t, 4>;
using Table = std::array<Row, 6>;
using P3 = std::array<float, 3>;

// The box [0, 2] x [0, 3] x [0, 1], vertex k at solid corner Vk: V0 (0,0,0),
// V1 (0,1,0), V2 (1,1,0), V3 (1,0,0), V4 (0,0,1), V5 (0,1,1), V6 (1,1,1),
// V7 (1,0,1) in (u, v, w) = (x / 2, y / 3, z).
std::map<int32_t, P3> BoxVertices() {
  // Row k holds the corner Vk, so the vertex numbers in the tables double as corner numbers in the
  // stored solid.
  const int uvw[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  std::map<int32_t, P3> v;
  for (int k = 0; k < 8; ++k) v[k] = {2.0f * uvw[k][0], 3.0f * uvw[k][1], 1.0f * uvw[k][2]};
  return v;
}

// Faces lying as the solid needs them: base u = 0, opposite u = 1, sides
// v = 0, v = 1, w = 0, w = 1.
constexpr Table kHexahedron = {{{0, 4, 5, 1}, {3, 7, 6, 2}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 2, 3}, {4, 5, 6, 7}}};

// The bilinear ParametricBiCubic through the vertices at corners 1 (0, 0),
// 2 (0, 1), 3 (1, 1), 4 (1, 0) of its (s, t).
f7test::GeometryBlob Face(const Row& row, const std::map<int32_t, P3>& at) {
  // The row goes round the face, so its third entry is the corner (1, 1) and its fourth (1, 0).
  const P3 &p00 = at.at(row[0]), &p01 = at.at(row[1]), &p11 = at.at(row[2]), &p10 = at.at(row[3]);
  std::vector<float> tail(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // The sixteen points lie at thirds of s and t, with s running fastest and each coordinate in
      // its own block of 16. A vertex repeated in the row simply collapses that side of the face.
      const float s = i / 3.0f, t = j / 3.0f;
      for (int c = 0; c < 3; ++c)
        tail[16 * c + i + 4 * j] = (1 - s) * (1 - t) * p00[c] + (1 - s) * t * p01[c] + s * t * p11[c] + s * (1 - t) * p10[c];
    }
  return f7test::GeometryBlob::Surface(1009, tail);
}

// Input and output of one build. The faces are kept twice: end to end in surfaces, as the builders
// read them, and one by one in faces, for comparison with the stored copies.
struct Solid {
  Table table;
  std::vector<int32_t> surfaces, blob;
  std::vector<std::vector<int32_t>> faces;
  int32_t status = -1;

  // Every vertex named in the table must be in the map, even for tables meant to fail, because
  // Face looks it up with at(), which throws on a missing key.
  Solid(const Table& t, const std::map<int32_t, P3>& at) : table(t) {
    for (const Row& r : t) {
      faces.push_back(Face(r, at).words);
      surfaces.insert(surfaces.end(), faces.back().begin(), faces.back().end());
    }
    // The room beyond the faces and fixed words is for BuildX, whose replacement faces are longer
    // than the given ones. The filler -5 shows where writing stopped.
    blob.assign(surfaces.size() + 58 + 200000, -5);
  }
  int32_t Total() const { return static_cast<int32_t>(surfaces.size()); }
  void Build() { GEO_BUILD_SIX_FACE_SOLID(surfaces.data(), &table[0][0], blob.data(), &status); }
  void BuildX(int32_t size) { GEO_BUILD_SIX_FACE_SOLID_X(surfaces.data(), &table[0][0], blob.data(), &size, &status); }
  P3 Corner(int k) const {
    // The eight corner points are the last 24 words of the solid, so they are found from its total
    // length, whatever the faces measure.
    const int32_t at = blob[1] - 24 + 3 * k;
    return {BlobReal(blob.data(), at), BlobReal(blob.data(), at + 1), BlobReal(blob.data(), at + 2)};
  }
  // Type codes of the six stored faces.
  std::vector<int32_t> StoredTypes() const {
    std::vector<int32_t> types;
    // Word 5 is the one-based start of the first face. Each face holds its own length in its
    // second word, which leads to the next one.
    int32_t at = blob[5] - 1;
    for (int f = 0; f < 6; ++f) {
      types.push_back(blob[at]);
      at += blob[at + 1];
    }
    return types;
  }
};

class SixFaceSolidTest : public f7test::ToleranceDbTest {
 protected:
  // Some tests install their own deviation function in the shared refit settings; resetting after
  // each test keeps it from reaching the next.
  void TearDown() override {
    SixFaceRefitStateReset();
    f7test::ToleranceDbTest::TearDown();
  }
};

TEST_F(SixFaceSolidTest, HexahedronLyingRightStoresFacesInOrderThenCorners) {
  // The input order differs from the stored one: opposite third, sides
  // v = 1 and w = 0 swapped.
  const Table input = {kHexahedron[0], kHexahedron[2], kHexahedron[1], kHexahedron[4], kHexahedron[3], kHexahedron[5]};
  Solid s(input, BoxVertices());
  s.Build();
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.blob[0], 2006);
  EXPECT_EQ(s.blob[2], 52054);
  EXPECT_EQ(s.blob[3], 0);
  EXPECT_EQ(s.blob[5], 29);
  // The 52 fixed words are 28 in front of the faces and 8 * 3 = 24 for the corner points behind
  // them.
  EXPECT_EQ(s.blob[1], 52 + s.Total());
  // Stored: base, opposite, v = 0, v = 1, w = 0, w = 1.
  const int order[6] = {0, 2, 1, 4, 3, 5};
  int32_t at = 28;
  for (int f = 0; f < 6; ++f) {
    const std::vector<int32_t>& face = s.faces[order[f]];
    EXPECT_TRUE(std::equal(face.begin(), face.end(), s.blob.begin() + at)) << "stored face " << f + 1;
    at += face[1];
  }
  EXPECT_EQ(at, 28 + s.Total());
  const std::map<int32_t, P3> v = BoxVertices();
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.Corner(k)[c], v.at(k)[c], 1e-5f) << "V" << k << " coordinate " << c;
  // The word just behind the stated length must still be filler.
  EXPECT_EQ(s.blob[s.blob[1]], -5);
}

TEST_F(SixFaceSolidTest, WedgeLyingRightBuilds) {
  // The opposite face collapsed to the edge 3-2 at x = 2, z = 0.5.
  std::map<int32_t, P3> v = BoxVertices();
  // Vertices 7 and 6 stay in the map at the places of 3 and 2. The table no longer names them, but
  // the solid still stores eight corners, and V7 and V6 are compared with these entries.
  v[3] = v[7] = {2, 0, 0.5f};
  v[2] = v[6] = {2, 3, 0.5f};
  const Table wedge = {{{0, 4, 5, 1}, {3, 3, 2, 2}, {0, 3, 3, 4}, {1, 2, 2, 5}, {0, 1, 2, 3}, {4, 5, 2, 3}}};
  Solid s(wedge, v);
  s.Build();
  ASSERT_EQ(s.status, 0);
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.Corner(k)[c], v.at(k)[c], 1e-5f) << "V" << k;
}

TEST_F(SixFaceSolidTest, TablesThatAreNoSolidFail) {
  // In the second case vertex 9 stands where 4 belongs, so that row shares just vertex 0 with the
  // base. In the third, the last row shares nothing with the base, which leaves three faces on its
  // edges.
  struct Case {
    const char* name;
    Table table;
  } cases[] = {
      {"two faces collapsed to edges",
       {{{0, 4, 5, 1}, {3, 7, 6, 2}, {0, 0, 4, 4}, {1, 1, 5, 5}, {0, 1, 2, 3}, {4, 5, 6, 7}}}},
      {"a face sharing one vertex with the base",
       {{{0, 4, 5, 1}, {3, 7, 6, 2}, {0, 3, 7, 9}, {1, 2, 6, 5}, {0, 1, 2, 3}, {4, 5, 6, 7}}}},
      {"three sides", {{{0, 4, 5, 1}, {3, 7, 6, 2}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 2, 3}, {8, 9, 10, 11}}}},
  };
  std::map<int32_t, P3> v = BoxVertices();
  // These vertices need a position merely so that the faces can be made; the tables are refused
  // for their numbering.
  for (int32_t k = 8; k < 12; ++k) v[k] = {5, 5, float(k)};
  for (const Case& c : cases) {
    Solid s(c.table, v);
    s.Build();
    EXPECT_EQ(s.status, 38000406) << c.name;
  }
}

TEST_F(SixFaceSolidTest, FacesThatMustTurnEndWithTheStubsValue) {
  std::map<int32_t, P3> v = BoxVertices();
  // The side on base corners 1 and 2 with them at its positions 2 and 1.
  Table turned = kHexahedron;
  // The same cycle as {0, 3, 7, 4}, started one vertex earlier: the face covers the same area, but
  // 0 moves from position 1 to 2 and 4 from position 4 to 1.
  turned[2] = {4, 0, 3, 7};
  // A pyramid: the opposite face collapsed to the apex 9, always turned.
  v[9] = {2, 1.5f, 0.5f};
  const Table pyramid = {{{0, 4, 5, 1}, {9, 9, 9, 9}, {0, 9, 9, 4}, {1, 9, 9, 5}, {0, 1, 9, 9}, {4, 5, 9, 9}}};
  for (const Table& t : {turned, pyramid}) {
    Solid s(t, v);
    s.Build();
    EXPECT_EQ(s.status, 43);
  }
}

TEST_F(SixFaceSolidTest, CapacityEntryRefusesRoomBelowFacesAndFixedWords) {
  // Faces given only by their lengths: the capacity is checked first.
  const int32_t lengths[6] = {100, 200, 150, 100, 100, 120};
  std::vector<int32_t> surfaces;
  for (int32_t l : lengths) {
    std::vector<int32_t> f(l, 0);
    f[1] = l;
    surfaces.insert(surfaces.end(), f.begin(), f.end());
  }
  std::vector<int32_t> blob(900, -5);
  const int32_t size = 821;
  int32_t status = -1;
  GEO_BUILD_SIX_FACE_SOLID_X(surfaces.data(), &kHexahedron[0][0], blob.data(), &size, &status);
  EXPECT_EQ(status, 1);
  // The refusal must leave the output untouched.
  EXPECT_EQ(blob, std::vector<int32_t>(900, -5));
}

TEST_F(SixFaceSolidTest, NoScratchIsStatusOne) {
  Solid s(kHexahedron, BoxVertices());
  // The pool is told to refuse one request, and the setting is cleared after the build so that
  // later tests get their scratch.
  MemWordPoolRefuseNext(1);
  s.Build();
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(s.status, 1);
}

// Reports a deviation of 1 for whatever it is given, so the refit counts as a miss and the 2006
// solid stays.
void FarDeviation(const int32_t*, const int32_t*, const float*, const float*, float* deviation) { *deviation = 1.0f; }

TEST_F(SixFaceSolidTest, CapacityEntryOverParametrisesFacesAndKeepsTheSolidWhenTheRefitMisses) {
  SixFaceRefitSettingsRef().deviation = FarDeviation;
  Solid s(kHexahedron, BoxVertices());
  s.BuildX(static_cast<int32_t>(s.blob.size()));
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.blob[0], 2006);
  // All six faces are now of type 1037. They are longer than the 1009 faces they replace, so the
  // solid outgrows 52 + Total().
  EXPECT_EQ(s.StoredTypes(), std::vector<int32_t>(6, 1037));
  EXPECT_GT(s.blob[1], 52 + s.Total());
  const std::map<int32_t, P3> v = BoxVertices();
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.Corner(k)[c], v.at(k)[c], 1e-5f) << "V" << k;
  EXPECT_EQ(SixFaceRefitSize(), 0);
}

TEST_F(SixFaceSolidTest, ReplacementsThatDoNotFitLeaveEveryFaceAsGiven) {
  SixFaceRefitSettingsRef().deviation = FarDeviation;
  Solid s(kHexahedron, BoxVertices());
  // The given faces need Total() + 52 words, so this capacity leaves six to spare: enough to
  // build, too few for any longer face.
  s.BuildX(s.Total() + 58);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.StoredTypes(), std::vector<int32_t>(6, 1009));
  EXPECT_EQ(s.blob[1], 52 + s.Total());
}

TEST_F(SixFaceSolidTest, RefitWithinToleranceReplacesTheSolid) {
  Solid s(kHexahedron, BoxVertices());
  s.BuildX(static_cast<int32_t>(s.blob.size()));
  ASSERT_EQ(s.status, 0);
  // With the deviation function left as it is, the refit is accepted and a solid of type 2013
  // takes the place of the 2006 one.
  EXPECT_EQ(s.blob[0], 2013);
  EXPECT_EQ(SixFaceRefitSize(), 0);
}

// The missing sixth row follows from the vertices the triangles repeat. The wedge's repeat 3 and
// 2, which gives the collapsed face {3, 3, 2, 2}; the pyramid's all repeat 9, which gives {9, 9,
// 9, 9}.
TEST(SixFaceTopology, CompletesWedgesAndPyramids) {
  struct Case {
    const char* name;
    std::array<Row, 5> rows;
    Row row6;
    int32_t face, direction, mode;
    float value;
  } cases[] = {
      {"wedge", {{{0, 4, 5, 1}, {0, 3, 3, 4}, {1, 2, 2, 5}, {0, 1, 2, 3}, {4, 5, 2, 3}}}, {3, 3, 2, 2}, 4, 1, 1, 1.0f},
      {"pyramid", {{{0, 4, 5, 1}, {0, 9, 9, 4}, {1, 9, 9, 5}, {0, 1, 9, 9}, {4, 5, 9, 9}}}, {9, 9, 9, 9}, 2, 2, 0, 1.0f},
  };
  for (const Case& c : cases) {
    // The sixth row starts as -1, so the values compared below must have been filled in by the
    // call.
    std::vector<int32_t> table(24, -1);
    for (int f = 0; f < 5; ++f) std::copy(c.rows[f].begin(), c.rows[f].end(), table.begin() + 4 * f);
    int32_t face = 0, direction = 0, mode = -1, status = -1;
    float value = -1;
    SOL_SIX_FACE_TOPOLOGY(table.data(), &face, &direction, &value, &mode, &status);
    ASSERT_EQ(status, 0) << c.name;
    EXPECT_EQ((Row{table[20], table[21], table[22], table[23]}), c.row6) << c.name;
    EXPECT_EQ(face, c.face) << c.name;
    EXPECT_EQ(direction, c.direction) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(mode, c.mode) << c.name;
  }
}

TEST(SixFaceTopology, OtherShapesAreRefused) {
  // The first shape is a hexahedron without its last face: no row repeats a vertex, so there is
  // nothing to complete it from.
  const std::vector<Row> shapes[] = {
      {kHexahedron[0], kHexahedron[1], kHexahedron[2], kHexahedron[3], kHexahedron[4]},
      // A wedge whose quadrilaterals all hold a collapsed vertex.
      {{0, 3, 4, 1}, {0, 3, 3, 4}, {1, 2, 2, 5}, {0, 1, 2, 3}, {4, 5, 2, 3}},
      // Pyramid triangles that repeat different vertices.
      {{0, 4, 5, 1}, {0, 9, 9, 4}, {1, 8, 8, 5}, {0, 1, 9, 9}, {4, 5, 9, 9}},
  };
  for (const auto& rows : shapes) {
    std::vector<int32_t> table(24, -1);
    for (int f = 0; f < 5; ++f) std::copy(rows[f].begin(), rows[f].end(), table.begin() + 4 * f);
    int32_t face = 0, direction = 0, mode = -1, status = -1;
    float value = -1;
    SOL_SIX_FACE_TOPOLOGY(table.data(), &face, &direction, &value, &mode, &status);
    EXPECT_EQ(status, 1);
  }
}

TEST(SixFaceHelpers, EdgeCodeMakesPositionsAdjacent) {
  // Positions count from 1. Two equal ones are spread to an edge, as 1, 1 to 1, 4. For a diagonal
  // pair a repeated vertex helps: in {7, 7, 3, 4} position 1 can move to 2, which holds the same
  // vertex, so 1, 3 becomes 2, 3. Without a repeat the diagonal stays as it is.
  struct Case {
    Row face;
    int32_t in[2], out[2];
  } cases[] = {
      {{1, 2, 3, 4}, {1, 1}, {1, 4}}, {{1, 2, 3, 4}, {2, 2}, {2, 3}}, {{1, 2, 3, 4}, {3, 3}, {3, 4}},
      {{1, 2, 3, 4}, {4, 4}, {4, 1}}, {{1, 2, 3, 4}, {2, 1}, {2, 1}}, {{7, 7, 3, 4}, {1, 3}, {2, 3}},
      {{7, 3, 3, 4}, {1, 3}, {1, 2}}, {{1, 2, 3, 4}, {1, 3}, {1, 3}},
  };
  for (const Case& c : cases) {
    int32_t pos[2] = {c.in[0], c.in[1]};
    SOL6_EDGE_CODE(c.face.data(), pos);
    EXPECT_EQ(pos[0], c.out[0]) << c.in[0] << "," << c.in[1];
    EXPECT_EQ(pos[1], c.out[1]) << c.in[0] << "," << c.in[1];
  }
}

TEST(SixFaceHelpers, FaceCopyRefusesPairsThatAreNoTurn) {
  const std::vector<int32_t> surface = Face({0, 1, 2, 3}, BoxVertices()).words;
  std::vector<int32_t> copy(surface.size());
  Row corners{0, 1, 2, 3};
  // Positions 1 and 3 lie diagonally across the face and bound no edge, so no turn can bring them
  // into place and the corner row must stay unchanged.
  const int32_t a = 1, b = 3;
  int32_t status = -1;
  SOL6_FACE_COPY(surface.data(), &a, &b, copy.data(), corners.data(), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(corners, (Row{0, 1, 2, 3}));
}

} // namespace
