// Nearest boundary points: of trimming loops (with the neighbour rule at
// segment ends and the warm start), of faces through their orientation
// codes, and of plain surfaces' parameter squares.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::PolygonLoop;
using f7test::UnitSquare;

std::vector<int32_t> LoopData(const std::vector<std::vector<float>>& loops, float a = 0, float b = 1, float c = 0,
                              float d = 1) {
  std::vector<int32_t> w = {static_cast<int32_t>(loops.size()), 0};
  for (float f : {a, b, c, d}) w.push_back(std::bit_cast<int32_t>(f));
  for (const auto& loop : loops) {
    w.push_back(static_cast<int32_t>(loop.size() / 12));
    for (float f : loop) w.push_back(std::bit_cast<int32_t>(f));
  }
  return w;
}

struct Nearest {
  double bu = -9, bv = -9, t = -9;
  int32_t loop = -9, segment = -9;
};

Nearest OnLoops(const std::vector<int32_t>& loops, double u, double v) {
  Nearest n;
  TRIM_NEAREST_BOUNDARY(loops.data(), &u, &v, &n.bu, &n.bv, &n.t, &n.loop, &n.segment);
  return n;
}

Nearest OnSurface(const f7test::GeometryBlob& blob, double u, double v) {
  Nearest n;
  SRF_NEAREST_BOUNDARY_D(blob.data(), &u, &v, &n.bu, &n.bv, &n.t, &n.loop, &n.segment);
  return n;
}

class NearestBoundary : public ::testing::Test {
protected:
  void SetUp() override { TrimNearestBoundaryReset(); }
  void TearDown() override { TrimNearestBoundaryReset(); }
};

TEST_F(NearestBoundary, SegmentEstimateFindsTheFoot) {
  std::vector<float> seg;
  f7test::AppendLine(seg, 0, 0, 1, 0);
  const double q[2] = {0.3, 0.2};
  double dist = 0, p[2] = {0, 0}, t = 0;
  HERMITE_SEG_PARAM_EST(q, seg.data(), &dist, p, &t);
  EXPECT_NEAR(t, 0.3, 1e-9);
  EXPECT_NEAR(dist, 0.2, 1e-9);
  EXPECT_NEAR(p[0], 0.3, 1e-9);
  EXPECT_NEAR(p[1], 0.0, 1e-12);
}

TEST_F(NearestBoundary, NearestSegmentOfTheNearestLoop) {
  const auto loops = LoopData(f7test::SquareAndHole(0.1f, 0.4f, 0.5f, 0.9f));
  const Nearest a = OnLoops(loops, 0.25, 0.45); // below the hole's bottom side
  EXPECT_EQ(a.loop, 2);
  EXPECT_EQ(a.segment, 4);
  EXPECT_NEAR(a.bu, 0.25, 1e-7);
  EXPECT_NEAR(a.bv, 0.5, 1e-7);
  EXPECT_NEAR(a.t, 0.5, 1e-7); // (0.4, 0.5) to (0.1, 0.5)
  EXPECT_EQ(TrimNearestBoundarySaved().loop, 2);
  EXPECT_EQ(TrimNearestBoundarySaved().segment, 4);
  const Nearest b = OnLoops(loops, 0.7, 0.98);
  EXPECT_EQ(b.loop, 1);
  EXPECT_EQ(b.segment, 3);
  EXPECT_NEAR(b.bu, 0.7, 1e-7);
  EXPECT_NEAR(b.bv, 1.0, 1e-7);
}

TEST_F(NearestBoundary, ResultIsNormalisedByTheLoopBox) {
  // The square (2, 4) x (10, 12) in segment space, the box a..d the same.
  const auto loops = LoopData({PolygonLoop({2, 10, 4, 10, 4, 12, 2, 12})}, 2, 4, 10, 12);
  const Nearest n = OnLoops(loops, 0.5, 0.1);
  EXPECT_EQ(n.segment, 1);
  EXPECT_NEAR(n.bu, 0.5, 1e-7);
  EXPECT_NEAR(n.bv, 0.0, 1e-7);
}

TEST_F(NearestBoundary, EndAtZeroRefinesThePreviousSegmentAndATieGoesToIt) {
  // Off the corner (0, 0): segment 1 ends at t = 0, so the loop's last
  // segment (0, 1) to (0, 0) is refined too and wins the tie at t = 1.
  const auto loops = LoopData({UnitSquare()});
  const Nearest n = OnLoops(loops, -0.1, -0.1);
  EXPECT_EQ(n.loop, 1);
  EXPECT_EQ(n.segment, 4);
  EXPECT_EQ(n.t, 1.0);
  EXPECT_NEAR(n.bu, 0.0, 1e-12);
  EXPECT_NEAR(n.bv, 0.0, 1e-12);
  // Off (1, 0): segment 1 ends at t = 1, the next one ties at t = 0.
  const Nearest m = OnLoops(loops, 1.1, -0.1);
  EXPECT_EQ(m.segment, 2);
  EXPECT_EQ(m.t, 0.0);
}

TEST_F(NearestBoundary, NothingFoundGivesTheSegmentOriginAndDisablesTheWarmStart) {
  const auto loops = LoopData({UnitSquare()}, 0.5f, 1.5f, 0.0f, 2.0f);
  TrimNearestBoundarySaved() = {0, 0}; // a warm start would raise the first bound
  const Nearest n = OnLoops(loops, 30.0, 0.5); // segment space u = 30.5
  EXPECT_EQ(n.loop, 0);
  EXPECT_EQ(n.segment, 0);
  EXPECT_EQ(n.t, 0.0);
  EXPECT_NEAR(n.bu, -0.5, 1e-7);
  EXPECT_NEAR(n.bv, 0.0, 1e-7);
  EXPECT_EQ(TrimNearestBoundarySaved().loop, 0);
  const auto none = LoopData({});
  EXPECT_EQ(OnLoops(none, 0.5, 0.5).loop, 0);
}

TEST_F(NearestBoundary, WarmStartOnlyFromALoopOfTheseData) {
  // u = 20 lies beyond the first bound 10.01; a warm start on the side
  // u = 1 raises the bound to its distance and the point is found.
  const auto loops = LoopData({UnitSquare()});
  TrimNearestBoundarySaved() = {1, 2};
  const Nearest warm = OnLoops(loops, 20.0, 0.5);
  EXPECT_EQ(warm.loop, 1);
  EXPECT_EQ(warm.segment, 2);
  EXPECT_NEAR(warm.bu, 1.0, 1e-7);
  for (TrimNearestBoundaryState saved : {TrimNearestBoundaryState{2, 1}, TrimNearestBoundaryState{1, 5}}) {
    TrimNearestBoundarySaved() = saved; // a loop beyond N, a segment beyond the count
    EXPECT_EQ(OnLoops(loops, 20.0, 0.5).loop, 0);
  }
}

TEST_F(NearestBoundary, PlainSurfaceSides) {
  const auto patch = f7test::StretchedPatch();
  struct Case {
    double u, v;
    int32_t side;
    double bu, bv, t;
  };
  for (const Case& c : {Case{0.3, 0.1, 4, 0.3, 0, 0.3}, Case{0.5, 0.5, 1, 0, 0.5, 0.5}, Case{0.2, 0.95, 2, 0.2, 1, 0.2},
                        Case{0.9, 0.4, 3, 1, 0.4, 0.4}, Case{-0.2, 0.1, 1, 0, 0.1, 0.1},
                        Case{-0.2, -0.9, 4, -0.2, 0, -0.2}}) {
    TrimNearestBoundarySaved() = {7, 7};
    const Nearest n = OnSurface(patch, c.u, c.v);
    EXPECT_EQ(n.loop, 1) << c.u << " " << c.v;
    EXPECT_EQ(n.segment, c.side) << c.u << " " << c.v;
    EXPECT_EQ(n.bu, c.bu) << c.u << " " << c.v;
    EXPECT_EQ(n.bv, c.bv) << c.u << " " << c.v;
    EXPECT_EQ(n.t, c.t) << c.u << " " << c.v;
    EXPECT_EQ(TrimNearestBoundarySaved().loop, 7); // the plain path leaves the state alone
  }
}

TEST_F(NearestBoundary, FaceSearchRunsInTheParentAndMapsBack) {
  // The hole [0.1, 0.4] x [0.5, 0.9] of the parent; the face point maps to
  // the parent point (0.25, 0.45) under every code.
  struct Case {
    int32_t code;
    double u, v, bu, bv;
  };
  for (const Case& c : {Case{0, 0.25, 0.45, 0.25, 0.5}, Case{1, 0.45, 0.25, 0.5, 0.25}, Case{2, 0.25, 0.55, 0.25, 0.5},
                        Case{3, 0.55, 0.25, 0.5, 0.25}, Case{4, 0.75, 0.55, 0.75, 0.5},
                        Case{5, 0.55, 0.75, 0.5, 0.75}, Case{6, 0.45, 0.75, 0.5, 0.75},
                        Case{7, 0.75, 0.45, 0.75, 0.5}, Case{9, 0.25, 0.45, 0.25, 0.5}}) {
    const auto face = f7test::HoledFace(c.code);
    const Nearest n = OnSurface(face, c.u, c.v);
    EXPECT_EQ(n.loop, 2) << c.code;
    EXPECT_EQ(n.segment, 4) << c.code;
    EXPECT_NEAR(n.t, 0.5, 1e-7) << c.code;
    EXPECT_NEAR(n.bu, c.bu, 1e-7) << c.code;
    EXPECT_NEAR(n.bv, c.bv, 1e-7) << c.code;
  }
}

TEST_F(NearestBoundary, FaceWithoutLoopsOrLoopDataAndTheFrontEnds) {
  // A face without loops: the search's origin fallback, mapped back.
  const auto empty = f7test::TrimmedOver(f7test::StretchedPatch(), 0, 1, 0, 1).Orientation(7);
  const Nearest e = OnSurface(empty, 0.3, 0.3);
  EXPECT_EQ(e.loop, 0);
  EXPECT_NEAR(e.bu, 1.0, 1e-12);
  EXPECT_NEAR(e.bv, 0.0, 1e-12);
  // A face whose loop data cannot be located: the square's sides.
  auto broken = f7test::HoledFace(0);
  broken.words[5] = broken.words[1] + 5;
  const Nearest b = OnSurface(broken, 0.3, 0.1);
  EXPECT_EQ(b.loop, 1);
  EXPECT_EQ(b.segment, 4);
  // Single-precision front ends agree with the double routines.
  const auto face = f7test::HoledFace(0);
  const float u = 0.25f, v = 0.45f;
  float bu = 0, bv = 0, t = 0;
  int32_t loop = 0, seg = 0;
  SRF_NEAREST_BOUNDARY_R(face.data(), &u, &v, &bu, &bv, &t, &loop, &seg);
  EXPECT_EQ(loop, 2);
  EXPECT_EQ(seg, 4);
  EXPECT_NEAR(bv, 0.5f, 1e-6f);
  const auto loops = LoopData(f7test::SquareAndHole(0.1f, 0.4f, 0.5f, 0.9f));
  TRIM_NEAREST_BOUNDARY_R(loops.data(), &u, &v, &bu, &bv, &t, &loop, &seg);
  EXPECT_EQ(loop, 2);
  EXPECT_NEAR(t, 0.5f, 1e-6f);
  // A kernel face without a kernel answer: the point itself, no edge.
  auto kernel = f7test::GeometryBlob::Surface(1010, {0, 0, 0, 0});
  const Nearest k = OnSurface(kernel, 0.3, 0.6);
  EXPECT_EQ(k.bu, 0.3);
  EXPECT_EQ(k.bv, 0.6);
  EXPECT_EQ(k.t, -1.0);
  EXPECT_EQ(k.loop, 0);
  EXPECT_EQ(k.segment, 0);
}

} // namespace
