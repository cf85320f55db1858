// The face trimming-loop builder: one 3-D curve per loop of a face turned
// into trimming loops in the unit square of the face's surface, pieces split
// where a curve jumps across a seam, loops moved by periods, closed on closed
// surfaces and checked to lie inside the outer loop. The segments are built
// in the caller's segment buffer and copied into the curve array at the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/builders/builders.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCompositeCurve = 105;
constexpr int32_t kPrepWords = 9999;    // W words 1 to 9999: the preparation's workspace
constexpr int32_t kFitIterations = 10;
constexpr int32_t kHeadroom = 5000;     // free words kept while components follow
// One curve's prepared and fitted segments: the most the fit check itself
// keeps of a refit.
constexpr int32_t kCurveWords = 10000;

// The boundary of the unit square counter-clockwise from (0, 0).
constexpr float kUnitSquare[48] = {
    0, 1, 1,  1,  0, 0, 0,  0,  0, 1, 0, 0, // bottom
    1, 1, 0,  0,  0, 1, 1,  1,  1, 1, 0, 1, // right
    1, 0, -1, -1, 1, 1, 0,  0,  0, 1, 1, 1, // top
    0, 0, 0,  0,  1, 0, -1, -1, 0, 0, 0, 1, // left
};

struct Finish {
  int32_t status;
};

// One call's working state; words are 1-based as the loop routines count them.
struct Build {
  int32_t* loops;
  int32_t* starts;
  int32_t* curves;
  int32_t* srf;
  int64_t* grid;
  int32_t capacity; // of the segment buffer
  float* buf;
  float* box;
  int32_t* pieces;
  int32_t* table;
  int32_t* status;

  int32_t given = 0; // loops on entry
  int32_t cu = 0, cv = 0;
  bool closed = false;
  int32_t g[3] = {0, 0, 0};
  float p2[3] = {0, 0, 0};
  int64_t w = 0;       // W
  int64_t scratch = 0; // one curve's segments before they join the buffer
  int32_t next = 1, total = 0;
  int32_t seamMark = 0;
  float lastPieceBox[4] = {0, 0, 0, 0};

  float* Work() const { return static_cast<float*>(mempoolbase()) + (w - 1); }
  float* Scratch() const { return static_cast<float*>(mempoolbase()) + (scratch - 1); }
  // W word 9999 + n: the segment count of loop n.
  int32_t* Counts() const { return static_cast<int32_t*>(mempoolbase()) + (w - 1) + kPrepWords; }
  int32_t& Pieces(int32_t loop) const { return pieces[loop - 1]; }
  int32_t& Entry(int32_t loop, int32_t piece) const { return table[(loop - 1) + int64_t(piece - 1) * *loops]; }
  float* At(int64_t word) const { return buf + (word - 1); }
  int32_t* CurveOf(int32_t c) const { return curves + (starts[c - 1] - 1); }
  // Nothing is written past the segment buffer: a need beyond it ends the
  // build with status 6.
  void Room(int64_t lastWord) const {
    if (lastWord > capacity) throw Finish{6};
  }
};

bool IsComposite(const int32_t* c) { return c[0] == kCompositeCurve; }
int32_t Members(const int32_t* c) { return c[c[5] - 1]; }
int32_t* Member(int32_t* c, int32_t k) {
  int32_t* tail = c + (c[5] - 1);
  const int32_t nc = tail[0];
  return tail + (tail[nc + 2 + (k - 1)] - 1);
}

void Fold(float* box, const float* piece) {
  box[0] = std::min(box[0], piece[0]);
  box[1] = std::max(box[1], piece[1]);
  box[2] = std::min(box[2], piece[2]);
  box[3] = std::max(box[3], piece[3]);
}

// The segments of one curve prepared and fitted, then placed at NEXT; their
// count.
int32_t PrepareAndFit(Build& b, int32_t* curve, bool fitWhenEmpty) {
  int32_t n = 0;
  float* segs = b.Scratch();
  FACE_UV_CURVE_PREP(curve, b.srf, b.grid, b.Work(), &n, segs);
  if (n == 0 && !fitWhenEmpty) return 0;
  float deviation = 0;
  FACE_FIT_DRIVER(curve, b.srf, b.grid, &n, segs, &kFitIterations, &deviation);
  b.Room(b.next + 12 * int64_t(n) - 1);
  utlcopywords(segs, b.At(b.next), 12 * n);
  return n;
}

// The n segments at NEXT as pieces of loop L: split where they jump across a
// seam, each recorded with its box. outerSeam marks pieces of the outer loop
// lying on the seam line u = 0 (v = 0). more: further components of the same
// composite follow. The number of segments kept.
int32_t RecordPieces(Build& b, int32_t loop, int32_t n, bool outerSeam, bool more) {
  std::vector<int32_t> runs{n};
  bool split = false;
  if (b.closed && n >= 2) {
    int32_t count = 0, broken = 0;
    std::vector<int32_t> sizes(101, 0);
    TRIM_LOOP_CONTINUITY(&b.cu, &b.cv, &n, b.At(b.next), &count, sizes.data(), &broken);
    split = broken != 0;
    // Past 100 breaks the run gives no piece and its segments are dropped.
    if (split) runs.assign(sizes.begin(), sizes.begin() + count);
  }
  if (!split && b.g[0] >= 1 && n >= 2) {
    int32_t first = 0, rest = 0, found = 0;
    TRIM_FIND_JUMP(&n, b.At(b.next), &first, &rest, &found);
    if (found != 0) runs = {first, rest};
  }
  int32_t kept = 0;
  for (int32_t count : runs) {
    const int32_t k = ++b.Pieces(loop);
    b.Entry(loop, k) = count;
    TRIM_LOOP_UV_BOX_2(&count, b.At(b.next), b.lastPieceBox);
    Fold(b.box, b.lastPieceBox);
    const float* pb = b.lastPieceBox;
    if (outerSeam && ((b.cu == 1 && pb[1] <= 1e-5f && pb[0] <= 1e-5f) ||
                      (b.cv == 1 && pb[2] <= 1e-5f && pb[3] <= 1e-5f)))
      b.seamMark = k;
    b.total += count;
    b.next += 12 * count;
    kept += count;
  }
  if (more && b.next + kHeadroom > b.capacity) throw Finish{6};
  return kept;
}

// A loop's curve into pieces of loop L: a composite component by component
// (placements composed, each run shifted to continue the one before on a
// closed surface), any other curve as one edge. The segments kept.
int32_t LoopFromCurve(Build& b, int32_t loop, int32_t* curve, bool outer) {
  b.Pieces(loop) = 0;
  if (!IsComposite(curve)) {
    const int32_t n = PrepareAndFit(b, curve, false);
    if (n == 0) throw Finish{2};
    return RecordPieces(b, loop, n, false, false);
  }
  const bool placed = curve[3] != 0, turned = curve[4] != 0;
  const int32_t nc = Members(curve);
  int32_t kept = 0;
  for (int32_t k = 1; k <= nc; ++k) {
    int32_t* member = Member(curve, k);
    if (placed) {
      float* matrix = reinterpret_cast<float*>(member + 6);
      MATH_XFORM_COMPOSE(reinterpret_cast<const float*>(curve + 6), matrix, matrix);
      member[3] = 1;
    }
    // An inner loop that runs the other way has its edges evaluated reversed.
    if (!outer && turned) member[4] = 1 - member[4];
    int32_t n = PrepareAndFit(b, member, !outer);
    if (n == 0 && outer) continue;
    const bool shift = outer ? b.closed && b.g[0] == 0 && k > 1 && b.next > 1 : b.closed && k > 1;
    if (shift) TRIM_LOOP_SHIFT(&b.cu, &b.cv, &n, b.At(b.next), b.At(b.next - 12));
    kept += RecordPieces(b, loop, n, outer, k < nc);
  }
  if (outer && turned) {
    int32_t status = 0;
    TRIM_LOOP_REVERSE(&b.total, b.buf, &status);
    const int32_t p = b.Pieces(1);
    for (int32_t j = 1, k = p; j < k; ++j, --k) std::swap(b.Entry(1, j), b.Entry(1, k));
    // The seam piece keeps its place in the turned loop.
    if (b.seamMark != 0) b.seamMark = p - b.seamMark + 1;
  }
  return kept;
}

void NarrowRange(Build& b) {
  int32_t* s = b.srf;
  const int32_t orientation = s[4];
  s[4] = 0;
  float r[4];
  FACE_CURVE_UV_RANGE(s, b.grid, b.CurveOf(1), b.Work(), r);
  const float du = r[2] - r[0], dv = r[3] - r[1];
  if (du != 0 && dv != 0 && ((du > 0 && du < 0.1f) || (dv > 0 && dv < 0.1f))) {
    const float saved[4] = {BlobReal(s, 18), BlobReal(s, 19), BlobReal(s, 20), BlobReal(s, 21)};
    const float Du = saved[1] - saved[0], Dv = saved[3] - saved[2];
    bool narrowed = false;
    if (du < 0.1f && !(b.closed && b.g[0] == 1 && dv >= 0.999f)) {
      SetBlobReal(s, 18, saved[0] + Du * (1 - du) * r[0]);
      if ((1 + du) * r[2] < 1) SetBlobReal(s, 19, saved[0] + Du * (1 + du) * r[2]);
      narrowed = true;
    }
    if (dv < 0.1f && !(b.closed && b.g[0] == 2 && du >= 0.999f)) {
      SetBlobReal(s, 20, saved[2] + Dv * (1 - dv) * r[1]);
      if ((1 + dv) * r[3] < 1) SetBlobReal(s, 21, saved[2] + Dv * (1 + dv) * r[3]);
      narrowed = true;
    }
    if (narrowed) {
      MEM_FREE_WORDS(b.grid);
      int32_t st = 1;
      SRF_PARAM_GRID(s, b.grid, &st);
      if (st != 0) {
        for (int32_t i = 0; i < 4; ++i) SetBlobReal(s, 18 + i, saved[i]);
      } else {
        SetBlobReal(s, 26, -1.0f);
        SetBlobReal(s, 26, SRF_AREA(s));
        SRF_CHECK_CLOSED(s, &s[22], &s[23]);
        b.cu = s[22];
        b.cv = s[23];
        b.closed = b.cu != 0 || b.cv != 0;
      }
    }
  }
  s[4] = orientation;
}

// Loop 1 on a closed surface: its pieces chained, moved by periods and
// snapped onto the seam where they do not chain. SEAM_OK and COPIED.
void SeamSteps(Build& b, bool& seamOk, bool& copied) {
  const int32_t one = 1, unused = 0;
  int32_t p = b.Pieces(1);
  const int64_t x = b.next + 4 * int64_t(p) + 5;
  b.Room(x + 4 * int64_t(p) - 1);
  auto ends = [&]() {
    int32_t answer = 0;
    TRIM_SEGMENT_ENDS(b.loops, &one, &b.total, &p, b.table, b.buf, b.At(b.next), reinterpret_cast<int32_t*>(b.At(x)),
                      &b.cu, &unused, &answer);
    return answer;
  };
  const int32_t answer = ends();
  if (answer == 0) {
    TRIM_LOOP_PERIOD_SHIFT(&b.total, b.buf, b.box, &b.cu);
    seamOk = true; // closed as it stands: nothing to close
    return;
  }
  if (answer != 1) return;
  // The period steps leave loop 1's box as the overall box.
  if (b.cu + b.cv == 2) {
    FACE_LOOP_SEGMENTS_B(b.loops, &one, b.pieces, b.table, b.buf, b.box);
    return;
  }
  FACE_LOOP_SEGMENTS_A(b.loops, &one, b.pieces, b.table, &b.cu, &b.cv, &b.g[0], &b.g[1], b.buf, b.box);
  if (ends() == 0) {
    seamOk = true;
    return;
  }
  if (b.g[0] == 0) return;
  int32_t moved = 0;
  TRIM_PIECES_ACROSS_SEAM(b.loops, &p, b.table, &b.cu, &unused, b.buf, b.At(x), &moved);
  seamOk = copied = moved == 1;
  if (seamOk && ends() != 0) seamOk = false;
}

// The chain of loop L's p pieces from segment word `first`: end list at
// `endsAt`, its work after the reserve. The chain's answer; the seam flag
// in *crossed.
int32_t Chain(Build& b, int32_t loop, int32_t n, int64_t first, int64_t endsAt, bool* crossed) {
  const int32_t p = b.Pieces(loop);
  const int64_t work = endsAt + 4 * int64_t(p) + 5;
  b.Room(work + 12 * int64_t(n) + 2 * int64_t(p) - 1);
  int32_t answer = 0;
  TRIM_LOOP_CHAIN(b.loops, &loop, &n, &p, b.table, &b.cu, &b.cv, b.At(first), b.At(endsAt), b.At(work),
                  reinterpret_cast<int32_t*>(b.At(work)), &answer);
  *crossed = *b.At(work) == -1.0f;
  return answer;
}

// Loop 1 moved back by a period in u (w 0) or v when its box starts at the
// top of the square; true when it then leaves the square.
bool PeriodBack(Build& b, int32_t w) {
  if (b.box[2 * w] >= 0.999f) {
    for (int32_t i = 1; i <= b.total; ++i) {
      float* r = b.At(12 * int64_t(i - 1) + 1);
      r[4 * w] -= 1;
      r[4 * w + 1] -= 1;
      r[8 + 2 * w] -= 1;
      r[9 + 2 * w] -= 1;
    }
    TRIM_LOOP_UV_BOX_2(&b.total, b.buf, b.box);
  }
  return b.box[2 * w] < -0.001f || b.box[2 * w + 1] > 1.001f;
}

// The start of the loop's first segment (word `first`) inside loop 1.
void InsideTest(Build& b, int64_t first) {
  const int32_t one = 1, word = 1;
  int32_t count = 0, selected = 0, status = 0;
  TRIM_SELECT_INSIDE(&b.Counts()[0], b.buf, &one, &word, b.At(first), &count, &selected, &status);
  if (count == 0 || status != 0) throw Finish{5};
}

void InnerLoops(Build& b, bool square, bool outOfSquare, bool copied) {
  int32_t a = 1;
  for (int32_t c = square ? 1 : 2; c <= b.given; ++c) {
    const int32_t loop = a + 1;
    const int64_t first = b.next;
    const int32_t count = LoopFromCurve(b, loop, b.CurveOf(c), false);
    if (!b.closed) {
      const int32_t p = b.Pieces(loop);
      b.Room(12 * int64_t(b.Counts()[0]) + b.Pieces(1) + b.next + 4 * int64_t(p) + 5);
      bool crossed = false;
      if (Chain(b, loop, count, first, b.next, &crossed) != 0) throw Finish{3};
      a = loop;
      b.Counts()[a - 1] = count;
      InsideTest(b, first);
      continue;
    }
    b.Counts()[loop - 1] = count;
    const int64_t q = b.next + 100;
    const int32_t loopsBefore = *b.loops, firstBefore = b.Counts()[0];
    float loopBox[4];
    std::copy(b.lastPieceBox, b.lastPieceBox + 4, loopBox);
    if (outOfSquare) {
      TRIM_LOOPS_UV_BOX(b.loops, &loop, b.pieces, b.table, b.Counts(), &b.cu, &b.cv, b.box, b.buf, loopBox);
    } else {
      const int32_t boxOnly = copied ? 1 : 0;
      int32_t answer = 0;
      TRIM_LOOP_PROCESS(b.loops, &loop, b.pieces, b.table, b.Counts(), &b.cu, &b.cv, b.box, &b.g[0], &b.g[1], b.buf,
                        &boxOnly, &answer);
      if (answer == 99) throw Finish{2};
      if (answer != 0) throw Finish{4};
    }
    a = loop - 1;
    b.total = 0;
    for (int32_t i = 1; i < loop; ++i) b.total += b.Counts()[i - 1];
    if (*b.loops == loopsBefore) {
      const int32_t now = b.Counts()[loop - 1];
      if (now != count) {
        b.next += 12 * (now - count);
        if (b.next + 1000 > b.capacity) throw Finish{6};
      }
      a = loop;
      const int32_t p = b.Pieces(loop);
      b.Room(12 * int64_t(b.Counts()[0]) + b.Pieces(1) + q + 4 * int64_t(p) + 5);
      bool crossed = false;
      const int32_t answer = Chain(b, loop, now, first, q, &crossed);
      b.total += now;
      if (answer == 0) FACE_LOOP_PERIOD_ALIGN(loopBox, b.box, &now, b.At(first), &b.cu, &b.cv);
      InsideTest(b, first);
    } else {
      // The loop was joined to the outer loop, which is chained again.
      b.next += 12 * (b.Counts()[0] - firstBefore - count);
      bool crossed = false;
      Chain(b, 1, b.Counts()[0], 1, q, &crossed);
    }
  }
}

void Run(Build& b, bool narrow, int32_t square) {
  *b.status = 0;
  b.cu = b.srf[22];
  b.cv = b.srf[23];
  int32_t curvesTotal = 0;
  for (int32_t c = 1; c <= b.given; ++c) curvesTotal += IsComposite(b.CurveOf(c)) ? Members(b.CurveOf(c)) : 1;
  // W also holds a count for every loop, the unit square's included.
  const int32_t words = std::max(curvesTotal, b.given + 1) + kPrepWords + 1, noZero = 0;
  const int32_t curveWords = kCurveWords;
  if (MEM_ALLOC_WORDS(&words, &noZero, &b.w) != 0) throw Finish{1};
  if (MEM_ALLOC_WORDS(&curveWords, &noZero, &b.scratch) != 0) throw Finish{1};
  if (b.cu + b.cv != 0 && b.given >= 2) {
    const float half = 0.5f;
    const int32_t level = 0;
    float r[6];
    SgmEvalCurveFloat(b.CurveOf(2), &half, &level, r, b.status);
    std::copy(r, r + 3, b.p2);
  }
  if (*b.grid != 0) std::memcpy(b.g, static_cast<int32_t*>(mempoolbase()) + (*b.grid - 1), sizeof b.g);
  b.box[0] = 10000;
  b.box[1] = -10000;
  b.box[2] = 10000;
  b.box[3] = -10000;
  b.closed = b.cu != 0 || b.cv != 0;

  if (square != 0) {
    b.Room(48);
    std::copy(kUnitSquare, kUnitSquare + 48, b.buf);
    b.next = 49;
    b.total = 4;
    const float unit[4] = {0, 1, 0, 1};
    std::copy(unit, unit + 4, b.box);
    *b.loops += 1;
    b.Pieces(1) = 4;
    for (int32_t k = 1; k <= 4; ++k) b.Entry(1, k) = 1;
  } else {
    if (narrow) NarrowRange(b);
    LoopFromCurve(b, 1, b.CurveOf(1), true);
    if (IsComposite(b.CurveOf(1)) && *b.loops >= 2 && b.seamMark != 0) {
      // The piece before the seam piece: the loop's last one when it is the
      // first.
      FACE_LOOP_SEAM_FLIP(b.loops, b.srf, b.p2, b.grid, &b.cu, &b.cv, b.box, &b.Pieces(1), &b.seamMark, &b.total,
                          b.table, b.buf);
    }
  }

  bool seamOk = false, copied = false;
  if (b.cu + b.cv != 0) SeamSteps(b, seamOk, copied);
  int32_t p1 = b.Pieces(1);
  int64_t x = b.next + 4 * int64_t(p1) + 5;
  if (square == 0 && b.g[0] != 0 && !seamOk) {
    const int32_t before = b.total;
    b.Room(TrimLoopCloseWords(&b.cu, &b.cv, &b.total, b.buf));
    const int32_t one = 1;
    TRIM_LOOP_CLOSE(b.loops, &one, &b.Pieces(1), b.table, &b.g[0], &b.g[1], &b.cu, &b.cv, &b.total, b.buf, b.box);
    p1 = b.Pieces(1);
    if (b.total != before) {
      b.next += 12 * (b.total - before);
      x = b.next + 4 * int64_t(p1) + 5;
      if (x + 2000 > b.capacity) throw Finish{6};
    }
  }

  b.Room(x + p1 + 12 * int64_t(b.total));
  if (b.total < 1) throw Finish{2};
  bool crossed = false;
  if (Chain(b, 1, b.total, 1, b.next, &crossed) != 0) throw Finish{2};
  if (crossed) TRIM_LOOP_UV_BOX_2(&b.total, b.buf, b.box);
  b.Counts()[0] = b.total;
  bool outOfSquare = false;
  if (b.cu == 1) outOfSquare = PeriodBack(b, 0);
  if (b.cv == 1) outOfSquare = PeriodBack(b, 1) || outOfSquare;

  if (*b.loops != 1) InnerLoops(b, square != 0, outOfSquare, copied);
}

void BuildLoops(bool narrow, int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves, int32_t* srf,
           int64_t* grid, const int32_t* square, const int32_t* segmentCapacity, int32_t* segments, int32_t* total,
           float* box, int32_t* piecesPerLoop, int32_t* segmentsPerPiece, int32_t* status) {
  Build b{loops, starts, curves, srf, grid, *segmentCapacity, reinterpret_cast<float*>(segments), box,
          piecesPerLoop, segmentsPerPiece, status};
  b.given = *loops;
  try {
    Run(b, narrow, *square);
    if (*status == 0) {
      // A loop of three edges gets a fourth of no length at its start.
      if (*loops == 1 && b.Pieces(1) == 3) {
        b.Room(b.next + 11);
        float* r = b.At(b.next);
        const float us = b.buf[0], vs = b.buf[4];
        const float zero[12] = {us, us, 0, 0, vs, vs, 0, 0, us, us, vs, vs};
        std::copy(zero, zero + 12, r);
        b.Pieces(1) = 4;
        b.Entry(1, 4) = 1;
        b.Counts()[0] += 1;
        b.total += 1;
        b.next += 12;
      }
      for (int32_t i = 0; i < *loops; ++i) starts[i] = b.Counts()[i];
      if (12 * int64_t(b.total) <= *capacity) {
        utlcopywords(b.buf, curves, 12 * b.total);
      } else {
        *status = 7;
      }
    }
  } catch (const Finish& f) {
    *status = f.status;
  }
  *total = b.total;
  MEM_FREE_WORDS(&b.w);
  MEM_FREE_WORDS(&b.scratch);
}

} // namespace

extern "C" {

void FACE_UV_LOOPS_BUILD(int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves, int32_t* srf,
                         int64_t* grid, const int32_t* square, const int32_t* segmentCapacity, int32_t* segments,
                         int32_t* total, float* box, int32_t* piecesPerLoop, int32_t* segmentsPerPiece,
                         int32_t* status) {
  BuildLoops(true, loops, starts, capacity, curves, srf, grid, square, segmentCapacity, segments, total, box, piecesPerLoop,
        segmentsPerPiece, status);
}

void FACE_UV_LOOPS_BUILD_2(int32_t* loops, int32_t* starts, const int32_t* capacity, int32_t* curves, int32_t* srf,
                           int64_t* grid, const int32_t* square, const int32_t* segmentCapacity, int32_t* segments,
                           int32_t* total, float* box, int32_t* piecesPerLoop, int32_t* segmentsPerPiece,
                           int32_t* status) {
  BuildLoops(false, loops, starts, capacity, curves, srf, grid, square, segmentCapacity, segments, total, box,
        piecesPerLoop, segmentsPerPiece, status);
}

} // extern "C"
