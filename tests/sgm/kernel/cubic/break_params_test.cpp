// Break parameters of composite curves and surfaces.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "../tess/tess_blobs.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

using f7test::Composite;
using f7test::GeometryBlob;
using f7test::Segment;

std::vector<float> Split(const GeometryBlob& c) {
  // Word 5 counts from one: if it holds 22, the tail starts at words[21].
  const int32_t* tail = c.words.data() + c.words[5] - 1;
  std::vector<float> list(64, -1.0f);
  int32_t n = -1;
  PTS_PARAM_SPLIT(tail, &n, list.data());
  // A count left at -1 becomes an empty list here instead of a huge size.
  list.resize(size_t(std::max(n, 0)));
  return list;
}

TEST(CompositeBreaks, MembersMeetAtTheirJoints) {
  const GeometryBlob c = Composite({Segment({0, 0, 0}, {4, 0, 0}), Segment({4, 0, 0}, {10, 0, 0})}, {0, 0.4f, 1});
  EXPECT_EQ(Split(c), (std::vector<float>{0, 0.4f, 1}));
}

TEST(CompositeBreaks, ANestedCompositeEndsTheList) {
  const GeometryBlob inner = Composite({Segment({4, 0, 0}, {6, 0, 0})}, {0, 1});
  const GeometryBlob c =
      Composite({Segment({0, 0, 0}, {4, 0, 0}), inner, Segment({6, 0, 0}, {10, 0, 0})}, {0, 0.25f, 0.5f, 1});
  // The list stops at 0.25, where the nested member starts. Neither its end at 0.5 nor the last
  // break 1 follows.
  EXPECT_EQ(Split(c), (std::vector<float>{0, 0.25f}));
}

TEST(SurfaceBreaks, ATypeOutsideTheSurfacesGivesTheUnitLists) {
  for (int32_t type : {105, 1000, 1051}) {
    std::vector<int32_t> blob(30, 0);
    blob[0] = type;
    blob[1] = 30;
    blob[5] = 30;
    std::vector<float> list(8, -1.0f);
    int32_t nu = 0, nv = 0, cap = 8;
    int64_t aux = -1;
    SRF_SPLIT_PARAMS(blob.data(), &cap, list.data(), &nu, &nv, &aux);
    EXPECT_EQ(nu, 2);
    EXPECT_EQ(nv, 2);
    EXPECT_EQ(aux, 0);
    // The v list lies directly behind the u list, so with nu = 2 it starts at entry 2.
    EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 4), (std::vector<float>{0, 1, 0, 1}));
  }
}

TEST(SurfaceBreaks, AnExtrudedCompositeGivesItsJointsInU) {
  const GeometryBlob c = Composite({Segment({0, 0, 0}, {4, 0, 0}), Segment({4, 0, 0}, {10, 0, 0})}, {0, 0.4f, 1});
  GeometryBlob s = GeometryBlob::Surface(1026, std::vector<float>(8, 0.0f));
  s.words.insert(s.words.end(), c.words.begin(), c.words.end());
  // Word 1 holds the blob's total word count and has to be set again once the curve is appended.
  s.words[1] = int32_t(s.words.size());
  std::vector<float> list(64, -1.0f);
  int32_t nu = 0, nv = 0, cap = 64;
  int64_t aux = -1;
  SRF_SPLIT_PARAMS(s.words.data(), &cap, list.data(), &nu, &nv, &aux);
  ASSERT_EQ(nu, 3);
  ASSERT_EQ(nv, 2);
  EXPECT_EQ(std::vector<float>(list.begin(), list.begin() + 5), (std::vector<float>{0, 0.4f, 1, 0, 1}));
}

// The u and v break lists of a surface, and its working copy (released).
struct Breaks {
  std::vector<float> u, v;
  bool kept = false;
};
// Splits the shared list at nu. The aux handle has to be read for kept before the working copy is
// released, and the lists are copied out, so the result outlives both.
Breaks SurfaceBreaksOf(const std::vector<int32_t>& surface, int32_t cap = 64) {
  std::vector<float> list(size_t(cap), -1.0f);
  int32_t nu = 0, nv = 0;
  int64_t aux = -1;
  SRF_SPLIT_PARAMS(surface.data(), &cap, list.data(), &nu, &nv, &aux);
  Breaks b{{list.begin(), list.begin() + nu}, {list.begin() + nu, list.begin() + nu + nv}, aux != 0};
  MEM_FREE_WORDS(&aux);
  return b;
}

// A surface of the type whose tail starts with the given words (integers)
// and goes on with the floats.
GeometryBlob WithTail(int32_t type, const std::vector<int32_t>& words, const std::vector<float>& floats) {
  return GeometryBlob::Make(type, 27, words, floats);
}

void ExpectList(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
  // A failed ASSERT leaves only this helper, not the calling test. It is needed so that the loop
  // below does not index past a shorter list.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << what << " " << i;
}

TEST(SurfaceBreaks, EachKindGivesItsOwnBreakLines) {
  const GeometryBlob composite =
      Composite({Segment({0, 0, 0}, {4, 0, 0}), Segment({4, 0, 0}, {10, 0, 0})}, {0, 0.4f, 1});
  // A ruled surface between the composite and a straight rail.
  GeometryBlob ruled = WithTail(1005, {1}, {});
  ruled.words.insert(ruled.words.end(), composite.words.begin(), composite.words.end());
  const GeometryBlob rail = Segment({0, 1, 0}, {10, 1, 0});
  ruled.words.insert(ruled.words.end(), rail.words.begin(), rail.words.end());
  ruled.words[1] = int32_t(ruled.words.size());
  // Each case pairs a blob with its expected lists. The patch network's u values 0, 2, 5 become 0,
  // 0.4, 1. The NURBS u knot 0.8 in the range [0.5, 2] becomes (0.8 - 0.5) / 1.5 = 0.2, while the
  // v knots already span [0, 1] and stay as they are.
  struct Case {
    const char* what;
    std::vector<int32_t> surface;
    std::vector<float> u, v;
  };
  const Case cases[] = {
      {"3 x 2 patches", WithTail(1020, {3, 2}, {}).words, {0, 1 / 3.0f, 2 / 3.0f, 1}, {0, 0.5f, 1}},
      {"patch network scaled by its last value", WithTail(1003, {1, 3, 2}, {0, 2, 5, 1, 3}).words, {0, 0.4f, 1},
       {0, 1}},
      {"rational polynomial", WithTail(1022, {0, 0, 3, 3, 0}, {0, 0.5f, 1, 0, 0.25f, 1}).words, {0, 0.5f, 1},
       {0, 0.25f, 1}},
      {"ruled over a composite rail", ruled.words, {0, 0.4f, 1}, {0, 1}},
      // Knots on [0, 2] with the u range [0.5, 2]: the range's start, then the
      // knots above it, normalised.
      {"NURBS knots in range",
       f7test::LinearNurbs(3, 3, {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0, 0, 2, 0, 1, 2, 0, 2, 2, 0},
                           {0, 0, 0.8f, 2, 2}, {0, 0, 0.5f, 1, 1}, {0.5f, 2, 0, 1}),
       {0, 0.2f, 1}, {0, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.surface.empty()) << c.what;
    const Breaks b = SurfaceBreaksOf(c.surface);
    ExpectList(b.u, c.u, c.what);
    ExpectList(b.v, c.v, c.what);
    EXPECT_FALSE(b.kept) << c.what;
  }
}

TEST(SurfaceBreaks, TooSmallACapacityGivesTheUnitLists) {
  // Three by two patches need 4 + 3 = 7 entries, one more than the capacity of 6. Both lists then
  // fall back to (0, 1); neither is cut short.
  const Breaks b = SurfaceBreaksOf(WithTail(1020, {3, 2}, {}).words, 6);
  EXPECT_EQ(b.u, (std::vector<float>{0, 1}));
  EXPECT_EQ(b.v, (std::vector<float>{0, 1}));
}

// A SimplyTrimmedSurface over parent: four sides of one straight segment
// each (u = 0, v = 1, u = 1, v = 0), the parent after them.
GeometryBlob SimplyTrimmed(const std::vector<int32_t>& parent) {
  // Each row is a Hermite segment: two end values and two end slopes for u, then the same for v.
  // Every side starts where the one before it ended, and the last returns to (0, 0), so the loop
  // is closed.
  const float sides[4][8] = {{0, 0, 0, 0, 0, 1, 1, 1},
                             {0, 1, 1, 1, 1, 1, 0, 0},
                             {1, 1, 0, 0, 1, 0, -1, -1},
                             {1, 0, -1, -1, 0, 0, 0, 0}};
  std::vector<int32_t> words = {45};
  for (const auto& side : sides) {
    // A side is its segment count, the breaks 0 and 1 and eight coefficients, 11 words in all.
    // With the leading word the four sides fill 45 words, and the parent follows. Floats are
    // stored by bit pattern, since the blob is made of integer words.
    words.push_back(1);
    for (float f : {0.0f, 1.0f}) words.push_back(std::bit_cast<int32_t>(f));
    for (float f : side) words.push_back(std::bit_cast<int32_t>(f));
  }
  GeometryBlob s = WithTail(1008, words, {});
  s.words.insert(s.words.end(), parent.begin(), parent.end());
  s.words[1] = int32_t(s.words.size());
  return s;
}

TEST(SurfaceBreaks, ASimplyTrimmedSurfaceGivesItsParentsAndKeepsItsCopy) {
  const GeometryBlob s = SimplyTrimmed(WithTail(1020, {2, 1}, {}).words);
  const Breaks b = SurfaceBreaksOf(s.words);
  // Unlike the kinds above, this one hands back a nonzero aux, so the caller has a copy to
  // release; SurfaceBreaksOf does that.
  EXPECT_TRUE(b.kept);
  ExpectList(b.u, {0, 0.5f, 1}, "u");
  ExpectList(b.v, {0, 1}, "v");
}

// A form-2 CurveOnSurface of (u, v) Hermite segments over equal breaks, its
// surface behind them at an even word.
GeometryBlob ChainOn(const std::vector<int32_t>& surface, const std::vector<std::vector<float>>& segs) {
  GeometryBlob b = GeometryBlob::Curve(110, {});
  const int32_t m = int32_t(segs.size());
  b.words.insert(b.words.end(), {2, 0, m});
  // m segments need m + 1 breaks: two segments give 0, 0.5, 1.
  for (int32_t k = 0; k <= m; ++k) b.words.push_back(std::bit_cast<int32_t>(float(k) / float(m)));
  for (const auto& s : segs)
    for (float f : s) b.words.push_back(std::bit_cast<int32_t>(f));
  if (b.words.size() % 2 != 0) b.words.push_back(0);
  // The position is known only after the breaks, the segments and the padding are in place, and it
  // must be taken before the surface is appended, while the size still marks where the surface
  // begins.
  b.words[22] = int32_t(b.words.size()) - 20; // tail word of the surface
  b.words.insert(b.words.end(), surface.begin(), surface.end());
  b.words[1] = int32_t(b.words.size());
  return b;
}

std::vector<float> CurveSplit(const GeometryBlob& c, int32_t cap) {
  // The list has one entry more than the capacity passed to the call.
  std::vector<float> list(size_t(cap) + 1, -1.0f);
  int32_t n = 0;
  const float tol = 0.01f;
  CRV_SPLIT_PARAMS(c.words.data(), &tol, &cap, list.data(), &n);
  list.resize(size_t(n));
  return list;
}

TEST(CurveSplitParams, AChainIsSampledAtItsBreaksAndWhereItCrossesTheSurfaces) {
  // Flat surfaces x = u, y = v: without interior knots, and with the knots
  // u = 0.3 and v = 0.4.
  const auto flat = [](float uk, float vk) {
    // The control points sit at the knot values themselves, so the degree-1 surface maps (u, v) to
    // (u, v, 0) for any inner knots. The knots then change only the break lines, not the shape. u
    // runs fastest in the point list.
    const std::vector<float> us = {0, uk, 1}, vs = {0, vk, 1};
    std::vector<float> points;
    for (float v : vs)
      for (float u : us) points.insert(points.end(), {u, v, 0});
    return f7test::LinearNurbs(3, 3, points, {0, 0, uk, 1, 1}, {0, 0, vk, 1, 1});
  };
  const std::vector<int32_t> plain = f7test::BilinearPatch({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
  // Two straight pieces, (0.1, 0.2) to (0.5, 0.2) to (0.9, 0.6).
  const std::vector<std::vector<float>> chain = {{0.1f, 0.5f, 0.4f, 0.4f, 0.2f, 0.2f, 0, 0},
                                                 {0.5f, 0.9f, 0.4f, 0.4f, 0.2f, 0.6f, 0.4f, 0.4f}};
  // The plain surface has no inner break lines and both pieces are straight on it, so only the
  // chain's own breaks remain. With the knots, u = 0.3 is met halfway along the first piece, at
  // 0.5 / 2 = 0.25, and v = 0.4 halfway along the second, at 0.75. That makes five values, too
  // many for the capacity of 3 in the last check.
  ExpectList(CurveSplit(ChainOn(plain, chain), 64), {0, 0.5f, 1}, "the straight pieces' ends");
  // u = 0.3 halfway along the first piece, v = 0.4 halfway along the second.
  ExpectList(CurveSplit(ChainOn(flat(0.3f, 0.4f), chain), 64), {0, 0.25f, 0.5f, 0.75f, 1}, "crossings");
  // Too small a capacity for the pieces gives (0, 1).
  EXPECT_EQ(CurveSplit(ChainOn(flat(0.3f, 0.4f), chain), 3), (std::vector<float>{0, 1}));
}

} // namespace
