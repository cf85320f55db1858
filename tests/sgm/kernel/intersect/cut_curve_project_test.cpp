// A 3-D cutting curve made into (u, v) runs of a trimmed surface's parent:
// its ends, its sampling and the polyline's projection at the seam.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/kernel/intersect/trimmed_cut.h"
#include "trimmed_cut_fixtures.h"

namespace {

using f7test::Blob;
using f7test::GeometryBlob;

class CutCurveProject : public f7test::TrimmedCutTest {
 protected:
  struct Projected {
    int32_t start = 0, end = 0, total = -1, runs = -1, status = -1;
    std::vector<int32_t> runCounts = std::vector<int32_t>(120, -1);
    std::vector<float> segs = std::vector<float>(12 * 2000, -9);
    float box[4] = {};
    const float* Seg(int32_t k) const { return segs.data() + 12 * (k - 1); }
  };
  Projected Project(Blob& curve, GeometryBlob face, int32_t entry, int32_t start = 0, int32_t end = 0,
                    int32_t extend = 1) {
    Projected p;
    p.start = start;
    p.end = end;
    const float tol = 0.005f;
    const auto call = entry == 1 ? TRIMSRF_CUT_CURVE_PROJECT : TRIMSRF_CUT_CURVE_PROJECT_2;
    call(curve.data(), face.words.data(), &tol, &extend, &p.start, &p.end, &p.total, p.segs.data(), &p.runs,
         p.runCounts.data(), p.box, &p.status);
    return p;
  }
};

TEST_F(CutCurveProject, ACurveAcrossTheFaceIsCutAtItsTwoCrossings) {
  Blob line = f7test::Line({-0.5f, 0.5f, 0}, {1.5f, 0.5f, 0});
  const Projected p = Project(line, f7test::PlaneFace(), 1);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.start, 4);
  EXPECT_EQ(p.end, 2);
  ASSERT_EQ(p.runs, 1);
  EXPECT_EQ(p.runCounts[0], p.total);
  EXPECT_NEAR(p.Seg(1)[0], 0, 1e-3f);
  EXPECT_NEAR(p.Seg(p.total)[1], 1, 1e-3f);
  EXPECT_NEAR(p.box[2], 0.5f, 1e-3f);
  EXPECT_NEAR(p.box[3], 0.5f, 1e-3f);
}

TEST_F(CutCurveProject, AStartOffTheSurfaceWithoutACrossingFails) {
  Blob line = f7test::Line({-0.5f, 0.5f, 0}, {-0.2f, 0.5f, 0});
  EXPECT_EQ(Project(line, f7test::PlaneFace(), 1).status, 1);
  // Given edges stand for crossings: the end off the surface takes the end
  // edge's parameter.
  Blob cut = f7test::Line({0.5f, 0.5f, 0}, {1.5f, 0.5f, 0});
  const Projected p = Project(cut, f7test::PlaneFace(), 2, 0, 2, 0);
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.end, 2);
  EXPECT_NEAR(p.Seg(1)[0], 0.5f, 1e-3f);
}

TEST_F(CutCurveProject, InteriorEndsAreExtendedToTheBorderOrKept) {
  // A short line in the middle: extended along its tangent to u = 0 and 1.
  Blob line = f7test::Line({0.4f, 0.3f, 0}, {0.6f, 0.3f, 0});
  const Projected p = Project(line, f7test::PlaneFace(), 2);
  ASSERT_EQ(p.status, 0);
  EXPECT_NEAR(p.box[0], 0, 1e-3f);
  EXPECT_NEAR(p.box[1], 1, 1e-3f);
  Blob kept = f7test::Line({0.4f, 0.3f, 0}, {0.6f, 0.3f, 0});
  const Projected q = Project(kept, f7test::PlaneFace(), 2, 0, 0, 0);
  ASSERT_EQ(q.status, 0);
  EXPECT_NEAR(q.box[0], 0.4f, 1e-3f);
  EXPECT_NEAR(q.box[1], 0.6f, 1e-3f);
  // Another blob is refused.
  Blob again = f7test::Line({0.4f, 0.3f, 0}, {0.6f, 0.3f, 0});
  EXPECT_EQ(Project(again, f7test::UnitPlane(), 2).status, 1);
}

TEST_F(CutCurveProject, APolylineAlongTheSeamEndsOnIt) {
  // Points on the cylinder's seam line x = 1, y = 0 from z = 0.4 to 1.6.
  const int32_t n0 = 13;
  std::vector<float> W(20000, 0);
  for (int32_t i = 0; i < n0; ++i) {
    W[3 * i] = 1;
    W[3 * i + 2] = 0.4f + 0.1f * i;
  }
  // An orientation word other than 0: it is 0 during the call and comes back.
  GeometryBlob face = f7test::CylinderFace().Orientation(1);
  int32_t n = n0, runs = -1, total = -1;
  std::vector<int32_t> counts(120, -1);
  std::vector<float> segs(12 * 200, -9);
  const int32_t cu = 1, cv = 0, K = 0, flags[2] = {0, 0};
  TRIMSRF_CURVE_TO_UV(&n, W.data(), face.words.data(), &cu, &cv, &K, flags, &runs, &total, counts.data(),
                      segs.data());
  ASSERT_EQ(runs, 1);
  ASSERT_GT(total, 0);
  const float side = segs[0];
  EXPECT_TRUE(side == 0.0f || side == 1.0f) << side;
  for (int32_t k = 0; k < total; ++k) {
    EXPECT_EQ(segs[12 * k], side) << k;
    EXPECT_EQ(segs[12 * k + 1], side) << k;
  }
  EXPECT_EQ(face.words[4], 1);
}

} // namespace
