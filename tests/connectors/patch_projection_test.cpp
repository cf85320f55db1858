// Projecting points onto patches: along the global z axis, a frame's third
// axis or a given direction, and as the nearest point; which starting
// points are tried, and what counts as on the patch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "connectors/connector_routines.h"
#include "routine_checks.h"

namespace {

using conntest::expectNear;

// Corners counter-clockwise from the origin.
const std::vector<double> kUnitQuad = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// The number of nodes selects the shape: three give a triangle, whose weights are 1 - xi - eta, xi
// and eta.
const std::vector<double> kUnitTria = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// An 8-node patch bent to X (xi, eta) = (xi, eta, xi^2): a line along x
// meets it twice, and the tangent at xi = 0 is parallel to x.
const std::vector<double> kTrough = {-1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1, 0, -1, 0, 1, 0, 1, 0, 1, 0, -1, 0, 1};

// The arguments of one projection call, kept together so that a test can change a few and run
// again. Mode 0 projects along global z, a positive mode along the third axis of the frame with
// that id, -1 finds the nearest point, and -2 uses the direction in d. The -9 values mark results
// that were not written.
struct Projection {
  int32_t mode = 0;
  int32_t tolGiven = 0;
  double tol = 0;
  float extend = 0;
  double d[3] = {0, 0, 0};
  double x[3] = {-9, -9, -9}, xxi[3] = {}, xeta[3] = {}, w[8];
  int32_t status = -9;

  Projection() { std::fill_n(w, 8, -9.0); }
  int32_t run(const std::vector<double>& nodes, std::vector<double> p) {
    const int32_t n = static_cast<int32_t>(nodes.size() / 3);
    CONN_PATCH_PROJECT(&status, &tolGiven, &mode, &n, &extend, nodes.data(), p.data(), x, d, xxi, xeta, w, &tol);
    return status;
  }
};

class PatchProjection : public ::testing::Test {
 protected:
  // The frame table outlives a test, so it is cleared here. Otherwise frames filled in by one test
  // would be found by the next, and the check for an empty table would depend on the order of the
  // tests.
  void TearDown() override { ConnFrameTableClear(); }
};

TEST_F(PatchProjection, PointOverTheCentreOfAFlatQuadrilateral) {
  Projection p;
  // Mode 0 ignores this value and overwrites d with the unit z axis.
  p.d[2] = -5;
  ASSERT_EQ(p.run(kUnitQuad, {0.5, 0.5, 3}), 0);
  expectNear(p.x, {0.5, 0.5, 0}, 1e-12, "X");
  expectNear(p.w, {0.25, 0.25, 0.25, 0.25, 0, 0, 0, 0}, 1e-12, "W");
  expectNear(p.d, {0, 0, 1}, 0, "D");
  // The tangents are half an edge long because xi and eta run from -1 to 1 across an edge of
  // length 1.
  expectNear(p.xxi, {0.5, 0, 0}, 1e-12, "X_xi");
  expectNear(p.xeta, {0, 0.5, 0}, 1e-12, "X_eta");
  EXPECT_NEAR(p.tol, 0.01 * std::sqrt(2.0), 1e-15) << "1 % of the mean diagonal";
}

TEST_F(PatchProjection, PointAtACornerStartsThereAndTheEarlierStartsAreNotTried) {
  // Far from the corners the centre is tried first, where the system along x
  // is singular.
  Projection far;
  far.mode = -2;
  far.d[0] = 1;
  // At height 0.25 the line along x does cross the patch, at xi = -0.5 and 0.5, but the singular
  // centre ends the search with status 3 before a corner is tried.
  EXPECT_EQ(far.run(kTrough, {0.3, 0.2, 0.25}), 3);

  // 0.5 % of the patch size from corner 3: corner 3 comes first and finds the
  // crossing at xi = 1 (corner 1 would find xi = -1).
  Projection corner = far;
  // The mean diagonal is sqrt(8), so the tolerance is about 0.028, and the point, about 0.014 from
  // corner 3, counts as being at that corner.
  ASSERT_EQ(corner.run(kTrough, {1 - 0.005 * std::sqrt(8.0), 1, 1}), 0);
  expectNear(corner.x, {1, 1, 1}, 1e-9, "X");
  EXPECT_NEAR(corner.tol, 0.01 * std::sqrt(8.0), 1e-15);

  // Just outside: corners 3 and 4 find xi = +-1.0002 and are rejected, and
  // the first mid-side is singular like the centre.
  Projection outside = far;
  // The singular mid-side decides the result: 3, and not the 2 that a crossing past the edge gives
  // in other tests. With the extension below, corner 3's own crossing is accepted, since 1.0002 is
  // less than 1.1.
  EXPECT_EQ(outside.run(kTrough, {0.986, 1, 1.0004}), 3);
  outside.extend = 0.1f;
  ASSERT_EQ(outside.run(kTrough, {0.986, 1, 1.0004}), 0);
  expectNear(outside.x, {1.0002, 1, 1.0004}, 1e-7, "X");

  // A given tolerance of 10 makes corner 1 the first start.
  Projection given = far;
  // With tolGiven set, tol is taken as it stands and not computed from the patch size. Starting
  // from corner 1, at xi = -1, the search reaches the crossing at -0.5 and not the one at 0.5.
  given.tolGiven = 1;
  given.tol = 10;
  ASSERT_EQ(given.run(kTrough, {0.3, 0.2, 0.25}), 0);
  expectNear(given.x, {-0.5, 0.2, 0.25}, 1e-6, "X");
  EXPECT_EQ(given.tol, 10);
}

TEST_F(PatchProjection, PointJustPastAnEdgeIsAcceptedOnlyWithAnExtension) {
  // xi = 1.05 at x = 1.025.
  Projection extended;
  // An extension of 0.1 lets xi run up to 1.1. On this patch x = (1 + xi) / 2, so x = 1.025 is
  // within the limit and x = 1.06, with xi = 1.12, is past it.
  extended.extend = 0.1f;
  EXPECT_EQ(extended.run(kUnitQuad, {1.025, 0.5, 2}), 0);
  Projection strict;
  EXPECT_EQ(strict.run(kUnitQuad, {1.025, 0.5, 2}), 2);
  for (const Projection* p : {&extended, &strict}) {
    expectNear(p->x, {1.025, 0.5, 0}, 1e-12, "X of the last evaluation, not clamped");
    // Corner 1's weight is (1 - xi)(1 - eta) / 4, which for xi = 1.05 and eta = 0 is -0.05 / 4. It
    // turns negative past the edge.
    EXPECT_NEAR(p->w[0], -0.05 / 4, 1e-12);
  }
  Projection tooFar;
  tooFar.extend = 0.1f;
  EXPECT_EQ(tooFar.run(kUnitQuad, {1.06, 0.5, 2}), 2) << "xi = 1.12";
}

TEST_F(PatchProjection, TrianglePastItsLongEdge) {
  Projection strict;
  // The point is past the long edge by 1e-7, which is enough for a refusal: without an extension
  // there is no slack.
  EXPECT_EQ(strict.run(kUnitTria, {0.5, 0.5000001, 1}), 2) << "1 - xi - eta is negative";
  Projection extended;
  extended.extend = 0.001f;
  EXPECT_EQ(extended.run(kUnitTria, {0.5, 0.5000001, 1}), 0);
  expectNear(extended.x, {0.5, 0.5000001, 0}, 1e-12, "X");
  expectNear(extended.w, {-1e-7, 0.5, 0.5000001, 0}, 1e-12, "W");
  EXPECT_NEAR(extended.tol, 0.01 * (2 + std::sqrt(2.0)) / 3, 1e-15) << "1 % of the mean edge";

  Projection inside;
  EXPECT_EQ(inside.run(kUnitTria, {0.2, 0.3, -4}), 0);
  expectNear(inside.w, {0.5, 0.2, 0.3}, 1e-12, "W");
}

TEST_F(PatchProjection, AlongTheThirdAxisOfAFrameInTheTable) {
  Projection empty;
  empty.mode = 5;
  // The empty table gives status 1, and the projection stops before it writes any result.
  EXPECT_EQ(empty.run(kUnitQuad, {0.5, 1.25, 1}), 1) << "no frames";
  expectNear(empty.x, {-9, -9, -9}, 0, "X not written");
  EXPECT_EQ(empty.w[0], -9);

  // Frame 5's third axis is (0, 0.6, 0.8); its block is the second.
  const int32_t rows[8] = {2, 1, 0, 1, 5, 1, 0, 2};
  // Each block has twelve numbers, three for the origin and nine for the matrix. The second block
  // starts at 12, so its matrix starts at 15.
  double blocks[24] = {};
  // The axes run down the columns: entries 2, 5 and 8 make the third axis, 0, 0.6, 0.8.
  const double axes[9] = {1, 0, 0, 0, 0.8, 0.6, 0, -0.6, 0.8};
  std::copy_n(axes, 9, blocks + 15);
  ASSERT_EQ(ConnFrameTableFill(2, rows, blocks), 0);
  Projection framed;
  framed.mode = 5;
  ASSERT_EQ(framed.run(kUnitQuad, {0.5, 1.25, 1}), 0);
  expectNear(framed.d, {0, 0.6, 0.8}, 0, "D");
  // Going from z = 1 down to 0 takes 1.25 lengths of the direction, which moves y from 1.25 to
  // 1.25 - 0.75 = 0.5.
  expectNear(framed.x, {0.5, 0.5, 0}, 1e-12, "X");
  framed.mode = 3;
  // A frame missing from a filled table gives 3, the same status as a singular direction, so the
  // number alone does not tell the two apart.
  EXPECT_EQ(framed.run(kUnitQuad, {0.5, 1.25, 1}), 3) << "no frame 3";
}

TEST_F(PatchProjection, AlongAGivenDirectionParallelToThePatchIsSingular) {
  Projection p;
  p.mode = -2;
  p.d[0] = 1;
  // The direction lies in the plane of the patch, so moving along it never closes the distance of
  // 1 in z.
  EXPECT_EQ(p.run(kUnitQuad, {0.5, 0.5, 1}), 3);
  expectNear(p.d, {1, 0, 0}, 0, "D as given");
}

TEST_F(PatchProjection, NearestPointIsSquareToBothTangents) {
  Projection flat;
  flat.mode = -1;
  ASSERT_EQ(flat.run(kUnitQuad, {0.25, 0.75, 3}), 0);
  expectNear(flat.x, {0.25, 0.75, 0}, 1e-9, "X");

  Projection bent;
  bent.mode = -1;
  const std::vector<double> point = {0.6, 0.2, 1};
  ASSERT_EQ(bent.run(kTrough, point), 0);
  EXPECT_NEAR(bent.x[2], bent.x[0] * bent.x[0], 1e-12) << "on the patch";
  EXPECT_NEAR(bent.x[1], 0.2, 1e-9);
  const double v[3] = {point[0] - bent.x[0], point[1] - bent.x[1], point[2] - bent.x[2]};
  EXPECT_NEAR(VEC_DDOT3(v, bent.xxi), 0, 1e-3);
  EXPECT_NEAR(VEC_DDOT3(v, bent.xeta), 0, 1e-3);
  // Half the slope of the squared distance is (x - 0.6) + 2x(x^2 - 1) = 2x^3 - x - 0.6. Its single
  // real root is near 0.91, inside the patch.
  EXPECT_NEAR(2 * std::pow(bent.x[0], 3) - bent.x[0] - 0.6, 0, 1e-3) << "the one crossing of the distance's slope";
}

TEST_F(PatchProjection, FrameTableLookup) {
  int32_t status = -1, type = -1;
  double origin[3], matrix[9];
  const int32_t global = 0;
  FRAME_TABLE_LOOKUP(&status, &global, &type, origin, matrix);
  EXPECT_EQ(status, 0) << "the global frame needs no table";
  EXPECT_EQ(type, 1);
  expectNear(matrix, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, "identity");
  expectNear(origin, {0, 0, 0}, 0, "origin");

  // A row holds the id, the type, a 0 and the number of its block counted from 1. The block
  // numbers are deliberately not in row order.
  const int32_t rows[12] = {2, 2, 0, 3, 5, 3, 0, 1, 9, 7, 0, 2};
  double blocks[36];
  // Every number is its own index, so the first real tells which block was read: frame 2 uses
  // block 3, which starts at 24.
  for (int32_t i = 0; i < 36; ++i) blocks[i] = i;
  struct Case {
    int32_t id, status, type;
    double firstReal;
  };
  // Frame 9 reports its type 7 but fails with 4 and writes no origin. An id that is not in the
  // table gives 3, and a negative id 2, both without touching the type.
  const Case cases[] = {{2, 0, 2, 24}, {5, 0, 3, 0}, {9, 4, 7, -1}, {3, 3, -1, -1}, {-2, 2, -1, -1}};
  FRAME_TABLE_LOOKUP(&status, &cases[0].id, &type, origin, matrix);
  EXPECT_EQ(status, 1) << "empty table";
  ASSERT_EQ(ConnFrameTableFill(3, rows, blocks), 0);
  for (const Case& c : cases) {
    // Reset on every turn, so that a value left by the previous case cannot pass for one written
    // by this lookup.
    type = -1;
    origin[0] = -1;
    FRAME_TABLE_LOOKUP(&status, &c.id, &type, origin, matrix);
    EXPECT_EQ(status, c.status) << c.id;
    EXPECT_EQ(type, c.type) << c.id;
    EXPECT_EQ(origin[0], c.firstReal) << c.id;
    if (c.status == 0) {
      EXPECT_EQ(matrix[8], c.firstReal + 11) << c.id;
    }
  }
}

TEST_F(PatchProjection, FrameTableRefusesRowsItCouldNotSearch) {
  const int32_t good[4] = {4, 1, 0, 1};
  const double block[12] = {7};
  ASSERT_EQ(ConnFrameTableFill(1, good, block), 0);
  // The rows break one rule each: ids must ascend, a block number may not exceed the row count,
  // and id 0 is reserved for the global frame.
  const int32_t unordered[8] = {5, 1, 0, 1, 3, 1, 0, 2}, badBlock[4] = {6, 1, 0, 2}, global[4] = {0, 1, 0, 1};
  double blocks[24] = {};
  EXPECT_EQ(ConnFrameTableFill(2, unordered, blocks), 1);
  EXPECT_EQ(ConnFrameTableFill(1, badBlock, blocks), 1);
  EXPECT_EQ(ConnFrameTableFill(1, global, blocks), 1);
  EXPECT_EQ(ConnFrameTableFill(-1, good, blocks), 1);
  int32_t status = -1, type = 0;
  double origin[3], matrix[9];
  const int32_t id = 4;
  FRAME_TABLE_LOOKUP(&status, &id, &type, origin, matrix);
  EXPECT_EQ(status, 0) << "the table is unchanged";
  EXPECT_EQ(origin[0], 7);
}

TEST(StridedSearch, KeysOfStrideTwoRows) {
  const int32_t table[6] = {10, -1, 20, -1, 30, -1};
  const int32_t stride = 2, count = 3;
  struct Case {
    int32_t key, result, pos;
  };
  // Positions count from 1 through the whole array, not by rows: key 20 is the third number. A
  // missing key gives the place of the next larger one, 5 for 25, or one past the end, 7 for 35.
  // Key -1 is not found, as the second column is never compared.
  const Case cases[] = {{20, 0, 3}, {25, 1, 5}, {35, 1, 7}, {5, 1, 1}, {10, 0, 1}, {30, 0, 5}, {-1, 1, 1}};
  for (const Case& c : cases) {
    int32_t pos = -5;
    EXPECT_EQ(BSEARCH_STRIDED_I4(&c.key, table, &stride, &count, &pos), c.result) << c.key;
    EXPECT_EQ(pos, c.pos) << c.key;
  }
  const int32_t none = 0, key = 10;
  int32_t pos = -5;
  // With no rows the result is "not found" and pos keeps its old value, so a caller cannot rely on
  // it.
  EXPECT_EQ(BSEARCH_STRIDED_I4(&key, table, &stride, &none, &pos), 1);
  EXPECT_EQ(pos, -5);
}

TEST(SmallArrays, ZeroingAndDotProduct) {
  int64_t eight[3] = {1, 2, 3};
  int32_t four[3] = {1, 2, 3};
  // A count of zero or less must leave the arrays untouched.
  for (int32_t count : {0, -1}) {
    ZERO_I8(eight, &count);
    ZERO_I4(four, &count);
  }
  EXPECT_EQ(eight[0], 1);
  EXPECT_EQ(four[0], 1);
  const int32_t two = 2;
  ZERO_I8(eight, &two);
  ZERO_I4(four, &two);
  EXPECT_EQ((std::vector<int64_t>(eight, eight + 3)), (std::vector<int64_t>{0, 0, 3}));
  EXPECT_EQ((std::vector<int32_t>(four, four + 3)), (std::vector<int32_t>{0, 0, 3}));
  const double a[3] = {1, 2, 3}, b[3] = {-4, 0.5, 2};
  // 1 * -4 + 2 * 0.5 + 3 * 2 = 3, exact in floating point, so no tolerance is needed.
  EXPECT_EQ(VEC_DDOT3(a, b), 3);
}

}  // namespace
