// The range tessellation: the window cut into pieces by the piece plan, the
// span routine run once per piece straight into the caller's arrays with the
// join points stored once, and a CompositeCurve's own placement and
// orientation applied to the joined output.
#include <algorithm>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/curves/range_plan.h"
#include "sgm/kernel/tess/curves/span_walk.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/memory/word_pool.h"

namespace tess {

namespace {

// Joins the span results of consecutive pieces into one list for the six curve entries, which
// differ only in the selector and the output arrays they pass. RangeRun asks PlanRange for the
// pieces and lets RunSpan write each one at the current count. FinishComposite has to come last,
// because a reversal needs the final count. Entries 7 to 11 bypass all this and call their span
// routine directly.
constexpr int32_t kComposite = 105, kNurb = 102, kPwRational = 116;

// The selector decides which arrays of o are used, so the caller must have set those: 3 needs
// records and params, 6 needs records alone.
int32_t RunSpan(int32_t selector, float a, float b, float tol, const int32_t* curve, int32_t room,
                const SpanOutput& o) {
  int32_t n = 0;
  switch (selector) {
  case 1: CRV_TESS_SPAN(&a, &b, &tol, curve, &room, o.points, &n); break;
  case 2: CRV_TESS_SPAN_2(&a, &b, &tol, curve, &room, o.points, o.tangents, &n); break;
  case 3: CRV_TESS_SPAN_3(&a, &b, &tol, curve, &room, o.records, o.params, &n); break;
  case 4: CRV_TESS_SPAN_4(&a, &b, &tol, curve, &room, o.params, &n); break;
  case 5: CRV_TESS_SPAN_5(&a, &b, &tol, curve, &room, o.points, o.params, &n); break;
  default: CRV_TESS_SPAN_6(&a, &b, &tol, curve, &room, o.records, &n); break;
  }
  return n;
}

// The piece breaks of a NURBS-like curve in a pool block sized from its
// knot count; nb 0 when the block cannot be had.
class BreakList {
public:
  explicit BreakList(const int32_t* curve) {
    const int32_t* tail = curve + curve[5] - 1;
    const int32_t knots = curve[0] == kNurb ? tail[0] + tail[1] + 1 : tail[1];
    // With 8 and 3 in the first two tail words a NurbCurve has 12 knots, which gives 26 words. The
    // clamp keeps the block between 6 and 2002 words.
    const int32_t words = 2 * std::clamp(knots, 2, 1000) + 2, noZero = 0;
    // The count then stays 0, and PlanRange takes the whole window as one piece.
    if (MEM_ALLOC_WORDS(&words, &noZero, &index_) != 0) return;
    PieceBreaks(curve, &nb_, PoolFloats(index_));
  }
  ~BreakList() { MEM_FREE_WORDS(&index_); }
  // A copy would hold the same pool index, and both destructors would free it.
  BreakList(const BreakList&) = delete;
  BreakList& operator=(const BreakList&) = delete;
  const float* values() const { return index_ != 0 ? PoolFloats(index_) : nullptr; }
  int32_t count() const { return nb_; }

private:
  int64_t index_ = 0;
  int32_t nb_ = 0;
};

// The composite's placement and orientation over the count output records.
void FinishComposite(const int32_t* curve, int32_t count, const SpanOutput& o) {
  if (curve[3] != 0) {
    const float* m = BlobReals(curve, 6);
    // The matrix is 3 by 4, stored by rows, with the translation in elements 3, 7 and 11;
    // directions leave it out. The coordinates are copied first because v is overwritten in place.
    const auto place = [m](float* v, bool point) {
      const float x = v[0], y = v[1], z = v[2];
      for (int i = 0; i < 3; ++i)
        v[i] = m[4 * i] * x + m[4 * i + 1] * y + m[4 * i + 2] * z + (point ? m[4 * i + 3] : 0.0f);
    };
    for (int32_t i = 0; i < count; ++i) {
      if (o.points) place(o.points + 3 * i, true);
      if (o.tangents) place(o.tangents + 3 * i, false);
      if (o.records) {
        place(o.records + 6 * i, true);
        place(o.records + 6 * i + 3, false);
      }
    }
  }
  if (curve[4] != 0) {
    const int32_t one = 1, three = 3, six = 6;
    // Reversal flips the direction of travel, so tangents change sign and points do not; a record
    // is a point followed by its tangent. For single parameters PARAMS_REVERSE ignores the factors
    // and stores 1 - p, so 0, 0.3, 1 becomes 0, 0.7, 1.
    const float keep[3] = {1, 1, 1}, negate[3] = {-1, -1, -1}, record[6] = {1, 1, 1, -1, -1, -1};
    if (o.points) PARAMS_REVERSE(&three, &count, o.points, keep);
    if (o.tangents) PARAMS_REVERSE(&three, &count, o.tangents, negate);
    if (o.records) PARAMS_REVERSE(&six, &count, o.records, record);
    if (o.params) PARAMS_REVERSE(&one, &count, o.params, keep);
  }
}

int32_t RangeRun(int32_t selector, float t0, float t1, float tol, const int32_t* curve, int32_t maxcount,
                 const SpanOutput& out) {
  if (maxcount < 1) return 0;
  const bool composite = curve[0] == kComposite;
  std::vector<RangePiece> pieces;
  if (curve[0] == kNurb || curve[0] == kPwRational) {
    // The breaks are needed only while planning: the pieces hold copied parameters and point at
    // the curve blob, so the block can go at the end of this scope.
    const BreakList breaks(curve);
    pieces = PlanRange(curve, t0, t1, breaks.values(), breaks.count());
  } else {
    pieces = PlanRange(curve, t0, t1, nullptr, 0);
  }
  const float lo = BlobReal(curve, 18), d = BlobReal(curve, 19) - lo;
  int32_t count = 0, room = maxcount;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const RangePiece& p = pieces[i];
    const bool last = i + 1 == pieces.size();
    const SpanOutput at = out.advanced(count);
    int32_t n = RunSpan(selector, p.start, p.end, tol, p.curve, room, at);
    if (composite && at.params) {
      // A member's parameter is stretched to the member's boundaries, then normalised over the
      // whole composite. With boundaries 0, 2 and 10, 0.25 on member 2 becomes 2 + 0.25 * 8 = 4,
      // then 0.4. This comes before the join record is dropped, so that record is converted too.
      const float b0 = CompositeBoundary(curve, p.member - 1), b1 = CompositeBoundary(curve, p.member);
      for (int32_t k = 0; k < n; ++k) at.params[k] = (b0 + at.params[k] * (b1 - b0) - lo) / d;
    }
    // The end of this piece is the start of the next, so it stays uncounted and is overwritten:
    // pieces of 5 and 4 records give 8.
    if (!last && n >= 2) --n;
    if (n >= 1) {
      count = std::min(count + n, maxcount);
      if (count == maxcount) break;
    }
    room -= n;
    // One slot cannot hold both ends of another piece. When a piece has used all its room, the
    // join dropped above still sits in that slot, and raising the count brings it back: with
    // maxcount 10 and a first piece of 10, the count goes from 9 to 10.
    if (room < 1 || (room == 1 && !last)) {
      count = maxcount;
      break;
    }
  }
  if (composite) FinishComposite(curve, count, out);
  return count;
}

} // namespace

} // namespace tess

using tess::RangeRun;

extern "C" {

void CRV_TESS_RANGE(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                    const int32_t* maxcount, float* points, int32_t* count) {
  *count = RangeRun(1, *t0, *t1, *tol, curve, *maxcount, {.points = points});
}

void CRV_TESS_RANGE_2(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* points, float* tangents, int32_t* count) {
  *count = RangeRun(2, *t0, *t1, *tol, curve, *maxcount, {.points = points, .tangents = tangents});
}

void CRV_TESS_RANGE_3(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* records, float* params, int32_t* count) {
  *count = RangeRun(3, *t0, *t1, *tol, curve, *maxcount, {.records = records, .params = params});
}

void CRV_TESS_RANGE_4(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* params, int32_t* count) {
  *count = RangeRun(4, *t0, *t1, *tol, curve, *maxcount, {.params = params});
}

void CRV_TESS_RANGE_5(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* points, float* params, int32_t* count) {
  *count = RangeRun(5, *t0, *t1, *tol, curve, *maxcount, {.points = points, .params = params});
}

void CRV_TESS_RANGE_6(const float* t0, const float* t1, const float* tol, const int32_t* curve,
                      const int32_t* maxcount, float* records, int32_t* count) {
  *count = RangeRun(6, *t0, *t1, *tol, curve, *maxcount, {.records = records});
}

// The trimming-segment and curve-on-surface entries are one piece: the span
// routine's own result.
void CRV_TESS_RANGE_7(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* params, int32_t* count) {
  CRV_TESS_SPAN_7(t0, t1, tol, segment, surface, uclosed, vclosed, extend, maxcount, params, count);
}

void CRV_TESS_RANGE_8(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* points, int32_t* count) {
  CRV_TESS_SPAN_8(t0, t1, tol, segment, surface, uclosed, vclosed, extend, maxcount, points, count);
}

void CRV_TESS_RANGE_9(const float* t0, const float* t1, const float* tol, const float* segment,
                      const int32_t* surface, const int32_t* uclosed, const int32_t* vclosed, const int32_t* extend,
                      const int32_t* maxcount, float* points, float* uv, int32_t* count) {
  CRV_TESS_SPAN_9(t0, t1, tol, segment, surface, uclosed, vclosed, extend, maxcount, points, uv, count);
}

void CRV_TESS_RANGE_10(const float* t0, const float* t1, const float* tol, int32_t* curve,
                       const int32_t* maxcount, float* points, float* uv, int32_t* count) {
  CRV_TESS_SPAN_10(t0, t1, tol, curve, maxcount, points, uv, count);
}

// No tolerance takes part: n asks for that many evenly spaced points and comes back as 0 when it
// is below 2.
void CRV_TESS_RANGE_11(const float* t0, const float* t1, const int32_t* curve, int32_t* n, float* points) {
  CRV_TESS_SPAN_11(t0, t1, curve, n, points);
}

} // extern "C"
