// One ratio of arriving to leaving cross derivatives for a whole interior
// line, so that the twists across it can be copied with a single scale.
#include <algorithm>
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

namespace {
int32_t CrossWord(const BiCubicGridState& g, int32_t direction) { return direction == 1 ? g.vWord : g.uWord; }
} // namespace

extern "C" void BiCubicSfRtn(int32_t direction, int32_t line, double* ratio) {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t n = direction == 1 ? g.w : g.h;
  double sum = 0;
  for (int32_t i = 1; i <= n; ++i) {
    BiCubicSfPcx(GridLinePointNumber(g, direction, line, i));
    double in[3], out[3];
    GridGetVec(g, CrossWord(g, direction) - 1, in);
    GridGetVec(g, CrossWord(g, direction), out);
    sum += std::sqrt(sgmDot(in, in)) / std::max(std::sqrt(sgmDot(out, out)), 1e-12);
  }
  *ratio = sum / n;
  for (int32_t i = 1; i <= n; ++i) {
    BiCubicSfPcx(GridLinePointNumber(g, direction, line, i));
    const int32_t word = CrossWord(g, direction);
    double in[3], out[3];
    GridGetVec(g, word - 1, in);
    GridGetVec(g, word, out);
    for (int k = 0; k < 3; ++k) {
      out[k] = (in[k] + out[k]) / (*ratio + 1);
      in[k] = *ratio * out[k];
    }
    GridSetVec(g, word - 1, in);
    GridSetVec(g, word, out);
  }
}
