// Tangent directions along one grid line and the derivative magnitudes at
// both ends of each of its segments.
#include "sgm/builders/bicubic_grid/bicubic_grid.h"

// Gathers one line's points, flags and given vectors into scratch, lets SlopeSet turn them into
// unit tangents, then sizes each segment's end derivatives with BiCubicSfVcMag. The tangents go
// back to the caller, the sizes into the records, where the blob writer picks them up.
extern "C" void BiCubicSfSpl(int32_t direction, int32_t line, double* tangents) {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t n = direction == 1 ? g.w : g.h;
  GridScratchFrame frame;
  double* points = frame.take(3 * static_cast<int64_t>(n));
  double* vectors = frame.take(3 * static_cast<int64_t>(n));
  auto* flags = reinterpret_cast<int32_t*>(frame.take(n));
  for (int32_t i = 1; i <= n; ++i) {
    int32_t r, c;
    GridLinePoint(direction, line, i, r, c);
    const int64_t at = GridIndex(g, r, c, direction);
    flags[i - 1] = g.flags[at];
    for (int k = 0; k < 3; ++k) {
      points[3 * (i - 1) + k] = GridPoint(g, r, c)[k];
      // Copied because SlopeSet normalises its vectors in place; the records keep theirs.
      vectors[3 * (i - 1) + k] = flags[i - 1] != kGridFree ? g.records[at].vector[k] : 0.0;
    }
  }
  SlopeSet(n, flags, points, vectors, tangents);
  for (int32_t i = 1; i < n; ++i) {
    double m1 = 0, m2 = 0;
    BiCubicSfVcMag(points + 3 * (i - 1), tangents + 3 * (i - 1), points + 3 * i, tangents + 3 * i, &m1, &m2);
    int32_t r0, c0, r1, c1;
    GridLinePoint(direction, line, i, r0, c0);
    GridLinePoint(direction, line, i + 1, r1, c1);
    // Segment i sets the start of point i and the end of point i + 1, so the line's first
    // endFactor and last startFactor are left untouched.
    g.records[GridIndex(g, r0, c0, direction)].startFactor = static_cast<float>(m1);
    g.records[GridIndex(g, r1, c1, direction)].endFactor = static_cast<float>(m2);
  }
}
