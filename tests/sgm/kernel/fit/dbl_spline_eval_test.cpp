// Evaluation of the double-precision NurbSurface record: ends and clamping,
// the spans taken at interior knots, collapsed edges and weights.
#include <gtest/gtest.h>

#include <cstring>

#include "dbl_surface_fixture.h"

using f7test::Eval;
using f7test::MakeDblSurface;

namespace {

// Clamped knots of a single quadratic span: 3 points of order 3 take 3 + 3 = 6 values.
const std::vector<double> kQuad{0, 0, 0, 1, 1, 1};

// 3 x 3 biquadratic points, u fastest, not planar.
std::vector<double> Bowl()
{
  std::vector<double> p;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      p.insert(p.end(), {double(i), double(j), (i - 1.0) * (i - 1.0) + 0.5 * j * j});
  return p;
}

void ExpectNear3(const double* a, const double* b, double tol = 1e-12)
{
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(a[c], b[c], tol) << "component " << c;
}

} // namespace

TEST(DblSplineRecord, TailAndLengthFollowTheLayout)
{
  auto s = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, Bowl());
  const int32_t* b = s.blob();
  EXPECT_EQ(b[0], 1001);
  EXPECT_EQ(b[2], 7);
  EXPECT_EQ(b[5], 28);
  EXPECT_EQ(std::memcmp(s.tail(), "Dbl ", 4), 0);
  const int32_t* t = s.tail();
  EXPECT_EQ(t[1], 3);
  EXPECT_EQ(t[6], 2);
  EXPECT_EQ(t[11], 1); // tail at 0-based word 27
  const int32_t du = t[6], dv = t[7];
  // 27 words come before the tail, 14 belong to it, and 1 pads the doubles to an even word. The 4
  // distinct knots, 12 knots and 27 coordinates are 43 doubles of two words each, so the length is
  // 42 + 86 = 128.
  EXPECT_EQ(b[1], 27 + 14 + 1 + 2 * (du + dv + 3 + 3 + 3 + 3 + 3 * 9));
}

TEST(DblSplineEval, EndsGiveCornerPointsAndParametersAreHeld)
{
  auto s = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, Bowl());
  const auto pts = Bowl();
  auto last = Eval(s.blob(), 1, 1);
  EXPECT_EQ(last.status, 0);
  // The ninth point starts at 3 * 8 = 24 and is (2, 2, 3).
  ExpectNear3(last.P(), &pts[24]);
  ExpectNear3(Eval(s.blob(), 0, 0).P(), &pts[0]);
  // u = -0.5 is held at 0, so the derivatives and the normal must agree as well as the point.
  auto held = Eval(s.blob(), -0.5, 0.3), atZero = Eval(s.blob(), 0, 0.3);
  for (int k = 0; k < 21; ++k)
    EXPECT_DOUBLE_EQ(held.r[k], atZero.r[k]);
  // Request 0 leaves the derivative slots alone.
  f7test::SurfacePoint p;
  p.r[6] = 42;
  NurbSfBldEvl(s.blob(), 0.5, 0.5, 0, p.r, &p.status);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.r[6], 42);
}

TEST(DblSplineEval, InteriorKnotTakesRightSpanInUAndLeftSpanInV)
{
  // Linear in the direction with the C0 knot at 0.5: spans of slope 2 and 4.
  const std::vector<double> c0{0, 0, 0.5, 1, 1}, lin{0, 0, 1, 1};
  std::vector<double> pu, pv;
  const double x[3] = {0, 1, 3};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i)
      pu.insert(pu.end(), {x[i], double(j), 0});
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i)
      pv.insert(pv.end(), {double(i), x[j], 0});
  auto su = MakeDblSurface(3, 2, 2, 2, c0, lin, pu);
  auto sv = MakeDblSurface(2, 3, 2, 2, lin, c0, pv);
  // The coordinate runs 0, 1, 3 over two spans of length 0.5, hence the slopes 2 and 4. At the
  // knot u reports the right span and v the left one, so the two directions are not
  // interchangeable.
  EXPECT_NEAR(Eval(su.blob(), 0.5, 0.5).Pu()[0], 4.0, 1e-12);
  EXPECT_NEAR(Eval(sv.blob(), 0.5, 0.5).Pv()[1], 2.0, 1e-12);
}

TEST(DblSplineEval, CollapsedRowTakesDerivativesFromJustInside)
{
  auto pts = Bowl();
  for (int i = 0; i < 3; ++i) // the row v = 0 collapses onto one apex
    for (int c = 0; c < 3; ++c)
      pts[3 * i + c] = pts[3 + c];
  auto s = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, pts);
  auto edge = Eval(s.blob(), 0.3, 0);
  // Along the collapsed row Pu vanishes, and the normal with it. The derivatives and the normal
  // are then those found 1e-4 further in along both parameters, while the point stays the one on
  // the edge.
  auto inside = Eval(s.blob(), 0.3 + 1e-4, 1e-4);
  EXPECT_EQ(edge.status, 0);
  ExpectNear3(edge.P(), &pts[3]);
  ExpectNear3(edge.Pu(), inside.Pu());
  ExpectNear3(edge.Pv(), inside.Pv());
  ExpectNear3(edge.N(), inside.N());
  EXPECT_GT(VecMag(edge.N(), 3), 5e-5);
}

TEST(DblSplineEval, NormalThatStaysShortGivesStatus2)
{
  std::vector<double> flat(27, 1.0);
  auto s = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, flat);
  // All nine points coincide, so the derivatives are zero everywhere and stepping inside cannot
  // help. The point is still delivered along with status 2.
  auto p = Eval(s.blob(), 0.2, 0.7);
  EXPECT_EQ(p.status, 2);
  EXPECT_NEAR(p.P()[0], 1.0, 1e-12);
}

TEST(DblSplineEval, EqualWeightsMatchThePlainSurface)
{
  auto plain = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, Bowl());
  // A common weight cancels in the rational quotient. The nine weights are doubles, which adds 18
  // words to the record.
  auto weighted = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, Bowl(), std::vector<double>(9, 2.5));
  EXPECT_EQ(weighted.tail()[5], 1);
  EXPECT_EQ(weighted.blob()[1], plain.blob()[1] + 18);
  for (const auto& [u, v] : {std::pair{0.1, 0.9}, {0.5, 0.5}, {0.77, 0.2}}) {
    auto a = Eval(plain.blob(), u, v), b = Eval(weighted.blob(), u, v);
    for (int k = 0; k < 21; ++k)
      EXPECT_NEAR(a.r[k], b.r[k], 1e-12) << "slot " << k << " at " << u << ", " << v;
  }
}

TEST(DblSplineEval, PlacementMovesPointsAndTurnsDerivatives)
{
  auto s = MakeDblSurface(3, 3, 3, 3, kQuad, kQuad, Bowl());
  auto plain = Eval(s.blob(), 0.4, 0.6);
  // A quarter turn about z and a shift by (10, 0, 0).
  const float m[12] = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
  // m holds three rows of four with the shift in the last column, so x' = 10 - y and y' = x. It
  // fills words 6 to 17, and word 3 switches it on.
  std::memcpy(s.blob() + 6, m, sizeof m);
  s.blob()[3] = 1;
  auto placed = Eval(s.blob(), 0.4, 0.6);
  EXPECT_NEAR(placed.P()[0], 10 - plain.P()[1], 1e-6);
  EXPECT_NEAR(placed.P()[1], plain.P()[0], 1e-6);
  EXPECT_NEAR(placed.Pu()[0], -plain.Pu()[1], 1e-6);
  EXPECT_NEAR(placed.r[18 + 1], plain.r[18], 1e-6); // Puv turned too
  s.blob()[4] = 1; // reversed orientation flips N only
  auto flipped = Eval(s.blob(), 0.4, 0.6);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(flipped.N()[c], -placed.N()[c], 1e-12);
}
