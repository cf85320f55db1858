// Clipping seam pieces against a parameter line and merging the result into a
// new first loop set.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

constexpr int32_t kMaxLoops = 200;

void CopySegs(float* to, const float* from, int32_t count) {
  std::memmove(to, from, 12 * sizeof(float) * static_cast<size_t>(count));
}

} // namespace

extern "C" {

void TRIM_PIECE_CLIP_SIDE(const int32_t* seam, const int32_t* /*unused*/, const float* q, const float* r,
                          const float* in, const int32_t* countIn, float* out, int32_t* countOut, int32_t* failure) {
  const int32_t y = (*seam == 1) ? 4 : 0, boxLo = (*seam == 1) ? 10 : 8;
  const int32_t coord = (*seam == 1) ? 2 : 1;
  *countOut = 0;
  *failure = 0;
  for (int32_t i = 0; i < *countIn; ++i, in += 12) {
    const float lo = in[boxLo], hi = in[boxLo + 1];
    if (*q < lo || *q > hi) {
      if ((*r == 0.0f && hi < *q) || (*r == 1.0f && lo > *q)) CopySegs(out + 12 * (*countOut)++, in, 1);
      continue;
    }
    int32_t roots = 0;
    float other[3], params[3];
    HERMITE_CRV_SOLVE(in, &coord, q, &roots, other, params);
    if (roots < 1) {
      *failure = 1;
      return;
    }
    const float t = params[0];
    if (t <= 0.0f) continue;
    float before[12], after[12];
    std::memcpy(before, in, sizeof before);
    if (t != 1.0f) {
      TRIM_SEGMENT_SPLIT(before, &t, after);
    } else {
      // Nothing lies past the root: the part after it is the end point.
      const float p[12] = {in[1], in[1], 0, 0, in[5], in[5], 0, 0, in[1], in[1], in[5], in[5]};
      std::memcpy(after, p, sizeof after);
    }
    const bool increasing = in[y + 1] > in[y];
    const bool keepAfter = increasing == (*r != 0.0f);
    CopySegs(out + 12 * (*countOut)++, keepAfter ? after : before, 1);
  }
}

void TRIM_LOOP_BUILD(int32_t* nSets, const int32_t* kp, int32_t* loops, int32_t* table, int32_t* totals,
                     const int32_t* seam, const int32_t* unused, float* segs, const float* q, const float* r,
                     int32_t* failure) {
  const int32_t n = *nSets, k = *kp;
  const int32_t x = (*seam == 1) ? 0 : 4, boxLo = (*seam == 1) ? 10 : 8;
  int32_t first = 0;
  for (int32_t i = 0; i < k - 1; ++i) first += totals[i];
  int32_t free = first + totals[k - 1];
  auto append = [&](int32_t m) {
    table[(k - 1) + loops[k - 1] * n] = m;
    loops[k - 1] += 1;
    totals[k - 1] += m;
    free += m;
  };
  const float* piece = segs;
  for (int32_t j = 0; j < loops[0]; ++j) {
    const int32_t count = table[j * n];
    bool seamPiece = false;
    float lo = 1.0f;
    for (int32_t m = 0; m < count; ++m) {
      const float* s = piece + 12 * m;
      if ((s[x] <= 1e-5f && s[x + 1] <= 1e-5f) || (s[x] >= 0.99999f && s[x + 1] >= 0.99999f)) seamPiece = true;
      lo = std::min(lo, s[boxLo]);
    }
    if (seamPiece) {
      int32_t kept = 0, failed = 0;
      TRIM_PIECE_CLIP_SIDE(seam, unused, q, r, piece, &count, segs + 12 * free, &kept, &failed);
      if (failed != 0) {
        CopySegs(segs + 12 * free, piece, count);
        kept = count;
      }
      append(kept);
    } else if ((*r == 1.0f && lo > *q) || (*r == 0.0f && lo < *q)) {
      CopySegs(segs + 12 * free, piece, count);
      append(count);
    }
    piece += 12 * count;
  }
  if (k == 2) {
    CopySegs(segs, segs + 12 * first, totals[1]);
  } else {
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
  for (int32_t j = 0; j < count; ++j) row[static_cast<size_t>(j)] = table[(k - 1) + j * n];
  loops[0] = count;
  totals[0] = totals[k - 1];
  *nSets = n - 1;
  const int32_t lead = std::max(n - 1, 1);
  for (int32_t j = 0; j < count; ++j) table[j * lead] = row[static_cast<size_t>(j)];
}

} // extern "C"
