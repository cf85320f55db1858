// The face trimming-loop builder with its callers' sizes (a segment buffer
// of 200000 words, curve data of 13 b + 1000 words) on a plane patch, a
// cylinder and a torus: pieces per edge, the unit square as outer loop,
// inner loops, range narrowing, reversed composites and the statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/face_surfaces.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/tess/tess_blobs.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "support/geometry_blobs.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::FaceArc;
using f7test::FaceCylinder;
using f7test::FacePlane;
using f7test::GeometryBlob;
using f7test::SurfaceGrid;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

// Radii 3 and 1, u the angle about the axis, v the angle about the tube.
GeometryBlob Torus() {
  GeometryBlob s = GeometryBlob::Surface(1016, {3.0f, 1.0f, 0, kTwoPi, 0, kTwoPi});
  s.words[22] = 1;
  s.words[23] = 1;
  return s;
}

// The closed polygon through the points (x, y) of the plane z = 0, one
// member per side.
GeometryBlob Polygon(const std::vector<float>& xy) {
  std::vector<GeometryBlob> sides;
  const size_t n = xy.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    sides.push_back(f7test::Segment({xy[2 * i], xy[2 * i + 1], 0}, {xy[2 * j], xy[2 * j + 1], 0}));
  }
  std::vector<float> bounds;
  for (size_t i = 0; i <= n; ++i) bounds.push_back(float(i) / float(n));
  return f7test::Composite(sides, bounds);
}

// A closed curve of a straight side and an arc: members of different
// segment counts.
GeometryBlob Lens() {
  return f7test::Composite({f7test::Segment({1.5f, 1.5f, 0}, {0.5f, 0.5f, 0}), FaceArc(0, 1, 1, std::sqrt(0.5f), -0.75f * kPi, 0.25f * kPi)},
                           {0, 0.5f, 1});
}


// One call of the builder as the kernel-face fit makes it.
struct LoopsRun {
  std::vector<int32_t> curves, starts, pieces, table;
  std::vector<int32_t> buffer = std::vector<int32_t>(200000, 0);
  int32_t loops = 0, capacity = 0, segmentCapacity = 200000, total = -1, status = -1;
  float box[4] = {-7, -7, -7, -7};

  explicit LoopsRun(const std::vector<GeometryBlob>& loopCurves) {
    int32_t b = 0;
    for (const GeometryBlob& c : loopCurves) {
      starts.push_back(int32_t(curves.size()) + 1);
      curves.insert(curves.end(), c.words.begin(), c.words.end());
      b += int32_t(c.words.size());
    }
    capacity = 13 * b + 1000;
    curves.resize(size_t(capacity), 0);
    loops = int32_t(loopCurves.size());
    pieces.assign(size_t(loops) + 1, -1);
    table.assign(size_t(48000) * size_t(loops + 1) + 2500, -1);
  }
  void Run(GeometryBlob& srf, int64_t* grid, int32_t square = 0, bool narrow = true) {
    // Square mode returns one more loop count: the unit square's.
    if (square != 0) starts.resize(size_t(loops) + 1, 0);
    auto* entry = narrow ? FACE_UV_LOOPS_BUILD : FACE_UV_LOOPS_BUILD_2;
    entry(&loops, starts.data(), &capacity, curves.data(), srf.words.data(), grid, &square, &segmentCapacity,
          buffer.data(), &total, box, pieces.data(), table.data(), &status);
  }
  const float* Seg(int32_t i) const { return reinterpret_cast<const float*>(curves.data()) + 12 * (i - 1); }
  int32_t Entry(int32_t loop, int32_t piece) const { return table[size_t((loop - 1) + (piece - 1) * loops)]; }
  // The first segment of loop L.
  int32_t First(int32_t loop) const {
    int32_t f = 1;
    for (int32_t l = 1; l < loop; ++l) f += starts[size_t(l - 1)];
    return f;
  }
};

// Consecutive segments of each loop meet; each loop closes.
void ExpectClosedLoops(const LoopsRun& r, float tol = 2e-3f) {
  for (int32_t l = 1; l <= r.loops; ++l) {
    const int32_t first = r.First(l), last = first + r.starts[size_t(l - 1)] - 1;
    for (int32_t i = first; i <= last; ++i) {
      const float* a = r.Seg(i);
      const float* b = r.Seg(i == last ? first : i + 1);
      EXPECT_NEAR(a[1], b[0], tol) << "loop " << l << " segment " << i;
      EXPECT_NEAR(a[5], b[4], tol) << "loop " << l << " segment " << i;
    }
  }
}

// Every piece of every loop adds up to the loop's count and the total.
void ExpectCounts(const LoopsRun& r) {
  int32_t sum = 0;
  for (int32_t l = 1; l <= r.loops; ++l) {
    int32_t n = 0;
    for (int32_t k = 1; k <= r.pieces[size_t(l - 1)]; ++k) n += r.Entry(l, k);
    EXPECT_EQ(n, r.starts[size_t(l - 1)]) << l;
    sum += n;
  }
  EXPECT_EQ(sum, r.total);
}

// The box of a loop between the angles a0 < a1 in u (one period up when a0
// is negative: the loop then runs on past the seam) and v0, v1 in v.
void ExpectAngleBox(const LoopsRun& r, float a0, float a1, float v0, float v1) {
  const float shift = a0 < 0 ? 1.0f : 0.0f;
  const float expect[4] = {a0 / kTwoPi + shift, a1 / kTwoPi + shift, v0, v1};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.box[k], expect[k], 5e-3) << a0 << " " << k;
}

TEST(FaceUvLoopsBuild, ClosedCurveOnAPlaneIsOneLoopOfOnePiece) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  LoopsRun r({FaceArc(0, 1, 1, 0.5f, 0, kTwoPi)});
  r.Run(plane, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.loops, 1);
  EXPECT_EQ(r.pieces[0], 1);
  EXPECT_GT(r.total, 1);
  EXPECT_EQ(r.starts[0], r.total);
  EXPECT_EQ(r.Entry(1, 1), r.total);
  EXPECT_NEAR(r.Seg(1)[0], 0.75f, 1e-3);
  EXPECT_NEAR(r.Seg(1)[4], 0.5f, 1e-3);
  // The box of the segments' control values holds the circle's box.
  for (int k = 0; k < 4; ++k) {
    const float edge = k % 2 == 0 ? 0.25f : 0.75f, outward = k % 2 == 0 ? -1.0f : 1.0f;
    EXPECT_GE(outward * (r.box[k] - edge), -1e-4) << k;
    EXPECT_LE(outward * (r.box[k] - edge), 0.02) << k;
  }
  ExpectClosedLoops(r);
  // The surface keeps its range: the loop covers half of it.
  EXPECT_EQ(std::bit_cast<float>(plane.words[19]), 2.0f);
}

TEST(FaceUvLoopsBuild, SingleLoopOfThreeEdgesGetsAFourthOfNoLength) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  LoopsRun r({Polygon({0.4f, 0.4f, 1.6f, 0.4f, 1.0f, 1.6f})});
  r.Run(plane, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.pieces[0], 4);
  EXPECT_EQ(r.Entry(1, 4), 1);
  ExpectCounts(r);
  const float* last = r.Seg(r.total);
  const float us = r.Seg(1)[0], vs = r.Seg(1)[4];
  const float expect[12] = {us, us, 0, 0, vs, vs, 0, 0, us, us, vs, vs};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(last[k], expect[k]) << k;

  // With a hole the three edges stay three.
  LoopsRun two({Polygon({0.4f, 0.4f, 1.6f, 0.4f, 1.0f, 1.6f}), FaceArc(0, 1, 0.8f, 0.1f, 0, kTwoPi)});
  two.Run(plane, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(two.status, 0);
  EXPECT_EQ(two.loops, 2);
  EXPECT_EQ(two.pieces[0], 3);
  EXPECT_EQ(two.pieces[1], 1);
  ExpectCounts(two);
  ExpectClosedLoops(two);
}

TEST(FaceUvLoopsBuild, SquareModeMakesTheUnitSquareLoopOne) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  LoopsRun r({FaceArc(0, 0.6f, 0.6f, 0.2f, 0, kTwoPi), FaceArc(0, 1.4f, 1.4f, 0.2f, 0, kTwoPi)});
  r.Run(plane, const_cast<int64_t*>(&g.index), 1);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.loops, 3);
  EXPECT_EQ(r.starts[0], 4);
  EXPECT_EQ(r.pieces[0], 4);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(r.Entry(1, k), 1);
  const float square[48] = {0, 1, 1,  1,  0, 0, 0,  0,  0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1,  1,  1, 1, 0, 1,
                            1, 0, -1, -1, 1, 1, 0,  0,  0, 1, 1, 1, 0, 0, 0, 0, 1, 0, -1, -1, 0, 0, 0, 1};
  for (int k = 0; k < 48; ++k) EXPECT_EQ(r.Seg(1)[k], square[k]) << k;
  EXPECT_EQ(std::vector<float>(r.box, r.box + 4), (std::vector<float>{0, 1, 0, 1}));
  EXPECT_NEAR(r.Seg(r.First(2))[0], 0.4f, 1e-3);
  EXPECT_NEAR(r.Seg(r.First(3))[0], 0.8f, 1e-3);
  ExpectCounts(r);
  ExpectClosedLoops(r);
}

TEST(FaceUvLoopsBuild, FailuresGiveTheirStatusAndKeepTheCurveData) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  GeometryBlob poly = f7test::UnpreparablePolyline(0.2f);
  struct Case {
    const char* name;
    std::vector<GeometryBlob> loops;
    int32_t segmentCapacity, status;
  };
  const Case cases[] = {
      {"no segments", {poly}, 200000, 2},
      {"hole outside", {FaceArc(0, 0.6f, 0.6f, 0.3f, 0, kTwoPi), FaceArc(0, 1.5f, 1.5f, 0.2f, 0, kTwoPi)}, 200000, 5},
      {"no headroom", {Polygon({0.4f, 0.4f, 1.6f, 0.4f, 1.6f, 1.6f, 0.4f, 1.6f})}, 5000, 6},
  };
  for (const Case& c : cases) {
    LoopsRun r(c.loops);
    r.segmentCapacity = c.segmentCapacity;
    const std::vector<int32_t> starts = r.starts;
    std::vector<int32_t> curves = r.curves;
    r.Run(plane, const_cast<int64_t*>(&g.index));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.starts, starts) << c.name;
    // Only member headers may have changed.
    EXPECT_EQ(r.curves[0], curves[0]) << c.name;
    EXPECT_EQ(std::vector<int32_t>(r.curves.begin() + 21, r.curves.end()),
              std::vector<int32_t>(curves.begin() + 21, curves.end()))
        << c.name;
  }
  MemWordPoolRefuseNext(1);
  LoopsRun r({FaceArc(0, 1, 1, 0.5f, 0, kTwoPi)});
  r.Run(plane, const_cast<int64_t*>(&g.index));
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(r.status, 1);
}

TEST(FaceUvLoopsBuild, CurveDataTooSmallForTheSegmentsGivesStatusSeven) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  GeometryBlob hole = Polygon({0.8f, 0.8f, 0.8f, 1.2f, 1.2f, 1.2f, 1.2f, 0.8f});
  hole.words[4] = 1;
  LoopsRun r({FaceArc(0, 1, 1, 0.6f, 0, kTwoPi), hole});
  r.capacity = 12;
  const int32_t holeStart = r.starts[1];
  r.Run(plane, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(r.status, 7);
  // The segment counts are out; the curve data keeps the curves.
  EXPECT_GT(r.starts[0], 1);
  EXPECT_EQ(r.starts[1], 4);
  EXPECT_EQ(r.curves[0], 104);
  // The hole's members were each turned round.
  const int32_t* tail = r.curves.data() + (holeStart - 1) + (hole.words[5] - 1);
  ASSERT_EQ(tail[0], 4);
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t* member = tail + tail[4 + 2 + (k - 1)] - 1;
    EXPECT_EQ(member[0], 111) << k;
    EXPECT_EQ(member[4], 1) << k;
  }
}

// An outer loop narrower than 0.1 in u: the first entry narrows the stored
// u range to it, rebuilds the grid and recomputes the area; the second
// leaves the surface alone.
TEST(FaceUvLoopsBuild, NarrowOuterLoopNarrowsTheSurfaceRange) {
  for (bool narrow : {true, false}) {
    GeometryBlob plane = FacePlane();
    const GeometryBlob before = plane;
    int64_t grid = 0;
    int32_t st = -1;
    SRF_PARAM_GRID(plane.words.data(), &grid, &st);
    ASSERT_EQ(st, 0);
    const int64_t old = grid;
    LoopsRun r({Polygon({0.9f, 0.5f, 0.98f, 0.5f, 0.98f, 1.5f, 0.9f, 1.5f})});
    r.Run(plane, &grid, 0, narrow);
    ASSERT_EQ(r.status, 0) << narrow;
    ExpectCounts(r);
    ExpectClosedLoops(r);
    if (!narrow) {
      // Only the area cache may be filled in.
      plane.words[26] = before.words[26];
      EXPECT_EQ(plane.words, before.words);
      EXPECT_EQ(grid, old);
      EXPECT_NEAR(r.Seg(1)[0], 0.45f, 1e-3);
      MEM_FREE_WORDS(&grid);
      continue;
    }
    // Box (0.44, 0.5) in u after the quarter margins: du = 0.06.
    const float u0 = 2 * 0.94f * 0.44f, u1 = 2 * 1.06f * 0.5f;
    EXPECT_NEAR(std::bit_cast<float>(plane.words[18]), u0, 2e-3);
    EXPECT_NEAR(std::bit_cast<float>(plane.words[19]), u1, 2e-3);
    EXPECT_EQ(std::bit_cast<float>(plane.words[20]), 0.0f);
    EXPECT_EQ(std::bit_cast<float>(plane.words[21]), 2.0f);
    EXPECT_NEAR(std::bit_cast<float>(plane.words[26]), (u1 - u0) * 2, 2e-3);
    EXPECT_EQ(plane.words[4], before.words[4]);
    EXPECT_NE(grid, 0);
    // The loop fills the new square in u.
    EXPECT_NEAR(r.Seg(1)[0], (0.9f - u0) / (u1 - u0), 5e-3);
    EXPECT_NEAR(r.box[1], (0.98f - u0) / (u1 - u0), 5e-3);
    MEM_FREE_WORDS(&grid);
  }
}

// A composite outer loop with its orientation word set comes out reversed:
// segment order and direction, and the order of its pieces.
TEST(FaceUvLoopsBuild, ReversedOuterCompositeIsTurnedRound) {
  GeometryBlob plane = FacePlane();
  const SurfaceGrid g(plane);
  LoopsRun forward({Lens()});
  forward.Run(plane, const_cast<int64_t*>(&g.index));
  GeometryBlob turned = Lens();
  turned.words[4] = 1;
  LoopsRun backward({turned});
  backward.Run(plane, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(forward.status, 0);
  ASSERT_EQ(backward.status, 0);
  ASSERT_EQ(forward.pieces[0], 2);
  ASSERT_EQ(backward.pieces[0], 2);
  ASSERT_NE(forward.Entry(1, 1), forward.Entry(1, 2));
  EXPECT_EQ(backward.Entry(1, 1), forward.Entry(1, 2));
  EXPECT_EQ(backward.Entry(1, 2), forward.Entry(1, 1));
  ASSERT_EQ(backward.total, forward.total);
  const int32_t n = forward.total;
  for (int32_t i = 1; i <= n; ++i) {
    float expect[12];
    TRIM_SEGMENT_REVERSE(forward.Seg(n - i + 1), expect);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(backward.Seg(i)[k], expect[k], 1e-5) << i << " " << k;
  }
}

// On a cylinder: a patch beside the seam and one across it, each closing
// as one loop.
TEST(FaceUvLoopsBuild, CylinderPatchesBesideAndAcrossTheSeam) {
  struct Case {
    float a0, a1;
  };
  for (const Case& c : {Case{1.0f, 2.0f}, Case{-0.5f, 0.5f}}) {
    GeometryBlob cyl = FaceCylinder();
    const SurfaceGrid g(cyl);
    const float c0 = std::cos(c.a0), s0 = std::sin(c.a0), c1 = std::cos(c.a1), s1 = std::sin(c.a1);
    GeometryBlob patch = f7test::Composite({FaceArc(0.5f, 0, 0, 1, c.a0, c.a1), f7test::Segment({c1, s1, 0.5f}, {c1, s1, 1.5f}),
                                            FaceArc(1.5f, 0, 0, 1, c.a1, c.a0), f7test::Segment({c0, s0, 1.5f}, {c0, s0, 0.5f})},
                                           {0, 0.25f, 0.5f, 0.75f, 1});
    LoopsRun r({patch});
    r.Run(cyl, const_cast<int64_t*>(&g.index));
    ASSERT_EQ(r.status, 0) << c.a0;
    ExpectCounts(r);
    ExpectClosedLoops(r);
    ExpectAngleBox(r, c.a0, c.a1, 0.25f, 0.75f);
  }
}

// The patch of a torus between the angles t0 and t1 about the axis and p0
// and p1 about the tube: two circles about the axis, two about the tube.
GeometryBlob TorusPatch(float t0, float t1, float p0, float p1) {
  // The tube circle at angle t about the axis, placed in the plane through
  // the axis.
  auto tube = [](float t, float a0, float a1) {
    GeometryBlob arc = FaceArc(0, 3, 0, 1, a0, a1);
    const float c = std::cos(t), s = std::sin(t);
    return arc.Placement({c, 0, s, 0, s, 0, -c, 0, 0, 1, 0, 0});
  };
  return f7test::Composite({FaceArc(std::sin(p0), 0, 0, 3 + std::cos(p0), t0, t1), tube(t1, p0, p1),
                            FaceArc(std::sin(p1), 0, 0, 3 + std::cos(p1), t1, t0), tube(t0, p1, p0)},
                           {0, 0.25f, 0.5f, 0.75f, 1});
}

TEST(FaceUvLoopsBuild, TorusPatchesWithAndWithoutAHole) {
  struct Case {
    float t0, t1;
    bool hole;
  };
  const float p0 = 0.6f, p1 = 1.8f;
  for (const Case& c : {Case{0.5f, 1.5f, false}, Case{0.5f, 1.5f, true}, Case{-0.5f, 0.5f, false}}) {
    GeometryBlob torus = Torus();
    const SurfaceGrid g(torus);
    std::vector<GeometryBlob> loops = {TorusPatch(c.t0, c.t1, p0, p1)};
    if (c.hole) loops.push_back(TorusPatch(0.9f, 1.1f, 1.0f, 1.4f));
    LoopsRun r(loops);
    r.Run(torus, const_cast<int64_t*>(&g.index));
    ASSERT_EQ(r.status, 0) << c.t0 << " " << c.hole;
    EXPECT_EQ(r.loops, c.hole ? 2 : 1);
    ExpectCounts(r);
    ExpectClosedLoops(r);
    ExpectAngleBox(r, c.t0, c.t1, p0 / kTwoPi, p1 / kTwoPi);
    if (c.hole) {
      const float* h = r.Seg(r.First(2));
      EXPECT_NEAR(h[0], 0.9f / kTwoPi, 5e-3);
      EXPECT_NEAR(h[4], 1.0f / kTwoPi, 5e-3);
    }
  }
}

// A cone's face between a circle round the axis and the apex: the loop runs
// once round the seam and is closed along the seam and the collapsed edge.
TEST(FaceUvLoopsBuild, ConeFaceUpToTheApexIsClosedAlongTheCollapsedEdge) {
  GeometryBlob cone = GeometryBlob::Surface(1015, {1.0f}).Range(0, 0, kTwoPi).Range(1, 2, 0);
  cone.words[22] = 1;
  const SurfaceGrid g(cone);
  LoopsRun r({FaceArc(1.5f, 0, 0, 1.5f, 0, kTwoPi)});
  r.Run(cone, const_cast<int64_t*>(&g.index));
  ASSERT_EQ(r.status, 0);
  ExpectCounts(r);
  ExpectClosedLoops(r);
  int32_t apex = 0;
  for (int32_t i = 1; i <= r.total; ++i) apex += r.Seg(i)[4] == 1.0f && r.Seg(i)[5] == 1.0f ? 1 : 0;
  EXPECT_EQ(apex, 1);
  EXPECT_NEAR(r.box[2], 0.25f, 5e-3);
  EXPECT_EQ(r.box[3], 1.0f);
}

// Square mode on a cylinder with a circle once round it: the circle meets
// the seam, is joined to the square and leaves one loop on one side of it.
TEST(FaceUvLoopsBuild, CircleRoundTheCylinderCutsTheSquare) {
  GeometryBlob cyl = FaceCylinder();
  const SurfaceGrid g(cyl);
  LoopsRun r({FaceArc(1.0f, 0, 0, 1, 0, kTwoPi)});
  r.Run(cyl, const_cast<int64_t*>(&g.index), 1);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.loops, 1);
  ExpectCounts(r);
  ExpectClosedLoops(r);
  float lo = 1, hi = 0;
  for (int32_t i = 1; i <= r.total; ++i) {
    lo = std::min({lo, r.Seg(i)[4], r.Seg(i)[5]});
    hi = std::max({hi, r.Seg(i)[4], r.Seg(i)[5]});
  }
  EXPECT_NEAR(hi - lo, 0.5f, 1e-3);
  EXPECT_TRUE(std::fabs(lo - 0.5f) < 1e-3 || std::fabs(hi - 0.5f) < 1e-3) << lo << " " << hi;
}

} // namespace
