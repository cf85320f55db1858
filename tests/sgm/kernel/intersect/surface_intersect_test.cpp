// Intersection curves of two surfaces and of a surface and a plane as cubic
// curve blobs: the output array, the trimmed operands, the trace's failures,
// the restarts of a branch too long for its room, pole-to-pole curves and
// curves that run along a trimming loop.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/intersect/curve_tracing.h"
#include "sgm/kernel/intersect/surface_intersect.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/support/trimmed_faces.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;
constexpr float kPi = std::numbers::pi_v<float>;

// x = 4u - 2, y = 4v - 2, z = 0.
GeometryBlob Plane4() { return GeometryBlob::Surface(1013, {}).Range(0, -2, 2).Range(1, -2, 2); }
// Radius 1 round z, z from -1 to 1, closed in u.
GeometryBlob Cylinder() {
  // The u range is the angle, so u = angle / (2 pi) in the unit square, and the seam u = 0 = 1
  // lies at (1, 0, z).
  GeometryBlob c = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -1, 1);
  c.words[22] = 1;
  return c;
}
// Radius 1, closed in u. The sides v = 0 and v = 1 of its square each shrink to a pole.
GeometryBlob Sphere() {
  GeometryBlob s = GeometryBlob::Surface(1032, {1.0f}).Range(0, 0, 2 * kPi).Range(1, -kPi / 2, kPi / 2);
  s.words[22] = 1;
  return s;
}

// The curve blobs lie one after another in words. The array is zeroed first, so whole arrays can
// be compared, unused tail included.
struct Result {
  int32_t status = -1, count = -1;
  std::vector<int32_t> words, starts = std::vector<int32_t>(60, 0);
  explicit Result(int32_t capacity) : words(capacity, 0) {}
  // The starts count words from 1, hence the - 1.
  const int32_t* Blob(int32_t k) const { return words.data() + starts[k] - 1; }
  // Every curve sampled at 21 parameters.
  std::vector<std::vector<float>> Points() const {
    std::vector<std::vector<float>> out;
    for (int32_t k = 0; k < count; ++k)
      for (int i = 0; i <= 20; ++i) {
        float p[3] = {};
        // A failed evaluation is reported but its zeroed or partly written point is still added,
        // so checks on the points may fail as a consequence.
        EXPECT_TRUE(SgmCurvePointFloat(Blob(k), i / 20.0f, p));
        out.push_back({p[0], p[1], p[2]});
      }
    return out;
  }
};

// The operands are taken by value: the intersection gets writable words, and whatever it does to
// them stays out of the caller's blobs. With untrimmed set, the entry that disregards trimming
// loops is called.
Result SurfaceSurface(GeometryBlob a, GeometryBlob b, int32_t capacity = 20000, bool untrimmed = false) {
  Result r(capacity);
  const float tol = 0.005f, build = 0.005f;
  (untrimmed ? SRF_SRF_INTERSECT_2 : SRF_SRF_INTERSECT)(a.words.data(), b.words.data(), &tol, &build, &capacity,
                                                        &r.count, r.words.data(), r.starts.data(), &r.status);
  return r;
}

// The plane is (a, b, c, d) with a x + b y + c z = d, so {1, 0, 0, 0.5} is x = 0.5.
Result SurfacePlane(const std::vector<float>& plane, GeometryBlob s, int32_t capacity = 20000) {
  Result r(capacity);
  const float tol = 0.005f, build = 0.005f;
  SRF_PLANE_INTERSECT(plane.data(), s.words.data(), &tol, &build, &capacity, &r.count, r.words.data(),
                      r.starts.data(), &r.status);
  return r;
}

// The tracing words are shared by all calls, so they are reset on both sides of each test.
// TearDown also withdraws a pool refusal that a test asked for but did not use up, which would
// otherwise hit a later test.
class SurfaceIntersect : public ::testing::Test {
protected:
  void SetUp() override { SgmTracingWordsReset(); }
  void TearDown() override {
    SgmTracingWordsReset();
    MemWordPoolRefuseNext(0);
  }
};

// ---- Output ----

TEST_F(SurfaceIntersect, APlaneCutsTheCylinderInTheUnitCircle) {
  const Result r = SurfaceSurface(Plane4(), Cylinder());
  ASSERT_EQ(r.status, 0);
  ASSERT_GE(r.count, 1);
  // Starts are counted from 1 and word 1 of a blob is its length, so each curve must begin right
  // where the one before it ended, with no gap.
  int32_t next = 1;
  for (int32_t k = 0; k < r.count; ++k) {
    EXPECT_EQ(r.starts[k], next);
    EXPECT_EQ(r.Blob(k)[0], 101);
    EXPECT_EQ(r.Blob(k)[2], 52054);
    next += r.Blob(k)[1];
  }
  float most = -10, least = 10;
  for (const auto& p : r.Points()) {
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 0.01f);
    EXPECT_NEAR(p[2], 0.0f, 0.005f);
    most = std::max(most, p[1]), least = std::min(least, p[1]);
  }
  // The whole circle, across the cylinder's seam.
  EXPECT_GT(most, 0.99f);
  EXPECT_LT(least, -0.99f);
}

TEST_F(SurfaceIntersect, SurfacesWhoseBoxesAreApartGiveNoCurve) {
  // The fourth number of each placement row is the shift. The sphere moves up by 5 and spans z
  // from 4 to 6, clear of the plane z = 0.
  const Result r = SurfaceSurface(Plane4(), Sphere().Placement({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 0);
}

TEST_F(SurfaceIntersect, AnArrayTooSmallForTheFirstBlobGivesStatusSix) {
  // The curve exists but 20 words cannot hold it. The status tells this from the case above, where
  // the count is also 0.
  const Result r = SurfaceSurface(Plane4(), Cylinder(), 20);
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.count, 0);
}

TEST_F(SurfaceIntersect, BlobsStoredBeforeAFailureStay) {
  // The plane x = 0.5 meets the cylinder in two lines.
  const std::vector<float> plane = {1, 0, 0, 0.5f};
  const Result all = SurfacePlane(plane, Cylinder());
  ASSERT_EQ(all.status, 0);
  ASSERT_EQ(all.count, 2);
  for (const auto& p : all.Points()) {
    EXPECT_NEAR(p[0], 0.5f, 0.005f);
    // On the unit circle x = 0.5 gives y = +-sqrt(1 - 0.25), about 0.866; the sign depends on
    // which line the point is on.
    EXPECT_NEAR(std::fabs(p[1]), std::sqrt(0.75f), 0.005f);
  }
  const int32_t first = all.Blob(0)[1];
  // Room for the first blob and five words more, so the failure comes at the second curve, after
  // one has been stored.
  const Result one = SurfacePlane(plane, Cylinder(), first + 5);
  EXPECT_EQ(one.status, 6);
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(std::vector<int32_t>(one.words.begin(), one.words.begin() + first),
            std::vector<int32_t>(all.words.begin(), all.words.begin() + first));
}

TEST_F(SurfaceIntersect, NoWorkArrayGivesStatusOne) {
  // Refuses the next request to the word pool, so the intersection fails before it has stored a
  // curve.
  MemWordPoolRefuseNext(1);
  const Result r = SurfaceSurface(Plane4(), Cylinder());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.count, 0);
}

TEST_F(SurfaceIntersect, TheNoClampWordsComeBackAsTheyWere) {
  // Called directly and not through SurfaceSurface, which would work on copies and hide what the
  // call leaves in the operands' words.
  GeometryBlob a = Plane4(), b = Cylinder();
  // Set to 1 beforehand, so a call that merely cleared word 24 at its end would be noticed.
  a.words[24] = 1, b.words[24] = 1;
  Result r(20000);
  const float tol = 0.005f;
  const int32_t capacity = 20000;
  SRF_SRF_INTERSECT(a.words.data(), b.words.data(), &tol, &tol, &capacity, &r.count, r.words.data(),
                    r.starts.data(), &r.status);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(a.words[24], 1);
  EXPECT_EQ(b.words[24], 1);
  // The full intersection leaves no grid handle behind; the tests below that call the traces
  // themselves have to free both.
  EXPECT_EQ(SgmTracingWordsGet().SSI_GRID_1, 0);
  EXPECT_EQ(SgmTracingWordsGet().SSI_GRID_2, 0);
}

// ---- Trimmed operands ----

TEST_F(SurfaceIntersect, OnlyTheFirstTrimmedGivesTheCurvesOfTheExchangedPair) {
  // The plane kept for x >= 0: half the circle.
  const GeometryBlob half = f7test::TrimmedFace(Plane4(), {f7test::PolygonLoop({0.5f, 0, 1, 0, 1, 1, 0.5f, 1})}, 0);
  // The loop starts at u = 0.5, which is x = 4 * 0.5 - 2 = 0. Both orders of the operands are run
  // on the same data.
  const Result a = SurfaceSurface(half, Cylinder()), b = SurfaceSurface(Cylinder(), half);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  ASSERT_GE(a.count, 1);
  EXPECT_EQ(a.count, b.count);
  // Compares the whole arrays, so the order of the curves, their direction and their coefficients
  // must agree, not just their shape.
  EXPECT_EQ(a.words, b.words);
  for (const auto& p : a.Points()) {
    EXPECT_GT(p[0], -0.01f);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 0.01f);
  }
  // Treated as untrimmed the whole circle comes back.
  const Result whole = SurfaceSurface(half, Cylinder(), 20000, true);
  // The left half of the circle, down to x = -1, can only appear if the loop was disregarded.
  ASSERT_EQ(whole.status, 0);
  float least = 10;
  for (const auto& p : whole.Points()) least = std::min(least, p[0]);
  EXPECT_LT(least, -0.99f);
}

TEST_F(SurfaceIntersect, BothTrimmedKeepThePartInsideBoth) {
  // The plane kept for x >= 0 and the cylinder kept for angles in [0, pi]
  // (y >= 0): a quarter circle.
  const GeometryBlob half = f7test::TrimmedFace(Plane4(), {f7test::PolygonLoop({0.5f, 0, 1, 0, 1, 1, 0.5f, 1})}, 0);
  // Half of the u range is half a turn, so the loop keeps the angles from 0 to pi.
  GeometryBlob upper = f7test::TrimmedFace(Cylinder(), {f7test::PolygonLoop({0, 0, 0.5f, 0, 0.5f, 1, 0, 1})}, 0);
  upper.words[22] = 1; // the face spans the parent's square: closed in u too
  const Result r = SurfaceSurface(half, upper);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.count, 1);
  const auto pts = r.Points();
  for (const auto& p : pts) {
    EXPECT_GT(p[0], -0.01f);
    EXPECT_GT(p[1], -0.01f);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 0.01f);
  }
  // From one end of the quarter to the other.
  const auto& a = pts.front();
  const auto& b = pts.back();
  // The quarter runs between (1, 0) and (0, 1), so x changes by 1. The absolute value leaves the
  // direction of the curve open.
  EXPECT_NEAR(std::fabs(a[0] - b[0]), 1.0f, 0.01f);
}

TEST_F(SurfaceIntersect, ATrimmedCylinderKeepsItsHalfOfTheCircle) {
  GeometryBlob upper = f7test::TrimmedFace(Cylinder(), {f7test::PolygonLoop({0, 0, 0.5f, 0, 0.5f, 1, 0, 1})}, 0);
  upper.words[22] = 1;
  // Here the second operand alone is trimmed, and its loop has two edges at u = 0 and u = 0.5,
  // where the circle must be cut.
  const Result r = SurfaceSurface(Plane4(), upper);
  ASSERT_EQ(r.status, 0);
  ASSERT_GE(r.count, 1);
  float least = 10, most = -10;
  for (const auto& p : r.Points()) {
    EXPECT_GT(p[1], -0.01f);
    EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 0.01f);
    least = std::min(least, p[0]), most = std::max(most, p[0]);
  }
  // Reaching both x = -1 and x = 1 shows that the half circle is kept up to its two cut ends.
  EXPECT_LT(least, -0.99f);
  EXPECT_GT(most, 0.99f);
}

TEST_F(SurfaceIntersect, ACurveAlongALoopOfTheFirstFaceIsTheSinglePiece) {
  // Points on the edge u = 0.25 (x = -1) of a square face of Plane4.
  const GeometryBlob face = f7test::TrimmedFace(Plane4(), {f7test::PolygonLoop({0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f})}, 0);
  // The same plane with a loop round its whole square, so it takes nothing away and the outcome
  // rests on the first face.
  const GeometryBlob other = f7test::TrimmedFace(Plane4(), {f7test::UnitSquare()}, 0);
  std::vector<float> points, tangents;
  const int32_t count = 11;
  for (int i = 0; i < count; ++i) {
    // y runs from -0.8 to 0.8 while the edge runs from -1 to 1, so the points keep clear of the
    // face's corners.
    points.insert(points.end(), {-1.0f, -0.8f + 0.16f * i, 0.0f});
    tangents.insert(tangents.end(), {0, 1, 0});
  }
  // Room for 20 more points in the coordinates, tangents and flags, as n is passed by a pointer
  // the clip can write through; here it must stay 11.
  points.resize(points.size() + 60, 0), tangents.resize(tangents.size() + 60, 0);
  std::vector<int32_t> flags(count + 20, 1), pieces(80, 0);
  int32_t n = count, np = -1;
  const int32_t N = count - 1;
  SSI_CURVE_CLIP_BOTH(face.data(), other.data(), &n, &N, points.data(), flags.data(), tangents.data(), &np,
                      pieces.data());
  ASSERT_EQ(np, 1);
  // A piece is a pair of point numbers counted from 1, first and last. The whole curve is thus 1
  // to 11, neither dropped as lying on the border nor split.
  EXPECT_EQ(pieces[0], 1);
  EXPECT_EQ(pieces[1], count);
  EXPECT_EQ(n, count);
}

TEST_F(SurfaceIntersect, LoopStretchesOfACurve) {
  const GeometryBlob face = f7test::TrimmedFace(Plane4(), {f7test::PolygonLoop({0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f, 0.25f, 0.75f})}, 0);
  // Along the edge x = -1, then away from it.
  std::vector<float> points;
  for (int i = 0; i < 8; ++i) points.insert(points.end(), {-1.0f, -0.8f + 0.2f * i, 0.0f});
  // The eighth point, y = 0.6, is the last on the edge. These four leave it at right angles, x
  // going from -0.8 to -0.2 inside the face, so the stretch must end at 8.
  for (int i = 1; i <= 4; ++i) points.insert(points.end(), {-1.0f + 0.2f * i, 0.6f, 0.0f});
  const std::vector<float> saved = points;
  const int32_t mode = 1, n = 12, loop = 1, open = 0;
  int32_t count = 0, np = 0;
  std::vector<int32_t> pieces(30, 0);
  FACE_LOOP_COINCIDENT_PIECES(face.data(), &mode, &n, points.data(), &loop, &open, &count, &np, pieces.data());
  EXPECT_EQ(count, 8);
  ASSERT_EQ(np, 1);
  EXPECT_EQ(pieces[0], 1);
  EXPECT_EQ(pieces[1], 8);

  // Off the loop: one point counted and the points as they were.
  std::vector<float> away;
  // Along y = 0.1 with x from -0.4 to 0.3, well inside the square face and far from each of its
  // edges.
  for (int i = 0; i < 8; ++i) away.insert(away.end(), {0.1f * i - 0.4f, 0.1f, 0.0f});
  const std::vector<float> before = away;
  const int32_t eight = 8;
  FACE_LOOP_COINCIDENT_PIECES(face.data(), &mode, &eight, away.data(), &loop, &open, &count, &np, pieces.data());
  EXPECT_EQ(count, 1);
  EXPECT_EQ(away, before);
}

// ---- Tracing ----

TEST_F(SurfaceIntersect, ARecordKindThatDoesNotMatchItsWidthIsRefused) {
  const GeometryBlob a = Plane4(), b = Cylinder();
  const float plane[4] = {0, 0, 1, 0};
  const float tol = 0.005f;
  struct Case {
    int32_t kind, width;
    bool planeTrace;
    int32_t status;
  } cases[] = {{2, 4, false, 1}, {1, 6, false, 1}, {4, 6, false, 1}, {3, 9, false, 1},
               {3, 12, true, 1}, {1, 2, false, 1}, {1, 4, false, 0}, {3, 9, true, 0}};
  // The width a kind needs depends on the trace: kind 3 with width 9 is refused for two surfaces
  // but accepted for a surface and a plane, which in turn refuses 12.
  for (const Case& c : cases) {
    const int32_t capacity = 400, curves = 50;
    // Sized for the widest record in the table, so a width that was wrongly accepted would still
    // have its room.
    std::vector<float> records(400 * 12);
    std::vector<int32_t> per(50);
    int32_t nc = -1, total = -1, tangency = -1, status = -1;
    if (c.planeTrace)
      SPI_TRACE_CURVES(plane, b.data(), &tol, &capacity, &curves, &c.kind, &c.width, &nc, per.data(), &total,
                       records.data(), &tangency, &status);
    else
      SSI_TRACE_CURVES(a.data(), b.data(), &tol, &capacity, &curves, &c.kind, &c.width, &nc, per.data(), &total,
                       records.data(), &tangency, &status);
    EXPECT_EQ(status, c.status) << c.kind << " " << c.width;
    if (c.status != 0) {
      // The count starts at -1, so this also shows that a refusal writes it; a caller looping over
      // the curves then does nothing.
      EXPECT_EQ(nc, 0);
    }
    // The traces are called directly, so the grids they may leave in the shared words are released
    // here, before the next case.
    MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_1);
    MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_2);
  }
}

TEST_F(SurfaceIntersect, ABranchThatNeverFitsRestartsTenTimesThenFails) {
  const GeometryBlob a = Plane4(), b = Cylinder();
  const float tol = 0.005f;
  const int32_t curves = 50, kind = 2, width = 6;
  std::vector<float> records(400 * 6);
  std::vector<int32_t> per(50);
  // Repeats one trace with nothing changed but the room for points, and returns the seed distance
  // that its last try left in the shared words.
  auto trace = [&](int32_t capacity, int32_t* nc, int32_t* status) {
    int32_t total = 0, tangency = 0;
    SSI_TRACE_CURVES(a.data(), b.data(), &tol, &capacity, &curves, &kind, &width, nc, per.data(), &total,
                     records.data(), &tangency, status);
    MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_1);
    MEM_FREE_WORDS(&SgmTracingWordsGet().SSI_GRID_2);
    return SgmTracingWordsGet().TRACE_SEED_DIST;
  };
  int32_t nc = 0, status = -1;
  // 400 points are enough, so this gives the distance the retries start from.
  const float step = trace(400, &nc, &status);
  ASSERT_EQ(status, 0);
  ASSERT_GE(nc, 1);
  // Two points never hold a branch of the circle, so each try runs out of room until the restarts
  // are used up.
  const float longest = trace(2, &nc, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(nc, 0);
  // Each restart triples the distance: ten of them give 3^10 = 59049. The margin of 1 takes up the
  // rounding in float.
  EXPECT_NEAR(longest / step, std::pow(3.0f, 10.0f), 1.0f);
}

// ---- Surface and plane ----

TEST_F(SurfaceIntersect, APoleToPoleCurveComesBackJoined) {
  // The plane y = 0.3 runs through neither pole; x = 0 through both, giving
  // two meridians, each one curve from the south pole to the north pole.
  const GeometryBlob sphere = f7test::TrimmedFace(Sphere(), {f7test::UnitSquare()}, 0);
  // The loop round the whole square removes nothing but makes the sphere a trimmed operand.
  const Result r = SurfacePlane({1, 0, 0, 0}, sphere);
  ASSERT_EQ(r.status, 0);
  // Exactly two: meridians left in parts would give more curves, and the two joined through a pole
  // would give fewer.
  ASSERT_EQ(r.count, 2);
  for (int32_t k = 0; k < r.count; ++k) {
    float a[3], b[3];
    ASSERT_TRUE(SgmCurvePointFloat(r.Blob(k), 0.0f, a));
    ASSERT_TRUE(SgmCurvePointFloat(r.Blob(k), 1.0f, b));
    EXPECT_NEAR(std::fabs(a[2]), 1.0f, 0.01f) << k;
    // The ends must be opposite poles, since z sums to 0. Which pole comes first is left open.
    EXPECT_NEAR(a[2] + b[2], 0.0f, 0.02f) << k;
  }
  for (const auto& p : r.Points()) {
    EXPECT_NEAR(p[0], 0.0f, 0.01f);
    EXPECT_NEAR(std::hypot(p[1], p[2]), 1.0f, 0.01f);
  }
}

TEST_F(SurfaceIntersect, APlaneMissingTheSurfaceGivesNoCurve) {
  const Result r = SurfacePlane({0, 0, 1, 3}, Sphere());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 0);
  // A zero normal describes no plane; this counts as no intersection, not as an error.
  const Result none = SurfacePlane({0, 0, 0, 1}, Sphere());
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.count, 0);
}

} // namespace
