/*
 * Pins small vector, matrix, frame, projection and arc routines to results worked out by hand.
 * Counts, radii and tolerances go in by pointer, and matrices and vector arrays are stored by
 * columns. Several status variables start at a value that the call must replace. Only the arc
 * tests depend on shared state, a tolerance preference: one group runs with a database open, the
 * last test without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "db/model_db_fixture.h"
#include "db/pref/preferences.h"
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

TEST(VecCrossN, ColumnStoredVectorsAndOutputOverInput) {
  // Two vectors by columns: a1 = (1, 0, 0), a2 = (0, 2, 0); b1 = (0, 1, 0), b2 = (0, 0, 3).
  std::vector<float> a = {1, 0, 0, 2, 0, 0}, b = {0, 0, 1, 0, 0, 3};
  const int32_t n = 2;
  std::vector<float> w(6);
  VEC_CROSS_N(&n, a.data(), b.data(), w.data());
  EXPECT_EQ(w, (std::vector<float>{0, 6, 0, 0, 1, 0})); // (0, 0, 1) and (6, 0, 0)
  // The result may go over an operand, so the y and z products must not read an x that has already
  // been replaced. The double version is tried with the second operand as output.
  VEC_CROSS_N(&n, a.data(), b.data(), a.data());
  EXPECT_EQ(a, w);
  std::vector<double> ad = {1, 0, 0, 2, 0, 0}, bd = {0, 0, 1, 0, 0, 3}, wd(6);
  VEC_CROSS_N_D(&n, ad.data(), bd.data(), bd.data());
  EXPECT_EQ(bd, (std::vector<double>{0, 6, 0, 0, 1, 0}));
}

TEST(VecCleanNormalize, CleansTinyComponentsAndReportsZeroVectors) {
  const float tol = 1e-6f;
  float v[3] = {1, 1e-8f, 0};
  EXPECT_EQ(VEC_CLEAN_NORMALIZE(&tol, v), 0);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 0);
  float z[3] = {0, 0, 0};
  EXPECT_EQ(VEC_CLEAN_NORMALIZE(&tol, z), 1);
  float nan[3] = {NAN, 1, 0};
  // A NaN component is cleaned to 0 like a tiny one, so (NaN, 1, 0) still counts as a nonzero
  // vector.
  EXPECT_EQ(VEC_CLEAN_NORMALIZE(&tol, nan), 0);
  EXPECT_EQ(nan[0], 0);
  const double told = 1e-12;
  double d[3] = {3, 4, 1e-14};
  EXPECT_EQ(VEC_CLEAN_NORMALIZE_D(&told, d), 0);
  EXPECT_DOUBLE_EQ(d[0], 0.6);
  EXPECT_DOUBLE_EQ(d[1], 0.8);
  EXPECT_EQ(d[2], 0);
}

TEST(MatMultN4, ReadsOnlyTheFirstFourRowsOfY) {
  // X is 2 x 4; Y has leading dimension 5 with a row that must not be read.
  const float x[8] = {1, 2, 0, 1, 0, 0, 1, 1};
  std::vector<float> y(20, 0.0f);
  for (int i = 0; i < 4; ++i) {
    y[i + 5 * i] = 1;
    y[4 + 5 * i] = 1000;
  }
  y[0 + 5 * 3] = 2; // Y(1, 4) = 2
  float z[8];
  const int32_t n = 2, ld = 5;
  // X has rows (1, 0, 0, 1) and (2, 1, 0, 1). Y is the identity but for the 2, so just column 4 of
  // the product differs from X: 1 * 2 + 1 = 3 and 2 * 2 + 1 = 5.
  MAT_MULT_N4(x, y.data(), z, &n, &ld);
  EXPECT_EQ(std::vector<float>(z, z + 8), (std::vector<float>{1, 2, 0, 1, 0, 0, 3, 5}));
}

// Translation by (1, 2, 3) after a quarter turn about z, by columns.
std::vector<float> Placement() {
  return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
}

TEST(PtsBlockXform, PositionsTakeThePlacementAndDerivativesItsLinearPart) {
  // A level-2 block: x column (P0, P1, T0, T1), then y, then z.
  std::vector<float> seg = {1, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  std::vector<float> m = Placement();
  const int32_t count = 1, k = 2;
  // P0 = (1, 0, 0) goes to (1, 3, 3) and P1 = (2, 0, 0) to (1, 4, 3). The tangents (1, 0, 0) and
  // (0, 1, 0) turn without the shift.
  PTS_BLOCK_XFORM(seg.data(), &count, &k, m.data());
  // Rotation maps (x, y) to (-y, x).
  const std::vector<float> want = {1, 1, 0, -1, 3, 4, 1, 0, 3, 3, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(seg[i], want[i], 1e-6) << i;
}

TEST(PtsBlockXform, PatchCornersAreTheFourPositionRows) {
  // Level 3, two blocks; every coefficient 0 except x = 1 everywhere.
  std::vector<double> blocks(96, 0.0);
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 16; ++i) blocks[48 * b + i] = 1;
  std::vector<float> mf = Placement();
  std::vector<double> m(mf.begin(), mf.end());
  const int32_t count = 2, k = 3;
  PTS_BLOCK_XFORM_D(blocks.data(), &count, &k, m.data());
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 16; ++i) {
      // A block holds 16 values for each coordinate. The twelve rows that are not corners are
      // derivatives, so they take the rotation but no translation.
      const bool corner = i == 0 || i == 1 || i == 4 || i == 5;
      EXPECT_DOUBLE_EQ(blocks[48 * b + i], corner ? 1 : 0) << b << " " << i;          // x = -y + 1
      EXPECT_DOUBLE_EQ(blocks[48 * b + 16 + i], corner ? 3 : 1) << b << " " << i;     // y = x + 2
      EXPECT_DOUBLE_EQ(blocks[48 * b + 32 + i], corner ? 3 : 0) << b << " " << i;     // z + 3
    }
}

TEST(PtsBlockXform, LevelOutsideOneToFourChangesNothing) {
  std::vector<float> pts(12, 1.0f), m = Placement();
  const int32_t count = 1;
  for (int32_t k : {0, 5}) {
    PTS_BLOCK_XFORM(pts.data(), &count, &k, m.data());
    EXPECT_EQ(pts, std::vector<float>(12, 1.0f));
  }
}

TEST(DirFrame, ThirdRowIsTheUnitDirection) {
  struct {
    std::array<float, 3> q;
    std::array<float, 9> rows; // rotation, row by row
  } cases[] = {{{0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}, {{3, 0, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}}};
  const float p[3] = {0, 0, 0};
  for (auto& c : cases) {
    float f[16];
    int32_t status = 9;
    DIR_FRAME(p, c.q.data(), f, &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(f[i + 4 * j], c.rows[3 * i + j], 1e-7) << i << " " << j;
    EXPECT_EQ(f[15], 1);
    EXPECT_EQ(f[12], 0);
  }
  // A general direction: R is a rotation and its third row the unit direction.
  const float q[3] = {1, 2, 2};
  float f[16];
  int32_t status = 9;
  DIR_FRAME(p, q, f, &status);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(f[2 + 4 * j], q[j] / 3, 1e-6);
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      float dot = 0;
      for (int j = 0; j < 3; ++j) dot += f[a + 4 * j] * f[b + 4 * j];
      EXPECT_NEAR(dot, a == b ? 1 : 0, 1e-6);
    }
}

TEST(DirFrame, CoincidentPointsGiveStatusOneAndTheIdentity) {
  // The last literal rounds to one float step above 1, about 1.2e-7, so points need not be equal
  // bit for bit to count as coincident.
  const float p[3] = {1, 1, 1}, q[3] = {1, 1, 1.0000001f};
  float f[16];
  int32_t status = 0;
  DIR_FRAME(p, q, f, &status);
  EXPECT_EQ(status, 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(f[i], i % 5 == 0 ? 1 : 0);
}

TEST(PointProjection, OntoAPlaneAndOntoALine) {
  // The plane is read as normal dot x = 1, which takes z from 3 to 1. The convention normal dot x
  // + 1 = 0 would give z = -1.
  const float p[3] = {1, 2, 3}, plane[4] = {0, 0, 1, 1};
  float q[3];
  PT_PROJECT_TO_PLANE(p, plane, q);
  EXPECT_EQ(std::vector<float>(q, q + 3), (std::vector<float>{1, 2, 1}));
  const float q0[3] = {0, 0, 0}, d[3] = {0, 5, 0};
  float f[3], dist = 0;
  // The direction has length 5, so a foot at y = 2 shows that it is normalised. What remains is
  // (1, 0, 3), of length sqrt(10).
  PT_PROJECT_TO_LINE(p, q0, d, f, &dist);
  EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{0, 2, 0}));
  EXPECT_FLOAT_EQ(dist, std::sqrt(10.0f));
  // A direction too short to normalise is divided by 1e-12 instead.
  const float tiny[3] = {1e-13f, 0, 0};
  PT_PROJECT_TO_LINE(p, q0, tiny, f, &dist);
  // The scaled direction is (0.1, 0, 0); p projects onto it with 0.1, which puts the foot at x =
  // 0.01.
  EXPECT_NEAR(f[0], 0.1f * 0.1f, 1e-3);
}

// Arcs read the geometric tolerance from a database made from the template.
class ArcCentre : public SessionDbTest {
 protected:
  void SetUp() override {
    SessionDbTest::SetUp();
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    capture_.clear(); // the open's own lines
  }
  void TearDown() override {
    DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
    SessionDbTest::TearDown();
  }
};

TEST_F(ArcCentre, CentreOnTheLeftOfTheChord) {
  const float p[3] = {0, 0, 0}, q[3] = {2, 0, 0}, r = 1;
  float centre[3] = {-5, -5, -5}, alpha = 0, h = 0;
  int32_t status = 9;
  // The half chord is h = 1 and alpha = asin(h / r) = pi / 2. The centre lies sqrt(r * r - h * h)
  // to the left of the chord's midpoint, going from p to q: 0 for r = 1, sqrt(3) for r = 2. z
  // keeps its -5 because just x and y are written.
  ARC_FROM_POINTS(p, q, &r, centre, &alpha, &h, &status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(h, 1);
  EXPECT_FLOAT_EQ(alpha, std::numbers::pi_v<float> / 2);
  EXPECT_FLOAT_EQ(centre[0], 1);
  EXPECT_NEAR(centre[1], 0, 1e-6);
  EXPECT_EQ(centre[2], -5);
  const float r2 = 2;
  ARC_FROM_POINTS(p, q, &r2, centre, &alpha, &h, &status);
  EXPECT_NEAR(centre[1], std::sqrt(3.0f), 1e-6);
  for (const auto& m : messages()) ADD_FAILURE() << m;
}

TEST_F(ArcCentre, ChordOrRadiusBelowTheToleranceOrRadiusBelowHalfTheChordFail) {
  const float p[3] = {0, 0, 0};
  // The chords 0.004 and 0.006 bracket the tolerance; the other cases keep the half chord at 1 and
  // fail by their radius. h is half the chord even on failure, while centre and alpha keep their
  // old values.
  struct {
    float qx, r;
    int32_t status;
  } cases[] = {{0.004f, 1, 1}, {0.006f, 1, 0}, {2, 0.004f, 1}, {2, -1, 1}, {2, 0.9f, 1}, {2, 1e-21f, 1}};
  for (auto& c : cases) {
    const float q[3] = {c.qx, 0, 0};
    float centre[3] = {-5, -5, -5}, alpha = -5, h = 0;
    int32_t status = 9;
    ARC_FROM_POINTS(p, q, &c.r, centre, &alpha, &h, &status);
    EXPECT_EQ(status, c.status) << c.qx << " " << c.r;
    EXPECT_FLOAT_EQ(h, c.qx / 2);
    if (c.status != 0) {
      EXPECT_EQ(centre[0], -5) << c.qx << " " << c.r;
      EXPECT_EQ(alpha, -5);
    }
    float full[3] = {-5, -5, -5};
    const float d[3] = {0, 0, 1};
    GEO_ARC_CENTRE(p, q, &c.r, d, full, &alpha, &h, &status);
    EXPECT_EQ(status, c.status) << c.qx << " " << c.r;
    if (c.status != 0) {
      EXPECT_EQ(full[0], -5);
    }
  }
}

TEST_F(ArcCentre, ToleranceComesFromTheDatabase) {
  ASSERT_EQ(DbSetRealPreference(303, 0.01f), 0);
  // A chord of 0.008 is longer than the 0.006 accepted above, so status 1 shows that the new value
  // 0.01 is in use.
  const float p[3] = {0, 0, 0}, q[3] = {0.008f, 0, 0}, r = 1;
  float centre[3], alpha, h;
  int32_t status = 9;
  ARC_FROM_POINTS(p, q, &r, centre, &alpha, &h, &status);
  EXPECT_EQ(status, 1);
}

TEST_F(ArcCentre, ArcInThePlaneNormalToTheAxis) {
  // The axis is x: the arc lies in the plane x = 1.
  const float p[3] = {1, 0, 0}, q[3] = {1, 2, 2}, d[3] = {3, 0, 0}, r = 2;
  float centre[3], alpha = 0, h = 0;
  int32_t status = 9;
  // The chord (0, 2, 2) gives h = sqrt(2) and alpha = asin(sqrt(2) / 2) = pi / 4. d has length 3,
  // so its direction counts and not its size.
  GEO_ARC_CENTRE(p, q, &r, d, centre, &alpha, &h, &status);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(centre[0], 1, 1e-6);
  auto dist = [&centre](const float* a) {
    return std::sqrt((a[0] - centre[0]) * (a[0] - centre[0]) + (a[1] - centre[1]) * (a[1] - centre[1]) +
                     (a[2] - centre[2]) * (a[2] - centre[2]));
  };
  EXPECT_NEAR(dist(p), 2, 1e-5);
  EXPECT_NEAR(dist(q), 2, 1e-5);
  EXPECT_FLOAT_EQ(h, std::sqrt(2.0f));
  EXPECT_NEAR(alpha, std::numbers::pi_v<float> / 4, 1e-6);
  const float zero[3] = {0, 0, 0};
  GEO_ARC_CENTRE(p, q, &r, zero, centre, &alpha, &h, &status);
  EXPECT_EQ(status, 1);
}

TEST(ArcCentreWithoutDatabase, FailedToleranceReadUsesTheDefault) {
  f7test::OutputCapture capture;
  DbFGetPreference(0, nullptr, nullptr, nullptr, nullptr);
  const float p[3] = {0, 0, 0}, r = 1;
  struct {
    float qx;
    int32_t status;
  } cases[] = {{0.004f, 1}, {0.006f, 0}};
  // No fixture opens a database here. The default lies between 0.004 and 0.006, as the tolerance
  // from the template does, and the failed read must leave at least one message.
  for (auto& c : cases) {
    const float q[3] = {c.qx, 0, 0};
    float centre[3], alpha, h;
    int32_t status = 9;
    ARC_FROM_POINTS(p, q, &r, centre, &alpha, &h, &status);
    EXPECT_EQ(status, c.status) << c.qx;
  }
  EXPECT_FALSE(capture.texts(f7test::Hook::Message).empty());
}

} // namespace
