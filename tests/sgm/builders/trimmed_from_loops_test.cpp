/*
 * Checks the builder that turns loops of curves into a trimmed surface. Curves packs curve blobs
 * end to end and records where each starts, and Run passes them on with the number of curves in
 * each loop. Run keeps the results in the fixture, and the tests read c_, kind_, capacity_ and
 * Out() from there until the next Run replaces them. A missing or rectangular outer loop without
 * holes gives a narrowed copy of the parent, kind 1; loops with a hole give a 1002 surface, kind
 * 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/builders/builder_fixtures.h"
#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace {

// Curves in the parent's unit square, packed one after another, with their
// (start, kind) references.
struct Curves {
  std::vector<int32_t> words, refs;
  void Add(const std::vector<int32_t>& blob, int32_t kind = 2) {
    // Starts are one-based positions in words: the first curve is at 1 and, after a line of 27
    // words, the second at 28.
    refs.push_back(static_cast<int32_t>(words.size()) + 1);
    refs.push_back(kind);
    words.insert(words.end(), blob.begin(), blob.end());
  }
  void Line(float u0, float v0, float u1, float v1) {
    const float a[3] = {u0, v0, 0}, b[3] = {u1, v1, 0};
    const int32_t none = 0, company = 52054;
    std::vector<int32_t> blob(27);
    GEO_BUILD_STRAIGHT_LINE(a, b, &none, nullptr, &company, blob.data());
    Add(blob);
  }
  // The rectangle's four sides, in a scrambled order and sense.
  void Rectangle(float u0, float v0, float u1, float v1) {
    // To close the loop the builder has to take the third side after this one, then the second
    // reversed, then the fourth as it runs.
    Line(u0, v0, u1, v0);
    Line(u0, v1, u1, v1);
    Line(u1, v0, u1, v1);
    Line(u0, v1, u0, v0);
  }
  // A NURBS of order k through (u, v) control points, knots from the polygon.
  void Nurb(const std::vector<float>& uv, int32_t k) {
    const int32_t n = static_cast<int32_t>(uv.size() / 2), rational = 0, mode = 1, count = 0, d = 3, none = 0;
    const int32_t company = 52054, convert = 0;
    std::vector<float> points, knots(n + k, 0);
    for (int32_t i = 0; i < n; ++i) points.insert(points.end(), {uv[2 * i], uv[2 * i + 1], 0});
    // Sized by the library's own count with 8 words to spare, then cut back to the real length in
    // word 1 so the next curve follows directly.
    std::vector<int32_t> blob(GeoNurbCurveWords(n, k, d, rational, convert) + 8);
    const float start = 0, end = 1;
    int32_t status = -1;
    GEO_BUILD_NURB_CURVE(&n, &k, &rational, &mode, &count, &d, points.data(), nullptr, knots.data(), &none, nullptr,
                         &start, &end, &company, &convert, blob.data(), &status);
    ASSERT_EQ(status, 0);
    blob.resize(blob[1]);
    Add(blob);
  }
};

class TrimmedFromLoopsTest : public f7test::ToleranceDbTest {
 protected:
  // The first count is the outer loop's and the others belong to holes, so {4, 4} means one hole.
  // Counts and capacity are copied into members because the builder rewrites both.
  int32_t Run(std::vector<int32_t> c, Curves& curves, int32_t capacity = 40000) {
    c_ = c;
    const int32_t inner = static_cast<int32_t>(c.size()) - 1;
    capacity_ = capacity;
    // At least three words more than the capacity, and not empty even when the capacity is 0.
    out_.assign(capacity / 2 + 2, 0.0);
    kind_ = -1;
    int32_t status = -1;
    GEO_BUILD_TRIMMED_FROM_LOOPS(parent_.data(), &inner, c_.data(), curves.refs.data(), curves.words.data(), &kind_,
                                 &capacity_, Out(), &status);
    return status;
  }
  int32_t* Out() { return reinterpret_cast<int32_t*>(out_.data()); }
  std::vector<int32_t> parent_ = f7test::FlatBiCubic(1.0f, 1.0f);
  std::vector<int32_t> c_;
  std::vector<double> out_;
  int32_t kind_ = -1, capacity_ = 0;
};

TEST_F(TrimmedFromLoopsTest, NoCurvesGiveTheWholeParent) {
  Curves none;
  ASSERT_EQ(Run({0}, none), 0);
  EXPECT_EQ(kind_, 1);
  // The count comes back as the four sides of the parent's own range, although no curve was given.
  EXPECT_EQ(c_[0], 4);
  const int32_t* out = Out();
  EXPECT_EQ(out[0], 1009);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(BlobReal(out, 18 + i), BlobReal(parent_.data(), 18 + i)) << i;
  EXPECT_EQ(std::memcmp(out + 27, parent_.data() + 27, sizeof(int32_t) * (parent_.size() - 27)), 0);
}

TEST_F(TrimmedFromLoopsTest, FourStraightCurvesGiveANarrowedCopy) {
  // As curves of the parameter plane, and as model-space curves lying on
  // the parent x = u, y = v.
  for (int32_t kind : {2, 0}) {
    Curves curves;
    curves.Rectangle(0.2f, 0.1f, 0.7f, 0.6f);
    // The kinds are the odd entries of the reference pairs; the same straight lines are used for
    // both kinds.
    for (size_t r = 1; r < curves.refs.size(); r += 2) curves.refs[r] = kind;
    ASSERT_EQ(Run({4}, curves), 0) << kind;
    EXPECT_EQ(kind_, 1) << kind;
    const int32_t* out = Out();
    EXPECT_EQ(out[0], 1009) << kind;
    const float ranges[4] = {0.2f, 0.7f, 0.1f, 0.6f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(BlobReal(out, 18 + i), ranges[i], 1e-4f) << kind << " " << i;
    EXPECT_EQ(BlobReal(out, 26), -1.0f) << kind;
  }
}

TEST_F(TrimmedFromLoopsTest, AHoleGivesATrimmedSurfaceWithTheOuterBox) {
  Curves curves;
  curves.Rectangle(0.2f, 0.1f, 0.7f, 0.6f);
  curves.Rectangle(0.3f, 0.3f, 0.5f, 0.5f);
  ASSERT_EQ(Run({4, 4}, curves), 0);
  EXPECT_EQ(kind_, 0);
  const int32_t* out = Out();
  EXPECT_EQ(out[0], 1002);
  EXPECT_EQ(out[2], 32465);
  // Two loops, the outer one and the hole.
  EXPECT_EQ(out[27], 2);
  // Words 29 to 32 are u low, u high, v low and v high of the outer loop; the hole from 0.3 to 0.5
  // has no part in them.
  const float box[4] = {0.2f, 0.7f, 0.1f, 0.6f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(BlobReal(out, 29 + i), box[i], 1e-5f) << i;
  // The trimmed surface evaluates on its parent.
  float p[3];
  // The point is inside the outer rectangle and below the hole. Parameters stay the parent's, so u
  // = 0.4 gives x = 0.4.
  ASSERT_TRUE(SgmSurfacePointFloat(out, 0.4f, 0.2f, p));
  EXPECT_NEAR(p[0], 0.4f, 1e-5f);
}

TEST_F(TrimmedFromLoopsTest, ShortCapacityGivesTheNeededSizeAndARetryBuilds) {
  Curves curves;
  curves.Rectangle(0.2f, 0.1f, 0.7f, 0.6f);
  curves.Rectangle(0.3f, 0.3f, 0.5f, 0.5f);
  // With no room at all the call fails but puts the size it needs into capacity_.
  ASSERT_EQ(Run({4, 4}, curves, 0), 1);
  const int32_t needed = capacity_;
  ASSERT_GT(needed, 27);
  EXPECT_EQ(Run({4, 4}, curves, needed - 1), 1);
  // The size asked for does not depend on the capacity offered, so a single retry is enough.
  EXPECT_EQ(capacity_, needed);
  EXPECT_EQ(Run({4, 4}, curves, needed), 0);
  EXPECT_EQ(capacity_, needed);
  // The needed size is an upper bound; the finished blob may be shorter.
  EXPECT_LE(Out()[1], needed);
}

TEST_F(TrimmedFromLoopsTest, CurveWithoutSegmentsIsDropped) {
  Curves curves;
  curves.Rectangle(0.2f, 0.1f, 0.7f, 0.6f);
  // A blob no evaluator knows gives no tessellation.
  std::vector<int32_t> unknown(21, 0);
  unknown[0] = 199;
  unknown[1] = 21;
  unknown[5] = 22;
  curves.Add(unknown);
  curves.Rectangle(0.3f, 0.3f, 0.5f, 0.5f);
  ASSERT_EQ(Run({5, 4}, curves), 0);
  // The fifth curve is taken out of the outer loop's count, so a caller has to read the counts
  // again after the build.
  EXPECT_EQ(c_[0], 4);
  EXPECT_EQ(c_[1], 4);
  const int32_t* out = Out();
  ASSERT_EQ(out[0], 1002);
  // The edge lists behind the parent: 4 edges of loop 1, 4 of loop 2.
  const int32_t* edges = out + out[1] - 10;
  EXPECT_EQ(edges[0], 4);
  EXPECT_EQ(edges[5], 4);
}

TEST_F(TrimmedFromLoopsTest, BulgingEdgeWidensTheOuterBox) {
  Curves curves;
  curves.Nurb({0.2f, 0.1f, 0.45f, -0.1f, 0.7f, 0.1f}, 3); // lowest at v = 0
  curves.Line(0.7f, 0.1f, 0.7f, 0.6f);
  curves.Line(0.7f, 0.6f, 0.2f, 0.6f);
  curves.Line(0.2f, 0.6f, 0.2f, 0.1f);
  curves.Rectangle(0.3f, 0.3f, 0.5f, 0.5f);
  ASSERT_EQ(Run({4, 4}, curves), 0);
  const int32_t* out = Out();
  ASSERT_EQ(out[0], 1002);
  EXPECT_NEAR(BlobReal(out, 29), 0.2f, 1e-4f);
  EXPECT_NEAR(BlobReal(out, 30), 0.7f, 1e-4f);
  // The middle of the curve is at 0.25 * 0.1 - 0.5 * 0.1 + 0.25 * 0.1 = 0. A box made from the
  // corners alone would stop at 0.1.
  EXPECT_LT(BlobReal(out, 31), 0.001f);
  EXPECT_NEAR(BlobReal(out, 32), 0.6f, 1e-4f);
}

TEST_F(TrimmedFromLoopsTest, ManySegmentsGrowTheSegmentArea) {
  // Four edges of 300 teeth each: more segments than half the workspace
  // the curve counts ask for holds.
  auto zigzag = [](float u0, float v0, float u1, float v1, float du, float dv) {
    std::vector<float> uv;
    for (int i = 0; i <= 300; ++i) {
      // The teeth are on odd points. Points 0 and 300 are even, so each edge still ends exactly on
      // its corner and the loop closes.
      const float s = i / 300.0f, tooth = i % 2 ? 1.0f : 0.0f;
      uv.insert(uv.end(), {u0 + (u1 - u0) * s + tooth * du, v0 + (v1 - v0) * s + tooth * dv});
    }
    return uv;
  };
  Curves curves;
  curves.Nurb(zigzag(0.2f, 0.1f, 0.7f, 0.1f, 0, 0.01f), 2);
  curves.Nurb(zigzag(0.7f, 0.1f, 0.7f, 0.6f, -0.01f, 0), 2);
  curves.Nurb(zigzag(0.7f, 0.6f, 0.2f, 0.6f, 0, -0.01f), 2);
  curves.Nurb(zigzag(0.2f, 0.6f, 0.2f, 0.1f, 0.01f, 0), 2);
  curves.Rectangle(0.3f, 0.3f, 0.5f, 0.5f);
  // The words asked for, at 240 for each of the 8 curves plus the parent and 10000, halved.
  const int64_t half = (240 * 8 + int64_t(parent_.size()) + 10000) / 2;
  ASSERT_EQ(Run({4, 4}, curves, 200000), 0);
  const int32_t* out = Out();
  ASSERT_EQ(out[0], 1002);
  // Word 33 counts the outer loop's segments, which follow at 12 words each; the hole's own count
  // comes right after them.
  const int32_t outer = out[33];
  EXPECT_GT(12 * int64_t(outer), half);
  EXPECT_EQ(out[33 + 1 + 12 * outer], 4); // the hole's four segments follow intact
}

TEST_F(TrimmedFromLoopsTest, FailuresGiveStatusOne) {
  Curves open;
  open.Line(0.2f, 0.1f, 0.7f, 0.1f);
  open.Line(0.7f, 0.1f, 0.7f, 0.6f);
  open.Line(0.7f, 0.6f, 0.2f, 0.6f);
  // The last side ends at (0.2, 0.6), half a unit above the start at (0.2, 0.1).
  EXPECT_EQ(Run({3}, open), 1); // the loop does not close
  Curves none;
  // The same call succeeds in the first test, so the refused memory request is what makes it fail
  // here.
  MemWordPoolRefuseNext(1);
  EXPECT_EQ(Run({0}, none), 1); // no workspace
  // Lifts the refusal, so the next failure comes from its own input.
  MemWordPoolRefuseNext(0);
  EXPECT_EQ(Run({0, 0}, none), 1); // a hole without curves
}

} // namespace
