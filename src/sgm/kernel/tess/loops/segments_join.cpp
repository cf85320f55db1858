// An unordered set of trimming segments joined record by record into one
// chain that runs end to start and closes at its midpoint.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/tess/loops/loop_lists.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "utilities/util/array_ops.h"

namespace {

using tess::UvDist;

// One joining call: records, the work copy and, as integers behind it, the
// chain order (entry numbers from 1 by position).
struct Join {
  int32_t n;
  float* segs;
  float* work;
  int32_t* iwork;
  float* Rec(int32_t i) const { return segs + 12 * (i - 1); }
  float* Copy(int32_t k) const { return work + 12 * (k - 1); }
  int32_t& Order(int32_t m) const { return iwork[12 * n + m - 1]; }
  bool Placed(int32_t k, int32_t p) const {
    for (int32_t m = 1; m <= p; ++m)
      if (Order(m) == k) return true;
    return false;
  }
};

// Entry k becomes record p + 1, turned round or not, shifted by one period
// in w (0 u, 1 v) when w is not -1, its start snapped to the chain's end.
void Place(const Join& j, int32_t& p, int32_t k, bool turned, int32_t w, bool snap) {
  j.Order(p + 1) = k;
  float* r = j.Rec(p + 1);
  if (turned) {
    TRIM_SEGMENT_REVERSE(j.Copy(k), r);
  } else {
    utlcopywords(j.Copy(k), r, 12);
  }
  if (w >= 0) tess::ShiftRecord(r, w, 1.0f);
  if (snap) {
    const float* z = j.Rec(p);
    tess::SnapJoint(j.Rec(p), r, (z[1] + r[0]) * 0.5f, (z[5] + r[4]) * 0.5f);
  }
  ++p;
}

// The first unplaced entry after position p in entry order that continues
// the chain's end across the seam of w; 0 when there is none.
int32_t SeamMatch(const Join& j, int32_t p, int32_t w, float tol, bool& turned) {
  const int32_t o = 1 - w;
  const float* z = j.Rec(p);
  const float end[2] = {z[1], z[5]};
  for (int32_t step = 0; step < j.n; ++step) {
    const int32_t k = (p + step) % j.n + 1;
    if (j.Placed(k, p)) continue;
    const float* r = j.Copy(k);
    for (int32_t e = 0; e < 2; ++e) {
      const float x[2] = {r[e], r[4 + e]};
      if (std::fabs(end[o] - x[o]) <= tol && std::fabs((end[w] - x[w]) - 1) <= tol) {
        turned = e == 1;
        return k;
      }
    }
  }
  return 0;
}

int32_t JoinSegments(const Join& j, int32_t cu, int32_t cv, const float* givenLimit) {
  const int32_t n = j.n;
  float c = 100.0f;
  for (int32_t i = 1; i <= n; ++i) {
    const float* r = j.Rec(i);
    const float chord = UvDist(r[0], r[4], r[1], r[5]);
    if (chord < c && chord > 1e-6f) c = chord;
  }
  const float tol = std::min(c, 1e-4f);
  float limit = givenLimit != nullptr ? *givenLimit : 0.5f * c;
  bool widened = false;
  utlcopywords(j.segs, j.work, 12 * n);
  int32_t f = 1;
  if (cu + cv != 0) {
    const int32_t w = cu > 0 ? 0 : 1;
    float far = -1.0f;
    for (int32_t i = 1; i <= n; ++i) {
      const float* r = j.Copy(i);
      const float x = std::max(r[4 * w], r[4 * w + 1]);
      if (x > far) {
        far = x;
        f = i;
      }
    }
    utlcopywords(j.Copy(f), j.segs, 12);
  }
  j.Order(1) = f;
  int32_t p = 1;
  while (p < n) {
    float best = 1000.0f;
    int32_t nearest = 0;
    bool turned = false, placed = false;
    const float* z = j.Rec(p);
    for (int32_t k = 1; k <= n && !placed; ++k) {
      if (j.Placed(k, p)) continue;
      const float* r = j.Copy(k);
      for (int32_t e = 0; e < 2 && !placed; ++e) {
        const float d = UvDist(z[1], z[5], r[e], r[4 + e]);
        if (d < best) {
          best = d;
          nearest = k;
          turned = e == 1;
        }
        if (d <= tol) {
          Place(j, p, k, e == 1, -1, false);
          placed = true;
        }
      }
    }
    if (placed) continue;
    const int32_t closed = cu + cv;
    if (closed == 1) {
      const int32_t w = cu == 1 ? 0 : 1;
      const int32_t k = SeamMatch(j, p, w, tol, turned);
      if (k == 0) return 1;
      Place(j, p, k, turned, w, false);
      continue;
    }
    if (closed == 0 && best <= limit) {
      Place(j, p, nearest, turned, -1, true);
      continue;
    }
    if (widened) return 1;
    limit = 10 * limit;
    widened = true;
    Place(j, p, nearest, turned, -1, true);
  }
  float* first = j.Rec(1);
  float* last = j.Rec(n);
  if (UvDist(first[0], first[4], last[1], last[5]) > tol) tess::CloseAtMidpoint(first, last);
  return 0;
}

void SegmentsJoin(const int32_t* n, const int32_t* cu, const int32_t* cv, float* segs, float* work, int32_t* iwork,
                  const float* limit, int32_t* status) {
  // An empty set has nothing to join; nothing is touched.
  if (*n < 1) {
    *status = 1;
    return;
  }
  *status = JoinSegments({*n, segs, work, iwork}, *cu, *cv, limit);
}

} // namespace

extern "C" {

void TRIM_SEGMENTS_JOIN(const int32_t* n, const int32_t* closedU, const int32_t* closedV, float* segs, float* work,
                        int32_t* iwork, int32_t* status) {
  SegmentsJoin(n, closedU, closedV, segs, work, iwork, nullptr, status);
}

void TRIM_SEGMENTS_JOIN_X(const int32_t* n, const int32_t* closedU, const int32_t* closedV, float* segs,
                          float* work, int32_t* iwork, const float* limit, int32_t* status) {
  SegmentsJoin(n, closedU, closedV, segs, work, iwork, limit, status);
}

} // extern "C"
