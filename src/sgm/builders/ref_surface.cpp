// Over-parametrised surfaces: a surface reparametrised over its own square
// by the Coons map of its four sides, each side cut into pieces of nearly
// equal arc length, so that the parameters follow arc length along the
// boundary.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sgm/builders/builders.h"
#include "sgm/builders/geo_tolerance.h"
#include "sgm/builders/pool_words.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

constexpr int32_t kOverParametrised = 1037;
constexpr int32_t kBreakWords = 2005, kParamWords = 6015, kRegionWords = 81818;

// Pieces per span of a side with m break parameters.
int32_t PiecesPerSpan(int32_t m) { return m <= 3 ? 6 : m <= 6 ? 5 : m <= 10 ? 4 : 3; }

// The eight-word boundary record of the piece [p0, p1] of side s: the side's
// fixed parameter held, the other running from p0 to p1.
void SideRecord(int32_t side, float p0, float p1, float* r) {
  const float d = p1 - p0;
  const float run[4] = {p0, p1, d, d};
  const float fixed = side == 2 || side == 3 ? 1.0f : 0.0f;
  const float held[4] = {fixed, fixed, 0, 0};
  const bool alongV = side == 1 || side == 3;
  std::copy(alongV ? held : run, (alongV ? held : run) + 4, r);
  std::copy(alongV ? run : held, (alongV ? run : held) + 4, r + 4);
}

} // namespace

extern "C" {

void GEO_CURVE_ON_SURFACE_COPY(const int32_t* surface, const int32_t* side, int64_t* index, int32_t* status) {
  *index = 0;
  *status = 1;
  if (*side < 1 || *side > 4) return;
  const int32_t n = surface[1] + 50, noClear = 0;
  if (MEM_ALLOC_WORDS(&n, &noClear, index) != 0) {
    *index = 0;
    return;
  }
  const int32_t direction = *side == 1 || *side == 3 ? 1 : 2;
  const float value = *side == 2 || *side == 3 ? 1.0f : 0.0f;
  const int32_t none = 0;
  int32_t* curve = reinterpret_cast<int32_t*>(PoolFloats(*index));
  GEO_BUILD_CURVE_ON_SURFACE_X(&direction, &value, surface, &surface[2], &none, nullptr, curve);
  *status = 0;
}

void GEO_BUILD_REF_SURFACE(int32_t* surface, int32_t* blob, int32_t* status) {
  if (surface[0] == kOverParametrised) {
    *status = 2;
    return;
  }
  *status = 1;
  const PoolWords breaks(kBreakWords), params(kParamWords), region(kRegionWords);
  if (!breaks || !params || !region) return;
  const float tol = GeoToleranceOrDefault(1);
  const float area = SRF_AREA(surface);
  const float breakTol = static_cast<float>(0.05 * std::sqrt(std::max(area, 0.0f)) + 10.0 * tol);
  // params: the fractions at the pieces' ends (one leading entry, as the
  // region block takes them), then one side's fractions and parameters.
  // region: the boundary records, then the region block behind them.
  float* ends = params.words();
  float* fractions = ends + kParamWords / 3;
  float* along = fractions + kParamWords / 3;
  float* recs = region.words();
  ends[0] = 0;
  int32_t starts[5] = {1, 0, 0, 0, 0};
  int32_t total = 0;
  for (int32_t side = 1; side <= 4; ++side) {
    int64_t index = 0;
    int32_t st = 0;
    GEO_CURVE_ON_SURFACE_COPY(surface, &side, &index, &st);
    if (st != 0) return;
    int32_t* curve = reinterpret_cast<int32_t*>(PoolFloats(index));
    float* b = breaks.words();
    int32_t m = 0;
    CRV_BREAKPOINTS(curve, &breakTol, &m, b);
    CRV_ARC_PARAMS_B(curve, &m, b, b, &st);
    const int32_t per = PiecesPerSpan(m);
    const int32_t count = m >= 1 ? (m - 1) * (per - 1) + 1 : 0;
    const int32_t pieces = std::max(count - 1, 0);
    // The records and the block (about 9 words a piece) must stay inside
    // the region array, and one side's values inside their thirds.
    if (st == 0 && (count > kParamWords / 3 || 17 * (total + pieces) + 64 > kRegionWords)) st = 1;
    if (st == 0) {
      int32_t k = 0;
      for (int32_t j = 0; j + 1 < m; ++j) {
        const float delta = (b[j + 1] - b[j]) / static_cast<float>(per - 1);
        for (int32_t i = 0; i <= per - 2; ++i) fractions[k++] = b[j] + static_cast<float>(i) * delta;
      }
      if (m >= 1) fractions[k++] = b[m - 1];
      CRV_ARC_PARAMS_A(curve, &count, fractions, along, &st);
    }
    MEM_FREE_WORDS(&index);
    if (st != 0) return;
    for (int32_t k = 0; k < pieces; ++k) {
      SideRecord(side, along[k], along[k + 1], recs + 8 * (total + k));
      ends[total + k + 1] = fractions[k + 1];
    }
    total += pieces;
    starts[side] = total + 1;
  }
  float* block = recs + 8 * total;
  const float gap = 0.01f;
  int32_t st = 0;
  SRF_TRIM_REGION_A(ends, recs, starts, &gap, block, &st);
  if (st != 0) return;
  const int32_t none = 0;
  const float cached = BlobReal(surface, 26);
  GEO_BUILD_SIMPLY_TRIMMED_A(&surface[2], surface, reinterpret_cast<const int32_t*>(block), &none, nullptr, &cached,
                             blob, status);
  blob[0] = kOverParametrised;
}

} // extern "C"
