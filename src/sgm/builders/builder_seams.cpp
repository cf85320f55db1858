// Weak stand-ins for services the builders call before their owners land.
#include "sgm/builders/builder_seams.h"

#include <algorithm>
#include <cstring>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

// Owner: the properties kernel's surface area. Only a cached area is known.
[[gnu::weak]] float SRF_AREA(int32_t* blob) {
  const float area = BlobReal(blob, 26);
  return area >= 0 ? area : -1.0f;
}

// Owner: the tessellation kernel's parameter helpers. The whole rule is this
// small, so the stand-in is exact.
[[gnu::weak]] void GEO_PARAMS_IN_RANGE(const int32_t* n, const float* list, const float* lo, const float* hi,
                                       int32_t* count, float* result) {
  int32_t taken = 1;
  result[0] = *lo;
  for (int32_t i = 0; i < *n; ++i)
    if (list[i] > result[taken - 1] && list[i] <= *hi) result[taken++] = list[i];
  *count = taken;
}

// Owner: the geometry store's single-precision front end. Serves a
// ParametricBiCubic (1009) as built, over its stored ranges; a placement only
// for the point; anything else is an evaluation error.
[[gnu::weak]] void SgmEvalSurfaceFloat(const int32_t* blob, float u, float v, int32_t request, float* result,
                                       int32_t* status) {
  *status = 1;
  if (blob[0] != 1009 || blob[4] != 0 || (blob[3] != 0 && request > 0)) return;
  float patch[48];
  std::memcpy(patch, blob + blob[5] - 1, sizeof patch);
  const float u0 = BlobReal(blob, 18), u1 = BlobReal(blob, 19), v0 = BlobReal(blob, 20), v1 = BlobReal(blob, 21);
  if (blob[24] == 0) {
    if (blob[22] == 0) u = std::clamp(u, 0.0f, 1.0f);
    if (blob[23] == 0) v = std::clamp(v, 0.0f, 1.0f);
  }
  const double du = u0 + double(u) * (u1 - u0), dv = v0 + double(v) * (v1 - v0);
  const float area = BlobReal(blob, 26);
  const float tol = area < 0 ? 1e-10f : 1e-10f * area;
  const int32_t r = std::clamp(request, 0, 3);
  double out[21] = {};
  int32_t st = 0;
  PATCH_EVAL_BEZIER(patch, &du, &dv, &r, &tol, out, &st);
  const double su = u1 - u0, sv = v1 - v0;
  const double scale[7] = {1, su * sv, su, sv, su * su, sv * sv, su * sv};
  const int vectors = r == 0 ? 1 : r == 1 ? 4 : r == 2 ? 6 : 7;
  for (int k = 0; k < vectors; ++k)
    for (int c = 0; c < 3; ++c) result[3 * k + c] = static_cast<float>(out[3 * k + c] * scale[k]);
  if (blob[3] != 0) {
    float p[3];
    for (int row = 0; row < 3; ++row)
      p[row] = BlobReal(blob, 6 + 4 * row) * result[0] + BlobReal(blob, 7 + 4 * row) * result[1] +
               BlobReal(blob, 8 + 4 * row) * result[2] + BlobReal(blob, 9 + 4 * row);
    std::copy(p, p + 3, result);
  }
  *status = 0;
}
