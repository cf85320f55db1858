// Piece plans of the range tessellation, by curve type. CompositeCurve
// windows are placed on the member chain from their lower end up;
// CatiaCurve windows step by 1/N from t0; NURBS-like curves are cut at the
// tangent breaks strictly inside the window.
#include "sgm/kernel/tess/curves/range_plan.h"

#include <algorithm>
#include <cmath>

#include "sgm/utilities/blob_words.h"

namespace tess {

namespace {

constexpr int32_t kComposite = 105, kNurb = 102, kCatia = 114, kPwRational = 116;

const int32_t* Tail(const int32_t* curve) { return curve + curve[5] - 1; }

// The member blob after the one at member: a word that is no curve type code
// is a filler.
const int32_t* NextMember(const int32_t* member) {
  const int32_t* next = member + member[1];
  return next[0] >= 101 && next[0] <= 121 ? next : next + 1;
}

void PlanComposite(const int32_t* curve, float t0, float t1, std::vector<RangePiece>& pieces) {
  const int32_t* tail = Tail(curve);
  const int32_t M = tail[0];
  if (M < 1) return;
  const float lo = BlobReal(curve, 18), hi = BlobReal(curve, 19), d = hi - lo;
  const float a = lo + t0 * d, b = lo + t1 * d;
  const float low = std::min(a, b), high = std::max(a, b);
  const auto member = [&](float x) {
    for (int32_t k = 1; k <= M; ++k) {
      const float bk = CompositeBoundary(curve, k);
      if (bk >= x || std::fabs(bk - x) <= 1e-5f) return k;
    }
    return M;
  };
  const int32_t j1 = member(low), j2 = member(high);
  const int32_t* blob = tail + tail[M + 1 + j1] - 1;
  for (int32_t k = j1; k <= j2; ++k) {
    // The last member may end the blob: only step to a member that is planned.
    if (k > j1) blob = NextMember(blob);
    const float b0 = CompositeBoundary(curve, k - 1), b1 = CompositeBoundary(curve, k);
    pieces.push_back({k == j1 ? (low - b0) / (b1 - b0) : 0.0f, k == j2 ? (high - b0) / (b1 - b0) : 1.0f, blob, k});
  }
}

void PlanCatia(const int32_t* curve, float t0, float t1, std::vector<RangePiece>& pieces) {
  const int32_t N = Tail(curve)[0];
  const float n = static_cast<float>(N);
  const int32_t first = std::min(static_cast<int32_t>(std::trunc(n * t0)) + 1, N);
  const int32_t last = std::min(static_cast<int32_t>(std::trunc(n * t1)) + 1, N);
  const float step = std::fabs(n) < 1e-20f ? 0.0f : 1.0f / n;
  float start = t0;
  for (int32_t i = first; i <= last; ++i) {
    const float end = i == last ? t1 : start + step;
    pieces.push_back({start, end, curve, 0});
    start = end;
  }
}

void PlanBreaks(const int32_t* curve, float t0, float t1, const float* breaks, int32_t nb,
                std::vector<RangePiece>& pieces) {
  const float lo = BlobReal(curve, 18), hi = BlobReal(curve, 19), d = hi - lo;
  const float a = lo + t0 * d, b = lo + t1 * d;
  const float eps = std::max({(b - a) * 1e-5f, std::fabs(a) * 1e-6f, std::fabs(b) * 1e-6f});
  const float L = a + eps, H = b - eps;
  float start = t0;
  for (int32_t i = 1; i < nb - 1; ++i) {
    const float stored = lo + breaks[i] * d;
    if (!(L < stored && stored < H)) continue;
    if (start >= t0 && breaks[i] <= t1) pieces.push_back({start, breaks[i], curve, 0});
    start = breaks[i];
  }
  if (start >= t0) pieces.push_back({start, t1, curve, 0});
}

} // namespace

float CompositeBoundary(const int32_t* curve, int32_t k) { return BlobReal(Tail(curve), 1 + k); }

std::vector<RangePiece> PlanRange(const int32_t* curve, float t0, float t1, const float* breaks, int32_t nb) {
  std::vector<RangePiece> pieces;
  switch (curve[0]) {
  case kComposite: PlanComposite(curve, t0, t1, pieces); break;
  case kCatia: PlanCatia(curve, t0, t1, pieces); break;
  case kNurb:
  case kPwRational:
    if (breaks != nullptr && nb > 2) {
      PlanBreaks(curve, t0, t1, breaks, nb, pieces);
      break;
    }
    [[fallthrough]];
  default: pieces.push_back({t0, t1, curve, 0}); break;
  }
  return pieces;
}

} // namespace tess
