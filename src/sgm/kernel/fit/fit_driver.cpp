// The fit check of one edge curve's parameter-space segments: their curve on
// surface is measured against the 3-D curve and, while it lies too far away,
// the curve is prepared again with a tighter tolerance.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "utilities/memory/word_pool.h"

namespace {

constexpr int32_t kNoWorkArray = 1000025;
constexpr int32_t kRefitWords = 20000;
constexpr int32_t kRefitSegments = 10000; // the refit's segments from word 10001

int32_t* PoolWords(int64_t index) { return static_cast<int32_t*>(mempoolbase()) + (index - 1); }

// Frees the refit array on every way out.
struct RefitArray {
  int64_t index = 0;
  ~RefitArray() { MEM_FREE_WORDS(&index); }
  float* Work() const { return reinterpret_cast<float*>(PoolWords(index)); }
  float* Segments() const { return Work() + kRefitSegments; }
};

} // namespace

extern "C" int32_t FACE_FIT_DRIVER(int32_t* crv, int32_t* srf, const int64_t* grid, int32_t* count, float* segs,
                                   const int32_t* limit, float* deviation) {
  int32_t n = *count;
  const float tol = GeoToleranceOrDefault(0);
  float s = tol;
  RefitArray refit;
  bool refitted = false;
  float dev = tol; // until a first measurement
  const int32_t zero = 1, stride = 3, company = 52054, noXform = 0;
  const float noMatrix[12] = {};
  for (int32_t i = 1;; ++i) {
    // A refit without segments has no curve on surface to measure; the next
    // refit tightens from the last deviation.
    if (n > 0) {
      const int32_t size = srf[1] + 12 * n + 37;
      int64_t blobIndex = 0;
      if (MEM_ALLOC_WORDS(&size, &zero, &blobIndex) != 0) return kNoWorkArray;
      int32_t* blob = PoolWords(blobIndex);
      GEO_BUILD_CURVE_ON_SURFACE(&n, &stride, refitted ? refit.Segments() : segs, srf, &company, &noXform, noMatrix,
                                 blob);
      if (blob[1] > size) {
        MEM_FREE_WORDS(&blobIndex);
        return kNoWorkArray;
      }
      int32_t flag = 0;
      CRV_CRV_DEVIATION_C(crv, blob, &tol, &tol, &dev, &flag);
      *deviation = dev;
      MEM_FREE_WORDS(&blobIndex);
      // -1: nothing could be compared, which is no fit.
      if (dev >= 0 && dev < tol) {
        *count = n;
        if (refitted) std::memmove(segs, refit.Segments(), sizeof(float) * 12 * static_cast<size_t>(n));
        return 0;
      }
    }
    if (s / tol >= 1000000.0f) return 0;
    s = std::max(s * s / (10 * dev), 0.000001f);
    if (refit.index == 0) {
      const int32_t words = kRefitWords;
      if (MEM_ALLOC_WORDS(&words, &zero, &refit.index) != 0) return kNoWorkArray;
    }
    FACE_UV_CURVE_PREP_2(crv, srf, grid, refit.Work(), &n, &s, refit.Segments());
    refitted = true;
    if (i >= *limit) return 0;
  }
}
