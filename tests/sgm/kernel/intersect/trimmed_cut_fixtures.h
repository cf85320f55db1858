#pragma once
// Curves and trimmed surfaces for the trimmed-surface cutting tests: lines,
// circles and curves on surfaces, faces over the unit plane (x = u, y = v,
// z = 0) and over a cylinder closed in u, and a database made from the
// template so that the geometric tolerance reads 0.005.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/stored_blobs.h"
#include "sgm/support/trimmed_faces.h"
#include "utilities/memory/word_pool.h"

namespace f7test {

using Blob = std::vector<int32_t>;

inline const float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

inline Blob Line(std::array<float, 3> s, std::array<float, 3> e) {
  Blob b(64, 0);
  const int32_t xform = 0, company = 52054;
  GEO_BUILD_STRAIGHT_LINE(s.data(), e.data(), &xform, kIdentity, &company, b.data());
  b.resize(b[1]);
  return b;
}

// The full circle about centre from centre + r axis1 towards axis2.
inline Blob Circle(std::array<float, 3> centre, float r, std::array<float, 3> axis1 = {1, 0, 0},
                   std::array<float, 3> axis2 = {0, 1, 0}) {
  Blob b(64, 0);
  const float a1 = 0, a2 = 2 * std::numbers::pi_v<float>;
  const int32_t xform = 0;
  int32_t status = -1;
  GEO_BUILD_ARC_FROM_ANGLES(axis1.data(), axis2.data(), centre.data(), &a1, &a2, &r, &xform, kIdentity, b.data(),
                            &status);
  b.resize(b[1]);
  return b;
}

// The curve on surface through the (u, v) segments.
inline Blob OnSurface(const std::vector<float>& segs, const Blob& surface) {
  Blob b(surface.size() + 12 * segs.size() + 64, 0);
  const int32_t n = static_cast<int32_t>(segs.size() / 12), stride = 3, company = 52054, xform = 0;
  GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, segs.data(), surface.data(), &company, &xform, kIdentity, b.data());
  b.resize(b[1]);
  return b;
}

// The members joined into one CompositeCurve.
inline Blob Composite(const std::vector<Blob>& members) {
  Blob pool;
  std::vector<int32_t> starts;
  for (const Blob& m : members) {
    starts.push_back(static_cast<int32_t>(pool.size()) + 1);
    pool.insert(pool.end(), m.begin(), m.end());
  }
  Blob composite(4 * pool.size() + 100, 0);
  const int32_t n = static_cast<int32_t>(members.size()), xform = 0, company = 52054;
  std::vector<float> params(members.size() + 1);
  float length = -1;
  GEO_BUILD_COMPOSITE_CURVE(&n, starts.data(), pool.data(), &xform, kIdentity, &company, params.data(), &length,
                            composite.data());
  composite.resize(composite[1]);
  return composite;
}

inline GeometryBlob UnitPlane() { return GeometryBlob::Surface(1013, {}); }

// The unit plane trimmed by the unit square (counter-clockwise, one edge
// per side) and the given holes (one edge each).
inline GeometryBlob PlaneFace(const std::vector<std::vector<float>>& holes = {}) {
  std::vector<std::vector<float>> loops = {UnitSquare()};
  loops.insert(loops.end(), holes.begin(), holes.end());
  GeometryBlob face = TrimmedFace(UnitPlane(), loops, 0, 0, 1, 0, 1, true);
  return face;
}

// The closed cylinder trimmed by its whole square, marked closed in u.
inline GeometryBlob CylinderFace(const std::vector<std::vector<float>>& holes = {}) {
  std::vector<std::vector<float>> loops = {UnitSquare()};
  loops.insert(loops.end(), holes.begin(), holes.end());
  GeometryBlob face = TrimmedFace(ClosedCylinder(), loops, 0, 0, 1, 0, 1, true);
  face.words[22] = 1;
  return face;
}

// A session database from the template whose geometric tolerance is 0.005;
// the word pool refuses nothing after each test.
class TrimmedCutTest : public ToleranceDbTest {
 protected:
  void TearDown() override {
    MemWordPoolRefuseNext(0);
    ToleranceDbTest::TearDown();
  }
  // The stored surface's blob.
  static Blob Stored(int32_t id) {
    Blob b(100000, 0);
    int32_t st = -1;
    SgmDbGetSurface(id, static_cast<int32_t>(b.size()), b.data(), &st);
    EXPECT_EQ(st, 0) << id;
    return b;
  }
};

// One cut a pass, the word pool refusing one more request further on each
// time, until a pass meets no refusal: fresh() makes the pass's inputs
// before the refusal is armed, cut() runs it. A refused pass whose status
// is not 0 must end with 1 and counts as failed; check(granted) looks at
// every other pass, the last one (nothing refused) among them, which must
// succeed. The number of failed passes.
template <typename Fresh, typename Cut, typename Check>
int32_t SweepWordPoolRefusals(const int32_t& status, Fresh fresh, Cut cut, Check check) {
  int32_t failed = 0;
  for (int32_t granted = 0; granted < 500; ++granted) {
    fresh();
    MemWordPoolRefuseAfter(granted, 1);
    cut();
    const bool refused = MemWordPoolRefusalsLeft() == 0;
    MemWordPoolRefuseNext(0);
    if (!refused) {
      EXPECT_EQ(status, 0) << "nothing refused, after " << granted << " grants";
      if (status == 0) check(granted);
      return failed;
    }
    if (status != 0) {
      EXPECT_EQ(status, 1) << granted;
      ++failed;
      continue;
    }
    check(granted);
  }
  ADD_FAILURE() << "every pass met a refusal";
  return failed;
}

// The loop count of a 1002 blob, and the edge count of its loop 1.
inline int32_t LoopCount(const int32_t* b) { return b[b[5] - 1]; }
// The segments of loop k of a 1002 blob (12 words each) and their count.
inline const float* LoopSegments(const int32_t* b, int32_t k, int32_t* count) {
  int32_t w = b[5] - 1 + 6;
  for (int32_t i = 1; i < k; ++i) w += 1 + 12 * b[w];
  *count = b[w];
  return reinterpret_cast<const float*>(b + w + 1);
}
inline int32_t OuterEdgeCount(const int32_t* b) {
  const int32_t t = b[5] - 1;
  const int32_t* parent = b + t + b[t + 1] - 1;
  return parent[parent[1]];
}

// True unless b is a 1002 blob with a loop against the rule: the outer loop
// counterclockwise, the holes clockwise.
inline bool LoopsOriented(const int32_t* b) {
  if (b[0] != 1002) return true;
  int32_t w = b[5] - 1 + 6;
  for (int32_t k = 1; k <= LoopCount(b); ++k) {
    const int32_t n = b[w];
    if (TRIM_LOOP_IS_CLOCKWISE(&n, reinterpret_cast<const float*>(b + w + 1)) != (k == 1 ? 0 : 1)) return false;
    w += 1 + 12 * n;
  }
  return true;
}

} // namespace f7test
