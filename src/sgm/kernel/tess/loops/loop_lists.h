#pragma once
// The loop lists of one trimming loop as the loop routines see them: row t
// of a column-major piece-count table, the loop's records from its first
// one and its end-point table (start u, v, end u, v per piece). Pieces and
// records are numbered from 1. Also the few record edits the chaining,
// joining and closing steps share.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tess {

struct TrimLoopView {
  int32_t rows, t;
  int32_t* table;
  float* segs;
  float* ends;

  int32_t& Count(int32_t k) const { return table[(t - 1) + int64_t(k - 1) * rows]; }
  float* Rec(int32_t i) const { return segs + 12 * int64_t(i - 1); }
  float* Row(int32_t k) const { return ends + 4 * int64_t(k - 1); }
  // The first record of piece k.
  int32_t First(int32_t k) const {
    int32_t r = 1;
    for (int32_t j = 1; j < k; ++j) r += Count(j);
    return r;
  }
  // End-point rows 1 to p from the pieces' first and last records.
  void FillEnds(int32_t p) const {
    for (int32_t k = 1, r = 1; k <= p; r += Count(k), ++k) {
      const float* a = Rec(r);
      const float* z = Rec(r + Count(k) - 1);
      float* row = Row(k);
      row[0] = a[0];
      row[1] = a[4];
      row[2] = z[1];
      row[3] = z[5];
    }
  }
};

// Distance in (u, v), the differences rounded to single precision first.
inline float UvDist(float u0, float v0, float u1, float v1) {
  const float du = u1 - u0, dv = v1 - v0;
  return std::sqrt(du * du + dv * dv);
}

// Start of a record to the end of another: the record's start (words 1, 5)
// or end (words 2, 6) against a point.
inline float UvDistStart(const float* rec, float u, float v) { return UvDist(u, v, rec[0], rec[4]); }
inline float UvDistEnd(const float* rec, float u, float v) { return UvDist(u, v, rec[1], rec[5]); }

// Adds d to a record's two end values and its two box words in u (w 0) or
// v (w 1).
inline void ShiftRecord(float* rec, int32_t w, float d) {
  rec[4 * w] += d;
  rec[4 * w + 1] += d;
  rec[8 + 2 * w] += d;
  rec[9 + 2 * w] += d;
}

// The joint between two consecutive records moved to (mu, mv), both boxes
// widened to hold it.
inline void SnapJoint(float* before, float* after, float mu, float mv) {
  before[1] = mu;
  before[5] = mv;
  after[0] = mu;
  after[4] = mv;
  for (float* r : {before, after}) {
    r[8] = std::min(r[8], mu);
    r[9] = std::max(r[9], mu);
    r[10] = std::min(r[10], mv);
    r[11] = std::max(r[11], mv);
  }
}

// A chain's first start and last end moved to their midpoint; boxes kept.
inline void CloseAtMidpoint(float* first, float* last) {
  const float mu = (first[0] + last[1]) * 0.5f, mv = (first[4] + last[5]) * 0.5f;
  first[0] = last[1] = mu;
  first[4] = last[5] = mv;
}

// The straight record from (ua, va) to (ub, vb) with its box.
inline void StraightRecord(float ua, float va, float ub, float vb, float* rec) {
  const float du = ub - ua, dv = vb - va;
  const float r[12] = {ua, ub, du, du, va, vb, dv, dv, std::min(ua, ub), std::max(ua, ub), std::min(va, vb),
                       std::max(va, vb)};
  std::copy(r, r + 12, rec);
}

} // namespace tess
