// Spans of a PieceWiseLinear curve: the interpolated ends of [t0, t1] and
// the vertices inside, in the layouts the span tessellation entries give;
// and points of a curve at equal parameter steps.
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/db/float_eval.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// The polyline of a PieceWiseLinear blob, vertices and segments from 1.
struct Polyline {
  // Both pointers look into the caller's blob, which must outlive this object.
  const int32_t* blob;
  const int32_t* tail; // tail position i at tail[i - 1]
  // s is the number of floats from one vertex to the next, n the number of vertices. The tail
  // holds n parameters first and the coordinates after them.
  int32_t s, n;
  float base, range;

  explicit Polyline(const int32_t* b) : blob(b), tail(b + b[5] - 1), s(tail[0]), n(tail[1]) {
    const float r0 = std::bit_cast<float>(b[18]), r1 = std::bit_cast<float>(b[19]);
    // A nonzero word 4 runs the curve backwards by making range negative: for a stored range of 2
    // to 6, t = 0.25 gives 3 normally and 5 when flagged.
    base = b[4] == 0 ? r0 : r1;
    range = b[4] == 0 ? r1 - r0 : r0 - r1;
  }
  float P(int32_t v) const { return std::bit_cast<float>(tail[1 + v]); }
  float V(int32_t v, int j) const { return std::bit_cast<float>(tail[1 + n + (v - 1) * s + j]); }
  float Stored(float t) const { return base + t * range; }
  float Normalised(float x) const { return (x - base) / range; }
  // The segment holding x: the first whose end lies beyond it, else the last.
  int32_t SegmentAfter(float x) const {
    for (int32_t k = 1; k <= n - 1; ++k)
      if (P(k + 1) > x) return k;
    // At or beyond the last parameter the last segment is used, and Fraction then gives 1 or more.
    return n - 1;
  }
  float Fraction(int32_t k, float x) const {
    const float d = P(k + 1) - P(k);
    // A segment without length yields 0 rather than a division by zero.
    return std::fabs(d) > 1e-20f ? (x - P(k)) / d : 0.0f;
  }
};

// dir and rowDir differ only on inner rows: dir runs from the previous row's point, rowDir from
// the previous vertex.
struct Row {
  float point[3], dir[3], rowDir[3], param;
};

// A null pointer means the caller does not want that output.
struct Outputs {
  float* points = nullptr;
  float* directions = nullptr;
  float* rows = nullptr;
  float* params = nullptr;
};

// Builds the rows from the lower to the higher stored parameter, places them if the blob has a
// matrix, copies out the requested parts and finally turns the order round when t0 lies at the
// higher end. Output arrays need room for max(1, m) rows.
void SpanEval(float t0, float t1, const int32_t* curve, int32_t m, const Outputs& out, int32_t* countOut) {
  const Polyline pl(curve);
  const float a = pl.Stored(t0), b = pl.Stored(t1);
  const bool reversed = b < a;
  const float lo = reversed ? b : a, hi = reversed ? a : b;
  const int32_t k1 = pl.SegmentAfter(lo);
  const float f0 = pl.Fraction(k1, lo);
  int32_t k2 = pl.SegmentAfter(hi);
  float f1 = pl.Fraction(k2, hi);
  // An end on a vertex becomes the far end of the segment before it; at the
  // first segment there is none, and the span ends at the first vertex.
  bool atFirstVertex = false;
  // SegmentAfter gives a vertex to the segment that starts there, with fraction 0. For vertices at
  // 0, 1, 2, 3 and a span from 0.5 to 2, k2 goes from 3 to 2 and f1 becomes 1, so the rows are
  // 0.5, 1 and 2 without a repeat.
  while (f1 == 0) {
    if (k2 == 1) {
      atFirstVertex = true;
      break;
    }
    --k2;
    f1 = pl.Fraction(k2, hi);
  }
  const int32_t spanRows = atFirstVertex ? 1 : k2 - k1 + 2;
  // When m is too small, the last inner vertices are dropped and the end is kept: m = 3 with five
  // rows leaves the start, the first inner vertex and the end.
  const int32_t count = std::max(1, std::min(m, spanRows));
  std::vector<Row> rows(count);
  auto segmentRow = [&](int32_t k, float f, float x, Row& r) {
    for (int j = 1; j <= 3; ++j) {
      const float e = pl.V(k + 1, j) - pl.V(k, j);
      r.point[j - 1] = pl.V(k, j) + f * e;
      r.dir[j - 1] = r.rowDir[j - 1] = e;
    }
    r.param = pl.Normalised(x);
  };
  segmentRow(k1, f0, lo, rows[0]);
  // With a single row this overwrites the start, so the higher end is the one returned.
  segmentRow(k2, f1, hi, rows[count - 1]);
  for (int32_t r = 2; r <= count - 1; ++r) {
    const int32_t v = k1 + r - 1;
    Row& row = rows[r - 1];
    for (int j = 1; j <= 3; ++j) {
      row.point[j - 1] = pl.V(v, j);
      row.rowDir[j - 1] = pl.V(v, j) - pl.V(v - 1, j);
    }
    // Needs the previous row's point before placement, so this loop must run in order and ahead of
    // the matrix step.
    for (int j = 0; j < 3; ++j) row.dir[j] = row.point[j] - rows[r - 2].point[j];
    row.param = pl.Normalised(pl.P(v));
  }
  // Words 6 to 17 are a 3 by 4 matrix by rows. Directions skip its translation column and are
  // scaled to unit length; without a matrix they remain plain differences.
  if (curve[3] != 0) {
    const auto w = [&](int i) { return std::bit_cast<float>(curve[i]); };
    auto unitDirection = [&](float* e) {
      float placed[3];
      double len = 0;
      for (int i = 0; i < 3; ++i) {
        placed[i] = 0;
        // The factor range turns the direction round for a backward curve; its size cancels in the
        // division by the length.
        for (int j = 0; j < 3; ++j) placed[i] += w(6 + 4 * i + j) * (pl.range * e[j]);
        len += double(placed[i]) * placed[i];
      }
      // The floor keeps a zero direction at zero instead of dividing by zero.
      const float l = std::max(static_cast<float>(std::sqrt(len)), 1e-10f);
      for (int i = 0; i < 3; ++i) e[i] = placed[i] / l;
    };
    for (Row& r : rows) {
      float p[3];
      for (int i = 0; i < 3; ++i)
        p[i] = w(6 + 4 * i) * r.point[0] + w(7 + 4 * i) * r.point[1] + w(8 + 4 * i) * r.point[2] + w(9 + 4 * i);
      // Each new coordinate needs all three old ones, hence the detour through p.
      std::copy(p, p + 3, r.point);
      unitDirection(r.dir);
      unitDirection(r.rowDir);
    }
  }
  for (int32_t r = 0; r < count; ++r) {
    const Row& row = rows[r];
    for (int j = 0; j < 3; ++j) {
      if (out.points) out.points[3 * r + j] = row.point[j];
      if (out.directions) out.directions[3 * r + j] = row.dir[j];
      if (out.rows) out.rows[6 * r + j] = row.point[j], out.rows[6 * r + 3 + j] = row.rowDir[j];
    }
    if (out.params) out.params[r] = row.param;
  }
  if (reversed) {
    const float ones[6] = {1, 1, 1, 1, 1, 1};
    const int32_t one = 1, three = 3, six = 6;
    if (out.params) {
      PARAMS_REVERSE(&one, &count, out.params, ones);
      for (int32_t r = 0; r < count; ++r) out.params[r] = 1 - out.params[r];
    }
    if (out.points) PARAMS_REVERSE(&three, &count, out.points, ones);
    if (out.directions) PARAMS_REVERSE(&three, &count, out.directions, ones);
    if (out.rows) PARAMS_REVERSE(&six, &count, out.rows, ones);
  }
  *countOut = count;
}

} // namespace

extern "C" {

// The SpanEval entries differ only in the outputs they request; rows takes six floats per row, the
// point and then rowDir.
void CRV_SPAN_EVAL(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                   int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.points = points}, count);
}
void CRV_SPAN_EVAL_2(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                     float* directions, int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.points = points, .directions = directions}, count);
}
void CRV_SPAN_EVAL_3(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* rows,
                     float* params, int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.rows = rows, .params = params}, count);
}
void CRV_SPAN_EVAL_4(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* params,
                     int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.params = params}, count);
}
void CRV_SPAN_EVAL_6(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* points,
                     float* params, int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.points = points, .params = params}, count);
}
void CRV_SPAN_EVAL_7(const float* t0, const float* t1, const int32_t* curve, const int32_t* m, float* rows,
                     int32_t* count) {
  SpanEval(*t0, *t1, curve, *m, {.rows = rows}, count);
}

void CRV_SPAN_EVAL_5(const float* /*unused1*/, const float* /*unused2*/, const int32_t* curve, const int32_t* k,
                     const float* /*unused3*/, float* interval, int32_t* count) {
  const Polyline pl(curve);
  // k counts from 1, and a number past the last segment is cut back to it: with 5 vertices, k = 9
  // gives segment 4.
  const int32_t seg = std::min(*k, pl.n - 1);
  // The bounds are stored parameters, not normalised ones, except that the first segment is
  // reported as starting at 0.
  interval[0] = seg == 1 ? 0.0f : pl.P(seg);
  interval[1] = pl.P(seg + 1);
  *count = 2;
}

void CRV_EVAL_EQUAL_STEPS(const float* t0, const float* t1, const int32_t* curve, const int32_t* n, float* points) {
  // A single point has no step and would divide by zero, so nothing is written.
  if (*n <= 1) return;
  const float dt = (*t1 - *t0) / static_cast<float>(*n - 1);
  const int32_t level = 0;
  for (int32_t i = 0; i < *n; ++i) {
    // Computed from i rather than by repeated addition, so rounding does not build up; 0.2 to 0.8
    // with n = 4 gives steps of 0.2.
    const float t = *t0 + static_cast<float>(i) * dt;
    int32_t status = 0;
    SgmEvalCurveFloat(curve, &t, &level, points + 3 * i, &status);
  }
}

} // extern "C"
