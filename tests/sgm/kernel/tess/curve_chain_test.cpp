// Curves chained end to start, refit as equal-length cubic pieces, and the
// blob builders beside the refit: the bounding plane and the grid rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/db/refit_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;
using P3 = std::array<float, 3>;

// A segment whose length is not cached yet.
GeometryBlob Segment(const float (&a)[3], const float (&b)[3]) {
  GeometryBlob g = f7test::Segment(a, b);
  g.SetFloat(20, -1);
  return g;
}
// Evaluates position only, at level 0. The status starts at 9 so that a call which never writes it
// fails the check.
P3 At(const int32_t* curve, float t) {
  float r[48];
  int32_t st = 9;
  const int32_t level = 0;
  SgmEvalCurveFloat(curve, &t, &level, r, &st);
  EXPECT_EQ(st, 0);
  return {r[0], r[1], r[2]};
}

void ExpectPoint(const P3& p, const P3& q, float tol = 1e-5f) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], q[c], tol) << c;
}

float Dist(const P3& a, const P3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Curves packed back to back with their index list and the chain's arrays.
struct ChainRun {
  std::vector<int32_t> curves, index;
  int32_t n = 0;
  std::vector<int32_t> used, saved;
  std::vector<float> S, E, work, report, pair = std::vector<float>(6, -1);
  int32_t closed = -5, status = -5;
  float gap = -5;

  // Packs the blobs without gaps. index[k - 1] is the one-based first word of curve k, and the
  // extra last entry is one past the end, so a curve's size is the difference of two neighbours.
  explicit ChainRun(const std::vector<GeometryBlob>& list) {
    n = int32_t(list.size());
    index.push_back(1);
    for (const GeometryBlob& b : list) {
      curves.insert(curves.end(), b.words.begin(), b.words.end());
      index.push_back(int32_t(curves.size()) + 1);
    }
    // The -1 lets a test tell an entry the call never wrote from a 0 for a curve left out.
    used.assign(n + 1, -1);
    saved.assign(n + 1, -1);
    S.assign(3 * n + 6, 0);
    E.assign(3 * n + 6, 0);
    // Large enough for six floats per curve or for a copy of all the packed words, whichever is
    // more.
    work.assign(std::max<size_t>(6 * n, curves.size()) + 1, 0);
    report.assign(4 * n, -1);
  }
  // Selector 1 is the plain chain, 2 also fills the distance report and the pair of points, and
  // any other value takes the trimming entry. All of them rewrite the curves and index in place,
  // so a test comparing two entries must copy the ChainRun before the first run.
  void Run(int32_t selector = 1) {
    if (selector == 1)
      CRV_CHAIN_CURVES(&n, index.data(), curves.data(), used.data(), S.data(), E.data(), work.data(), saved.data(),
                       &closed, &status, &gap);
    else if (selector == 2)
      CRV_CHAIN_CURVES_B(&n, index.data(), curves.data(), used.data(), S.data(), E.data(), report.data(),
                         work.data(), saved.data(), &closed, &status, &gap, pair.data());
    else
      CRV_CHAIN_CURVES_C(&n, index.data(), curves.data(), used.data(), S.data(), E.data(), work.data(), saved.data(),
                         &closed, &status, &gap);
  }
  // Reads the index afresh, so after a run k counts places in the chain and not the order in which
  // the curves were given.
  const int32_t* Curve(int32_t k) const { return curves.data() + index[k - 1] - 1; }
};

constexpr P3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{2, 1.5f, 0};

TEST(CurveChain, OpenChainStartsAtTheFreeEndAndTurnsTheCurvesThatMeetByTheirEnds) {
  ChainRun r({Segment({1, 0, 0}, {1, 1, 0}), Segment({2, 1.5f, 0}, {1, 1, 0}), Segment({0, 0, 0}, {1, 0, 0})});
  r.Run();
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.closed, 0);
  // The free ends a and d are (2, 1.5) apart, which makes the gap 2.5.
  EXPECT_NEAR(r.gap, Dist(a, d), 1e-5f);
  // The curves come in as b-c, d-c, a-b. The chain starts with d-c as given, then needs b-c turned
  // to leave c, and a-b turned to leave b.
  const P3 expect[3][2] = {{d, c}, {c, b}, {b, a}};
  for (int32_t k = 1; k <= 3; ++k) {
    ExpectPoint(At(r.Curve(k), 0), expect[k - 1][0]);
    ExpectPoint(At(r.Curve(k), 1), expect[k - 1][1]);
  }
  // Word 4 tells the turned curves from the one that kept its direction.
  EXPECT_EQ(r.Curve(1)[4], 0);
  EXPECT_EQ(r.Curve(2)[4], 1);
  EXPECT_EQ(r.Curve(3)[4], 1);
  // Reordering moves whole blobs about but must keep the total number of words.
  EXPECT_EQ(r.index[3], int32_t(r.curves.size()) + 1);
  for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(r.used[k], 1);
}

TEST(CurveChain, SquareInAnyOrderAndDirectionCloses) {
  const P3 q[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Edge i runs from corner i to the next one, with corner 0 following corner 3; back swaps its
  // ends.
  auto edge = [&](int i, bool back) {
    const P3 &s = q[i], &e = q[(i + 1) % 4];
    return back ? Segment({e[0], e[1], e[2]}, {s[0], s[1], s[2]}) : Segment({s[0], s[1], s[2]}, {e[0], e[1], e[2]});
  };
  for (const auto& order : std::vector<std::vector<std::pair<int, bool>>>{
           {{2, false}, {0, true}, {3, false}, {1, true}},
           {{1, true}, {3, true}, {0, false}, {2, true}},
           {{0, false}, {1, false}, {2, false}, {3, false}}}) {
    std::vector<GeometryBlob> list;
    for (auto [i, back] : order) list.push_back(edge(i, back));
    ChainRun r(list);
    r.Run();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.closed, 1);
    EXPECT_NEAR(r.gap, 0, 1e-5f);
    ExpectPoint({r.S[0], r.S[1], r.S[2]}, {r.S[3], r.S[4], r.S[5]});
    // Any edge may come first and the loop may run either way round, so only the joints between
    // neighbours are compared, not fixed corners.
    for (int32_t k = 2; k <= 4; ++k) ExpectPoint(At(r.Curve(k), 0), At(r.Curve(k - 1), 1));
  }
}

TEST(CurveChain, GapNoCurveBridgesEndsWithThePartialChain) {
  // a->b->c and a far segment.
  ChainRun r({Segment({0, 0, 0}, {1, 0, 0}), Segment({1, 0, 0}, {1, 1, 0}), Segment({5, 5, 0}, {6, 5, 0})});
  // Copied before the first run, because running reorders and turns the curves in place.
  ChainRun rb = r;
  r.Run();
  EXPECT_EQ(r.status, 1);
  // Still the value set before the call: closed is not written when the chain stops short.
  EXPECT_EQ(r.closed, -5);
  EXPECT_EQ(r.used[2], 0);
  // The chain's end (1, 1) is nearer to the far segment than its other end is: (4, 4) away, about
  // 5.66.
  EXPECT_NEAR(r.gap, Dist({1, 1, 0}, {5, 5, 0}), 1e-5f);
  // The distance report measures the placed curves against curve 3.
  rb.Run(2);
  EXPECT_EQ(rb.status, 1);
  // The report has four floats for each curve, so curve 2 begins at report[4]. These two entries
  // measure from the end of each placed curve to the start of the far one, about 6.40 and 5.66.
  EXPECT_NEAR(rb.report[0], Dist({1, 0, 0}, {5, 5, 0}), 1e-5f);
  EXPECT_NEAR(rb.report[4 + 0], Dist({1, 1, 0}, {5, 5, 0}), 1e-5f);
  EXPECT_NEAR(rb.gap, Dist({1, 1, 0}, {5, 5, 0}), 1e-5f);
  // The pair holds the two points the gap lies between, three floats each: (1, 1, 0) and then (5,
  // 5, 0).
  EXPECT_EQ(rb.pair[0], 1);
  EXPECT_EQ(rb.pair[3], 5);
}

// Both cases share one ChainRun, and the zero count has to go first: it must leave everything but
// the status untouched, while the single-curve run changes the blob.
TEST(CurveChain, CountBelowOneAndSingleCurve) {
  ChainRun r({Segment({0, 0, 0}, {1, 0, 0})});
  const std::vector<int32_t> before = r.curves;
  int32_t zero = 0;
  CRV_CHAIN_CURVES(&zero, r.index.data(), r.curves.data(), r.used.data(), r.S.data(), r.E.data(), r.work.data(),
                   r.saved.data(), &r.closed, &r.status, &r.gap);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.curves, before);
  EXPECT_EQ(r.used[0], -1);
  EXPECT_EQ(r.gap, -5);
  // One curve never grows into a chain: status 1, the curve left turned.
  r.Run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.curves[4], 1);
}

TEST(CurveChain, DuplicateCurveIsNotWalkedBack) {
  // A seam used twice: b->c given twice; the chain a->b->c->d must not turn
  // back along the copy.
  ChainRun r({Segment({0, 0, 0}, {1, 0, 0}), Segment({1, 0, 0}, {1, 1, 0}), Segment({1, 1, 0}, {1, 0, 0}),
              Segment({1, 1, 0}, {2, 1.5f, 0})});
  r.Run();
  EXPECT_EQ(r.status, 1);
  // Either copy of b-c may be the one used, so the flags are summed instead of checked one by one.
  EXPECT_EQ(r.used[0] + r.used[1] + r.used[2] + r.used[3], 3);
  // The three curves used fill the first three places, so the third one ends at d.
  ExpectPoint(At(r.Curve(3), 1), d);
}

// ---- Composite refit ----

struct Refit {
  std::vector<int32_t> curves, index = std::vector<int32_t>(16, -1), out;
  int32_t status = -5;
  // The curves are packed as for the chain but go in without an index list. The -7 filler in the
  // output shows how far the refit wrote.
  explicit Refit(const std::vector<GeometryBlob>& list, size_t outWords = 20000) : out(outWords, -7) {
    for (const GeometryBlob& b : list) curves.insert(curves.end(), b.words.begin(), b.words.end());
  }
  void Run(int32_t n, int32_t m, float tol = 0.005f, int32_t selector = 1, int32_t capacity = -1) {
    // A negative capacity stands for the whole output buffer; a test passes a smaller one to check
    // that the limit is kept.
    if (capacity < 0) capacity = int32_t(out.size());
    if (selector == 1) CRV_REFIT_COMPOSITE(&n, curves.data(), &m, &capacity, &tol, index.data(), out.data(), &status);
    else CRV_REFIT_COMPOSITE_X(&n, curves.data(), &m, &capacity, &tol, index.data(), out.data(), &status);
  }
  // Valid only for a piece the run has placed: an index entry still at -1 would give a pointer
  // before the buffer.
  int32_t* Piece(int32_t k) { return out.data() + index[k - 1] - 1; }
};

GeometryBlob Arc(float radius, float angle) {
  // A cubic close to a circular arc from (r, 0, 0).
  const float k = 4.0f / 3 * std::tan(angle / 4) * radius;
  const float p1[3] = {radius * std::cos(angle), radius * std::sin(angle), 0};
  // k is the length of a Bezier handle, and Hermite tangents are three times that. t1 points back
  // along the arc, so t1n reverses it to follow the direction of travel, as t0 does.
  const float t0[3] = {0, 3 * k, 0}, t1[3] = {3 * k * std::sin(angle), -3 * k * std::cos(angle), 0};
  const float t1n[3] = {-t1[0], -t1[1], 0};
  GeometryBlob g = f7test::HermiteCubic({radius, 0, 0}, p1, t0, t1n);
  g.SetFloat(20, -1);
  return g;
}

TEST(CompositeRefit, OneCurveOnePieceSpansIt) {
  Refit r({Arc(2, 1.5f)});
  r.Run(1, 1);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.index[0], 1);
  EXPECT_EQ(r.Piece(1)[0], 101);
  EXPECT_EQ(r.Piece(1)[2], 52054);
  // The index also gets the start after the last piece, one past its words.
  EXPECT_EQ(r.index[1], 1 + r.Piece(1)[1]);
  ExpectPoint(At(r.Piece(1), 0), At(r.curves.data(), 0), 1e-4f);
  ExpectPoint(At(r.Piece(1), 1), At(r.curves.data(), 1), 1e-4f);
}

// The second segment is given from (1, 1) to (1, 0), so it has to be followed from its end for the
// piece to run from (0, 0) by the corner to (1, 1).
TEST(CompositeRefit, TwoCurvesTheSecondBackwardsGiveOnePieceAcrossBoth) {
  Refit r({Segment({0, 0, 0}, {1, 0, 0}), Segment({1, 1, 0}, {1, 0, 0})});
  r.Run(2, 1);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.Piece(1)[0], 101);
  ExpectPoint(At(r.Piece(1), 0), {0, 0, 0}, 1e-4f);
  ExpectPoint(At(r.Piece(1), 1), {1, 1, 0}, 1e-4f);
  // The corner is on the piece.
  float best = 1e9f;
  // The path is 2 long, so 201 samples lie about 0.01 apart at even speed, and one should fall
  // within about half of that from the corner.
  for (int i = 0; i <= 200; ++i) best = std::min(best, Dist(At(r.Piece(1), i / 200.0f), {1, 0, 0}));
  EXPECT_LT(best, 0.01f);
}

TEST(CompositeRefit, PiecesHaveEqualArcLengths) {
  // An arc and the segment that continues it smoothly backwards from its
  // start, given the wrong way round.
  Refit r({Arc(1, 1.2f), Segment({1, 0, 0}, {1, -1, 0})});
  // The arc is measured and not taken as 1.2, since the cubic only comes close to a circle; the
  // added 1 is the segment. The total is about 2.2, so each of the four pieces should be about
  // 0.55 long.
  const float total = CRV_LENGTH_F(r.curves.data()) + 1;
  r.Run(2, 4);
  ASSERT_EQ(r.status, 0);
  std::vector<float> lengths;
  for (int32_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(r.Piece(k)[0], 101);
    lengths.push_back(CRV_LENGTH_F(r.Piece(k)));
    if (k > 1) ExpectPoint(At(r.Piece(k), 0), At(r.Piece(k - 1), 1), 1e-3f);
  }
  for (float l : lengths) EXPECT_NEAR(l, total / 4, 1e-3f * total / 4);
  // The two curves meet start to start at (1, 0), so the path follows the arc backwards from its
  // far end and finishes at the segment's end.
  ExpectPoint(At(r.Piece(4), 1), {1, -1, 0}, 1e-4f);

}

TEST(CompositeRefit, FailuresAndCapacity) {
  {
    // The curves are 0.5 apart, far beyond the tolerance of 0.005, so they cannot be joined.
    Refit r({Segment({0, 0, 0}, {1, 0, 0}), Segment({1.5f, 0, 0}, {2, 0, 0})});
    r.Run(2, 1);
    EXPECT_EQ(r.status, 3);
  }
  {
    Refit r({Arc(2, 1)});
    r.Run(1, 0);
    EXPECT_EQ(r.status, 1);
    for (int32_t w : r.out) ASSERT_EQ(w, -7);
  }
  {
    // Room for the first piece only: the second is refused and nothing is
    // written past the capacity.
    Refit r({Arc(2, 1.5f)});
    r.Run(1, 2);
    ASSERT_EQ(r.status, 0);
    // The sizes come from a run with ample room. One word less than both together then lets the
    // first piece fit and not the second.
    const int32_t first = r.Piece(1)[1], second = r.Piece(2)[1];
    Refit s({Arc(2, 1.5f)});
    s.Run(1, 2, 0.005f, 1, first + second - 1);
    EXPECT_EQ(s.status, 4);
    // The start of the refused piece is still recorded, so its index entry alone doesn't prove
    // that the piece was written.
    EXPECT_EQ(s.index[1], first + 1);
    for (size_t i = first; i < s.out.size(); ++i) ASSERT_EQ(s.out[i], -7) << i;
  }
}

TEST(CompositeRefit, ExtendedEntrySamplesAStraightPieceAtTwelvePoints) {
  Refit r({Segment({0, 0, 0}, {3, 0, 0})});
  r.Run(1, 2, 0.005f, 2);
  ASSERT_EQ(r.status, 0);
  // Two equal pieces of a segment 3 long meet at x = 1.5.
  ExpectPoint(At(r.Piece(1), 1), {1.5f, 0, 0}, 1e-4f);
  ExpectPoint(At(r.Piece(2), 1), {3, 0, 0}, 1e-4f);
}

// ---- Bounding plane and grid rebuild ----

TEST(BoundingPlane, UnitCubeInTheMidPlane) {
  // The plane is z = 0.5, written as a normal and its distance along that normal from the origin.
  const float plane[4] = {0, 0, 1, 0.5f}, box[6] = {0, 0, 0, 1, 1, 1};
  float centre[3] = {0.5f, 0.5f, 0.5f};
  std::vector<int32_t> blob(40, -3);
  int32_t st = -1;
  SRF_BOUNDING_PLANE(plane, centre, box, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[0], 1013);
  // Half the diagonal of the unit square is about 0.7071; with a tenth more, the plane reaches
  // about 0.7778 from the centre each way.
  const float V = 1.1f * std::sqrt(0.5f);
  EXPECT_NEAR(BlobReal(blob.data(), 18), -V, 1e-6f);
  EXPECT_NEAR(BlobReal(blob.data(), 19), V, 1e-6f);
  EXPECT_NEAR(BlobReal(blob.data(), 20), -V, 1e-6f);
  EXPECT_NEAR(BlobReal(blob.data(), 21), V, 1e-6f);
  EXPECT_FLOAT_EQ(centre[2], 0.5f);
  // The middle of the square is the centre; its u axis runs towards (0, 0).
  float r[48];
  // The evaluator takes parameters from 0 to 1 although the blob's own range is -V to V, so one
  // half is the centre and 1 is the far edge.
  const float half = 0.5f, one = 1;
  const int32_t level = 0;
  SgmEvalSurfaceFloat(blob.data(), &half, &half, &level, r, &st);
  ExpectPoint({r[0], r[1], r[2]}, {0.5f, 0.5f, 0.5f});
  SgmEvalSurfaceFloat(blob.data(), &one, &half, &level, r, &st);
  // The u axis lies along the diagonal, so moving V along it changes x and y by V / sqrt(2) = 0.55
  // each and ends at (-0.05, -0.05, 0.5).
  const float s = V / std::sqrt(2.0f);
  ExpectPoint({r[0], r[1], r[2]}, {0.5f - s, 0.5f - s, 0.5f});
}

TEST(BoundingPlane, CentreIsProjectedAndAPointBoxIsRefused) {
  const float plane[4] = {0, 0, 1, 0.5f}, box[6] = {0, 0, 0, 1, 1, 1};
  float centre[3] = {0.2f, 0.3f, 4};
  std::vector<int32_t> blob(40, -3);
  int32_t st = -1;
  SRF_BOUNDING_PLANE(plane, centre, box, blob.data(), &st);
  ASSERT_EQ(st, 0);
  // Only z moves, from 4 onto the plane; the caller's centre is overwritten with the projected
  // point.
  ExpectPoint({centre[0], centre[1], centre[2]}, {0.2f, 0.3f, 0.5f});
  // A vertical segment box projects onto the centre: nothing to span.
  const float line[6] = {0.5f, 0.5f, 0, 0.5f, 0.5f, 1};
  float c2[3] = {0.5f, 0.5f, 0};
  std::vector<int32_t> other(40, -3);
  SRF_BOUNDING_PLANE(plane, c2, line, other.data(), &st);
  EXPECT_EQ(st, 38000832);
  for (int32_t w : other) EXPECT_EQ(w, -3);
}

TEST(GridRebuild, NetworkBecomesAnOrderFourNurbSurfaceOnTheSamePoints) {
  const std::vector<int32_t> net = refit_test::CylinderNetwork(3, 2);
  ASSERT_FALSE(net.empty());
  std::vector<int32_t> blob(20000, 0);
  const int32_t capacity = int32_t(blob.size());
  int32_t st = -1;
  SRF_REFIT_TO_NURB(net.data(), &capacity, blob.data(), &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[0], 1001);
  int32_t level = 0;
  for (float u : {0.0f, 0.3f, 0.5f, 1.0f})
    for (float v : {0.0f, 0.6f, 1.0f}) {
      float p[48];
      int32_t s1 = 9;
      SgmEvalSurfaceFloat(blob.data(), &u, &v, &level, p, &s1);
      ASSERT_EQ(s1, 0);
      // Over u from 0 to 1 the surface turns a quarter circle of radius 2, so u = 0.5 should give
      // x = y = 1.414, with v as the height.
      const float t = std::numbers::pi_v<float> / 2 * u;
      ExpectPoint({p[0], p[1], p[2]}, {2 * std::cos(t), 2 * std::sin(t), v}, 2e-3f);
    }
  // Not a grid-form network: the build fails.
  const std::vector<int32_t> plane = refit_test::Plane();
  SRF_REFIT_TO_NURB(plane.data(), &capacity, blob.data(), &st);
  EXPECT_EQ(st, 2);
}

} // namespace

namespace {

TEST(CurveChain, TrimmingEntryMakesCrossingCurvesMeet) {
  ChainRun r({Segment({0, 0, 0}, {1, 0, 0}), Segment({0.9f, -0.5f, 0}, {0.9f, 1, 0})});
  ChainRun plain = r;
  // The nearest ends, (1, 0) and (0.9, -0.5), are about 0.51 apart, so without trimming the two
  // curves do not chain.
  plain.Run(1);
  EXPECT_EQ(plain.status, 1);
  r.Run(3);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.used[1], 1);
  // The curves cross at (0.9, 0). The first loses its last 0.1 and the second its first 0.5, which
  // makes the crossing their shared end.
  ExpectPoint(At(r.Curve(1), 1), {0.9f, 0, 0}, 1e-4f);
  ExpectPoint(At(r.Curve(2), 0), {0.9f, 0, 0}, 1e-4f);
  ExpectPoint(At(r.Curve(2), 1), {0.9f, 1, 0}, 1e-4f);
}

TEST(CompositeRefit, NoPoolMemory) {
  Refit r({Arc(2, 1)});
  MemWordPoolRefuseNext(1);
  r.Run(1, 1);
  // Cleared straight after the run so that the refusal cannot reach allocations in later tests.
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(r.status, 2);
  for (int32_t w : r.out) ASSERT_EQ(w, -7);
}

} // namespace
