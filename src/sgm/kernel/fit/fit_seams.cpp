// Services of other modules that the fitting kernel calls, weak until their
// owners land; each fails plainly or does exactly what its rule says.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/db/cubic_measures.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "sgm/kernel/fit/fit_seams.h"
#include "sgm/kernel/typeeval/trim/trim_kernel.h"

// Owner: the geometry store's grid-form network access.
extern "C" [[gnu::weak]] int32_t SgmBicubicGridPatchCoef(int32_t, const int32_t*, int32_t, double*) { return 1; }

// Owner: the evaluators' vector library.
extern "C" [[gnu::weak]] double DisPtPt(const double* a, const double* b)
{
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

extern "C" {

// Owner: the cubic kernel's point lists.
[[gnu::weak]] void PTS_DEDUP(float* points, float* companion, int32_t* n) {
  if (*n <= 2) return;
  int32_t kept = 1;
  for (int32_t i = 1; i < *n; ++i) {
    const float* last = points + 3 * (kept - 1);
    const float* p = points + 3 * i;
    const float dx = p[0] - last[0], dy = p[1] - last[1], dz = p[2] - last[2];
    if (dx * dx + dy * dy + dz * dz > 0) {
      std::copy(p, p + 3, points + 3 * kept);
      std::copy(companion + 3 * i, companion + 3 * i + 3, companion + 3 * kept);
      ++kept;
    }
  }
  *n = kept;
}

// Owner: the cubic kernel's (u, v) polyline repair. Nothing adjusted: no
// ranges, so the caller splits the list itself.
[[gnu::weak]] void UV_BOUNDARY_ADJUST(int32_t*, const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                                      float*, const float*, int32_t* count, int32_t*) {
  *count = 0;
}

// Owner: the cubic kernel's (u, v) polyline repair. No pieces: the caller
// gets no result rather than an unsplit list.
[[gnu::weak]] void UV_SEAM_SPLIT(const int32_t*, const int32_t*, int32_t*, float*, float*, int32_t* count,
                                 int32_t*) {
  *count = 0;
}

// Owner: the cubic kernel's point lists.
[[gnu::weak]] void TRIM_SEGMENTS_REVERSE_COPY(const float* in, float* out, const int32_t* n) {
  for (int32_t i = 0; i < *n; ++i) TRIM_SEGMENT_REVERSE(in + 12 * (*n - 1 - i), out + 12 * i);
}

} // extern "C"
