// Small in-place steps of the loop builders on runs of trimming segments:
// continuity breaks and seam jumps, chaining pieces by their end points,
// period shifts, inside selection, and turning runs round.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/memory/word_pool.h"
#include "utilities/util/array_ops.h"
#include "utilities/util/array_sort.h"

namespace {

using tess::UvDist;

// Cuts, chains, shifts and turns runs of 12-float records, where words 0 and 1 hold the u start
// and end, 4 and 5 the v start and end, and 8 to 11 the low and high bounds of u, then v. The
// break tests give a caller the lengths at which to split a run into pieces. The piece steps reach
// records through a piece table and compare pieces by end rows of four floats (u, v, u, v), which
// FillEnds must have written first. Pieces and records are numbered from 1.
constexpr int32_t kMaxBreaks = 100;

// The joint between records a and b breaks in coordinate c (0 u, 1 v): the
// gap exceeds half the larger extent of the two.
bool Breaks(const float* a, const float* b, int32_t c) {
  const float gap = std::fabs(b[4 * c] - a[4 * c + 1]);
  const float ea = std::fabs(a[4 * c + 1] - a[4 * c]), eb = std::fabs(b[4 * c + 1] - b[4 * c]);
  // With extents 0.2 and 0.1 a gap of 0.11 breaks and 0.09 does not. If both extents are zero, any
  // nonzero gap breaks.
  return gap > 0.5f * std::max(ea, eb);
}

bool SharesPoint(const float* a, const float* b) {
  for (int32_t i = 0; i < 2; ++i)
    for (int32_t j = 0; j < 2; ++j)
      if (UvDist(a[2 * i], a[2 * i + 1], b[2 * j], b[2 * j + 1]) <= 1e-4f) return true;
  return false;
}

// Turns only the end row; the piece's records keep their direction.
void SwapEnds(float* row) {
  std::swap(row[0], row[2]);
  std::swap(row[1], row[3]);
}

// The pieces of the view chained by their end-point rows within h; order
// receives the pieces in chain order. 0, 1 or 2 as TRIM_SEGMENT_ENDS.
int32_t ChainByEnds(const tess::TrimLoopView& v, int32_t p, float h, int32_t* order) {
  // Piece numbers start at 1, so slot 0 stays unused. Needs p >= 1, since piece 1 is taken
  // unconditionally.
  std::vector<bool> used(size_t(p) + 1, false);
  order[0] = 1;
  used[1] = true;
  int32_t m = 1, count = 1;
  bool firstTurned = false;
  while (count < p) {
    const float* rm = v.Row(m);
    int32_t next = 0;
    for (int32_t j = 1; j <= p && next == 0; ++j) {
      if (used[size_t(j)]) continue;
      float* rj = v.Row(j);
      // The lowest-numbered free piece within h wins, not the nearest, and its start is tried
      // before its end.
      if (UvDist(rm[2], rm[3], rj[0], rj[1]) <= h) {
        next = j;
      } else if (UvDist(rm[2], rm[3], rj[2], rj[3]) <= h) {
        SwapEnds(rj);
        next = j;
      }
    }
    if (next == 0) {
      // Piece 1 may lie the wrong way round, so it is turned once while it is still alone. The
      // flag keeps a second miss from looping forever.
      if (count == 1 && !firstTurned) {
        SwapEnds(v.Row(1));
        firstTurned = true;
        continue;
      }
      return 1;
    }
    order[count++] = next;
    used[size_t(next)] = true;
    m = next;
  }
  const float* last = v.Row(m);
  const float* first = v.Row(1);
  // A single piece skips the loop above and is tested against its own start.
  return UvDist(last[2], last[3], first[0], first[1]) > h ? 2 : 0;
}

} // namespace

extern "C" {

void TRIM_LOOP_CONTINUITY(const int32_t* checkU, const int32_t* checkV, const int32_t* n, const float* segs,
                          int32_t* runCount, int32_t* runs, int32_t* broken) {
  runs[0] = runs[1] = runs[2] = 0;
  int32_t b = 0, d = 1, sum = 0;
  *broken = 0;
  for (int32_t j = d + 1; j <= *n; ++j) {
    const float* a = segs + 12 * (j - 2);
    const float* r = a + 12;
    bool brk = *checkU == 1 && Breaks(a, r, 0);
    if (!brk && *checkV == 1) brk = Breaks(a, r, 1);
    if (!brk) continue;
    // One more break would need a run past the 101 entries of runs. A run count of 0 reports this,
    // with broken still 1.
    if (b >= kMaxBreaks) {
      *runCount = 0;
      return;
    }
    // d is the first record of the current run. For n = 10 with breaks at j = 4 and 8, the runs
    // are 3 and 4, and the remainder after the loop is 10 - 7 = 3.
    runs[b++] = j - d;
    sum += j - d;
    *broken = 1;
    d = j;
  }
  *runCount = b + 1;
  runs[b] = *n - sum;
}

void TRIM_FIND_JUMP(const int32_t* n, const float* segs, int32_t* first, int32_t* rest, int32_t* found) {
  *first = *rest = *found = 0;
  for (int32_t i = 2; i <= *n; ++i) {
    const float* a = segs + 12 * (i - 2);
    // Stops at the first jump: with n = 10 and a jump into record 4, first is 3 and rest is 7.
    if (tess::UvDistStart(a + 12, a[1], a[5]) > 0.75f) {
      *found = 1;
      *first = i - 1;
      *rest = *n - i + 1;
      return;
    }
  }
}

void TRIM_SEGMENT_ENDS(const int32_t* rows, const int32_t* t, const int32_t* unused3, const int32_t* p,
                       int32_t* table, float* segs, float* ends, int32_t* order, const int32_t* seam,
                       const int32_t* /*unused10*/, int32_t* status) {
  *status = 0;
  // An empty loop has nothing to chain; its end-point rows are not there.
  if (*p < 1) {
    *status = 1;
    return;
  }
  const tess::TrimLoopView v{*rows, *t, table, segs, ends};
  v.FillEnds(*p);
  float c = 10.0f;
  for (int32_t k = 1; k <= *p; ++k) {
    const float* row = v.Row(k);
    c = std::min(c, UvDist(row[0], row[1], row[2], row[3]));
  }
  // The shortest chord is measured before this call, which is also handed the end rows. The
  // chaining below reads the rows as they stand after it.
  TRIM_SEAM_PAIR_MIRROR(rows, t, unused3, p, table, segs, ends, seam);
  // A quarter of the shortest chord, so 0.4 gives 0.1. The floor keeps a piece that closes on
  // itself, with chord 0, from making the tolerance zero.
  const float h = std::max(0.25f * c, 1e-6f);
  *status = ChainByEnds(v, *p, h, order);
}

void TRIM_LOOP_PERIOD_SHIFT(const int32_t* n, float* segs, float* box, const int32_t* direction) {
  const int32_t w = *direction == 1 ? 0 : 1;
  if (!(box[2 * w] < -1e-4f)) return;
  for (int32_t i = 0; i < *n; ++i) tess::ShiftRecord(segs + 12 * i, w, 1.0f);
  // The box must move with the records: -0.2 to 0.5 becomes 0.8 to 1.5.
  box[2 * w] += 1;
  box[2 * w + 1] += 1;
}

void TRIM_SELECT_INSIDE(const int32_t* n, const float* segs, const int32_t* m, const int32_t* words,
                        const float* values, int32_t* count, int32_t* selected, int32_t* status) {
  *status = 0;
  // A loop without records encloses nothing.
  if (*n < 1) {
    *count = 0;
    return;
  }
  const int32_t points = 3 * *n + 1, size = 2 * points, noZero = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&size, &noZero, &index) != 0) {
    *status = 1;
    return;
  }
  // The pool index counts from 1, hence the -1.
  float* polygon = static_cast<float*>(mempoolbase()) + (index - 1);
  TRIM_SEGMENTS_TO_POLYGON(n, segs, polygon);
  const float tol = 1e-6f;
  *count = 0;
  for (int32_t i = 1; i <= *m; ++i) {
    const int32_t w = words[i - 1];
    // Word numbers count from 1, and v lies four words after u. Word 1 of a record therefore gives
    // its start point.
    const float point[2] = {values[w - 1], values[w + 3]};
    int32_t answer = 0;
    TRIM_POLYGON_POINT_TEST(point, polygon, &points, &tol, &answer);
    // Stores the position in words, not the word number itself.
    if (answer == 1) selected[(*count)++] = i;
  }
  MEM_FREE_WORDS(&index);
}

void TRIM_PIECES_ACROSS_SEAM(const int32_t* rows, const int32_t* p, int32_t* table, const int32_t* direction,
                             const int32_t* /*unused*/, float* segs, float* ends, int32_t* moved) {
  *moved = 0;
  const int32_t w = *direction == 1 ? 0 : 1, lo = 8 + 2 * w;
  const tess::TrimLoopView v{*rows, 1, table, segs, ends};
  for (int32_t k = 1; k <= *p; ++k)
    for (int32_t i = v.First(k), e = i + v.Count(k); i < e; ++i)
      if (v.Rec(i)[lo] < -1e-4f) tess::ShiftRecord(v.Rec(i), w, 1.0f);
  // The ends as the pieces now lie: a piece just brought up from below the
  // low line no longer meets the pieces on that line.
  v.FillEnds(*p);
  // Every piece lists at most itself and one neighbour.
  std::vector<int32_t> list;
  list.reserve(size_t(std::max(2 * *p, 0)));
  bool low = false, high = false;
  for (int32_t k = 1; k <= *p; ++k) {
    for (int32_t i = v.First(k), e = i + v.Count(k); i < e; ++i) {
      const float* r = v.Rec(i);
      // Here the record is clear of the low line, so it can only count towards the high one. A
      // record on the low line ends the scan of its piece.
      if (r[lo] > 1e-4f) {
        if (r[lo + 1] >= 0.9999f) high = true;
        continue;
      }
      low = true;
      for (int32_t l = 1; l <= *p; ++l) {
        if (l != k && SharesPoint(v.Row(k), v.Row(l))) {
          list.push_back(l);
          break;
        }
      }
      list.push_back(k);
      break;
    }
  }
  // Pieces move only if the loop touches both lines. Records lifted in the first pass stay lifted
  // either way.
  if (!low || !high) return;
  *moved = 1;
  int32_t count = int32_t(list.size());
  // A piece can be listed both for itself and as a neighbour; without this it would be shifted by
  // two periods.
  INT_LIST_SORT_UNIQUE(list.data(), &count, &count);
  for (int32_t j = 0; j < count; ++j) {
    const int32_t k = list[size_t(j)];
    // The end rows still describe the position before this shift, so they must be filled again
    // before further chaining.
    for (int32_t i = v.First(k), e = i + v.Count(k); i < e; ++i) tess::ShiftRecord(v.Rec(i), w, 1.0f);
  }
}

void TRIM_LOOP_SHIFT(const int32_t* shiftU, const int32_t* shiftV, const int32_t* n, float* segs,
                     const float* reference) {
  int32_t w = 0;
  // u takes precedence when both flags are set.
  if (*shiftU != 0) {
    w = 0;
  } else if (*shiftV != 0) {
    w = 1;
  } else {
    return;
  }
  if (*n < 1) return;
  const float r = reference[4 * w + 1];
  const float d = segs[4 * w] - r;
  if (std::fabs(d) <= 1e-4f) return;
  // If the reference ends at 1, a run from 0 to 0.3 has d = -1 and moves to 1 to 1.3. A run from
  // 0.7 to 1 already touches with its end and is turned instead.
  if (std::fabs(segs[12 * (*n - 1) + 4 * w + 1] - r) > 1e-4f) {
    for (int32_t i = 0; i < *n; ++i) tess::ShiftRecord(segs + 12 * i, w, -d);
    return;
  }
  // The run ends where it should start: it is turned round instead.
  int32_t status = 0;
  TRIM_LOOP_REVERSE(n, segs, &status);
}

void TRIM_LOOP_REVERSE(const int32_t* n, float* segs, int32_t* status) {
  *status = 0;
  const int32_t words = 12 * *n, noZero = 0;
  int64_t index = 0;
  if (MEM_ALLOC_WORDS(&words, &noZero, &index) != 0) {
    *status = 1;
    return;
  }
  float* turned = static_cast<float*>(mempoolbase()) + (index - 1);
  // Both the record order and each record are reversed. The separate buffer is needed because
  // writing into segs directly would overwrite records not yet read.
  for (int32_t i = 1; i <= *n; ++i) TRIM_SEGMENT_REVERSE(segs + 12 * (*n - i), turned + 12 * (i - 1));
  utlcopywords(turned, segs, words);
  MEM_FREE_WORDS(&index);
}

} // extern "C"
