// Box words of trimming segments from their Bezier control values, and the
// chaining of a loop's pieces end to end in the unit parameter square.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

// Box words of one record, and the list box widened by them.
void RecordBox(float* r, float* box) {
  for (int32_t c = 0; c < 2; ++c) {
    const float a0 = r[4 * c], a1 = r[4 * c + 1];
    float lo = a0, hi = a0;
    lo = std::min(lo, a1);
    hi = std::max(hi, a1);
    // Words 0 to 3 hold the start, end, start derivative and end derivative in u, words 4 to 7 the
    // same in v. The cubic stays within its Bezier control values, so they bound it, though not
    // always tightly: ends 0 and 0 with derivatives 3 and -3 give a high of 1, while the curve
    // peaks at 0.75.
    const float q0 = a0 + r[4 * c + 2] / 3, q1 = a1 - r[4 * c + 3] / 3;
    lo = std::min({lo, q0, q1});
    hi = std::max({hi, q0, q1});
    r[8 + 2 * c] = lo;
    r[9 + 2 * c] = hi;
    box[2 * c] = std::min(box[2 * c], lo);
    box[2 * c + 1] = std::max(box[2 * c + 1], hi);
  }
}

// Point and derivative of a power-form span at t, mapped into the unit
// square (the point clamped to it).
void SpanEnd(const float* span, float t, const float* range, float* p, float* d) {
  const int32_t order = 1;
  float r[12];
  HERMITE_CRV_EVAL_3(span, &t, &order, r);
  const float U = range[1] - range[0], V = range[3] - range[2];
  p[0] = std::min(std::max((r[0] - range[0]) / U, 0.0f), 1.0f);
  p[1] = std::min(std::max((r[1] - range[2]) / V, 0.0f), 1.0f);
  p[2] = 0;
  // Derivatives are only scaled, since moving the origin does not change them; U and V must not be
  // zero.
  d[0] = r[3] / U;
  d[1] = r[4] / V;
  d[2] = 0;
}

// One body of the box entries: selector 1 spans, 2 boxes only, 3 range.
void LoopUvBox(int32_t selector, const float* range, const float* breaks, int32_t n, float* segs, float* box) {
  // The box starts inverted and stays so when n is 0.
  box[0] = 1e9f;
  box[1] = -1e9f;
  box[2] = 1e9f;
  box[3] = -1e9f;
  for (int32_t i = 0; i < n; ++i) {
    float* r = segs + 12 * i;
    float rec[12];
    if (selector == 1) {
      float p0[3], d0[3], p1[3], d1[3];
      SpanEnd(r, 0.0f, range, p0, d0);
      // A span's own parameter starts at 0 and ends at its break interval, so breaks needs n + 1
      // values.
      SpanEnd(r, breaks[i + 1] - breaks[i], range, p1, d1);
      GEO_HERMITE_FROM_ENDS(p0, d0, p1, d1, rec);
    } else {
      // Only the eight curve words are taken over; RecordBox computes the four box words anew.
      utlcopywords(r, rec, 8);
      if (selector == 3) {
        const float U = range[1] - range[0], V = range[3] - range[2];
        for (int32_t k = 0; k < 2; ++k) {
          rec[k] = (rec[k] - range[0]) / U;
          rec[k + 2] /= U;
          rec[k + 4] = (rec[k + 4] - range[2]) / V;
          rec[k + 6] /= V;
        }
      }
    }
    RecordBox(rec, box);
    utlcopywords(rec, r, 12);
  }
}

using tess::UvDist;

// The arrays of one chaining call: the loop's lists, the work copy of the
// records and, as integers behind it, the placement list and saved counts.
struct Chain : tess::TrimLoopView {
  int32_t n, p;
  float* work;
  int32_t* iwork;
  float* Copy(int32_t i) const { return work + 12 * (i - 1); }
  // Both integer lists begin at index 12 n, so one block of 12 n + 2 p words can serve as work and
  // iwork. With n 10 and p 3, placements are at 120 to 122 and saved counts at 123 to 125.
  int32_t& Placed(int32_t m) const { return iwork[12 * n + m - 1]; }
  int32_t& Saved(int32_t k) const { return iwork[12 * n + p + k - 1]; }
  // Uses the saved counts because the table is rewritten in chain order while pieces are being
  // placed.
  int32_t FirstCopy(int32_t k) const {
    int32_t r = 1;
    for (int32_t j = 1; j < k; ++j) r += Saved(j);
    return r;
  }
};

enum class Shift { None, U, V };

// Piece k placed after piece c from record o on; returns the next free record.
int32_t Place(const Chain& ch, int32_t& m, int32_t c, int32_t k, int32_t o, bool turned, Shift shift, bool snap) {
  ch.Placed(++m) = k;
  const int32_t q = ch.Saved(k), K = ch.FirstCopy(k);
  // The shift goes into the work copy before it is written out; a piece is placed once, so it is
  // shifted at most once.
  if (shift != Shift::None)
    for (int32_t j = 0; j < q; ++j) tess::ShiftRecord(ch.Copy(K + j), shift == Shift::U ? 0 : 1, 1.0f);
  if (turned) {
    for (int32_t j = 1; j <= q; ++j) TRIM_SEGMENT_REVERSE(ch.Copy(K + q - j), ch.Rec(o + j - 1));
  } else {
    utlcopywords(ch.Copy(K), ch.Rec(o), 12 * q);
  }
  // Rows stay under the original piece number, unlike the counts, and must follow the turn and
  // shift because the next search starts from this row's end.
  float* row = ch.Row(k);
  if (turned) {
    std::swap(row[0], row[2]);
    std::swap(row[1], row[3]);
  }
  if (shift == Shift::U) {
    row[0] += 1;
    row[2] += 1;
  } else if (shift == Shift::V) {
    row[1] += 1;
    row[3] += 1;
  }
  if (snap) {
    const float* rc = ch.Row(c);
    tess::SnapJoint(ch.Rec(o - 1), ch.Rec(o), (rc[2] + row[0]) * 0.5f, (rc[3] + row[1]) * 0.5f);
  }
  ch.Count(m) = q;
  return o + q;
}

// The first unplaced piece in cyclic order after c that continues c across
// the seam (closed in u when cu is 1, else in v); 0 when there is none.
int32_t SeamMatch(const Chain& ch, int32_t c, int32_t cu, float tol1, int32_t placed, bool& turned) {
  const int32_t w = cu == 1 ? 0 : 1, o = 1 - w;
  const float* rc = ch.Row(c);
  for (int32_t step = 1; step < ch.p; ++step) {
    // Cyclic order without c itself: with p 4 and c 3 the candidates are 4, 1, 2.
    const int32_t k = (c - 1 + step) % ch.p + 1;
    bool done = false;
    for (int32_t m = 1; m <= placed && !done; ++m) done = ch.Placed(m) == k;
    if (done) continue;
    const float* rk = ch.Row(k);
    for (int32_t e = 0; e < 2; ++e) {
      const float* pk = rk + 2 * e;
      // Only a step from the high side to the low one matches, such as an end at 1 against a point
      // at 0, which is why the found piece is then shifted by +1.
      if (std::fabs(rc[2 + o] - pk[o]) <= tol1 && std::fabs((rc[2 + w] - pk[w]) - 1) <= tol1) {
        turned = e == 1;
        return k;
      }
    }
  }
  return 0;
}

int32_t ChainLoop(const Chain& ch, int32_t cu, int32_t cv, bool& seam) {
  const int32_t n = ch.n, p = ch.p;
  // Results are 0 for a closed chain, 1 when there is no piece or no continuation, and 2 when the
  // chain's ends stay too far apart. After a failure the records and counts may already be partly
  // reordered.
  if (p <= 0) return 1;
  float umin = 10000, umax = -10000, vmin = 10000, vmax = -10000;
  for (int32_t i = 1; i <= n; ++i) {
    const float* r = ch.Rec(i);
    umin = std::min(umin, r[8]);
    umax = std::max(umax, r[9]);
    vmin = std::min(vmin, r[10]);
    vmax = std::max(vmax, r[11]);
  }
  // Pieces are written back over segs in chain order, so their source has to be this copy.
  utlcopywords(ch.segs, ch.work, 12 * n);
  float far[2] = {-1.0f, -1.0f};
  int32_t farPiece[2] = {0, 0};
  float cm = 10.0f;
  ch.FillEnds(p);
  for (int32_t k = 1; k <= p; ++k) {
    const int32_t q = ch.Count(k);
    const float* row = ch.Row(k);
    for (int32_t d = 0; d < 2; ++d)
      for (int32_t e = 0; e < 2; ++e)
        if (row[2 * e + d] > far[d]) {
          far[d] = row[2 * e + d];
          farPiece[d] = k;
        }
    ch.Saved(k) = q;
    cm = std::min(cm, UvDist(row[0], row[1], row[2], row[3]));
  }
  const float s = 0.25f * std::min(umax - umin, vmax - vmin);
  const float g = cm > 1e-6f ? cm : 1e-6f;
  // The strict tolerance is at most half the shortest piece's end-to-end distance, so that a joint
  // is not confused with that piece's other end. A box of 0.8 by 0.4 and a shortest distance of
  // 0.02 give s 0.1, tol1 0.01 and tol2 0.03.
  const float tol1 = std::min(0.5f * g, s);
  const float tol2 = std::max(std::min(g, s), 0.03f);

  const bool one = cu + cv == 1;
  // With one closed parameter the chain starts at the piece reaching highest in it, as SeamMatch
  // continues only from high to low.
  int32_t f = one ? farPiece[cu == 1 ? 0 : 1] : 1;
  if (f == 0) f = 1; // no end value above -1: start from the first piece
  ch.Placed(1) = f;
  if (f != 1) {
    utlcopywords(ch.Copy(ch.FirstCopy(f)), ch.segs, 12 * ch.Saved(f));
    ch.Count(1) = ch.Saved(f);
  }
  int32_t o = ch.Saved(f) + 1, c = f, m = 1;
  while (m < p) {
    float best = 1000.0f;
    int32_t cand = 0;
    bool turned = false;
    const float* rc = ch.Row(c);
    for (int32_t k = 1; k <= p; ++k) {
      bool done = false;
      for (int32_t j = 1; j <= m && !done; ++j) done = ch.Placed(j) == k;
      if (done) continue;
      const float* rk = ch.Row(k);
      for (int32_t e = 0; e < 2; ++e) {
        const float d = UvDist(rc[2], rc[3], rk[2 * e], rk[2 * e + 1]);
        // Near ties keep the earlier candidate, and within a piece its start, so rounding noise
        // does not decide the order.
        if (d < best && std::fabs(d - best) > 1e-6f) {
          best = d;
          cand = k;
          turned = e == 1;
        }
      }
    }
    const int32_t prev = c;
    if (best <= tol1) {
      o = Place(ch, m, prev, cand, o, turned, Shift::None, false);
      c = cand;
    } else if (one) {
      // The nearest candidate was too far away, so the piece must continue across the seam; the
      // looser tol2 is not tried here.
      const int32_t k = SeamMatch(ch, c, cu, tol1, m, turned);
      if (k == 0) return 1;
      o = Place(ch, m, prev, k, o, turned, cu == 1 ? Shift::U : Shift::V, false);
      seam = true;
      c = k;
    } else if (best <= tol2) {
      // The joint is loose but acceptable, so both ends are moved to their midpoint.
      o = Place(ch, m, prev, cand, o, turned, Shift::None, true);
      c = cand;
    } else {
      return 1;
    }
  }
  float* first = ch.Rec(1);
  float* last = ch.Rec(n);
  // A single piece skips the search above and is judged by this test alone.
  const float gap = UvDist(first[0], first[4], last[1], last[5]);
  if (gap > tol1) {
    if (gap > tol2) return 2;
    tess::CloseAtMidpoint(first, last);
  }
  return 0;
}

} // namespace

extern "C" {

void TRIM_LOOP_UV_BOX(const void*, const float* range, const float* breaks, const int32_t* n, float* segs,
                      float* box) {
  LoopUvBox(1, range, breaks, *n, segs, box);
}

void TRIM_LOOP_UV_BOX_2(const int32_t* n, float* segs, float* box) { LoopUvBox(2, nullptr, nullptr, *n, segs, box); }

void TRIM_LOOP_UV_BOX_3(const float* range, const int32_t* n, float* segs, float* box) {
  LoopUvBox(3, range, nullptr, *n, segs, box);
}

void TRIM_LOOP_CHAIN(const int32_t* rows, const int32_t* t, const int32_t* n, const int32_t* p, int32_t* table,
                     const int32_t* closedU, const int32_t* closedV, float* segs, float* ends, float* work,
                     int32_t* iwork, int32_t* status) {
  const Chain ch{{*rows, *t, table, segs, ends}, *n, *p, work, iwork};
  bool seam = false;
  *status = ChainLoop(ch, *closedU, *closedV, seam);
  // The first work word reports whether a seam was crossed, -1 for yes, and overwrites the record
  // copy there.
  work[0] = seam ? -1.0f : 1.0f;
}

} // extern "C"
