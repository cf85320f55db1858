// Loop sets: pieces at the seam lines of a closed surface, the box of a set
// with loops shifted by one period, and coincident seam loops separated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

// Prepares the loops of one set on a surface closed in u or v, where the parameters 0 and 1 are
// the same line. One routine cuts loops into pieces where they touch or cross the seam, one moves
// loops up by a period and gathers their box, and one puts the second of two coincident seam loops
// on the opposite seam line. They edit the 12-float segments in place. The first two skip the
// segments of the sets before K themselves, while the mirroring routine expects segs to point at
// the first segment of set K already.
constexpr int32_t kMaxPieces = 200;
constexpr float kLow = 1e-4f, kHigh0 = 0.9999f, kHigh1 = 1.0001f;

int32_t FirstSegment(const int32_t* totals, int32_t k) {
  int32_t first = 0;
  for (int32_t i = 0; i < k - 1; ++i) first += totals[i];
  return first;
}

// The open intervals around 0 and 1 match the limits in Crossing, so a segment that ends on the
// seam within tolerance is not also taken as crossing it.
bool OnSeam(float x) { return (-kLow < x && x < kLow) || (kHigh0 < x && x < kHigh1); }

// The seam value the segment crosses (0 or 1), or -1.
float Crossing(float x0, float x1) {
  // Both ends must lie clear of the tolerance: -0.2 to 0.3 gives 0, while 0.99995 to 1.2 gives -1
  // because it starts on the seam.
  if ((x0 < -kLow && x1 > kLow) || (x0 > kLow && x1 < -kLow)) return 0.0f;
  if ((x0 < kHigh0 && x1 > kHigh1) || (x0 > kHigh1 && x1 < kHigh0)) return 1.0f;
  return -1.0f;
}

constexpr int32_t kMaxSeamCandidates = 10;

bool Near(float a, float b) { return std::fabs(a - b) < kLow; }

// Loop end-point records (u, v at the start, then at the end) that coincide,
// either way round.
bool SameEnds(const float* a, const float* b) {
  const bool along = Near(a[0], b[0]) && Near(a[1], b[1]) && Near(a[2], b[2]) && Near(a[3], b[3]);
  const bool back = Near(a[0], b[2]) && Near(a[1], b[3]) && Near(a[2], b[0]) && Near(a[3], b[1]);
  return along || back;
}

} // namespace

extern "C" {

void TRIM_LOOP_SPLIT_AT_SEAM(const int32_t* nSets, const int32_t* kp, int32_t* loops, int32_t* table,
                             int32_t* totals, const int32_t* seam, const int32_t* /*unused*/, float* segs) {
  const int32_t n = *nSets, k = *kp;
  const int32_t x = (*seam == 1) ? 0 : 4;
  const int32_t coord = (*seam == 1) ? 1 : 2;
  const int32_t first = FirstSegment(totals, k);
  std::vector<int32_t> pieces;
  int32_t seg = first;
  for (int32_t j = 0; j < loops[k - 1]; ++j) {
    int32_t count = 0;
    for (int32_t m = 0; m < table[(k - 1) + j * n]; ++m, ++seg) {
      ++count;
      // One slot is held back, so that the segments left after the last cut can still form piece
      // 200.
      if (OnSeam(segs[12 * seg + x + 1]) && static_cast<int32_t>(pieces.size()) < kMaxPieces - 1) {
        pieces.push_back(count);
        count = 0;
      }
    }
    if (count > 0) {
      if (static_cast<int32_t>(pieces.size()) < kMaxPieces) {
        pieces.push_back(count);
      } else {
        // With the table full, the remaining segments join the last piece, which keeps the sum of
        // the counts equal to the set's total.
        pieces.back() += count;
      }
    }
  }
  auto store = [&] {
    loops[k - 1] = static_cast<int32_t>(pieces.size());
    for (size_t j = 0; j < pieces.size(); ++j) table[(k - 1) + static_cast<int32_t>(j) * n] = pieces[j];
  };
  // Stored before the search for crossings, because that search can return at several points and
  // the table must be valid at each.
  store();
  // Each pass splits the first crossing found and then scans afresh, since the insertion moves the
  // later segments and renumbers the pieces.
  while (static_cast<int32_t>(pieces.size()) < kMaxPieces) {
    int32_t g = -1, piece = -1, inPiece = 0;
    float value = -1.0f;
    for (int32_t i = 0, at = first; i < static_cast<int32_t>(pieces.size()) && g < 0; ++i) {
      for (int32_t m = 0; m < pieces[static_cast<size_t>(i)]; ++m, ++at) {
        value = Crossing(segs[12 * at + x], segs[12 * at + x + 1]);
        if (value >= 0.0f) {
          g = at;
          piece = i;
          inPiece = m + 1;
          break;
        }
      }
    }
    if (g < 0) return;
    int32_t roots = 0;
    float other[3], params[3];
    HERMITE_CRV_SOLVE(segs + 12 * g, &coord, &value, &roots, other, params);
    if (roots < 1) return;
    if (piece + 1 == static_cast<int32_t>(pieces.size()) && params[0] == 1.0f) return;
    const int32_t old = pieces[static_cast<size_t>(piece)];
    // The cut segment becomes two, one on each side of the new border. If the third of 5 segments
    // crosses, the counts become 3 and 5 - 3 + 1 = 3, six in total.
    pieces[static_cast<size_t>(piece)] = inPiece;
    pieces.insert(pieces.begin() + piece + 1, old - inPiece + 1);
    // The gap must be opened before the split writes the second half into it, or the next segment
    // would be lost. segs needs room for 12 more words.
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(segs), 12 * (first + totals[k - 1]) - 1, 12 * (g + 1), 12);
    TRIM_SEGMENT_SPLIT(segs + 12 * g, &params[0], segs + 12 * (g + 1));
    totals[k - 1] += 1;
    store();
  }
}

void TRIM_LOOPS_UV_BOX(const int32_t* nSets, const int32_t* kp, const int32_t* loops, const int32_t* table,
                       const int32_t* totals, const int32_t* closedU, const int32_t* closedV, const float* ref,
                       float* segs, float* box) {
  const int32_t n = *nSets, k = *kp;
  // The limits start inverted, so the first segment replaces them; a set without segments returns
  // them as they are.
  box[0] = 100000.0f;
  box[1] = -100000.0f;
  box[2] = 100000.0f;
  box[3] = -100000.0f;
  float* seg = segs + 12 * FirstSegment(totals, k);
  for (int32_t j = 0; j < loops[k - 1]; ++j) {
    const int32_t count = table[(k - 1) + j * n];
    for (int32_t c = 0; c < 2; ++c) {
      if ((c == 0 ? *closedU : *closedV) != 1) continue;
      float top = -10.0f;
      for (int32_t m = 0; m < count; ++m) top = std::max(top, seg[12 * m + 9 + 2 * c]);
      // Only a loop lying wholly below the reference's low limit moves, and by one period. With
      // ref[0] = 0.5, a loop over u 0.1 to 0.3 goes to 1.1 to 1.3, while one reaching 0.5 stays.
      if (top >= ref[2 * c]) continue;
      // End values and box move together; the derivatives stay, as a shift does not change them.
      for (int32_t m = 0; m < count; ++m)
        for (int32_t w : {4 * c, 4 * c + 1, 8 + 2 * c, 9 + 2 * c}) seg[12 * m + w] += 1.0f;
    }
    for (int32_t m = 0; m < count; ++m, seg += 12) {
      box[0] = std::min(box[0], seg[8]);
      box[1] = std::max(box[1], seg[9]);
      box[2] = std::min(box[2], seg[10]);
      box[3] = std::max(box[3], seg[11]);
    }
  }
}

void TRIM_SEAM_PAIR_MIRROR(const int32_t* nSets, const int32_t* kp, const int32_t* /*unused*/,
                           const int32_t* loopCount, const int32_t* table, float* segs, float* records,
                           const int32_t* seam) {
  const int32_t n = *nSets, k = *kp, count = *loopCount;
  // xr is the seam coordinate's place in a loop record, x and box its places in a segment.
  const int32_t xr = (*seam == 1) ? 0 : 1, x = (*seam == 1) ? 0 : 4, box = (*seam == 1) ? 8 : 10;
  std::vector<int32_t> candidates;
  for (int32_t j = 0; j < count; ++j) {
    const float a = records[4 * j + xr], b = records[4 * j + xr + 2];
    if (!((Near(a, 1.0f) && Near(b, 1.0f)) || (Near(a, 0.0f) && Near(b, 0.0f)))) continue;
    // With more than ten loops on the seam the routine leaves before it has changed anything.
    if (static_cast<int32_t>(candidates.size()) == kMaxSeamCandidates) return;
    candidates.push_back(j);
  }
  // Marks are collected before any record changes, so the comparisons see the original positions.
  // Of three coincident loops the second and third are marked, and each is mirrored just once.
  std::vector<bool> mirror(static_cast<size_t>(count), false);
  for (size_t a = 0; a < candidates.size(); ++a)
    for (size_t b = a + 1; b < candidates.size(); ++b)
      if (SameEnds(records + 4 * candidates[a], records + 4 * candidates[b]))
        mirror[static_cast<size_t>(candidates[b])] = true;
  float* seg = segs;
  for (int32_t j = 0; j < count; ++j) {
    const int32_t segments = table[(k - 1) + j * n];
    if (mirror[static_cast<size_t>(j)]) {
      for (int32_t m = 0; m < segments; ++m) {
        float* s = seg + 12 * m;
        s[x] = 1.0f - s[x];
        s[x + 1] = 1.0f - s[x + 1];
        // The mirrored box keeps its low word below its high one.
        const float lo = 1.0f - s[box + 1], hi = 1.0f - s[box];
        s[box] = lo;
        s[box + 1] = hi;
      }
      // The record follows its segments, so that later readers find the loop on its new line.
      records[4 * j + xr] = 1.0f - records[4 * j + xr];
      records[4 * j + xr + 2] = 1.0f - records[4 * j + xr + 2];
    }
    seg += 12 * segments;
  }
}

} // extern "C"
