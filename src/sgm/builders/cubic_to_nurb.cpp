// A PieceWiseCubicPolynomialCurve (101) rewritten as the cubic NurbCurve
// (102) of the same shape and parametrisation: Bezier points per segment,
// the junction points shared, every breakpoint a knot of multiplicity 3.
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {
constexpr int32_t kPwCubic = 101, kNurbCurve = 102, kHermiteToBezier = 11;
}

extern "C" {

void GEO_CONVERT_PWCUBIC_TO_NURB(const int32_t* source, const int32_t* capacity, int32_t* blob, int32_t* status) {
  // A 101 of no segment is no curve to convert either.
  if (source[0] != kPwCubic || source[21] < 1) {
    *status = 1;
    return;
  }
  const int32_t n = source[21];
  const int64_t words = 12 * static_cast<int64_t>(n) + 33;
  if (*capacity < source[1] || *capacity < words) {
    *status = 2;
    return;
  }
  *status = 0;
  const int32_t type = kNurbCurve, xform = source[3] == 1 ? 1 : 0;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, &source[2], &xform, BlobReals(source, 6), &start, blob);
  blob[21] = 3 * n + 1;
  blob[22] = 4;
  blob[23] = 3;
  blob[24] = 0;
  int64_t w = 25;
  const float* breaks = BlobReals(source, 22);
  for (int32_t i = 0; i <= n; ++i) {
    const int times = i == 0 || i == n ? 4 : 3;
    for (int k = 0; k < times; ++k) SetBlobReal(blob, w++, breaks[i]);
  }
  const float* segments = BlobReals(source, 23 + static_cast<int64_t>(n));
  const int32_t kind = kHermiteToBezier, three = 3;
  for (int32_t j = 0; j < n; ++j) {
    float bezier[12];
    int32_t st = 0;
    GEO_BASIS_CONVERT_CURVE(segments + 12 * static_cast<int64_t>(j), &kind, &three, bezier, &st);
    if (st != 0) {
      *status = 3;
      return;
    }
    const int last = j == n - 1 ? 4 : 3;
    for (int k = 0; k < last; ++k)
      for (int c = 0; c < 3; ++c) SetBlobReal(blob, w++, bezier[4 * c + k]);
  }
  blob[1] = static_cast<int32_t>(w);
}

} // extern "C"
