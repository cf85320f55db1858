// Lofted geometry: the curve-interpolating surface and the surface-
// interpolating solid (counts, orientation of the row, spacing, layout and
// alignment pads), the first-surface check, the corner matching of
// consecutive surfaces and the segment crossing test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/support/mass_blobs.h"
#include "sgm/utilities/blob_words.h"

namespace {

using f7test::GeometryBlob;
using f7test::SurfaceList;
using f7test::Vec3;

// Fills output buffers before a build, so that a word still holding it was not written.
constexpr int32_t kSentinel = -7;
constexpr int32_t kCompany = 52054;

GeometryBlob Line(Vec3 a, Vec3 b) {
  GeometryBlob g;
  g.words.assign(27, 0);
  const int32_t none = 0, company = 5;
  GEO_BUILD_STRAIGHT_LINE(a.data(), b.data(), &none, nullptr, &company, g.words.data());
  return g;
}

// The bicubic patch of a function bilinear in (u, v): its Bezier values are
// its values on the grid of thirds.
GeometryBlob Patch(const std::function<Vec3(float, float)>& f) {
  // Three blocks of 16 reals, one per coordinate, with the u index i running fastest inside a
  // block.
  std::vector<float> tail(48);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const Vec3 p = f(i / 3.0f, j / 3.0f);
      for (int c = 0; c < 3; ++c) tail[16 * c + i + 4 * j] = p[c];
    }
  return GeometryBlob::Surface(1009, tail);
}
GeometryBlob Square(float z) {
  return Patch([z](float u, float v) { return Vec3{u, v, z}; });
}

// A flat one-patch CatiaSurface (type 1020, 8-byte reals).
GeometryBlob Catia() {
  const int32_t none = 0, one = 1, counts[2] = {2, 2};
  // Four coefficients per coordinate: x has a one in its second place, y in its third, and z is
  // zero throughout.
  const double coefficients[12] = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  const double area = 1;
  GeometryBlob g;
  g.words.assign(62, 0);
  GEO_BUILD_CATIA_SURFACE(&kCompany, &none, nullptr, &one, &one, counts, coefficients, &area, g.words.data());
  // The buffer was given room to spare; cutting it to the length in word 1 lets a following
  // surface start right behind this one in a row.
  g.words.resize(g.words[1]);
  return g;
}

// Result of one build. The status starts at -1, a value no test expects, so a call that leaves it
// unset is noticed.
struct Lofted {
  std::vector<int32_t> blob;
  int32_t status = -1;
};

// Builds from the row and returns the whole buffer, guard words included. A negative n means the
// real number of curves; the count tests pass an n that disagrees with the row. The row is not
// const because the build can toggle orientation words in it.
Lofted CurveSurface(SurfaceList& row, int32_t parametrisation, int32_t n = -1) {
  if (n < 0) n = row.count();
  const int32_t words = static_cast<int32_t>(row.base.size()), none = 0;
  Lofted l;
  // Sized as 28 header words, three per curve (one parameter and two slopes) and the curve copies,
  // with eight sentinel words behind them to show an overrun.
  l.blob.assign(28 + 3 * std::max(n, 0) + words + 8, kSentinel);
  GEO_BUILD_CURVE_INTERP_SURFACE(&n, row.base.data(), &parametrisation, &words, &kCompany, &none, nullptr,
                                 l.blob.data(), &l.status);
  return l;
}

class CurveInterpSurface : public f7test::ToleranceDbTest {};

TEST_F(CurveInterpSurface, CountOutsideTwoToHundredWritesNothing) {
  SurfaceList row({Line({0, 0, 0}, {1, 0, 0}), Line({0, 1, 0}, {1, 1, 0})});
  // The row holds two curves whatever n says, so for 101 the count has to be refused before the
  // curves are walked.
  for (int32_t n : {1, 101, 0}) {
    const Lofted l = CurveSurface(row, 0, n);
    EXPECT_EQ(l.status, 1) << n;
    for (int32_t w : l.blob) ASSERT_EQ(w, kSentinel);
  }
}

TEST_F(CurveInterpSurface, LayoutAndAParallelLineRunningTheSameWay) {
  SurfaceList row({Line({0, 0, 0}, {1, 0, 0}), Line({0, 1, 0}, {1, 1, 0})});
  const Lofted l = CurveSurface(row, 0);
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.blob[0], 1025);
  // The 28 header words, then 2 parameters and 2 times 2 slopes, then two line blobs of 27 words:
  // 88 in total.
  EXPECT_EQ(l.blob[1], 28 + 6 + 54);
  EXPECT_EQ(l.blob[2], kCompany);
  // Word 5 holds the index at which the parameters start, and word 27 in front of them the number
  // of curves.
  EXPECT_EQ(l.blob[5], 28);
  EXPECT_EQ(l.blob[27], 2);
  EXPECT_EQ(BlobReal(l.blob.data(), 28), 0.0f);
  EXPECT_EQ(BlobReal(l.blob.data(), 29), 1.0f);
  // Each curve: its two slope words, then its copy.
  for (int i = 0, at = 30; i < 2; ++i, at += 29) {
    // The step of 29 is two slope words plus the 27 words of a line, so the slopes sit at 30 and
    // 59 and the copies at 32 and 61.
    EXPECT_NEAR(BlobReal(l.blob.data(), at), 1.0f, 1e-3) << i;
    EXPECT_NEAR(BlobReal(l.blob.data(), at + 1), 1.0f, 1e-3) << i;
    EXPECT_EQ(l.blob[at + 2], 106);
    EXPECT_EQ(l.blob[at + 2 + 4], 0);
  }
  // The second curve begins at word 27 of the row. Its orientation word stays 0 because both lines
  // already run the same way.
  EXPECT_EQ(row.base[27 + 4], 0);
  // Index 88 is the first word past the stated length.
  EXPECT_EQ(l.blob[88], kSentinel);
}

TEST_F(CurveInterpSurface, ParallelLineRunningBackIsToggledInTheRowAndTheCopy) {
  // Running back by its points (word 4 = 0) or by its orientation word.
  GeometryBlob byPoints = Line({1, 1, 0}, {0, 1, 0});
  // Its points run forward, but the orientation word set below turns it back.
  GeometryBlob byWord = Line({0, 1, 0}, {1, 1, 0});
  byWord.words[4] = 1;
  // The word is toggled, not set: the line reversed by its points goes from 0 to 1, the one
  // reversed by its word from 1 to 0.
  for (const GeometryBlob& back : {byPoints, byWord}) {
    const int32_t initial = back.words[4];
    SurfaceList row({Line({0, 0, 0}, {1, 0, 0}), back});
    const Lofted l = CurveSurface(row, 0);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(row.base[27 + 4], 1 - initial);
    // The second curve's slopes start at 30 + 29, its copy two words later, and the orientation
    // word is the fifth word of that copy.
    EXPECT_EQ(l.blob[30 + 29 + 2 + 4], 1 - initial);
  }
}

TEST_F(CurveInterpSurface, ChordLengthSpacingByMidArcPoints) {
  // The middles of the lines lie at y = 0, 1 and 3, so the chords are 1 and 2 and the inner
  // parameter is 1 / 3.
  SurfaceList row({Line({0, 0, 0}, {1, 0, 0}), Line({0, 1, 0}, {1, 1, 0}), Line({0, 3, 0}, {1, 3, 0})});
  const Lofted l = CurveSurface(row, 1);
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(BlobReal(l.blob.data(), 28), 0.0f);
  EXPECT_NEAR(BlobReal(l.blob.data(), 29), 1 / 3.0f, 1e-6);
  EXPECT_EQ(BlobReal(l.blob.data(), 30), 1.0f);
}

TEST_F(CurveInterpSurface, ChordLengthWithTheSameMidArcPointFails) {
  // The ends differ, but both lines have their middle at the origin. The chord between them is
  // zero and leaves nothing to divide by, which is reported as status 2.
  SurfaceList row({Line({-1, 0, 0}, {1, 0, 0}), Line({0, -1, 0}, {0, 1, 0})});
  const Lofted l = CurveSurface(row, 1);
  EXPECT_EQ(l.status, 2);
}

TEST_F(CurveInterpSurface, UniformSpacingInSinglePrecisionSteps) {
  // With 42 curves the last parameter is the float just below 1, so callers can't rely on the end
  // being exactly 1 under uniform spacing. Forcing it to 1 would break this case; 41 and 2 curves
  // do reach 1.
  for (auto [n, last] : {std::pair{42, 0.99999994f}, std::pair{41, 1.0f}, std::pair{2, 1.0f}}) {
    std::vector<GeometryBlob> lines;
    for (int i = 0; i < n; ++i) lines.push_back(Line({0, float(i), 0}, {1, float(i), 0}));
    SurfaceList row(lines);
    const Lofted l = CurveSurface(row, 0);
    ASSERT_EQ(l.status, 0) << n;
    EXPECT_EQ(BlobReal(l.blob.data(), 28 + n - 1), last) << n;
  }
}

TEST_F(CurveInterpSurface, ShortCurveHasTheIdentityMap) {
  // The second line is only 0.00005 long. Its slopes must be exactly 1, where the longer lines of
  // the layout test are held to within 0.001.
  SurfaceList row({Line({0, 0, 0}, {1, 0, 0}), Line({0.5f, 1, 0}, {0.5f, 1.00005f, 0})});
  const Lofted l = CurveSurface(row, 0);
  ASSERT_EQ(l.status, 0);
  // Words 28 and 29 are the parameters, 30 and 31 the first slopes, and 32 to 58 the first copy,
  // which puts the second curve's slopes at 59 and 60.
  EXPECT_EQ(BlobReal(l.blob.data(), 59), 1.0f);
  EXPECT_EQ(BlobReal(l.blob.data(), 60), 1.0f);
}

TEST_F(CurveInterpSurface, ClosedFirstCurveOrientsTheRowByItsTangents) {
  // Two coaxial circles, the second running the other way: the row goes to
  // the tangent orientation, which turns the second.
  auto circle = [](float z, int32_t word4) {
    GeometryBlob g;
    g.words.assign(27, 0);
    const float centre[2] = {0, 0}, start[2] = {1, 0};
    const int32_t none = 0, company = 5;
    // Passing the same point as start and end makes the arc a closed circle.
    GEO_BUILD_ARC(&z, centre, start, start, &none, nullptr, &company, g.words.data());
    g.words[4] = word4;
    return g;
  };
  SurfaceList row({circle(0, 0), circle(1, 1)});
  int32_t status = -1;
  const int32_t n = 2;
  // Called directly and not through the surface build, so the test sees the orientation words that
  // the ordering itself leaves in the row.
  CRV_ORDER_FOR_SURFACE(&n, row.base.data(), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(row.base[4], 0);
  // Positions count from 1, hence the -1 before the offset of the orientation word.
  EXPECT_EQ(row.base[row.position[1] - 1 + 4], 0);
}

struct SegmentCase {
  Vec3 q1, q2;
  int32_t crossing;
};
TEST(SegmentsCross3D, CrossingParallelEndAndSkew) {
  const Vec3 p1{0, 0, 0}, p2{1, 0, 0};
  // Against the segment from 0 to 1 on the x axis, touching at its end (1, 0, 0) does not count,
  // nor does stopping 0.2 short of it. The pair one unit apart in z does count, so a result of 1
  // does not mean that the segments meet in space.
  const SegmentCase cases[] = {{{0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 1},
                               {{0, 1, 0}, {1, 1, 0}, 0},
                               {{1, -1, 0}, {1, 1, 0}, 0},
                               {{0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, 1},
                               {{0.5f, 0.2f, 0}, {0.5f, 0.6f, 0}, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(SEGMENTS_CROSS_3D(p1.data(), p2.data(), c.q1.data(), c.q2.data()), c.crossing) << c.q1[0] << c.q1[2];
}

class SurfInterpSolid : public f7test::ToleranceDbTest {
 protected:
  // An 8-byte-aligned buffer; blobs start at its first word or one on.
  std::vector<int64_t> store_ = std::vector<int64_t>(400);
  // An offset of 1 gives an address four bytes past an eight-byte boundary, the case in which the
  // alignment pads change.
  int32_t* buffer(int offset) { return reinterpret_cast<int32_t*>(store_.data()) + offset; }
  void SetUp() override {
    f7test::ToleranceDbTest::SetUp();
    // 400 eight-byte items are 800 words; the count test relies on the whole store being filled.
    std::fill_n(buffer(0), 800, kSentinel);
  }

  // Runs the extended entry. A negative n stands for the real count, and order 0 switches off the
  // matching of the surfaces, which otherwise may change the row before it is copied or refuse it.
  int32_t Build(SurfaceList& row, int32_t parametrisation, int32_t* blob, int32_t n = -1, int32_t order = 1) {
    if (n < 0) n = row.count();
    const int32_t words = static_cast<int32_t>(row.base.size()), none = 0;
    int32_t status = -1;
    GEO_BUILD_SURF_INTERP_SOLID_X(&n, row.base.data(), &parametrisation, &words, &kCompany, &none, nullptr, &order,
                                  blob, &status);
    return status;
  }
};

TEST_F(SurfInterpSolid, CountOutsideTwoToTwentyFiveWritesNothing) {
  SurfaceList row({Square(0), Square(1)});
  // The row has two surfaces, so 26 has to be turned down from the count alone.
  for (int32_t n : {1, 26}) {
    EXPECT_EQ(Build(row, 0, buffer(0), n), 1) << n;
    const int32_t words = static_cast<int32_t>(row.base.size()), none = 0, param = 0;
    int32_t status = -1;
    // The plain entry takes no order argument but must apply the same limits, and it shares the
    // buffer, so the loop below covers both.
    GEO_BUILD_SURF_INTERP_SOLID(&n, row.base.data(), &param, &words, &kCompany, &none, nullptr, buffer(0), &status);
    EXPECT_EQ(status, 1);
  }
  for (int i = 0; i < 800; ++i) ASSERT_EQ(buffer(0)[i], kSentinel);
}

TEST_F(SurfInterpSolid, LayoutWithUniformSpacing) {
  SurfaceList row({Square(0), Square(1), Square(2)});
  int32_t* blob = buffer(0);
  ASSERT_EQ(Build(row, 0, blob), 0);
  EXPECT_EQ(blob[0], 2004);
  EXPECT_EQ(blob[2], kCompany);
  EXPECT_EQ(blob[5], 29);
  EXPECT_EQ(blob[28], 3);
  const float w[3] = {0, 0.5f, 1};
  for (int j = 0; j < 3; ++j) EXPECT_EQ(BlobReal(blob, 29 + j), w[j]);
  // Three parameters from word 29 put the first surface at 32. A patch takes 75 words, 27 of
  // header and 48 reals, and is copied word for word from the row as the build left it.
  for (int j = 0, at = 32; j < 3; ++j, at += 75)
    for (int i = 0; i < 75; ++i) ASSERT_EQ(blob[at + i], row.base[75 * j + i]) << j << " " << i;
  EXPECT_EQ(blob[1], 32 + 225);
  EXPECT_EQ(blob[blob[1]], kSentinel);
}

TEST_F(SurfInterpSolid, ChordLengthSpacingByCentrePoints) {
  // The centres lie at z = 0, 1 and 3, so the middle parameter is 1 / (1 + 2).
  SurfaceList row({Square(0), Square(1), Square(3)});
  int32_t* blob = buffer(0);
  ASSERT_EQ(Build(row, 1, blob), 0);
  EXPECT_EQ(BlobReal(blob, 29), 0.0f);
  EXPECT_NEAR(BlobReal(blob, 30), 1 / 3.0f, 1e-6);
  EXPECT_EQ(BlobReal(blob, 31), 1.0f);
}

TEST_F(SurfInterpSolid, ChordLengthWithAllCentresTogetherFails) {
  SurfaceList row({Square(0), Square(0), Square(0)});
  EXPECT_EQ(Build(row, 1, buffer(0)), 2);
}

TEST_F(SurfInterpSolid, FirstDoubleSurfaceIsPaddedOntoAnEightByteBoundary) {
  // With the parameters at 29 the first surface would start at word 31, which is byte 124 in an
  // aligned buffer. One pad word moves it to 32, byte 128. With the buffer one word on, word 31 is
  // already aligned and no pad is needed.
  for (auto [offset, start] : {std::pair{0, 30}, std::pair{1, 29}}) {
    SurfaceList row({Catia(), Square(1)});
    int32_t* blob = buffer(offset);
    ASSERT_EQ(Build(row, 0, blob, -1, 0), 0);
    EXPECT_EQ(blob[5], start) << offset;
    // The surface count sits directly in front of the parameters, so it moves with the pad;
    // readers have to find both through word 5.
    EXPECT_EQ(blob[start - 1], 2);
    const int32_t first = start + 2;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blob + first) % 8, 0u);
    EXPECT_EQ(blob[first], 1020);
    // The next surface is reached by adding the length of the first, which works only while the
    // stored lengths match the layout.
    EXPECT_EQ(blob[first + blob[first + 1]], 1009);
    EXPECT_EQ(blob[1], first + row.base[1] + 75);
  }
}

TEST_F(SurfInterpSolid, LaterDoubleSurfaceMovesOnOneWordCountedInItsPredecessor) {
  // The square starts at word 31 and ends before 106. That is an even word and aligned at offset
  // 0, but at offset 1 the address is odd in words and needs one pad.
  for (auto [offset, pad] : {std::pair{0, 0}, std::pair{1, 1}}) {
    SurfaceList row({Square(0), Catia()});
    int32_t* blob = buffer(offset);
    ASSERT_EQ(Build(row, 0, blob, -1, 0), 0);
    EXPECT_EQ(blob[5], 29);
    EXPECT_EQ(blob[31 + 1], 75 + pad) << offset;
    // The pad is counted in the stored length of the square, 75 + 1, so that stepping by lengths
    // still lands on the second surface.
    const int32_t second = 31 + blob[32];
    EXPECT_EQ(blob[second], 1020);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blob + second) % 8, 0u);
    EXPECT_EQ(blob[1], second + blob[second + 1]);
    EXPECT_EQ(row.base[1], 75); // the caller's surface keeps its length
  }
}

TEST_F(SurfInterpSolid, FirstSurfaceWithACollapsedEdge) {
  // At u = 0 the point is the origin for every v, so that edge has shrunk to a point.
  const GeometryBlob triangle = Patch([](float u, float v) { return Vec3{u, u * v, 0}; });
  const GeometryBlob square = Square(0);
  int32_t degenerate = -1;
  const int32_t n = 1;
  SOL_FACE_CORNERS(&n, triangle.data(), &degenerate);
  EXPECT_EQ(degenerate, 1);
  SOL_FACE_CORNERS(&n, square.data(), &degenerate);
  EXPECT_EQ(degenerate, 0);
}

int32_t Order(std::vector<GeometryBlob> surfaces) {
  // A nonzero start value makes the check below meaningful: a 0 afterwards was written by the
  // matching.
  for (auto& s : surfaces) s.words[4] = 3;
  SurfaceList row(surfaces);
  // The flag for a collapsed first surface is passed as 0 even for the triangles, so these cases
  // use the matching that starts without it.
  const int32_t n = row.count(), degenerate = 0;
  int32_t status = -1;
  SOL_ORDER_FACES(&n, row.base.data(), row.position.data(), &degenerate, &status);
  if (status == 0) {
    for (int32_t p : row.position) EXPECT_EQ(row.base[p - 1 + 4], 0);
  }
  return status;
}

TEST_F(SurfInterpSolid, MatchingOfConsecutiveSurfaces) {
  const auto triangleAt = [](float z) { return Patch([z](float u, float v) { return Vec3{u, u * v, z}; }); };
  // A surface shrunk to a curve is taken as it stands, unless it has area.
  GeometryBlob strip = Patch([](float u, float) { return Vec3{u, 0.5f, 1}; });
  // The strip has no width, since v is ignored. The same geometry is accepted with 0 in word 26
  // and refused with status 1 when the word holds 5, so that word decides and not the shape.
  strip.SetFloat(26, 0);
  EXPECT_EQ(Order({Square(0), strip}), 0);
  strip.SetFloat(26, 5);
  EXPECT_EQ(Order({Square(0), strip}), 1);
  // Four corners in one place.
  EXPECT_EQ(Order({Square(0), Patch([](float, float) { return Vec3{0.5f, 0.5f, 1}; })}), 1);
  // Plain squares match straight across; so do triangles collapsed on the
  // same edge, but not one collapsed on the opposite edge.
  EXPECT_EQ(Order({Square(0), Square(1), Square(2)}), 0);
  EXPECT_EQ(Order({triangleAt(0), triangleAt(1)}), 0);
  // The factor u collapses the edge at u = 0, the factor 1 - u the one at u = 1, and that pairing
  // gives status 2.
  EXPECT_EQ(Order({triangleAt(0), Patch([](float u, float v) { return Vec3{u, (1 - u) * v, 1}; })}), 2);
}

TEST_F(SurfInterpSolid, RowIsMatchedBeforeStoringUnlessAskedNot) {
  // A first surface with a collapsed edge sends the matching backwards; a
  // next surface collapsed on the other edge is refused, but stored as given
  // when the matching is switched off.
  const auto triangle = [](float z, bool flipped) {
    return Patch([z, flipped](float u, float v) { return Vec3{u, (flipped ? 1 - u : u) * v, z}; });
  };
  SurfaceList same({triangle(0, false), triangle(1, false)});
  EXPECT_EQ(Build(same, 0, buffer(0)), 0);
  SurfaceList opposite({triangle(0, false), triangle(1, true)});
  EXPECT_EQ(Build(opposite, 0, buffer(0)), 2);
  // The refused row is built again into the same buffer with order 0, and is now stored.
  EXPECT_EQ(Build(opposite, 0, buffer(0), -1, 0), 0);
  EXPECT_EQ(buffer(0)[0], 2004);
}

} // namespace
