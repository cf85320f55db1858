// The tricubic Bezier hyperpatch (ParametricTriCubic, 2001) at (u, v, w):
// control value (i, j, k) of a coordinate at word 16 k + 4 j + i of its
// 64-word block. The three Bernstein bases are cached so that iso-parameter
// walks and the cells of one net recompute only the basis that moved.
#include "sgm/eval/hyperpatch_eval.h"

#include <algorithm>
#include <cmath>

#include "sgm/eval/type_evaluators.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/utilities/blob_words.h"

namespace {

HyperpatchBasisCache gCache;

// A parameter within this of the cached one reuses the cached basis.
constexpr double kSameParameter = 5e-6;

void Compute(int d, double t, int32_t rows) {
  BERNSTEIN_BASIS_DBL(&t, &rows, gCache.basis[d]);
  gCache.at[d] = t;
  gCache.rows[d] = rows;
  ++gCache.computed[d];
}

// Sum over i, j, k of c(i, j, k) bu(i) bv(j) bw(k) for one coordinate block.
double Sum(const int32_t* block, const double* bu, const double* bv, const double* bw) {
  double s = 0;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) s += BlobReal(block, 16 * k + 4 * j + i) * bu[i] * bv[j] * bw[k];
  return s;
}

} // namespace

const HyperpatchBasisCache& HypevlDblCache() { return gCache; }
void HypevlDblReset() { gCache = HyperpatchBasisCache{}; }

extern "C" void HypevlDbl(const int32_t* data, double u, double v, double w, int32_t level, double* result,
                          int32_t* status) {
  *status = 0;
  const double t[3] = {std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0), std::clamp(w, 0.0, 1.0)};
  const int32_t rows = std::clamp(level + 1, 1, 4);
  for (int d = 0; d < 3; ++d) {
    const bool reuse = gCache.valid && std::abs(t[d] - gCache.at[d]) < kSameParameter && gCache.rows[d] >= rows;
    if (!reuse) Compute(d, t[d], rows);
  }
  gCache.valid = true;
  if (level < 0 || level > 4) return;
  // Result vectors by the derivative row of u, v and w: P, Pu, Pv, Pw, Puv,
  // Puw, Pvw, Puu, Pvv, Pww, Puvw.
  static constexpr int kRows[11][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1},
                                       {0, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 1}};
  const int vectors = level == 4 ? 11 : 1 + 3 * level;
  for (int q = 0; q < vectors; ++q) {
    const double* bu = gCache.basis[0] + 4 * kRows[q][0];
    const double* bv = gCache.basis[1] + 4 * kRows[q][1];
    const double* bw = gCache.basis[2] + 4 * kRows[q][2];
    for (int c = 0; c < 3; ++c) result[3 * q + c] = Sum(data + 64 * c, bu, bv, bw);
  }
}
