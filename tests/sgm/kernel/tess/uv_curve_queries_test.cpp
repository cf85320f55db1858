// Parameter-plane cubics crossed with straight segments and projected onto.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sgm/kernel/tess/tess_kernel.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;

// The -9 presets show whether a call that finds nothing wrote s or t. The value s runs along the
// straight line, t along the cubic.
struct Crossing {
  int32_t found = -1;
  float s = -9, t = -9;
};

Crossing Cross(const std::vector<float>& seg, const std::vector<float>& line) {
  Crossing c;
  HERMITE_LINE_CROSSING(seg.data(), line.data(), &c.found, &c.s, &c.t);
  return c;
}

TEST(HermiteLineCrossing, NearestCrossingWithinTheSegment) {
  // u = 3t^2 - 2t^3, v = 0.
  const std::vector<float> flat = {0, 1, 0, 0, 0, 0, 0, 0};
  // The cubic reaches u = 0.5 at t = 0.5 (0.75 - 0.25), and the line gets from v = -1 to v = 0
  // half way along.
  Crossing c = Cross(flat, {0.5f, -1, 0.5f, 1});
  EXPECT_EQ(c.found, 1);
  EXPECT_NEAR(c.s, 0.5f, 1e-5f);
  EXPECT_NEAR(c.t, 0.5f, 1e-5f);
  // Extended, this line would meet v = 0 at s = 1.5, past its end, so the crossing does not count.
  c = Cross(flat, {0.5f, -3, 0.5f, -1});
  EXPECT_EQ(c.found, 0) << "stops short";
  EXPECT_EQ(c.s, -9);
  EXPECT_EQ(Cross(flat, {0.5f, 0.5f, 0.5f, 0.5f}).found, 0) << "no length";

  // An arch u = t, v = 4 t (1 - t) met twice by v = 0.75 (t = 0.25, 0.75).
  const std::vector<float> arch = {0, 1, 1, 1, 0, 0, 4, -4};
  // Here u = 1 - 2 s, so the arch's crossing at t = 0.75 has s = 0.125 and the one at t = 0.25 has
  // s = 0.375; the smaller s is reported.
  c = Cross(arch, {1, 0.75f, -1, 0.75f});
  EXPECT_EQ(c.found, 1);
  EXPECT_NEAR(c.t, 0.75f, 1e-4f) << "the crossing nearer the segment's start";
  EXPECT_NEAR(c.s, 0.125f, 1e-4f);
  // Started between the two crossings: the one behind wins, so none.
  EXPECT_EQ(Cross(arch, {0.5f, 0.75f, 1, 0.75f}).found, 0);
}

// A form-2 CurveOnSurface of the given (u, v) Hermite segments (8 each).
GeometryBlob UvCurve(const std::vector<std::vector<float>>& segs) {
  GeometryBlob b = GeometryBlob::Curve(110, {});
  const int32_t n = int32_t(segs.size());
  b.words.push_back(2);
  b.words.push_back(0);
  b.words.push_back(n);
  // One more break value than segments, evenly spaced from 0 to 1: two segments give 0, 0.5, 1.
  for (int32_t k = 0; k <= n; ++k) b.words.push_back(std::bit_cast<int32_t>(float(k) / float(n)));
  // Blob words are integers, so each float is stored by its bit pattern, not converted to a whole
  // number.
  for (const auto& s : segs)
    for (float f : s) b.words.push_back(std::bit_cast<int32_t>(f));
  // The total word count is known only once everything is appended, so the 0 pushed as a
  // placeholder does not serve as the length; word 1 is set last.
  b.words[1] = int32_t(b.words.size());
  return b;
}

struct Projection {
  float u = -9, v = -9, t = -9;
  int32_t segment = -9, status = -9;
};

// The box is ordered u low, u high, v low, v high. With the default unit box and code 0, the given
// point and the curve use the same coordinates.
Projection Project(const GeometryBlob& c, int32_t code, float u, float v,
                   const std::vector<float>& box = {0, 1, 0, 1}) {
  Projection p;
  CRV_ON_SURFACE_PROJECT(c.data(), &code, box.data(), &u, &v, &p.u, &p.v, &p.t, &p.segment, &p.status);
  return p;
}

// Two straight pieces along v = 0.2: u from 0.1 to 0.5 and 0.5 to 0.9.
GeometryBlob TwoPieces() {
  // Both tangents of each piece equal its length in u, 0.4, so u is linear in t: on the first
  // piece u = 0.1 + 0.4 t, and u = 0.2 lies at t = 0.25.
  return UvCurve({{0.1f, 0.5f, 0.4f, 0.4f, 0.2f, 0.2f, 0, 0}, {0.5f, 0.9f, 0.4f, 0.4f, 0.2f, 0.2f, 0, 0}});
}

TEST(CurveOnSurfaceProject, NearestSegmentAndParameter) {
  const GeometryBlob c = TwoPieces();
  struct Case {
    const char* name;
    float u, v;
    int32_t segment;
    float t, uOut, vOut;
  } cases[] = {
      {"on the first piece", 0.2f, 0.2f, 1, 0.25f, 0.2f, 0.2f},
      {"above the second", 0.8f, 0.5f, 2, 0.75f, 0.8f, 0.2f},
      {"beyond the end", 0.95f, 0.2f, 2, 1, 0.9f, 0.2f},
      {"before the start", 0.0f, 0.3f, 1, 0, 0.1f, 0.2f},
  };
  for (const Case& k : cases) {
    // Points past either end of the curve are held to that end, with t exactly 0 or 1 within
    // tolerance, rather than refused.
    const Projection p = Project(c, 0, k.u, k.v);
    ASSERT_EQ(p.status, 0) << k.name;
    EXPECT_EQ(p.segment, k.segment) << k.name;
    EXPECT_NEAR(p.t, k.t, 1e-4f) << k.name;
    EXPECT_NEAR(p.u, k.uOut, 1e-5f) << k.name;
    EXPECT_NEAR(p.v, k.vOut, 1e-5f) << k.name;
  }
}

TEST(CurveOnSurfaceProject, AtTheJointEitherPieceEndsThere) {
  const Projection p = Project(TwoPieces(), 0, 0.5f, 0.3f);
  ASSERT_EQ(p.status, 0);
  EXPECT_NEAR(p.u, 0.5f, 1e-5f);
  EXPECT_NEAR(p.v, 0.2f, 1e-5f);
  // The joint is equally near on both pieces, so either answer is accepted, but the segment and t
  // must belong together.
  EXPECT_TRUE((p.segment == 1 && p.t == 1) || (p.segment == 2 && p.t == 0)) << p.segment << " " << p.t;
}

TEST(CurveOnSurfaceProject, OrientationAndBox) {
  // The curve runs along b = 0.2 of the box (2, 4) x (10, 20): the oriented
  // point (0.7, 0.2) lies on it.
  const GeometryBlob c = UvCurve({{2, 4, 2, 2, 12, 12, 0, 0}});
  // In the box, v = 12 is (12 - 10) / 10 = 0.2. Code 1 turns the given (0.2, 0.7) into (0.7, 0.2),
  // and the answer comes back in the caller's order, not the curve's.
  const Projection p = Project(c, 1, 0.2f, 0.7f, {2, 4, 10, 20});
  ASSERT_EQ(p.status, 0);
  EXPECT_NEAR(p.t, 0.7f, 1e-4f);
  EXPECT_NEAR(p.u, 0.2f, 1e-5f);
  EXPECT_NEAR(p.v, 0.7f, 1e-5f);
  // Codes 0 and 8 both take the default branch, which leaves the point as it is. As an example of
  // the others, code 3 gives u = 0.8, v = 0.3.
  for (int32_t code = 0; code <= 8; ++code) {
    float a = 0.3f, b = 0.2f, u = 0, v = 0;
    // Back from (a, b) by each code, then projected: the same point returns.
    switch (code) {
    case 1: u = b, v = a; break;
    case 2: u = a, v = 1 - b; break;
    case 3: u = 1 - b, v = a; break;
    case 4: u = 1 - a, v = 1 - b; break;
    case 5: u = 1 - b, v = 1 - a; break;
    case 6: u = b, v = 1 - a; break;
    case 7: u = 1 - a, v = b; break;
    default: u = a, v = b; break;
    }
    const Projection q = Project(c, code, u, v, {2, 4, 10, 20});
    EXPECT_NEAR(q.u, u, 1e-5f) << code;
    EXPECT_NEAR(q.v, v, 1e-5f) << code;
  }
}

TEST(CurveOnSurfaceProject, OtherBlobsAndFarPointsGiveStatusOne) {
  GeometryBlob other = f7test::Segment({0, 0, 0}, {1, 0, 0});
  other.words[0] = 102;
  EXPECT_EQ(Project(other, 0, 0.5f, 0.5f).status, 1);
  GeometryBlob iso = TwoPieces();
  // The value in word 5 is used as a 1-based position, hence the minus 1 for the vector index.
  iso.words[iso.words[5] - 1] = 1;
  EXPECT_EQ(Project(iso, 0, 0.5f, 0.5f).status, 1);
  // In this box (0.5, 0.5) means (50, 50), while the curve ends at (0.9, 0.2). The distance gives
  // status 1 and the outputs keep their -9.
  const Projection far = Project(TwoPieces(), 0, 0.5f, 0.5f, {0, 100, 0, 100});
  EXPECT_EQ(far.status, 1);
  EXPECT_EQ(far.u, -9);
  EXPECT_EQ(Project(UvCurve({}), 0, 0.5f, 0.5f).status, 1);
}

} // namespace
