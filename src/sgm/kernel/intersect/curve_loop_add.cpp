// A curve lying on a trimmed surface made into one more trimming loop: the
// curve approximated by (u, v) segments in the parent's unit square, checked
// against the region the existing loops bound, appended to the unpacked loop
// tables and the trimmed surface built again.
#include <algorithm>
#include <bit>
#include <cmath>

#include "sgm/builders/builders.h"
#include "sgm/builders/pool_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// Word 0 of a blob is its type: 1002 is required of the face, and 105 sends the curve through the
// member-by-member branch.
constexpr int32_t kTrimmedSurface = 1002, kCompositeCurve = 105;
// Each row of the edge table has kColumns entries, so a loop may hold 200 edges at most. A segment
// is four words of u, four of v and its box in words 8 to 11.
constexpr int32_t kColumns = 200, kSegWords = 12;
constexpr float kSeamTol = 0.0001f;
constexpr int32_t kSamples = 50;

using trimcut::Real;

// Positions stored in the blob are 1-based, hence each -1. The tail holds the loop count, the
// parent's offset, the box and then every loop as a count followed by its segments; the edge rows
// stand behind the parent. On entry n is the row stride of table, on return the loop count, so the
// caller has to know beforehand how many rows it needs.
void Unpack(const int32_t* blob, int32_t* n, int32_t* segCounts, int32_t* edgeCounts, int32_t* table, float* segs,
            int32_t columns, float* box[4], int32_t* company, int32_t* xform, float* matrix, int32_t* parent) {
  // Taken before *n is overwritten. The table is stored column by column: edge j of loop i, with j
  // from 1, sits at (j - 1) * rows + i. With 3 rows the second edge of the first loop is at index
  // 3.
  const int32_t rows = *n;
  utlclearwords(table, columns * rows);
  *company = blob[2];
  *xform = blob[3] != 0 ? 1 : 0;
  for (int32_t i = 0; i < 12; ++i) matrix[i] = Real(blob, 6 + i);
  const int32_t tail = blob[5] - 1;
  *n = blob[tail];
  *parent = blob[5] + blob[tail + 1] - 1;
  for (int32_t i = 0; i < 4; ++i) *box[i] = Real(blob, tail + 2 + i);
  int32_t w = tail + 6;
  int64_t total = 0;
  for (int32_t i = 0; i < *n; ++i) {
    const int32_t c = blob[w];
    segCounts[i] = c;
    // Loops lie end to end in segs without separators. Where one starts can be found only by
    // summing the counts before it, as the chaining step in TRIMSRF_ADD_CURVE_LOOP does.
    utlcopywords(blob + w + 1, segs + kSegWords * total, kSegWords * c);
    total += c;
    w += 1 + kSegWords * c;
  }
  // Word 1 of the parent is its length, so this lands just behind it. Each row is an edge count
  // followed by that many segment counts.
  const int32_t* row = blob + (*parent - 1) + blob[*parent];
  for (int32_t i = 0; i < *n; ++i) {
    edgeCounts[i] = row[0];
    for (int32_t j = 1; j <= row[0]; ++j) table[(j - 1) * rows + i] = row[j];
    row += 1 + row[0];
  }
}

// Appending a row changes the stride of every column, so the old entries must move as well. With 2
// rows, the second edge of the first loop goes from index 2 to index 3. The table needs room for
// (rows + 1) * columns words and work for rows * columns; m must not exceed columns.
int32_t RowAppend(int32_t* n, int32_t columns, int32_t* table, int32_t m, const int32_t* list,
                  const int32_t* edgeCounts, int32_t* work, int32_t flag) {
  if (flag != 1 && flag != -1) return 1;
  const int32_t rows = *n, next = rows + 1;
  // The old layout is saved first because the new positions overlap it.
  utlcopywords(table, work, rows * columns);
  utlclearwords(table, next * columns);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < edgeCounts[i]; ++j) table[j * next + i] = work[j * rows + i];
  *n = next;
  // The entries come from list; edgeCounts is read for the old rows only.
  for (int32_t j = 0; j < m; ++j) table[j * next + rows] = list[j];
  return 0;
}

bool OnSeamLine(float x) { return x <= kSeamTol || static_cast<float>(std::fabs(1.0f - x)) <= kSeamTol; }

// Segments with an end on the seam line of coordinate w (0 u, 1 v).
int32_t SeamEnds(const float* segs, int32_t count, int32_t w) {
  // Words 0 and 1 are the ends in u, words 4 and 5 those in v. A segment with both ends on the
  // line counts once.
  int32_t ends = 0;
  for (int32_t i = 0; i < count; ++i, segs += kSegWords)
    if (OnSeamLine(segs[4 * w]) || OnSeamLine(segs[4 * w + 1])) ++ends;
  return ends;
}

// Returns 1 to refuse the loop and 0 to accept it. The seam count comes first since it needs no
// evaluation; then every segment is sampled against the face.
int32_t InsideCheck(int32_t loop, const int32_t* face, const float* segs, int32_t count) {
  for (int32_t w = 0; w < 2; ++w) {
    if (face[22 + w] != 1) continue;
    const int32_t ends = SeamEnds(segs, count, w);
    // Only a count of exactly two or three refuses; none, one, or four and more go on to the
    // sampling.
    if (ends == 2 || ends == 3) return 1;
  }
  const int32_t tail = face[5] - 1;
  const float uLo = Real(face, tail + 2), vLo = Real(face, tail + 4);
  const float du = Real(face, tail + 3) - uLo, dv = Real(face, tail + 5) - vLo;
  const float step = 1.0f / kSamples;
  // For a first loop, or on a surface closed in either direction, a sample refuses only when the
  // answer is below -10. For a later loop on an open surface any answer other than 0 does.
  const bool outsideOnly = loop == 1 || face[22] + face[23] > 0;
  const int32_t two = 2, order = 0;
  for (int32_t i = 0; i < count; ++i, segs += kSegWords) {
    // Both ends are included, so each segment gives 51 samples.
    for (int32_t k = 0; k <= kSamples; ++k) {
      const float t = static_cast<float>(k) * step;
      float uv[2];
      HERMITE_CRV_EVAL_1(&two, segs, &t, &order, uv);
      // The region test takes parameters relative to the face's box: with uLo 0.2 and uHi 0.6, a u
      // of 0.3 becomes 0.25.
      const float u = (uv[0] - uLo) / du, v = (uv[1] - vLo) / dv;
      int32_t r = 0;
      // A nonzero word 4 swaps the two directions, so v is passed first.
      if (face[4] != 0) {
        TRIM_UV_INSIDE(face, &v, &u, &r);
      } else {
        TRIM_UV_INSIDE(face, &u, &v, &r);
      }
      if (outsideOnly ? r < -10 : r != 0) return 1;
    }
  }
  return 0;
}

// The n segments the approximation wrote after the new loop's segments so
// far, split into runs and recorded as its edges, each run's box words set
// and box the last run's box: false when the edges would pass the edge
// table's columns.
bool RecordRuns(int32_t n, float* segs, int32_t cu, int32_t cv, int32_t collapsed, int32_t* edges,
                int32_t* segments, int32_t* edgeSegments, float* box) {
  float* run = segs + kSegWords * int64_t(*segments);
  int32_t runCount = 1, broken = 0;
  // The default is one run of all n segments; it stands unless a call below splits it.
  int32_t runs[kColumns] = {n};
  if (cu + cv != 0 && n > 1) TRIM_LOOP_CONTINUITY(&cu, &cv, &n, run, &runCount, runs, &broken);
  // An unbroken answer discards whatever the continuity call left in runs. The jump search is made
  // only in that case, and only with collapsed set; a jump after segment 3 of 8 gives runs of 3
  // and 5.
  if (broken == 0) {
    runCount = 1;
    runs[0] = n;
    if (collapsed > 0 && n > 1) {
      int32_t first = 0, rest = 0, found = 0;
      TRIM_FIND_JUMP(&n, run, &first, &rest, &found);
      if (found != 0 && first > 0) {
        runCount = 2;
        runs[0] = first;
        runs[1] = n - first;
      }
    }
  }
  for (int32_t r = 0; r < runCount; ++r) {
    // Tested per run, so the runs recorded before the limit was met stay in edges, segments and
    // edgeSegments.
    if (*edges >= kColumns) return false;
    edgeSegments[(*edges)++] = runs[r];
    TRIM_LOOP_UV_BOX_2(&runs[r], segs + kSegWords * int64_t(*segments), box);
    *segments += runs[r];
  }
  return true;
}

} // namespace

extern "C" {

void TRIMSRF_BLOB_UNPACK(const int32_t* blob, int32_t* n, int32_t* segCounts, int32_t* edgeCounts, int32_t* table,
                         float* segs, float* uLo, float* uHi, float* vLo, float* vHi, int32_t* company,
                         int32_t* xform, float* matrix, int32_t* parent) {
  float* box[4] = {uLo, uHi, vLo, vHi};
  Unpack(blob, n, segCounts, edgeCounts, table, segs, kColumns, box, company, xform, matrix, parent);
}

void TRIMSRF_BLOB_UNPACK_2(const int32_t* blob, int32_t* n, int32_t* segCounts, int32_t* edgeCounts, int32_t* table,
                           float* segs, const int32_t* columns, float* uLo, float* uHi, float* vLo, float* vHi,
                           int32_t* company, int32_t* xform, float* matrix, int32_t* parent) {
  float* box[4] = {uLo, uHi, vLo, vHi};
  Unpack(blob, n, segCounts, edgeCounts, table, segs, *columns, box, company, xform, matrix, parent);
}

// Yields a 1-based position. With blob[5] = 31 and blob[31] = 40 the parent is at 70, index 69.
// Any other type is its own parent, at position 1.
void TRIMSRF_BLOB_UNPACK_3(const int32_t* blob, int32_t* parent) {
  *parent = blob[0] == kTrimmedSurface ? blob[5] + blob[blob[5]] - 1 : 1;
}

void TRIMSRF_LOOP_INSIDE_CHECK(const int32_t* loop, const int32_t* face, const float* segs, const int32_t* count,
                               int32_t* status) {
  *status = InsideCheck(*loop, face, segs, *count);
}

int32_t TRIMSRF_EDGE_ROW_APPEND(int32_t* n, int32_t* table, const int32_t* m, const int32_t* list,
                                const int32_t* edgeCounts, int32_t* work, const int32_t* flag) {
  return RowAppend(n, kColumns, table, *m, list, edgeCounts, work, *flag);
}

int32_t TRIMSRF_EDGE_ROW_APPEND_2(int32_t* n, const int32_t* columns, int32_t* table, const int32_t* m,
                                  const int32_t* list, const int32_t* edgeCounts, int32_t* work,
                                  const int32_t* flag) {
  return RowAppend(n, *columns, table, *m, list, edgeCounts, work, *flag);
}

// Status 1 means a wrong face type, no memory, too many edges or a failed build; 5 no segments or
// a loop refused by the inside check; 3 a failure in the seam processing and 4 one in the
// chaining. A composite curve can also return the status of its member walk. The new loop's edges
// and segments are left in the caller's arrays as well.
void TRIMSRF_ADD_CURVE_LOOP(const int32_t* face, int32_t* curve, const int32_t* collapsed, const int32_t* flags,
                            int32_t* result, int32_t* edges, int32_t* segments, int32_t* edgeSegments,
                            float* segs, int32_t* status) {
  if (face[0] != kTrimmedSurface) {
    *status = 1;
    return;
  }
  *status = 0;
  // The approximation works on a copy of the parent (its area is cached
  // there) and copies composite members behind its scratch. The curve lies
  // in model space, so the copy carries the face's placement.
  const int32_t tail = face[5] - 1;
  const int32_t* source = face + tail + face[tail + 1] - 1;
  const int64_t parentWords = source[1];
  // One allocation holds the approximation's scratch, the parent copy and one member; the
  // composite's own length bounds any member inside it.
  PoolWords scratch(trimcut::kApproxWords + parentWords + curve[1] + 1);
  if (!scratch) {
    *status = 1;
    return;
  }
  float* work = scratch.words();
  int32_t* parent = scratch.ints() + trimcut::kApproxWords;
  int32_t* member = parent + parentWords;
  utlcopywords(source, parent, static_cast<int32_t>(parentWords));
  trimcut::PlaceLikeFace(face, parent);
  const int32_t cu = parent[22], cv = parent[23];
  const bool closed = cu != 0 || cv != 0;

  *edges = 0;
  *segments = 0;
  // An inverted box, so the first real extent replaces every bound.
  float box[4] = {1e9f, -1e9f, 1e9f, -1e9f};
  if (curve[0] != kCompositeCurve) {
    int32_t n = 0;
    CRV_APPROX_SEGMENTS(curve, parent, &cu, &cv, collapsed, flags, work, &n, segs);
    // With n = 0 this still records one edge of no segments; the *segments == 0 test further down
    // then ends with status 5.
    if (!RecordRuns(std::max(n, 0), segs, cu, cv, *collapsed, edges, segments, edgeSegments, box)) {
      *status = 1;
      return;
    }
  } else {
    const int32_t st = trimcut::ForEachMember(curve, member, [&](int32_t k) {
      int32_t n = 0;
      float* run = segs + kSegWords * int64_t(*segments);
      CRV_APPROX_SEGMENTS(member, parent, &cu, &cv, collapsed, flags, work, &n, run);
      if (n <= 0) return 0;
      // The run is shifted against the last segment already written. *segments > 0 keeps run -
      // kSegWords from pointing before the start of segs.
      if (closed && *collapsed == 0 && k != 1 && *segments > 0) TRIM_LOOP_SHIFT(&cu, &cv, &n, run, run - kSegWords);
      return RecordRuns(n, segs, cu, cv, *collapsed, edges, segments, edgeSegments, box) ? 0 : 1;
    });
    if (st != 0) {
      *status = st;
      return;
    }
    // RecordRuns leaves only the last run's box, so the box is taken again over all members'
    // segments.
    TRIM_LOOP_UV_BOX_2(segments, segs, box);
  }
  // A loop without segments bounds nothing; it is not appended.
  if (*segments == 0) {
    *status = 5;
    return;
  }

  // The loop tables with room for the new loop, the splits the seam
  // processing may make and the chaining's output areas.
  const int32_t nL = face[tail], rows = nL + 1;
  int64_t old = 0;
  for (int32_t i = 0, w = tail + 6; i < nL; ++i, w += 1 + kSegWords * face[w]) old += face[w];
  const int64_t records = 3 * (old + *segments) + 200;
  // One row more than the loops including the new one. With two old loops rows is 3, and the table
  // gets 4 * 200 = 800 words.
  const int64_t tableWords = int64_t(kColumns) * (rows + 1);
  const int64_t chainWords = 4 * int64_t(kColumns) + kSegWords * records + 2 * int64_t(kColumns);
  PoolWords block(3 * int64_t(rows + 1) + tableWords + kSegWords * records + tableWords + chainWords);
  if (!block) {
    *status = 1;
    return;
  }
  int32_t* segCounts = block.ints();
  int32_t* edgeCounts = segCounts + rows + 1;
  int32_t* loopFlags = edgeCounts + rows + 1;
  int32_t* table = loopFlags + rows + 1;
  float* all = reinterpret_cast<float*>(table + tableWords);
  int32_t* rowWork = reinterpret_cast<int32_t*>(all + kSegWords * records);
  float* ends = reinterpret_cast<float*>(rowWork + tableWords);
  float* chain = ends + 4 * kColumns;

  // n must hold the old loop count here, because the unpacking uses it as the stride.
  int32_t n = nL, company = 0, xform = 0;
  float uLo = 0, uHi = 0, vLo = 0, vHi = 0, matrix[12];
  int32_t K = 0;
  TRIMSRF_BLOB_UNPACK(face, &n, segCounts, edgeCounts, table, all, &uLo, &uHi, &vLo, &vHi, &company, &xform, matrix,
                      &K);
  // Unpacking wrote exactly old segments, so the new loop follows as the last one, matching its
  // row nL in the count arrays.
  utlcopywords(segs, all + kSegWords * old, kSegWords * *segments);

  const int32_t next = nL + 1;
  int32_t inside = 0;
  TRIMSRF_LOOP_INSIDE_CHECK(&next, face, segs, segments, &inside);
  if (inside != 0) {
    *status = 5;
    return;
  }

  segCounts[nL] = *segments;
  edgeCounts[nL] = *edges;
  const int32_t append = 1;
  TRIMSRF_EDGE_ROW_APPEND(&n, table, edges, edgeSegments, edgeCounts, rowWork, &append);
  int32_t answer = 0;
  if (closed) {
    // The processing may change n, and the kept count tells whether it did.
    const int32_t before = n, boxOnly = 0;
    TRIM_LOOP_PROCESS(&n, &n, edgeCounts, table, segCounts, &cu, &cv, box, collapsed, flags, all, &boxOnly,
                      &answer);
    if (answer != 0) {
      *status = 3;
      return;
    }
    *segments = segCounts[n - 1];
    // Same number of loops: the new one is still the last row, and its segments start after the
    // sum of all earlier counts.
    if (n == before) {
      int64_t first = 0;
      for (int32_t i = 0; i < n - 1; ++i) first += segCounts[i];
      TRIM_LOOP_CHAIN(&n, &n, &segCounts[n - 1], &edgeCounts[n - 1], table, &cu, &cv, all + kSegWords * first, ends,
                      chain, reinterpret_cast<int32_t*>(chain), &answer);
    } else {
      const int32_t one = 1;
      TRIM_LOOP_CHAIN(&n, &one, &segCounts[0], &edgeCounts[0], table, &cu, &cv, all, ends, chain,
                      reinterpret_cast<int32_t*>(chain), &answer);
      // The loop count changed, so the first loop is chained and the trimmed surface's box grows
      // to cover that loop's segment boxes.
      for (int32_t i = 0; i < segCounts[0]; ++i) {
        const float* r = all + kSegWords * int64_t(i);
        uLo = std::min(uLo, r[8]);
        uHi = std::max(uHi, r[9]);
        vLo = std::min(vLo, r[10]);
        vHi = std::max(vHi, r[11]);
      }
    }
  } else {
    // On an open surface the loop is chained from the caller's arrays, as a table of a single row.
    const int32_t one = 1;
    TRIM_LOOP_CHAIN(&one, &one, segments, edges, edgeSegments, &cu, &cv, segs, ends, chain,
                    reinterpret_cast<int32_t*>(chain), &answer);
  }
  if (answer != 0) {
    *status = 4;
    return;
  }
  // The stored parent goes in, not the placed copy: the placement travels separately in xform and
  // matrix.
  if (GeoBuildTrimmedSurfaceChecked(face + K - 1, &n, segCounts, edgeCounts, table, all, &uLo, &uHi, &vLo, &vHi,
                                    &company, &xform, matrix, loopFlags, result) != 0)
    *status = 1;
}

} // extern "C"
