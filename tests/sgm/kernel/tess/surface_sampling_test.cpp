// Surface deviation, grid and pair sampling with normals, and the start
// points of a face's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/support/trimmed_faces.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

// The stretched patch with its poles raised by dz inside (a bulge) or
// everywhere (a parallel copy).
GeometryBlob Raised(float dz, bool inner) {
  std::vector<float> p = f7test::StretchedPatchValues();
  // The patch values hold 16 x, then 16 y, then 16 z, so 32 + i + 4 * j is the z of pole (i, j).
  // With inner set only the four poles with i and j of 1 or 2 move, and the border poles stay
  // where they were.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      if (!inner || (i > 0 && i < 3 && j > 0 && j < 3)) p[32 + i + 4 * j] += dz;
  return GeometryBlob::Surface(1009, p);
}

float Deviation(int32_t entry, const GeometryBlob& a, const GeometryBlob& b, float limit = 1e6f) {
  const float tol = 0.001f;
  // This start value differs from both failure markers, -1 and 1e10, so a result that was never
  // written cannot pass for one of them.
  float r = -5;
  // Entry 1 takes no limit, so the limit argument has no effect on it.
  if (entry == 1) SRF_SRF_DEVIATION(a.data(), b.data(), &tol, &r);
  if (entry == 2) SRF_SRF_DEVIATION_B(a.data(), b.data(), &tol, &limit, &r);
  if (entry == 3) SRF_SRF_DEVIATION_C(a.data(), b.data(), &tol, &limit, &r);
  return r;
}

TEST(SurfaceDeviation, ASurfaceWithItselfIsZeroAndAParallelCopyIsItsDistance) {
  // Moving all poles by the same 0.25 in z shifts the flat patch as a whole, so the distance is
  // 0.25 whichever surface comes first.
  const GeometryBlob flat = f7test::StretchedPatch(), copy = Raised(0.25f, false);
  for (int32_t entry : {1, 2, 3}) {
    SCOPED_TRACE(entry);
    EXPECT_NEAR(Deviation(entry, flat, flat), 0, 1e-6f);
    EXPECT_NEAR(Deviation(entry, flat, copy), 0.25f, 1e-6f);
    EXPECT_NEAR(Deviation(entry, copy, flat), 0.25f, 1e-6f);
  }
}

TEST(SurfaceDeviation, ALimitStopsAtTheFirstMaximumPastIt) {
  const GeometryBlob flat = f7test::StretchedPatch(), bulge = Raised(0.6f, true);
  const float full = Deviation(1, flat, bulge);
  ASSERT_GT(full, 0.2f);
  // _C samples its first surface at that surface's own subdivision: the
  // bulge, whose flat neighbour would be sampled at its corners alone.
  struct Case {
    int32_t entry;
    const GeometryBlob &a, &b;
  } cases[] = {{2, flat, bulge}, {3, bulge, flat}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const float all = Deviation(c.entry, c.a, c.b, 1e6f);
    // The search may end at the first maximum above 0.01, before it reaches the largest. The
    // result is therefore past the limit yet smaller than the full deviation, and tells only that
    // the limit was exceeded.
    const float limited = Deviation(c.entry, c.a, c.b, 0.01f);
    EXPECT_GT(limited, 0.01f);
    EXPECT_LT(limited, all);
  }
  // A limit of 1e6 is never reached, so entry 2 runs to its end and must match entry 1 to the last
  // bit.
  EXPECT_EQ(Deviation(2, flat, bulge, 1e6f), full);
}

TEST(SurfaceDeviation, FailuresGiveTheirMarkers) {
  const GeometryBlob flat = f7test::StretchedPatch();
  // A surface of this type without any values cannot be evaluated. It stands second for entry 1
  // and first for entry 3, so a failure on either side is covered.
  const GeometryBlob broken = GeometryBlob::Surface(1033, {});
  EXPECT_EQ(Deviation(1, flat, broken), 1e10f);
  EXPECT_EQ(Deviation(3, broken, flat, 1), 1e10f);
  MemWordPoolRefuseNext(1);
  // The same pair gives 0 when memory is available, so -1 can only come from the refused request.
  EXPECT_EQ(Deviation(1, flat, flat), -1.0f);
  // The refusal count is shared by the whole process and is set back to 0 so that later tests get
  // their memory.
  MemWordPoolRefuseNext(0);
}

// Holds the output of one sampling call: room for eight records of 8 floats, with 7 marking words
// not written. The status starts at -1, which is neither success (0) nor refusal (1).
struct Records {
  std::vector<float> r = std::vector<float>(64, 7.0f);
  int32_t status = -1;
};

TEST(SurfaceGridPoints, AnEvenGridComesRowByRow) {
  const GeometryBlob s = f7test::StretchedPatch();
  const int32_t nu = 3, nv = 2, width = 8, mode = 2;
  Records g;
  SRF_GRID_POINTS_X(s.data(), &nu, &nv, &width, &mode, g.r.data(), &g.status);
  EXPECT_EQ(g.status, 0);
  const float us[3] = {0, 0.5f, 1};
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 3; ++i) {
      // A record is 8 floats wide: point, normal, then u and v. The u index runs fastest, so row j
      // starts at record 3 * j.
      const float* rec = &g.r[8 * (3 * j + i)];
      float P[3];
      ASSERT_TRUE(SgmSurfacePointFloat(s.data(), us[i], float(j), P));
      for (int k = 0; k < 3; ++k) EXPECT_EQ(rec[k], P[k]);
      EXPECT_EQ(rec[5], 1.0f);
      EXPECT_EQ(rec[6], us[i]);
      EXPECT_EQ(rec[7], float(j));
    }
  // Six records of 8 floats fill words 0 to 47, so word 48 is the first that must stay untouched.
  EXPECT_EQ(g.r[48], 7.0f);
}

TEST(SurfaceGridPoints, AWidthThatDoesNotFitTheModeIsRefused) {
  const GeometryBlob s = f7test::StretchedPatch();
  struct Case {
    // The first three cases pair a width with the wrong mode, as 8 goes with mode 2 and 6 with
    // mode 1. The fourth has a mode that does not exist, and the last has only one sample in u.
    int32_t nu, nv, width, mode;
  } cases[] = {{3, 2, 8, 1}, {3, 2, 6, 0}, {3, 2, 3, 2}, {3, 2, 8, 3}, {1, 2, 3, 0}};
  for (const Case& c : cases) {
    Records g;
    SRF_GRID_POINTS_X(s.data(), &c.nu, &c.nv, &c.width, &c.mode, g.r.data(), &g.status);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.r[0], 7.0f);
  }
  const int32_t n = 1, width = 8, mode = 1;
  const float pair[2] = {0.5f, 0.5f};
  Records p;
  SRF_POINT_NORMAL(s.data(), &n, pair, &width, &mode, p.r.data(), &p.status);
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.r[0], 7.0f);
}

TEST(SurfaceGridPoints, NormalsThatCannotBeHadAreCarriedOver) {
  // Flattened onto the x axis: no normal anywhere, so the first sample takes
  // (1, 0, 0) and every later one its neighbour's.
  std::vector<float> poles = f7test::StretchedPatchValues();
  // Values from 16 on are the y and z of the poles. With those at zero both partial derivatives
  // lie along x, and their cross product vanishes.
  std::fill(poles.begin() + 16, poles.end(), 0.0f);
  const GeometryBlob line = GeometryBlob::Surface(1009, poles);
  const int32_t nu = 3, nv = 2, width = 6, mode = 1;
  // The three u values come first and the two v values follow in the same array.
  const float params[5] = {0, 0.5f, 1, 0, 0.5f};
  Records g;
  SRF_GRID_POINTS(line.data(), &nu, &nv, params, &width, &mode, g.r.data(), &g.status);
  EXPECT_EQ(g.status, 0);
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The x values are 0, 0.625 and 1.5, and they repeat in the second row because x does not
    // depend on v.
    EXPECT_NEAR(g.r[6 * i], params[i % 3] + params[i % 3] * params[i % 3] / 2, 1e-6f);
    EXPECT_EQ(g.r[6 * i + 3], 1.0f);
    EXPECT_EQ(g.r[6 * i + 4], 0.0f);
    EXPECT_EQ(g.r[6 * i + 5], 0.0f);
  }
  // A surface that cannot be evaluated leaves its records as they were.
  const GeometryBlob broken = GeometryBlob::Surface(1033, {});
  Records f;
  SRF_GRID_POINTS(broken.data(), &nu, &nv, params, &width, &mode, f.r.data(), &f.status);
  // The grid entry reports 0 even when no sample could be evaluated, so a caller cannot tell from
  // the status that records were skipped. The pair entry returns 1 in that case.
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.r[0], 7.0f);
  // Word 35 is the last of six records of 6 floats.
  EXPECT_EQ(f.r[35], 7.0f);
}

TEST(SurfacePointNormal, PairsGivePointsUnitNormalsAndParameters) {
  const GeometryBlob s = Raised(0.6f, true);
  const int32_t n = 2, width = 8, mode = 2;
  const float pairs[4] = {0.2f, 0.7f, 0.5f, 0.5f};
  Records p;
  SRF_POINT_NORMAL(s.data(), &n, pairs, &width, &mode, p.r.data(), &p.status);
  EXPECT_EQ(p.status, 0);
  for (int32_t k = 0; k < 2; ++k) {
    const float* rec = &p.r[8 * k];
    float P[3];
    ASSERT_TRUE(SgmSurfacePointFloat(s.data(), pairs[2 * k], pairs[2 * k + 1], P));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rec[c], P[c]);
    // The bulge tilts the normal, so all three components enter the length.
    EXPECT_NEAR(std::sqrt(rec[3] * rec[3] + rec[4] * rec[4] + rec[5] * rec[5]), 1, 1e-6f);
    EXPECT_GT(rec[5], 0.5f);
    EXPECT_EQ(rec[6], pairs[2 * k]);
    EXPECT_EQ(rec[7], pairs[2 * k + 1]);
  }
  // An evaluation that fails stops at that pair.
  const GeometryBlob broken = GeometryBlob::Surface(1033, {});
  Records f;
  SRF_POINT_NORMAL(broken.data(), &n, pairs, &width, &mode, f.r.data(), &f.status);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.r[0], 7.0f);
}

TEST(FaceEdgePoints, EachEdgeOfALoopGivesItsStartPoint) {
  const GeometryBlob face =
      f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0, 0, 1, 0, 1, true);
  std::vector<float> points(20, 7.0f);
  std::vector<int32_t> loops(10, -7);
  int32_t count = -1;
  FACE_EDGE_POINTS(face.data(), points.data(), loops.data(), &count);
  ASSERT_EQ(count, 4);
  // The loop runs round the unit square in u and v from (0, 0), and u = 1 maps to x = 1.5.
  const float starts[4][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}, {0, 1, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[4 * i + k], starts[i][k], 1e-6f);
    EXPECT_EQ(points[4 * i + 3], 0.0f);
    // Each edge gives a pair of the loop number and the edge number within it, both counted from
    // 1.
    EXPECT_EQ(loops[2 * i], 1);
    EXPECT_EQ(loops[2 * i + 1], i + 1);
  }
  // A loop of one edge gives nothing.
  const GeometryBlob single = f7test::TrimmedFace(f7test::StretchedPatch(), {f7test::UnitSquare()}, 0);
  FACE_EDGE_POINTS(single.data(), points.data(), loops.data(), &count);
  // Both arrays still hold the four edges of the earlier call, so only the count tells that
  // nothing was found.
  EXPECT_EQ(count, 0);
}

} // namespace
