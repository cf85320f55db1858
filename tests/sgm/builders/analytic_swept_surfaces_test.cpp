// Analytic surfaces in a frame from axes, and the swept surfaces that copy
// their curves or surface into the tail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/eval/type_evaluators.h"
#include "sgm/utilities/blob_words.h"
#include "support/geometry_blobs.h"

namespace {

constexpr int32_t kCompany = 52054, kNone = 0;
constexpr float kTwoPi = 6.2831855f;

// Axes of the standard frame, copied for each build (the builders normalise
// them in place).
struct Axes {
  // Held by value, so each test starts from unit axes whatever an earlier build did to its own
  // copy.
  float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3] = {0, 0, 1}, origin[3] = {0, 0, 0};
};

// Evaluates a surface at (u, v) and returns the 21-value result, with the position in the first
// three entries and derivatives behind it when level asks for them. The status starts at 9, so an
// evaluator that never sets it fails the check.
std::vector<double> Point(const std::vector<int32_t>& blob, double u, double v, int32_t level = 0) {
  std::vector<double> r(21, 0);
  int32_t st = 9;
  SgmEvalSurfaceD(blob.data(), u, v, level, r.data(), &st);
  EXPECT_EQ(st, 0);
  return r;
}

// Builds a cylinder of radius 2 and height 1 over the angles 0 to u1. The words start at -5, so a
// test can tell which ones the builder wrote. The axes come in by value because the builder
// changes them.
std::vector<int32_t> Cylinder(float u1, int32_t noClamp, int32_t* status, Axes a = {}, int32_t xform = 0,
                              const float* matrix = nullptr) {
  std::vector<int32_t> blob(29, -5);
  const float lo[2] = {0, 0}, hi[2] = {u1, 1}, r = 2;
  const int32_t w28 = 7;
  GEO_BUILD_CYLINDER(lo, hi, &w28, a.x, a.y, a.z, a.origin, &r, &xform, matrix, &noClamp, blob.data(), status);
  return blob;
}

TEST(AnalyticSurfaceBuild, CylinderClosedInUKeepsTheNoClampFlag) {
  int32_t st = 9;
  const std::vector<int32_t> blob = Cylinder(kTwoPi, 1, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[0], 1014);
  EXPECT_EQ(blob[1], 29);
  EXPECT_EQ(blob[2], 22058);
  EXPECT_EQ(blob[3], 1);
  EXPECT_EQ(blob[22], 1);
  EXPECT_EQ(blob[23], 0);
  EXPECT_EQ(blob[24], 1);
  EXPECT_EQ(blob[28], 7);
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 27), 2);
  // The parameters run from 0 to 1 over the built range, so u = 0.25 is a quarter of 2 pi. The
  // point is (2 cos 90°, 2 sin 90°, 0.5) = (0, 2, 0.5).
  const std::vector<double> p = Point(blob, 0.25, 0.5);
  EXPECT_NEAR(p[0], 0, 1e-5);
  EXPECT_NEAR(p[1], 2, 1e-5);
  EXPECT_NEAR(p[2], 0.5, 1e-6);
}

TEST(AnalyticSurfaceBuild, TransformIsComposedAfterTheFrame) {
  Axes a;
  a.origin[0] = 1;
  // The frame turned: local x along world y.
  a.x[0] = 0, a.x[1] = 1;
  a.y[0] = -1, a.y[1] = 0;
  // Three rows of four, with the translation in the fourth column, so this moves a point by 5
  // along z.
  const float shift[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5};
  int32_t st = 9;
  const std::vector<int32_t> blob = Cylinder(1.0f, 0, &st, a, 1, shift);
  ASSERT_EQ(st, 0);
  // At u = v = 0 the local point is (2, 0, 0). The turned frame takes it to (0, 2, 0), the origin
  // to (1, 2, 0) and the shift to (1, 2, 5).
  const std::vector<double> p = Point(blob, 0, 0);
  EXPECT_NEAR(p[0], 1, 1e-6);
  EXPECT_NEAR(p[1], 2, 1e-6);
  EXPECT_NEAR(p[2], 5, 1e-6);
}

TEST(AnalyticSurfaceBuild, AxesThatGiveNoFrameStillBuildTheBlob) {
  Axes a;
  a.y[0] = 1, a.y[1] = 0; // along x
  int32_t st = 0;
  const std::vector<int32_t> blob = Cylinder(1.0f, 0, &st, a);
  // The error is reported in the status alone: length, radius and word 28 are written as in a good
  // build. A caller has to test the status, since the blob does not show the failure.
  EXPECT_EQ(st, 38000832);
  EXPECT_EQ(blob[1], 29);
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 27), 2);
  EXPECT_EQ(blob[28], 7);
  EXPECT_NE(blob[22], -5);
}

TEST(AnalyticSurfaceBuild, TorusClosedBothWaysDropsTheNoClampFlag) {
  Axes a;
  std::vector<int32_t> blob(33, -5);
  const float lo[2] = {0, 0}, hi[2] = {kTwoPi, kTwoPi}, R = 3, r = 1;
  const int32_t noClamp = 1;
  int32_t st = 9;
  GEO_BUILD_TORUS(lo, hi, nullptr, a.x, a.y, a.z, a.origin, &R, &r, &kNone, nullptr, &noClamp, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 33);
  EXPECT_EQ(blob[22], 1);
  EXPECT_EQ(blob[23], 1);
  // The caller passed 1, but a torus closed in both directions stores 0. The cylinder, closed in u
  // alone, keeps its 1.
  EXPECT_EQ(blob[24], 0);
  EXPECT_EQ(BlobReal(blob.data(), 19), 1);
  EXPECT_FLOAT_EQ(BlobReal(blob.data(), 30), kTwoPi);
  // u = 0.5 is half a turn round the axis and v = 0.25 a quarter turn round the tube. The distance
  // from the axis is 3 + 1 * cos 90° = 3, on the negative x side, and the height is 1 * sin 90° =
  // 1.
  const std::vector<double> p = Point(blob, 0.5, 0.25);
  EXPECT_NEAR(p[0], -3, 1e-5);
  EXPECT_NEAR(p[2], 1, 1e-5);
}

TEST(AnalyticSurfaceBuild, SphereTakesTheCallersCompanyAndDropsTheArea) {
  Axes a;
  std::vector<int32_t> blob(28, -5);
  // A full turn in u and pole to pole in v, so the surface closes in u and word 22 is 1.
  const float lo[2] = {0, -1.5707964f}, hi[2] = {kTwoPi, 1.5707964f}, r = 2;
  const int32_t company = 123;
  int32_t st = 9;
  GEO_BUILD_SPHERE(lo, hi, nullptr, a.x, a.y, a.z, a.origin, &kNone, nullptr, &company, &r, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 28);
  EXPECT_EQ(blob[2], 123);
  EXPECT_EQ(blob[22], 1);
  EXPECT_EQ(blob[24], 0);
  EXPECT_EQ(BlobReal(blob.data(), 26), -1);
}

TEST(AnalyticSurfaceBuild, ConeStoresTheTangentOfItsHalfAngle) {
  for (float angle : {0.5f, 1.5707964f}) {
    Axes a;
    std::vector<int32_t> blob(29, -5);
    const float lo[2] = {0, 0}, hi[2] = {1, 1};
    const int32_t w28 = 0, noClamp = 0;
    int32_t st = 9;
    GEO_BUILD_CONE(lo, hi, &w28, a.x, a.y, a.z, a.origin, &angle, &kNone, nullptr, &noClamp, blob.data(), &st);
    const bool flat = std::cos(angle) == 0.0f;
    EXPECT_EQ(st, flat ? 38000833 : 0) << angle;
    if (flat) {
      EXPECT_EQ(blob[1], -5);
      continue;
    }
    EXPECT_EQ(blob[1], 29);
    // The stored value is the tangent, not the angle: a half angle of 0.5 gives about 0.5463.
    EXPECT_FLOAT_EQ(BlobReal(blob.data(), 27), std::sin(angle) / std::cos(angle));
  }
}

TEST(AnalyticSurfaceBuild, BoundedPlaneIsNeverClosureTested) {
  Axes a;
  std::vector<int32_t> blob(28, -5);
  const float lo[2] = {0, 0}, hi[2] = {0, 0}; // a point: every edge meets
  const int32_t form = 1, noClamp = 1;
  int32_t st = 9;
  GEO_BUILD_BOUNDED_PLANE(lo, hi, &form, a.x, a.y, a.z, a.origin, &kNone, nullptr, &noClamp, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 28);
  // With both corners equal, opposite edges coincide, and a closure test would report the plane
  // closed both ways. The zeros here and in word 23 show that none is made, and the no-clamp flag
  // passes through unchanged.
  EXPECT_EQ(blob[22], 0);
  EXPECT_EQ(blob[23], 0);
  EXPECT_EQ(blob[24], 1);
  EXPECT_EQ(blob[27], 1);
}

// Returns the 27 words of a straight line from a to b without a transform. The swept builders
// below take such blobs as their input curves.
std::vector<int32_t> Line(const float (&a)[3], const float (&b)[3]) {
  std::vector<int32_t> blob(27);
  GEO_BUILD_STRAIGHT_LINE(a, b, &kNone, nullptr, &kCompany, blob.data());
  return blob;
}

TEST(SweptSurfaces, RuledMapsBetweenTwoLinesAreTheIdentity) {
  const std::vector<int32_t> c1 = Line({0, 0, 0}, {1, 0, 0}), c2 = Line({0, 1, 1}, {3, 1, 1});
  // 22 + 10 + 10 + 54 is 96 words: the two maps take 7 words each from 28 and 35, and the two
  // 27-word lines follow at 42 and 69.
  std::vector<int32_t> blob(22 + 10 + 10 + 54, -5);
  // Starts at 7 instead of 0, so a builder that counted on a cleared work array would give wrong
  // maps.
  std::vector<float> work(606, 7);
  const int32_t flag = 0;
  int32_t st = 9;
  GEO_BUILD_RULED_SURFACE(&flag, c1.data(), c2.data(), work.data(), &kNone, nullptr, &kCompany, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 22 + 10 + 10 + 54);
  EXPECT_EQ(blob[27], 0);
  for (int32_t at : {28, 28 + 7}) {
    EXPECT_EQ(blob[at], 2);
    EXPECT_EQ(BlobReal(blob.data(), at + 1), 0);
    EXPECT_FLOAT_EQ(BlobReal(blob.data(), at + 2), 1);
    // Over the parameters 0 and 1 the map holds the values 0 and 1 followed by 1 and 1, as the
    // identity has with its slope of 1. The second line is three times as long as the first, yet
    // its map is the same, because a line is run through at constant speed.
    const float want[4] = {0, 1, 1, 1};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(BlobReal(blob.data(), at + 3 + k), want[k], 1e-4) << at << " " << k;
  }
  EXPECT_EQ(blob[42], 106);
  EXPECT_EQ(blob[69], 106);
}

TEST(SweptSurfaces, RuledWithoutMapsCopiesTheCurves) {
  const std::vector<int32_t> c1 = Line({0, 0, 0}, {1, 0, 0}), c2 = Line({0, 1, 0}, {1, 1, 0});
  // Without maps the curves start right at word 28, so the second is at 28 + 27 = 55 and the blob
  // ends at 82.
  std::vector<int32_t> blob(28 + 54, -5);
  std::vector<float> work(606);
  const int32_t flag = 1;
  int32_t st = 9;
  GEO_BUILD_RULED_SURFACE(&flag, c1.data(), c2.data(), work.data(), &kNone, nullptr, &kCompany, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[1], 82);
  EXPECT_EQ(blob[28], 106);
  EXPECT_EQ(blob[55], 106);
}

TEST(SweptSurfaces, RuledCurveOfNoLengthHasNoMap) {
  // Both ends of the first line coincide. A map over the curve's length cannot be formed from
  // length 0, so the build with maps reports status 1.
  const std::vector<int32_t> c1 = Line({0, 0, 0}, {0, 0, 0}), c2 = Line({0, 1, 0}, {1, 1, 0});
  std::vector<int32_t> blob(200, -5);
  std::vector<float> work(606);
  const int32_t flag = 0;
  int32_t st = 0;
  GEO_BUILD_RULED_SURFACE(&flag, c1.data(), c2.data(), work.data(), &kNone, nullptr, &kCompany, blob.data(), &st);
  EXPECT_EQ(st, 1);
}

TEST(SweptSurfaces, OffsetSurfaceOverAFaceWritesNothing) {
  const f7test::GeometryBlob plane = f7test::GeometryBlob::Surface(1013, {1});
  const f7test::GeometryBlob face = f7test::TrimmedOver(plane, 0, 1, 0, 1);
  std::vector<int32_t> blob(30 + face.words.size(), -5);
  const float d = 0.5f;
  int32_t st = 0;
  GEO_BUILD_OFFSET_SURFACE(&kCompany, face.data(), &d, &kNone, nullptr, blob.data(), &st);
  EXPECT_EQ(st, 1);
  // The refusal comes before the first write, so the same buffer serves for the plane below.
  EXPECT_EQ(blob, std::vector<int32_t>(blob.size(), -5));
  GEO_BUILD_OFFSET_SURFACE(&kCompany, plane.data(), &d, &kNone, nullptr, blob.data(), &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(blob[0], 1012);
  EXPECT_EQ(blob[27], 1);
  EXPECT_EQ(blob[28], 4);
  EXPECT_EQ(BlobReal(blob.data(), 29), 0.5f);
  EXPECT_EQ(blob[30], 1013);
  // The base surface is copied whole behind 30 words of the offset surface's own, and word 1 of a
  // blob is its length in words.
  EXPECT_EQ(blob[1], 30 + plane.words[1]);
}

} // namespace

namespace {

TEST(SweptSurfaces, RuledSurfaceRunsBetweenItsCurves) {
  const std::vector<int32_t> c1 = Line({0, 0, 0}, {2, 0, 0}), c2 = Line({0, 1, 1}, {4, 1, 1});
  std::vector<float> work(606);
  // Flag 0 stores maps and flag 1 does not. Both lines run at constant speed, so the two surfaces
  // must agree.
  for (int32_t flag : {0, 1}) {
    std::vector<int32_t> blob(200, -5);
    int32_t st = 9;
    GEO_BUILD_RULED_SURFACE(&flag, c1.data(), c2.data(), work.data(), &kNone, nullptr, &kCompany, blob.data(),
                            &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(blob[22], 0) << flag;
    EXPECT_EQ(blob[23], 0) << flag;
    for (double u : {0.0, 0.3, 1.0}) {
      const std::vector<double> a = Point(blob, u, 0, 3), b = Point(blob, u, 1, 3), m = Point(blob, u, 0.25, 3);
      EXPECT_NEAR(a[0], 2 * u, 1e-4) << flag;
      EXPECT_NEAR(b[0], 4 * u, 1e-4) << flag;
      EXPECT_NEAR(b[2], 1, 1e-6) << flag;
      // At v = 0.25 the point lies a quarter of the way from the first curve to the second, so x
      // is 0.75 * 2u + 0.25 * 4u = 2.5u. This gives the u derivative 2.5 below, and the mixed
      // derivative is the difference of the two speeds, 4 - 2 = 2.
      EXPECT_NEAR(m[0], 0.75 * 2 * u + 0.25 * 4 * u, 1e-4) << flag;
      EXPECT_NEAR(m[kSrfPv + 1], 1, 1e-6) << flag;
      EXPECT_NEAR(m[kSrfPu], 2.5, 1e-3) << flag;
      EXPECT_NEAR(m[kSrfPuv], 2, 1e-3) << flag;
    }
  }
  // Clamped: v = 1.5 is v = 1.
  std::vector<int32_t> blob(200);
  const int32_t flag = 1;
  int32_t st = 9;
  GEO_BUILD_RULED_SURFACE(&flag, c1.data(), c2.data(), work.data(), &kNone, nullptr, &kCompany, blob.data(), &st);
  double r[21] = {};
  // Calls the ruled evaluator directly on the type data. Running on past the edge, v = 1.5 would
  // give x = 2.5 and z = 1.5; held at v = 1 it gives 2 and 1.
  SgmEvalRuledDbl(SgmBlockTypeData(blob.data()), 0.5, 1.5, 0, 0, 1e-10f, r, &st);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(r[0], 2, 1e-6);
  EXPECT_NEAR(r[2], 1, 1e-6);
}

} // namespace
