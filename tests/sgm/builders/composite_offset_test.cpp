// Composite curves chained from members, and offset curves over a base.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/eval/geometry_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The builders take their numbers by address, so these need names. kNone is the transform flag
// that goes with a null matrix.
constexpr int32_t kCompany = 52054, kNone = 0;

std::vector<int32_t> Line(const float (&a)[3], const float (&b)[3]) {
  std::vector<int32_t> blob(27);
  GEO_BUILD_STRAIGHT_LINE(a, b, &kNone, nullptr, &kCompany, blob.data());
  // A negative word 20 marks the length as not yet known, which lets a test see the composite
  // builder fill it in.
  SetBlobReal(blob.data(), 20, -1);
  return blob;
}

// Members back to back in a pool, with their starting words.
struct Pool {
  // The words stay writable because composing stores lengths and orientations in the members
  // themselves.
  std::vector<int32_t> words, starts;
  explicit Pool(const std::vector<std::vector<int32_t>>& members) {
    for (const auto& m : members) {
      starts.push_back(static_cast<int32_t>(words.size()) + 1);
      words.insert(words.end(), m.begin(), m.end());
    }
  }
  // Undoes the count from 1 that the builder expects in starts.
  const int32_t* member(int i) const { return words.data() + starts[i] - 1; }
};

std::vector<int32_t> Compose(Pool& pool, std::vector<float>& params, float length) {
  const int32_t n = static_cast<int32_t>(pool.starts.size());
  // The header, n + 1 breaks and n start entries take 23 + 2 n words. The extra n allows one
  // padding word per member, for those that must start on an even word.
  std::vector<int32_t> blob(23 + 2 * n + pool.words.size() + n, -5);
  GEO_BUILD_COMPOSITE_CURVE(&n, pool.starts.data(), pool.words.data(), &kNone, nullptr, &kCompany, params.data(),
                            &length, blob.data());
  return blob;
}

// The result holds the point in 0 to 2, the first derivative in 3 to 5 and the second in 6 to 8;
// request is the highest order wanted. Status starts at 9 so that an evaluator that never sets it
// is noticed.
std::vector<double> At(const std::vector<int32_t>& curve, double t, int32_t request = 1) {
  std::vector<double> r(12, 0);
  int32_t st = 9;
  SgmEvalCurveD(curve.data(), t, request, r.data(), &st);
  EXPECT_EQ(st, 0);
  return r;
}

TEST(CompositeCurve, SpansFromEndTangentLengths) {
  // The lines are 1 and 3 long, so the inner break is 1 / (1 + 3) = 0.25. The length of -1 asks
  // the builder to work this out, and it overwrites the 9s in params.
  Pool pool({Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {4, 0, 0})});
  std::vector<float> params(3, 9);
  const std::vector<int32_t> blob = Compose(pool, params, -1);
  EXPECT_EQ(blob[0], 105);
  EXPECT_EQ(blob[21], 2);
  EXPECT_EQ(params, (std::vector<float>{0, 0.25f, 1}));
  EXPECT_EQ(BlobReal(blob.data(), 23), 0.25f);
  // Start entries count from word 20: the first member sits at 23 + 2 * 2 = 27, the second 27
  // words later.
  EXPECT_EQ(blob[25], 27 - 20);
  EXPECT_EQ(blob[26], 27 - 20 + 27);
  EXPECT_EQ(blob[1], 27 + 54);
  // Lengths cached in the pool, orientations untouched.
  EXPECT_FLOAT_EQ(BlobReal(pool.member(0), 20), 1);
  EXPECT_FLOAT_EQ(BlobReal(pool.member(1), 20), 3);
  EXPECT_EQ(pool.member(0)[4], 0);
  EXPECT_EQ(pool.member(1)[4], 0);
  EXPECT_NEAR(At(blob, 0.25)[0], 1, 1e-6);
  // 0.625 is halfway between the breaks 0.25 and 1, hence the middle of the second line, x = 2.5.
  EXPECT_NEAR(At(blob, 0.625)[0], 2.5, 1e-6);
}

TEST(CompositeCurve, CallersCumulativeLengthsAreDividedInPlace) {
  Pool pool({Line({0, 0, 0}, {2, 0, 0}), Line({2, 0, 0}, {5, 0, 0})});
  // With a positive length the given values are taken as cumulative lengths: 2 / 5 = 0.4 and 5 / 5
  // = 1 replace them in the caller's array.
  std::vector<float> params = {0, 2, 5};
  const std::vector<int32_t> blob = Compose(pool, params, 5);
  EXPECT_EQ(params, (std::vector<float>{0, 0.4f, 1}));
  EXPECT_EQ(BlobReal(blob.data(), 23), 0.4f);
}

TEST(CompositeCurve, MembersAreTurnedToRunHeadToTail) {
  struct Case {
    const char* name;
    std::vector<int32_t> first, second;
    int32_t w1, w2;
  } cases[] = {
      {"head to head", Line({1, 0, 0}, {0, 0, 0}), Line({1, 0, 0}, {4, 0, 0}), 1, 0},
      {"tail to tail", Line({0, 0, 0}, {1, 0, 0}), Line({4, 0, 0}, {1, 0, 0}), 0, 1},
      {"meeting", Line({0, 0, 0}, {1, 0, 0}), Line({1.001f, 0, 0}, {4, 0, 0}), 0, 0},
  };
  // Word 4 is set to 1 on a member that has to run backwards. Head to head, the first line goes
  // from 1 to 0 and must be turned to end at 1, where the second starts. The last case leaves a
  // gap of 0.001, across which neither member is turned.
  for (const Case& c : cases) {
    Pool pool({c.first, c.second});
    std::vector<float> params(3);
    const std::vector<int32_t> blob = Compose(pool, params, -1);
    EXPECT_EQ(pool.member(0)[4], c.w1) << c.name;
    EXPECT_EQ(pool.member(1)[4], c.w2) << c.name;
    EXPECT_EQ(blob[23 + 4 + 4], c.w1) << c.name; // the copies carry the words
    EXPECT_NEAR(At(blob, 0)[0], 0, 1e-6) << c.name;
    EXPECT_NEAR(At(blob, 1)[0], 4, 1e-6) << c.name;
  }
}

TEST(CompositeCurve, CatiaMemberStartsOnAnEvenWord) {
  const int32_t m = 1, counts[1] = {2}, ends[2] = {1, 1};
  // The segment is x = t, y = 2 t, z = 0, so t = 0.5 gives (0.5, 1, 0).
  const double k[6] = {0, 1, 0, 2, 0, 0};
  const float range[2] = {0, 1};
  std::vector<int32_t> catia(40);
  GEO_BUILD_CATIA_CURVE(&kCompany, &kNone, nullptr, &m, counts, k, ends, range, catia.data());
  catia.resize(catia[1]);
  Pool pool({catia});
  std::vector<float> params(2);
  const std::vector<int32_t> blob = Compose(pool, params, -1);
  // With one member the tables end at word 24, and 25 would be next. A CATIA curve keeps 8-byte
  // reals at even words of its own, so it is moved to word 26 = 20 + 6, which keeps them even in
  // the composite too.
  EXPECT_EQ(blob[24], 6);
  EXPECT_EQ(blob[26], 114);
  EXPECT_EQ(blob[1], 26 + catia[1]);
  const std::vector<double> p = At(blob, 0.5);
  EXPECT_NEAR(p[0], 0.5, 1e-6);
  EXPECT_NEAR(p[1], 1, 1e-6);
}

// The defaults give a constant distance of 2 with z as the direction over the whole base, so each
// test sets only what it varies.
struct OffsetLaw {
  int32_t kind = 1, map = 0, selector = 0;
  float law[4] = {2, 0, 0, 0};
  float direction[3] = {0, 0, 1};
  float start = 0, end = 1;
  const int32_t* lawCurve = nullptr;
};

std::vector<int32_t> Offset(const std::vector<int32_t>& base, const OffsetLaw& o, int32_t* status) {
  // Room for a header of up to 40 words, the copied base and, if given, the copied law curve.
  std::vector<int32_t> blob(40 + base.size() + (o.lawCurve ? o.lawCurve[1] : 0), -5);
  GEO_BUILD_OFFSET_CURVE(&kCompany, base.data(), &o.kind, &o.map, &o.law[0], &o.law[1], &o.law[2], &o.law[3],
                         o.direction, o.lawCurve, &o.selector, &o.start, &o.end, &kNone, nullptr, blob.data(),
                         status);
  return blob;
}

// The curve moves along direction x tangent: z x x = y, so the line shifts to y = 2. Word 21
// locates the base from word 20, here 20 + 8 = 28.
TEST(OffsetCurve, ConstantDistanceBesideALine) {
  const std::vector<int32_t> base = Line({0, 0, 0}, {10, 0, 0});
  int32_t st = 9;
  const std::vector<int32_t> blob = Offset(base, OffsetLaw{}, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[0], 113);
  EXPECT_EQ(blob[21], 8);
  EXPECT_EQ(blob[22], 1);
  EXPECT_EQ(BlobReal(blob.data(), 27), 2);
  EXPECT_EQ(blob[28], 106);
  EXPECT_EQ(blob[1], 28 + 27);
  for (double t : {0.0, 0.4, 1.0}) {
    const std::vector<double> r = At(blob, t, 2);
    EXPECT_NEAR(r[0], 10 * t, 1e-5);
    EXPECT_NEAR(r[1], 2, 1e-6);
    EXPECT_NEAR(r[3], 10, 1e-5);
    EXPECT_NEAR(r[4], 0, 1e-6);
    EXPECT_NEAR(r[7], 0, 1e-6);
  }
}

TEST(OffsetCurve, ConcentricArcInside) {
  std::vector<int32_t> arc(27);
  const float z = 0, centre[2] = {0, 0}, start[2] = {5, 0}, end[2] = {0, 5};
  GEO_BUILD_ARC(&z, centre, start, end, &kNone, nullptr, &kCompany, arc.data());
  OffsetLaw o;
  // The arc of radius 5 runs counterclockwise, so z x tangent points to the centre. Distance 1
  // leaves radius 4, and the derivatives shrink by 4 / 5 = 0.8.
  o.law[0] = 1;
  int32_t st = 9;
  const std::vector<int32_t> blob = Offset(arc, o, &st);
  ASSERT_EQ(st, 0);
  for (double t : {0.0, 0.5, 1.0}) {
    const std::vector<double> q = At(blob, t), p = At(arc, t);
    EXPECT_NEAR(std::hypot(q[0], q[1]), 4, 1e-5);
    EXPECT_NEAR(q[3], 0.8 * p[3], 1e-5);
    EXPECT_NEAR(q[4], 0.8 * p[4], 1e-5);
  }
}

TEST(OffsetCurve, DirectionAlongTheTangentFailsWithTheBlobWritten) {
  // The line runs along z like the direction, so their cross product is zero and no side is
  // defined. The status reports it, yet the length and the copied base must still be there.
  const std::vector<int32_t> base = Line({0, 0, 0}, {0, 0, 10});
  int32_t st = 0;
  const std::vector<int32_t> blob = Offset(base, OffsetLaw{}, &st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(blob[1], 28 + 27);
  EXPECT_EQ(blob[28], 106);
}

TEST(OffsetCurve, RangeClampedAndLinearLawWithItsMap) {
  const std::vector<int32_t> base = Line({0, 0, 0}, {10, 0, 0});
  OffsetLaw o;
  o.kind = 2;
  o.map = 1;
  // The law's pairs are (0, 1) and (1, 3), listed distance first: distance 1 at 0 and 3 at 1, so 2
  // halfway with a slope of 2.
  o.law[0] = 1, o.law[1] = 0, o.law[2] = 3, o.law[3] = 1;
  // Both ends lie outside the base's range and must come back as 0 and 1 in words 18 and 19.
  o.start = -0.5f, o.end = 1.5f;
  int32_t st = 9;
  const std::vector<int32_t> blob = Offset(base, o, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(BlobReal(blob.data(), 18), 0);
  EXPECT_EQ(BlobReal(blob.data(), 19), 1);
  EXPECT_EQ(blob[21], 15);
  EXPECT_EQ(blob[35], 106);
  // A line's arc length is its parameter: s(t) = t.
  const float want[4] = {0, 0, 1, 0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(BlobReal(blob.data(), 31 + k), want[k], 1e-6) << k;
  const std::vector<double> r = At(blob, 0.5);
  EXPECT_NEAR(r[1], 2, 1e-6);
  EXPECT_NEAR(r[4], 2, 1e-6);
  // Without the map its four words 31 to 34 drop out, and the base moves up from word 35 to 20 +
  // 11 = 31.
  o.map = 0;
  EXPECT_EQ(Offset(base, o, &st)[21], 11);
}

TEST(OffsetCurve, LawCurveGivesTheDistance) {
  const std::vector<int32_t> base = Line({0, 0, 0}, {10, 0, 0});
  // Only y varies on the law curve, as 1 + 2 t, and selector 2 picks it. At 0.5 the distance is 2
  // and its slope 2; x or z would give 0.
  const std::vector<int32_t> law = Line({0, 1, 0}, {0, 3, 0});
  OffsetLaw o;
  o.kind = 3;
  o.selector = 2;
  o.lawCurve = law.data();
  int32_t st = 9;
  const std::vector<int32_t> blob = Offset(base, o, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(blob[21], 9);
  // Word 28 locates the law curve from word 20 as well: it follows the 27-word base, at 29 + 27 =
  // 56.
  EXPECT_EQ(blob[28], 9 + 27);
  EXPECT_EQ(blob[29], 106);
  EXPECT_EQ(blob[29 + 27], 106);
  EXPECT_EQ(blob[1], 29 + 54);
  const std::vector<double> r = At(blob, 0.5);
  EXPECT_NEAR(r[1], 2, 1e-6);
  EXPECT_NEAR(r[4], 2, 1e-6);
}

} // namespace
