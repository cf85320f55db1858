// Grid-form bicubic networks: one patch's Hermite or power coefficients, the
// grid counts and lines, and the whole network as a Bezier net.
#include "sgm/db/grid_network.h"

#include <algorithm>

#include "sgm/utilities/blob_words.h"

namespace {

// Word positions of a grid-form blob.
struct GridLayout {
  const int32_t* blob;
  int32_t d, c;
  int64_t points; // first point, in words
  int64_t A1;     // x block of the derivative floats
  int64_t S;      // length of one coordinate block
  int64_t vArea, twistArea; // offsets inside a block

  explicit GridLayout(const int32_t* b) : blob(b) {
    const int32_t* tail = b + b[5] - 1;
    d = tail[1];
    c = tail[2];
    points = 2 * ((int64_t{b[5]} + c + d + 103) / 2);
    A1 = points + 6 * int64_t{d} * c;
    vArea = 2 * int64_t{c} * (d - 1);
    twistArea = vArea + 2 * int64_t{d} * (c - 1);
    S = twistArea + 4 * int64_t{d - 1} * (c - 1);
  }
  double point(int32_t i, int32_t j, int k) const { return BlobDouble(blob, points + 2 * (3 * (int64_t{j} * d + i) + k)); }
  // Start (end = 0) or end (end = 1) derivative of u-segment `col` of row `row`.
  double uSeg(int32_t row, int32_t col, int end, int k) const {
    return BlobReal(blob, A1 + k * S + 2 * (int64_t{row} * (d - 1) + col) + end);
  }
  double vSeg(int32_t col, int32_t row, int end, int k) const {
    return BlobReal(blob, A1 + k * S + vArea + 2 * (int64_t{col} * (c - 1) + row) + end);
  }
  // Twist of patch (row, col) at its lower (upper = 0) or upper edge, left or
  // right corner: each patch row keeps the lower pairs of all its patches,
  // then the upper pairs.
  double twist(int32_t row, int32_t col, int upper, int right, int k) const {
    return BlobReal(blob, A1 + k * S + twistArea + 4 * int64_t{row} * (d - 1) + upper * 2 * int64_t{d - 1} +
                              2 * col + right);
  }
};

// Row k of T: the power coefficients, t^3 down to 1, of the k-th cubic
// Hermite basis function (start value, end value, start and end tangent).
constexpr double kHermiteT[4][4] = {{2, -3, 0, 1}, {-2, 3, 0, 0}, {1, -2, 1, 0}, {1, -1, 0, 0}};

// G (rows along v, columns along u, Hermite order) to ascending power form.
void HermiteToPower(const double* G, double* out) {
  double TG[4][4] = {};
  for (int p = 0; p < 4; ++p)
    for (int b = 0; b < 4; ++b)
      for (int a = 0; a < 4; ++a) TG[p][b] += kHermiteT[a][p] * G[4 * a + b];
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q) {
      double s = 0;
      for (int b = 0; b < 4; ++b) s += TG[p][b] * kHermiteT[b][q];
      out[4 * (3 - p) + (3 - q)] = s;
    }
}

} // namespace

extern "C" int32_t SgmBicubicGridPatchCoef(int32_t power, const int32_t* network, int32_t n, double* coefficients) {
  if (!SgmIsGridNetwork(network)) return 1;
  const GridLayout g(network);
  if (g.d < 2 || g.c < 2 || n < 1 || n > (g.d - 1) * (g.c - 1)) return 1;
  const int32_t row = (n - 1) / (g.d - 1), col = (n - 1) % (g.d - 1);
  for (int k = 0; k < 3; ++k) {
    const double G[16] = {
        g.point(col, row, k),         g.point(col + 1, row, k),         g.uSeg(row, col, 0, k),
        g.uSeg(row, col, 1, k),       g.point(col, row + 1, k),         g.point(col + 1, row + 1, k),
        g.uSeg(row + 1, col, 0, k),   g.uSeg(row + 1, col, 1, k),       g.vSeg(col, row, 0, k),
        g.vSeg(col + 1, row, 0, k),   g.twist(row, col, 0, 0, k),       g.twist(row, col, 0, 1, k),
        g.vSeg(col, row, 1, k),       g.vSeg(col + 1, row, 1, k),       g.twist(row, col, 1, 0, k),
        g.twist(row, col, 1, 1, k)};
    if (power != 0)
      HermiteToPower(G, coefficients + 16 * k);
    else
      std::copy(G, G + 16, coefficients + 16 * k);
  }
  return 0;
}

extern "C" void SgmGridDims(const int32_t* network, int32_t* d, int32_t* c) {
  const int32_t* tail = network + network[5] - 1;
  *d = tail[1];
  *c = tail[2];
}

extern "C" void SgmGridGetData(const int32_t* network, int32_t capacity, int32_t* d, int32_t* c, float* values) {
  const int32_t* tail = network + network[5] - 1;
  const int32_t a = tail[1], b = tail[2];
  if (a < 0 || b < 0 || int64_t{a} + b > capacity) {
    const float unit[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(unit, unit + 4, values);
    *d = *c = 2;
    return;
  }
  std::copy(BlobReals(tail, 3), BlobReals(tail, 3) + a + b, values);
  *d = a;
  *c = b;
}

extern "C" int32_t SgmGridToPatches(const int32_t* network, float* values) {
  if (!SgmIsGridNetwork(network)) return 1;
  const GridLayout g(network);
  if (g.d < 2 || g.c < 2) return 1;
  const int64_t width = 3 * int64_t{g.d} - 2;
  // Hermite (P0, P1, T0, T1) to Bezier weights, one row per control point.
  constexpr double M[4][4] = {{1, 0, 0, 0}, {1, 0, 1.0 / 3, 0}, {0, 1, 0, -1.0 / 3}, {0, 1, 0, 0}};
  double h[48];
  int32_t n = 1;
  for (int32_t r = 0; r < g.c - 1; ++r)
    for (int32_t k = 0; k < g.d - 1; ++k, ++n) {
      if (SgmBicubicGridPatchCoef(0, network, n, h) != 0) return 2;
      for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4; ++i) {
          float* out = values + 3 * ((3 * int64_t{r} + j) * width + 3 * int64_t{k} + i);
          for (int x = 0; x < 3; ++x) {
            const double* G = h + 16 * x;
            double s = 0;
            for (int a = 0; a < 4; ++a)
              for (int b = 0; b < 4; ++b) s += M[j][a] * G[4 * a + b] * M[i][b];
            out[x] = static_cast<float>(s);
          }
        }
    }
  return 0;
}
