// The loop table of trimmed surfaces, composite-curve members and the
// extraction of a loop stretch between two cut points.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/support/trimmed_faces.h"

namespace {

using f7test::GeometryBlob;

// A face over the stretched patch whose loops have the given edges (segment
// counts per edge).
GeometryBlob FaceWithEdges(const std::vector<std::vector<float>>& loops,
                           const std::vector<std::vector<int32_t>>& edges) {
  // The zero-argument face comes with a default edge table as its last words, two per loop. The
  // next step cuts that tail off so the caller's table can take its place; otherwise the new
  // counts would follow the old ones and be read as something else.
  GeometryBlob face = f7test::TrimmedFace(f7test::StretchedPatch(), loops, 0);
  face.words.resize(face.words.size() - 2 * loops.size());
  // One record per loop, in loop order: the number of edges, then the segment count of each edge.
  // The counts of a loop have to add up to its segments, which nothing here checks.
  for (const auto& e : edges) {
    face.words.push_back(static_cast<int32_t>(e.size()));
    face.words.insert(face.words.end(), e.begin(), e.end());
  }
  // Word 1 holds the blob's length, so it is set after the table has reached its final size.
  face.words[1] = static_cast<int32_t>(face.words.size());
  return face;
}

// An octagon-like loop of 8 straight segments around (0.5, 0.5), edges of
// 3, 3 and 2 segments: edge 2 holds segments 4 to 6.
std::vector<float> EightCorners() {
  return f7test::PolygonLoop({0.2f, 0.1f, 0.5f, 0.1f, 0.8f, 0.1f, 0.9f, 0.5f, 0.8f, 0.9f, 0.5f, 0.9f, 0.2f, 0.9f,
                              0.1f, 0.5f});
}
GeometryBlob EightFace() { return FaceWithEdges({EightCorners()}, {{3, 3, 2}}); }

// Results of one extraction. The -1 values show whether an output was written at all. The buffers
// hold 12 runs and 12 segments of 12 floats; the longest stretch asked for here has 9 segments.
// Seg counts from 1, like the kernel's segment numbers.
struct Extracted {
  int32_t runs = -1, count = -1, status = -1;
  std::vector<int32_t> runCounts = std::vector<int32_t>(12, 0);
  std::vector<float> segs = std::vector<float>(12 * 12, 0);
  float startParam = 0, endParam = 0;
  const float* Seg(int32_t k) const { return segs.data() + 12 * (k - 1); }
};

Extracted Extract(const GeometryBlob& face, int32_t startEdge, int32_t startSeg, float startParam, int32_t endEdge,
                  int32_t endSeg, float endParam, int32_t forward, int32_t loop = 1) {
  Extracted x;
  x.startParam = startParam;
  x.endParam = endParam;
  // The end cut comes before the start cut in this argument list, the reverse of the helper's own
  // order. Both parameters are passed by address from the result, so a snapped value can be read
  // back afterwards.
  TRIM_LOOP_EXTRACT(face.data(), &loop, &endEdge, &endSeg, &x.endParam, &startEdge, &startSeg, &x.startParam,
                    &forward, &x.runs, &x.count, x.runCounts.data(), x.segs.data(), &x.status);
  // Cut to the runs reported, so that a test can compare the whole vector; a count of zero or less
  // gives an empty one.
  x.runCounts.resize(x.runs > 0 ? x.runs : 0);
  return x;
}

// Segment k, counted from 1, as a pointer into the loop's own storage: the vector must outlive it.
const float* Source(const std::vector<float>& loop, int32_t k) { return loop.data() + 12 * (k - 1); }

TEST(LoopTable, SegmentsOfAnEdgeAreLocated) {
  const auto face = FaceWithEdges({EightCorners(), f7test::PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.5f})},
                                  {{3, 3, 2}, {2, 1}});
  struct Case {
    int32_t loop, edge, flag, count, segmentsBefore;
  };
  // Six words come before it in the table: the loop count, the offset of the parent surface and
  // the four floats of the loop box.
  const int32_t first = face.words[5] + 6; // the first loop's count word, 1-based
  // Loop 2, edge 2 lies behind 10 segments: the 8 of loop 1 and the 2 of its own first edge. Its
  // start is therefore first + 2 + 120. The flagged cases are an edge past the last, loops 3 and
  // 0, and edge 0.
  for (const Case& c : {Case{1, 1, 0, 3, 0}, Case{1, 3, 0, 2, 6}, Case{2, 2, 0, 1, 10}, Case{2, 3, 1, 0, 0},
                        Case{3, 1, 1, 0, 0}, Case{0, 1, 1, 0, 0}, Case{1, 0, 1, 0, 0}}) {
    int32_t count = -1, start = -1, flag = -1;
    TRIM_BLOB_SEGMENT_LOCATE(face.data(), &c.loop, &c.edge, &count, &start, &flag);
    EXPECT_EQ(flag, c.flag) << c.loop << " " << c.edge;
    if (c.flag != 0) continue;
    EXPECT_EQ(count, c.count);
    const int32_t countWords = c.loop; // one segment-count word per loop so far
    EXPECT_EQ(start, first + countWords + 12 * c.segmentsBefore) << c.loop << " " << c.edge;
  }
  EXPECT_EQ(TRIM_MAX_LOOP_EDGES(face.data()), 3);
  EXPECT_EQ(TRIM_MAX_LOOP_EDGES(f7test::StretchedPatch().data()), 0);
}

TEST(LoopTable, EdgeOfASegment) {
  const auto face = EightFace();
  struct Case {
    int32_t segment, edge, status;
  };
  // Segment 9 is past the loop's 8: the status is 1, yet the edge reported is still the last one,
  // 3.
  for (const Case& c : {Case{1, 1, 0}, Case{4, 2, 0}, Case{6, 2, 0}, Case{8, 3, 0}, Case{9, 3, 1}}) {
    int32_t loop = 1, edge = -1, status = -1;
    TRIM_SEGMENT_EDGE(face.data(), &loop, &c.segment, &edge, &status);
    EXPECT_EQ(edge, c.edge) << c.segment;
    EXPECT_EQ(status, c.status) << c.segment;
  }
}

// A composite of three members over the breakpoints 0, 0.25, 0.5, 1; member
// k's own range is [k, k + 2].
GeometryBlob Composite(float a, float b) {
  GeometryBlob c = GeometryBlob::Curve(105, {});
  c.Range(0, a, b);
  const int32_t t = c.words[5]; // 1-based
  c.words.push_back(3);
  for (float x : {0.0f, 0.25f, 0.5f, 1.0f}) c.words.push_back(std::bit_cast<int32_t>(x));
  // Room for the three member offsets, filled in below once each member's position is known.
  c.words.insert(c.words.end(), 3, 0);
  for (int32_t k = 1; k <= 3; ++k) {
    GeometryBlob m = GeometryBlob::Curve(101, {float(k), 7, 8});
    m.Range(0, float(k), float(k + 2));
    // Offsets count from the table's first word as 1. The table takes 1 + 4 + 3 = 8 words, so
    // member 1 gets offset 9. The size must be read before the member is appended.
    c.words[t - 1 + 3 + 1 + k] = static_cast<int32_t>(c.words.size()) + 1 - t + 1;
    c.words.insert(c.words.end(), m.words.begin(), m.words.end());
  }
  c.words[1] = static_cast<int32_t>(c.words.size());
  return c;
}

TEST(CompositeMembers, RangesCutToTheActiveRange) {
  struct Case {
    float a, b;
    int32_t k, status;
    float r0, r1;
  };
  // An active range is carried over to the member's own range in proportion. For 0.3 to 0.4 on
  // member 2, which spans 0.25 to 0.5, the fractions are 0.2 and 0.6, giving 2 + 0.2 * 2 = 2.4 and
  // 3.2. Status -1 means a member outside the active range, one that merely touches it at 0.25
  // included; status 1 means a number outside 1 to 3.
  for (const Case& c : {Case{0, 1, 1, 0, 1, 3}, Case{0, 1, 3, 0, 3, 5}, Case{0.25f, 0.75f, 1, -1, 0, 0},
                        Case{0.25f, 0.75f, 2, 0, 2, 4}, Case{0.25f, 0.75f, 3, 0, 3, 4},
                        Case{0.3f, 0.4f, 2, 0, 2.4f, 3.2f}, Case{0.3f, 0.4f, 3, -1, 0, 0},
                        Case{0, 1, 0, 1, 0, 0}, Case{0, 1, 4, 1, 0, 0}}) {
    const auto comp = Composite(c.a, c.b);
    EXPECT_EQ(CRV_COMPOSITE_COUNT(comp.data()), 3);
    std::vector<int32_t> member(64, -7);
    int32_t status = 99;
    CRV_COMPOSITE_MEMBER(comp.data(), &c.k, member.data(), &status);
    EXPECT_EQ(status, c.status) << c.a << " " << c.b << " " << c.k;
    if (c.status != 0) {
      EXPECT_EQ(member[0], -7); // nothing copied
      continue;
    }
    EXPECT_EQ(member[0], 101);
    // The first data word is k, which tells which member was copied.
    EXPECT_EQ(std::bit_cast<float>(member[21]), float(c.k));
    EXPECT_FLOAT_EQ(std::bit_cast<float>(member[18]), c.r0);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(member[19]), c.r1);
  }
}

// Words 0 and 1 are u at the start and end, 2 and 3 its derivatives there, and 4 to 7 the same for
// v. Reversing swaps the two ends and negates the derivatives, since the parameter then runs the
// other way.
void ExpectSegment(const float* got, const float* want, bool reversed, const char* what) {
  const int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  const int rev[8] = {1, 0, 3, 2, 5, 4, 7, 6};
  for (int w = 0; w < 8; ++w) {
    const float expect = reversed ? (w % 4 >= 2 ? -want[rev[w]] : want[rev[w]]) : want[order[w]];
    EXPECT_NEAR(got[w], expect, 1e-6f) << what << " word " << w;
  }
}

TEST(LoopExtract, ForwardRoundTheWholeLoopFromOneSegment) {
  const auto face = EightFace();
  const auto loop = EightCorners();
  // The end lies before the start on the same segment, so a forward walk must go all the way
  // round. The runs are segments 5 and 6, 7 and 8, 1 to 3, then 4 and 5: nine pieces, with segment
  // 5 cut twice.
  const auto x = Extract(face, 2, 5, 0.5f, 2, 5, 0.25f, 1);
  ASSERT_EQ(x.status, 0);
  EXPECT_EQ(x.runCounts, (std::vector<int32_t>{2, 2, 3, 2}));
  ASSERT_EQ(x.count, 9);
  const float* s5 = Source(loop, 5);
  EXPECT_NEAR(x.Seg(1)[0], 0.5f * (s5[0] + s5[1]), 1e-6f);
  EXPECT_NEAR(x.Seg(1)[4], 0.5f * (s5[4] + s5[5]), 1e-6f);
  EXPECT_NEAR(x.Seg(1)[1], s5[1], 1e-6f);
  ExpectSegment(x.Seg(2), Source(loop, 6), false, "segment 6");
  ExpectSegment(x.Seg(3), Source(loop, 7), false, "segment 7");
  ExpectSegment(x.Seg(5), Source(loop, 1), false, "segment 1");
  ExpectSegment(x.Seg(8), Source(loop, 4), false, "segment 4");
  EXPECT_NEAR(x.Seg(9)[0], s5[0], 1e-6f);
  EXPECT_NEAR(x.Seg(9)[1], 0.75f * s5[0] + 0.25f * s5[1], 1e-6f);
}

TEST(LoopExtract, BackwardSegmentsRunFromEndToStart) {
  const auto face = EightFace();
  const auto loop = EightCorners();
  // From the middle of segment 6 back to the middle of segment 4, then from
  // segment 2 (edge 1) back round to segment 7 (edge 3).
  const auto x = Extract(face, 2, 6, 0.5f, 2, 4, 0.5f, 0);
  ASSERT_EQ(x.status, 0);
  EXPECT_EQ(x.runCounts, (std::vector<int32_t>{3}));
  const float* s6 = Source(loop, 6);
  EXPECT_NEAR(x.Seg(1)[0], 0.5f * (s6[0] + s6[1]), 1e-6f);
  // Walking backward, the piece ends where segment 6 starts.
  EXPECT_NEAR(x.Seg(1)[1], s6[0], 1e-6f);
  ExpectSegment(x.Seg(2), Source(loop, 5), true, "segment 5 reversed");
  const float* s4 = Source(loop, 4);
  EXPECT_NEAR(x.Seg(3)[0], s4[1], 1e-6f);
  EXPECT_NEAR(x.Seg(3)[1], 0.5f * (s4[0] + s4[1]), 1e-6f);

  const auto y = Extract(face, 1, 2, 0.5f, 3, 7, 0.5f, 0);
  ASSERT_EQ(y.status, 0);
  // Edge 1 gives segments 2 and 1, then the walk wraps to edge 3 for segments 8 and 7.
  EXPECT_EQ(y.runCounts, (std::vector<int32_t>{2, 2}));
  ExpectSegment(y.Seg(2), Source(loop, 1), true, "segment 1 reversed");
  ExpectSegment(y.Seg(3), Source(loop, 8), true, "segment 8 reversed");
  const float* s7 = Source(loop, 7);
  EXPECT_NEAR(y.Seg(4)[0], s7[1], 1e-6f);
  EXPECT_NEAR(y.Seg(4)[1], 0.5f * (s7[0] + s7[1]), 1e-6f);
}

TEST(LoopExtract, CutParametersSnapToTheSegmentEnds) {
  const auto face = EightFace();
  const auto loop = EightCorners();
  const auto x = Extract(face, 1, 1, 0.0005f, 1, 2, 0.9995f, 1);
  ASSERT_EQ(x.status, 0);
  // The snapped values are written back exactly, hence the comparison without a tolerance.
  EXPECT_EQ(x.startParam, 0.0f);
  EXPECT_EQ(x.endParam, 1.0f);
  EXPECT_EQ(x.count, 2);
  ExpectSegment(x.Seg(1), Source(loop, 1), false, "segment 1");
  ExpectSegment(x.Seg(2), Source(loop, 2), false, "segment 2");
}

TEST(LoopExtract, OneSegmentPieces) {
  const auto face = EightFace();
  const auto loop = EightCorners(); // kept alive: s5 points into it
  const float* s5 = Source(loop, 5);
  // Here the end lies ahead of the start in the walking direction, so one piece results instead of
  // a trip round the loop.
  const auto f = Extract(face, 2, 5, 0.25f, 2, 5, 0.75f, 1);
  ASSERT_EQ(f.count, 1);
  EXPECT_EQ(f.runCounts, (std::vector<int32_t>{1}));
  EXPECT_NEAR(f.Seg(1)[0], 0.75f * s5[0] + 0.25f * s5[1], 1e-6f);
  EXPECT_NEAR(f.Seg(1)[1], 0.25f * s5[0] + 0.75f * s5[1], 1e-6f);
  const auto b = Extract(face, 2, 5, 0.75f, 2, 5, 0.25f, 0);
  ASSERT_EQ(b.count, 1);
  EXPECT_NEAR(b.Seg(1)[0], 0.25f * s5[0] + 0.75f * s5[1], 1e-6f);
  EXPECT_NEAR(b.Seg(1)[1], 0.75f * s5[0] + 0.25f * s5[1], 1e-6f);
  // Equal cuts give an empty stretch with status 0, neither a failure nor the whole loop.
  const auto none = Extract(face, 2, 5, 0.5f, 2, 5, 0.5f, 1);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.runs, 0);
}

TEST(LoopExtract, NumbersOutsideTheLoop) {
  const auto face = EightFace();
  EXPECT_EQ(Extract(face, 1, 1, 0.5f, 2, 5, 0.5f, 1, 2).status, 1); // no loop 2
  EXPECT_EQ(Extract(face, 1, 1, 0.5f, 4, 9, 0.5f, 1).status, 1);    // no edge 4
  EXPECT_EQ(Extract(face, 1, 5, 0.5f, 2, 5, 0.5f, 1).status, 1);    // segment 5 is not on edge 1
}

// Four one-segment edges; edge 2 is 0.002 long, under the tolerance.
GeometryBlob FaceWithShortEdge(float u0, float v0, float u1, float v1) {
  // With one segment per edge, edge and segment numbers coincide. The short edge runs from (u0,
  // v0) to (u1, v1), between edges 1 and 3.
  const auto loop = f7test::PolygonLoop({0.1f, 0.1f, u0, v0, u1, v1, 0.1f, 0.9f});
  return FaceWithEdges({loop}, {{1, 1, 1, 1}});
}

TEST(LoopExtract, OneSegmentEdgesThatCloseUpOnTheSurface) {
  const auto face = FaceWithShortEdge(0.9f, 0.1f, 0.9f, 0.102f);
  // From edge 1 to edge 3 edge 2 is a middle edge before any wrap: kept.
  const auto kept = Extract(face, 1, 1, 0.5f, 3, 3, 0.5f, 1);
  EXPECT_EQ(kept.runCounts, (std::vector<int32_t>{1, 1, 1}));
  // From edge 4 round to edge 3 it comes after the wrap: dropped.
  const auto dropped = Extract(face, 4, 4, 0.5f, 3, 3, 0.5f, 1);
  // The runs are edges 4, 1 and 3; with edge 2 kept there would be four.
  EXPECT_EQ(dropped.runCounts, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(dropped.count, 3);
  EXPECT_NEAR(dropped.Seg(3)[0], 0.9f, 1e-6f); // edge 3 follows edge 1 directly
  EXPECT_NEAR(dropped.Seg(3)[4], 0.102f, 1e-6f);
  // The same walk over a short edge on the seam u = 0 of a surface marked
  // closed in u keeps it.
  auto seam = FaceWithShortEdge(0.0f, 0.1f, 0.0f, 0.102f);
  // Word 22 is the closed-in-u mark. Clearing it below drops the edge again, so lying at u = 0 is
  // not enough to keep it.
  seam.words[22] = 1;
  EXPECT_EQ(Extract(seam, 4, 4, 0.5f, 3, 3, 0.5f, 1).count, 4);
  seam.words[22] = 0;
  EXPECT_EQ(Extract(seam, 4, 4, 0.5f, 3, 3, 0.5f, 1).count, 3);
}

} // namespace
