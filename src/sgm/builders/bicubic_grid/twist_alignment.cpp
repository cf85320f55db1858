// Twists along a line whose cross derivatives are all parallel: each twist
// is reduced to its part along the cross derivative and copied, scaled by
// the derivative ratios, to the other patch corners at the point.
#include <algorithm>
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

namespace {
double Length(const double* v) { return std::sqrt(sgmDot(v, v)); }

// |word - 1| / |word|: arriving over leaving derivative.
double WordRatio(const BiCubicGridState& g, int32_t word, double floor) {
  double in[3], out[3];
  GridGetVec(g, word - 1, in);
  GridGetVec(g, word, out);
  return Length(in) / std::max(Length(out), floor);
}

int32_t CrossWord(const BiCubicGridState& g, int32_t direction) { return direction == 1 ? g.vWord : g.uWord; }
int32_t AlongWord(const BiCubicGridState& g, int32_t direction) { return direction == 1 ? g.uWord : g.vWord; }

void SetScaled(const BiCubicGridState& g, int32_t word, const double* W, double scale) {
  const double v[3] = {W[0] * scale, W[1] * scale, W[2] * scale};
  GridSetVec(g, word, v);
}
} // namespace

extern "C" void BiCubicSfAtw(int32_t direction, int32_t line, int32_t* mode) {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t n = direction == 1 ? g.w : g.h;
  const int32_t lines = direction == 1 ? g.h : g.w;
  double sMax = 0, previous[3] = {0, 0, 0};
  for (int32_t i = 1; i <= n; ++i) {
    BiCubicSfPcx(GridLinePointNumber(g, direction, line, i));
    double X[3];
    GridGetVec(g, CrossWord(g, direction), X);
    if (i > 1) {
      const double cosine = std::fabs(sgmDot(X, previous)) / std::max(Length(X) * Length(previous), 1e-10);
      const double s2 = 1 - cosine * cosine;
      sMax = std::max(sMax, s2 > 0 ? std::sqrt(s2) : 0.0);
    }
    std::copy(X, X + 3, previous);
  }
  if (sMax > 1e-4) return;
  if (*mode != 2) {
    *mode = 0;
    return;
  }
  const bool interiorLine = line > 1 && line < lines;
  double rhoCross = 0;
  if (interiorLine) {
    BiCubicSfPcx(GridLinePointNumber(g, direction, line, 1));
    rhoCross = WordRatio(g, CrossWord(g, direction), 1e-12);
  }
  const int32_t block = 2 * g.wm1;
  // The patch on the other side of the line and the one before along it, as
  // word offsets from the reference twist word.
  const int32_t across = direction == 1 ? block : 1;
  const int32_t before = direction == 1 ? 1 : block;
  for (int32_t i = 1; i <= n; ++i) {
    BiCubicSfPcx(GridLinePointNumber(g, direction, line, i));
    const bool interiorPoint = i > 1 && i < n;
    const double rhoAlong = interiorPoint ? WordRatio(g, AlongWord(g, direction), 1e-10) : 0;
    double X[3], W[3];
    GridGetVec(g, CrossWord(g, direction), X);
    const double x = std::max(Length(X), 1e-10);
    for (double& e : X) e /= x;
    GridGetVec(g, g.twistWord, W);
    const double along = sgmDot(W, X);
    for (int k = 0; k < 3; ++k) W[k] = along * X[k];
    const int32_t tw = g.twistWord;
    GridSetVec(g, tw, W);
    if (interiorLine) {
      SetScaled(g, tw - across, W, rhoCross);
      if (interiorPoint) {
        SetScaled(g, tw - before, W, rhoAlong);
        SetScaled(g, tw - block - 1, W, rhoAlong * rhoCross);
      }
    } else if (interiorPoint) {
      SetScaled(g, tw - before, W, rhoAlong);
    }
  }
  *mode = 2;
}
