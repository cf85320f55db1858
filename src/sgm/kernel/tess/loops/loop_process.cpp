// One loop of a closed surface ordered at the seam lines, its contacts with
// the seam found, and the loop rebuilt around the seam from the outer loop.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

constexpr float kOnLine = 1e-5f, kOnHigh = 0.99999f;

struct LoopSet {
  int32_t* loops;
  const int32_t* n;
  int32_t* pieces;
  int32_t* table;
  int32_t* totals;
  const int32_t* closedU;
  const int32_t* closedV;
  float* segs;
  float* Loop() const {
    int32_t first = 0;
    for (int32_t t = 1; t < *n; ++t) first += totals[t - 1];
    return segs + 12 * int64_t(first);
  }
};

bool Near(float x, float to) { return std::fabs(x - to) <= 1e-4f; }

// The records of the loop with an end on a seam line of coordinate w (0 u,
// 1 v); the u test takes the low ends without absolute value.
int32_t SeamContacts(const LoopSet& s, int32_t w) {
  const float* r = s.Loop();
  int32_t count = 0;
  for (int32_t i = 0; i < s.totals[*s.n - 1]; ++i, r += 12) {
    const float a = r[4 * w], b = r[4 * w + 1];
    const bool low = w == 0 ? (a <= 1e-4f || b <= 1e-4f) : (std::fabs(a) <= 1e-4f || std::fabs(b) <= 1e-4f);
    if (low || Near(a, 1.0f) || Near(b, 1.0f)) ++count;
  }
  return count;
}

// A record lying on a seam line moved onto the other one, each of its four
// w words brought once more into the period when still outside it.
void MoveSeamRecord(float* r, int32_t w) {
  float* words[4] = {r + 4 * w, r + 4 * w + 1, r + 8 + 2 * w, r + 9 + 2 * w};
  if (r[4 * w] >= kOnHigh && r[4 * w + 1] >= kOnHigh) {
    tess::ShiftRecord(r, w, -1.0f);
    for (float* x : words)
      if (*x > 1.0f) *x -= 1.0f;
  } else if (r[4 * w] <= kOnLine && r[4 * w + 1] <= kOnLine) {
    tess::ShiftRecord(r, w, 1.0f);
    for (float* x : words)
      if (*x < 0.0f) *x += 1.0f;
  }
}

bool OnLine(float x) { return x >= kOnHigh || x <= kOnLine; }

void LoopProcess(int32_t selector, const LoopSet& s, const float* refBox, const int32_t* single, const int32_t* boxOnly,
                 int32_t* status) {
  // The rebuilders write the status only when they fail.
  *status = 0;
  if (selector == 2) {
    for (int32_t w = 0; w < 2; ++w) {
      if ((w == 0 ? *s.closedU : *s.closedV) != 1) continue;
      const int32_t count = SeamContacts(s, w);
      if (count == 2 || count == 3) {
        *status = 99;
        return;
      }
    }
  }
  TRIM_LOOP_SPLIT_AT_SEAM(s.loops, s.n, s.pieces, s.table, s.totals, s.closedU, s.closedV, s.segs);
  if (*boxOnly != 0) {
    float box[4];
    TRIM_LOOPS_UV_BOX(s.loops, s.n, s.pieces, s.table, s.totals, s.closedU, s.closedV, refBox, s.segs, box);
    return;
  }
  const int32_t w = *s.closedU != 0 ? 0 : 1, a = 1 - w;
  float sum = 0.0f;
  float values[2] = {0.0f, 0.0f};
  int32_t kept = 0;
  const tess::TrimLoopView v{*s.loops, *s.n, s.table, s.Loop(), nullptr};
  for (int32_t k = 1, i = 1; k <= s.pieces[*s.n - 1]; ++k) {
    for (int32_t e = i + v.Count(k); i < e; ++i) {
      float* r = v.Rec(i);
      sum = sum + r[4 * w + 2] + r[4 * w + 3];
      MoveSeamRecord(r, w);
      float candidate = 0.0f;
      if (OnLine(r[4 * w])) {
        candidate = r[4 * a];
      } else if (OnLine(r[4 * w + 1])) {
        candidate = r[4 * a + 1];
      } else {
        continue;
      }
      bool known = false;
      for (int32_t j = 0; j < kept; ++j) known = known || std::fabs(candidate - values[j]) <= 0.01f;
      if (known) continue;
      // A third place on the seam: the loop is left as it is.
      if (kept == 2) return;
      values[kept++] = candidate;
    }
  }
  if (kept == 0) return;
  if (kept == 2) {
    if (values[1] < values[0]) std::swap(values[0], values[1]);
    TRIM_LOOP_BUILD_BAND(s.loops, s.n, s.pieces, s.table, s.totals, s.closedU, s.closedV, s.segs, values, status);
    return;
  }
  if (w == 0 ? *single != 0 : *single == 0) return;
  float side = 0.0f;
  if (*s.closedU == 1) {
    side = sum > 0.0f ? 1.0f : 0.0f;
  } else {
    side = sum > 0.0f ? 0.0f : 1.0f;
  }
  TRIM_LOOP_BUILD(s.loops, s.n, s.pieces, s.table, s.totals, s.closedU, s.closedV, s.segs, values, &side, status);
}

} // namespace

extern "C" {

void TRIM_LOOP_PROCESS(int32_t* loops, const int32_t* n, int32_t* pieces, int32_t* table, int32_t* totals,
                       const int32_t* closedU, const int32_t* closedV, const float* refBox, const int32_t* single,
                       const int32_t* /*unused*/, float* segs, const int32_t* boxOnly, int32_t* status) {
  LoopProcess(1, {loops, n, pieces, table, totals, closedU, closedV, segs}, refBox, single, boxOnly, status);
}

void TRIM_LOOP_PROCESS_X(int32_t* loops, const int32_t* n, int32_t* pieces, int32_t* table, int32_t* totals,
                         const int32_t* closedU, const int32_t* closedV, const float* refBox, const int32_t* single,
                         const int32_t* /*unused*/, float* segs, const int32_t* boxOnly, int32_t* status) {
  LoopProcess(2, {loops, n, pieces, table, totals, closedU, closedV, segs}, refBox, single, boxOnly, status);
}

} // extern "C"
