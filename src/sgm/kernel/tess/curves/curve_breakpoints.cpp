// Breakpoints of a curve: the parameters of its own breaks (segment ends,
// distinct knots, member boundaries) read from its tail by type, or of an
// adaptive tessellation for curves without such structure; normalised to the
// curve's [0, 1], sorted, near-duplicates removed.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/classify/classify_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"
#include "utilities/util/array_ops.h"

namespace {

constexpr int32_t kCapacity = 401;

// The values of the tail from tail word first on.
void CopyTail(const int32_t* tail, int32_t first, int32_t n, int32_t* count, float* list) {
  *count = n < 0 ? 0 : n;
  utlcopywords(tail + first - 1, list, *count);
}

// The values as the curve's type gives them; true when they come from a
// tessellation (already normalised parameters).
bool Gather(int32_t selector, const int32_t* curve, const float* tol, int32_t* n, float* list) {
  const int32_t* tail = curve + curve[5] - 1;
  const float zero = 0.0f, one = 1.0f;
  const int32_t capacity = kCapacity;
  if (curve[0] == 105) {
    PTS_PARAM_SPLIT(tail, n, list);
    return false;
  }
  if (selector == 1) {
    switch (curve[0]) {
    case 101:
    case 103: CopyTail(tail, 2, tail[0] + 1, n, list); return false;
    case 117: CopyTail(tail, 3, tail[0] + 1, n, list); return false;
    case 108: CopyTail(tail, 3, tail[1], n, list); return false;
    case 109: CopyTail(tail, 4, tail[1] + 1, n, list); return false;
    case 116: CopyTail(tail, 4, tail[1], n, list); return false;
    case 102: {
      const int32_t knots = tail[0] + tail[1];
      GEO_PARAMS_IN_RANGE(&knots, BlobReals(tail, 4), &zero, &one, n, list);
      return false;
    }
    case 114: {
      const int32_t N = tail[0];
      const float step = 1.0f / static_cast<float>(N);
      *n = N < 1 ? 0 : N + 1;
      for (int32_t k = 0; k < *n; ++k) list[k] = static_cast<float>(k) * step;
      return false;
    }
    case 110: CRV_SPLIT_PARAMS(curve, tol, &capacity, list, n); return false;
    case 106:
    case 111:
      list[0] = 0.0f;
      list[1] = 1.0f;
      *n = 2;
      return false;
    default: break;
    }
  }
  CRV_TESS_RANGE_4(&zero, &one, tol, curve, &capacity, list, n);
  return true;
}

void Breakpoints(int32_t selector, const int32_t* curve, const float* tol, int32_t* n, float* list) {
  const bool tessellated = Gather(selector, curve, tol, n, list);
  if (*n < 2) {
    list[0] = 0.0f;
    list[1] = 1.0f;
    *n = 2;
  } else {
    const float first = list[0], last = list[*n - 1];
    // A last value of 0, or one equal to the first, leaves no usable span.
    if (last == 0.0f || (last == first && last != 1.0f)) {
      list[0] = 0.0f;
      list[1] = 1.0f;
      *n = 2;
    } else if (std::fabs(last - 1.0f) >= 1e-6f) {
      for (int32_t i = 0; i < *n; ++i) list[i] = (list[i] - first) / (last - first);
    }
    if (*n > 2 && !tessellated) {
      const float lo = BlobReal(curve, 18), hi = BlobReal(curve, 19);
      const int32_t reverse = curve[4];
      PARAM_RESCALE(n, list, &lo, &hi, &reverse);
    }
  }
  PARAMS_SORT_UNIQUE(list, n);
}

} // namespace

extern "C" {

void CRV_BREAKPOINTS(const int32_t* curve, const float* tol, int32_t* n, float* list) {
  Breakpoints(1, curve, tol, n, list);
}

void CRV_BREAKPOINTS_X(const int32_t* curve, const float* tol, int32_t* n, float* list) {
  Breakpoints(2, curve, tol, n, list);
}

} // extern "C"
