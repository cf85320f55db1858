// A curve added to a trimmed surface as a new trimming loop: the unpacked
// loop tables, the row append, the inside check and the whole routine.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "trimmed_cut_fixtures.h"

namespace {

using f7test::Blob;
using f7test::GeometryBlob;
using f7test::PolygonLoop;

// Output buffers for the unpack calls, filled with -1 so that a word the routine never wrote shows
// up. There is room for four loops and twenty segments of 12 floats, and the table holds five rows
// of 200 columns. A test with more loops or segments has to enlarge these first.
struct Unpacked {
  int32_t n = 0, company = -1, xform = -1, parent = -1;
  std::vector<int32_t> segCounts = std::vector<int32_t>(4, -1), edgeCounts = std::vector<int32_t>(4, -1);
  std::vector<int32_t> table = std::vector<int32_t>(1000, -1);
  std::vector<float> segs = std::vector<float>(12 * 20, -1);
  float box[4] = {}, matrix[12] = {};
};

// The loop count is read from the face itself: words[5] holds its one-based position, hence the
// -1. With columns left at 0 the table gets the fixed width of the plain entry point; another
// value goes to the variant that takes the width as an argument.
Unpacked Unpack(const GeometryBlob& face, int32_t columns = 0) {
  Unpacked u;
  u.n = face.words[face.words[5] - 1];
  if (columns == 0) {
    TRIMSRF_BLOB_UNPACK(face.data(), &u.n, u.segCounts.data(), u.edgeCounts.data(), u.table.data(), u.segs.data(),
                        &u.box[0], &u.box[1], &u.box[2], &u.box[3], &u.company, &u.xform, u.matrix, &u.parent);
  } else {
    TRIMSRF_BLOB_UNPACK_2(face.data(), &u.n, u.segCounts.data(), u.edgeCounts.data(), u.table.data(), u.segs.data(),
                          &columns, &u.box[0], &u.box[1], &u.box[2], &u.box[3], &u.company, &u.xform, u.matrix,
                          &u.parent);
  }
  return u;
}

TEST(LoopTables, UnpackedFaceGivesItsLoopsEdgesAndParent) {
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  // The four box values differ per side in u (0.1 to 0.9), so swapped box outputs would fail
  // below.
  GeometryBlob face = f7test::TrimmedFace(f7test::UnitPlane(), {f7test::UnitSquare(), hole}, 0, 0.1f, 0.9f, 0, 1);
  // The outer loop as edges of 3 and 1 segments, the hole as one edge.
  face.words.resize(face.words.size() - 4);
  face.words.insert(face.words.end(), {2, 3, 1, 1, 4});
  // words[1] is the total length of the blob, so it has to be set again once the edge list has
  // grown from four words to five.
  face.words[1] = static_cast<int32_t>(face.words.size());
  face.words[2] = 777;
  face.Placement({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5});

  const Unpacked u = Unpack(face);
  EXPECT_EQ(u.n, 2);
  EXPECT_EQ(std::vector<int32_t>(u.segCounts.begin(), u.segCounts.begin() + 2), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(std::vector<int32_t>(u.edgeCounts.begin(), u.edgeCounts.begin() + 2), (std::vector<int32_t>{2, 1}));
  // Column by column with two rows: (3, 4), (1, 0), then zeros.
  EXPECT_EQ(std::vector<int32_t>(u.table.begin(), u.table.begin() + 6), (std::vector<int32_t>{3, 4, 1, 0, 0, 0}));
  // Two rows by 200 columns make 400 words. Index 399 is the last one cleared, and 400 must keep
  // its -1.
  EXPECT_EQ(u.table[399], 0);
  EXPECT_EQ(u.table[400], -1);
  // Segments of successive loops are stored without a gap. The outer square takes 0 to 3, so the
  // hole starts at segment 4, and its last side, segment 7, ends at u = 0.4 where the hole began.
  EXPECT_EQ(u.segs[12 * 4], 0.4f);
  EXPECT_EQ(u.segs[12 * 7 + 1], 0.4f);
  EXPECT_FLOAT_EQ(u.box[0], 0.1f);
  EXPECT_FLOAT_EQ(u.box[1], 0.9f);
  EXPECT_EQ(u.company, 777);
  EXPECT_EQ(u.xform, 1);
  EXPECT_EQ(u.matrix[11], 5.0f);
  // The parent comes back as a one-based position; the word found there is the type of the plane.
  EXPECT_EQ(face.words[u.parent - 1], 1013);

  // With three columns just 2 x 3 = 6 words are written, so the seventh still holds -1.
  const Unpacked narrow = Unpack(face, 3);
  EXPECT_EQ(std::vector<int32_t>(narrow.table.begin(), narrow.table.begin() + 7),
            (std::vector<int32_t>{3, 4, 1, 0, 0, 0, -1}));

  int32_t parent = -1;
  TRIMSRF_BLOB_UNPACK_3(face.data(), &parent);
  EXPECT_EQ(parent, u.parent);
  TRIMSRF_BLOB_UNPACK_3(f7test::UnitPlane().data(), &parent);
  // An untrimmed surface counts as its own parent, which starts at word one.
  EXPECT_EQ(parent, 1);
}

TEST(LoopTables, RowAppendRelaysTheTableUnderTheNewLeadingDimension) {
  // Rows (5, 2) and (4) of a two-row table.
  std::vector<int32_t> table(600, 0);
  // Stored column by column with two rows, (5, 2) and (4) become 5, 4, 2, 0. The 600 words leave
  // exactly enough room for a third row of 200 columns.
  table[0] = 5, table[1] = 4, table[2] = 2;
  const std::vector<int32_t> edgeCounts = {2, 1};
  const std::vector<int32_t> list = {1, 1, 1};
  const int32_t m = 3;
  // Flags 0 and 2 are refused with a return of 1, and the count, the table and the work array all
  // stay as they were.
  for (int32_t flag : {0, 2}) {
    std::vector<int32_t> t = table, work(400, -3);
    int32_t n = 2;
    EXPECT_EQ(TRIMSRF_EDGE_ROW_APPEND(&n, t.data(), &m, list.data(), edgeCounts.data(), work.data(), &flag), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t, table);
    EXPECT_EQ(work, std::vector<int32_t>(400, -3));
  }
  for (int32_t flag : {1, -1}) {
    std::vector<int32_t> t = table, work(400, 0);
    int32_t n = 2;
    EXPECT_EQ(TRIMSRF_EDGE_ROW_APPEND(&n, t.data(), &m, list.data(), edgeCounts.data(), work.data(), &flag), 0);
    EXPECT_EQ(n, 3);
    // A third row changes the stride, so old entries move: the 2 goes from index 2 to index 3. The
    // new row 1, 1, 1 lands at indices 2, 5 and 8.
    EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + 10), (std::vector<int32_t>{5, 4, 1, 2, 0, 1, 0, 0, 1, 0}));
  }
  // Three columns: only 3 x 3 words are laid out.
  std::vector<int32_t> t(12, -5), work(6, 0);
  t[0] = 5, t[1] = 4, t[2] = 2, t[3] = 0, t[4] = 0, t[5] = 0;
  int32_t n = 2, columns = 3, flag = 1;
  EXPECT_EQ(TRIMSRF_EDGE_ROW_APPEND_2(&n, &columns, t.data(), &m, list.data(), edgeCounts.data(), work.data(), &flag),
            0);
  EXPECT_EQ(t, (std::vector<int32_t>{5, 4, 1, 2, 0, 1, 0, 0, 1, -5, -5, -5}));
}

struct InsideCase {
  const char* what;
  bool closed;
  int32_t loop;
  std::vector<float> segs;
  int32_t status;
};

// The face already has its outer loop and a hole, so a new loop is number 3. The band runs from u
// = 0 to u = 1 and so has two ends on the seam lines. Twelve floats of the way back add one
// segment starting at u = 1, a third end; the whole way back makes four.
TEST(LoopInsideCheck, SeamEndsAndSamplesDecide) {
  const auto hole = PolygonLoop({0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f});
  const auto band = f7test::Polyline({0, 0.3f, 0.5f, 0.3f, 1, 0.3f});
  auto round = band;
  const auto back = f7test::Polyline({1, 0.6f, 0.5f, 0.6f, 0, 0.6f});
  round.insert(round.end(), back.begin(), back.end());
  auto three = band;
  three.insert(three.end(), back.begin(), back.begin() + 12);
  const auto touching = PolygonLoop({0.6f, 0.5f, 0.8f, 0.4f, 0.8f, 0.6f});
  const auto intoHole = PolygonLoop({0.55f, 0.5f, 0.8f, 0.4f, 0.8f, 0.6f});
  const auto free = PolygonLoop({0.7f, 0.5f, 0.8f, 0.4f, 0.8f, 0.6f});
  // The touching triangle has its tip at (0.6, 0.5), right on the hole's side. That fails on an
  // open surface but passes on a closed one or as loop 1. A tip at 0.55 lies within the hole and
  // fails even on the closed surface.
  const InsideCase cases[] = {
      {"two seam ends", true, 3, band, 1},
      {"three seam ends", true, 3, three, 1},
      {"four seam ends", true, 3, round, 0},
      {"touching a hole, open", false, 3, touching, 1},
      {"touching a hole, closed", true, 3, touching, 0},
      {"touching as the outer loop", false, 1, touching, 0},
      {"reaching into the hole", true, 3, intoHole, 1},
      {"free of the loops", false, 3, free, 0},
  };
  for (const InsideCase& c : cases) {
    GeometryBlob face = f7test::PlaneFace({hole});
    // The check takes closedness from this word of the face, so the same plane can stand in for
    // both kinds of surface.
    face.words[22] = c.closed ? 1 : 0;
    const int32_t count = static_cast<int32_t>(c.segs.size() / 12);
    int32_t status = -1;
    TRIMSRF_LOOP_INSIDE_CHECK(&c.loop, face.data(), c.segs.data(), &count, &status);
    EXPECT_EQ(status, c.status) << c.what;
  }
}

class AddCurveLoop : public f7test::TrimmedCutTest {
 protected:
  // Starting values that the tests use to tell an untouched output from a written one; the result
  // blob is filled with -7 throughout.
  struct Added {
    int32_t status = -9, edges = -7, segments = -7;
    std::vector<int32_t> edgeSegments = std::vector<int32_t>(200, -7);
    std::vector<float> segs = std::vector<float>(12 * 2000, -7.0f);
    Blob result = Blob(60000, -7);
  };
  // The curve is taken by value, so whatever the routine does to its words cannot reach the
  // caller's blob.
  Added Add(const GeometryBlob& face, Blob curve, int32_t collapsed = 0) {
    Added a;
    const int32_t flags[2] = {0, 0};
    TRIMSRF_ADD_CURVE_LOOP(face.data(), curve.data(), &collapsed, flags, a.result.data(), &a.edges, &a.segments,
                           a.edgeSegments.data(), a.segs.data(), &a.status);
    return a;
  }
};

TEST_F(AddCurveLoop, AnythingButATrimmedSurfaceLeavesTheOutputs) {
  const Added a = Add(f7test::UnitPlane(), f7test::Circle({0.5f, 0.5f, 0}, 0.2f));
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.edges, -7);
  EXPECT_EQ(a.segments, -7);
  EXPECT_EQ(a.edgeSegments[0], -7);
  EXPECT_EQ(a.segs[0], -7.0f);
  EXPECT_EQ(a.result[0], -7);
}

TEST_F(AddCurveLoop, CircleInsideBecomesAClockwiseHole) {
  const auto hole = PolygonLoop({0.1f, 0.1f, 0.1f, 0.3f, 0.3f, 0.3f, 0.3f, 0.1f});
  const Added a = Add(f7test::PlaneFace({hole}), f7test::Circle({0.6f, 0.6f, 0}, 0.2f));
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.result[0], 1002);
  EXPECT_EQ(a.result[a.result[5] - 1], 3);
  EXPECT_EQ(a.edges, 1);
  // A circle is a single edge, so that edge accounts for the whole segment count.
  EXPECT_EQ(a.edgeSegments[0], a.segments);
  int32_t count = 0;
  const float* loop = f7test::LoopSegments(a.result.data(), 3, &count);
  EXPECT_EQ(count, a.segments);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_NEAR(std::hypot(loop[12 * i] - 0.6f, loop[12 * i + 4] - 0.6f), 0.2f, 2e-3f) << i;
  }
  EXPECT_EQ(TRIM_LOOP_IS_CLOCKWISE(&count, loop), 1);
  // The loop table ends with the new loop's edges.
  int32_t K = 0;
  TRIMSRF_BLOB_UNPACK_3(a.result.data(), &K);
  // K is the parent's one-based position, so result[K] is the parent's second word, its length.
  // With K = 50 and a length of 30 the pointer lands on index 79, the first word after the parent,
  // where the loop table starts.
  const int32_t* table = a.result.data() + K - 1 + a.result[K];
  EXPECT_EQ(std::vector<int32_t>(table, table + 12), (std::vector<int32_t>{4, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, count}));
}

TEST_F(AddCurveLoop, OnAPlacedFaceTheLoopLiesUnderTheCurve) {
  // The face moved by 0.1 in x: the circle about (0.6, 0.5) lies over the
  // parent's (0.5, 0.5), and the new face keeps the placement.
  GeometryBlob face = f7test::PlaneFace();
  face.Placement({1, 0, 0, 0.1f, 0, 1, 0, 0, 0, 0, 1, 0});
  const Added a = Add(face, f7test::Circle({0.6f, 0.5f, 0}, 0.2f));
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(a.result[0], 1002);
  EXPECT_EQ(a.result[3], 1);
  // The words carry floats by bit pattern. Entry 3 of the matrix, the x shift, sits at word 9, so
  // the matrix starts at word 6.
  EXPECT_EQ(std::bit_cast<float>(a.result[9]), 0.1f);
  int32_t count = 0;
  const float* loop = f7test::LoopSegments(a.result.data(), 2, &count);
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_NEAR(std::hypot(loop[12 * i] - 0.5f, loop[12 * i + 4] - 0.5f), 0.2f, 2e-3f) << i;
  }
}

TEST_F(AddCurveLoop, ACompositeCurveGivesAnEdgePerMember) {
  // A triangle of three lines joined into one composite.
  const Blob sides[3] = {f7test::Line({0.2f, 0.2f, 0}, {0.8f, 0.2f, 0}), f7test::Line({0.8f, 0.2f, 0}, {0.5f, 0.8f, 0}),
                         f7test::Line({0.5f, 0.8f, 0}, {0.2f, 0.2f, 0})};
  const Blob composite = f7test::Composite({sides[0], sides[1], sides[2]});
  const Added a = Add(f7test::PlaneFace(), composite);
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.edges, 3);
  // The three edge counts have to add up to the total, or segments would belong to no edge.
  EXPECT_EQ(a.edgeSegments[0] + a.edgeSegments[1] + a.edgeSegments[2], a.segments);
  EXPECT_EQ(a.result[a.result[5] - 1], 2);
  int32_t count = 0;
  f7test::LoopSegments(a.result.data(), 2, &count);
  EXPECT_EQ(count, a.segments);
}

TEST_F(AddCurveLoop, LoopsOutsideTheRegionOrEmptyAreRefused) {
  const auto hole = PolygonLoop({0.3f, 0.3f, 0.3f, 0.7f, 0.7f, 0.7f, 0.7f, 0.3f});
  // The first circle reaches x = 1.1, past the outer loop. The second spans 0.4 to 0.6 within a
  // hole from 0.3 to 0.7. The line starts and ends at the same point. All three give status 5 and
  // leave the result blob unwritten.
  struct Case {
    const char* what;
    Blob curve;
  } cases[] = {
      {"across the outer loop", f7test::Circle({0.9f, 0.5f, 0}, 0.2f)},
      {"inside the hole", f7test::Circle({0.5f, 0.5f, 0}, 0.1f)},
      {"a curve without length", f7test::Line({0.2f, 0.2f, 0}, {0.2f, 0.2f, 0})},
  };
  for (const Case& c : cases) {
    const Added a = Add(f7test::PlaneFace({hole}), c.curve);
    EXPECT_EQ(a.status, 5) << c.what;
    EXPECT_EQ(a.result[0], -7) << c.what;
  }
}

TEST_F(AddCurveLoop, OnACylinderAHoleIsAddedAndALoopRoundItRefused) {
  const GeometryBlob face = f7test::CylinderFace();
  const Blob parent = f7test::ClosedCylinder().words;
  const Added hole = Add(face, f7test::OnSurface(PolygonLoop({0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 0.6f, 0.3f}), parent));
  ASSERT_EQ(hole.status, 0);
  EXPECT_EQ(hole.result[hole.result[5] - 1], 2);
  int32_t count = 0;
  const float* loop = f7test::LoopSegments(hole.result.data(), 2, &count);
  EXPECT_EQ(count, hole.segments);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_GE(loop[12 * i], 0.3f - 1e-3f);
    EXPECT_LE(loop[12 * i], 0.6f + 1e-3f);
  }
  // Once round at mid height from a quarter turn: two segments end on the
  // seam lines.
  const Added round = Add(face, f7test::Circle({0, 0, 1}, 1, {0, 1, 0}, {-1, 0, 0}));
  // Two seam ends are also what the inside check refuses in its band case; the whole routine
  // reports the refusal as 5.
  EXPECT_EQ(round.status, 5);
  EXPECT_EQ(round.result[0], -7);
}

TEST_F(AddCurveLoop, NoWorkBlockGivesStatusOne) {
  // Has to be armed right before the call under test, since it applies to the next request to the
  // pool. Status 1 is also the answer for an untrimmed surface, so the status alone does not tell
  // the two apart.
  MemWordPoolRefuseNext(1);
  const Added a = Add(f7test::PlaneFace(), f7test::Circle({0.5f, 0.5f, 0}, 0.2f));
  EXPECT_EQ(a.status, 1);
  EXPECT_EQ(a.result[0], -7);
}

} // namespace
