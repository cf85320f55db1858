/*
 * Builds bicubic surfaces through grids of points and checks them in two ways. The BicubicGrid
 * fixture fills points, records and flags, points the shared grid state at them, runs the whole
 * build, then reads derivatives and twists back out of the blob, both directly and by evaluating
 * single patches cut from it. GridSteps runs the inner steps alone, so it supplies the scratch and
 * blob layout that the driver would otherwise set up. The order matters: Sample sizes the arrays,
 * Give marks points in them, Build passes their addresses on, and the word lookups then use the
 * offsets left in the state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Len(const Vec& a) { return std::sqrt(Dot(a, a)); }
// The vector must not be zero: the division would give NaN, and any EXPECT_NEAR against NaN fails.
Vec Unit(const Vec& a) { return {a[0] / Len(a), a[1] / Len(a), a[2] / Len(a)}; }

void ExpectVec(const Vec& got, const Vec& want, double tol, const char* what = "") {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " coordinate " << k;
}

// Fills the blob before a build. It is not zero, so a word the build cleared can be told from a
// word it did not write.
constexpr int32_t kSentinel = 0x5a5a5a5a;

// Plays the grid front end: per-point records and flags, the given vectors,
// the blob, then the build. A normal given in one direction holds in both.
class BicubicGrid : public ::testing::Test {
 protected:
  // The grid state is shared between tests, so it is cleared before each one along with the
  // evaluator tables.
  void SetUp() override {
    BiCubicGridStateReset();
    PatchEvalTablesReset();
    BicubicNetEvalReset();
  }
  // The state still holds raw pointers into this fixture's vectors, which are about to be
  // destroyed.
  void TearDown() override { BiCubicGridStateReset(); }

  using Surface = std::function<Vec(double, double)>;
  // Calls f with zero-based column and row, while the lookups below count both from 1: f(0, 0) is
  // point (1, 1). Refilling records and flags also drops whatever Give set earlier, so Give has to
  // come after Sample.
  void Sample(int32_t w, int32_t h, const Surface& f) {
    w_ = w;
    h_ = h;
    points_.clear();
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c)
        for (double x : f(c, r)) points_.push_back(x);
    records_.assign(2 * w * h, GridDirectionRecord{});
    flags_.assign(2 * w * h, 0);
  }
  // A point owns two neighbouring slots, direction 1 (u) and then direction 2 (v). With w = 3,
  // point (2, 2) has slots 8 and 9. A direction goes into the slot asked for, a normal into both
  // whatever direction is passed. The vector is narrowed to float here, which is one reason later
  // comparisons allow about 1e-6.
  void Give(int32_t r, int32_t c, int32_t direction, int16_t flag, const Vec& v) {
    for (int32_t d = 1; d <= 2; ++d) {
      if (d != direction && flag != kGridNormalGiven) continue;
      const int64_t at = 2 * ((r - 1) * w_ + c - 1) + d - 1;
      flags_[at] = flag;
      for (int k = 0; k < 3; ++k) records_[at].vector[k] = static_cast<float>(v[k]);
    }
  }
  // Computes the blob size independently of the build. 2 * D is w + h + 130 rounded up to an even
  // word, where the points start as doubles of two words each; A1 follows them. S counts the
  // derivative and twist words of one coordinate. For 4 x 3: D = 69, A1 = 138 + 72 = 210, S = 18 +
  // 16 + 24 = 58, total 210 + 174 = 384.
  int32_t Total() const {
    const int32_t D = (w_ + h_ + 131) / 2, A1 = 2 * D + 6 * w_ * h_;
    const int32_t S = 2 * h_ * (w_ - 1) + 2 * w_ * (h_ - 1) + 4 * (h_ - 1) * (w_ - 1);
    return A1 + 3 * S;
  }
  // The eight extra words keep the sentinel, so a test can see a write past the end. The pointers
  // are set again on every call because Sample and assign may have moved the vectors. The result
  // is the build's status, 0 on success.
  int32_t Build() {
    blob_.assign(Total() + 8, kSentinel);
    BiCubicGridState& g = BiCubicGridStateRef();
    g.points = points_.data();
    g.blob = blob_.data();
    g.records = records_.data();
    g.flags = flags_.data();
    g.w = w_;
    g.h = h_;
    g.company = 52054;
    return BiCubicSfMn();
  }

  const BiCubicGridState& G() const { return BiCubicGridStateRef(); }
  Vec Point(int32_t r, int32_t c) const {
    const int64_t at = 3 * ((r - 1) * w_ + c - 1);
    return {points_[at], points_[at + 1], points_[at + 2]};
  }
  // The derivative areas are stored one coordinate after another, so x, y and z of one vector lie
  // S words apart. S comes from the state, so this needs a finished Build or a Layout first.
  Vec Word(int32_t word) const {
    return {BlobReal(blob_.data(), word), BlobReal(blob_.data(), word + G().S),
            BlobReal(blob_.data(), word + 2 * G().S)};
  }
  // Start and end u derivatives of segment c of row r, v of segment r of
  // column c; twist corners of patch (r, c): 0 LL, 1 LR, 2 UL, 3 UR.
  int32_t USeg(int32_t r, int32_t c) const { return G().A1 + 2 * ((r - 1) * (w_ - 1) + c - 1); }
  // Unlike the u segments, which run along rows, these run down one column before the next starts.
  // With h = 3, segment 2 of column 3 starts at A2 + 2 * (2 * 2 + 1) = A2 + 10.
  int32_t VSeg(int32_t r, int32_t c) const { return G().A2 + 2 * ((c - 1) * (h_ - 1) + r - 1); }
  // A row of patches takes two lines of 2 * (w - 1) words, first the lower corners of all its
  // patches, then the upper ones. With w = 4, the UR corner of patch (2, 3) is 12 + 4 + 1 + 6 = 23
  // words after A3, the last of the 24 in a 4 x 3 grid.
  int32_t Twist(int32_t r, int32_t c, int corner) const {
    return G().A3 + 4 * (r - 1) * (w_ - 1) + 2 * (c - 1) + (corner & 1) + (corner >= 2 ? 2 * (w_ - 1) : 0);
  }
  // The w values for u come first and the h values for v follow directly, so v number i is Param(w
  // + i).
  float Param(int32_t i) const { return BlobReal(blob_.data(), 30 + i); }

  // Patch (r, c) as a one-patch form-2 network over [0, 1] x [0, 1].
  std::vector<int32_t> Patch(int32_t r, int32_t c) const {
    // Two breakpoints in each direction, then the breakpoints 0, 1 and 0, 1 themselves, as floats
    // stored bit for bit in integer words.
    std::vector<int32_t> net = {2, 2};
    auto put = [&](float f) {
      int32_t x;
      std::memcpy(&x, &f, 4);
      net.push_back(x);
    };
    for (float f : {0.f, 1.f, 0.f, 1.f}) put(f);
    // The 4 x 4 arrangement of one coordinate: positions top left, u derivatives top right, v
    // derivatives bottom left, twists bottom right. Negative entries stand for corner points, -1
    // for corners[0] up to -4 for corners[3], because points are not in the float area that the
    // other entries index.
    const int32_t rows[4][4] = {
        {-1, -2, USeg(r, c), USeg(r, c) + 1},
        {-3, -4, USeg(r + 1, c), USeg(r + 1, c) + 1},
        {VSeg(r, c), VSeg(r, c + 1), Twist(r, c, 0), Twist(r, c, 1)},
        {VSeg(r, c) + 1, VSeg(r, c + 1) + 1, Twist(r, c, 2), Twist(r, c, 3)}};
    const Vec corners[4] = {Point(r, c), Point(r, c + 1), Point(r + 1, c), Point(r + 1, c + 1)};
    for (int k = 0; k < 3; ++k)
      for (const auto& row : rows)
        for (int32_t word : row)
          put(word < 0 ? static_cast<float>(corners[-word - 1][k]) : BlobReal(blob_.data(), word + k * G().S));
    return net;
  }
  // Holds seven vectors of three. The tests read number 0 as the point, 2 as the u derivative, 3
  // as the v derivative and 6 as the twist.
  struct Eval {
    std::array<double, 21> r{};
    int32_t status = -1;
    Vec at(int i) const { return {r[3 * i], r[3 * i + 1], r[3 * i + 2]}; }
  };
  static Eval Evaluate(const std::vector<int32_t>& net, double s, double t) {
    Eval e;
    const int32_t level = 3;
    const float tol = 1e-10f;
    BICUBIC_NET_FORM_2(net.data(), &s, &t, &level, &tol, e.r.data(), &e.status);
    return e;
  }

  // Every patch meets its four grid points with the stored derivatives.
  void ExpectPatchesInterpolate() {
    for (int32_t r = 1; r < h_; ++r)
      for (int32_t c = 1; c < w_; ++c) {
        // The patch runs over [0, 1] in both directions, the same parameter the stored derivatives
        // refer to, so they can be compared unscaled. Corner 3 gives dr = dc = 1 and is evaluated
        // at (1, 1), where the end words of its segments apply.
        const auto net = Patch(r, c);
        for (int corner = 0; corner < 4; ++corner) {
          const int32_t dr = corner / 2, dc = corner % 2;
          const Eval e = Evaluate(net, dc, dr);
          ASSERT_NE(e.status, 1);
          ExpectVec(e.at(0), Point(r + dr, c + dc), 1e-6, "P");
          ExpectVec(e.at(2), Word(USeg(r + dr, c) + dc), 1e-6, "Pu");
          ExpectVec(e.at(3), Word(VSeg(r, c + dc) + dr), 1e-6, "Pv");
          ExpectVec(e.at(6), Word(Twist(r, c, corner)), 1e-6, "Puv");
        }
      }
  }

  int32_t w_ = 0, h_ = 0;
  std::vector<double> points_;
  std::vector<GridDirectionRecord> records_;
  std::vector<int16_t> flags_;
  std::vector<int32_t> blob_;
};

// ---- Layout and the plane grid ----

TEST_F(BicubicGrid, PlaneGridHasChordTangentsZeroTwistsAndEvenParameters) {
  const Vec a = {2, 0.5, 0.25}, b = {-0.3, 1.5, 0.4}, o = {1, -2, 3};
  Sample(4, 3, [&](double c, double r) {
    return Vec{o[0] + c * a[0] + r * b[0], o[1] + c * a[1] + r * b[1], o[2] + c * a[2] + r * b[2]};
  });
  ASSERT_EQ(Build(), 0);
  const BiCubicGridState& g = G();
  EXPECT_EQ(g.D, 69);
  EXPECT_EQ(blob_[0], 1003);
  EXPECT_EQ(blob_[2], 52054);
  EXPECT_EQ(blob_[5], 28);
  EXPECT_EQ(blob_[27], 5);
  EXPECT_EQ(blob_[28], 4);
  EXPECT_EQ(blob_[29], 3);
  EXPECT_EQ(blob_[1], g.A1 + 3 * g.S);
  EXPECT_EQ(blob_[1], 384);
  EXPECT_EQ(blob_[Total()], kSentinel) << "nothing written past the blob";
  for (int32_t i = 37; i < 137; ++i) EXPECT_EQ(blob_[i], 0) << "word " << i;
  EXPECT_EQ(BlobDouble(blob_.data(), 138), o[0]);
  // Point (3, 4) is the twelfth, so 11 points of six words precede it, and z lies four words into
  // it.
  EXPECT_EQ(BlobDouble(blob_.data(), 138 + 6 * 11 + 4), Point(3, 4)[2]);

  const float u[4] = {0, 1.f / 3, 2.f / 3, 1}, v[3] = {0, 0.5f, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Param(i), u[i]);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Param(4 + i), v[i]);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c < 4; ++c)
      for (int e = 0; e < 2; ++e) ExpectVec(Word(USeg(r, c) + e), a, 1e-6, "u derivative");
  for (int32_t c = 1; c <= 4; ++c)
    for (int32_t r = 1; r < 3; ++r)
      for (int e = 0; e < 2; ++e) ExpectVec(Word(VSeg(r, c) + e), b, 1e-6, "v derivative");
  for (int32_t word = g.A3; word < g.A3 + 4 * 6; ++word) ExpectVec(Word(word), {0, 0, 0}, 1e-6, "twist");
  ExpectPatchesInterpolate();
}

// The chords along u are 1, 2 and 4, together 7, which puts the parameters at 1/7 and 3/7. The
// stored derivatives are not rescaled by these: the second segment has (2, 0, 0) at both ends, its
// own chord, as it would over a unit interval.
TEST_F(BicubicGrid, ParametersFollowTheSegmentLengths) {
  const double x[4] = {0, 1, 3, 7};
  Sample(4, 2, [&](double c, double r) { return Vec{x[int(c)], 2 * r, 0}; });
  ASSERT_EQ(Build(), 0);
  const float want[4] = {0, 1.f / 7, 3.f / 7, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Param(i), want[i]);
  ExpectVec(Word(USeg(1, 2)), {2, 0, 0}, 1e-6);
  ExpectVec(Word(USeg(1, 2) + 1), {2, 0, 0}, 1e-6);
  ExpectPatchesInterpolate();
}

// Bilinear grids, straight rows and columns, whose every twist corner
// (estimated, transferred across lines, or copied along a line whose cross
// derivatives are parallel) is the exact twist.
TEST_F(BicubicGrid, BilinearTwistsAreExactAtEveryCorner) {
  struct Case {
    const char* name;
    Surface f;
    Vec twist;
  } cases[] = {
      {"saddle", [](double c, double r) { return Vec{c, r, c * r}; }, {0, 0, 1}},
      {"fan", [](double c, double r) { return Vec{c, r * (1 + 0.2 * c), 0}; }, {0, 0.2, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Sample(4, 4, k.f);
    ASSERT_EQ(Build(), 0);
    for (int32_t r = 1; r < 4; ++r)
      for (int32_t c = 1; c < 4; ++c)
        for (int corner = 0; corner < 4; ++corner) ExpectVec(Word(Twist(r, c, corner)), k.twist, 1e-5, "twist");
    ExpectPatchesInterpolate();
    // Patch (2, 3) spans columns 2 to 3 and rows 1 to 2 in the zero-based arguments of f, so its
    // middle is f(2.5, 1.5).
    ExpectVec(Evaluate(Patch(2, 3), 0.5, 0.5).at(0), k.f(2.5, 1.5), 1e-5);
  }
}

// A quarter cylinder: arcs around, straight along; the Hermite arcs stay on
// the cylinder and the cross derivatives of each row are parallel.
TEST_F(BicubicGrid, CylinderPatchesStayOnTheSurface) {
  const double R = 2, step = M_PI / 6;
  // Four rows at 30 degree steps cover the quarter turn. The height depends on the column alone
  // and the circle on the row alone, so the mixed derivative is zero, as the final loop expects.
  Sample(3, 4, [&](double c, double r) { return Vec{R * std::cos(r * step), R * std::sin(r * step), 1.5 * c}; });
  ASSERT_EQ(Build(), 0);
  ExpectPatchesInterpolate();
  for (int32_t r = 1; r < 4; ++r)
    for (int32_t c = 1; c < 3; ++c)
      for (double s : {0.25, 0.5, 0.75})
        for (double t : {0.3, 0.5}) {
          const Vec p = Evaluate(Patch(r, c), s, t).at(0);
          EXPECT_NEAR(std::hypot(p[0], p[1]), R, 1e-4 * R);
        }
  for (int32_t word = G().A3; word < G().A3 + 4 * 6; ++word) ExpectVec(Word(word), {0, 0, 0}, 1e-5, "twist");
}

// A curved grid: derivatives meeting at a point share their direction, and
// across an interior line the arriving derivative is one ratio times the
// leaving one.
TEST_F(BicubicGrid, CurvedGridKeepsSharedDerivativesConsistent) {
  auto height = [](double x, double y) { return 0.2 * x * x - 0.1 * y * y + 0.05 * x * y; };
  Sample(5, 4, [&](double c, double r) {
    const double x = c + 0.1 * r * r, y = 1.2 * r + 0.05 * c * c;
    return Vec{x, y, height(x, y)};
  });
  ASSERT_EQ(Build(), 0);
  ExpectPatchesInterpolate();
  for (int32_t r = 1; r <= 4; ++r)
    for (int32_t c = 2; c < 5; ++c)
      ExpectVec(Unit(Word(USeg(r, c - 1) + 1)), Unit(Word(USeg(r, c))), 1e-6, "u direction");
  for (int32_t m = 2; m < 4; ++m) {
    // The ratio is measured at column 1 and then required at all five columns; different ratios
    // would make the cross derivatives of neighbouring patches disagree along the shared line.
    const double ratio = Len(Word(VSeg(m - 1, 1) + 1)) / Len(Word(VSeg(m, 1)));
    for (int32_t c = 1; c <= 5; ++c)
      EXPECT_NEAR(Len(Word(VSeg(m - 1, c) + 1)), ratio * Len(Word(VSeg(m, c))), 1e-5) << "row " << m << " col " << c;
  }
  // Close to the sampled surface between the points (without the twists
  // the patches miss it by up to 0.04).
  for (int32_t r = 1; r < 4; ++r)
    for (int32_t c = 1; c < 5; ++c) {
      const Vec mid = Evaluate(Patch(r, c), 0.5, 0.5).at(0);
      EXPECT_NEAR(mid[2], height(mid[0], mid[1]), 1.5e-2) << "patch " << r << ", " << c;
    }
}

// ---- Two-point lines ----

TEST_F(BicubicGrid, TwoByTwoWithStraightEdgesGetsCrossDerivativeDifferences) {
  Sample(2, 2, [](double c, double r) { return Vec{c, r, c * r}; });
  ASSERT_EQ(Build(), 0);
  // C_q - C_p of the cross (v) derivatives: (0, 1, 1) - (0, 1, 0).
  for (int corner = 0; corner < 4; ++corner) ExpectVec(Word(Twist(1, 1, corner)), {0, 0, 1}, 1e-6);
  ExpectPatchesInterpolate();
  ExpectVec(Evaluate(Patch(1, 1), 0.5, 0.5).at(0), {0.5, 0.5, 0.25}, 1e-6);

  // Curved v edges from given directions, straight u edges: still the
  // difference of the v derivatives along each u edge.
  Sample(2, 2, [](double c, double r) { return Vec{c + 0.2 * c * r, r + 0.1 * c * r, 0.3 * c * r}; });
  Give(1, 1, 2, kGridDirectionGiven, {0.3, 1, 0});
  Give(1, 2, 2, kGridDirectionGiven, {-0.2, 1, 0.4});
  Give(2, 2, 2, kGridDirectionGiven, {0.1, 1, 0.2});
  ASSERT_EQ(Build(), 0);
  const Vec lower = Sub(Word(VSeg(1, 2)), Word(VSeg(1, 1)));
  const Vec upper = Sub(Word(VSeg(1, 2) + 1), Word(VSeg(1, 1) + 1));
  ExpectVec(Word(Twist(1, 1, 0)), lower, 1e-6, "LL");
  ExpectVec(Word(Twist(1, 1, 1)), lower, 1e-6, "LR");
  ExpectVec(Word(Twist(1, 1, 2)), upper, 1e-6, "UL");
  ExpectVec(Word(Twist(1, 1, 3)), upper, 1e-6, "UR");
}

// ---- Polyline tangents ----

struct Polyline {
  std::vector<Vec> p;
  std::vector<int32_t> flags;
  std::vector<Vec> given;
  std::vector<Vec> t;
  // T starts at -7, so an entry SlopeSet leaves unwritten shows up in the comparisons. Missing
  // given vectors become zero, but flags must already hold one entry per point. V is copied back
  // because SlopeSet normalises the given vectors in place.
  void run() {
    const int32_t n = static_cast<int32_t>(p.size());
    given.resize(n);
    std::vector<double> P, V, T(3 * n, -7);
    for (int32_t j = 0; j < n; ++j)
      for (int k = 0; k < 3; ++k) {
        P.push_back(p[j][k]);
        V.push_back(given[j][k]);
      }
    SlopeSet(n, flags.data(), P.data(), V.data(), T.data());
    t.assign(n, {});
    for (int32_t j = 0; j < n; ++j)
      for (int k = 0; k < 3; ++k) {
        t[j][k] = T[3 * j + k];
        given[j][k] = V[3 * j + k];
      }
  }
};

// The step scratch the driver would hand out, for calling the steps alone.
class GridSteps : public BicubicGrid {
 protected:
  // The base SetUp resets the state, so the scratch has to be attached after it. There is room for
  // lines of 64 points.
  void SetUp() override {
    BicubicGrid::SetUp();
    BiCubicGridState& g = BiCubicGridStateRef();
    scratch_.resize(kGridStepScratchPerPoint * 64);
    g.scratch = scratch_.data();
    g.scratchSize = static_cast<int64_t>(scratch_.size());
  }
  // A zeroed blob of a w x h grid with its word areas, for one step alone.
  void Layout(int32_t w, int32_t h) {
    Sample(w, h, [](double c, double r) { return Vec{c, r, 0}; });
    blob_.assign(Total(), 0);
    BiCubicGridState& g = BiCubicGridStateRef();
    g.points = points_.data();
    g.blob = blob_.data();
    g.w = w;
    g.h = h;
    g.wm1 = w - 1;
    g.hm1 = h - 1;
    g.D = (w + h + 131) / 2;
    g.A1 = 2 * g.D + 6 * w * h;
    g.A2 = g.A1 + 2 * h * (w - 1);
    g.A3 = g.A2 + 2 * w * (h - 1);
    g.S = 2 * h * (w - 1) + 2 * w * (h - 1) + 4 * (h - 1) * (w - 1);
  }
  void Set(int32_t word, const Vec& v) {
    for (int k = 0; k < 3; ++k) SetBlobReal(blob_.data(), word + k * G().S, static_cast<float>(v[k]));
  }
  std::vector<double> scratch_;
};

// With one direction given, the other is its mirror image about the chord, as on a circle. The
// chord direction is U = (-1, 1, 0) / sqrt(2) and T1 = (0, 1, 0), so 2 (T1 . U) U - T1 = (-1, 1,
// 0) - (0, 1, 0) = (-1, 0, 0), the tangent of the unit circle at the second point.
TEST_F(GridSteps, TwoPointLineFollowsTheArcThroughBothPoints) {
  struct Case {
    std::vector<int32_t> flags;
    Vec g1, g2, want1, want2;
  } cases[] = {
      {{1, 0}, {0, 3, 0}, {}, {0, 1, 0}, {-1, 0, 0}},   // first given: arc tangent at the second
      {{0, 1}, {}, {-2, 0, 0}, {0, 1, 0}, {-1, 0, 0}},  // second given
      {{1, 1}, {1, 1, 0}, {0, 0, 4}, Unit({1, 1, 0}), {0, 0, 1}}, // both kept
      {{0, 0}, {}, {}, Unit({-1, 1, 0}), Unit({-1, 1, 0})},       // chord
  };
  for (const Case& c : cases) {
    Polyline s{{{1, 0, 0}, {0, 1, 0}}, c.flags, {c.g1, c.g2}, {}};
    s.run();
    ExpectVec(s.t[0], c.want1, 1e-12, "T1");
    ExpectVec(s.t[1], c.want2, 1e-12, "T2");
  }
}

TEST_F(GridSteps, ThreeFreePointsRunOneIteration) {
  const Vec p1 = {0, 0, 0}, p2 = {1, 0.2, 0}, p3 = {3, 1.5, 0.3};
  Polyline s{{p1, p2, p3}, {0, 0, 0}, {}, {}};
  s.run();
  const Vec d1 = Sub(p2, p1), d2 = Sub(p3, p2);
  const double L1 = Len(d1), L2 = Len(d2);
  const Vec U1 = Unit(d1), U2 = Unit(d2);
  // Each chord direction is weighted by the other chord's length, so the shorter chord has more
  // influence on the interior tangent.
  const Vec T2 = Unit({L1 * U2[0] + L2 * U1[0], L1 * U2[1] + L2 * U1[1], L1 * U2[2] + L2 * U1[2]});
  const double c1 = Dot(T2, U1), c2 = Dot(T2, U2);
  Vec x1, x3;
  for (int k = 0; k < 3; ++k) {
    // Goes along the interior tangent to the point whose projection on the chord is the chord's
    // middle. That point is equally far from both chord ends, so the line from it to the outer
    // point gives the end tangent, the interior one mirrored about the chord.
    x1[k] = p2[k] - 0.5 * L1 / c1 * T2[k];
    x3[k] = p2[k] + 0.5 * L2 / c2 * T2[k];
  }
  ExpectVec(s.t[1], T2, 1e-12, "interior");
  ExpectVec(s.t[0], Unit(Sub(x1, p1)), 1e-12, "first end");
  ExpectVec(s.t[2], Unit(Sub(p3, x3)), 1e-12, "last end");
}

TEST_F(GridSteps, CoincidentPointsGiveFiniteTangents) {
  Polyline s{{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 0, 0, 0}, {}, {}};
  s.run();
  for (const Vec& t : s.t)
    for (double x : t) EXPECT_TRUE(std::isfinite(x));
  double m1 = -1, m2 = -1;
  const double p[3] = {1, 2, 3}, t[3] = {1, 0, 0};
  // Start and end coincide, so the chord is zero and both magnitudes must come out as exactly 0,
  // not as a quotient of zeros.
  BiCubicSfVcMag(p, t, p, t, &m1, &m2);
  EXPECT_EQ(m1, 0);
  EXPECT_EQ(m2, 0);
}

TEST_F(GridSteps, GivenDirectionsAreKeptAndAnOpposedOneReversed) {
  std::vector<Vec> p;
  for (int j = 0; j < 5; ++j) p.push_back({double(j), 0.3 * j * j, 0.05 * j * j * j});
  // Not the true tangents, and the third points backwards.
  const std::vector<Vec> given = {{1, 0.2, 0}, {1, 1, 0.1}, {-1, -1, -0.3}, {1, 2, 0.8}, {0.5, 3, 1}};
  Polyline s{p, {1, 1, 1, 1, 1}, given, {}};
  s.run();
  for (int j = 0; j < 5; ++j) {
    const double sign = j == 2 ? -1 : 1;
    const Vec u = Unit(given[j]);
    // Only the resulting tangent of the third point is turned round; the given vector checked next
    // is scaled to unit length but keeps its backward sense.
    ExpectVec(s.t[j], {sign * u[0], sign * u[1], sign * u[2]}, 1e-12);
    ExpectVec(s.given[j], u, 1e-12, "given vector normalised in place");
  }
}

TEST_F(GridSteps, GivenNormalHoldsTheTangentInItsPlane) {
  const Vec N = Unit({0.2, -0.1, 1});
  struct Case {
    std::vector<Vec> p;
    std::vector<int32_t> flags;
  } cases[] = {
      {{{0, 0, 0}, {1, 0.1, 0.2}, {2, 0.5, 0.1}, {3, 0.4, -0.2}}, {0, 2, 0, 0}}, // interior
      {{{0, 0, 0}, {1, 0.1, 0.2}, {2, 0.5, 0.1}}, {2, 0, 2}},                    // both ends
      {{{0, 0, 0}, {1, 0.1, 0.4}}, {2, 0}},                                      // two points
  };
  for (const Case& c : cases) {
    // Flag 2 marks the vector as a normal, so the tangent is free to turn within the plane across
    // N. Vectors at points with flag 0 are filled in as well but carry no constraint.
    Polyline s{c.p, c.flags, std::vector<Vec>(c.p.size(), N), {}};
    s.run();
    for (size_t j = 0; j < c.p.size(); ++j)
      if (c.flags[j] == 2) {
        EXPECT_NEAR(Dot(s.t[j], N), 0, 1e-9) << "point " << j;
        EXPECT_NEAR(Len(s.t[j]), 1, 1e-9);
      }
  }
}

// A row on the grid's edge whose cross derivatives are parallel: its twists
// keep only their part along them and the patch to the left gets a copy
// scaled by the along ratio. Not parallel: nothing is touched.
TEST_F(GridSteps, EdgeRowTwistsAlignWithParallelCrossDerivatives) {
  Layout(3, 3);
  // The cross derivatives (0, 2, 0), (0, 3, 0) and (0, 4, 0) differ in length but not in
  // direction, which is what counts as parallel. At the middle point the arriving u derivative is
  // twice the leaving one, so the along ratio is 2.
  for (int32_t c = 1; c <= 3; ++c) Set(VSeg(1, c), {0, 1.0 + c, 0});
  Set(USeg(1, 1) + 1, {2, 0, 0});
  Set(USeg(1, 2), {1, 0, 0});
  const Vec W = {0.3, 0.5, 0.7};
  for (int32_t word : {Twist(1, 1, 0), Twist(1, 2, 0), Twist(1, 2, 1)}) Set(word, W);

  // Mode 1 asks the question alone: it turns to 0 when the cross derivatives are parallel and
  // stays 1 otherwise. Mode 2 does the aligning and leaves mode as it was.
  int32_t mode = 1;
  BiCubicSfAtw(1, 1, &mode);
  EXPECT_EQ(mode, 0) << "parallel";
  ExpectVec(Word(Twist(1, 1, 0)), W, 1e-7, "mode 1 writes nothing");
  mode = 2;
  BiCubicSfAtw(1, 1, &mode);
  EXPECT_EQ(mode, 2);
  ExpectVec(Word(Twist(1, 1, 0)), {0, 0.5, 0}, 1e-7);
  ExpectVec(Word(Twist(1, 2, 0)), {0, 0.5, 0}, 1e-7);
  ExpectVec(Word(Twist(1, 2, 1)), {0, 0.5, 0}, 1e-7);
  // Layout left this corner at zero, so the value can only be the aligned (0, 0.5, 0) from the
  // right patch times 2.
  ExpectVec(Word(Twist(1, 1, 1)), {0, 1.0, 0}, 1e-7, "left patch, along ratio 2");

  Set(VSeg(1, 3), {0, 1, 1});
  // Puts the unaligned twist back, so that an alignment which should not happen would be seen.
  Set(Twist(1, 1, 0), W);
  mode = 1;
  BiCubicSfAtw(1, 1, &mode);
  EXPECT_EQ(mode, 1) << "not parallel";
  mode = 2;
  BiCubicSfAtw(1, 1, &mode);
  EXPECT_EQ(mode, 2);
  ExpectVec(Word(Twist(1, 1, 0)), W, 1e-7, "not aligned");
}

TEST_F(BicubicGrid, GivenNormalMakesBothGridDerivativesPerpendicular) {
  Sample(3, 3, [](double c, double r) { return Vec{c, r, 0.3 * (c - 1) * (c - 1) + 0.2 * (r - 1) * (r - 1)}; });
  const Vec N = Unit({0.2, -0.1, 1});
  Give(2, 2, 1, kGridNormalGiven, N);
  ASSERT_EQ(Build(), 0);
  // The four derivatives that meet at point (2, 2): u arriving and leaving, v arriving and
  // leaving.
  for (int32_t word : {USeg(2, 1) + 1, USeg(2, 2), VSeg(1, 2) + 1, VSeg(2, 2)})
    EXPECT_NEAR(Dot(Unit(Word(word)), N), 0, 1e-6) << "word " << word;
  // Nor has its twist a part along the tangent plane's normal.
  const Vec n = Unit(Cross(Word(USeg(2, 2)), Word(VSeg(2, 2))));
  EXPECT_NEAR(Dot(Word(Twist(2, 2, 0)), n), 0, 1e-6);
  ExpectPatchesInterpolate();
}

TEST_F(BicubicGrid, GivenDirectionsSteerTheGridDerivatives) {
  Sample(3, 2, [](double c, double r) { return Vec{c, r, 0.1 * c * c}; });
  const Vec d = Unit({1, 0.2, 0.3});
  // This is twice (1, 0.2, 0.3). Its length plays no part in the comparison, since the expected
  // direction d is a unit vector.
  Give(1, 2, 1, kGridDirectionGiven, {2, 0.4, 0.6});
  ASSERT_EQ(Build(), 0);
  ExpectVec(Unit(Word(USeg(1, 1) + 1)), d, 1e-6);
  ExpectVec(Unit(Word(USeg(1, 2))), d, 1e-6);
  ExpectPatchesInterpolate();
}

// At a free point the twist is the mean of the two estimates; a given u
// direction takes the column estimate alone, a given v direction the row
// one. The given directions are the free build's, so nothing else moves.
TEST_F(BicubicGrid, GivenDirectionsChooseTheTwistEstimate) {
  auto f = [](double c, double r) {
    return Vec{c + 0.1 * r * r, r + 0.05 * c * c, 0.2 * c * c - 0.15 * r * r + 0.1 * c * r};
  };
  Sample(3, 3, f);
  ASSERT_EQ(Build(), 0);
  const Vec du = Word(USeg(2, 2)), dv = Word(VSeg(2, 2));
  const Vec mean = Word(Twist(2, 2, 0));
  Give(2, 2, 1, kGridDirectionGiven, du);
  ASSERT_EQ(Build(), 0);
  ExpectVec(Word(USeg(2, 2)), du, 1e-6, "same u derivative");
  const Vec column = Word(Twist(2, 2, 0));
  // Sampling again removes the u direction, so that this build sees the v direction alone.
  Sample(3, 3, f);
  Give(2, 2, 2, kGridDirectionGiven, dv);
  ASSERT_EQ(Build(), 0);
  ExpectVec(Word(VSeg(2, 2)), dv, 1e-6, "same v derivative");
  const Vec row = Word(Twist(2, 2, 0));
  EXPECT_GT(Len(Sub(row, column)), 1e-3) << "the estimates differ";
  ExpectVec(mean, {(row[0] + column[0]) / 2, (row[1] + column[1]) / 2, (row[2] + column[2]) / 2}, 1e-5);
}

// The surface refit's case: every derivative direction given.
TEST_F(BicubicGrid, EveryDirectionGivenIsKeptAtEveryPoint) {
  // fu and fv are the exact partial derivatives of f. Neither is ever zero, because the first has
  // x = 1 and the second y = 1, so Unit can be applied to them.
  auto f = [](double c, double r) { return Vec{c + 0.2 * r * r, r, 0.3 * std::sin(c) * r}; };
  auto fu = [](double c, double r) { return Vec{1, 0, 0.3 * std::cos(c) * r}; };
  auto fv = [](double c, double r) { return Vec{0.4 * r, 1, 0.3 * std::sin(c)}; };
  Sample(4, 3, f);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 4; ++c) {
      Give(r, c, 1, kGridDirectionGiven, fu(c - 1, r - 1));
      Give(r, c, 2, kGridDirectionGiven, fv(c - 1, r - 1));
    }
  ASSERT_EQ(Build(), 0);
  for (int32_t r = 1; r <= 3; ++r)
    for (int32_t c = 1; c <= 4; ++c) {
      // A point on the border lacks one of its segments: the first column has no arriving u
      // derivative and the last no leaving one, and rows behave likewise for v.
      if (c > 1) ExpectVec(Unit(Word(USeg(r, c - 1) + 1)), Unit(fu(c - 1, r - 1)), 1e-6, "u end");
      if (c < 4) ExpectVec(Unit(Word(USeg(r, c))), Unit(fu(c - 1, r - 1)), 1e-6, "u start");
      if (r > 1) ExpectVec(Unit(Word(VSeg(r - 1, c) + 1)), Unit(fv(c - 1, r - 1)), 1e-6, "v end");
      if (r < 3) ExpectVec(Unit(Word(VSeg(r, c))), Unit(fv(c - 1, r - 1)), 1e-6, "v start");
    }
  ExpectPatchesInterpolate();
}

// The longest lines the front end lets through: the scratch holds them.
TEST_F(BicubicGrid, LongestLinesBuild) {
  for (const auto& [w, h] : {std::pair{5001, 2}, std::pair{2, 5001}}) {
    Sample(w, h, [](double c, double r) {
      const double t = 1e-3 * (c + r);
      return Vec{std::cos(t), std::sin(t), 0.5 * r + 0.2 * c * 1e-3};
    });
    ASSERT_EQ(Build(), 0);
    EXPECT_EQ(blob_[1], Total());
    EXPECT_EQ(blob_[Total()], kSentinel);
    EXPECT_FLOAT_EQ(Param(w + h - 1), 1.f);
    // Takes a patch halfway along the long line: column 2500 when w = 5001, column 1 when w = 2.
    // Its far corner is then point (2, w / 2 + 1).
    const auto net = Patch(1, w / 2);
    ExpectVec(Evaluate(net, 1, 1).at(0), Point(2, w / 2 + 1), 1e-6);
  }
}

// Across an interior line every point ends with in = ratio x out, the mean
// ratio of the line, and in + out unchanged.
TEST_F(GridSteps, CrossRatioIsTheLineMeanAndKeepsTheSums) {
  Layout(3, 3);
  const double ins[3] = {1, 3, 2}, outs[3] = {2, 1, 4};
  for (int32_t c = 1; c <= 3; ++c) {
    Set(VSeg(1, c) + 1, {0, ins[c - 1], 0.5 * ins[c - 1]});
    Set(VSeg(2, c), {0, outs[c - 1], 0.5 * outs[c - 1]});
  }
  double ratio = 0;
  // The in/out ratios are 1/2, 3/1 and 2/4, with mean 4/3. At the first point the sum 3 is split
  // into out = 3 / (7/3) = 9/7 and in = 12/7.
  BiCubicSfRtn(1, 2, &ratio);
  EXPECT_NEAR(ratio, (0.5 + 3 + 0.5) / 3, 1e-7);
  for (int32_t c = 1; c <= 3; ++c) {
    const double sum = ins[c - 1] + outs[c - 1], out = sum / (ratio + 1);
    ExpectVec(Word(VSeg(2, c)), {0, out, 0.5 * out}, 1e-6, "out");
    ExpectVec(Word(VSeg(1, c) + 1), {0, ratio * out, 0.5 * ratio * out}, 1e-6, "in");
  }
}

// With chord c = 2 and the angle between chord and tangent at the other end, the magnitude is 2c /
// (1 + cos): 4 / 2 = 2 at 0 degrees and 4 / 1.5 = 8/3 at 60. Past 90 degrees (1 - cos) 2c takes
// over, giving 6 at 120; both forms give 2c at 90 degrees. The vector along has length 3, so
// tangent lengths do not matter.
TEST_F(GridSteps, SegmentMagnitudesComeFromTheOppositeEndsAngle) {
  const double p0[3] = {0, 0, 0}, p1[3] = {2, 0, 0}, along[3] = {3, 0, 0};
  const double at60[3] = {0.5, std::sqrt(0.75), 0}, at120[3] = {-0.5, std::sqrt(0.75), 0};
  struct Case {
    const double* t0;
    const double* t1;
    double first, second;
  } cases[] = {
      {along, along, 2, 2},
      {at60, along, 2, 8.0 / 3},     // start at 60 degrees: the end's magnitude
      {along, at60, 8.0 / 3, 2},
      {at120, along, 2, 1.5 * 4},    // beyond a right angle: (1 - cos) 2c
  };
  for (const Case& c : cases) {
    double m1 = 0, m2 = 0;
    BiCubicSfVcMag(p0, c.t0, p1, c.t1, &m1, &m2);
    EXPECT_NEAR(m1, c.first, 1e-12);
    EXPECT_NEAR(m2, c.second, 1e-12);
  }
}

// The records hold start, end, start derivative and end derivative for x, then y, then z. The
// second case is x = 1 - (1 - u)^3, whose speed 3 (1 - u)^2 falls to zero at the end, over length
// 1. The third is y = x^2 from 0 to 1, with its closed-form length.
TEST_F(GridSteps, SegmentLengthIsTheArcLength) {
  struct Case {
    const char* name;
    HermiteSegmentRecord s;
    double length;
  } cases[] = {
      {"constant speed", {{0, 2, 2, 2, 0, 0, 0, 0, 1, 1, 0, 0}}, 2},
      {"slowing to a stop", {{0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, 1},
      {"parabola", {{0, 1, 1, 1, 0, 1, 0, 2, 0, 0, 0, 0}}, std::sqrt(5.0) / 2 + std::asinh(2.0) / 4},
  };
  for (const Case& c : cases) {
    double length = -1;
    BiCubicSfCvLth(&c.s, &length);
    EXPECT_NEAR(length, c.length, 1e-9) << c.name;
  }
}

// ---- Degenerate grids and scratch ----

TEST_F(BicubicGrid, RowsOfOnePointGetEvenParametersAndFiniteWords) {
  // The three points of a row coincide, so the u length is zero and cannot be divided by; the
  // parameters fall back to 0, 1/2 and 1.
  Sample(3, 2, [](double, double r) { return Vec{0, r, 0}; });
  ASSERT_EQ(Build(), 0);
  EXPECT_FLOAT_EQ(Param(1), 0.5f);
  EXPECT_FLOAT_EQ(Param(2), 1.f);
  for (int32_t word = 30; word < Total(); ++word)
    if (word < 2 * G().D || word >= G().A1) {
      EXPECT_TRUE(std::isfinite(BlobReal(blob_.data(), word))) << word;
    }
}

int32_t gAcquired = 0, gReleased = 0, gFailAt = 0;
// Stands in for MemGet and fails the acquisition numbered gFailAt, counting from 1, so 0 lets all
// of them through. Kind 1 acquires and kind 2 releases; releases of a null block are not counted.
int32_t FailingMemGet(int32_t kind, int32_t size, void** block) {
  if (kind == 1 && ++gAcquired == gFailAt) {
    *block = nullptr;
    return 1;
  }
  if (kind == 2 && *block) ++gReleased;
  return MemGet(kind, size, block);
}

TEST_F(BicubicGrid, MissingScratchEndsTheBuildWithTheBlobUntouched) {
  Sample(3, 3, [](double c, double r) { return Vec{c, r, c * r}; });
  for (int32_t failAt : {1, 2, 3}) {
    gAcquired = gReleased = 0;
    gFailAt = failAt;
    BiCubicGridStateRef().memGet = FailingMemGet;
    EXPECT_EQ(Build(), 1);
    // Even the header words must still hold the sentinel, so the scratch has to be acquired before
    // anything is written to the blob.
    for (int32_t word : blob_) ASSERT_EQ(word, kSentinel);
    EXPECT_EQ(gReleased, failAt - 1) << "blocks already had are given back";
  }
  gFailAt = 0;
  gAcquired = gReleased = 0;
  // The replaced memGet is still in the state from the loop, which is why the three releases of a
  // successful build are counted here.
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(gReleased, 3);
}

} // namespace
