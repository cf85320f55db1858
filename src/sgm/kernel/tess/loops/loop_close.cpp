// Closing one trimming loop in the unit square: along a collapsed edge
// between the two places the loop touches it, or around the seam of a
// surface closed in one parameter.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "sgm/db/blob_queries.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr float kLow = 1e-4f, kHigh = 0.9999f;

// One closing call: the loop's lists, its piece count n and record count N.
struct Close : tess::TrimLoopView {
  int32_t* n;
  int32_t* N;
  // A 12-word gap opened after record s, and rec copied into it.
  void InsertAfter(int32_t s, const float* rec) const {
    SgmBlobInsertWords(reinterpret_cast<int32_t*>(segs), 12 * *N - 1, 12 * s, 12);
    utlcopywords(rec, Rec(s + 1), 12);
    ++*N;
  }
};

void Widen(float* box, const float* r) {
  box[0] = std::min(box[0], r[8]);
  box[1] = std::max(box[1], r[9]);
  box[2] = std::min(box[2], r[10]);
  box[3] = std::max(box[3], r[11]);
}

struct Hit {
  float d;
  int32_t piece;
  bool end;
};

// One side of a collapsed edge (c the edge coordinate, 0 u or 1 v; high the
// edge c = 1): a record along the edge between the first two places where
// the loop's pieces start or end on it, as a piece of its own.
void CloseEdge(const Close& cl, int32_t c, bool high) {
  const int32_t n = *cl.n, d = 1 - c;
  if (n < 1) return;
  auto onEdge = [high](float x) { return high ? x >= kHigh : x <= kLow; };
  Hit hits[2];
  int32_t count = 0;
  for (int32_t k = 1; k <= n && count < 2; ++k) {
    const int32_t s = cl.First(k), e = s + cl.Count(k) - 1;
    if (onEdge(cl.Rec(s)[4 * c])) {
      hits[count++] = {cl.Rec(s)[4 * d], k, false};
    } else if (onEdge(cl.Rec(e)[4 * c + 1])) {
      hits[count++] = {cl.Rec(e)[4 * d + 1], k, true};
    }
  }
  if (count < 2 || std::fabs(hits[0].d - hits[1].d) <= kLow) return;
  const float edge = high ? 1.0f : 0.0f;
  float rec[12];
  if (c == 0) {
    tess::StraightRecord(edge, hits[0].d, edge, hits[1].d, rec);
  } else {
    tess::StraightRecord(hits[0].d, edge, hits[1].d, edge, rec);
  }
  const Hit& at = hits[0].piece < hits[1].piece ? hits[0] : hits[1];
  const int32_t q = at.end ? at.piece : (at.piece == 1 ? n : at.piece - 1);
  for (int32_t k = n; k > q; --k) cl.Count(k + 1) = cl.Count(k);
  cl.Count(q + 1) = 1;
  cl.InsertAfter(cl.First(q + 1) - 1, rec);
  ++*cl.n;
}

// The collapsed-edge stage; true when the routine is done.
bool CloseCollapsed(const Close& cl, int32_t direction, const int32_t* flags, const float* box) {
  const int32_t c = direction - 1;
  bool low = false;
  if (flags[0] > 0 && box[2 * c] <= kLow) {
    low = true;
    CloseEdge(cl, c, false);
  }
  if (flags[1] > 0 && box[2 * c + 1] >= kHigh) {
    CloseEdge(cl, c, true);
    return true;
  }
  return low;
}

bool AtSeamValue(float x) { return x == 1.0f || x == 0.0f; }

// The record runs across w = 1, or lies at w >= 1 throughout.
bool Crosses(const float* r, int32_t w) {
  const float w0 = r[4 * w], w1 = r[4 * w + 1];
  return (w0 > 1 || w1 > 1) && (w0 < 1 || w1 < 1);
}
bool Beyond(const float* r, int32_t w) {
  const float w0 = r[4 * w], w1 = r[4 * w + 1];
  return (w0 > 1 || w1 > 1) && !(w0 < 1 || w1 < 1);
}

// r split at s where it crosses w = 1: the meeting ends put exactly on the
// seam line, so that the part past it counts as lying beyond, and both
// boxes rebuilt (a plain three-block split interpolates the box words,
// which then bound neither part).
void SplitOnSeam(float* r, float s, int32_t w, float* second) {
  const int32_t unused = 0, one = 1;
  HERMITE_SEG3_SPLIT(r, &s, second, &unused);
  r[4 * w + 1] = 1.0f;
  second[4 * w] = 1.0f;
  float box[4];
  TRIM_LOOP_UV_BOX_2(&one, r, box);
  TRIM_LOOP_UV_BOX_2(&one, second, box);
}

// The seam stage: records beyond w = 1 brought back one period (a record
// crossing it split first), then three straight records around one side.
void CloseSeam(const Close& cl, int32_t direction, const int32_t* flags, int32_t cu, int32_t cv, float* box) {
  if (cu == 0 && cv == 0) return;
  int32_t w = 1;
  if (cu != 0) {
    box[2] = 10;
    box[3] = -10;
    if (direction != 2) {
      box[0] = 10;
      box[1] = -10;
      return;
    }
    w = 0;
  } else {
    box[0] = 10;
    box[1] = -10;
  }
  const int32_t a = 1 - w;
  const float f = flags[0] == 1 ? 0.0f : 1.0f;
  float as = 0.0f, t = 0.0f, amin = 10.0f, amax = -10.0f;
  int32_t m = -1;
  const int32_t n = *cl.n;
  for (int32_t k = 1, i = 1; k <= n; ++k) {
    float pmin = 10.0f, pmax = -10.0f;
    const int32_t visits = cl.Count(k);
    for (int32_t v = 0; v < visits; ++v, ++i) {
      float* r = cl.Rec(i);
      pmin = std::min(pmin, r[8 + 2 * a]);
      pmax = std::max(pmax, r[9 + 2 * a]);
      t = t + r[4 * w + 2] + r[4 * w + 3];
      if (AtSeamValue(r[4 * w])) as = r[4 * a];
      if (AtSeamValue(r[4 * w + 1])) as = r[4 * a + 1];
      bool inserted = false;
      if (Crosses(r, w)) {
        const int32_t coord = w + 1;
        const float one = 1.0f;
        int32_t roots = 0;
        float other[3], params[3];
        HERMITE_CRV_SOLVE(r, &coord, &one, &roots, other, params);
        if (roots >= 1 && params[0] >= 0.001f && params[0] <= 0.999f) {
          float second[12];
          SplitOnSeam(r, params[0], w, second);
          if (AtSeamValue(second[4 * w])) as = second[4 * a];
          if (AtSeamValue(second[4 * w + 1])) as = second[4 * a + 1];
          // The part past w = 1 comes back with the rest of the loop.
          if (Beyond(second, w)) tess::ShiftRecord(second, w, -1.0f);
          cl.InsertAfter(i, second);
          ++cl.Count(k);
          Widen(box, cl.Rec(i + 1));
          inserted = true;
        }
      }
      if (Beyond(r, w)) tess::ShiftRecord(r, w, -1.0f);
      Widen(box, r);
      // The inserted part is stepped over.
      if (inserted) ++i;
    }
    amin = std::min(amin, pmin);
    amax = std::max(amax, pmax);
    if (pmin >= kHigh) {
      m = 1;
    } else if (pmax <= kLow) {
      m = 0;
    }
  }
  box[2 * w] = 0;
  box[2 * w + 1] = 1;
  // The three records run through four corners, given as (u, v).
  int32_t closing = 3;
  if ((f != 1 || amax > 0.001f) && (f != 0 || amin < 0.999f) && as > 0.001f && as < 0.999f) {
    const float d = m == -1 ? t : (m == 1 ? 1.0f : -1.0f);
    closing = d > 0 ? 1 : 2;
  }
  const float g = 1 - f;
  float p[4][2];
  auto corners = [&p](std::initializer_list<float> uv) { std::copy(uv.begin(), uv.end(), &p[0][0]); };
  if (w == 1) {
    if (closing == 1) corners({as, 1, 0, 1, 0, 0, as, 0});
    if (closing == 2) corners({as, 0, 1, 0, 1, 1, as, 1});
    if (closing == 3) corners({g, 1, f, 1, f, 0, g, 0});
  } else {
    if (closing == 1) corners({1, as, 1, 1, 0, 1, 0, as});
    if (closing == 2) corners({1, as, 1, 0, 0, 0, 0, as});
    if (closing == 3) corners({1, g, 1, f, 0, f, 0, g});
  }
  for (int32_t j = 0; j < 3; ++j) {
    float rec[12];
    tess::StraightRecord(p[j][0], p[j][1], p[j + 1][0], p[j + 1][1], rec);
    utlcopywords(rec, cl.Rec(*cl.N + 1), 12);
    cl.Count(*cl.n + 1) = 1;
    ++*cl.n;
    ++*cl.N;
    Widen(box, rec);
  }
}

} // namespace

extern "C" {

void TRIM_LOOP_CLOSE(const int32_t* rows, const int32_t* L, int32_t* n, int32_t* table, const int32_t* direction,
                     const int32_t* flags, const int32_t* closedU, const int32_t* closedV, int32_t* N, float* segs,
                     float* box) {
  const Close cl{{*rows, *L, table, segs, nullptr}, n, N};
  if ((*direction == 1 || *direction == 2) && CloseCollapsed(cl, *direction, flags, box)) return;
  CloseSeam(cl, *direction, flags, *closedU, *closedV, box);
}

} // extern "C"

int32_t TrimLoopCloseWords(const int32_t* closedU, const int32_t* closedV, const int32_t* N, const float* segs) {
  int32_t crossing = 0;
  if (*closedU != 0 || *closedV != 0) {
    const int32_t w = *closedU != 0 ? 0 : 1;
    for (int32_t i = 0; i < *N; ++i) crossing += Crosses(segs + 12 * i, w) ? 1 : 0;
  }
  return 12 * (*N + crossing + 3);
}
