// Grid parameters of one direction: cumulative Hermite arc lengths of the
// segments, summed over all lines of that direction, normalised to [0, 1].
#include "sgm/builders/bicubic_grid/bicubic_grid.h"

extern "C" void BiCubicSfRho(int32_t direction, double* params) {
  const BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t n = direction == 1 ? g.w : g.h;
  const int32_t lines = direction == 1 ? g.h : g.w;
  GridScratchFrame frame;
  auto* segments = reinterpret_cast<HermiteSegmentRecord*>(frame.take(12 * static_cast<int64_t>(n - 1)));
  // params[k] gathers the length of segment k over the lines, then the sums.
  for (int32_t k = 0; k < n; ++k) params[k] = 0;
  for (int32_t line = 1; line <= lines; ++line) {
    int32_t count = 0;
    BiCubicSfBcv(direction, line, segments, &count);
    for (int32_t k = 0; k < count; ++k) {
      double length = 0;
      BiCubicSfCvLth(&segments[k], &length);
      params[k + 1] += length;
    }
  }
  for (int32_t k = 1; k < n; ++k) params[k] += params[k - 1];
  const double total = params[n - 1];
  // Lines of no length at all: spread the parameters evenly.
  for (int32_t k = 1; k < n - 1; ++k) params[k] = total > 0 ? params[k] / total : double(k) / (n - 1);
  params[0] = 0;
  params[n - 1] = 1;
}
