// Two curves' stored parameter ranges trimmed, or stretched and trimmed, so
// that they end where the curves meet.
#include <cstdint>

#include "sgm/kernel/typeeval/trim/trim_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kRangeStart = 18, kRangeEnd = 19;

float RangeLength(const int32_t* curve) { return BlobReal(curve, kRangeEnd) - BlobReal(curve, kRangeStart); }

// The range ends at the closest point: its start moves there when the point
// lies in the first half, else its end.
void EndAt(int32_t* curve, float length, float s) {
  const float at = BlobReal(curve, kRangeStart) + length * s;
  SetBlobReal(curve, s <= 0.5f ? kRangeStart : kRangeEnd, at);
}

} // namespace

extern "C" {

void CRV_PAIR_TRIM_TO_MEET(int32_t* a, int32_t* b, const float* tol, int32_t* status) {
  float lengthA = RangeLength(a), lengthB = RangeLength(b);
  float distance = 0.0f, sa = 0.0f, sb = 0.0f, pa[3], pb[3];
  CRV_CRV_MIN_DISTANCE(a, b, &distance, &sa, &sb, pa, pb);
  if (distance <= *tol) {
    EndAt(a, lengthA, sa);
    EndAt(b, lengthB, sb);
    *status = 0;
    return;
  }
  lengthA *= 1.01f;
  lengthB *= 1.01f;
  EndAt(a, lengthA, sa);
  EndAt(b, lengthB, sb);
  CRV_CRV_MIN_DISTANCE(a, b, &distance, &sa, &sb, pa, pb);
  // A distance that is not a number counts as too far.
  if (!(distance <= *tol)) {
    *status = 1;
    return;
  }
  EndAt(a, lengthA, sa);
  EndAt(b, lengthB, sb);
  *status = 0;
}

} // extern "C"
