// Clipping seam pieces against a parameter line or band and merging the
// result into a new first loop set.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

// Clips the pieces of one loop set against a line of constant parameter, or removes the band
// between two such lines, and joins what is left to another set. Both builders run through
// MergeIntoSetOne, which appends clipped or whole pieces behind set K and then moves the grown set
// K to the front. The clip routines take one piece at a time, write to a separate output and leave
// their input unchanged. Segments lie set after set without gaps, so loops, table, totals and the
// segment data have to change together.
constexpr int32_t kMaxLoops = 200;

void CopySegs(float* to, const float* from, int32_t count) {
  std::memmove(to, from, 12 * sizeof(float) * static_cast<size_t>(count));
}

// The coordinate a clip works in: v (words 4..7, box 10, 11) across a seam in
// u, else u (words 0..3, box 8, 9).
struct ClipAxis {
  // y is the word where the coordinate's block of end values and derivatives starts; coord is the
  // 1-based coordinate number handed to the solver.
  int32_t y, boxLo, coord;
  explicit ClipAxis(int32_t seam)
      : y(seam == 1 ? 4 : 0), boxLo(seam == 1 ? 10 : 8), coord(seam == 1 ? 2 : 1) {}
  bool Reaches(const float* seg, float line) const { return seg[boxLo] <= line && line <= seg[boxLo + 1]; }
  // The first parameter at which the segment meets the line; false for none.
  bool FirstRoot(const float* seg, float line, float* t) const {
    int32_t roots = 0;
    // Three slots are enough, since a cubic meets a line of constant coordinate at no more than
    // three parameters.
    float other[3], params[3];
    HERMITE_CRV_SOLVE(seg, &coord, &line, &roots, other, params);
    if (roots < 1) return false;
    *t = params[0];
    return true;
  }
};

// The segment count of loop j (from 0) of set s (from 1) is table[(s - 1) + j * nSets], so the
// stride depends on the number of sets. totals[s - 1] is the sum of these counts, and a segment
// takes 12 floats.
struct LoopSets {
  int32_t* nSets;
  const int32_t* k;
  int32_t* loops;
  int32_t* table;
  int32_t* totals;
  const int32_t* seam;
  const int32_t* unused;
  float* segs;
};

// The pieces of set 1 merged into set K, which then becomes set 1: seam pieces
// clipped to one side of the line q (side r) or, with a band, to the two parts
// outside it; other pieces kept whole when on that side (always with a band).
void MergeIntoSetOne(const LoopSets& ls, const float* q, const float* r, const float* band, int32_t* failure) {
  const int32_t n = *ls.nSets, k = *ls.k;
  int32_t* loops = ls.loops;
  int32_t* table = ls.table;
  int32_t* totals = ls.totals;
  float* segs = ls.segs;
  const int32_t x = (*ls.seam == 1) ? 0 : 4;
  const ClipAxis axis(*ls.seam);
  int32_t first = 0;
  for (int32_t i = 0; i < k - 1; ++i) first += totals[i];
  // Appended segments go directly behind set K, so K has to be the last set stored and segs needs
  // spare room there.
  int32_t free = first + totals[k - 1];
  auto append = [&](int32_t m) {
    table[(k - 1) + loops[k - 1] * n] = m;
    loops[k - 1] += 1;
    totals[k - 1] += m;
    free += m;
  };
  auto appendWhole = [&](const float* piece, int32_t count) {
    CopySegs(segs + 12 * free, piece, count);
    append(count);
  };
  const float* piece = segs;
  for (int32_t j = 0; j < loops[0]; ++j) {
    const int32_t count = table[j * n];
    bool seamPiece = false;
    // Starting at 1 caps lo, so a piece lying wholly above 1 is compared as if it began at 1.
    float lo = 1.0f;
    for (int32_t m = 0; m < count; ++m) {
      const float* s = piece + 12 * m;
      // One segment with both ends on the same seam line is enough to mark the whole piece as a
      // seam piece.
      if ((s[x] <= 1e-5f && s[x + 1] <= 1e-5f) || (s[x] >= 0.99999f && s[x + 1] >= 0.99999f)) seamPiece = true;
      lo = std::min(lo, s[axis.boxLo]);
    }
    if (seamPiece) {
      int32_t kept = 0, second = 0, failed = 0;
      if (band == nullptr) {
        TRIM_PIECE_CLIP_SIDE(ls.seam, ls.unused, q, r, piece, &count, segs + 12 * free, &kept, &failed);
      } else {
        TRIM_PIECE_CLIP_BAND(ls.seam, ls.unused, band, piece, &count, segs + 12 * free, &kept, &second, &failed);
      }
      if (failed != 0) {
        // A clip that fails may already have written some output. As free has not moved, the whole
        // piece simply overwrites it.
        appendWhole(piece, count);
      } else {
        // The band clip writes its two parts back to back, so two appends in this order match the
        // data. An empty part still takes a table entry, of count 0.
        append(kept);
        if (band != nullptr) append(second);
      }
    } else if (band != nullptr || (*r == 1.0f && lo > *q) || (*r == 0.0f && lo < *q)) {
      appendWhole(piece, count);
    }
    piece += 12 * count;
  }
  if (k == 2) {
    CopySegs(segs, segs + 12 * first, totals[1]);
  } else {
    // Set 1 gives way to the larger merged set K, so the sets between them move up by the
    // difference. With totals 3, 4 and a merged 5, d is 2: set 2 moves from segment 3 to 5, set K
    // from 7 to 9, and its 5 segments then fill 0 to 4.
    const int32_t d = totals[k - 1] - totals[0];
    if (d < 0) {
      *failure = 1;
      return;
    }
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(segs), 12 * (first + totals[k - 1]) - 1, 12 * totals[0],
                       12 * d);
    CopySegs(segs, segs + 12 * (first + d), totals[k - 1]);
  }
  const int32_t count = std::min(loops[k - 1], kMaxLoops);
  std::vector<int32_t> row(static_cast<size_t>(count));
  // Read with the old stride n, since the row is written back below with stride n - 1: for n = 2
  // and k = 2, entries 1, 3, 5 go to 0, 1, 2.
  for (int32_t j = 0; j < count; ++j) row[static_cast<size_t>(j)] = table[(k - 1) + j * n];
  loops[0] = count;
  totals[0] = totals[k - 1];
  *ls.nSets = n - 1;
  const int32_t lead = std::max(n - 1, 1);
  for (int32_t j = 0; j < count; ++j) table[j * lead] = row[static_cast<size_t>(j)];
}

} // namespace

extern "C" {

void TRIM_PIECE_CLIP_SIDE(const int32_t* seam, const int32_t* /*unused*/, const float* q, const float* r,
                          const float* in, const int32_t* countIn, float* out, int32_t* countOut, int32_t* failure) {
  const ClipAxis axis(*seam);
  *countOut = 0;
  *failure = 0;
  for (int32_t i = 0; i < *countIn; ++i, in += 12) {
    const float lo = in[axis.boxLo], hi = in[axis.boxLo + 1];
    // The line misses the segment's box, so the segment is kept or dropped whole by the side it
    // lies on.
    if (*q < lo || *q > hi) {
      if ((*r == 0.0f && hi < *q) || (*r == 1.0f && lo > *q)) CopySegs(out + 12 * (*countOut)++, in, 1);
      continue;
    }
    float t = 0.0f;
    if (!axis.FirstRoot(in, *q, &t)) {
      *failure = 1;
      return;
    }
    if (t <= 0.0f) continue;
    float before[12], after[12];
    // The split shortens its argument in place, so it works on a copy of the input.
    std::memcpy(before, in, sizeof before);
    // At parameter 1 the split would return a copy of the whole segment as its second part, so
    // that case is built by hand.
    if (t != 1.0f) {
      TRIM_SEGMENT_SPLIT(before, &t, after);
    } else {
      // Nothing lies past the root: the part after it is the end point.
      const float p[12] = {in[1], in[1], 0, 0, in[5], in[5], 0, 0, in[1], in[1], in[5], in[5]};
      std::memcpy(after, p, sizeof after);
    }
    // Direction decides which half lies on the wanted side. For v running from 0.2 to 0.8 with q =
    // 0.5 and r = 1 the part after the root is kept; for 0.8 to 0.2 it is the part before.
    const bool increasing = in[axis.y + 1] > in[axis.y];
    const bool keepAfter = increasing == (*r != 0.0f);
    CopySegs(out + 12 * (*countOut)++, keepAfter ? after : before, 1);
  }
}

void TRIM_PIECE_CLIP_BAND(const int32_t* seam, const int32_t* /*unused*/, const float* band, const float* in,
                          const int32_t* countIn, float* out, int32_t* firstOut, int32_t* secondOut,
                          int32_t* failure) {
  const ClipAxis axis(*seam);
  *firstOut = 0;
  *secondOut = 0;
  *failure = 0;
  const int32_t count = *countIn;
  if (count < 1) {
    *failure = 1;
    return;
  }
  // The band line the piece meets first, then the one it leaves by.
  const bool rising = in[axis.y + 2] > 0.0f;
  // The start derivative of the first segment gives the direction of the whole piece. A rising
  // piece with band 0.3 to 0.6 ends its first part at 0.3 and starts its second at 0.6.
  const float f = rising ? band[0] : band[1], g = rising ? band[1] : band[0];
  int32_t i = 0;
  while (i < count && !axis.Reaches(in + 12 * i, f)) CopySegs(out + 12 * (*firstOut)++, in + 12 * i++, 1);
  if (i == count) {
    *failure = 1;
    return;
  }
  float t = 0.0f;
  if (!axis.FirstRoot(in + 12 * i, f, &t)) {
    *failure = 1;
    return;
  }
  float before[12], after[12];
  // A root at 0 means the segment starts on the line and adds nothing to the first part.
  if (t > 0.0f) {
    std::memcpy(before, in + 12 * i, sizeof before);
    TRIM_SEGMENT_SPLIT(before, &t, after);
    CopySegs(out + 12 * (*firstOut)++, before, 1);
  }
  float* second = out + 12 * (*firstOut);
  bool started = false;
  // The search starts again at the first segment because a single segment can cross both band
  // lines.
  for (i = 0; i < count; ++i) {
    const float* seg = in + 12 * i;
    if (!axis.Reaches(seg, g)) {
      if (started) CopySegs(second + 12 * (*secondOut)++, seg, 1);
      continue;
    }
    if (!axis.FirstRoot(seg, g, &t)) {
      *failure = 1;
      return;
    }
    // The segment only ends on the line, so the second part begins with a later one.
    if (t >= 1.0f) continue;
    std::memcpy(before, seg, sizeof before);
    if (t > 0.0f) TRIM_SEGMENT_SPLIT(before, &t, after);
    CopySegs(second + 12 * (*secondOut)++, t > 0.0f ? after : before, 1);
    started = true;
  }
}

// failure is written only when the merged set is smaller than the set 1 it replaces while other
// sets lie between, so the caller must clear it first. A piece that cannot be clipped is kept
// whole and not reported.
void TRIM_LOOP_BUILD(int32_t* nSets, const int32_t* k, int32_t* loops, int32_t* table, int32_t* totals,
                     const int32_t* seam, const int32_t* unused, float* segs, const float* q, const float* r,
                     int32_t* failure) {
  MergeIntoSetOne({nSets, k, loops, table, totals, seam, unused, segs}, q, r, nullptr, failure);
}

void TRIM_LOOP_BUILD_BAND(int32_t* nSets, const int32_t* k, int32_t* loops, int32_t* table, int32_t* totals,
                          const int32_t* seam, const int32_t* unused, float* segs, const float* band,
                          int32_t* failure) {
  MergeIntoSetOne({nSets, k, loops, table, totals, seam, unused, segs}, nullptr, nullptr, band, failure);
}

} // extern "C"
