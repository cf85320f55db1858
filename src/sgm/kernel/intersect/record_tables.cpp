// Record arrays of the clipping: reversal of fixed-width records, and the
// nearest unused row of a table of face-edge samples (x, y, z, u, v), to a
// parameter-plane chord or to a 3-D point.
#include <algorithm>
#include <cmath>

#include "sgm/kernel/intersect/trim_clip.h"

namespace {
constexpr int32_t kRow = 5;
// The chord search stops at the tenth row that lies within tolerance and also beats the best
// distance so far.
constexpr int32_t kMostNearRows = 10;
} // namespace

extern "C" {

void PTS_REVERSE_RECORDS(const int32_t* n, const int32_t* width, float* records) {
  const int32_t w = *width;
  // Words 4 to 6 hold a tangent unless the records are parameters only.
  const int32_t signedTo = w == 4 ? 0 : std::min(w, 6);
  // Rounding up makes an odd count visit its middle record, where a and b coincide: with n = 3, i
  // = 2 gives record 2 for both. It is written once, so its tangent words still change sign
  // exactly once.
  for (int32_t i = 1; i <= (*n + 1) / 2; ++i) {
    float* a = records + int64_t(w) * (i - 1);
    float* b = records + int64_t(w) * (*n - i);
    for (int32_t k = 0; k < w; ++k) {
      const float sign = k >= 3 && k < signedTo ? -1.0f : 1.0f;
      const float x = a[k];
      a[k] = sign * b[k];
      if (a != b) b[k] = sign * x;
    }
  }
}

void SPI_NEAREST_POINT_ON_CHORD(const float* a, const float* b, const int32_t* rows, const float* table,
                                int32_t* used, const float* tol, const int32_t* order, float* first,
                                float* second, float* param, int32_t* status) {
  *status = 1;
  const float ex = b[0] - a[0], ey = b[1] - a[1];
  const float l2 = ex * ex + ey * ey;
  // A chord no longer than 1e-6 has no usable direction; status stays 1 and the other outputs are
  // untouched.
  if (l2 <= 1e-12f) return;
  // The flag decides whether the chord's coordinates, and with them first and second, run as (u,
  // v) or (v, u).
  const int32_t pu = *order == 0 ? 3 : 4, pv = *order == 0 ? 4 : 3;
  float best = 100000.0f, bestA = 10.0f;
  int32_t kept = -1, near = 0;
  for (int32_t r = 0; r < *rows; ++r) {
    if (used[r] != 0) continue;
    const float* row = table + kRow * r;
    const float px = row[pu] - a[0], py = row[pv] - a[1];
    const float s = (px * ex + py * ey) / l2;
    if (s < 0.0f || s > 1.0f) continue;
    const float dx = px - s * ex, dy = py - s * ey;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d >= best) continue;
    best = d;
    bestA = s;
    kept = r;
    if (d < *tol && ++near >= kMostNearRows) break;
  }
  if (kept < 0) return;
  *param = bestA;
  *first = table[kRow * kept + pu];
  *second = table[kRow * kept + pv];
  // A foot at a chord end is refused: the row stays unused and status stays 1, though param, first
  // and second have been written.
  if (best <= *tol && bestA > 0.0001f && bestA < 0.9999f) {
    used[kept] = 1;
    *status = 0;
  }
}

void SPI_NEAREST_UNUSED_POINT(const float* point, const float* tol, const int32_t* rows, const float* table,
                              int32_t* used, float* u, float* v, float* dist, int32_t* status) {
  *status = 1;
  float best = 1e7f;
  int32_t kept = -1;
  for (int32_t r = 0; r < *rows; ++r) {
    if (used[r] != 0) continue;
    const float* row = table + kRow * r;
    const float dx = row[0] - point[0], dy = row[1] - point[1], dz = row[2] - point[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < best) {
      best = d;
      kept = r;
    }
  }
  // Nothing is written when no unused row lies nearer than 1e7.
  if (kept < 0) return;
  *u = table[kRow * kept + 3];
  *v = table[kRow * kept + 4];
  *dist = best;
  // A row beyond tolerance is still reported through u, v and dist, but it is not claimed and
  // status stays 1.
  if (best <= *tol) {
    used[kept] = 1;
    *status = 0;
  }
}

} // extern "C"
