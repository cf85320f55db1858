// The NURBS surface builder: capacity and conversion, the entries' ranges,
// refused input, the refit attempt, the closure flags of built blobs, and the
// polynomial form against the B-spline form and Open CASCADE.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"

#ifdef F7_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

namespace {

// Builds NURBS surfaces from synthetic nets through three builder entries and checks the integer
// blobs they leave, word by word and by evaluation. MakeNet supplies points, weights and knots,
// BuildSurface turns them and a Build of options into one call, and Eval reads the resulting blob
// back as a position with derivatives. Agreement reduces two sets of such samples to one relative
// error, which compares the polynomial form with the B-spline form and with Open CASCADE. The
// fixtures decide whether a tolerance can be read, and tests that compare messages between cases
// clear the capture first.
constexpr int32_t kSentinel = 0x5a5a5a5a;
constexpr const char* kClampText = "A NURBS surface's requested range is clamped by more than 0.01";

// Knots of n points of order k over [0, spans]: clamped, with the interior
// knot at index double repeated when given, or uniform 0, 1, ... unclamped.
std::vector<float> Knots(int32_t n, int32_t k, bool clamped = true, int32_t doubled = -1) {
  std::vector<float> t;
  if (!clamped) {
    for (int32_t i = 0; i < n + k; ++i) t.push_back(float(i));
    return t;
  }
  std::vector<float> interior;
  for (int32_t i = 1; int32_t(interior.size()) < n - k; ++i) {
    interior.push_back(float(i));
    if (i == doubled && int32_t(interior.size()) < n - k) interior.push_back(float(i));
  }
  // With n equal to k there is no interior knot, and the vector becomes k zeros and k ones, a
  // single span.
  const float last = interior.empty() ? 1.0f : interior.back() + 1;
  t.assign(k, 0.0f);
  t.insert(t.end(), interior.begin(), interior.end());
  t.insert(t.end(), k, last);
  return t;
}

struct Net {
  int32_t nu, nv, ku, kv;
  std::vector<float> uk, vk, points, weights;
};

// Point (i, j) at (i, j, a wavy height), weights about 1 when rational.
Net MakeNet(int32_t nu, int32_t nv, int32_t ku, int32_t kv, bool rational, std::vector<float> uk = {},
            std::vector<float> vk = {}) {
  Net s{nu, nv, ku, kv, uk.empty() ? Knots(nu, ku) : uk, vk.empty() ? Knots(nv, kv) : vk, {}, {}};
  // The u index runs fastest, so point (i, j) starts at float 3 * (j * nu + i) and its weight sits
  // at j * nu + i. Tests that edit the net or copy it into Open CASCADE rely on this order.
  for (int32_t j = 0; j < nv; ++j)
    for (int32_t i = 0; i < nu; ++i) {
      s.points.insert(s.points.end(), {float(i), float(j), float(std::sin(0.7 * i) * std::cos(0.4 * j) + 0.1 * i * j)});
      if (rational) s.weights.push_back(float(1.0 + 0.3 * std::sin(1.3 * i + 0.7 * j) * std::sin(1.3 * i + 0.7 * j)));
    }
  return s;
}

enum class Entry { Plain, A, B };

struct Build {
  Entry entry = Entry::Plain;
  int32_t convert = 0;
  int32_t capacity = 0; // 0: GeoNurbSurfaceWords
  // A first value below -1e8 stands for the knots' full range in both directions, so a test that
  // sets only the v values must set range[0] too or they are replaced.
  double range[4] = {-1e9, 1e9, -1e9, 1e9};
  double area = 10; // entry B only
  int32_t nu = -99, ku = -99; // overrides when not -99
};

struct Built {
  std::vector<int32_t> blob;
  int32_t status = 9;
};

// Runs one entry and returns blob and status. The blob has eight sentinel words beyond the
// capacity told to the builder, and they must survive every call, failed ones included.
Built BuildSurface(const Net& s, const Build& b) {
  const int32_t nu = b.nu != -99 ? b.nu : s.nu, ku = b.ku != -99 ? b.ku : s.ku, nv = s.nv, kv = s.kv;
  const int32_t rational = s.weights.empty() ? 0 : 1, uCount = int32_t(s.uk.size()), vCount = int32_t(s.vk.size());
  // The default capacity follows the net's own counts and orders, not the overrides, which reach
  // only the builder call.
  const int32_t capacity =
      b.capacity != 0 ? b.capacity : int32_t(GeoNurbSurfaceWords(s.nu, s.nv, s.ku, s.kv, rational, b.convert));
  // Three rows of four: a quarter turn about z and the offset (5, 6, 7). Its fourth value is the x
  // offset that a test finds in word 9 of the blob.
  const float matrix[12] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  const int32_t xform = 1, company = 52054;
  Built out;
  out.blob.assign(capacity + 8, kSentinel);
  float r[4];
  for (int i = 0; i < 4; ++i) r[i] = float(std::clamp(b.range[i], -1e6, 1e6));
  // The widest range is the knots' own.
  if (b.range[0] < -1e8) r[0] = s.uk.front(), r[1] = s.uk.back(), r[2] = s.vk.front(), r[3] = s.vk.back();
  // Entry B takes doubles, but they are widened from the floats, so the three entries see the same
  // rounded range.
  const double d[4] = {r[0], r[1], r[2], r[3]};
  const float* w = s.weights.empty() ? nullptr : s.weights.data();
  switch (b.entry) {
  case Entry::Plain:
  case Entry::A:
    (b.entry == Entry::A ? GEO_BUILD_NURB_SURFACE_A : GEO_BUILD_NURB_SURFACE)(
        &nu, &nv, &ku, &kv, s.points.data(), &rational, w, &uCount, s.uk.data(), &vCount, s.vk.data(), &r[0], &r[1],
        &r[2], &r[3], &xform, matrix, &company, &b.convert, &capacity, out.blob.data(), &out.status);
    break;
  case Entry::B:
    GEO_BUILD_NURB_SURFACE_B(&nu, &nv, &ku, &kv, s.points.data(), &rational, w, &uCount, s.uk.data(), &vCount,
                             s.vk.data(), &d[0], &d[1], &d[2], &d[3], &xform, matrix, &company, &b.convert, &capacity,
                             &b.area, out.blob.data(), &out.status);
    break;
  }
  for (int32_t i = capacity; i < capacity + 8; ++i) EXPECT_EQ(out.blob[i], kSentinel) << "word " << i;
  return out;
}

// The 21 numbers are seven vectors: position, normal, Pu, Pv, Puu, Pvv, Puv. The Open CASCADE
// comparison fills its reference in the same order.
std::array<double, 21> Eval(const std::vector<int32_t>& blob, double u, double v, int32_t* status) {
  std::array<double, 21> r{};
  SgmEvalSurfaceD(blob.data(), u, v, 3, r.data(), status);
  return r;
}

// Per vector of the result (N left out: it follows from Pu and Pv), the
// largest difference over all samples relative to that vector's largest
// size; the worst of these.
class Agreement {
 public:
  // The second argument is the reference, since only its size enters the scale. Taking the scale
  // over all samples keeps a derivative that passes through zero at one sample from blowing up the
  // relative error.
  void add(const std::array<double, 21>& a, const std::array<double, 21>& b) {
    for (int q = 0; q < 7; ++q)
      for (int c = 0; c < 3; ++c) {
        diff_[q] = std::max(diff_[q], std::fabs(a[3 * q + c] - b[3 * q + c]));
        size_[q] = std::max(size_[q], std::fabs(b[3 * q + c]));
      }
  }
  double worst() const {
    double w = 0;
    // Vector 1 is the normal. The floor of 1e-30 avoids dividing zero by zero for a vector that
    // vanishes everywhere, while a real difference there still gives a huge result.
    for (int q = 0; q < 7; ++q)
      if (q != 1) w = std::max(w, diff_[q] / std::max(size_[q], 1e-30));
    return w;
  }

 private:
  double diff_[7] = {}, size_[7] = {};
};

// The database's tolerance is 0.005, so no read is reported.
class NurbSurfaceBuild : public f7test::ToleranceDbTest {
 protected:
  // Looks through the messages gathered since the last clear, so cases with different expectations
  // must empty the capture between builds.
  bool clampMessageShown() const {
    const auto lines = messages();
    return std::find(lines.begin(), lines.end(), kClampText) != lines.end();
  }
};

TEST_F(NurbSurfaceBuild, CapacityDecidesBetweenOnePatchTheNurbFormAndStatusOne) {
  const Net s = MakeNet(4, 4, 4, 4, true);
  struct {
    // The NURB form takes 32 + 8 + 8 + 4 * 16 = 112 words. The single patch ends up 100 words
    // long, yet 107 is refused: the conversion wants 2 + 2 + 64 + 40 = 108. At 107 the NURB form
    // does not fit either, so status 1 remains, with length 0.
    int32_t convert, capacity, status, type, length;
  } cases[] = {{1, 108, 0, 1022, 100}, {1, 500, 0, 1022, 100}, {1, 107, 1, 1001, 0}, {1, 100, 1, 1001, 0},
               {0, 112, 0, 1001, 112}, {0, 111, 1, 1001, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "convert " << c.convert << " capacity " << c.capacity);
    Build b;
    b.convert = c.convert;
    b.capacity = c.capacity;
    const Built r = BuildSurface(s, b);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.blob[0], c.type);
    EXPECT_EQ(r.blob[1], c.length);
    EXPECT_EQ(r.blob[2], 52054);
    EXPECT_EQ(r.blob[3], 1);
    EXPECT_EQ(BlobReal(r.blob.data(), 9), 5.0f); // the placement's x offset
    if (c.type == 1022) {
      EXPECT_EQ(r.blob[29], 2);
      EXPECT_EQ(r.blob[30], 2);
      EXPECT_EQ(r.blob[31], 1);
    } else {
      // Status 1 still leaves the counts, knots and range for the caller.
      EXPECT_EQ(r.blob[27], 4);
      EXPECT_EQ(BlobReal(r.blob.data(), 32 + 7), 1.0f);
      EXPECT_EQ(BlobReal(r.blob.data(), 19), 1.0f);
    }
  }
}

TEST_F(NurbSurfaceBuild, SizeFunctionGivesRoomForTheConversionWhereTheImportsRuleDidNot) {
  const Net s = MakeNet(33, 33, 4, 4, true);
  // A header of 32 words, n + k = 37 knots each way and four floats per rational point.
  EXPECT_EQ(GeoNurbSurfaceWords(33, 33, 4, 4, 1, 0), 32 + 37 + 37 + 4 * 33 * 33);
  // 33 points of order 4 make 30 spans each way, hence 31 breaks, and each patch takes 16
  // coefficients of four homogeneous values.
  EXPECT_EQ(GeoNurbSurfaceWords(33, 33, 4, 4, 1, 1), 31 + 31 + 16 * 4 * 30 * 30 + 40);
  // At order 11 asking for conversion adds no room, so the size is that of the NURB form alone.
  EXPECT_EQ(GeoNurbSurfaceWords(12, 12, 11, 11, 1, 1), GeoNurbSurfaceWords(12, 12, 11, 11, 1, 0));
  Build b;
  b.convert = 1;
  const Built sized = BuildSurface(s, b);
  EXPECT_EQ(sized.status, 0);
  EXPECT_EQ(sized.blob[0], 1022);
  // That is 4400 words, fewer than the 4462 of the NURB form, so neither form fits.
  b.capacity = (33 + 33 + 22) * 50;
  EXPECT_EQ(BuildSurface(s, b).status, 1);
}

TEST_F(NurbSurfaceBuild, PolynomialFormEvaluatesAsTheNurbForm) {
  struct {
    Net net;
    const char* name;
    float uDomain[2]; // the range in u when given
    // Single-precision power coefficients lose more at high degree, and the
    // rational forms' second derivatives amplify the rounding of the
    // homogeneous coordinates by the weights' own.
    double tolerance;
  } cases[] = {{MakeNet(10, 10, 4, 4, true), "rational bicubic", {}, 1e-5},
               {MakeNet(10, 10, 4, 4, false), "plain bicubic", {}, 2e-7},
               {MakeNet(7, 8, 3, 5, false, Knots(7, 3, true, 2), Knots(8, 5, true, 1)), "mixed orders, double knots",
                {}, 2e-6},
               {MakeNet(12, 3, 10, 2, true), "orders 10 and 2", {}, 2e-4},
               {MakeNet(6, 6, 4, 4, true, Knots(6, 4, false), {}), "unclamped u knots", {3, 6}, 1e-5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build b;
    // Setting range[0] switches off the full-knot default for v as well, so the v range is spelled
    // out from 0 to the last knot.
    if (c.uDomain[1] > 0) b.range[0] = c.uDomain[0], b.range[1] = c.uDomain[1], b.range[2] = 0, b.range[3] = c.net.vk.back();
    const Built nurb = BuildSurface(c.net, b);
    b.convert = 1;
    const Built poly = BuildSurface(c.net, b);
    ASSERT_EQ(nurb.status, 0);
    ASSERT_EQ(poly.status, 0);
    ASSERT_EQ(nurb.blob[0], 1001);
    ASSERT_EQ(poly.blob[0], 1022);
    // Compared as raw words, so the normalised range must be bit for bit the same in both forms.
    for (int w = 18; w <= 21; ++w) EXPECT_EQ(nurb.blob[w], poly.blob[w]) << w;
    Agreement agreement;
    for (int a = 0; a < 13; ++a)
      for (int e = 0; e < 13; ++e) {
        // Different offsets in u and v keep the samples off the diagonal and the borders, so
        // exchanged parameters would show up as a difference.
        const double u = (a + 0.37) / 13, v = (e + 0.61) / 13;
        int32_t s1 = 9, s2 = 9;
        const auto x = Eval(nurb.blob, u, v, &s1), y = Eval(poly.blob, u, v, &s2);
        ASSERT_EQ(s1, 0);
        ASSERT_EQ(s2, 0);
        // The NURB form is the reference; the polynomial form is measured against it.
        agreement.add(y, x);
      }
    EXPECT_LT(agreement.worst(), c.tolerance);
  }
}

TEST_F(NurbSurfaceBuild, EntryBKeepsItsAreaInBothForms) {
  const Net s = MakeNet(4, 4, 4, 4, true);
  for (int32_t convert : {0, 1}) {
    Build b;
    b.entry = Entry::B;
    b.convert = convert;
    b.capacity = 200;
    b.area = 12.345678901;
    b.range[0] = 0, b.range[1] = 1, b.range[2] = 0, b.range[3] = 1;
    const Built r = BuildSurface(s, b);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.blob[0], convert ? 1022 : 1001);
    // The area goes in as a double and is stored as a float in word 26, hence the comparison with
    // the rounded literal.
    EXPECT_EQ(BlobReal(r.blob.data(), 26), 12.345678901f);
  }
}

TEST_F(NurbSurfaceBuild, RangesAreClampedToTheKnotsWithAMessageBeyondAHundredth) {
  // The hundredth is measured in the caller's parameters, before division by the domain length 2:
  // a start of -0.005 is moved to 0 silently, while -0.02 is moved with the message.
  const Net s = MakeNet(5, 5, 4, 4, false); // knots over [0, 2]
  struct {
    double range[4];
    bool message;
  } cases[] = {{{-0.005, 2.005, 0, 2}, false},
               {{-0.02, 2, 0, 2}, true},
               {{0, 2.02, 0, 2}, true},
               {{0, 2, 0.5, 2.02}, true},
               {{0.5, 1.5, 0, 2}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range[0] << " " << c.range[1] << " " << c.range[2] << " " << c.range[3]);
    capture_.clear();
    Build b;
    std::copy(c.range, c.range + 4, b.range);
    const Built r = BuildSurface(s, b);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(clampMessageShown(), c.message);
    // The stored range is the clamped one divided by 2, so 0.5 to 1.5 becomes 0.25 to 0.75.
    const float expected[4] = {std::max(float(c.range[0]), 0.0f) / 2, std::min(float(c.range[1]), 2.0f) / 2,
                               std::max(float(c.range[2]), 0.0f) / 2, std::min(float(c.range[3]), 2.0f) / 2};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(BlobReal(r.blob.data(), 18 + i), expected[i]) << i;
  }
}

TEST_F(NurbSurfaceBuild, EntryAMovesARangeOutsideUnclampedKnotsRoundByOneDomain) {
  // u knots 0..7, order 4, four points: the domain is [3, 4].
  const Net s = MakeNet(4, 4, 4, 4, false, Knots(4, 4, false), {});
  struct {
    Entry entry;
    double start, end;
    // Stored values are the moved range minus the domain start 3. Entry A lifts 0.5 to 1.5 by the
    // domain length 1, giving 1.5 - 3 = -1.5, while the plain entry leaves it and stores -2.5. A
    // range above the domain goes down instead: 5.5 becomes 4.5 and is stored as 1.5.
    float stored[2];
  } cases[] = {{Entry::A, 0, 7, {-3, 4}},       // the import's full-knot range: forward and back again
               {Entry::A, 0.5, 1.5, {-1.5, -0.5}},
               {Entry::Plain, 0.5, 1.5, {-2.5, -1.5}},
               {Entry::A, 5.5, 6.5, {1.5, 2.5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
    Build b;
    b.entry = c.entry;
    b.range[0] = c.start, b.range[1] = c.end, b.range[2] = 0, b.range[3] = 1;
    const Built r = BuildSurface(s, b);
    ASSERT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(BlobReal(r.blob.data(), 18), c.stored[0]);
    EXPECT_FLOAT_EQ(BlobReal(r.blob.data(), 19), c.stored[1]);
    // Normalising maps the domain [3, 4] to [0, 1], so knots outside it become negative or exceed
    // 1.
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(BlobReal(r.blob.data(), 32 + i), float(i - 3)) << i;
  }
  // Clamping goes by the outer knots 0 and 7, not by the domain, so ranges outside [3, 4] raise no
  // message.
  EXPECT_FALSE(clampMessageShown());
}

TEST_F(NurbSurfaceBuild, KnotsAreNormalisedWithNearRepeatsMadeExact) {
  Net s = MakeNet(6, 4, 4, 4, false);
  // The fifth and sixth knots differ by about 5e-7. Stored as they are they would leave a tiny
  // span; the builder must give both exactly 0.5, which is why the comparison below is exact.
  s.uk = {2, 2, 2, 2, 3, 3.0000005f, 4, 4, 4, 4};
  const Built r = BuildSurface(s, Build{});
  ASSERT_EQ(r.status, 0);
  const float expected[] = {0, 0, 0, 0, 0.5f, 0.5f, 1, 1, 1, 1};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BlobReal(r.blob.data(), 32 + i), expected[i]) << i;
  EXPECT_EQ(s.uk[5], 3.0000005f); // the caller's knots stay
}

TEST_F(NurbSurfaceBuild, DomainsOfNoLengthGiveStatusTwoAndNoLength) {
  // Each net spoils one direction and keeps the other valid, so both domain checks are reached.
  Net flatU = MakeNet(4, 4, 4, 4, false), flatV = flatU;
  std::fill(flatU.uk.begin(), flatU.uk.end(), 1.0f);
  std::fill(flatV.vk.begin(), flatV.vk.end(), 1.0f);
  // Only the last knot drops. The domain lies between knots 3 and 4, both 1, and so still has no
  // length.
  flatV.vk[7] = 0.5f; // decreasing
  for (const Net* s : {&flatU, &flatV}) {
    const Built r = BuildSurface(*s, Build{});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.blob[1], 0);
    EXPECT_EQ(r.blob[27], 4);
  }
  // A failing v domain leaves the u knots in the blob.
  EXPECT_EQ(BlobReal(BuildSurface(flatV, Build{}).blob.data(), 39), 1.0f);
}

TEST_F(NurbSurfaceBuild, CountsOrOrdersBelowOneGiveStatusTwoWithNothingRead) {
  const float matrix[12] = {};
  struct {
    int32_t nu, nv, ku, kv, uCount, vCount;
  } cases[] = {{0, 4, 4, 4, 8, 8}, {4, -1, 4, 4, 8, 8}, {4, 4, 0, 4, 8, 8}, {4, 4, 4, 0, 8, 8}, {4, 4, 4, 4, 0, 8}};
  for (const auto& c : cases) {
    std::vector<int32_t> blob(200, kSentinel);
    const int32_t rational = 1, none = 0, company = 1, convert = 1, capacity = 200;
    const float lo = 0, hi = 1;
    int32_t status = 9;
    // Null arrays: any read would crash.
    GEO_BUILD_NURB_SURFACE(&c.nu, &c.nv, &c.ku, &c.kv, nullptr, &rational, nullptr, &c.uCount, nullptr, &c.vCount,
                           nullptr, &lo, &hi, &lo, &hi, &none, matrix, &company, &convert, &capacity, blob.data(),
                           &status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(blob[0], 1001);
    EXPECT_EQ(blob[1], 0);
    // Word 32 is where the knots begin. The header has been written by then, with type 1001 and
    // length 0, but nothing after it.
    EXPECT_EQ(blob[32], kSentinel);
  }
}

TEST_F(NurbSurfaceBuild, BuiltBlobsGetTheirClosureFlags) {
  // The last u column on the first: closed in u only.
  Net s = MakeNet(6, 5, 4, 4, true);
  for (int32_t j = 0; j < 5; ++j) {
    // The clamped v edge at the end of u depends only on the last column's points and weights, so
    // both must be copied for the two edges to coincide.
    std::copy_n(&s.points[3 * (j * 6)], 3, &s.points[3 * (j * 6 + 5)]);
    s.weights[j * 6 + 5] = s.weights[j * 6];
  }
  for (int32_t convert : {0, 1}) {
    Build b;
    b.entry = Entry::B; // an area, so the tolerance is not scaled away
    b.convert = convert;
    const Built r = BuildSurface(s, b);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.blob[0], convert ? 1022 : 1001);
    // Words 22 and 23 are the closure flags in u and v. They must come out the same whichever form
    // is stored.
    EXPECT_EQ(r.blob[22], 1);
    EXPECT_EQ(r.blob[23], 0);
  }
}

#ifdef F7_HAVE_OCCT
TEST_F(NurbSurfaceBuild, RationalBicubicAndItsPolynomialFormAgreeWithOpenCascade) {
  const Net s = MakeNet(10, 10, 4, 4, true);
  Build b;
  Built nurb = BuildSurface(s, b);
  ASSERT_EQ(nurb.status, 0);
  // The outside surface takes the stored, normalised knots.
  std::vector<double> distinct;
  std::vector<int> mults;
  // Open CASCADE wants distinct knots with multiplicities, so the 14 stored knots are grouped. The
  // exact comparison works because the builder stores repeated knots as equal values. Both
  // directions share these arrays, since their counts and orders are the same.
  for (int32_t i = 0; i < 14; ++i) {
    const double t = BlobReal(nurb.blob.data(), 32 + i);
    if (!distinct.empty() && distinct.back() == t)
      ++mults.back();
    else
      distinct.push_back(t), mults.push_back(1);
  }
  TColStd_Array1OfReal knots(1, int(distinct.size()));
  TColStd_Array1OfInteger m(1, int(distinct.size()));
  for (size_t i = 0; i < distinct.size(); ++i) knots.SetValue(int(i) + 1, distinct[i]), m.SetValue(int(i) + 1, mults[i]);
  TColgp_Array2OfPnt poles(1, 10, 1, 10);
  TColStd_Array2OfReal weights(1, 10, 1, 10);
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      const float* p = &s.points[3 * (j * 10 + i)];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
      weights.SetValue(i + 1, j + 1, s.weights[j * 10 + i]);
    }
  // Open CASCADE takes degrees, one less than the orders.
  const Handle(Geom_BSplineSurface) o = new Geom_BSplineSurface(poles, weights, knots, knots, m, m, 3, 3);
  b.convert = 1;
  Built poly = BuildSurface(s, b);
  ASSERT_EQ(poly.blob[0], 1022);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (Built* r : {&nurb, &poly}) {
    // Without the placement, to compare with the bare surface.
    std::copy_n(reinterpret_cast<const int32_t*>(identity), 12, r->blob.begin() + 6);
    r->blob[3] = 0;
    Agreement agreement;
    for (int a = 0; a < 50; ++a)
      for (int e = 0; e < 50; ++e) {
        const double u = (a + 0.5) / 50, v = (e + 0.5) / 50;
        int32_t status = 9;
        const auto x = Eval(r->blob, u, v, &status);
        ASSERT_EQ(status, 0);
        gp_Pnt p;
        gp_Vec du, dv, duu, dvv, duv;
        o->D2(u, v, p, du, dv, duu, dvv, duv);
        std::array<double, 21> ref{};
        const gp_Vec vectors[7] = {gp_Vec(p.XYZ()), du ^ dv, du, dv, duu, dvv, duv};
        for (int q = 0; q < 7; ++q)
          for (int c = 0; c < 3; ++c) ref[3 * q + c] = vectors[q].Coord(c + 1);
        agreement.add(x, ref);
      }
    // The polynomial form: single-precision homogeneous coefficients.
    EXPECT_LT(agreement.worst(), r == &poly ? 5e-6 : 1e-9) << r->blob[0];
  }
}

TEST(NurbSurfaceSpanToPoly, CoefficientsAreTheScaledMixedDerivativesAtTheCorner) {
  // Mixed orders and a double knot; the homogeneous net and the weights as
  // plain B-spline surfaces of Open CASCADE.
  const int32_t nu = 7, nv = 6, ku = 4, kv = 3;
  const std::vector<float> uk = {0, 0, 0, 0, 0.25f, 0.5f, 0.5f, 1, 1, 1, 1}, vk = {0, 0, 0, 0.125f, 0.5f, 0.75f, 1, 1, 1};
  const Net s = MakeNet(nu, nv, ku, kv, true, uk, vk);
  // Groups a flat knot vector into distinct values and multiplicities, counting from 1. The caller
  // must size the arrays to the number of distinct knots, here four in u and five in v.
  auto flat = [](const std::vector<float>& t, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults) {
    int n = 0;
    for (size_t i = 0; i < t.size(); ++i)
      if (i == 0 || t[i] != t[i - 1]) knots.SetValue(++n, t[i]), mults.SetValue(n, 1);
      else mults.SetValue(n, mults(n) + 1);
  };
  TColStd_Array1OfReal ku1(1, 4), kv1(1, 5);
  TColStd_Array1OfInteger mu1(1, 4), mv1(1, 5);
  flat(uk, ku1, mu1);
  flat(vk, kv1, mv1);
  TColgp_Array2OfPnt homogeneous(1, nu, 1, nv), weight(1, nu, 1, nv);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      const float* p = &s.points[3 * (j * nu + i)];
      const double w = s.weights[j * nu + i];
      homogeneous.SetValue(i + 1, j + 1, gp_Pnt(p[0] * w, p[1] * w, p[2] * w));
      // The weight function travels as the x coordinate of a point, so a non-rational surface can
      // differentiate it.
      weight.SetValue(i + 1, j + 1, gp_Pnt(w, 0, 0));
    }
  const Handle(Geom_BSplineSurface) X = new Geom_BSplineSurface(homogeneous, ku1, kv1, mu1, mv1, ku - 1, kv - 1);
  const Handle(Geom_BSplineSurface) W = new Geom_BSplineSurface(weight, ku1, kv1, mu1, mv1, ku - 1, kv - 1);
  std::vector<double> Bu(ku * ku), Bv(kv * kv), D(ku * ku * kv * kv), E(D.size()), coefficients(3 * ku * kv),
      weights(ku * kv);
  const int32_t d = 3, rational = 1;
  // These are lower corners of spans with length, and exact in binary, so the float knots and Open
  // CASCADE's doubles name the same corner.
  for (float uc : {0.0f, 0.25f, 0.5f})
    for (float vc : {0.0f, 0.125f, 0.75f}) {
      NURB_SRF_SPAN_TO_POLY(&nu, &nv, &ku, &kv, uk.data(), vk.data(), &uc, &vc, Bu.data(), Bv.data(), &d,
                            s.points.data(), s.weights.data(), D.data(), E.data(), &rational, coefficients.data(),
                            weights.data());
      double fu = 1;
      // The factor is updated before a advances, so for order 4 it runs 1, 3, 6, 6, that is 3! /
      // (3 - a)!. For order 3 the v factor runs 1, 2, 2. The coefficient at a = 2, b = 1 is
      // therefore multiplied by 6 * 2 = 12 to give the derivative.
      for (int a = 0; a < ku; fu *= ku - 1 - a, ++a) {
        double fv = 1;
        for (int b = 0; b < kv; fv *= kv - 1 - b, ++b) {
          const gp_Vec x = X->DN(uc, vc, a, b), w = W->DN(uc, vc, a, b);
          SCOPED_TRACE(testing::Message() << uc << " " << vc << " " << a << " " << b);
          // Coefficients lie in one block per coordinate, with the u power fastest inside it,
          // unlike the interleaved input points.
          for (int c = 0; c < 3; ++c) EXPECT_NEAR(coefficients[c * ku * kv + b * ku + a] * fu * fv, x.Coord(c + 1), 1e-9 * (1 + x.Magnitude()));
          EXPECT_NEAR(weights[b * ku + a] * fu * fv, w.X(), 1e-9 * (1 + w.Magnitude()));
        }
      }
    }
}
#endif

// No tolerance row: each read of the tolerance is reported, which shows
// when the builder reaches for a refit.
class NurbSurfaceWithoutTolerance : public f7test::NoToleranceDbTest {};

// The refit's network of this net needs more words than the capacity leaves.
TEST_F(NurbSurfaceWithoutTolerance, OrdersElevenKeepTheNurbFormAfterARefitAttempt) {
  const Net s = MakeNet(12, 12, 11, 11, true);
  size_t lines[2];
  for (int32_t convert : {0, 1}) {
    capture_.clear();
    Build b;
    b.convert = convert;
    // The NURB form needs 32 + 23 + 23 + 576 = 654 words, which leaves only 46 spare. A refit that
    // fails must leave this form intact with status 0.
    b.capacity = 700;
    const Built r = BuildSurface(s, b);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.blob[0], 1001);
    EXPECT_EQ(r.blob[1], 32 + 23 + 23 + 4 * 144);
    lines[convert] = messages().size();
  }
  // The closure test's reads (its own and the area's), and with conversion
  // asked the refit's too: one more report of two lines.
  EXPECT_GT(lines[0], 0u);
  EXPECT_EQ(lines[1], lines[0] + 2);
}

// With room for it, the refit's grid-form network replaces the NURB form.
TEST_F(NurbSurfaceWithoutTolerance, OrdersElevenTakeTheRefitWhenItFits) {
  Build b;
  b.convert = 1;
  b.capacity = 2000;
  const Built r = BuildSurface(MakeNet(12, 12, 11, 11, true), b);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.blob[0], 1003);
  // Word 5 gives a position counted from one, hence the subtraction before indexing.
  EXPECT_EQ(r.blob[r.blob[5] - 1], 5);
  EXPECT_LE(r.blob[1], 2000);
}

} // namespace
