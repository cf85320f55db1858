// Patches from space cubics: ruled, skinned and boundary patches, the
// closest-point routines behind the pairing of cubics, and hyperpatch faces.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

using P3 = std::array<float, 3>;
// The kernel routines take their arguments by address, so even a fixed count needs a named object
// to point at.
constexpr int32_t kThree = 3;

// Builds a straight cubic from a to b in 12 floats, four coefficients for each of the three
// coordinates. The tests below use these as their input curves, since points on them are easy to
// work out by hand.
std::vector<float> Line(P3 a, P3 b) {
  std::vector<float> seg(12);
  GEO_LINE_HERMITE(a.data(), b.data(), seg.data(), &kThree);
  return seg;
}

// Evaluates a 48-float patch at (u, v) with level 0 and keeps the first three output values, the
// point. They are narrowed to float to match the expected coordinates.
P3 At(const std::vector<float>& patch, double u, double v) {
  double out[21] = {};
  const int32_t level = 0;
  const float tol = 1e-6f;
  int32_t st = 0;
  PATCH_EVAL_HERMITE(patch.data(), &u, &v, &level, &tol, out, &st);
  return {float(out[0]), float(out[1]), float(out[2])};
}

// Compares coordinate by coordinate with an absolute tolerance of 1e-5, which suits the unit-sized
// shapes used here.
void ExpectPoint(P3 got, P3 want) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-5) << "coordinate " << c;
}

// Reads one patch coefficient: 16 floats per coordinate c, with i and j counted from 1 and i
// running fastest. For c = 1, i = 3, j = 4 the index is 16 + 2 + 12 = 30.
float G(const std::vector<float>& patch, int c, int i, int j) { return patch[16 * c + (i - 1) + 4 * (j - 1)]; }

// Both passes must give the same square, with u along the cubics and v from a to b, although the
// second pass hands over b running from x = 1 back to x = 0.
TEST(PatchFromTwoCubics, StraightCubicsGiveTheFlatUnitSquare) {
  for (bool reversed : {false, true}) {
    auto a = Line({0, 0, 0}, {1, 0, 0});
    auto b = reversed ? Line({1, 1, 0}, {0, 1, 0}) : Line({0, 1, 0}, {1, 1, 0});
    if (reversed) {
      int32_t flag = 0;
      // The match check gets a copy, so that whatever it does to its second cubic, the patch below
      // still receives b in its reversed direction.
      auto copy = b;
      const float tol = 1e-6f;
      CRV_ORIENT_MATCH(a.data(), copy.data(), &tol, &flag);
      EXPECT_EQ(flag, 1);
    }
    std::vector<float> patch(48);
    // With orient set to 1 the patch routine has to pair the cubics by direction itself. Without
    // that, the reversed b would join (0, 0) to (1, 1) and twist the square.
    const int32_t orient = 1;
    PATCH_FROM_TWO_CUBICS(a.data(), b.data(), &orient, patch.data());
    for (double u : {0.0, 0.3, 1.0})
      for (double v : {0.0, 0.6, 1.0}) ExpectPoint(At(patch, u, v), {float(u), float(v), 0});
  }
}

TEST(PatchFromTwoCubics, FourPointsGiveTheBilinearPatch) {
  // C1 to C4 and C2 to C3 are the two rulings.
  const float corners[12] = {0, 0, 0, 2, 0, 0, 2, 0, 1, 0, 0, 1};
  std::vector<float> patch(48);
  PATCH_FROM_4_POINTS(corners, patch.data());
  // The corners show the layout: u runs along the rulings from C1 to C4, v from C1 to C2. The
  // centre is the mean of the four corners, x = (0 + 2 + 2 + 0) / 4 = 1 and z = (0 + 0 + 1 + 1) /
  // 4 = 0.5.
  ExpectPoint(At(patch, 0, 0), {0, 0, 0});
  ExpectPoint(At(patch, 1, 0), {0, 0, 1});
  ExpectPoint(At(patch, 0, 1), {2, 0, 0});
  ExpectPoint(At(patch, 0.5, 0.5), {1, 0, 0.5});
}

TEST(ClosestPoints, CrossingSegmentsMeetAtTheirCrossing) {
  const float p[3] = {0, 0, 0}, q[3] = {2, 0, 0}, r[3] = {1.5f, -1, 0}, s[3] = {1.5f, 1, 0}, tol = 1e-6f;
  // The outputs start at values that no correct answer here has, so a result left unwritten fails
  // the checks.
  int32_t parallel = 9;
  float sp = -1, tp = -1, d = -1;
  SEG_SEG_CLOSEST(p, q, r, s, &tol, &parallel, &sp, &tp, &d);
  EXPECT_EQ(parallel, 0);
  // The segments cross at (1.5, 0, 0), which is 1.5 / 2 = 0.75 of the way along PQ and half-way
  // along RS.
  EXPECT_NEAR(sp, 0.75f, 1e-6);
  EXPECT_NEAR(tp, 0.5f, 1e-6);
  EXPECT_NEAR(d, 0.0f, 1e-6);
}

TEST(ClosestPoints, ParallelOrDisjointSegmentsFallBackToTheEnds) {
  const float tol = 1e-6f;
  {
    const float p[3] = {0, 0, 0}, q[3] = {0, 1, 0}, r[3] = {1, 0.5f, 0}, s[3] = {1, 0.8f, 0};
    int32_t parallel = 9;
    float sp = -1, tp = -1, d = -1;
    SEG_SEG_CLOSEST(p, q, r, s, &tol, &parallel, &sp, &tp, &d);
    EXPECT_EQ(parallel, 1);
    EXPECT_NEAR(d, 1.0f, 1e-6);
    EXPECT_NEAR(sp, 0.5f, 1e-6); // R projected onto PQ
    EXPECT_NEAR(tp, 0.0f, 1e-6);
  }
  {
    // The lines cross beyond the segments: the nearest end pair wins.
    const float p[3] = {0, 0, 0}, q[3] = {1, 0, 0}, r[3] = {3, 1, 0}, s[3] = {3, 2, 0};
    int32_t parallel = 9;
    float sp = -1, tp = -1, d = -1;
    // The lines meet at (3, 0, 0), which is parameter 3 on PQ and -1 on RS, both outside 0 to 1.
    // The nearest ends are Q and R, with offset (2, 1, 0) and so distance sqrt(5). The parallel
    // flag stays 0, as it describes the directions and not the fallback.
    SEG_SEG_CLOSEST(p, q, r, s, &tol, &parallel, &sp, &tp, &d);
    EXPECT_EQ(parallel, 0);
    EXPECT_FLOAT_EQ(sp, 1.0f);
    EXPECT_FLOAT_EQ(tp, 0.0f);
    EXPECT_NEAR(d, std::sqrt(5.0f), 1e-6);
  }
}

// When both line points coincide there is no direction to project on: the flag becomes 1, the
// distance is set to 0 and t keeps its old value. A caller has to read the flag before using t or
// d, because x is really sqrt(50) away from the point here.
TEST(ClosestPoints, PointOntoDegenerateLine) {
  const float a[3] = {1, 1, 1}, x[3] = {4, 5, 6}, tol = 1e-6f;
  float t = 7, d = 7;
  int32_t degenerate = 0;
  PT_LINE_PROJECT(a, a, x, &tol, &t, &d, &degenerate);
  EXPECT_EQ(degenerate, 1);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(t, 7.0f);
  const float b[3] = {3, 1, 1};
  PT_LINE_PROJECT(a, b, x, &tol, &t, &d, &degenerate);
  EXPECT_EQ(degenerate, 0);
  // The line direction is (2, 0, 0) and x - a is (3, 4, 5), so t = 3 / 2 = 1.5, beyond b. What
  // remains is (0, 4, 5), of length sqrt(41).
  EXPECT_FLOAT_EQ(t, 1.5f); // unclamped
  EXPECT_NEAR(d, std::sqrt(41.0f), 1e-5);
}

TEST(CubicThrough3Params, ParabolaThroughThreeValues) {
  // Values are grouped by coordinate, each group holding the values at parameter 0, at t and at 1.
  // With t = 0.5 the groups describe 4t - 4t^2, the constant 2 and t^2.
  const float values[9] = {0, 1, 0, 2, 2, 2, 0, 0.25f, 1};
  struct Case {
    float t;
    int32_t status;
  };
  // A parameter outside 0 to 1 gives status 1. The -1 is just a marker in this table: for t = 0
  // the test asks for some nonzero status and does not fix which one.
  for (Case c : {Case{0.5f, 0}, Case{1.5f, 1}, Case{-0.1f, 1}, Case{0.0f, -1}}) {
    float coefs[12] = {};
    int32_t st = -5;
    CUBIC_THROUGH_3_PARAMS(values, &c.t, coefs, &st);
    if (c.status == -1) {
      EXPECT_NE(st, 0) << "t = 0 makes the system singular";
      continue;
    }
    EXPECT_EQ(st, c.status) << "t = " << c.t;
    if (c.status != 0) continue;
    // Coefficients come highest power first, so 0, -4, 4, 0 is -4t^2 + 4t, which at 0.5 gives -1 +
    // 2 = 1, the middle value.
    const float want[12] = {0, -4, 4, 0, 0, 0, 0, 2, 0, 1, 0, 0};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(coefs[k], want[k], 1e-5) << "coefficient " << k;
  }
}

TEST(PatchSkin, ThreeCubicsAcrossAParabola) {
  // z = 4 u (1 - u) across the cubics, which run along x.
  auto k1 = Line({0, 0, 0}, {1, 0, 0});
  auto k2 = Line({1, 0.5f, 1}, {0, 0.5f, 1}); // reversed: turned by the pairing
  auto k3 = Line({0, 1, 0}, {1, 1, 0});
  std::vector<float> patch(48);
  const int32_t orient = 1;
  // The middle cubic is placed at u = 0.5, where the parabola has its top, z = 1. In this patch u
  // runs across the cubics and v along them, the other way round from the two-cubic patch above.
  const float t = 0.5f;
  int32_t st = 9;
  PATCH_SKIN_3_CUBICS(k1.data(), k2.data(), k3.data(), &orient, &t, patch.data(), &st);
  ASSERT_EQ(st, 0);
  ExpectPoint(At(patch, 0, 0.25), {0.25f, 0, 0});
  ExpectPoint(At(patch, 0.5, 0.25), {0.25f, 0.5f, 1});
  // This point lies between the given cubics, so it tests the interpolation itself: z = 4 * 0.25 *
  // 0.75 = 0.75.
  ExpectPoint(At(patch, 0.25, 0.5), {0.5f, 0.25f, 0.75f});
  ExpectPoint(At(patch, 1, 1), {1, 1, 0});
}

TEST(PatchSkin, FourCubicsBecomeIsoLinesInU) {
  std::vector<float> cubics;
  for (int k = 0; k < 4; ++k) {
    // The heights 0, 1, 4 and 9 at u = 0, 1/3, 2/3 and 1 lie on 9u^2, so cubic k must reappear at
    // u = k / 3. All four run the same way, which is why orient can be 0.
    auto l = Line({0, k / 3.0f, float(k * k)}, {1, k / 3.0f, float(k * k)});
    cubics.insert(cubics.end(), l.begin(), l.end());
  }
  std::vector<float> patch(48);
  const int32_t orient = 0;
  PATCH_SKIN_4_CUBICS(cubics.data(), &orient, patch.data());
  for (int k = 0; k < 4; ++k) ExpectPoint(At(patch, k / 3.0, 0.5), {0.5f, k / 3.0f, float(k * k)});
}

TEST(PatchFromBoundary, UnitSquareGivesTheBilinearSquare) {
  // The four edges are stored head to tail round the square, each starting where the last one
  // ended, and the fourth returns to the origin. The first edge becomes the side u = 0.
  std::vector<float> edges;
  for (auto l : {Line({0, 0, 0}, {0, 1, 0}), Line({0, 1, 0}, {1, 1, 0}), Line({1, 1, 0}, {1, 0, 0}),
                 Line({1, 0, 0}, {0, 0, 0})})
    edges.insert(edges.end(), l.begin(), l.end());
  // The patch is filled with 9 beforehand, so the zeros checked below must have been written by
  // the routine. Entries with i and j both 3 or 4 are the mixed derivatives, which vanish for x =
  // u, y = v.
  std::vector<float> patch(48, 9);
  const float tol = 1e-4f;
  int32_t st = 9;
  PATCH_FROM_BOUNDARY(edges.data(), &tol, patch.data(), &st);
  ASSERT_EQ(st, 0);
  for (int c = 0; c < 3; ++c)
    for (int i = 3; i <= 4; ++i)
      for (int j = 3; j <= 4; ++j) EXPECT_EQ(G(patch, c, i, j), 0.0f) << c << i << j;
  ExpectPoint(At(patch, 0.25, 0.75), {0.25f, 0.75f, 0});
  ExpectPoint(At(patch, 1, 0), {1, 0, 0});
}

// The last edge stops at x = 0.5, leaving a gap of 0.5 to the start of the first edge against a
// tolerance of 1e-4. The routine reports status 1 and the patch keeps its filler.
TEST(PatchFromBoundary, OpenLoopCannotBeRepaired) {
  std::vector<float> edges;
  for (auto l : {Line({0, 0, 0}, {0, 1, 0}), Line({0, 1, 0}, {1, 1, 0}), Line({1, 1, 0}, {1, 0, 0}),
                 Line({1, 0, 0}, {0.5f, 0, 0})})
    edges.insert(edges.end(), l.begin(), l.end());
  std::vector<float> patch(48, 9);
  const float tol = 1e-4f;
  int32_t st = 0;
  PATCH_FROM_BOUNDARY(edges.data(), &tol, patch.data(), &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(patch[0], 9.0f);
}

TEST(HyperpatchFaces, FacesAreSlicesOfThePermutedBlocks) {
  std::vector<float> h(128);
  // Each coefficient holds its own index, so a face value tells directly which hyperpatch entry it
  // came from. The two blocks of 64 stand for two coordinates.
  for (int k = 0; k < 128; ++k) h[k] = float(k);
  const int32_t n = 2;
  std::vector<float> face(32);
  for (int32_t f : {5, 6}) {
    HPATCH_FACE_PATCH(h.data(), &f, &n, face.data());
    // Faces 5 and 6 are the first and second layers of the slowest index, 16 consecutive values
    // each, so for them nothing is reordered.
    for (int b = 0; b < 2; ++b)
      for (int k = 0; k < 16; ++k) EXPECT_EQ(face[16 * b + k], h[64 * b + 16 * (f - 5) + k]);
  }
  // Face 2 (u = 1): its (u, v) are the hyperpatch's (v, w).
  const int32_t f = 2;
  HPATCH_FACE_PATCH(h.data(), &f, &n, face.data());
  // The u index stays at 1 while i steps through v in strides of 4 and j through w in strides of
  // 16. For i = 2, j = 3 the value is h[1 + 8 + 48] = 57.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(face[i + 4 * j], h[1 + 4 * i + 16 * j]);
  // Face 3 (v = 0): (w, u).
  const int32_t f3 = 3;
  HPATCH_FACE_PATCH(h.data(), &f3, &n, face.data());
  // This looks at the second block. The v index stays at 0, i steps through w and j through u, so
  // i = 1, j = 2 reads h[64 + 2 + 16] = 82.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(face[16 + i + 4 * j], h[64 + j + 16 * i]);
}

TEST(HyperpatchFaces, OtherPermutationIndicesCopyUnchanged) {
  std::vector<float> h(64), out(64);
  for (int k = 0; k < 64; ++k) h[k] = float(k);
  const int32_t n = 1;
  for (auto [dim, p] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 1}, std::pair{0, 3}, std::pair{3, 0}}) {
    HPATCH_PERMUTE(h.data(), &dim, &p, &n, out.data());
    EXPECT_EQ(out, h) << dim << " " << p;
  }
  const int32_t dim = 1, p = 2; // index 2: the u-slowest order
  HPATCH_PERMUTE(h.data(), &dim, &p, &n, out.data());
  // Neighbours in the output are 4 apart in the input, so v has become the fastest index. Entries
  // 16 apart in the output are neighbours in the input, so u is now the slowest.
  EXPECT_EQ(out[1], h[4]);
  EXPECT_EQ(out[16], h[1]);
}

} // namespace
