// Parameters of tricubic solids at model-space points, with the face
// mapping of singular Jacobians.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/mass_blobs.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;
using Map = std::function<f7test::Vec3(float, float, float)>;

// A tricubic hyperpatch whose Bezier values are f at (i, j, k) / 3: exact for
// f multilinear in u, v and w.
GeometryBlob Tricubic(const Map& f) {
  std::vector<float> h(192);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const auto p = f(i / 3.0f, j / 3.0f, k / 3.0f);
        for (int c = 0; c < 3; ++c) h[64 * c + i + 4 * j + 16 * k] = p[c];
      }
  return GeometryBlob::Solid(2001, h);
}

// Collapses at w = 0 along u (|Pu| = w) or along u and v.
GeometryBlob Wedge() {
  return Tricubic([](float u, float v, float w) { return f7test::Vec3{u * w, v, w}; });
}
GeometryBlob Pyramid() {
  return Tricubic([](float u, float v, float w) { return f7test::Vec3{u * w, v * w, w}; });
}
// Flat: Pw = 0 everywhere.
GeometryBlob Flat() {
  return Tricubic([](float u, float v, float) { return f7test::Vec3{u, v, 0}; });
}

struct Projection {
  float uvw[3];
  float point[3] = {-9, -9, -9};
};

Projection Project(const GeometryBlob& solid, f7test::Vec3 point, f7test::Vec3 start, bool adapt = false) {
  Projection p{{start[0], start[1], start[2]}};
  (adapt ? SOL_PROJECT_POINT_X : SOL_PROJECT_POINT)(point.data(), solid.data(), &p.uvw[0], &p.uvw[1], &p.uvw[2],
                                                    p.point);
  return p;
}

// Whether the call made at least n word-pool requests: the first n are
// refused, and a request after the call is refused only if some are left.
bool AtLeastRequests(int32_t n, const std::function<void()>& call) {
  MemWordPoolRefuseNext(n);
  call();
  const int32_t one = 1, zero = 0;
  int64_t probe = 0;
  const bool all = MEM_ALLOC_WORDS(&one, &zero, &probe) == 0;
  MemWordPoolRefuseNext(0);
  MEM_FREE_WORDS(&probe);
  return all;
}

TEST(SolidProjection, BoxPointsFromInsideAndOutsideStarts) {
  const auto box = f7test::BoxSolid(2, 3, 4);
  struct Case {
    f7test::Vec3 point, start, want;
  };
  for (const Case& c : {Case{{1, 1.5f, 1}, {0.1f, 0.9f, 0.2f}, {0.5f, 0.5f, 0.25f}},
                        Case{{0.4f, 2.7f, 3.6f}, {-1, 2, 0.5f}, {0.2f, 0.9f, 0.9f}},
                        // Beyond the box: iterates are clamped to [0, 1].
                        Case{{3, 1.5f, -2}, {0.5f, 0.5f, 0.5f}, {1, 0.5f, 0}}}) {
    for (bool adapt : {false, true}) {
      const auto p = Project(box, c.point, c.start, adapt);
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(p.uvw[a], c.want[a], 1e-5f) << a << " adapt " << adapt;
      EXPECT_NEAR(p.point[0], 2 * c.want[0], 1e-4f);
      EXPECT_NEAR(p.point[2], 4 * c.want[2], 1e-4f);
    }
  }
}

TEST(SolidProjection, PointAtTheStartReturnsTheStart) {
  const auto box = f7test::BoxSolid(2, 3, 4);
  const float u = 0.3f, v = 0.6f, w = 0.2f;
  const int32_t level = 0;
  float at[33];
  int32_t st = -1;
  SgmEvalSolidFloat(box.data(), &u, &v, &w, &level, at, &st);
  ASSERT_EQ(st, 0);
  const auto p = Project(box, {at[0], at[1], at[2]}, {u, v, w});
  EXPECT_EQ(p.uvw[0], u);
  EXPECT_EQ(p.uvw[1], v);
  EXPECT_EQ(p.uvw[2], w);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(p.point[c], at[c]);
}

TEST(SolidProjection, SingularJacobiansAreMappedOnceOrThreeTimes) {
  struct Case {
    GeometryBlob solid;
    f7test::Vec3 point, want;
    int32_t maps;
  };
  for (const Case& c : {Case{Wedge(), {0.2f, 0.3f, 0.5f}, {0.4f, 0.3f, 0.5f}, 1},
                        Case{Pyramid(), {0.1f, 0.15f, 0.5f}, {0.2f, 0.3f, 0.5f}, 3}}) {
    Projection p{};
    auto call = [&] { p = Project(c.solid, c.point, {0.5f, 0.5f, 0}); };
    EXPECT_TRUE(AtLeastRequests(c.maps, call)) << c.maps;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p.uvw[a], c.want[a], 1e-5f) << a;
    EXPECT_FALSE(AtLeastRequests(c.maps + 1, call)) << c.maps;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p.uvw[a], c.want[a], 1e-5f) << a;
  }
}

TEST(SolidProjection, OutsideStartIsNotRestarted) {
  // Every iteration of an attempt maps (21 once, 3 times three): 30 requests
  // an attempt, 60 with the restart.
  const auto flat = Flat();
  Projection p{};
  EXPECT_FALSE(AtLeastRequests(45, [&] { p = Project(flat, {0.3f, 0.4f, 0.7f}, {2, 0.5f, 0.5f}); }));
  EXPECT_TRUE(AtLeastRequests(45, [&] { p = Project(flat, {0.3f, 0.4f, 0.7f}, {0.5f, 0.5f, 0.5f}); }));
  EXPECT_FALSE(AtLeastRequests(61, [&] { p = Project(flat, {0.3f, 0.4f, 0.7f}, {0.5f, 0.5f, 0.5f}); }));
  // Nothing converges: the best parameters found, the start.
  EXPECT_EQ(p.uvw[0], 0.5f);
  EXPECT_EQ(p.point[2], 0);
}

TEST(SolidProjection, FaceMapWithoutItsSurfaceProjectsInTheSolid) {
  // Any k beyond 1 and 2 holds w; without room for the iso surface the
  // projection in the whole solid answers.
  const auto box = f7test::BoxSolid(2, 3, 4);
  const int32_t k = 7;
  const float value = 0.25f, point[3] = {1, 1.5f, 3}, in[3] = {0.1f, 0.2f, 0.3f};
  float result[3] = {}, out[3] = {};
  MemWordPoolRefuseNext(1);
  SOL_FACE_PARAM_MAP(box.data(), &k, &value, point, in, result, out);
  MemWordPoolRefuseNext(0);
  EXPECT_NEAR(out[0], 0.5f, 1e-5f);
  EXPECT_NEAR(out[1], 0.5f, 1e-5f);
  EXPECT_NEAR(out[2], 0.75f, 1e-5f);
  EXPECT_NEAR(result[2], 3, 1e-4f);
}

TEST(SolidProjection, NothingEvaluatesGivesTheOrigin) {
  const auto odd = GeometryBlob::Solid(2999, {});
  const auto p = Project(odd, {1, 1, 1}, {0.2f, 0.3f, 0.4f});
  for (int a = 0; a < 3; ++a) EXPECT_EQ(p.uvw[a], 0);
}

} // namespace
