// The common header of curve, surface and solid blobs, and the closure test
// every surface builder runs on its finished blob.
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "sgm/db/surface_refit.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/db/float_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

enum class Kind { Curve, Surface, Solid };

struct HeaderShape {
  int32_t words, dataStart, cacheWord, ranges;
};

constexpr HeaderShape Shape(Kind kind) {
  switch (kind) {
  case Kind::Curve: return {21, 22, 20, 1};
  case Kind::Surface: return {27, 28, 26, 2};
  case Kind::Solid: return {28, 29, 27, 3};
  }
  return {};
}

// Mirroring placements turn a surface's normal round; the sign is kept in
// word 3. A singular or undefined determinant counts as positive.
int32_t DeterminantSign(const float* m) {
  const long double d = (long double)m[0] * ((long double)m[5] * m[10] - (long double)m[6] * m[9]) -
                        (long double)m[1] * ((long double)m[4] * m[10] - (long double)m[6] * m[8]) +
                        (long double)m[2] * ((long double)m[4] * m[9] - (long double)m[5] * m[8]);
  return static_cast<float>(d) < 0 ? -1 : 1;
}

void WriteHeader(Kind kind, const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                 int32_t* dataStart, int32_t* blob) {
  const HeaderShape shape = Shape(kind);
  *dataStart = shape.dataStart;
  std::memset(blob, 0, sizeof(int32_t) * shape.words);
  blob[0] = *type;
  blob[2] = *company;
  blob[5] = shape.dataStart;
  if (*xform == 0) {
    for (int i : {6, 11, 16}) SetBlobReal(blob, i, 1.0f);
  } else {
    std::memcpy(blob + 6, matrix, 12 * sizeof(float));
    blob[3] = kind == Kind::Surface ? DeterminantSign(matrix) : 1;
  }
  for (int r = 0; r < shape.ranges; ++r) SetBlobReal(blob, 19 + 2 * r, 1.0f);
  SetBlobReal(blob, shape.cacheWord, -1.0f);
}

// 1 when either end cannot be evaluated or the ends lie within tol.
int32_t EndsMeet(const int32_t* blob, float u0, float v0, float u1, float v1, float tol) {
  float a[3], b[3];
  int32_t sa = 0, sb = 0;
  const int32_t point = 0;
  SgmEvalSurfaceFloat(blob, &u0, &v0, &point, a, &sa);
  SgmEvalSurfaceFloat(blob, &u1, &v1, &point, b, &sb);
  if (sa != 0 || sb != 0) return 1;
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const float d = a[c] - b[c];
    sum += double(d) * d;
  }
  const float dist = static_cast<float>(std::sqrt(sum));
  return dist <= tol ? 1 : 0;
}

} // namespace

extern "C" {

void CRV_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob) {
  WriteHeader(Kind::Curve, type, company, xform, matrix, dataStart, blob);
}

void SRF_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob) {
  WriteHeader(Kind::Surface, type, company, xform, matrix, dataStart, blob);
}

void SOL_BLOCK_HEADER(const int32_t* type, const int32_t* company, const int32_t* xform, const float* matrix,
                      int32_t* dataStart, int32_t* blob) {
  WriteHeader(Kind::Solid, type, company, xform, matrix, dataStart, blob);
}

void SRF_CHECK_CLOSED(int32_t* blob, int32_t* closedU, int32_t* closedV) {
  *closedU = 0;
  *closedV = 0;
  float tol = GeoToleranceOrDefault(1);
  // Small surfaces close within a share of the tolerance; an area that cannot
  // be computed (-1) makes it negative, so only failed evaluations close.
  const float area = SRF_AREA(blob);
  if (area < 1.0f) tol = static_cast<float>(double(tol) * area);
  *closedU = EndsMeet(blob, 0.0f, 0.5f, 1.0f, 0.5f, tol);
  *closedV = EndsMeet(blob, 0.5f, 0.0f, 0.5f, 1.0f, tol);
}

} // extern "C"
