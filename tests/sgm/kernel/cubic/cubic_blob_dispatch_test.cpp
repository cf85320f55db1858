// Blob evaluation of the parametric cubic types and trimmed faces through the
// dispatchers and the float front ends: header
// orientation, clamping, ranges and placement, the float front ends' copies
// and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "support/geometry_blobs.h"

namespace {

using f7test::GeometryBlob;

// Bezier values of the plane x = u, y = v, z = 0.
std::vector<float> PlanePatch() {
  // The 48 floats are three blocks of 16, x from 0, y from 16 and z from 32; inside a block i runs
  // along u and j steps by four along v. The z block stays zero.
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // A cubic with the Bezier values 0, 1/3, 2/3, 1 is its own parameter, so on this patch the
      // point shows directly which (u, v) was evaluated.
      p[i + 4 * j] = i / 3.0f;
      p[16 + i + 4 * j] = j / 3.0f;
    }
  return p;
}

// A curved patch: x = u, y = v, z = u^2 v (Bezier values of each factor).
std::vector<float> BowlPatch() {
  std::vector<float> p = PlanePatch();
  // sq holds the Bezier values of t^2: 3 t^2 (1 - t) / 3 + t^3 = t^2. lin holds those of t.
  const float sq[4] = {0, 0, 1 / 3.0f, 1}, lin[4] = {0, 1 / 3.0f, 2 / 3.0f, 1};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) p[32 + i + 4 * j] = sq[i] * lin[j];
  // The product of the two factors' values is the tensor product patch of u^2 v, exact up to float
  // rounding.
  return p;
}

// Seven vectors of three in the order P, N, Pu, Pv, Puu, Pvv, Puv, so they start at 0, 3, 6, 9,
// 12, 15 and 18. The status starts at a value that no test expects.
struct SurfaceEval {
  double v[21];
  int32_t status = -1;
};

// Fills the output with 99 before the call, so that a test can tell a vector that was left alone
// from one that was computed.
SurfaceEval EvalD(const GeometryBlob& b, double u, double v, int32_t level) {
  SurfaceEval e;
  for (double& x : e.v) x = 99;
  SgmEvalSurfaceD(b.data(), u, v, level, e.v, &e.status);
  return e;
}

// Compares as many components as the list holds; callers add an offset to the pointer to choose
// the vector. The index moves on inside the comparison, hence i - 1 in the message.
void ExpectVec(const double* got, std::initializer_list<double> want, double tol, const char* what) {
  int i = 0;
  for (double w : want) EXPECT_NEAR(got[i++], w, tol) << what << " component " << i - 1;
}

// Checks n against a x b including its length, so the normal is expected unnormalised.
void ExpectCross(const double* n, const double* a, const double* b, double tol) {
  EXPECT_NEAR(n[0], a[1] * b[2] - a[2] * b[1], tol);
  EXPECT_NEAR(n[1], a[2] * b[0] - a[0] * b[2], tol);
  EXPECT_NEAR(n[2], a[0] * b[1] - a[1] * b[0], tol);
}

TEST(SurfaceEvalSeam, OrientationCodesMapTheParameterSquare) {
  // Code, the blob's own (a, b) at the caller's (0.25, 0.5), and the caller's
  // Pu and Pv on the plane.
  struct Case {
    // Code 3, for example, reads the blob at (v, 1 - u): the caller's (0.25, 0.5) becomes (0.5,
    // 0.75), a step in u moves against y and a step in v along x.
    int32_t code;
    double a, b;
    double pu[2], pv[2];
  } cases[] = {{0, 0.25, 0.5, {1, 0}, {0, 1}},    {1, 0.5, 0.25, {0, 1}, {1, 0}},
               {2, 0.25, 0.5, {1, 0}, {0, -1}},   {3, 0.5, 0.75, {0, -1}, {1, 0}},
               {4, 0.75, 0.5, {-1, 0}, {0, -1}},  {5, 0.5, 0.75, {0, -1}, {-1, 0}},
               {6, 0.5, 0.25, {0, 1}, {-1, 0}},   {7, 0.75, 0.5, {-1, 0}, {0, 1}}};
  for (const auto& c : cases) {
    auto blob = GeometryBlob::Surface(1009, PlanePatch()).Orientation(c.code);
    auto e = EvalD(blob, 0.25, 0.5, 1);
    ASSERT_EQ(e.status, 0) << c.code;
    ExpectVec(e.v, {c.a, c.b, 0}, 1e-6, "P");
    ExpectVec(e.v + 6, {c.pu[0], c.pu[1], 0}, 1e-6, "Pu");
    ExpectVec(e.v + 9, {c.pv[0], c.pv[1], 0}, 1e-6, "Pv");
    // The normal belongs to the caller's parameters, not the blob's: with code 1 it is (0, 1, 0) x
    // (1, 0, 0) = (0, 0, -1), the opposite of code 0.
    ExpectCross(e.v + 3, e.v + 6, e.v + 9, 1e-6);
  }
}

TEST(SurfaceEvalSeam, SecondDerivativesKeepTheirSignWhenReversed) {
  auto plain = GeometryBlob::Surface(1009, BowlPatch());
  auto mirrored = GeometryBlob::Surface(1009, BowlPatch()).Orientation(7);
  // Code 7 replaces u by 1 - u, so 0.3 on the mirrored blob and 0.7 on the plain one are the same
  // point of the surface.
  auto a = EvalD(plain, 0.7, 0.4, 3), b = EvalD(mirrored, 0.3, 0.4, 3);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  for (int x = 0; x < 3; ++x) {
    // Each derivative in u brings one factor of -1: Pu and Puv change sign, while in Puu the two
    // factors cancel.
    EXPECT_NEAR(b.v[6 + x], -a.v[6 + x], 1e-9);   // Pu
    EXPECT_NEAR(b.v[12 + x], a.v[12 + x], 1e-9);  // Puu
    EXPECT_NEAR(b.v[18 + x], -a.v[18 + x], 1e-9); // Puv
  }
  // Ties the comparison to a known value, 2 v = 0.8, since the checks above only relate two
  // evaluations to each other.
  EXPECT_NEAR(a.v[12 + 2], 2 * 0.4, 1e-6); // z = u^2 v
}

TEST(SurfaceEvalSeam, ClampsUnlessClosedOrUnclamped) {
  // The range maps u to 0.2 + 0.4 u. A u of -0.5 is first moved to 0 and therefore gives the
  // range's start, 0.2.
  auto blob = GeometryBlob::Surface(1009, PlanePatch()).Range(0, 0.2f, 0.6f);
  EXPECT_NEAR(EvalD(blob, -0.5, 0.5, 0).v[0], 0.2, 1e-6);
  // With word 22 set the parameter is used as given: 0.2 - 0.5 * 0.4 = 0, outside the range but
  // still on the plane's formula.
  blob.words[22] = 1;
  EXPECT_NEAR(EvalD(blob, -0.5, 0.5, 0).v[0], 0.2 - 0.5 * 0.4, 1e-6);
  blob.words[22] = 0;
  // Word 24 alone also turns clamping off, here past the upper end: 0.2 + 1.5 * 0.4 = 0.8 instead
  // of 0.6. Word 22 is cleared first so that the two are tested apart.
  blob.words[24] = 1;
  EXPECT_NEAR(EvalD(blob, 1.5, 0.5, 0).v[0], 0.2 + 1.5 * 0.4, 1e-6);
}

TEST(SurfaceEvalSeam, PlacementMovesPointsAndKeepsTheNormalACrossProduct) {
  // A shear and a stretch, then a shift.
  auto blob = GeometryBlob::Surface(1009, BowlPatch()).Placement({2, 1, 0, 1, 0, 1, 0, 2, 0, 0, 3, 3});
  blob.words[3] = -1; // a reflection's flag places the same way
  auto e = EvalD(blob, 0.5, 0.5, 1);
  ASSERT_EQ(e.status, 0);
  const double z = 0.125;
  // The placement is three rows of four, the last value of each being the shift: x' = 2x + y + 1,
  // y' = y + 2, z' = 3z + 3. The point (0.5, 0.5, 0.125) goes to (2.5, 2.5, 3.375). Derivatives
  // take the rows without the shift.
  ExpectVec(e.v, {2 * 0.5 + 0.5 + 1, 0.5 + 2, 3 * z + 3}, 1e-6, "P");
  ExpectVec(e.v + 6, {2, 0, 3 * 0.5}, 1e-6, "Pu"); // R (1, 0, 2 u v)
  // Under a shear or an uneven stretch, moving the old normal with the matrix would not give the
  // cross product of the moved derivatives, so the normal is checked against those.
  ExpectCross(e.v + 3, e.v + 6, e.v + 9, 1e-9);
}

TEST(SurfaceEvalSeam, CollapsedPatchGivesStatus2AndTheMarkerNormal) {
  std::vector<float> point(48, 0.0f);
  // All sixteen control points coincide at (1, 2, 3), so every derivative vanishes and no normal
  // can be formed.
  for (int i = 0; i < 16; ++i) point[i] = 1, point[16 + i] = 2, point[32 + i] = 3;
  auto blob = GeometryBlob::Surface(1009, point).Placement({1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0});
  auto e = EvalD(blob, 0.3, 0.6, 1);
  EXPECT_EQ(e.status, 2);
  // Status 2 still delivers the point, with the placement applied: 1 + 5 = 6 in x.
  ExpectVec(e.v, {6, 2, 3}, 1e-6, "P");
  // The tolerance of 0 demands the marker exactly.
  ExpectVec(e.v + 3, {0, 0, 0.001}, 0, "N");
}

TEST(SurfaceEvalSeam, PlacedNormalBelowTheToleranceIsFlagged) {
  // Shrunk by 1e-6, the unit normal becomes 1e-12: |N|^2 = 1e-24 is below
  // the squared tolerance 1e-20 of an area not yet computed.
  auto blob = GeometryBlob::Surface(1009, PlanePatch()).Placement({1e-6f, 0, 0, 0, 0, 1e-6f, 0, 0, 0, 0, 1e-6f, 0});
  auto flagged = EvalD(blob, 0.5, 0.5, 1);
  EXPECT_EQ(flagged.status, 2);
  // The status is the same 2 as for a collapsed patch, but here the tiny normal is kept and not
  // replaced by the marker.
  ExpectVec(flagged.v + 3, {0, 0, 1e-12}, 1e-16, "N kept as computed");
  blob.SetFloat(26, 0.0f); // a cached area of 0 flags nothing
  EXPECT_EQ(EvalD(blob, 0.5, 0.5, 1).status, 0);
}

TEST(SurfaceEvalSeam, FaceWithOrientation3EvaluatesItsParentAtVAndOneMinusU) {
  auto parent = GeometryBlob::Surface(1009, BowlPatch());
  auto face = f7test::TrimmedOver(parent, 0, 1, 0, 1).Orientation(3);
  for (double u : {0.0, 0.3, 0.8})
    for (double v : {0.1, 0.5, 1.0}) {
      // With F(u, v) = S(v, 1 - u) the chain rule gives Fu = -Sv, Fv = Su and Fuu = Svv. The
      // normal is unchanged, because -Sv x Su = Su x Sv.
      auto f = EvalD(face, u, v, 3), p = EvalD(parent, v, 1 - u, 3);
      ASSERT_EQ(f.status, 0);
      for (int x = 0; x < 3; ++x) {
        EXPECT_NEAR(f.v[x], p.v[x], 1e-12);
        EXPECT_NEAR(f.v[6 + x], -p.v[9 + x], 1e-12); // Pu = -Pv of the parent
        EXPECT_NEAR(f.v[9 + x], p.v[6 + x], 1e-12);  // Pv = Pu of the parent
        EXPECT_NEAR(f.v[3 + x], p.v[3 + x], 1e-12);  // the same normal
        // Puu of the face is Pvv of the parent, the two minus signs cancelling; z = u^2 v is
        // linear in v, so the expected value is zero up to rounding.
        EXPECT_NEAR(f.v[12 + x], p.v[15 + x], 1e-12);
      }
      ExpectCross(f.v + 3, f.v + 6, f.v + 9, 1e-12);
    }
}

TEST(SurfaceEvalSeam, FaceRangesScaleTheParentsDerivatives) {
  auto parent = GeometryBlob::Surface(1009, BowlPatch());
  auto face = f7test::TrimmedOver(parent, 0.25f, 0.75f, 1, 0);
  // The face's ranges send u to 0.25 + 0.5 u and v to 1 - v, so (0.5, 0.25) on the face is (0.5,
  // 0.75) on the parent.
  auto f = EvalD(face, 0.5, 0.25, 3), p = EvalD(parent, 0.5, 0.75, 3);
  ASSERT_EQ(f.status, 0);
  for (int x = 0; x < 3; ++x) {
    EXPECT_NEAR(f.v[x], p.v[x], 1e-12);
    // The factors are 0.5 per derivative in u and -1 per derivative in v: 0.5 for Pu, -1 for Pv,
    // 0.5^2 = 0.25 for Puu and 0.5 * -1 = -0.5 for Puv.
    EXPECT_NEAR(f.v[6 + x], 0.5 * p.v[6 + x], 1e-12);
    EXPECT_NEAR(f.v[9 + x], -p.v[9 + x], 1e-12);
    EXPECT_NEAR(f.v[12 + x], 0.25 * p.v[12 + x], 1e-12);
    EXPECT_NEAR(f.v[18 + x], -0.5 * p.v[18 + x], 1e-12);
  }
}

// Two kinds of refusal: types that the evaluator does not serve, with a valid code, and the served
// type 1009 with a code just outside 0 to 7. Both give status 1.
TEST(SurfaceEvalSeam, UnservedTypesAndCodesFailWithoutWriting) {
  struct Case {
    int32_t type, code;
  } cases[] = {{1000, 0}, {1051, 0}, {1009, 8}, {1009, -1}, {1033, 0}, {1031, 0}};
  for (const auto& c : cases) {
    auto blob = GeometryBlob::Surface(c.type, PlanePatch()).Orientation(c.code);
    auto e = EvalD(blob, 0.5, 0.5, 3);
    EXPECT_EQ(e.status, 1) << c.type << " " << c.code;
    for (double x : e.v) ASSERT_EQ(x, 99);
    float r[21] = {};
    const float u = 0.5f;
    const int32_t level = 1;
    // The status starts at 0 here, so the failure has to be written by the call itself.
    int32_t status = 0;
    SgmEvalSurfaceFloat(blob.data(), &u, &u, &level, r, &status);
    EXPECT_EQ(status, 1);
    for (float x : r) ASSERT_EQ(x, 0);
  }
}

TEST(SurfaceEvalSeam, FloatFrontEndCopiesTheVectorsOfItsLevel) {
  auto blob = GeometryBlob::Surface(1009, BowlPatch());
  struct Case {
    // Levels below 0 count as 0 and levels above 3 as 3. Level 1 adds N, Pu and Pv to P (12
    // floats), level 2 Puu and Pvv (18), level 3 Puv (21).
    int32_t level;
    int floats;
  } cases[] = {{-1, 3}, {0, 3}, {1, 12}, {2, 18}, {3, 21}, {5, 21}};
  for (const auto& c : cases) {
    float r[24];
    // No component of this patch is -7 at the tested point, so the first -7 found marks the end of
    // what was written; three spare floats make a copy that runs too far visible.
    for (float& x : r) x = -7;
    const float u = 0.5f, v = 0.25f;
    int32_t status = -1;
    SgmEvalSurfaceFloat(blob.data(), &u, &v, &c.level, r, &status);
    EXPECT_EQ(status, 0);
    int written = 0;
    while (written < 24 && r[written] != -7) ++written;
    EXPECT_EQ(written, c.floats) << c.level;
    EXPECT_FLOAT_EQ(r[2], 0.5f * 0.5f * 0.25f);
  }
}

TEST(CurveEvalSeam, RangeReversalAndPlacement) {
  // Bezier x = 4 t, y = t^3, z = 1 (one curve of each kind of term).
  const std::vector<float> seg = {0, 4 / 3.0f, 8 / 3.0f, 4, 0, 0, 0, 1, 1, 1, 1, 1};
  // A quarter turn about z and a shift (1, 2, 3); range [0.2, 0.8] reversed.
  auto blob = GeometryBlob::Curve(111, seg)
                  .Range(0, 0.2f, 0.8f)
                  .Orientation(1)
                  .Placement({0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3});
  const float t = 0.25f;
  const int32_t level = 2;
  float r[12];
  for (float& x : r) x = -7;
  int32_t status = -1;
  SgmEvalCurveFloat(blob.data(), &t, &level, r, &status);
  ASSERT_EQ(status, 0);
  // Reversal puts 1 - t into the range: 0.2 + 0.6 * 0.75 = 0.65, the same as 0.8 - 0.6 * 0.25.
  const double s = 0.8 - 0.6 * 0.25, c = -0.6; // own parameter and dt'/dt
  // Rows are the point and its first and second derivatives before placement. The second carries
  // c^2 = 0.36, so the reversal leaves no sign in it.
  const double own[3][3] = {{4 * s, s * s * s, 1}, {4 * c, 3 * s * s * c, 0}, {0, 6 * s * c * c, 0}};
  for (int k = 0; k < 3; ++k) {
    // The shift moves only the point (k = 0); the quarter turn sends (x, y) to (-y, x) for the
    // derivatives as well.
    const double shift[3] = {k == 0 ? 1.0 : 0, k == 0 ? 2.0 : 0, k == 0 ? 3.0 : 0};
    EXPECT_NEAR(r[3 * k], -own[k][1] + shift[0], 1e-5) << k;
    EXPECT_NEAR(r[3 * k + 1], own[k][0] + shift[1], 1e-5) << k;
    EXPECT_NEAR(r[3 * k + 2], own[k][2] + shift[2], 1e-5) << k;
  }
  EXPECT_EQ(r[9], -7); // the third derivative was not asked for
}

TEST(CurveEvalSeam, OtherTypesFail) {
  const float t = 0.5f;
  const int32_t level = 1;
  for (int32_t type : {1001, 100, 122, 115}) {
    auto blob = GeometryBlob::Curve(type, std::vector<float>(12, 1.0f));
    float r[12] = {};
    int32_t status = 0;
    SgmEvalCurveFloat(blob.data(), &t, &level, r, &status);
    EXPECT_EQ(status, 1) << type;
    for (float x : r) ASSERT_EQ(x, 0);
  }
}

// Bezier values of x = u v w, y = u + 2 v, z = w^2.
std::vector<float> SampleTricubic() {
  const float lin[4] = {0, 1 / 3.0f, 2 / 3.0f, 1}, sq[4] = {0, 0, 1 / 3.0f, 1};
  std::vector<float> h(192);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        // i runs fastest along u, then j along v and k along w; each coordinate takes 64 values.
        const int at = i + 4 * j + 16 * k;
        h[at] = lin[i] * lin[j] * lin[k];
        h[64 + at] = lin[i] + 2 * lin[j];
        h[128 + at] = sq[k];
      }
  return h;
}

TEST(SolidEvalSeam, ReversedWAndRangesScaleEveryDerivative) {
  auto blob = GeometryBlob::Solid(2001, SampleTricubic()).Range(2, 0.2f, 0.6f).Orientation(25);
  const float u = 0.5f, v = 0.25f, w = 0.75f;
  const int32_t level = 4;
  float r[39];
  for (float& x : r) x = -7;
  int32_t status = -1;
  SgmEvalSolidFloat(blob.data(), &u, &v, &w, &level, r, &status);
  ASSERT_EQ(status, 0);
  // Only w has a narrowed range, and code 25 reverses it: w = 0.75 gives q = 0.2 + 0.4 * 0.25 =
  // 0.3, where the forward direction would give 0.5. Every derivative in w carries dq once, so Pww
  // is 2 * 0.16 = 0.32.
  const double q = 0.2 + 0.4 * (1 - w), dq = -0.4;
  const double want[11][3] = {{u * v * q, u + 2 * v, q * q}, // P
                              {v * q, 1, 0},                 // Pu
                              {u * q, 2, 0},                 // Pv
                              {u * v * dq, 0, 2 * q * dq},   // Pw
                              {q, 0, 0},                     // Puv
                              {v * dq, 0, 0},                // Puw
                              {u * dq, 0, 0},                // Pvw
                              {0, 0, 0},                     // Puu
                              {0, 0, 0},                     // Pvv
                              {0, 0, 2 * dq * dq},           // Pww
                              {dq, 0, 0}};                   // Puvw
  for (int k = 0; k < 11; ++k)
    for (int x = 0; x < 3; ++x) EXPECT_NEAR(r[3 * k + x], want[k][x], 2e-6) << k << " " << x;
  for (int k = 33; k < 39; ++k) EXPECT_EQ(r[k], -7); // 11 vectors, not 13
}

TEST(SolidEvalSeam, ExchangedParametersAndFailures) {
  auto plain = GeometryBlob::Solid(2001, SampleTricubic());
  auto swapped = GeometryBlob::Solid(2001, SampleTricubic()).Orientation(1);
  const float a = 0.3f, b = 0.9f, c = 0.5f;
  const int32_t level = 1;
  float p[12], s[12];
  int32_t st = -1;
  SgmEvalSolidFloat(plain.data(), &b, &a, &c, &level, p, &st);
  ASSERT_EQ(st, 0);
  SgmEvalSolidFloat(swapped.data(), &a, &b, &c, &level, s, &st);
  ASSERT_EQ(st, 0);
  for (int x = 0; x < 3; ++x) {
    // Code 1 exchanges the first two parameters, so the swapped solid at (a, b, c) is the plain
    // one at (b, a, c), with Pu and Pv trading places.
    EXPECT_FLOAT_EQ(s[x], p[x]);
    EXPECT_FLOAT_EQ(s[3 + x], p[6 + x]);
    EXPECT_FLOAT_EQ(s[6 + x], p[3 + x]);
  }
  // Parameters outside the cube evaluate on its faces.
  const float below = -0.5f, above = 1.7f, zero = 0, one = 1;
  float e[12], f[12];
  SgmEvalSolidFloat(plain.data(), &below, &a, &above, &level, e, &st);
  SgmEvalSolidFloat(plain.data(), &zero, &a, &one, &level, f, &st);
  // All twelve floats must match exactly, so the derivatives too are those of the face and are not
  // zeroed by the clamping.
  for (int x = 0; x < 12; ++x) EXPECT_EQ(e[x], f[x]);
  // These codes are refused although 1 and 25 are served.
  for (int32_t code : {2, 26}) {
    auto bad = GeometryBlob::Solid(2001, SampleTricubic()).Orientation(code);
    float r[12] = {};
    SgmEvalSolidFloat(bad.data(), &a, &b, &c, &level, r, &st);
    EXPECT_EQ(st, 1) << code;
    for (float x : r) ASSERT_EQ(x, 0);
  }
  for (int32_t type : {2002, 1009}) {
    auto bad = GeometryBlob::Solid(type, SampleTricubic());
    float r[12] = {};
    SgmEvalSolidFloat(bad.data(), &a, &b, &c, &level, r, &st);
    EXPECT_EQ(st, 1) << type;
  }
}

} // namespace
