// Patch and hyperpatch routines, the patch evaluators with their normals and
// the plane cut.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

// The unit square x = u, y = v, z = 0 as Hermite blocks.
std::vector<float> UnitSquare() {
  // Each coordinate owns 16 floats at index i + 4 j, with i for u and j for v. In either
  // direction, positions 0 and 1 hold the value at parameter 0 and 1, positions 2 and 3 the
  // derivative there. So x[5] is x at corner (1, 1) and x[6] is Pu at (0, 1).
  std::vector<float> p(48, 0.0f);
  // x: P0/P1 along u at corners, T along u = 1.
  float* x = p.data();
  x[1] = 1, x[5] = 1, x[2] = 1, x[3] = 1, x[6] = 1, x[7] = 1;
  float* y = p.data() + 16;
  // y = v has no u tangents, so the entries with i = 2 or 3 stay 0: y[4] and y[5] are the values
  // at v = 1, while y[8], y[9], y[12] and y[13] are the v derivatives at the corners.
  y[4] = 1, y[5] = 1, y[8] = 1, y[9] = 1, y[12] = 1, y[13] = 1;
  return p;
}

// A hyperpatch with values x = u + 2 v w, y = v^2, z = w.
std::vector<float> SampleHyperpatch() {
  // Three coordinates of 64 floats, indexed i + 4 j + 16 k for u, v and w. Every coordinate is at
  // most quadratic in each parameter, so the cubic Hermite form reproduces it exactly and tests
  // can compare closely.
  std::vector<float> h(192, 0.0f);
  // Build from the 64-point grid at thirds? Simpler: Hermite data directly.
  auto f = [](int c, double u, double v, double w, int du, int dv, int dw) {
    // derivative orders du, dv, dw (0 or 1) of each coordinate
    if (c == 0) {
      if (du + dv + dw == 0) return u + 2 * v * w;
      if (du == 1 && dv + dw == 0) return 1.0;
      if (du == 0 && dv == 1 && dw == 0) return 2 * w;
      if (du == 0 && dv == 0 && dw == 1) return 2 * v;
      // The mixed v, w derivative of 2 v w. Leaving it out would keep corners and edges right but
      // bend x inside the block.
      if (du == 0 && dv == 1 && dw == 1) return 2.0;
      return 0.0;
    }
    if (c == 1) {
      if (du + dw > 0) return 0.0;
      return dv ? 2 * v : v * v;
    }
    if (du + dv > 0) return 0.0;
    return dw ? 1.0 : w;
  };
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          // Index 0/1 value at 0/1, index 2/3 derivative at 0/1.
          const double u = i % 2, v = j % 2, w = k % 2;
          // The remainder picks the end of the range and the quotient the derivative order: i = 3
          // means order 1 in u taken at u = 1. With j = 1, k = 2 and i = 0, x is the w derivative
          // at v = 1, which is 2.
          h[64 * c + i + 4 * j + 16 * k] = float(f(c, u, v, w, i / 2, j / 2, k / 2));
        }
  return h;
}

// With k = 4 the accepted gap lies between 0.00005 and 0.0002 around 1 and around 0 alike. A
// purely relative test could not accept 0 against 0.00005, so the cases near zero pin down an
// absolute bound. NaN equals nothing.
TEST(PatchRoutines, RealEqualDigits) {
  struct Case {
    float a, b;
    int32_t want;
  } cases[] = {{1, 1.00005f, 1}, {1, 1.0002f, 0}, {0, 0.00005f, 1}, {0, 0.0002f, 0}, {NAN, 1, 0}};
  const int32_t k = 4;
  for (const auto& c : cases) EXPECT_EQ(REAL_EQUAL_DIGITS(&c.a, &c.b, &k), c.want) << c.a << " " << c.b;
}

// Edge 1 is the side u = 0 and edge 4 the side v = 0. The Hermite coefficients are compared, not
// sampled points, so the iso curve and the edge curve must also run in the same direction.
TEST(PatchRoutines, EvalIsoCurvesAndEdgesAgree) {
  auto p = UnitSquare();
  const float u = 0.25f, v = 0.75f;
  const int32_t three = 3;
  float out[3];
  PATCH_EVAL(p.data(), &u, &v, &three, out);
  EXPECT_NEAR(out[0], 0.25, 1e-6);
  EXPECT_NEAR(out[1], 0.75, 1e-6);
  const float zero = 0;
  float iso[12], edge[12];
  const int32_t e1 = 1, e4 = 4;
  PATCH_ISO_U_HERMITE(p.data(), &zero, iso, &three);
  PATCH_EDGE_CURVE(p.data(), &e1, &three, edge);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(iso[i], edge[i], 1e-5) << i;
  PATCH_ISO_V_HERMITE(p.data(), &zero, iso, &three);
  PATCH_EDGE_CURVE(p.data(), &e4, &three, edge);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(iso[i], edge[i], 1e-5) << i;
}

// After one transposition the patch must give the same point with u and v exchanged. The final
// comparison is exact, because swapping entries involves no rounding.
TEST(PatchRoutines, TransposeTwiceRestoresAndSwapsParameters) {
  auto p = UnitSquare();
  auto q = p;
  const int32_t three = 3;
  PATCH_TRANSPOSE(q.data(), &three);
  const float u = 0.2f, v = 0.9f;
  float a[3], b[3];
  PATCH_EVAL(p.data(), &u, &v, &three, a);
  PATCH_EVAL(q.data(), &v, &u, &three, b);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-6);
  PATCH_TRANSPOSE(q.data(), &three);
  EXPECT_EQ(p, q);
}

TEST(PatchRoutines, HyperpatchFaceMatchesHyperpatch) {
  auto h = SampleHyperpatch();
  const int32_t three = 3, one = 1;
  // The face is cut at fixed w = q, leaving u and v as the patch parameters. For x = u + 2 v w
  // this gives u + 0.6 v, so the face at (0.5, 1) has x = 1.1.
  const float q = 0.3f;
  float face[48];
  HPATCH_FACE_TO_PATCH_3(h.data(), &q, face, &three);
  for (float s : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
    for (float t : {0.0f, 0.4f, 0.7f, 1.0f}) {
      float a[3], b[3];
      PATCH_EVAL(face, &s, &t, &three, a);
      HYPERPATCH_EVAL(h.data(), &s, &t, &q, &three, b);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 2e-6) << s << " " << t << " " << c;
    }
  (void)one;
}

// Clearing the i = 0 entries removes both the corner values and the v tangents along u = 0, so
// that whole side becomes the origin. The other three sides still join distinct points, for
// instance v = 1 from (0, 0) to (1, 1), hence a count of exactly 1.
TEST(PatchRoutines, DegenerateEdgesFindsCollapsedEdge) {
  auto p = UnitSquare();
  // Collapse edge 1 (u = 0): P0 = P1, zero tangents in every coordinate.
  for (int c = 0; c < 3; ++c)
    for (int m = 0; m < 4; ++m) p[16 * c + 4 * m] = 0;
  const float tol = 1e-6f;
  int32_t count = -1, edges[4] = {};
  PATCH_DEGENERATE_EDGES(p.data(), &tol, &count, edges);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(edges[0], 1);
}

// The unit square with z = 4 u (1 - u): a bulge along u, straight along v.
std::vector<float> BulgeAlongU() {
  auto p = UnitSquare();
  // The end values of z stay 0, so the slopes alone raise the arch. At u = 0.5 the two tangent
  // weights are 1/8 and -1/8, giving 4/8 + 4/8 = 1, the height of 4 u (1 - u).
  float* z = p.data() + 32;
  z[2] = 4, z[3] = -4, z[6] = 4, z[7] = -4; // T0, T1 in u on both v edges
  return p;
}

// Direction 1 holds u at t and lets v run, which is straight even on the bulge. Direction 2 holds
// v and follows the arch. Direction 3 names neither parameter and must give 0.
TEST(PatchRoutines, IsoIsStraight) {
  struct Case {
    bool bulge;
    int32_t dir;
    float t;
    int32_t want;
  } cases[] = {{false, 1, 0.3f, 1}, {false, 2, 0.7f, 1}, {true, 1, 0.5f, 1}, {true, 1, 0.2f, 1},
               {true, 2, 0.5f, 0},  {true, 2, 0.0f, 0},  {true, 3, 0.5f, 0}};
  for (const auto& c : cases) {
    auto p = c.bulge ? BulgeAlongU() : UnitSquare();
    EXPECT_EQ(PATCH_ISO_IS_STRAIGHT(p.data(), &c.dir, &c.t), c.want) << c.bulge << " " << c.dir << " " << c.t;
  }
}

// The weight w is the share of the distance to the midpoint that is removed: 0 leaves the curve, 1
// shrinks it to a point. The midpoint is (0.5, 0.25, 1), so w = 0.25 moves the end x = 1 to 0.5 +
// 0.75 * 0.5 = 0.875.
TEST(PatchRoutines, SegmentScalesAboutItsMidpoint) {
  // x = t, y = t^2, z = 1 as Hermite blocks.
  const std::vector<float> seg = {0, 1, 1, 1, 0, 1, 0, 2, 1, 1, 0, 0};
  const float half = 0.5f;
  const int32_t three = 3;
  float mid[3];
  GEO_HERMITE_EVAL(seg.data(), &half, &three, mid);
  for (float w : {0.0f, 0.25f, 1.0f}) {
    auto s = seg;
    HERMITE_SEG3_SCALE_ABOUT_MID(s.data(), &w);
    for (float t : {0.0f, 0.3f, 1.0f}) {
      float a[3], b[3];
      GEO_HERMITE_EVAL(seg.data(), &t, &three, a);
      GEO_HERMITE_EVAL(s.data(), &t, &three, b);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], mid[c] + (1 - w) * (a[c] - mid[c]), 1e-6) << w << " " << t;
    }
    // At full collapse the tangents must be exactly 0, which the sampled points, compared within a
    // tolerance, would not prove.
    if (w == 1)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s[4 * c + 2], 0);
        EXPECT_EQ(s[4 * c + 3], 0);
      }
  }
}

// The centre is the evaluated point at (0.5, 0.5), here (0.5, 0.5, 1) on top of the bulge, not the
// mean of the corners. With w = 0.6 the side u = 0 therefore rises from z = 0 to 1 + 0.4 * (0 - 1)
// = 0.6.
TEST(PatchRoutines, PatchScalesAboutItsCentre) {
  const auto patch = BulgeAlongU();
  const float half = 0.5f;
  const int32_t three = 3;
  float centre[3];
  PATCH_EVAL(patch.data(), &half, &half, &three, centre);
  for (float w : {0.0f, 0.6f, 1.0f}) {
    auto p = patch;
    PATCH_SCALE_ABOUT_CENTRE(p.data(), &w);
    for (float u : {0.0f, 0.25f, 1.0f})
      for (float v : {0.1f, 0.9f}) {
        float a[3], b[3];
        PATCH_EVAL(patch.data(), &u, &v, &three, a);
        PATCH_EVAL(p.data(), &u, &v, &three, b);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], centre[c] + (1 - w) * (a[c] - centre[c]), 1e-6);
      }
  }
}

TEST(PatchRoutines, HyperpatchEdgesFollowTheHyperpatch) {
  // Edge, running axis, then the fixed values of the other two axes in
  // u, v, w order.
  struct Edge {
    int32_t e;
    int axis;
    float fixed[2];
  } edges[] = {{1, 1, {0, 0}}, {2, 0, {1, 0}},  {3, 1, {1, 0}},  {4, 0, {0, 0}},
               {5, 1, {0, 1}}, {6, 0, {1, 1}},  {7, 1, {1, 1}},  {8, 0, {0, 1}},
               {9, 2, {0, 0}}, {10, 2, {0, 1}}, {11, 2, {1, 1}}, {12, 2, {1, 0}}};
  const auto h = SampleHyperpatch();
  const int32_t three = 3;
  for (const auto& e : edges) {
    float curve[12];
    HPATCH_EDGE_CURVE(h.data(), &e.e, &three, curve);
    for (float s : {0.0f, 0.4f, 1.0f}) {
      float at[3];
      // The running axis takes s and the other two take the fixed values in order, f advancing
      // past those axes alone. Edge 10 (axis 2, fixed 0 and 1) becomes (0, 1, s).
      for (int a = 0, f = 0; a < 3; ++a) at[a] = a == e.axis ? s : e.fixed[f++];
      float want[3], got[3];
      HYPERPATCH_EVAL(h.data(), &at[0], &at[1], &at[2], &three, want);
      GEO_HERMITE_EVAL(curve, &s, &three, got);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6) << "edge " << e.e << " at " << s;
    }
  }
  // An edge number outside 1 to 12 must leave the output as it was. One coordinate is asked for,
  // so four floats are enough room.
  float untouched[4] = {7, 7, 7, 7};
  const int32_t bad = 13, one = 1;
  HPATCH_EDGE_CURVE(h.data(), &bad, &one, untouched);
  for (float x : untouched) EXPECT_EQ(x, 7);
}

TEST(PatchRoutines, ConversionEntriesRoundTrip) {
  const auto hermite = BulgeAlongU();
  const int32_t three = 3;
  // Hermite to power in place, back with the general conversion.
  auto power = hermite;
  // Source and destination are the same array, so the conversion has to tolerate overwriting its
  // own input.
  PATCH_HERMITE_TO_POWER(power.data(), power.data(), &three);
  std::vector<float> back(48);
  const int32_t toHermite = 2;
  int32_t status = -1;
  GEO_BASIS_CONVERT_PATCH(power.data(), &toHermite, &three, back.data(), &status);
  ASSERT_EQ(status, 0);
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(back[i], hermite[i], 1e-5) << i;
  // Hermite to Bezier: the same surface through the Bezier evaluator, and back.
  std::vector<float> bezier(48), again(48);
  PATCH_HERMITE_TO_BEZIER(hermite.data(), bezier.data(), &three);
  PATCH_BEZIER_TO_HERMITE(bezier.data(), again.data(), &three);
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(again[i], hermite[i], 1e-5) << i;
  for (float u : {0.2f, 0.7f})
    for (float v : {0.0f, 0.5f}) {
      float want[3];
      PATCH_EVAL(hermite.data(), &u, &v, &three, want);
      const double du = u, dv = v;
      // Level 0 must write the point and nothing more, since got has room for just three doubles;
      // the calls with level 1 below pass 21.
      const int32_t r = 0;
      const float tol = 0;
      double got[3];
      PATCH_EVAL_BEZIER(bezier.data(), &du, &dv, &r, &tol, got, &status);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6);
    }
  // Values at the thirds grid back to the Hermite blocks.
  const float g[4] = {0.0f, 0.33333334f, 0.6666667f, 1.0f};
  std::vector<float> grid(48), fromGrid(48);
  const int32_t one = 1;
  for (int c = 0; c < 3; ++c)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) PATCH_EVAL(hermite.data() + 16 * c, &g[i], &g[j], &one, &grid[16 * c + i + 4 * j]);
  // The grid holds values at parameters 0, 1/3, 2/3 and 1, u running fastest. Four values fix a
  // cubic, so 16 per coordinate determine the bicubic patch and its Hermite data can be recovered.
  PATCH_PTS16_TO_HERMITE(grid.data(), fromGrid.data(), &three);
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(fromGrid[i], hermite[i], 1e-5) << i;
}

// The evaluators keep basis tables and counters between calls. Resetting them before each test
// keeps the expected counts independent of which tests ran earlier.
class PatchNormals : public ::testing::Test {
 protected:
  void SetUp() override { PatchEvalTablesReset(); }
};

TEST_F(PatchNormals, CollapsedEdgeUsesTwist) {
  // x = u v, y = v, z = 0: Pu = (v, 0, 0) vanishes on v = 0, Puv = (1, 0, 0).
  std::vector<float> p(48, 0.0f);
  float* x = p.data();
  // G(i, j): x(u, v) = u v. Corners: x(1,1) = 1 -> G(2,2); x_u(.,1) = 1 -> G(3,2), G(4,2);
  // x_v(1,.) = 1 -> G(2,3), G(2,4); twists x_uv = 1 -> G(3..4, 3..4).
  x[5] = 1, x[6] = 1, x[7] = 1, x[9] = 1, x[13] = 1, x[10] = 1, x[11] = 1, x[14] = 1, x[15] = 1;
  float* y = p.data() + 16;
  y[4] = 1, y[5] = 1, y[8] = 1, y[9] = 1, y[12] = 1, y[13] = 1;
  // On v = 0 the direct normal Pu x Pv vanishes. Pv is (0.4, 1, 0) here, but its x part is
  // parallel to Puv and drops out of the product, leaving a normal along z. The status stays 0
  // because the twist supplies a direction.
  const double u = 0.4, v = 0;
  const int32_t r = 1;
  const float tol = 1e-10f;
  double out[21];
  int32_t status = -1;
  PATCH_EVAL_HERMITE(p.data(), &u, &v, &r, &tol, out, &status);
  EXPECT_EQ(status, 0);
  // Puv x Pv = (1,0,0) x (0,1,0) = (0,0,1) scaled to 1e-4.
  EXPECT_NEAR(out[3], 0, 1e-12);
  EXPECT_NEAR(out[4], 0, 1e-12);
  EXPECT_NEAR(out[5], 1e-4, 1e-12);
}

// With zero twist there is nothing to replace the vanishing cross product. The point must still be
// delivered, x = 0.3 + 0.6 = 0.9, while the normal in out[3] to out[5] is exactly zero and status
// 2 reports it.
TEST_F(PatchNormals, FlatParallelTangentsGiveStatus2) {
  // x = u + v, y = 0, z = 0: Pu = Pv = (1, 0, 0), no twist.
  std::vector<float> p(48, 0.0f);
  float* x = p.data();
  x[1] = 1, x[4] = 1, x[5] = 2;
  for (int i : {2, 3, 6, 7, 8, 9, 12, 13}) x[i] = 1;
  const double u = 0.3, v = 0.6;
  const int32_t r = 1;
  const float tol = 1e-10f;
  double out[21];
  int32_t status = -1;
  PATCH_EVAL_HERMITE(p.data(), &u, &v, &r, &tol, out, &status);
  EXPECT_EQ(status, 2);
  EXPECT_NEAR(out[0], 0.9, 1e-6);
  for (int c = 3; c < 6; ++c) EXPECT_EQ(out[c], 0.0);
}

TEST_F(PatchNormals, TablesAreReusedWithinTolerance) {
  auto p = UnitSquare();
  const double u = 0.3, v = 0.6, u2 = 0.3 + 5e-8;
  const int32_t r = 1;
  const float tol = 1e-10f;
  double out[21];
  int32_t status = 0;
  PATCH_EVAL_HERMITE(p.data(), &u, &v, &r, &tol, out, &status);
  EXPECT_EQ(PatchEvalTablesState().uComputed, 1);
  EXPECT_EQ(PatchEvalTablesState().vComputed, 1);
  // A shift of 5e-8 in u is within the reuse tolerance, so neither counter moves.
  PATCH_EVAL_HERMITE(p.data(), &u2, &v, &r, &tol, out, &status);
  EXPECT_EQ(PatchEvalTablesState().uComputed, 1);
  EXPECT_EQ(PatchEvalTablesState().vComputed, 1);
  // Same parameters, other basis: tables filled for Hermite weights cannot serve the Bezier
  // evaluator, so both directions are computed again.
  PATCH_EVAL_BEZIER(p.data(), &u2, &v, &r, &tol, out, &status);
  EXPECT_EQ(PatchEvalTablesState().uComputed, 2);
  EXPECT_EQ(PatchEvalTablesState().vComputed, 2);
}

TEST(HyperpatchBezier, CornersAndClamping) {
  std::vector<float> h(192);
  // Coordinate c is (c + 1) times the linear index, so a mixed-up coordinate shows at once: the
  // last control values are 63, 126 and 189.
  for (int i = 0; i < 192; ++i) h[i] = float(i % 64) * (1 + i / 64);
  const int32_t level = 3;
  float res[30];
  int32_t status = -1;
  // Parameters outside [0, 1] are clamped, and a Bezier form meets its corner control points, so
  // these calls must return the first and last control values rather than extrapolate.
  const float lo = -0.5f, hi = 1.5f;
  HYPERPATCH_EVAL_BEZIER(h.data(), &lo, &lo, &lo, &level, res, &status);
  EXPECT_EQ(status, 0);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(res[c], h[64 * c]);
  HYPERPATCH_EVAL_BEZIER(h.data(), &hi, &hi, &hi, &level, res, &status);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(res[c], h[64 * c + 63]);
  // G = i + 4 j + 16 k is linear: Pu = 3 (the Bezier step times 3), Pv = 12, Pw = 48.
  const float m = 0.5f;
  HYPERPATCH_EVAL_BEZIER(h.data(), &m, &m, &m, &level, res, &status);
  EXPECT_NEAR(res[3], 3, 1e-4);
  EXPECT_NEAR(res[6], 12, 1e-4);
  EXPECT_NEAR(res[9], 48, 1e-4);
  // Level 3 returns ten vectors: the point, three first derivatives and six second ones. The
  // control values are linear, so the x parts of vectors 4 to 9 vanish.
  for (int q = 4; q < 10; ++q) EXPECT_NEAR(res[3 * q], 0, 1e-3);
}

// The plane is a x + b y + c z = d with d as the fourth number: {1, 1, 0, 0.5} cuts the square
// from (0, 0.5) to (0.5, 0). The end points p0 and p1 are ignored when found is 0.
struct PlaneCase {
  float plane[4];
  int32_t found;
  float p0[3], p1[3];
};

TEST(PatchPlaneIntersect, CrossingsOfTheUnitSquare) {
  const PlaneCase cases[] = {
      {{1, 1, 0, 0.5f}, 1, {0, 0.5f, 0}, {0.5f, 0, 0}},
      {{1, 0, 0, 0.5f}, 1, {0.5f, 0, 0}, {0.5f, 1, 0}}, // edges 1 and 2 parallel to the plane
      {{1, -1, 0, 0}, 1, {0, 0, 0}, {1, 1, 0}},         // corners counted once
      {{1, 0, 0, 0}, 0, {}, {}},                        // edge 1 lies in the plane
  };
  auto p = UnitSquare();
  for (const auto& c : cases) {
    float space[12] = {}, param[12] = {};
    int32_t found = -1;
    const int32_t flag = 1;
    PATCH_PLANE_INTERSECT(c.plane, p.data(), &flag, space, param, &found);
    ASSERT_EQ(found, c.found) << c.plane[0] << " " << c.plane[1];
    if (!found) continue;
    // Both results are Hermite segments, four floats per coordinate: entry 4 k is the start, 4 k +
    // 1 the end. The third block of param is expected to be 0, like z.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(space[4 * k], c.p0[k], 1e-6);
      EXPECT_NEAR(space[4 * k + 1], c.p1[k], 1e-6);
      EXPECT_NEAR(param[4 * k], c.p0[k], 1e-6); // the square's (u, v) are its (x, y)
    }
  }
}

TEST(PatchPlaneIntersect, DiagonalCutDirections) {
  auto p = UnitSquare();
  const float plane[4] = {1, 1, 0, 0.5f};
  float space[12], param[12];
  int32_t found = 0;
  const int32_t flag = 0;
  PATCH_PLANE_INTERSECT(plane, p.data(), &flag, space, param, &found);
  ASSERT_EQ(found, 1);
  // Start and end tangents both along (0.7071068, -0.7071068, 0).
  const double ratioStart = space[2] / space[6], ratioEnd = space[3] / space[7];
  EXPECT_NEAR(ratioStart, -1, 1e-6);
  EXPECT_NEAR(ratioEnd, -1, 1e-6);
  // A ratio of -1 also fits the opposite tangent, so the sign of x settles the sense: from (0,
  // 0.5) to (0.5, 0) x must grow. The tangent length is left open.
  EXPECT_GT(space[2], 0);
  EXPECT_GT(space[3], 0);
}

} // namespace
