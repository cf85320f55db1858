// Twists across an interior line: the leaving patches' corners, scaled by
// the line's ratio of arriving to leaving derivatives, become the arriving
// patches' corners.
#include "sgm/builders/bicubic_grid/bicubic_grid.h"

extern "C" void BiCubicSfRtw(int32_t direction, int32_t line, double ratio) {
  const BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t block = 2 * g.wm1;
  auto copy = [&](int32_t from, int32_t to) {
    for (int k = 0; k < 3; ++k)
      SetBlobReal(g.blob, to + k * g.S, static_cast<float>(ratio * BlobReal(g.blob, from + k * g.S)));
  };
  if (direction == 1) {
    // Lower-edge block of patch row `line` onto the upper-edge block below.
    const int32_t lower = g.A3 + 2 * block * (line - 1);
    for (int32_t i = 0; i < block; ++i) copy(lower + i, lower + i - block);
    return;
  }
  for (int32_t row = 1; row <= g.hm1; ++row)
    for (int32_t edge = 0; edge < 2; ++edge) {
      const int32_t left = g.A3 + 2 * block * (row - 1) + edge * block + 2 * (line - 1);
      copy(left, left - 1);
    }
}
