// Trimming loops built from boundary curves, the region a boundary covers,
// and pieces reconnected across a seam.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/fit/curve_refit.h"
#include "sgm/kernel/tess/loops/boundary_loops.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/support/trim_loops.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"
#include "tess_blobs.h"

namespace {

using f7test::GeometryBlob;

constexpr float kSentinel = -777.0f;

std::vector<int32_t> UnitPatch() { return f7test::BilinearPatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}); }

// The closed polyline through the (x, y) corners in z = 0, as a NurbCurve.
std::vector<int32_t> Ring(const std::vector<float>& xy) {
  std::vector<float> p;
  for (size_t i = 0; i <= xy.size(); i += 2) {
    const size_t k = i % xy.size();
    p.insert(p.end(), {xy[k], xy[k + 1], 0});
  }
  return f7test::NurbPolyline(p);
}

std::vector<int32_t> Rect(float u0, float v0, float u1, float v1) { return Ring({u0, v0, u1, v0, u1, v1, u0, v1}); }

// Curves packed one after another and the driver's arguments.
struct Loops {
  std::vector<int32_t> curves, starts, table = std::vector<int32_t>(4000, -1), pieces = std::vector<int32_t>(64, -1);
  std::vector<int32_t> surface;
  std::vector<float> segs = std::vector<float>(60000, kSentinel);
  int32_t loops = 0, ccap = 0, cu = 0, cv = 0, collapsed = 0, flags[2] = {0, 0}, square = 0, rcap = 60000;
  int32_t total = -1, status = -1;
  float box[4] = {};

  explicit Loops(std::vector<int32_t> s) : surface(std::move(s)) {}
  void Add(const std::vector<int32_t>& curve) {
    starts.push_back(int32_t(curves.size()) + 1);
    curves.insert(curves.end(), curve.begin(), curve.end());
    ++loops;
  }
  void Run() {
    curves.resize(curves.size() + 20000, 0);
    if (ccap == 0) ccap = int32_t(curves.size());
    starts.resize(loops + 2, 0);
    SRF_MAKE_TRIM_LOOPS(&loops, starts.data(), &ccap, curves.data(), surface.data(), &cu, &cv, &collapsed, flags,
                        &square, &rcap, segs.data(), &total, box, pieces.data(), table.data(), &status);
  }
  int32_t Cell(int32_t t, int32_t k) const { return table[size_t((t - 1) + (k - 1) * loops)]; }
  const float* Rec(int32_t i) const { return &segs[size_t(12 * (i - 1))]; }
  float Range(int32_t w) const { return BlobReal(surface.data(), w); }
};

// Every record starts where the one before ends, the last ending at the
// loop's first start.
void ExpectClosed(const float* recs, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const float* a = recs + 12 * i;
    const float* b = recs + 12 * ((i + 1) % n);
    EXPECT_NEAR(a[1], b[0], 1e-4f) << i;
    EXPECT_NEAR(a[5], b[4], 1e-4f) << i;
  }
}

// The box is the records' box words folded together.
void ExpectBoxOfRecords(const float* box, const float* recs, int32_t n) {
  float b[4] = {1e9f, -1e9f, 1e9f, -1e9f};
  for (int32_t i = 0; i < n; ++i) {
    const float* r = recs + 12 * i;
    b[0] = std::min(b[0], r[8]);
    b[1] = std::max(b[1], r[9]);
    b[2] = std::min(b[2], r[10]);
    b[3] = std::max(b[3], r[11]);
  }
  for (int c = 0; c < 4; ++c) EXPECT_EQ(box[c], b[c]) << c;
}

// The extreme end values of the records in u (w 0) or v.
std::pair<float, float> EndRange(const float* recs, int32_t n, int32_t w) {
  float lo = 1e9f, hi = -1e9f;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t e = 0; e < 2; ++e) {
      lo = std::min(lo, recs[12 * i + 4 * w + e]);
      hi = std::max(hi, recs[12 * i + 4 * w + e]);
    }
  return {lo, hi};
}

TEST(MakeTrimLoops, OneCurveOnAFlatPatchIsOneLoopOfItsRecords) {
  Loops l(UnitPatch());
  std::vector<int32_t> ring = Rect(0.2f, 0.3f, 0.8f, 0.7f);
  l.Add(ring);
  l.Run();
  ASSERT_EQ(l.status, 0);
  ASSERT_GE(l.total, 4);
  EXPECT_EQ(l.loops, 1);
  EXPECT_EQ(l.starts[0], l.total);
  EXPECT_EQ(l.pieces[0], 1);
  EXPECT_EQ(l.Cell(1, 1), l.total);
  ExpectClosed(l.Rec(1), l.total);
  ExpectBoxOfRecords(l.box, l.Rec(1), l.total);
  EXPECT_LE(l.box[0], 0.2f + 1e-4f);
  EXPECT_GE(l.box[1], 0.8f - 1e-4f);
  // The records as the approximation gives them, copied into the curve array.
  std::vector<int32_t> surface = UnitPatch();
  std::vector<float> work(20000), recs(12 * 500);
  int32_t n = 0, zero = 0, flags[2] = {0, 0};
  CRV_APPROX_SEGMENTS(ring.data(), surface.data(), &zero, &zero, &zero, flags, work.data(), &n, recs.data());
  ASSERT_EQ(n, l.total);
  for (int32_t w = 0; w < 12 * n; ++w) {
    EXPECT_NEAR(l.segs[w], recs[w], 1e-5f) << w;
    EXPECT_EQ(std::bit_cast<float>(l.curves[w]), l.segs[w]) << w;
  }
  // Untouched surface ranges: the region is wide.
  EXPECT_EQ(l.Range(18), 0.0f);
  EXPECT_EQ(l.Range(19), 1.0f);
}

TEST(MakeTrimLoops, ANarrowOuterRegionNarrowsTheStoredURange) {
  // Corners at u 0.41333 and 0.46667: the region with its quarter margins
  // is u 0.4 to 0.48.
  Loops l(UnitPatch());
  l.Add(Rect(0.4133333f, 0.2f, 0.4666667f, 0.8f));
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_NEAR(l.Range(18), 0.368f, 1e-4f);
  EXPECT_NEAR(l.Range(19), 0.5184f, 1e-4f);
  EXPECT_EQ(l.Range(20), 0.0f);
  EXPECT_EQ(l.Range(21), 1.0f);
  // The loop now spans most of the narrowed u range.
  const auto [lo, hi] = EndRange(l.Rec(1), l.total, 0);
  EXPECT_NEAR(lo, (0.4133333f - 0.368f) / 0.1504f, 2e-3f);
  EXPECT_NEAR(hi, (0.4666667f - 0.368f) / 0.1504f, 2e-3f);
}

TEST(MakeTrimLoops, ARegionWhoseWidenedTopPassesOneNarrowsOnlyTheLowEnd) {
  // Region u 0.9175 to 0.9925 (width 0.075): 0.9925 x 1.075 is above 1.
  Loops l(UnitPatch());
  l.Add(Rect(0.93f, 0.2f, 0.98f, 0.8f));
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_NEAR(l.Range(18), 0.9175f * (1 - 0.075f), 1e-4f);
  EXPECT_EQ(l.Range(19), 1.0f);
}

TEST(MakeTrimLoops, UnitSquareWithTwoHoles) {
  Loops l(UnitPatch());
  l.Add(Rect(0.1f, 0.1f, 0.3f, 0.3f));
  l.Add(Rect(0.6f, 0.5f, 0.9f, 0.8f));
  l.square = 1;
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.loops, 3);
  EXPECT_EQ(l.pieces[0], 4);
  EXPECT_EQ(l.starts[0], 4);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(l.Cell(1, k), 1) << k;
  const float square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(l.Rec(i)[0], square[i - 1][0]);
    EXPECT_EQ(l.Rec(i)[4], square[i - 1][1]);
  }
  ASSERT_GE(l.starts[1], 4);
  ASSERT_GE(l.starts[2], 4);
  EXPECT_EQ(l.total, 4 + l.starts[1] + l.starts[2]);
  EXPECT_EQ(l.Cell(2, 1), l.starts[1]);
  EXPECT_EQ(l.Cell(3, 1), l.starts[2]);
  EXPECT_NEAR(l.Rec(5)[0], 0.1f, 1e-4f);
  EXPECT_NEAR(l.Rec(5 + l.starts[1])[0], 0.6f, 1e-4f);
  ExpectClosed(l.Rec(5), l.starts[1]);
  ExpectClosed(l.Rec(5 + l.starts[1]), l.starts[2]);
  EXPECT_EQ(l.box[0], 0.0f);
  EXPECT_EQ(l.box[3], 1.0f);
}

TEST(MakeTrimLoops, AHoleOutsideTheOuterLoopIsRefused) {
  Loops l(UnitPatch());
  l.Add(Rect(0.1f, 0.1f, 0.5f, 0.5f));
  l.Add(Rect(0.6f, 0.6f, 0.9f, 0.9f));
  l.Run();
  EXPECT_EQ(l.status, 5);
  // And inside it, accepted.
  Loops m(UnitPatch());
  m.Add(Rect(0.1f, 0.1f, 0.9f, 0.9f));
  m.Add(Rect(0.6f, 0.6f, 0.8f, 0.8f));
  m.Run();
  ASSERT_EQ(m.status, 0);
  EXPECT_EQ(m.loops, 2);
  EXPECT_EQ(m.total, m.starts[0] + m.starts[1]);
}

// The square's four sides as members, the second with a bend.
std::vector<int32_t> SquareComposite(bool reversed) {
  std::vector<GeometryBlob> members = {
      f7test::Segment({0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}),
      GeometryBlob{f7test::NurbPolyline({0.8f, 0.2f, 0, 0.85f, 0.5f, 0, 0.8f, 0.8f, 0})},
      f7test::Segment({0.8f, 0.8f, 0}, {0.2f, 0.8f, 0}), f7test::Segment({0.2f, 0.8f, 0}, {0.2f, 0.2f, 0})};
  GeometryBlob c = f7test::Composite(members, {0, 0.25f, 0.5f, 0.75f, 1});
  c.words[4] = reversed ? 1 : 0;
  return c.words;
}

TEST(MakeTrimLoops, AReversedCompositeOuterCurveReversesTheLoopAndItsRow) {
  Loops f(UnitPatch()), r(UnitPatch());
  f.Add(SquareComposite(false));
  r.Add(SquareComposite(true));
  f.Run();
  r.Run();
  ASSERT_EQ(f.status, 0);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(f.pieces[0], 4);
  ASSERT_EQ(r.pieces[0], 4);
  ASSERT_EQ(f.total, r.total);
  EXPECT_GT(f.Cell(1, 2), 1);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(r.Cell(1, k), f.Cell(1, 5 - k)) << k;
  const int32_t n = f.total;
  for (int32_t i = 1; i <= n; ++i) {
    float turned[12];
    TRIM_SEGMENT_REVERSE(f.Rec(n + 1 - i), turned);
    for (int32_t w = 0; w < 8; ++w) EXPECT_NEAR(r.Rec(i)[w], turned[w], 1e-5f) << i << " " << w;
  }
  ExpectClosed(f.Rec(1), n);
}

TEST(MakeTrimLoops, CapacitiesOfTheCurveAndRecordArrays) {
  Loops probe(UnitPatch());
  probe.Add(Rect(0.2f, 0.3f, 0.8f, 0.7f));
  probe.Run();
  ASSERT_EQ(probe.status, 0);
  const int32_t n = probe.total;
  // The curve array cannot take the records: the counts are given back and
  // the records stay in the record array.
  Loops l(UnitPatch());
  l.Add(Rect(0.2f, 0.3f, 0.8f, 0.7f));
  const std::vector<int32_t> curve = l.curves;
  l.ccap = 12 * n - 1;
  l.Run();
  EXPECT_EQ(l.status, 7);
  EXPECT_EQ(l.starts[0], n);
  // All but the length the approximation caches in word 20.
  for (size_t w = 0; w < curve.size(); ++w)
    if (w != 20) {
      ASSERT_EQ(l.curves[w], curve[w]) << w;
    }
  EXPECT_NEAR(l.segs[0], probe.segs[0], 1e-6f);
  // A record array too small for the records, or for the work behind them:
  // status 6 and nothing written past its capacity.
  for (int32_t rcap : {12 * n - 1, 12 * n + 200}) {
    Loops s(UnitPatch());
    s.Add(Rect(0.2f, 0.3f, 0.8f, 0.7f));
    s.rcap = rcap;
    s.Run();
    EXPECT_EQ(s.status, 6) << rcap;
    for (size_t w = size_t(rcap); w < s.segs.size(); ++w) ASSERT_EQ(s.segs[w], kSentinel) << rcap << " " << w;
  }
}

// ---- The planar face road: chained boundary curves on a bounding plane ----

TEST(MakeTrimLoops, QuadrilateralOnItsBoundingPlaneInAnyOrder) {
  // A quadrilateral in the tilted plane z = 0.5 x, its sides scrambled.
  const float c[4][3] = {{0, 0, 0}, {2, 0, 1}, {2.5f, 1.5f, 1.25f}, {0.2f, 1, 0.1f}};
  auto side = [&](int i, bool back) {
    const float *a = c[i], *b = c[(i + 1) % 4];
    GeometryBlob g = back ? f7test::Segment({b[0], b[1], b[2]}, {a[0], a[1], a[2]})
                          : f7test::Segment({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
    g.SetFloat(20, -1);
    return g;
  };
  std::vector<int32_t> packed, index = {1};
  for (auto [i, back] : std::vector<std::pair<int, bool>>{{2, true}, {0, false}, {3, true}, {1, false}}) {
    const GeometryBlob g = side(i, back);
    packed.insert(packed.end(), g.words.begin(), g.words.end());
    index.push_back(int32_t(packed.size()) + 1);
  }
  int32_t n = 4, closed = -1, st = -1;
  std::vector<int32_t> used(4), saved(5);
  std::vector<float> S(12), E(12), work(packed.size() + 24);
  float gap = -1;
  CRV_CHAIN_CURVES(&n, index.data(), packed.data(), used.data(), S.data(), E.data(), work.data(), saved.data(),
                   &closed, &st, &gap);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(closed, 1);
  std::vector<int32_t> composite(packed.size() + 64, 0);
  std::vector<float> params(5);
  const int32_t none = 0, company = 52054;
  float length = -1;
  GEO_BUILD_COMPOSITE_CURVE(&n, index.data(), packed.data(), &none, nullptr, &company, params.data(), &length,
                            composite.data());
  composite.resize(composite[1]);

  const float k = 1 / std::sqrt(1.25f);
  const float plane[4] = {-0.5f * k, 0, k, 0};
  float centre[3] = {1.2f, 0.6f, 0.6f};
  const float box[6] = {0, 0, 0, 2.5f, 1.5f, 1.25f};
  std::vector<int32_t> face(40, 0);
  SRF_BOUNDING_PLANE(plane, centre, box, face.data(), &st);
  ASSERT_EQ(st, 0);
  face.resize(face[1]);

  Loops l(face);
  l.Add(composite);
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.loops, 1);
  EXPECT_EQ(l.pieces[0], 4);
  ExpectClosed(l.Rec(1), l.total);
  EXPECT_GT(l.box[0], 0.0f);
  EXPECT_LT(l.box[1], 1.0f);
  EXPECT_GT(l.box[2], 0.0f);
  EXPECT_LT(l.box[3], 1.0f);
  // Each piece's first record starts at a corner of the quadrilateral.
  const int32_t level = 0;
  for (int32_t p = 1, i = 1; p <= 4; i += l.Cell(1, p), ++p) {
    float r[48];
    SgmEvalSurfaceFloat(l.surface.data(), &l.Rec(i)[0], &l.Rec(i)[4], &level, r, &st);
    float best = 1e9f;
    for (const auto& q : c) best = std::min(best, std::hypot(r[0] - q[0], r[1] - q[1], r[2] - q[2]));
    EXPECT_LT(best, 1e-3f) << p;
  }
}

// ---- Region of a boundary curve ----

TEST(BoundaryRegion, QuarterMarginsAroundTheProjectedPoints) {
  std::vector<int32_t> surface = UnitPatch();
  std::vector<int32_t> ring = Rect(0.42f, 0.3f, 0.46f, 0.7f);
  std::vector<float> work(1200);
  float region[4];
  int32_t zero = 0, flags[2] = {0, 0};
  CRV_UV_REGION(surface.data(), &zero, &zero, &zero, flags, ring.data(), work.data(), region);
  EXPECT_NEAR(region[0], 0.41f, 1e-5f);
  EXPECT_NEAR(region[1], 0.2f, 1e-5f);
  EXPECT_NEAR(region[2], 0.47f, 1e-5f);
  EXPECT_NEAR(region[3], 0.8f, 1e-5f);
  // The points are left as (u, v, 0); 21 of them, the polyline having few.
  EXPECT_NEAR(work[0], 0.42f, 1e-5f);
  EXPECT_EQ(work[2], 0.0f);
  EXPECT_EQ(work[3 * 20 + 2], 0.0f);
}

TEST(BoundaryRegion, AJumpAcrossTheCylindersSeamGivesTheWholeSquare) {
  // Radius 1 about z, u the angle over [0, 2 pi], v = z / 2; no-clamp set.
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 6.2831855f).Range(1, 0, 2);
  s.words[22] = 1;
  s.words[24] = 1;
  std::vector<float> p;
  for (int i = -3; i <= 3; ++i) p.insert(p.end(), {std::cos(0.1f * i), std::sin(0.1f * i), 1.0f});
  std::vector<int32_t> curve = f7test::NurbPolyline(p);
  std::vector<float> work(1200);
  float region[4] = {-1, -1, -1, -1};
  int32_t one = 1, zero = 0, flags[2] = {0, 0};
  CRV_UV_REGION(s.words.data(), &one, &zero, &zero, flags, curve.data(), work.data(), region);
  EXPECT_EQ(region[0], 0.0f);
  EXPECT_EQ(region[1], 0.0f);
  EXPECT_EQ(region[2], 1.0f);
  EXPECT_EQ(region[3], 1.0f);
  EXPECT_EQ(s.words[24], 1);
  // The driver narrows nothing then.
  Loops l(s.words);
  l.cu = 1;
  l.Add(curve);
  l.Run();
  EXPECT_EQ(BlobReal(l.surface.data(), 18), 0.0f);
  EXPECT_EQ(BlobReal(l.surface.data(), 19), 6.2831855f);
}

// ---- Pieces reconnected across a seam ----

struct Pieces {
  int32_t rows = 1, L = 1, p = 0, cu = 1, cv = 0;
  std::vector<int32_t> table = std::vector<int32_t>(8, 0);
  std::vector<float> segs;
  float box[4] = {};
  void Add(const std::vector<float>& points) {
    const std::vector<float> run = f7test::Polyline(points);
    segs.insert(segs.end(), run.begin(), run.end());
    table[size_t(p++)] = int32_t(run.size() / 12);
  }
  void Run() { TRIM_PIECES_RECONNECT(&rows, &L, &p, table.data(), &cu, &cv, segs.data(), box); }
  const float* Rec(int32_t i) const { return &segs[size_t(12 * (i - 1))]; }
};

TEST(PiecesReconnect, PiecesOnePeriodApartAreShiftedOrTurned) {
  struct Case {
    std::vector<float> first, second;
    float start[2], end[2]; // piece 2 afterwards
    float firstStart;       // piece 1's start u afterwards
    float umax;             // the box's
  };
  const std::vector<Case> cases = {
      // Up one period.
      {{0.9f, 0.5f, 1.02f, 0.5f}, {0.02f, 0.5f, 0.1f, 0.6f}, {1.02f, 0.5f}, {1.1f, 0.6f}, 0.9f, 1.1f},
      // Down one period, then the whole loop up one.
      {{-0.1f, 0.5f, -0.02f, 0.5f}, {0.98f, 0.5f, 0.9f, 0.6f}, {0.98f, 0.5f}, {0.9f, 0.6f}, 0.9f, 0.98f},
      // Joined at its end: turned round and shifted.
      {{0.9f, 0.5f, 1.02f, 0.5f}, {0.1f, 0.6f, 0.05f, 0.55f, 0.02f, 0.5f}, {1.02f, 0.5f}, {1.1f, 0.6f}, 0.9f, 1.1f},
  };
  for (const Case& c : cases) {
    Pieces s;
    s.Add(c.first);
    s.Add(c.second);
    s.Run();
    const int32_t last = int32_t(s.segs.size() / 12);
    const float* a = s.Rec(s.table[0] + 1);
    const float* z = s.Rec(last);
    EXPECT_NEAR(s.Rec(1)[0], c.firstStart, 1e-5f);
    EXPECT_NEAR(a[0], c.start[0], 1e-5f);
    EXPECT_NEAR(a[4], c.start[1], 1e-5f);
    EXPECT_NEAR(z[1], c.end[0], 1e-5f);
    EXPECT_NEAR(z[5], c.end[1], 1e-5f);
    EXPECT_NEAR(s.box[0], 0.9f, 1e-5f);
    EXPECT_NEAR(s.box[1], c.umax, 1e-5f);
    EXPECT_NEAR(s.box[2], 0.5f, 1e-5f);
    EXPECT_NEAR(s.box[3], 0.6f, 1e-5f);
    // Box words follow the records.
    EXPECT_NEAR(std::min(a[8], z[8]), std::min(c.start[0], c.end[0]), 1e-5f);
  }
}

TEST(PiecesReconnect, AGapClosedInVThatNoPeriodBridgesEndsThePass) {
  Pieces s;
  s.cu = 0;
  s.cv = 1;
  s.Add({0.1f, 0.1f, 0.2f, 0.2f});
  s.Add({0.5f, 0.5f, 0.6f, 0.6f});
  const std::vector<float> before = s.segs;
  s.Run();
  EXPECT_EQ(s.box[0], 100.0f);
  EXPECT_EQ(s.box[1], -100.0f);
  EXPECT_EQ(s.segs, before);
}

} // namespace

namespace {

// Radius 1 about z, u the angle over [0, 2 pi], v = z / 2.
std::vector<int32_t> Cylinder() {
  GeometryBlob s = GeometryBlob::Surface(1014, {1.0f}).Range(0, 0, 6.2831855f).Range(1, 0, 2);
  s.words[22] = 1;
  return s.words;
}

// The sphere of radius 2: u the longitude, v the latitude from pole to pole.
std::vector<int32_t> Sphere() {
  GeometryBlob s = GeometryBlob::Surface(1032, {2.0f}).Range(0, 0, 6.2831855f).Range(1, -1.5707964f, 1.5707964f);
  s.words[22] = 1;
  return s.words;
}

// A cubic close to the arc of the circle of radius r about z from angle a0
// to a1 at height z.
GeometryBlob Arc(float r, float a0, float a1, float z) {
  const float k = 4 * std::tan((a1 - a0) / 4) * r;
  const float p0[3] = {r * std::cos(a0), r * std::sin(a0), z}, p1[3] = {r * std::cos(a1), r * std::sin(a1), z};
  const float t0[3] = {-std::sin(a0) * k, std::cos(a0) * k, 0};
  const float t1[3] = {-std::sin(a1) * k, std::cos(a1) * k, 0};
  return f7test::HermiteCubic(p0, p1, t0, t1);
}

TEST(MakeTrimLoops, ALoopAcrossTheCylindersSeamIsShiftedIntoOneRun) {
  // Angles -0.5 to 0.5 and heights 0.5 to 1.5 (v 0.25 to 0.75); the
  // approximation splits the two arcs at the seam.
  const float a = 0.5f, c = std::cos(a), s = std::sin(a);
  std::vector<GeometryBlob> m = {Arc(1, -a, a, 0.5f), f7test::Segment({c, s, 0.5f}, {c, s, 1.5f}),
                                 Arc(1, a, -a, 1.5f), f7test::Segment({c, -s, 1.5f}, {c, -s, 0.5f})};
  Loops l(Cylinder());
  l.cu = 1;
  l.Add(f7test::Composite(m, {0, 0.25f, 0.5f, 0.75f, 1}).words);
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.pieces[0], 6);
  EXPECT_EQ(l.total, 6);
  ExpectClosed(l.Rec(1), l.total);
  const float w = a / 6.2831855f;
  EXPECT_NEAR(l.box[0], 1 - w, 1e-4f);
  EXPECT_NEAR(l.box[1], 1 + w, 1e-4f);
  EXPECT_NEAR(l.box[2], 0.25f, 1e-4f);
  EXPECT_NEAR(l.box[3], 0.75f, 1e-4f);
  // Nothing narrowed: the boundary jumps across the seam.
  EXPECT_EQ(BlobReal(l.surface.data(), 19), 6.2831855f);
}

TEST(MakeTrimLoops, ALatitudeCircleOnTheSphereIsClosedAlongTheSeamAndThePole) {
  const float lat = 1.0f, r = 2 * std::cos(lat), z = 2 * std::sin(lat);
  std::vector<GeometryBlob> m = {Arc(r, 0.3f, 2.3f, z), Arc(r, 2.3f, 4.3f, z), Arc(r, 4.3f, 6.2831855f + 0.3f, z)};
  Loops l(Sphere());
  l.cu = 1;
  l.collapsed = 2;
  l.flags[0] = 1;
  l.flags[1] = 1;
  l.Add(f7test::Composite(m, {0, 1 / 3.0f, 2 / 3.0f, 1}).words);
  l.Run();
  ASSERT_EQ(l.status, 0);
  ExpectClosed(l.Rec(1), l.total);
  const float v = (lat + 1.5707964f) / 3.1415927f;
  EXPECT_EQ(l.box[0], 0.0f);
  EXPECT_EQ(l.box[1], 1.0f);
  EXPECT_NEAR(l.box[2], v, 1e-3f);
  EXPECT_EQ(l.box[3], 1.0f);
  // One closing record runs along the pole, the two beside it along the seam.
  int32_t pole = 0;
  for (int32_t i = 1; i <= l.total; ++i) {
    const float* q = l.Rec(i);
    if (q[4] != 1.0f || q[5] != 1.0f) continue;
    ++pole;
    EXPECT_EQ(std::fabs(q[1] - q[0]), 1.0f);
    EXPECT_EQ(l.Rec(i == 1 ? l.total : i - 1)[0], q[0]);
    EXPECT_EQ(l.Rec(i == l.total ? 1 : i + 1)[1], q[1]);
  }
  EXPECT_EQ(pole, 1);
}

} // namespace

namespace {

// A closed zigzag of 2k legs around the rectangle's middle line: many
// records, one per leg.
std::vector<int32_t> Zigzag(int32_t k) {
  std::vector<float> xy;
  for (int32_t i = 0; i <= k; ++i) xy.insert(xy.end(), {0.1f + 0.8f * i / k, i % 2 == 0 ? 0.3f : 0.35f});
  for (int32_t i = k; i >= 0; --i) xy.insert(xy.end(), {0.1f + 0.8f * i / k, i % 2 == 0 ? 0.7f : 0.65f});
  return Ring(xy);
}

TEST(MakeTrimLoops, ChainingWorkBeyondTheFixedMarginIsCheckedBeforeItIsWritten) {
  Loops probe(UnitPatch());
  probe.Add(Zigzag(100));
  probe.Run();
  ASSERT_EQ(probe.status, 0);
  const int32_t n = probe.total;
  ASSERT_GT(12 * n, 2100); // the chaining work outgrows the 2000-word margin
  // Room for the records and the margins, not for the chaining work.
  const int32_t h = 12 * n + 1 + 4 + 5;
  Loops l(UnitPatch());
  l.Add(Zigzag(100));
  l.rcap = h + 2000;
  l.Run();
  EXPECT_EQ(l.status, 6);
  for (size_t w = size_t(l.rcap); w < l.segs.size(); ++w) ASSERT_EQ(l.segs[w], kSentinel) << w;
  // With room for it the loop is built.
  Loops m(UnitPatch());
  m.Add(Zigzag(100));
  m.rcap = h - 1 + 12 * n + 2;
  m.Run();
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(m.total, n);
}

TEST(BoundaryRegion, ALastPointOnTheCollapsedEdgeTakesItsPredecessorsValue) {
  // A meridian at longitude 2 rad from latitude 0.3 up to the pole, where
  // the projection's longitude means nothing.
  std::vector<int32_t> sphere = Sphere();
  std::vector<float> p;
  for (int i = 0; i <= 10; ++i) {
    const float lat = 0.3f + (1.5707964f - 0.3f) * i / 10;
    p.insert(p.end(), {2 * std::cos(lat) * std::cos(2.0f), 2 * std::cos(lat) * std::sin(2.0f), 2 * std::sin(lat)});
  }
  std::vector<int32_t> curve = f7test::NurbPolyline(p);
  std::vector<float> work(1200, kSentinel);
  float region[4];
  int32_t one = 1, zero = 0, two = 2, flags[2] = {1, 1};
  CRV_UV_REGION(sphere.data(), &one, &zero, &two, flags, curve.data(), work.data(), region);
  const float u = 2.0f / 6.2831855f;
  EXPECT_NEAR(region[0], u, 1e-3f);
  EXPECT_NEAR(region[2], u, 1e-3f);
  EXPECT_EQ(region[3], 1.0f);
}

} // namespace

namespace {

GeometryBlob SquareMembers(float lo, float hi) {
  std::vector<GeometryBlob> m = {f7test::Segment({lo, lo, 0}, {hi, lo, 0}), f7test::Segment({hi, lo, 0}, {hi, hi, 0}),
                                 f7test::Segment({hi, hi, 0}, {lo, hi, 0}), f7test::Segment({lo, hi, 0}, {lo, lo, 0})};
  return f7test::Composite(m, {0, 0.25f, 0.5f, 0.75f, 1});
}

TEST(MakeTrimLoops, ACompositesPlacementIsPutIntoItsMembers) {
  GeometryBlob c = SquareMembers(0.2f, 0.4f);
  c.Placement({1, 0, 0, 0.3f, 0, 1, 0, 0.2f, 0, 0, 1, 0});
  Loops l(UnitPatch());
  l.Add(c.words);
  l.Run();
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.pieces[0], 4);
  EXPECT_NEAR(l.Rec(1)[0], 0.5f, 1e-4f);
  EXPECT_NEAR(l.Rec(1)[4], 0.4f, 1e-4f);
  EXPECT_NEAR(l.box[1], 0.7f, 1e-4f);
  EXPECT_NEAR(l.box[3], 0.6f, 1e-4f);
}

TEST(MakeTrimLoops, AReversedInnerCompositeFlipsEachMemberAndKeepsTheirOrder) {
  Loops f(UnitPatch()), r(UnitPatch());
  for (Loops* l : {&f, &r}) {
    l->Add(Rect(0.1f, 0.1f, 0.9f, 0.9f));
    GeometryBlob hole = SquareMembers(0.3f, 0.6f);
    hole.words[4] = l == &r ? 1 : 0;
    l->Add(hole.words);
    l->Run();
    ASSERT_EQ(l->status, 0);
    ASSERT_EQ(l->pieces[1], 4);
  }
  const int32_t first = f.starts[0] + 1;
  // Member 1 now runs from (0.6, 0.3) to (0.3, 0.3) and comes first still.
  EXPECT_NEAR(f.Rec(first)[0], 0.3f, 1e-4f);
  EXPECT_NEAR(r.Rec(first)[0], 0.6f, 1e-4f);
  EXPECT_NEAR(r.Rec(first)[1], 0.3f, 1e-4f);
  EXPECT_NEAR(r.Rec(first)[4], 0.3f, 1e-4f);
}

} // namespace

namespace {

// The loop on the unit cylinder between angles a0 and a1 and heights z0 and
// z1, as a composite of two arcs and two generators.
std::vector<int32_t> CylinderPatchBoundary(float a0, float a1, float z0, float z1) {
  const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
  std::vector<GeometryBlob> m = {Arc(1, a0, a1, z0), f7test::Segment({c1, s1, z0}, {c1, s1, z1}), Arc(1, a1, a0, z1),
                                 f7test::Segment({c0, s0, z1}, {c0, s0, z0})};
  return f7test::Composite(m, {0, 0.25f, 0.5f, 0.75f, 1}).words;
}

TEST(MakeTrimLoops, HolesOnTheCylinderAwayFromAndBesideTheSeam) {
  Loops l(Cylinder());
  l.cu = 1;
  l.Add(CylinderPatchBoundary(0.5f, 2.5f, 0.4f, 1.6f));
  l.Add(CylinderPatchBoundary(1.0f, 1.5f, 0.8f, 1.2f));
  l.Run();
  ASSERT_EQ(l.status, 0);
  ASSERT_EQ(l.loops, 2);
  EXPECT_EQ(l.total, l.starts[0] + l.starts[1]);
  EXPECT_EQ(l.Cell(2, 1) + l.Cell(2, 2) + l.Cell(2, 3) + l.Cell(2, 4), l.starts[1]);
  ExpectClosed(l.Rec(1), l.starts[0]);
  ExpectClosed(l.Rec(l.starts[0] + 1), l.starts[1]);
  const float k = 1 / 6.2831855f;
  const auto [lo, hi] = EndRange(l.Rec(l.starts[0] + 1), l.starts[1], 0);
  EXPECT_NEAR(lo, 1.0f * k, 1e-4f);
  EXPECT_NEAR(hi, 1.5f * k, 1e-4f);
  EXPECT_NEAR(l.box[0], 0.5f * k, 1e-4f);
  EXPECT_NEAR(l.box[1], 2.5f * k, 1e-4f);
  // Beside the seam of an outer loop that crosses it: the hole follows the
  // outer loop up a period.
  Loops b(Cylinder());
  b.cu = 1;
  b.Add(CylinderPatchBoundary(-1.0f, 1.0f, 0.4f, 1.6f));
  b.Add(CylinderPatchBoundary(0.2f, 0.5f, 0.8f, 1.2f));
  b.Run();
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(b.loops, 2);
  EXPECT_NEAR(b.box[0], 1 - k, 1e-4f);
  const auto [blo, bhi] = EndRange(b.Rec(b.starts[0] + 1), b.starts[1], 0);
  EXPECT_NEAR(blo, 1 + 0.2f * k, 1e-4f);
  EXPECT_NEAR(bhi, 1 + 0.5f * k, 1e-4f);
  ExpectClosed(b.Rec(b.starts[0] + 1), b.starts[1]);
  // A hole beyond the outer loop is refused on the closed surface too.
  Loops m(Cylinder());
  m.cu = 1;
  m.Add(CylinderPatchBoundary(0.5f, 2.5f, 0.4f, 1.6f));
  m.Add(CylinderPatchBoundary(3.0f, 3.5f, 0.8f, 1.2f));
  m.Run();
  EXPECT_EQ(m.status, 5);
}

TEST(MakeTrimLoops, AHoleAcrossTheSeamInsideAnOuterLoopAcrossItStaysAHole) {
  // The outer loop crosses the seam at angle 0 and is moved up a period
  // whole (u 0.84 to 1.16); the hole crosses the seam too and comes split
  // there. It is put together again in the outer loop's period, not merged
  // into the outer loop.
  const float k = 1 / 6.2831855f;
  Loops alone(Cylinder());
  alone.cu = 1;
  alone.Add(CylinderPatchBoundary(-1.0f, 1.0f, 0.4f, 1.6f));
  alone.Run();
  ASSERT_EQ(alone.status, 0);
  // Across the seam, and from a side on the seam.
  for (const auto& [a0, a1] : {std::pair{-0.3f, 0.3f}, std::pair{0.0f, 0.3f}}) {
    SCOPED_TRACE(a0);
    Loops l(Cylinder());
    l.cu = 1;
    l.Add(CylinderPatchBoundary(-1.0f, 1.0f, 0.4f, 1.6f));
    l.Add(CylinderPatchBoundary(a0, a1, 0.8f, 1.2f));
    l.Run();
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(l.loops, 2);
    // The outer loop is what it is without the hole.
    ASSERT_EQ(l.starts[0], alone.total);
    for (int32_t i = 0; i < 12 * alone.total; ++i) ASSERT_EQ(l.segs[size_t(i)], alone.segs[size_t(i)]) << i;
    EXPECT_NEAR(l.box[0], 1 - k, 1e-4f);
    EXPECT_NEAR(l.box[1], 1 + k, 1e-4f);
    EXPECT_EQ(l.total, l.starts[0] + l.starts[1]);
    const float* hole = l.Rec(l.starts[0] + 1);
    ExpectClosed(hole, l.starts[1]);
    const auto [lo, hi] = EndRange(hole, l.starts[1], 0);
    EXPECT_NEAR(lo, 1 + a0 * k, 1e-4f);
    EXPECT_NEAR(hi, 1 + a1 * k, 1e-4f);
    const auto [vlo, vhi] = EndRange(hole, l.starts[1], 1);
    EXPECT_NEAR(vlo, 0.4f, 1e-4f);
    EXPECT_NEAR(vhi, 0.6f, 1e-4f);
  }
}

} // namespace

namespace {

TEST(MakeTrimLoops, NoPoolMemory) {
  Loops l(UnitPatch());
  l.Add(Rect(0.2f, 0.3f, 0.8f, 0.7f));
  const std::vector<int32_t> curves = l.curves;
  MemWordPoolRefuseNext(1);
  l.Run();
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.total, 0);
  EXPECT_EQ(l.box[0], 10000.0f);
  EXPECT_EQ(l.box[1], -10000.0f);
  EXPECT_EQ(l.segs[0], kSentinel);
  for (size_t w = 0; w < curves.size(); ++w) ASSERT_EQ(l.curves[w], curves[w]) << w;
}

} // namespace
