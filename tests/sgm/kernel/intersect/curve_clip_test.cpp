// Traced curves cut to the inside of trimmed surfaces, the chord crossings
// with trimming loops, record reversal and the nearest-sample searches.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/tracing_words.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/support/trimmed_faces.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::GeometryBlob;

// The unit square z = 0 (x = u, y = v).
GeometryBlob UnitPlane() { return GeometryBlob::Surface(1013, {}); }
// The plane trimmed by the unit square with the square hole [0.4, 0.6]^2.
GeometryBlob HoledPlate() { return f7test::TrimmedFace(UnitPlane(), f7test::SquareAndHole(0.4f, 0.6f, 0.4f, 0.6f), 0); }

// A flat cone: x = u v, y = v, z = 0; the edge v = 0 collapses to the apex.
GeometryBlob Cone() {
  std::vector<float> p(48, 0.0f);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      p[i + 4 * j] = (i / 3.0f) * (j / 3.0f);
      p[16 + i + 4 * j] = j / 3.0f;
    }
  return GeometryBlob::Surface(1009, p);
}
GeometryBlob TrimmedCone() { return f7test::TrimmedFace(Cone(), {f7test::UnitSquare()}, 0); }

// A curve of 3-D points (or (u, v, 0) records) with unit tangents along x,
// room left behind for inserted points.
struct Curve {
  std::vector<float> points, tangents;
  int32_t n = 0;
  int32_t np = -1;
  std::vector<int32_t> pieces = std::vector<int32_t>(40, 0);

  Curve(const std::vector<std::vector<float>>& pts, std::vector<float> tangent = {1, 0, 0}) {
    for (const auto& p : pts) {
      points.insert(points.end(), p.begin(), p.end());
      tangents.insert(tangents.end(), tangent.begin(), tangent.end());
    }
    n = static_cast<int32_t>(pts.size());
    points.resize(points.size() + 60, -99.0f);
    tangents.resize(tangents.size() + 60, -99.0f);
  }
  const float* Point(int32_t i) const { return points.data() + 3 * (i - 1); }
  const float* Tangent(int32_t i) const { return tangents.data() + 3 * (i - 1); }
  std::vector<int32_t> Pieces() const { return {pieces.begin(), pieces.begin() + 2 * std::max(np, 0)}; }

  void Surface(const GeometryBlob& other, const GeometryBlob& face, int32_t mode = 1, int32_t side = 2) {
    const int32_t N = n - 1;
    SSI_CURVE_CLIP(other.data(), face.data(), &n, &N, points.data(), tangents.data(), &mode, &np, pieces.data(),
                   &side);
  }
  void Plane(const std::vector<float>& plane, const GeometryBlob& face) {
    const int32_t N = n - 1, mode = 1;
    SPI_CURVE_CLIP(plane.data(), face.data(), &n, &N, points.data(), tangents.data(), &mode, &np, pieces.data());
  }
  void Cut(const GeometryBlob& face) {
    const int32_t N = n - 1, mode = 0;
    TRIMSRF_CURVE_CLIP(face.data(), &n, &N, points.data(), tangents.data(), &mode, &np, pieces.data());
  }
  void InRoom(const GeometryBlob& other, const GeometryBlob& face, int32_t room) {
    SgmCurveClipInRoom(other.data(), nullptr, face.data(), &n, n - 1, points.data(), tangents.data(), 1, &np,
                       pieces.data(), 2, room);
  }
};

std::vector<std::vector<float>> AlongX(float y, const std::vector<float>& xs) {
  std::vector<std::vector<float>> p;
  for (float x : xs) p.push_back({x, y, 0});
  return p;
}

class CurveClip : public ::testing::Test {
protected:
  void SetUp() override {
    SgmTracingWordsReset();
    TrimNearestBoundaryReset();
  }
  void TearDown() override {
    SgmTracingWordsReset();
    MemWordPoolRefuseNext(0);
  }
};

TEST_F(CurveClip, WhollyInsideOrOutside) {
  const auto face = HoledPlate();
  Curve inside(AlongX(0.2f, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}));
  inside.Surface(UnitPlane(), face);
  EXPECT_EQ(inside.n, 9);
  EXPECT_EQ(inside.Pieces(), (std::vector<int32_t>{1, 9}));

  Curve inHole(AlongX(0.5f, {0.45f, 0.5f, 0.55f}));
  inHole.Surface(UnitPlane(), face);
  EXPECT_EQ(inHole.np, 0);
  EXPECT_EQ(inHole.n, 3);
}

TEST_F(CurveClip, ChordThroughTheHoleSplitsThePiece) {
  const auto face = HoledPlate();
  auto check = [](const Curve& c, const char* member) {
    ASSERT_EQ(c.n, 6) << member;
    EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 3, 4, 6})) << member;
    EXPECT_NEAR(c.Point(3)[0], 0.4f, 1e-5f) << member;
    EXPECT_NEAR(c.Point(4)[0], 0.6f, 1e-5f) << member;
    EXPECT_NEAR(c.Point(4)[1], 0.5f, 1e-5f) << member;
    EXPECT_FLOAT_EQ(c.Point(6)[0], 0.9f) << member; // later records moved up
    EXPECT_FLOAT_EQ(c.Tangent(3)[0], 1.0f) << member;
  };
  Curve ssi(AlongX(0.5f, {0.1f, 0.3f, 0.7f, 0.9f}));
  ssi.Surface(UnitPlane(), face);
  check(ssi, "surface");
  Curve spi(AlongX(0.5f, {0.1f, 0.3f, 0.7f, 0.9f}));
  spi.Plane({0, 1, 0, 0.5f}, face);
  check(spi, "plane");
  // Parameter records with a tangent that turns: the inserted tangents blend.
  Curve cut({{0.1f, 0.5f, 0}, {0.3f, 0.5f, 0}, {0.7f, 0.5f, 0}, {0.9f, 0.5f, 0}});
  cut.tangents[6] = 0;
  cut.tangents[7] = 1;
  cut.Cut(face);
  ASSERT_EQ(cut.n, 6);
  EXPECT_EQ(cut.Pieces(), (std::vector<int32_t>{1, 3, 4, 6}));
  EXPECT_NEAR(cut.Point(3)[0], 0.4f, 1e-5f);
  EXPECT_EQ(cut.Point(3)[2], 0.0f);
  EXPECT_NEAR(cut.Tangent(3)[0], 0.75f, 1e-5f);
  EXPECT_NEAR(cut.Tangent(3)[1], 0.25f, 1e-5f);
  EXPECT_NEAR(cut.Tangent(4)[0], 0.25f, 1e-5f);
}

TEST_F(CurveClip, FirstPointInsideOpensThePiece) {
  // From inside into the hole: the piece runs from point 1 to the crossing.
  Curve c(AlongX(0.5f, {0.3f, 0.5f, 0.55f}));
  c.Surface(UnitPlane(), HoledPlate());
  ASSERT_EQ(c.n, 4);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 2}));
  EXPECT_NEAR(c.Point(2)[0], 0.4f, 1e-5f);
}

TEST_F(CurveClip, LastChordThroughTheHoleKeepsBothPieces) {
  Curve c(AlongX(0.5f, {0.1f, 0.3f, 0.7f}));
  c.Surface(UnitPlane(), HoledPlate());
  ASSERT_EQ(c.n, 5);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 3, 4, 5}));
}

TEST_F(CurveClip, FaceWithExchangedParameters) {
  // The hole [0.1, 0.4] x [0.5, 0.9] of the parent is [0.5, 0.9] x [0.1, 0.4]
  // in the face's own parameters under code 1.
  const auto face = f7test::TrimmedFace(UnitPlane(), f7test::SquareAndHole(0.1f, 0.4f, 0.5f, 0.9f), 1);
  Curve c({{0.2f, 0.25f, 0}, {0.45f, 0.25f, 0}, {0.95f, 0.25f, 0}});
  c.Cut(face);
  ASSERT_EQ(c.n, 5);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_NEAR(c.Point(3)[0], 0.5f, 1e-5f);
  EXPECT_NEAR(c.Point(4)[0], 0.9f, 1e-5f);
}

TEST_F(CurveClip, CrossingAtAChordEndInsertsNoPoint) {
  // Point 2 lies 4e-6 beyond the hole's side u = 0.4: the crossing is at it.
  Curve c(AlongX(0.45f, {0.25f, 0.400004f, 0.5f}));
  c.Surface(UnitPlane(), HoledPlate());
  EXPECT_EQ(c.n, 3);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 2}));
}

TEST_F(CurveClip, TwoPointCurveWithItsMiddleOutside) {
  // Both ends on the hole's sides; the chord runs through the hole.
  Curve c(AlongX(0.45f, {0.4f, 0.6f}));
  c.Surface(UnitPlane(), HoledPlate());
  EXPECT_EQ(c.n, 2);
  EXPECT_EQ(c.np, 0);
}

TEST_F(CurveClip, CurveFromACollapsedEdgeIsReversed) {
  SgmTracingWords& w = SgmTracingWordsGet();
  w.SSI_COLLAPSED_DIR_2 = 2;
  w.SSI_COLLAPSED_AT0_2 = 1;
  // From the apex up the line u = 0.5 of the cone.
  Curve c({{0, 0, 0}, {0.125f, 0.25f, 0}, {0.25f, 0.5f, 0}, {0.375f, 0.75f, 0}}, {0.5f, 1, 0});
  c.Surface(Cone(), TrimmedCone());
  ASSERT_EQ(c.n, 4);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 4}));
  EXPECT_FLOAT_EQ(c.Point(1)[1], 0.75f);
  EXPECT_NEAR(c.Point(4)[1], 0.0f, 1e-6f);
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(c.Tangent(i)[0], -0.5f);
    EXPECT_FLOAT_EQ(c.Tangent(i)[1], -1.0f);
  }
  // Parameter records: only the (u, v) tangent words turn.
  w.SPI_COLLAPSED_DIR = 2;
  w.SPI_COLLAPSED_AT0 = 1;
  Curve p({{0.5f, 0.0f, 0}, {0.5f, 0.3f, 0}, {0.5f, 0.6f, 0}}, {0, 1, 7});
  p.Cut(TrimmedCone());
  EXPECT_EQ(p.Pieces(), (std::vector<int32_t>{1, 3}));
  EXPECT_FLOAT_EQ(p.Point(1)[1], 0.6f);
  EXPECT_FLOAT_EQ(p.Tangent(1)[1], -1.0f);
  EXPECT_FLOAT_EQ(p.Tangent(1)[2], 7.0f);
}

TEST_F(CurveClip, ExitMovesOntoANearEdgeSample) {
  // The hole's loop starts at its corner (0.4, 0.4): the exit point 0.007
  // from it becomes the corner, and no crossing is inserted.
  const auto face = HoledPlate();
  Curve cut({{0.3f, 0.3f, 0}, {0.405f, 0.405f, 0}, {0.45f, 0.45f, 0}});
  cut.Cut(face);
  EXPECT_EQ(cut.n, 3);
  EXPECT_EQ(cut.Pieces(), (std::vector<int32_t>{1, 2}));
  EXPECT_NEAR(cut.Point(2)[0], 0.4f, 1e-6f);
  EXPECT_NEAR(cut.Point(2)[1], 0.4f, 1e-6f);
  Curve ssi({{0.3f, 0.3f, 0}, {0.405f, 0.405f, 0}, {0.45f, 0.45f, 0}});
  ssi.Surface(UnitPlane(), face);
  EXPECT_EQ(ssi.Pieces(), (std::vector<int32_t>{1, 2}));
  EXPECT_NEAR(ssi.Point(2)[0], 0.4f, 1e-6f);
  // A sample off the other surface stays where it is: the crossing goes in.
  const auto lifted = GeometryBlob::Surface(1013, {}).Placement({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f});
  Curve off({{0.3f, 0.3f, 0}, {0.405f, 0.405f, 0}, {0.45f, 0.45f, 0}});
  off.Surface(lifted, face);
  EXPECT_EQ(off.n, 4);
  EXPECT_EQ(off.Pieces(), (std::vector<int32_t>{1, 2}));
}

TEST_F(CurveClip, PlaneClipEndsAtAPole) {
  SgmTracingWords& w = SgmTracingWordsGet();
  w.SPI_COLLAPSED_DIR = 2;
  w.SPI_COLLAPSED_AT0 = 1;
  // Down the line u = 0.5 of the cone to 0.0005 from its apex, then on.
  Curve c({{0.375f, 0.75f, 0}, {0.25f, 0.5f, 0}, {0.125f, 0.25f, 0}, {0.00025f, 0.0005f, 0}, {0.1f, 0.2f, 0}},
          {-0.5f, -1, 0});
  c.Plane({1, -0.5f, 0, 0}, TrimmedCone());
  EXPECT_EQ(c.n, 5);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 4}));
  EXPECT_NEAR(c.Point(4)[0], 0.0f, 1e-6f);
  EXPECT_NEAR(c.Point(4)[1], 0.0f, 1e-6f);
}

TEST_F(CurveClip, InsertionsStopAtTheCallersRoom) {
  const auto face = HoledPlate();
  Curve one(AlongX(0.5f, {0.1f, 0.3f, 0.7f, 0.9f}));
  one.InRoom(UnitPlane(), face, 1);
  EXPECT_EQ(one.n, 5);
  EXPECT_EQ(one.Pieces(), (std::vector<int32_t>{1, 3, 4, 5}));
  Curve none(AlongX(0.5f, {0.1f, 0.3f, 0.7f, 0.9f}));
  none.InRoom(UnitPlane(), face, 0);
  EXPECT_EQ(none.n, 4);
  EXPECT_EQ(none.Pieces(), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(CurveClip, PlaneClipWithoutItsSampleTableKeepsTheWholeCurve) {
  MemWordPoolRefuseNext(100);
  Curve c(AlongX(0.5f, {0.1f, 0.3f, 0.7f, 0.9f}));
  c.Plane({0, 1, 0, 0.5f}, HoledPlate());
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(c.n, 4);
  EXPECT_EQ(c.Pieces(), (std::vector<int32_t>{1, 4}));
}

// ---- Chords ----

struct Hit {
  int32_t flag = -1;
  float u = -9, v = -9;
};
Hit LineHit(const std::vector<float>& seg, float x1, float y1, float x2, float y2) {
  Hit h;
  TRIM_SEGMENT_LINE_HIT(seg.data(), &x1, &y1, &x2, &y2, &h.u, &h.v, &h.flag);
  return h;
}

TEST(ChordCrossings, OneSegment) {
  const auto vertical = f7test::Polyline({0.5f, 0, 0.5f, 1});
  const auto horizontal = f7test::Polyline({0.2f, 0.2f, 0.8f, 0.2f});
  // u = t, v = t (2t - 1)(t - 1): zero at t = 0.5.
  const std::vector<float> wave = {0, 1, 1, 1, 0, 0, 1, 1, 0, 1, -0.2f, 0.2f};
  struct Case {
    const std::vector<float>* seg;
    float x1, y1, x2, y2;
    int32_t flag;
    float u, v;
  };
  for (const Case& c : {Case{&vertical, 0.3f, 0.3f, 0.3f, 0.3f, 1, 0, 0}, // no extent
                        Case{&vertical, 0.2f, 0.1f, 0.8f, 0.7f, 0, 0.5f, 0.4f},
                        Case{&horizontal, 0.2f, 0.2f, 0.5f, 0.9f, 0, 0.2f, 0.2f}, // from the segment's start
                        Case{&vertical, 0.1f, 0.3f, 0.9f, 0.3f, 0, 0.5f, 0.3f},   // along u
                        Case{&vertical, 0.1f, 0.3f, 0.4f, 0.3f, 1, 0, 0},         // short of it
                        Case{&horizontal, 0.3f, 0.1f, 0.3f, 0.9f, 0, 0.3f, 0.2f}, // along v
                        Case{&horizontal, 0.3f, 0.3f, 0.3f, 0.9f, 1, 0, 0},
                        Case{&wave, 0.1f, -0.5f, 0.9f, 0.5f, 0, 0.5f, 0.0f}}) {
    const Hit h = LineHit(*c.seg, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(h.flag, c.flag) << c.x1 << " " << c.y1 << " " << c.x2 << " " << c.y2;
    if (c.flag != 0 || h.flag != 0) continue;
    EXPECT_NEAR(h.u, c.u, 1e-5f);
    EXPECT_NEAR(h.v, c.v, 1e-5f);
  }
}

std::vector<float> Crossings(const GeometryBlob& face, float u0, float v0, float u1, float v1) {
  const float a[2] = {u0, v0}, b[2] = {u1, v1};
  std::vector<float> s(20, -7);
  int32_t count = -1;
  TRIM_LINE_CROSSINGS(a, b, face.data(), &count, s.data());
  s.resize(count);
  return s;
}

TEST(ChordCrossings, AllLoopsOfAFace) {
  const auto face = HoledPlate();
  const auto through = Crossings(face, 0.3f, 0.5f, 0.7f, 0.5f);
  ASSERT_EQ(through.size(), 2u);
  EXPECT_NEAR(through[0], 0.25f, 1e-5f);
  EXPECT_NEAR(through[1], 0.75f, 1e-5f);
  EXPECT_TRUE(Crossings(face, 0.1f, 0.1f, 0.2f, 0.2f).empty());
  const auto out = Crossings(face, 0.5f, 0.5f, 0.5f, 0.7f);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0], 0.5f, 1e-5f);
  // Just before the chord's start is kept, past 1.0001 is not.
  const auto early = Crossings(face, 0.400002f, 0.5f, 0.8f, 0.5f);
  ASSERT_EQ(early.size(), 2u);
  EXPECT_LT(early[0], 0.0f);
  EXPECT_TRUE(Crossings(face, 0.3f, 0.5f, 0.39995f, 0.5f).empty());
}

TEST(RecordTables, ReversalNegatesTangentWords) {
  std::vector<float> r = {1, 1, 1, 1, 2, 3, 2, 2, 2, 4, 5, 6, 3, 3, 3, 7, 8, 9};
  const int32_t n = 3, width = 6;
  PTS_REVERSE_RECORDS(&n, &width, r.data());
  EXPECT_EQ(r, (std::vector<float>{3, 3, 3, -7, -8, -9, 2, 2, 2, -4, -5, -6, 1, 1, 1, -1, -2, -3}));
  std::vector<float> q = {1, 2, 3, 4, 5, 6, 7, 8};
  const int32_t two = 2, four = 4;
  PTS_REVERSE_RECORDS(&two, &four, q.data());
  EXPECT_EQ(q, (std::vector<float>{5, 6, 7, 8, 1, 2, 3, 4}));
  std::vector<float> p = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const int32_t three = 3;
  PTS_REVERSE_RECORDS(&three, &three, p.data());
  EXPECT_EQ(p, (std::vector<float>{7, 8, 9, 4, 5, 6, 1, 2, 3, 10}));
}

TEST(RecordTables, NearestSampleOnAChord) {
  // Rows (x, y, z, u, v): on the chord's middle, near its end, off it.
  const std::vector<float> rows = {5, 5, 5, 0.5f, 0.3f, 6, 6, 6, 0.99997f, 0.30005f, 7, 7, 7, 0.5f, 0.4f};
  const int32_t count = 3, order = 0;
  const float tol = 1e-4f;
  auto search = [&](std::vector<float> a, std::vector<float> b, std::vector<int32_t>& used, int32_t ord = 0) {
    float first = -1, second = -1, t = -1;
    int32_t status = -1;
    SPI_NEAREST_POINT_ON_CHORD(a.data(), b.data(), &count, rows.data(), used.data(), &tol, &ord, &first, &second,
                               &t, &status);
    return std::vector<float>{float(status), first, second, t};
  };
  std::vector<int32_t> used(3, 0);
  const auto hit = search({0, 0.3f}, {1, 0.3f}, used);
  EXPECT_EQ(hit[0], 0);
  EXPECT_NEAR(hit[1], 0.5f, 1e-6f);
  EXPECT_NEAR(hit[3], 0.5f, 1e-6f);
  EXPECT_EQ(used, (std::vector<int32_t>{1, 0, 0}));
  // The remaining best row lies at the chord's end: no hit, nothing used.
  EXPECT_EQ(search({0, 0.3f}, {1, 0.3f}, used)[0], 1);
  EXPECT_EQ(used, (std::vector<int32_t>{1, 0, 0}));
  EXPECT_EQ(search({0.5f, 0.3f}, {0.5f + 5e-7f, 0.3f}, used)[0], 1); // shorter than 1e-6
  // Pairs read as (v, u).
  std::vector<int32_t> fresh(3, 0);
  const auto swapped = search({0.4f, 0}, {0.4f, 1}, fresh, 1);
  EXPECT_EQ(swapped[0], 0);
  EXPECT_NEAR(swapped[1], 0.4f, 1e-6f);
  EXPECT_NEAR(swapped[2], 0.5f, 1e-6f);
  EXPECT_EQ(fresh, (std::vector<int32_t>{0, 0, 1}));
  (void)order;
}

TEST(RecordTables, NearestUnusedSample) {
  const std::vector<float> rows = {0, 0, 0, 0.1f, 0.2f, 1, 0, 0, 0.3f, 0.4f};
  std::vector<int32_t> used = {0, 0};
  const int32_t count = 2;
  const float tol = 0.01f;
  auto nearest = [&](std::vector<float> p) {
    float u = -1, v = -1, d = -1;
    int32_t status = -1;
    SPI_NEAREST_UNUSED_POINT(p.data(), &tol, &count, rows.data(), used.data(), &u, &v, &d, &status);
    return std::vector<float>{float(status), u, v, d};
  };
  EXPECT_EQ(nearest({0.005f, 0, 0}), (std::vector<float>{0, 0.1f, 0.2f, 0.005f}));
  const auto next = nearest({0.005f, 0, 0}); // the first row is used now
  EXPECT_EQ(next[0], 1);
  EXPECT_FLOAT_EQ(next[1], 0.3f);
  EXPECT_FLOAT_EQ(next[3], 0.995f);
  EXPECT_EQ(used, (std::vector<int32_t>{1, 0}));
  used = {1, 1};
  EXPECT_EQ(nearest({0, 0, 0})[0], 1);
}

} // namespace
