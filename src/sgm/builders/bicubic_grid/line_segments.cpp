// The Hermite segments of one grid line, read back from the blob.
#include "sgm/builders/bicubic_grid/bicubic_grid.h"

// Rebuilds the n - 1 segments of a line from the blob rather than from the records, so lengths
// measured on them include any later change to the derivatives. The caller provides room for n - 1
// records.
extern "C" void BiCubicSfBcv(int32_t direction, int32_t line, HermiteSegmentRecord* segments, int32_t* count) {
  const BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t n = direction == 1 ? g.w : g.h;
  for (int32_t i = 1; i < n; ++i) {
    int32_t r0, c0, r1, c1;
    GridLinePoint(direction, line, i, r0, c0);
    GridLinePoint(direction, line, i + 1, r1, c1);
    const int32_t pair = GridSegmentPair(g, direction, line, i);
    double p0[3], p1[3];
    for (int k = 0; k < 3; ++k) {
      p0[k] = BlobDouble(g.blob, 2 * (g.D + 3 * ((r0 - 1) * g.w + c0 - 1) + k));
      p1[k] = BlobDouble(g.blob, 2 * (g.D + 3 * ((r1 - 1) * g.w + c1 - 1) + k));
    }
    double* s = segments[i - 1].c;
    // Each axis takes four values in a row: start point, end point, start derivative, end
    // derivative.
    for (int k = 0; k < 3; ++k) {
      s[4 * k] = p0[k];
      s[4 * k + 1] = p1[k];
      s[4 * k + 2] = BlobReal(g.blob, pair + k * g.S);
      s[4 * k + 3] = BlobReal(g.blob, pair + 1 + k * g.S);
    }
  }
  *count = n - 1;
}
