// Point-list utilities of the curve approximation and loop fitting: removal
// of repeated points, chord thinning of a polyline, and the reversed copy of
// a run of trimming segments.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/builders/pool_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

namespace {

// One body for the four entries: companion may be null; tol2 is the squared
// tolerance already rounded to single precision.
void Dedup(float* points, float* companion, int32_t* n, float tol2) {
  const int64_t count = *n;
  if (count <= 0) return;
  const int64_t recordWords = companion != nullptr ? 6 : 3;
  PoolWords scratch(recordWords * count + 10);
  if (!scratch) return;
  float* P = scratch.words();
  float* C = P + 3 * count;
  std::memcpy(P, points, sizeof(float) * 3 * static_cast<size_t>(count));
  if (companion != nullptr) std::memcpy(C, companion, sizeof(float) * 3 * static_cast<size_t>(count));
  // Two points or fewer stay as they are: nothing to compare against.
  if (count <= 2) return;
  int64_t kept = 1;
  for (int64_t i = 1; i < count; ++i) {
    const float* last = P + 3 * (kept - 1);
    const float* p = P + 3 * i;
    const float dx = p[0] - last[0], dy = p[1] - last[1], dz = p[2] - last[2];
    const float d2 = static_cast<float>(double{dx} * dx + double{dy} * dy + double{dz} * dz);
    if (d2 <= tol2) continue;
    std::copy(p, p + 3, P + 3 * kept);
    if (companion != nullptr) std::copy(C + 3 * i, C + 3 * i + 3, C + 3 * kept);
    ++kept;
  }
  std::memcpy(points, P, sizeof(float) * 3 * static_cast<size_t>(kept));
  if (companion != nullptr) std::memcpy(companion, C, sizeof(float) * 3 * static_cast<size_t>(kept));
  *n = static_cast<int32_t>(kept);
}

float Squared(float tol) { return static_cast<float>(double{tol} * tol); }

} // namespace

extern "C" {

void PTS_DEDUP(float* points, float* companion, int32_t* n) { Dedup(points, companion, n, 0.0f); }
void PTS_DEDUP_B(float* points, int32_t* n) { Dedup(points, nullptr, n, 0.0f); }
void PTS_DEDUP_C(float* points, float* companion, int32_t* n, const float* tol) {
  Dedup(points, companion, n, Squared(*tol));
}
void PTS_DEDUP_D(float* points, int32_t* n, const float* tol) { Dedup(points, nullptr, n, Squared(*tol)); }

float PT_LINE_DISTANCE(const float* a, const float* b, const float* q) {
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float l2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (std::fabs(l2) <= 1e-20f) return 0.0f;
  const float w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
  const float s = (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / l2;
  const float r[3] = {w[0] - s * d[0], w[1] - s * d[1], w[2] - s * d[2]};
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

void PTS_DROP_CLOSE(int32_t* n, float* points, float* work, const float* tol) {
  const int32_t count = *n;
  // Two points or fewer: both ends are kept, nothing lies between.
  if (count <= 2) return;
  std::memcpy(work, points, sizeof(float) * 3 * static_cast<size_t>(count));
  auto W = [work](int32_t i) { return work + 3 * (i - 1); };
  int32_t out = 1, anchor = 1;
  for (int32_t candidate = 3; candidate <= count; ++candidate) {
    bool within = true;
    for (int32_t m = anchor + 1; m < candidate && within; ++m)
      within = PT_LINE_DISTANCE(W(anchor), W(candidate), W(m)) <= *tol;
    if (within) continue;
    anchor = candidate - 1;
    ++out;
    std::copy(W(anchor), W(anchor) + 3, points + 3 * (out - 1));
  }
  ++out;
  std::copy(W(count), W(count) + 3, points + 3 * (out - 1));
  *n = out;
}

void TRIM_SEGMENTS_REVERSE_COPY(const float* in, float* out, const int32_t* n) {
  for (int32_t i = 0; i < *n; ++i) TRIM_SEGMENT_REVERSE(in + 12 * (*n - 1 - i), out + 12 * i);
}

} // extern "C"
