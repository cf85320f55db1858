// CATIA faces as trimmed surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

// A CatiaCurve of straight segments of unit length, segment k heading at
// angle headings[k] in the x, y plane.
std::vector<int32_t> HeadingCurve(const std::vector<double>& headings) {
  // Each segment gets two coefficients per coordinate, constant then linear, so x runs as x + dx
  // s, y as y + dy s, and z stays 0. The blob takes 24 + 2 m + 12 m words; 40 + 14 m leaves 16
  // spare.
  const int32_t m = static_cast<int32_t>(headings.size());
  std::vector<int32_t> counts(m, 2);
  std::vector<double> coefficients;
  double x = 0, y = 0;
  for (double h : headings) {
    const double dx = std::cos(h), dy = std::sin(h);
    coefficients.insert(coefficients.end(), {x, dx, y, dy, 0, 0});
    x += dx;
    y += dy;
  }
  std::vector<int32_t> blob(40 + 14 * m, 0);
  const int32_t company = 52054, none = 0, ends[2] = {1, m};
  const float params[2] = {0, 1};
  GEO_BUILD_CATIA_CURVE(&company, &none, nullptr, &m, counts.data(), coefficients.data(), ends, params,
                        blob.data());
  return blob;
}

// Word 22 holds the segment count m. The array has room for the m - 1 junctions and both ends, and
// is then cut to the count that came back.
std::vector<float> Breaks(const std::vector<int32_t>& curve, const float range[2]) {
  std::vector<float> breaks(curve[22] + 1);
  int32_t count = 0, mp1 = 0;
  CATIA_CRV_BREAK_PARAMS(curve.data() + 22, range, &count, breaks.data(), &mp1);
  EXPECT_EQ(mp1, curve[22] + 1);
  breaks.resize(count);
  return breaks;
}

TEST(CatiaBreakParams, JunctionsTurningByAtLeastTheLimitBreakTheCurve) {
  // Turns of 0.2, 0.1, 0.3 and 0.05 radians.
  const auto curve = HeadingCurve({0, 0.2, 0.3, 0.6, 0.65});
  const float range[2] = {0, 1};
  const auto b = Breaks(curve, range);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_FLOAT_EQ(b[0], 0);
  EXPECT_NEAR(b[1], 0.2f, 1e-6);
  EXPECT_NEAR(b[2], 0.6f, 1e-6);
  EXPECT_FLOAT_EQ(b[3], 1);
}

// The sine of a turn near 180 degrees is as small as that of a slight one: 0.087 at 175 degrees, 0
// at 180. A test by sine alone would pass both as smooth, so the break at junction 2 of 3 is
// demanded here, while the 0.05 turn at junction 1 must give none.
TEST(CatiaBreakParams, SharpReversalsAndCuspsBreakTheCurve) {
  const double pi = std::acos(-1.0);
  const float range[2] = {0, 1};
  for (double turn : {pi * 175 / 180, pi}) {
    const auto b = Breaks(HeadingCurve({0, 0.05, 0.05 + turn}), range);
    ASSERT_EQ(b.size(), 3u) << turn;
    EXPECT_NEAR(b[1], 2.0f / 3, 1e-6);
  }
}

TEST(CatiaBreakParams, OnlyJunctionsInsideTheRangeCountMappedOntoIt) {
  // Junction 1 turns far enough but lies at 0.2, before the range; junctions 2 and 4 lie inside it
  // but turn by only 0.1 and 0.05.
  const auto curve = HeadingCurve({0, 0.2, 0.3, 0.6, 0.65});
  // From the middle of segment 2 to the middle of segment 5: junction 3
  // only, at (0.6 - 0.3) / 0.6.
  const float range[2] = {0.3f, 0.9f};
  const auto b = Breaks(curve, range);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_NEAR(b[1], 0.5f, 1e-5);
  // This range stays within segment 1, so only its two ends come back, mapped to 0 and 1.
  const float inside[2] = {0.05f, 0.15f};
  EXPECT_EQ(Breaks(curve, inside), (std::vector<float>{0, 1}));
}


// A CatiaSurface of 2 x 2 bilinear patches: the plane z = 0 in patch units.
// collapsed: (u, u v, 0) instead, whose low u side is the point (0, 0, 0).
std::vector<int32_t> FlatCatiaSurface(bool collapsed = false) {
  const int32_t a = 2, b = 2, company = 52054, none = 0;
  std::vector<int32_t> counts;
  std::vector<double> k;
  for (int i = 0; i < a; ++i)
    for (int j = 0; j < b; ++j) {
      counts.insert(counts.end(), {2, 2});
      // Each coordinate lists its constant, u, v and u v coefficients in the patch's own
      // parameters. Collapsed, y is (i + u)(j + v) = i j + j u + i v + u v, which is 0 along u = 0
      // when i = 0.
      if (collapsed) k.insert(k.end(), {double(i), 1, 0, 0, double(i * j), double(j), double(i), 1, 0, 0, 0, 0});
      else k.insert(k.end(), {double(i), 1, 0, 0, double(j), 0, 1, 0, 0, 0, 0, 0});
    }
  std::vector<int32_t> blob(400, 0);
  const double area = 4;
  GEO_BUILD_CATIA_SURFACE(&company, &none, nullptr, &a, &b, counts.data(), k.data(), &area, blob.data());
  // Word 1 is the blob's length, here 30 + 4 * 4 + 2 * 48 = 142 words; the rest of the 400 is cut
  // off.
  blob.resize(blob[1]);
  return blob;
}

const auto Line = f7test::FlatLine;

// One face: its surface words, the curve pool and positions of its loops.
struct Face {
  std::vector<int32_t> surface, pool, positions;
  std::vector<int32_t> perLoop;
  Face(std::vector<int32_t> s, const std::vector<std::vector<std::vector<int32_t>>>& loops)
      : surface(std::move(s)) {
    for (const auto& loop : loops) {
      for (const auto& c : loop) {
        // Positions count the pool's words from 1, so a reader subtracts 1 to index the vector.
        positions.push_back(static_cast<int32_t>(pool.size()) + 1);
        pool.insert(pool.end(), c.begin(), c.end());
      }
      perLoop.push_back(static_cast<int32_t>(loop.size()));
    }
    // A conversion can add a curve to a loop, as the collapsed side test shows, so both arrays
    // carry spare room behind the given curves.
    positions.resize(positions.size() + 4, 0);
    pool.resize(pool.size() + 200, 0);
  }
  // The surface, positions and loop counts are changed in place, so each conversion needs a fresh
  // Face. The capacity goes in as the room in out and comes back as the size needed when that room
  // is too small.
  int32_t Convert(int32_t* capacity, std::vector<int32_t>& out, int32_t* sub, float tol = 0.001f) {
    const int32_t loops = static_cast<int32_t>(perLoop.size());
    const double area = 1;
    int32_t status = -1;
    GEO_CONVERT_CATIA_SURFACE(&tol, surface.data(), pool.data(), positions.data(), &loops, perLoop.data(), &area,
                              capacity, out.data(), sub, &status);
    return status;
  }
};

std::vector<int32_t> PlaneDefinition() {
  // The nine reals (0, 0, 0), (1, 0, 0) and (0, 1, 0) describe the plane z = 0. The vector is
  // longer than they need because the conversion writes a surface over it, whose word 26 is read
  // afterwards.
  std::vector<int32_t> def(28, 0);
  const float d[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  for (int i = 0; i < 9; ++i) SetBlobReal(def.data(), i, d[i]);
  return def;
}

Face PlanarRectangle() {
  // The outer loop runs counterclockwise round 10 by 4, the hole clockwise round 2 by 2, and each
  // line starts where the one before it ends.
  return Face(PlaneDefinition(),
              {{Line(0, 0, 10, 0), Line(10, 0, 10, 4), Line(10, 4, 0, 4), Line(0, 4, 0, 0)},
               {Line(4, 1, 4, 3), Line(4, 3, 6, 3), Line(6, 3, 6, 1), Line(6, 1, 4, 1)}});
}

using CatiaConversion = f7test::ToleranceDbTest;

TEST_F(CatiaConversion, PlanarFaceGetsAPlaneAFifthWiderThanItsLoop) {
  Face face = PlanarRectangle();
  std::vector<int32_t> out(20000, 0);
  int32_t capacity = 20000, sub = -1;
  ASSERT_EQ(face.Convert(&capacity, out, &sub), 0);
  EXPECT_EQ(face.surface[0], 1013);
  // The cached area is 11 * 4.4 = 48.4: each side of the 10 by 4 outline grows by a tenth. The
  // hole takes nothing off.
  EXPECT_NEAR(BlobReal(face.surface.data(), 26), 48.4f, 1e-3);
  EXPECT_EQ(out[0], 1002);
  EXPECT_EQ(out[2], 40686);
  EXPECT_EQ(face.perLoop[0], 4);
  EXPECT_EQ(face.perLoop[1], 4);
  EXPECT_EQ(sub, 0);
}

TEST_F(CatiaConversion, ShortOutputReportsTheNeededSizeAndStaysUntouched) {
  std::vector<int32_t> out(20000, 0);
  // A capacity of 0 serves as a size query: status 99, with the needed size left in capacity.
  int32_t capacity = 0, sub = -1;
  ASSERT_EQ(PlanarRectangle().Convert(&capacity, out, &sub), 99);
  const int32_t needed = capacity;
  ASSERT_GT(needed, 0);
  // One word short must fail just like 0, report the same size, and leave each 7 in place.
  capacity = needed - 1;
  std::vector<int32_t> untouched(20000, 7);
  EXPECT_EQ(PlanarRectangle().Convert(&capacity, untouched, &sub), 99);
  EXPECT_EQ(capacity, needed);
  for (int32_t w : untouched) ASSERT_EQ(w, 7);
  capacity = needed;
  // Exactly the reported size is enough; the blob may turn out shorter than that, hence the
  // comparison with <=.
  EXPECT_EQ(PlanarRectangle().Convert(&capacity, out, &sub), 0);
  EXPECT_LE(out[1], needed);
}

TEST_F(CatiaConversion, FlatPlaneOutlineOfNoWidthIsRefused) {
  // The two lines run out and back along y = 0, so the outline has a length of 10 but no height.
  Face face(PlaneDefinition(), {{Line(0, 0, 10, 0), Line(10, 0, 0, 0)}});
  std::vector<int32_t> out(20000, 0);
  int32_t capacity = 20000, sub = -1;
  EXPECT_EQ(face.Convert(&capacity, out, &sub), 8);
}

TEST_F(CatiaConversion, FourStraightCurvesOnACatiaSurfaceMakeASubSurface) {
  Face face(FlatCatiaSurface(), {{Line(0.5f, 0.5f, 1.5f, 0.5f), Line(1.5f, 0.5f, 1.5f, 1.5f),
                                  Line(1.5f, 1.5f, 0.5f, 1.5f), Line(0.5f, 1.5f, 0.5f, 0.5f)}});
  std::vector<int32_t> out(40000, 0);
  int32_t capacity = 40000, sub = -1;
  ASSERT_EQ(face.Convert(&capacity, out, &sub), 0);
  EXPECT_EQ(sub, 1);
  EXPECT_EQ(out[0], 1020); // the parent narrowed to the loop's rectangle
  EXPECT_EQ(face.perLoop[0], 4);
}

TEST_F(CatiaConversion, OuterLoopMeetingACollapsedSideTwiceIsClosedAlongIt) {
  // The loop starts at (0, 0.5) and ends at (0, 1.5). Both lie on u = 0, which is a single point
  // in space, so the loop is closed there but leaves a gap of 1 in v that a fourth curve has to
  // fill.
  Face face(FlatCatiaSurface(true),
            {{Line(0, 0.5f, 1.5f, 0.2f), Line(1.5f, 0.2f, 1.5f, 1.8f), Line(1.5f, 1.8f, 0, 1.5f)}});
  std::vector<int32_t> out(40000, 0);
  int32_t capacity = 40000, sub = -1;
  ASSERT_EQ(face.Convert(&capacity, out, &sub), 0);
  EXPECT_EQ(face.perLoop[0], 4); // the line along u = 0 is an edge of its own
  const int32_t* line = face.pool.data() + face.positions[0] - 1;
  EXPECT_EQ(line[2], 0);
}

} // namespace
