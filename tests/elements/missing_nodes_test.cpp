// Missing-node generation on the template's topologies: straight bars and
// straight-edged surfaces and solids get their missing nodes where the
// corners put them, failures write nothing; and the pieces the solvers and
// the material lists rely on (the real comparison, the solve, the bar fit,
// the row-table sort).

#include "elements/missing/missing_nodes.h"
#include "feak7/elements.h"

#include "db/model_db_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds the missing-node entry with node lists in which id 0 marks a missing node, and compares
// the filled coordinates with geometry known in advance. The fixture adds the template topologies
// to a model database; a test looks one up by name, reads the natural coordinates of its nodes and
// maps them through a known function, which gives the input and the expected result alike.
// Coordinates are packed node after node with nc values each. The later tests need no database and
// call the numeric pieces with small hand-worked inputs.
class MissingNodesTest : public ModelDbTest {
 protected:
  void SetUp() override {
    ModelDbTest::SetUp();
    addTemplateTopologies();
  }
  static int32_t topology(const char* name) {
    int32_t id = 0;
    EXPECT_EQ(DbElemTopoIdByName(name, &id), 0) << name;
    return id;
  }
  // Natural coordinates of every node, dim per node.
  static std::vector<float> natural(int32_t id, int32_t* dim) {
    int32_t order = 0, n = 0;
    std::vector<float> p(64 * 3);
    EXPECT_EQ(DbFGetElemTopoInfo(id, dim, &order, &n, p.data()), 0);
    std::vector<float> out;
    // The lookup fills three values per node whatever the dimension, so the stride is 3 while only
    // the first dim values are kept. A topology of dimension 0 gives an empty list.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t d = 0; d < *dim; ++d) out.push_back(p[i * 3 + d]);
    return out;
  }
};

// An affine map keeps edges straight and mid-edge nodes at their midpoints.
float affine(const float* xi, int32_t dim, int32_t c) {
  // Each component has its own row and offset, so swapped components or directions show up. At
  // (0.5, 0) component 0 is 1.5 + 2 * 0.5 = 2.5, halfway between 1.5 and 3.5 at the ends of that
  // edge.
  static const float a[3][3] = {{2, 0.5f, -1}, {-1, 3, 0.25f}, {0.5f, 1, 4}};
  float v = 1.5f * static_cast<float>(c + 1);
  for (int32_t d = 0; d < dim; ++d) v += a[c][d] * xi[d];
  return v;
}

struct StraightCase {
  const char* name;
  std::vector<int32_t> missing;  // node positions from 1
  int32_t nc;
};

TEST_F(MissingNodesTest, StraightElementsGetMissingNodesOnTheirEdges) {
  const std::vector<StraightCase> cases = {
      {"BAR3", {3}, 3},          {"BAR4", {3, 4}, 2},       {"QUAD8", {5, 6, 7, 8}, 3}, {"QUAD8", {6}, 1},
      {"QUAD9", {9}, 2},         {"TRIA6", {4}, 3},         {"TRIA6", {4, 5, 6}, 2},    {"TET10", {5}, 3},
      {"TET10", {8, 9, 10}, 3},  {"WEDGE15", {7}, 3},       {"WEDGE15", {10, 14}, 3},   {"HEX20", {9, 20}, 3},
  };
  for (const StraightCase& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " nc " + std::to_string(k.nc));
    int32_t dim = 0;
    const int32_t id = topology(k.name);
    const std::vector<float> xi = natural(id, &dim);
    const auto n = static_cast<int32_t>(xi.size()) / dim;
    std::vector<int32_t> ids(n);
    std::vector<float> xyz(n * k.nc), want(n * k.nc);
    for (int32_t i = 0; i < n; ++i) {
      ids[i] = 100 + i;
      for (int32_t c = 0; c < k.nc; ++c) xyz[i * k.nc + c] = want[i * k.nc + c] = affine(&xi[i * dim], dim, c);
    }
    for (int32_t m : k.missing) {
      // The zero id is what marks the node as missing. Its coordinates become 99, so a node that
      // is not filled fails the comparison.
      ids[m - 1] = 0;
      for (int32_t c = 0; c < k.nc; ++c) xyz[(m - 1) * k.nc + c] = 99;
    }
    EXPECT_EQ(fem_u_get_missing_nodes(ids.data(), xyz.data(), &k.nc, &id), 0);
    // Checks the entries of the existing nodes too, so a call that moved a corner would fail.
    for (int32_t i = 0; i < n * k.nc; ++i) EXPECT_NEAR(xyz[i], want[i], 1e-4f) << "entry " << i;
  }
}

TEST_F(MissingNodesTest, CentreOfACurvedQuad9IsTheMeanAcrossBothDirections) {
  // The mid-side at (0.5, 0) pushed out by 1: the centre takes half of it
  // from the line across that side and none from the other, so a quarter.
  int32_t dim = 0;
  const int32_t id = topology("QUAD9"), nc = 1;
  const std::vector<float> xi = natural(id, &dim);
  ASSERT_EQ(xi.size(), 18u);
  int32_t ids[9];
  float x[9];
  for (int32_t i = 0; i < 9; ++i) {
    ids[i] = i + 1;
    x[i] = affine(&xi[i * 2], 2, 0);
    if (xi[i * 2] == 0.5f && xi[i * 2 + 1] == 0) x[i] += 1;
  }
  // Only the id is cleared. The coordinate keeps its unpushed value, which is 0.25 away from the
  // expected one, so a centre left unfilled still fails.
  ids[8] = 0;
  // The expectation holds only if node 9 is the centre, so the template's record is checked first.
  ASSERT_EQ(xi[16], 0.5f);
  ASSERT_EQ(xi[17], 0.5f);
  const float want = affine(&xi[16], 2, 0) + 0.25f;
  ASSERT_EQ(fem_u_get_missing_nodes(ids, x, &nc, &id), 0);
  EXPECT_NEAR(x[8], want, 1e-5f);
}

struct FailCase {
  const char* name;
  std::vector<int32_t> missing;
  int32_t nc;
  int32_t status;
};

TEST_F(MissingNodesTest, FailuresLeaveTheCoordinatesUnchanged) {
  // The rows group by status: 2008500 for an nc of 0 or 4, 2008501 for the linear surfaces and
  // solids, 2008502 for Point, and 2008503 for a missing corner or bar end. A BAR4 with nothing
  // missing also gives 2008503, whereas a complete BAR3 succeeds.
  const std::vector<FailCase> cases = {
      {"BAR4", {}, 3, 2008503},      {"BAR2", {2}, 3, 2008503},    {"BAR3", {2}, 3, 2008503},
      {"BAR3", {3}, 0, 2008500},     {"QUAD4", {}, 3, 2008501},    {"TRIA3", {}, 3, 2008501},
      {"TET4", {}, 3, 2008501},      {"WEDGE6", {}, 3, 2008501},   {"HEX8", {}, 3, 2008501},
      {"QUAD8", {5}, 0, 2008500},    {"TET10", {5}, 4, 2008500},   {"Point", {}, 3, 2008502},
      {"QUAD8", {3}, 3, 2008503},    {"TRIA6", {1, 4}, 2, 2008503}, {"HEX20", {7}, 3, 2008503},
      {"TET10", {4, 8}, 3, 2008503},
  };
  for (const FailCase& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " status " + std::to_string(k.status));
    int32_t dim = 0;
    const int32_t id = topology(k.name);
    // Point has dimension 0 and an empty natural list; dividing by 1 instead gives n = 0 and empty
    // arrays.
    const auto n = static_cast<int32_t>(natural(id, &dim).size()) / (dim > 0 ? dim : 1);
    std::vector<int32_t> ids(n);
    // Holds three values per node even in the row with nc 4, so that row relies on nc being
    // refused before any coordinate is touched.
    std::vector<float> xyz(n * 3);
    for (int32_t i = 0; i < n; ++i) ids[i] = i + 1;
    for (size_t i = 0; i < xyz.size(); ++i) xyz[i] = 0.25f * static_cast<float>(i);
    for (int32_t m : k.missing) ids[m - 1] = 0;
    const std::vector<float> before = xyz;
    EXPECT_EQ(fem_u_get_missing_nodes(ids.data(), xyz.data(), &k.nc, &id), k.status);
    EXPECT_EQ(xyz, before);
  }
}

TEST_F(MissingNodesTest, CompleteQuadraticBarIsLeftAlone) {
  const int32_t id = topology("BAR3"), nc = 1;
  int32_t ids[3] = {1, 2, 3};
  // The middle node is at 7, far from the 0.5 a straight bar would give, so a recomputed node
  // would be noticed.
  float x[3] = {0, 1, 7};
  EXPECT_EQ(fem_u_get_missing_nodes(ids, x, &nc, &id), 0);
  EXPECT_EQ(x[2], 7);
}

TEST_F(MissingNodesTest, UnknownTopologyGivesTheLookupStatus) {
  const int32_t id = 9999, nc = 3;
  int32_t ids[2] = {1, 0};
  float x[6] = {};
  EXPECT_NE(fem_u_get_missing_nodes(ids, x, &nc, &id), 0);
  EXPECT_EQ(x[3], 0);
}

TEST(MissingNodesBar, ThreeNodesOfACubicBarGiveTheParabola) {
  // The middle existing node at 0.5: y = 4s - 4s^2 in the first component,
  // a line in the second; the missing node sits at 0.75.
  const float params[4] = {0, 1, 0.5f, 0.75f};
  // The parameters follow node order: both ends first, then the inner nodes. At 0.75 the parabola
  // gives 3 - 2.25 = 0.75, and the line from 0 to 2 gives 1.5.
  const int32_t ids[4] = {1, 2, 3, 0}, nc = 2, n = 4;
  float xyz[8] = {0, 0, 0, 2, 1, 1, 9, 9};
  ASSERT_EQ(FEM_U_MISSING_NODES_1D(ids, xyz, &nc, &n, params), 0);
  EXPECT_NEAR(xyz[6], 0.75f, 1e-5f);
  EXPECT_NEAR(xyz[7], 1.5f, 1e-5f);
  EXPECT_EQ(xyz[4], 1);
}

TEST(MissingNodesFit, QuadraticThroughThreeValues) {
  // Here the values run along the bar (start, middle, end), unlike the node order above, where the
  // middle node comes after both ends.
  const float y[3] = {0, 1, 0};
  const int32_t nc = 1;
  float coef[4] = {};
  int32_t status = -1;
  const float half = 0.5f;
  FEM_U_FIT_1D(y, &half, &nc, coef, &status);
  ASSERT_EQ(status, 0);
  // The highest power comes first: 0 s^3 - 4 s^2 + 4 s + 0, which is 1 at s = 0.5 and 0 at both
  // ends.
  const float want[4] = {0, -4, 4, 0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(coef[i], want[i], 1e-5f) << i;
  // The middle position has to lie between the ends at 0 and 1; 1.5 is answered with status 1.
  const float outside = 1.5f;
  FEM_U_FIT_1D(y, &outside, &nc, coef, &status);
  EXPECT_EQ(status, 1);
}

TEST(MissingNodesFit, RealEqualWithTwoDigits) {
  struct Row {
    float a, b;
    int32_t equal;
  };
  // The digits decide most rows: 0.504 equals 0.5 but 0.51 does not, and 0.004 equals 0 although
  // it is far above the tolerance. The last pair differs in sign, yet both values are below 1e-6
  // in size and count as equal.
  const Row rows[] = {{0.5f, 0.504f, 1}, {0.5f, 0.51f, 0}, {0.004f, 0, 1}, {-0.3f, 0.3f, 0},
                      {0.3f, 0.3f, 1},   {0, 0.5f, 0},     {1e-7f, -1e-7f, 1}};
  const int32_t digits = 2;
  const float tolerance = 1.0e-6f;
  for (const Row& r : rows)
    EXPECT_EQ(FEM_U_REAL_EQUAL(&r.a, &r.b, &digits, &tolerance), r.equal) << r.a << " " << r.b;
}

TEST(MissingNodesFit, LinearSolve) {
  const int32_t m = 3, nc = 1;
  int32_t work[3], status = -1;
  // Column-major; a pivot swap is needed in the first column.
  float q[9] = {0, 2, 1, 1, 1, 0, 1, 0, 3}, r[3] = {2, 3, 4}, x[3] = {};
  FEM_U_LINEAR_SOLVE(q, x, r, &m, &nc, work, &status);
  ASSERT_EQ(status, 0);
  for (float v : x) EXPECT_NEAR(v, 1, 1e-5f);

  // The second row is all zeros, so no pivot can be found for it. The solve reports status 1 and
  // leaves the 7s in the solution.
  float zero[9] = {1, 0, 1, 2, 0, 0, 0, 0, 3}, rz[3] = {1, 1, 1}, xz[3] = {7, 7, 7};
  FEM_U_LINEAR_SOLVE(zero, xz, rz, &m, &nc, work, &status);
  EXPECT_EQ(status, 1);
  for (float v : xz) EXPECT_EQ(v, 7);
}

TEST(RowTableSort, SortsRowsOnOneColumn) {
  // Rows (id, key, real); integer key column -2 descending.
  auto row = [](int32_t a, int32_t b, float c) {
    // The real is stored by its bits in an integer word, because one table holds both kinds.
    // Converting it would turn 0.5 into 0.
    int32_t w[3] = {a, b, 0};
    std::memcpy(&w[2], &c, sizeof c);
    return std::vector<int32_t>(w, w + 3);
  };
  std::vector<int32_t> table;
  for (const auto& r : {row(1, 5, 0.5f), row(2, -7, 2.5f), row(3, 9, -1.0f), row(4, 0, 1.0f)})
    table.insert(table.end(), r.begin(), r.end());
  std::vector<int32_t> work(table.size());
  const int32_t ncol = 3, nrow = 4, intKey = 0;
  // The size of the key is the column counted from 1 and its sign the direction. The separate flag
  // says whether that column's words are read as integers or as reals.
  int32_t key = -2;
  FEM_U_TABLE_SORT(table.data(), work.data(), &ncol, &nrow, &key, &intKey);
  std::vector<int32_t> want;
  for (const auto& r : {row(3, 9, -1.0f), row(1, 5, 0.5f), row(4, 0, 1.0f), row(2, -7, 2.5f)})
    want.insert(want.end(), r.begin(), r.end());
  EXPECT_EQ(table, want);

  key = 3;
  const int32_t realKey = 1;
  FEM_U_TABLE_SORT(table.data(), work.data(), &ncol, &nrow, &key, &realKey);
  // Rows are three words long, so words 0, 3, 6 and 9 are the ids. Ascending reals -1, 0.5, 1, 2.5
  // belong to rows 3, 1, 4, 2.
  EXPECT_EQ((std::vector<int32_t>{table[0], table[3], table[6], table[9]}), (std::vector<int32_t>{3, 1, 4, 2}));

  float single[5] = {2, -1, 4, 0, 3};
  const int32_t one = 1, five = 5;
  key = -1;
  FEM_U_TABLE_SORT(single, work.data(), &one, &five, &key, &realKey);
  EXPECT_EQ((std::vector<float>(single, single + 5)), (std::vector<float>{4, 3, 2, 0, -1}));
}

}  // namespace
