// Weak stand-ins for services the builders call before their owners land.
#include "sgm/builders/builder_seams.h"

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

// Owner: the geometry store's surface refit. Nothing is refitted yet.
[[gnu::weak]] int32_t SgmSurfaceRefitCopy(const int32_t*, int32_t, int32_t, float, int32_t*, int32_t) { return 1; }
