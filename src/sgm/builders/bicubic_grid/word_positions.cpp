// Reference words of a grid point's u derivative, v derivative and twist.
#include "sgm/builders/bicubic_grid/bicubic_grid.h"

extern "C" void BiCubicSfPcx(int32_t k) {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t r = (k - 1) / g.w + 1;
  const int32_t c = k - (r - 1) * g.w;
  // The leaving segment's start, or the arriving one's end at the last point.
  g.uWord = g.A1 + 2 * ((r - 1) * (g.w - 1) + c) - 2 - (c == g.w ? 1 : 0);
  g.vWord = g.A2 + 2 * ((c - 1) * (g.h - 1) + r) - 2 - (r == g.h ? 1 : 0);
  // Lower-left of patch (r, c); lower-right of the patch to the left in the
  // last column; the upper-edge block of the last patch row in the last row.
  g.twistWord = g.A3 + 2 * (c + 2 * (r - 1) * (g.w - 1)) - 2 - (c == g.w ? 1 : 0) - (r == g.h ? 2 * (g.w - 1) : 0);
}
