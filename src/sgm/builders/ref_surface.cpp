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
// The parameter array holds the fractions at every piece's end (one leading
// entry), then one side's fractions and its parameters. A side has at most
// 801 of them (401 breaks, 3 pieces a span); the pieces' records and region
// block (17 words a piece) fit the region array and the output (9 a piece
// beside the parent) its documented room.
constexpr int32_t kMostPieces = 3200, kSideRoom = (kParamWords - kMostPieces - 1) / 2;
static_assert(17 * kMostPieces + 17 <= kRegionWords && 9 * kMostPieces + 45 <= 43322);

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
  // region: the boundary records, then the region block behind them.
  float* ends = params.words();
  float* fractions = ends + kMostPieces + 1;
  float* along = fractions + kSideRoom;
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
    if (st == 0 && (count > kSideRoom || total + pieces > kMostPieces)) st = 1;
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
