// Twist at every grid point from the change of the along derivative between
// the grid line and a copy of it moved by the cross derivative, estimated
// both ways round and blended by which directions were given.
#include <algorithm>
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

namespace {
using V3 = double[3];

double Length(const double* v) { return std::sqrt(sgmDot(v, v)); }

// The points of a line moved by their cross derivatives (backwards on the
// last line, so the copy stays over the grid).
void MovedLine(const BiCubicGridState& g, int32_t direction, int32_t line, double* Q) {
  const int32_t n = direction == 1 ? g.w : g.h;
  const double s = line == (direction == 1 ? g.h : g.w) ? -1 : 1;
  for (int32_t i = 1; i <= n; ++i) {
    int32_t r, c;
    GridLinePoint(direction, line, i, r, c);
    BiCubicSfPcx((r - 1) * g.w + c);
    V3 X;
    GridGetVec(g, direction == 1 ? g.vWord : g.uWord, X);
    for (int k = 0; k < 3; ++k) Q[3 * (i - 1) + k] = GridPoint(g, r, c)[k] + s * X[k];
  }
}

// Tangents T of the polyline Q (n points, all free) and the derivative of
// each point: the leaving segment's start magnitude, the last segment's end
// magnitude at the last point.
void MovedLineDerivatives(int32_t n, double* Q, double* T, int32_t* flags, double* out) {
  std::fill(flags, flags + n, 0);
  SlopeSet(n, flags, Q, T, T); // no vector is read when every point is free
  double m1 = 0, m2 = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    BiCubicSfVcMag(Q + 3 * i, T + 3 * i, Q + 3 * (i + 1), T + 3 * (i + 1), &m1, &m2);
    for (int k = 0; k < 3; ++k) out[3 * i + k] = m1 * T[3 * i + k];
  }
  for (int k = 0; k < 3; ++k) out[3 * (n - 1) + k] = m2 * T[3 * (n - 1) + k];
}

// The derivative of the other line scaled so that both estimates describe one
// consistent offset, when no guard trips.
void ScaleConsistently(const double* U, const double* V, const double* n, double* A, double* B) {
  V3 e1, e2, a, b;
  sgmCross(B, n, e1);
  sgmCross(A, n, e2);
  const double le1 = Length(e1), le2 = Length(e2), la = Length(A), lb = Length(B);
  if (le1 < 1e-6 || la < 1e-6 || le2 < 1e-6 || lb < 1e-6) return;
  for (int k = 0; k < 3; ++k) {
    e1[k] /= le1;
    e2[k] /= le2;
    a[k] = A[k] / la;
    b[k] = B[k] / lb;
  }
  const double ae1 = sgmDot(a, e1), be2 = sgmDot(b, e2);
  if (std::fabs(ae1) < 1e-6 || std::fabs(be2) < 1e-6) return;
  V3 uv = {U[0] - V[0], U[1] - V[1], U[2] - V[2]};
  const double sa = std::fabs(sgmDot(e1, uv) / ae1);
  const double sb = std::fabs(-sgmDot(e2, uv) / be2);
  for (int k = 0; k < 3; ++k) {
    A[k] = sa * a[k];
    B[k] = sb * b[k];
  }
}
} // namespace

extern "C" void BiCubicSfTwt() {
  BiCubicGridState& g = BiCubicGridStateRef();
  const int32_t most = std::max(g.w, g.h);
  GridScratchFrame frame;
  double* Q = frame.take(3 * static_cast<int64_t>(most));
  double* T = frame.take(3 * static_cast<int64_t>(most));
  double* B0 = frame.take(3 * static_cast<int64_t>(most));
  auto* flags = reinterpret_cast<int32_t*>(frame.take(most));
  // Rows moved along v: their u derivatives are kept in the direction-1
  // vectors.
  for (int32_t r = 1; r <= g.h; ++r) {
    MovedLine(g, 1, r, Q);
    MovedLineDerivatives(g.w, Q, T, flags, B0);
    for (int32_t c = 1; c <= g.w; ++c)
      for (int k = 0; k < 3; ++k)
        g.records[GridIndex(g, r, c, 1)].vector[k] = static_cast<float>(B0[3 * (c - 1) + k]);
  }
  for (int32_t c = 1; c <= g.w; ++c) {
    const double sc = c == g.w ? -1 : 1;
    MovedLine(g, 2, c, Q);
    MovedLineDerivatives(g.h, Q, T, flags, B0);
    for (int32_t r = 1; r <= g.h; ++r) {
      const double sr = r == g.h ? -1 : 1;
      BiCubicSfPcx((r - 1) * g.w + c);
      V3 U, V, A, B, n, twist;
      GridGetVec(g, g.uWord, U);
      GridGetVec(g, g.vWord, V);
      const GridDirectionRecord& rec = g.records[GridIndex(g, r, c, 1)];
      for (int k = 0; k < 3; ++k) {
        U[k] *= sc;
        V[k] *= sr;
        A[k] = sc * rec.vector[k];
        B[k] = sr * B0[3 * (r - 1) + k];
      }
      sgmCross(U, V, n);
      ScaleConsistently(U, V, n, A, B);
      const int16_t fu = g.flags[GridIndex(g, r, c, 1)], fv = g.flags[GridIndex(g, r, c, 2)];
      bool fromA = true, fromB = true;
      if (fu != kGridFree && fv == kGridFree)
        fromA = false;
      else if (fu == kGridFree && fv != kGridFree)
        fromB = false;
      else if (g.w == 2 && g.h != 2 && fu == kGridDirectionGiven)
        fromA = false;
      else if (g.w != 2 && g.h == 2 && fv == kGridDirectionGiven)
        fromB = false;
      for (int k = 0; k < 3; ++k) {
        const double a = A[k] - U[k], b = B[k] - V[k];
        twist[k] = fromA && fromB ? (a + b) / 2 : fromA ? a : b;
      }
      if (fu == kGridNormalGiven && (g.w == 2 || g.h == 2 || (c > 1 && c < g.w && r > 1 && r < g.h))) {
        const double ln = std::max(Length(n), 1e-20);
        const double along = sgmDot(twist, n) / ln;
        for (int k = 0; k < 3; ++k) twist[k] -= along * n[k] / ln;
      }
      for (int k = 0; k < 3; ++k) twist[k] *= sc * sr;
      GridSetVec(g, g.twistWord, twist);
    }
  }
}
