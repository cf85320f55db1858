// A trimmed surface cut along a closed curve inside its region: the surface
// with the curve as one more hole, and the region inside the curve; old
// holes go to the piece that holds them.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/db/surface_writer.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/intersect/cut_common.h"
#include "sgm/kernel/intersect/trim_clip.h"
#include "sgm/kernel/intersect/trimmed_cut.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/bindings/store_bindings.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

// A segment record is 12 words: words 8 to 11 hold its box as lowest u, highest u, lowest v and
// highest v, and words 0 and 4 give the point used to place a hole.
constexpr int32_t kCompany = 52054, kSegWords = 12;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// Pool indices are 1-based and count 4-byte words, so index 1 is the pool base and index 11 lies
// 40 bytes past it.
template <typename T>
T* PoolAt(int64_t index) {
  return reinterpret_cast<T*>(static_cast<char*>(mempoolbase()) + (index - 1) * 4);
}

// The pointers are null when writing is false, so Trimmed and Surface may be called only after
// writing has been checked.
struct Store {
  bool writing;
  int32_t* ids;
  int32_t* options;
  int32_t* stored;
  float g;
  // 0, or the store's status.
  int32_t Trimmed(int32_t* blob, int32_t k) const {
    int32_t st = 0;
    SgmDbWriteTrimmedSurface(blob, g, &ids[k - 1], &options[0], &options[1], &options[2], &options[3], &st);
    // Only a successful write is counted, so if piece 2 fails after piece 1 was written, the count
    // still includes piece 1.
    if (st == 0) ++*stored;
    return st;
  }
  int32_t Surface(int32_t* blob, int32_t k) const {
    int32_t st = 0;
    SgmDbWriteSurface(blob, g, &ids[k - 1], &options[0], &options[1], &options[2], &options[3], &st);
    if (st == 0) ++*stored;
    return st;
  }
};

// The unpacked tables of one piece: up to `rows` loops of `columns` edges.
struct Tables {
  // The pointers are views into buffers owned elsewhere. The table holds segments per edge, column
  // by column with n as the stride: with n = 3, Cell(2, 3) reads table[7]. Changing n therefore
  // means laying the table out again.
  int32_t n = 0, columns = 0;
  int32_t *segCounts = nullptr, *edgeCounts = nullptr, *table = nullptr;
  float* segs = nullptr;
  float box[4] = {};
  int32_t company = 0, xform = 0, parent = 0;
  float matrix[12] = {};
  int64_t Segments() const { return std::accumulate(segCounts, segCounts + n, int64_t(0)); }
  int32_t Cell(int32_t row, int32_t column) const { return table[(column - 1) * n + (row - 1)]; }
};

// The face cut along a closed curve inside it: piece 1 the face with the
// curve as one more hole, piece 2 the region inside the curve, built over
// the bare parent and placed like the face.
void OneLoop(const Store& s, int32_t* face, int32_t* curve, int32_t* parent, int32_t cu, int32_t cv,
             const int32_t* d, const int32_t* f, float* W1, int32_t* W2, int32_t* out, int32_t* status) {
  int32_t R = 0, N = 0, st = 0;
  // This leaves piece 1 in out and also hands back the curve's own loop: R edges, N segments, the
  // segments per edge in W2 and the records in W1. Piece 2 is built from those.
  TRIMSRF_ADD_CURVE_LOOP(face, curve, d, f, out, &R, &N, W2, W1, &st);
  if (st != 0) {
    *status = 1;
    return;
  }
  // Piece 1 is stored before piece 2 is built, so a later failure can return status 1 with piece 1
  // already written.
  if (s.writing && s.Trimmed(out, 1) != 0) {
    *status = 1;
    return;
  }
  // W1 is shared: the N records stay at the front and scratch starts behind them, at word 60 when
  // N = 5. W1 must have room for both.
  float* scratch = W1 + kSegWords * int64_t(N);
  if (R == 1) {
    TRIM_SEGMENTS_JOIN(&N, &cu, &cv, W1, scratch, reinterpret_cast<int32_t*>(scratch), &st);
  } else {
    const int32_t one = 1;
    float* work = scratch + 4 * int64_t(R);
    TRIM_LOOP_CHAIN(&one, &one, &N, &R, W2, &cu, &cv, W1, scratch, work, reinterpret_cast<int32_t*>(work), &st);
  }
  if (st != 0) {
    *status = 1;
    return;
  }
  // The box starts inverted so that the first segment with values between -100 and 100 replaces
  // it. Segments spanning 0.2 to 0.4 and 0.3 to 0.7 in u give 0.2 to 0.7.
  float box[4] = {100, -100, 100, -100};
  for (int32_t i = 0; i < N; ++i) {
    const float* r = W1 + kSegWords * i;
    box[0] = std::min(box[0], r[8]);
    box[1] = std::max(box[1], r[9]);
    box[2] = std::min(box[2], r[10]);
    box[3] = std::max(box[3], r[11]);
  }
  // Word 1 of a blob is its length in words, so piece 2 is packed directly behind piece 1.
  int32_t* inner = out + out[1];
  const int32_t company = kCompany, noXform = 0;
  // Four edges allow a sub-surface. If building or storing it fails, control falls through and the
  // trimmed surface overwrites the same place in out.
  if (R == 4) {
    SRF_BUILD_SUBSURFACE(&R, parent, W2, W1, &company, &noXform, kIdentity, inner, status);
    if (*status == 0) trimcut::PlaceLikeFace(face, inner);
    if (*status == 0 && (!s.writing || s.Surface(inner, 2) == 0)) return;
  }
  const int32_t one = 1;
  std::vector<int32_t> reversed(1, 0);
  if (GeoBuildTrimmedSurfaceChecked(parent, &one, &N, &R, W2, W1, &box[0], &box[1], &box[2], &box[3], &company,
                                    &noXform, kIdentity, reversed.data(), inner) != 0) {
    *status = 1;
    return;
  }
  // The placement has to be set before the write below, or the stored copy would lack it.
  trimcut::PlaceLikeFace(face, inner);
  // The trimmed surface stands in for a sub-surface that failed.
  *status = s.writing && s.Trimmed(inner, 2) != 0 ? 1 : 0;
}

// The callers set n, columns and the four array pointers first, because the tables are unpacked
// into room they have laid out.
void Unpack(const int32_t* blob, Tables* t) {
  TRIMSRF_BLOB_UNPACK_2(blob, &t->n, t->segCounts, t->edgeCounts, t->table, t->segs, &t->columns, &t->box[0],
                        &t->box[1], &t->box[2], &t->box[3], &t->company, &t->xform, t->matrix, &t->parent);
}

// The hole (its edge row and segments) appended to the piece's tables;
// false when the tables could not take it.
bool AppendHole(Tables* t, const Tables& old, int32_t k, const float* segs) {
  std::vector<int32_t> row(old.edgeCounts[k - 1]);
  for (int32_t j = 1; j <= old.edgeCounts[k - 1]; ++j) row[j - 1] = old.Cell(k, j);
  // The offset must be taken before the append, which adds the new loop to segCounts. With loops
  // of 4 and 6 segments the hole's records start at word 120.
  const int64_t at = t->Segments();
  const int32_t before = t->n, m = static_cast<int32_t>(row.size());
  TRIMSRF_LOOP_APPEND(&t->n, t->segCounts, t->edgeCounts, &t->columns, t->table, &m, row.data());
  // The append reports no status; an unchanged n is the sign that it failed.
  if (t->n == before) return false;
  utlcopywords(segs, t->segs + kSegWords * at, kSegWords * old.segCounts[k - 1]);
  return true;
}

// Splits the whole parent along the curve, puts the face's outer loop into piece 1 in place of the
// square, then hands each old hole to one piece and rebuilds both. W1 holds only the face's
// unpacked tables.
void SeveralLoops(const Store& s, int32_t* face, int32_t* curve, float* W1, int32_t* out,
                  int32_t* status) {
  // Word 5 holds the 1-based position of the loop count, hence the -1.
  const int32_t n = face[face[5] - 1];
  const int32_t L = face[1];
  Tables old;
  old.n = n;
  old.columns = std::max(TRIM_MAX_LOOP_EDGES(face), 1);
  old.edgeCounts = reinterpret_cast<int32_t*>(W1);
  old.segCounts = old.edgeCounts + n;
  old.table = old.segCounts + n;
  old.segs = reinterpret_cast<float*>(old.table + int64_t(n) * old.columns);
  Unpack(face, &old);
  // The split works on a copy of the parent that carries the face's
  // placement, so that the pieces lie where the face does; the caller's
  // face is input only.
  const int32_t* bare = face + old.parent - 1;
  std::vector<int32_t> parent(bare, bare + bare[1]);
  trimcut::PlaceLikeFace(face, parent.data());
  int32_t st = 0;
  TRIMSRF_SQUARE_SPLIT_2(parent.data(), curve, &s.g, out, &st);
  if (st != 0) {
    *status = st;
    return;
  }
  const int32_t* split[2] = {out, out + out[1]};
  if (split[0][0] != 1002 || split[1][0] != 1002) {
    *status = 1;
    return;
  }
  // Room for both pieces with every hole; columns for the widest loop.
  const int32_t K = std::max({old.columns, TRIM_MAX_LOOP_EDGES(split[0]), TRIM_MAX_LOOP_EDGES(split[1])});
  const int64_t segsAll = old.Segments() + 4 + 2 * int64_t(split[1][1]) / kSegWords;
  // A piece starts with at most two loops and can gain n - 1 holes, so n + 2 rows suffice. Each
  // row needs K cells plus its two counts: n = 3 and K = 5 take 35 words per piece before the
  // segments.
  const int64_t tables = 2 * int64_t(n + 2) * (K + 2) + kSegWords * segsAll;
  const int64_t half = std::max<int64_t>(3 * int64_t(L), split[0][1] + split[1][1] + tables);
  PoolWords own(2 * half);
  if (!own) {
    *status = 1;
    return;
  }
  Tables piece[2];
  for (int32_t h = 0; h < 2; ++h) {
    int32_t* copy = own.ints() + h * half;
    utlcopywords(split[h], copy, split[h][1]);
    Tables& t = piece[h];
    t.n = copy[copy[5] - 1];
    t.columns = K;
    // Each half holds the blob copy first and its unpacked tables behind it, so editing the tables
    // leaves the blob intact for the inside test and as the source of the parent.
    t.segCounts = copy + copy[1];
    t.edgeCounts = t.segCounts + n + 2;
    t.table = t.edgeCounts + n + 2;
    t.segs = reinterpret_cast<float*>(t.table + int64_t(n + 2) * K);
    Unpack(copy, &t);
  }
  // Piece 1: the old outer loop in place of the square, then the curve.
  Tables& p1 = piece[0];
  // The curve's counts, row and records are saved first because the old outer loop may be longer
  // than the square. If 4 segments give way to 7, the outer loop fills words 0 to 83 and would
  // overwrite the curve's records at word 48.
  const int32_t curveSegs = p1.segCounts[1], curveEdges = p1.edgeCounts[1];
  std::vector<int32_t> curveRow(curveEdges);
  for (int32_t j = 1; j <= curveEdges; ++j) curveRow[j - 1] = p1.Cell(2, j);
  std::vector<float> curveSegments(p1.segs + kSegWords * p1.segCounts[0],
                                   p1.segs + kSegWords * (p1.segCounts[0] + curveSegs));
  utlclearwords(p1.table, 2 * K);
  p1.n = 2;
  p1.segCounts[0] = old.segCounts[0];
  p1.edgeCounts[0] = old.edgeCounts[0];
  for (int32_t j = 1; j <= old.edgeCounts[0]; ++j) p1.table[(j - 1) * 2] = old.Cell(1, j);
  for (int32_t j = 1; j <= curveEdges; ++j) p1.table[(j - 1) * 2 + 1] = curveRow[j - 1];
  p1.segCounts[1] = curveSegs;
  p1.edgeCounts[1] = curveEdges;
  utlcopywords(old.segs, p1.segs, kSegWords * old.segCounts[0]);
  utlcopywords(curveSegments.data(), p1.segs + kSegWords * old.segCounts[0], kSegWords * curveSegs);

  const int32_t* p1Blob = own.ints();
  // Holes follow the outer loop in the records: with counts 4, 3 and 5, hole 2 starts at record 4
  // and hole 3 at record 7.
  int64_t first = old.segCounts[0];
  for (int32_t k = 2; k <= n; ++k) {
    const float* hole = old.segs + kSegWords * first;
    first += old.segCounts[k - 1];
    // One point of the hole decides for the whole loop, which relies on the curve not crossing any
    // hole.
    float u = hole[0], v = hole[4];
    if (p1Blob[4] != 0) std::swap(u, v);
    int32_t r = 0;
    TRIM_UV_INSIDE(p1Blob, &u, &v, &r);
    // The test runs against the split's piece 1, the square less the curve's inside. A result
    // below -10 sends the hole to piece 2; -10 and above keeps it in piece 1.
    if (!AppendHole(&piece[r < -10 ? 1 : 0], old, k, hole)) {
      *status = 1;
      return;
    }
  }
  int32_t* place = out;
  for (int32_t h = 0; h < 2; ++h) {
    Tables& t = piece[h];
    const int32_t* copy = own.ints() + h * half;
    // Sized here because t.n now includes the appended holes; the builder gets one zero per loop.
    std::vector<int32_t> reversed(t.n, 0);
    if (GeoBuildTrimmedSurfaceChecked(copy + t.parent - 1, &t.n, t.segCounts, t.edgeCounts, t.table, t.segs,
                                      &t.box[0], &t.box[1], &t.box[2], &t.box[3], &t.company, &t.xform, t.matrix,
                                      reversed.data(), place) != 0) {
      *status = 1;
      return;
    }
    place += place[1];
  }
  // Writing waits until both pieces are built, so a failed build stores nothing.
  if (!s.writing) return;
  for (int32_t h = 0; h < 2; ++h) {
    int32_t* blob = h == 0 ? out : out + out[1];
    if (s.Trimmed(blob, h + 1) != 0) {
      *status = 1;
      return;
    }
  }
}

// W1 and W2 are pool indices, not pointers. A face with one loop uses both work arrays, one with
// holes only the first.
void InnerLoopCut(const Store& s, int32_t* face, int32_t* curve, const int64_t* W1, const int64_t* W2, int32_t* out,
                  int32_t* status) {
  *status = 0;
  if (s.writing) *s.stored = 0;
  int32_t K = 1;
  // K is the 1-based word at which the parent starts inside the face blob.
  TRIMSRF_BLOB_UNPACK_3(face, &K);
  int32_t* parent = face + K - 1;
  int32_t d = 0, f[2] = {0, 0}, st = 0;
  SRF_DEGENERATE_EDGES(parent, &d, f, &st);
  const int32_t cu = face[22], cv = face[23];
  float* w1 = PoolAt<float>(*W1);
  int32_t* w2 = PoolAt<int32_t>(*W2);
  if (SGM_BLOB_NUM_LOOPS(face) == 1) {
    OneLoop(s, face, curve, parent, cu, cv, &d, f, w1, w2, out, status);
  } else {
    SeveralLoops(s, face, curve, w1, out, status);
  }
}

} // namespace

// Takes work arrays and degenerate-edge data directly and goes straight to the one-loop path. The
// stored count is not reset here, so writes add to the caller's value.
void SgmCutHoleAndInside(bool writing, int32_t* ids, int32_t* options, int32_t* stored, float tol, int32_t* face,
                         int32_t* curve, const int32_t* collapsed, const int32_t* flags, float* W1, int32_t* W2,
                         int32_t* out, int32_t* status) {
  int32_t K = 1;
  TRIMSRF_BLOB_UNPACK_3(face, &K);
  OneLoop(Store{writing, ids, options, stored, tol}, face, curve, face + K - 1, face[22], face[23], collapsed, flags,
          W1, W2, out, status);
}

extern "C" {

// Adds one row to a column-major table, which moves the cells of the existing rows: going from 2
// to 3 rows, row 2 column 2 moves from table[3] to table[4]. The caller must provide room for the
// extra row, and K must be at least M.
void TRIMSRF_LOOP_APPEND(int32_t* n, int32_t* segCounts, int32_t* edgeCounts, const int32_t* K, int32_t* table,
                         const int32_t* M, const int32_t* list) {
  const int32_t rows = *n + 1;
  PoolWords block(int64_t(rows) * *K);
  // Returning before anything is changed leaves n as it was, which is how AppendHole detects the
  // failure.
  if (!block) return;
  int32_t* b = block.ints();
  utlclearwords(b, rows * *K);
  // The list gives segments per edge, so its sum is the loop's segment count: 2, 1, 3 gives 6.
  segCounts[*n] = std::accumulate(list, list + *M, 0);
  edgeCounts[*n] = *M;
  for (int32_t j = 0; j < *n; ++j)
    for (int32_t c = 0; c < edgeCounts[j]; ++c) b[c * rows + j] = table[c * *n + j];
  for (int32_t c = 0; c < *M; ++c) b[c * rows + *n] = list[c];
  // The new layout is built in a separate block because old and new positions overlap within
  // table.
  utlcopywords(b, table, rows * *K);
  *n = rows;
}

void TRIMSRF_INNER_LOOP_CUT(int32_t* ids, int32_t* face, int32_t* curve, const int64_t* W1, const int64_t* W2,
                            int32_t* options, int32_t* stored, int32_t* out, int32_t* status) {
  InnerLoopCut(Store{true, ids, options, stored, GeoToleranceOrDefault(1)}, face, curve, W1, W2, out, status);
}

// Builds the same pieces in out without storing them; the null pointers are never followed because
// writing is false.
void TRIMSRF_INNER_LOOP_CUT_2(int32_t* face, int32_t* curve, const int64_t* W1, const int64_t* W2, int32_t* out,
                              int32_t* status) {
  InnerLoopCut(Store{false, nullptr, nullptr, nullptr, GeoToleranceOrDefault(1)}, face, curve, W1, W2, out, status);
}

} // extern "C"
