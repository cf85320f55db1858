// CurveOnSurface (110) blobs: a (u, v) curve in a surface's unit square with
// a copy of the surface behind it.
#include <cmath>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kCurveOnSurface = 110;

// The surface goes on an even word, 8 bytes on from the blob's start, so
// that surfaces holding 8-byte reals stay aligned. Returns the total length.
int32_t AppendSurface(int32_t* blob, int32_t next, const int32_t* surface) {
  if (next % 2 != 0) ++next;
  std::memcpy(blob + next, surface, sizeof(int32_t) * surface[1]);
  blob[22] = next - 20;
  return next + surface[1];
}

float Length2(float a, float b) { return static_cast<float>(std::sqrt(double(a) * a + double(b) * b)); }

} // namespace

extern "C" {

void GEO_BUILD_CURVE_ON_SURFACE(const int32_t* n, const int32_t* stride, const float* segments,
                                const int32_t* surface, const int32_t* company, const int32_t* xform,
                                const float* matrix, int32_t* blob) {
  const int32_t type = kCurveOnSurface, count = *n;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[23] = count;
  SetBlobReal(blob, 24, 0.0f);
  // Breaks follow the tangent lengths, a rough measure of each segment's size.
  float sum = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const float* s = segments + 4 * (*stride) * (k - 1);
    sum = sum + (Length2(s[2], s[6]) + Length2(s[3], s[7]));
    SetBlobReal(blob, 24 + k, sum);
  }
  for (int32_t k = 1; k <= count; ++k)
    SetBlobReal(blob, 24 + k, sum < 1e-6f ? float(k) / float(count) : BlobReal(blob, 24 + k) / sum);
  SetBlobReal(blob, 24 + count, 1.0f);
  for (int32_t k = 1; k <= count; ++k)
    std::memcpy(blob + 25 + count + 8 * (k - 1), segments + 4 * (*stride) * (k - 1), 8 * sizeof(float));
  blob[21] = 2;
  blob[1] = AppendSurface(blob, 25 + 9 * count, surface);
}

void GEO_BUILD_CURVE_ON_SURFACE_X(const int32_t* direction, const float* value, const int32_t* surface,
                                  const int32_t* company, const int32_t* xform, const float* matrix,
                                  int32_t* blob) {
  const int32_t type = kCurveOnSurface;
  int32_t start = 0;
  CRV_BLOCK_HEADER(&type, company, xform, matrix, &start, blob);
  blob[23] = *direction;
  SetBlobReal(blob, 24, *value);
  blob[21] = 1;
  blob[1] = AppendSurface(blob, 26, surface);
}

} // extern "C"
