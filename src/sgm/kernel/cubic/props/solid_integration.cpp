// Integration of solid integrands over a solid's normalised parameter cube,
// cut into m x m x m equal boxes, each by a tensor-product Gauss rule.
#include <algorithm>
#include <cmath>

#include "sgm/db/float_eval.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/props/gauss_rule.h"

namespace {

using gauss_rule::kMaxValues;

// P, Pu, Pv, Pw and the second derivatives of a level-3 evaluation.
constexpr int32_t kSolidSampleFloats = 33;

} // namespace

extern "C" {

// Sums the order^3 nodes of one box, w outermost and u innermost; order 3 makes 27 evaluations. f
// must fill the first n values and may write no more than kMaxValues.
void SOL_GAUSS_CELL(const int32_t* solid, SolidIntegrand f, const int32_t* order, const float* ua, const float* ub,
                    const float* va, const float* vb, const float* wa, const float* wb, const int32_t* n,
                    float* result) {
  const int32_t count = std::clamp(*n, 0, kMaxValues);
  std::fill(result, result + count, 0.0f);
  // Each inner rule returns the same half width on every pass, so keeping the last one is enough
  // and the scaling can wait until all sums are done.
  float uhalf = 0, vhalf = 0;
  const float whalf = gauss_rule::Nodes(*order, *wa, *wb, [&](float w, float ww) {
    vhalf = gauss_rule::Nodes(*order, *va, *vb, [&](float v, float wv) {
      uhalf = gauss_rule::Nodes(*order, *ua, *ub, [&](float u, float wu) {
        // Starting from zeros, any word the evaluator does not write reads as 0 in the integrand.
        float s[kSolidSampleFloats] = {}, values[kMaxValues];
        const int32_t level = 3;
        int32_t st = 0;
        SgmEvalSolidFloat(solid, &u, &v, &w, &level, s, &st);
        f(s, values);
        const float weight = ww * wv * wu;
        for (int32_t j = 0; j < count; ++j) result[j] += weight * values[j];
        return true;
      });
      return true;
    });
    return true;
  });
  // The weights add up to 2 per direction, 8 in all: an integrand of 1 on a box of side 0.5 gives
  // 8 * 0.25^3 = 0.125, its volume.
  for (int32_t j = 0; j < count; ++j) result[j] *= uhalf * vhalf * whalf;
}

void SOL_INTEGRATE(const int32_t* solid, SolidIntegrand f, const int32_t* order, const int32_t* m, const int32_t* n,
                   float* result, int32_t* status) {
  *status = 0;
  const int32_t count = std::clamp(*n, 0, kMaxValues);
  std::fill(result, result + count, 0.0f);
  const int32_t pieces = *m;
  // No pieces leaves result at zero with status 0.
  if (pieces <= 0) return;
  const float d = 1.0f / static_cast<float>(pieces);
  float box[kMaxValues];
  for (int32_t a = 1; a <= pieces; ++a)
    for (int32_t b = 1; b <= pieces; ++b)
      for (int32_t c = 1; c <= pieces; ++c) {
        // Neighbours compute their common bound from the same product, so boxes meet without gap
        // or overlap. With m = 2, d is 0.5 and the 8 boxes span [0, 0.5] and [0.5, 1] in each
        // direction.
        const float wa = static_cast<float>(a - 1) * d, wb = static_cast<float>(a) * d;
        const float va = static_cast<float>(b - 1) * d, vb = static_cast<float>(b) * d;
        const float ua = static_cast<float>(c - 1) * d, ub = static_cast<float>(c) * d;
        SOL_GAUSS_CELL(solid, f, order, &ua, &ub, &va, &vb, &wa, &wb, n, box);
        for (int32_t j = 0; j < count; ++j) result[j] += box[j];
      }
}

// The absolute value keeps the volume positive for left-handed parameters too, unlike the signed
// flux of the surface integrands.
void CB_SOL_VOLUME(const float* sample, float* value) {
  float c[3];
  const int32_t one = 1;
  VEC_CROSS_N(&one, sample + 6, sample + 9, c);
  *value = std::fabs(sample[3] * c[0] + sample[4] * c[1] + sample[5] * c[2]);
}

} // extern "C"
