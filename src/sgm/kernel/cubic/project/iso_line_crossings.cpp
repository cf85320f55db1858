// Crossings of an iso-parameter line of a face's parameter plane with its
// trimming loops: the real roots of each segment's selected cubic, kept or
// dropped at shared vertices by the slopes there, sorted and made even.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/params/srf_param_grid.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kSegWords = 12;
constexpr int32_t kPerLoop = 100;
constexpr int32_t kTotal = 1000;
constexpr double kSlope = 1e-6;
constexpr double kEnd = 1e-4;

// Power form (highest first) of one Hermite coordinate.
void ToPower(const float* h, double* c) {
  const double p0 = h[0], p1 = h[1], d0 = h[2], d1 = h[3];
  c[0] = 2 * p0 - 2 * p1 + d0 + d1;
  c[1] = -3 * p0 + 3 * p1 - 2 * d0 - d1;
  c[2] = d0;
  c[3] = p0;
}

// First derivative of the selected coordinate of a segment at t.
double Slope(const float* seg, int32_t s, double t) {
  const int32_t one = 1, order = 1;
  double out[2];
  HERMITE_EVAL(&one, seg + 4 * (s - 1), &t, &order, out);
  return out[1];
}

// A root at a vertex shared with a neighbour: dS is S's slope word there and
// dX the neighbour's; inS and inX give their slopes a tenth inside. Slopes
// of opposite sign mean the line only touches the loop.
template <class InS, class InX>
bool KeepAtVertex(double dS, double dX, bool dropAtLimit, InS inS, InX inX) {
  double q = dS * dX;
  if (dropAtLimit ? q <= -kSlope : q < -kSlope) return false;
  if (q > kSlope) return true;
  if (std::fabs(dS) > kSlope)
    q = dS * inX();
  else if (std::fabs(dX) > kSlope)
    q = inS() * dX;
  else
    q = inS() * inX();
  return q > -kSlope;
}

// The vertex rule for root t of seg, between prev and next of its loop.
bool KeepRoot(const float* seg, const float* prev, const float* next, int32_t s, double t) {
  const float* c = seg + 4 * (s - 1);
  if (kEnd < t && std::fabs(1 - t) > kEnd) return true;
  if (t <= kEnd)
    return KeepAtVertex(
        c[2], prev[4 * (s - 1) + 3], true, [&] { return Slope(seg, s, 0.1); }, [&] { return Slope(prev, s, 0.9); });
  return KeepAtVertex(
      c[3], next[4 * (s - 1) + 2], false, [&] { return Slope(seg, s, 0.9); }, [&] { return Slope(next, s, 0.1); });
}

// The shared body; boxes (4 floats per loop) skips loops the line misses.
void Crossings(const int32_t* loops, int32_t s, double value, int32_t capacity, const float* boxes, int32_t* count,
               double* crossings, int32_t* status) {
  *status = 0;
  *count = 0;
  const int32_t L = loops[0];
  if (L <= 0 || (s != 1 && s != 2)) return;
  const double a = BlobReal(loops, 2), b = BlobReal(loops, 3), c = BlobReal(loops, 4), d = BlobReal(loops, 5);
  const double tol = 0.002 * std::min(b - a, d - c);
  const int32_t limit = std::clamp(capacity, 0, kTotal);
  double total[kTotal];
  int32_t nt = 0;
  const int32_t* w = loops + 6;
  bool stop = false;
  for (int32_t loop = 0; loop < L && !stop; ++loop) {
    const int32_t n = std::max(w[0], 0);
    const float* first = reinterpret_cast<const float*>(w + 1);
    w += 1 + kSegWords * n;
    if (boxes != nullptr) {
      const float* box = boxes + 4 * loop;
      if (value < box[2 * s - 2] - 0.002 || value > box[2 * s - 1] + 0.002) continue;
    }
    double list[kPerLoop];
    int32_t nl = 0;
    for (int32_t k = 0; k < n && !stop; ++k) {
      const float* seg = first + kSegWords * k;
      const float* sel = seg + 4 * (s - 1);
      const double lo = seg[6 + 2 * s], hi = seg[7 + 2 * s];
      if (!(lo - tol <= value && value <= hi + tol)) continue;
      if (lo - value > kSlope && sel[2] > 0) continue;
      if (value - hi > kSlope && sel[3] > 0) continue;
      int32_t roots = 0;
      double others[3], params[3];
      HERMITE_SEG_LINE_ROOTS(seg, &s, &value, &roots, others, params, &tol);
      if (nl + roots > kPerLoop || nt + nl + roots > limit) {
        stop = true;
        nl = 0;
        break;
      }
      const float* prev = first + kSegWords * (k == 0 ? n - 1 : k - 1);
      const float* next = first + kSegWords * (k + 1 == n ? 0 : k + 1);
      for (int32_t r = 0; r < roots; ++r)
        if (KeepRoot(seg, prev, next, s, params[r])) list[nl++] = others[r];
    }
    std::copy(list, list + nl, total + nt);
    nt += nl;
  }
  if (nt <= 1) return;
  SORT_DBL_UNIQUE(total, &nt);
  if (nt % 2 == 1) {
    int32_t i = 0;
    while (i + 1 < nt && !(std::fabs(total[i] - total[i + 1]) <= 10 * tol)) ++i;
    if (i + 1 < nt) {
      total[i] = (total[i] + total[i + 1]) / 2;
      std::copy(total + i + 2, total + nt, total + i + 1);
      --nt;
    } else {
      *status = 1;
    }
  }
  *count = nt;
  std::copy(total, total + nt, crossings);
}

} // namespace

extern "C" {

void HERMITE_SEG_LINE_ROOTS(const float* seg, const int32_t* s, const double* value, int32_t* count, double* others,
                            double* params, const double* /*tol*/) {
  *count = 0;
  double c[4];
  ToPower(seg + 4 * (*s - 1), c);
  c[3] -= *value;
  const double lo = 0, hi = 1, eps = 1e-5;
  int32_t status = 0;
  CUBIC_REAL_ROOTS(c, &lo, &hi, &eps, count, params, &status);
  if (*count == 0 || status != 0) {
    *count = 0;
    return;
  }
  ToPower(seg + 4 * (2 - *s), c);
  for (int32_t i = 0; i < *count; ++i) {
    const double t = params[i];
    others[i] = ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
  }
}

void TRIM_ISO_LINE_CROSSINGS(const int32_t* loops, const int32_t* s, const double* value, const double* /*tol*/,
                             const int32_t* capacity, int32_t* count, double* crossings, int32_t* status) {
  Crossings(loops, *s, *value, *capacity, nullptr, count, crossings, status);
}

void TRIM_ISO_LINE_CROSSINGS_2(const int32_t* loops, const int32_t* s, const double* value, const double* /*tol*/,
                               const int32_t* capacity, const int64_t* record, int32_t* count, double* crossings,
                               int32_t* status) {
  const int32_t* grid = static_cast<const int32_t*>(mempoolbase()) + (*record - 1);
  const int32_t m = grid[srf_param_grid::kCountU], k = grid[srf_param_grid::kCountV];
  const float* boxes = reinterpret_cast<const float*>(grid + srf_param_grid::LoopBoxesOffset(m, k));
  Crossings(loops, *s, *value, *capacity, boxes, count, crossings, status);
}

void TRIM_ISO_LINE_CROSSINGS_R(const int32_t* loops, const int32_t* s, const float* value, const float* tol,
                               const int32_t* capacity, int32_t* count, float* crossings, int32_t* status) {
  const double v = *value, t = *tol;
  const int32_t room = kTotal;
  double list[kTotal];
  int32_t n = 0;
  TRIM_ISO_LINE_CROSSINGS(loops, s, &v, &t, &room, &n, list, status);
  *count = n;
  if (*status != 0) return;
  if (n > *capacity) {
    *status = 2;
    return;
  }
  for (int32_t i = 0; i < n; ++i) crossings[i] = static_cast<float>(list[i]);
}

} // extern "C"
