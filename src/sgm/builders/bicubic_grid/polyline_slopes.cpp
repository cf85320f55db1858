// Unit tangents of a polyline. Given directions are kept (an interior one
// only turned round to agree with the estimate); free interior tangents come
// from the chords weighted by the other side's length, refined against their
// neighbours; free ends follow the circular arc through the end segment; a
// given normal holds the tangent in the plane at right angles to it.
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

namespace {

using V3 = double[3];

double Length(const double* v) { return std::sqrt(sgmDot(v, v)); }

// Components too small to count as a direction are lifted, not left zero.
void LiftTiny(double* v) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(v[k]) < 1e-20) v[k] = 1e-20;
}

void DropTiny(double* v) {
  for (int k = 0; k < 3; ++k)
    if (std::fabs(v[k]) < 1e-12) v[k] = 0;
}

// v minus its component along the unit vector n.
void RemoveAlong(double* v, const double* n) {
  const double d = sgmDot(v, n);
  for (int k = 0; k < 3; ++k) v[k] -= d * n[k];
}

double FloorSmall(double c) { return std::fabs(c) < 1e-20 ? 1e-20 : c; }

// Cosine clamped onto [-1, 1] by dividing by its own size.
double ClampCosine(double c) { return std::fabs(c) > 1 ? c / std::fabs(c) : c; }

struct Line {
  int32_t n;
  const int32_t* F;
  const double* P;
  double* V;
  double* T;
  const double* L; // L[k], k = 1 .. n - 1
  const double* U; // U + 3 k
  const double* p(int32_t j) const { return P + 3 * (j - 1); }
  double* v(int32_t j) const { return V + 3 * (j - 1); }
  double* t(int32_t j) const { return T + 3 * (j - 1); }
  const double* u(int32_t k) const { return U + 3 * (k - 1); }
  double l(int32_t k) const { return L[k - 1]; }
};

// The point where the neighbour's tangent line meets the chord's bisector
// plane, minus or plus the end: the arc's tangent direction at the end, not
// yet normalised. o is -1 for the first end, +1 for the last.
void ArcEnd(const Line& s, int32_t j, int32_t nb, int32_t seg, double o, double& c, double* e) {
  c = FloorSmall(sgmDot(s.t(nb), s.u(seg)));
  const double h = o * 0.5 * s.l(seg) / c;
  for (int k = 0; k < 3; ++k) e[k] = o * (s.p(j)[k] - (s.p(nb)[k] + h * s.t(nb)[k]));
}

void TwoPoints(const Line& s) {
  if (s.F[0] == kGridDirectionGiven && s.F[1] == kGridDirectionGiven) return;
  if (s.F[0] == kGridDirectionGiven || s.F[1] == kGridDirectionGiven) {
    const int32_t known = s.F[0] == kGridDirectionGiven ? 1 : 2, other = 3 - known;
    const double sigma = known == 1 ? 1 : -1;
    const double c = FloorSmall(sgmDot(s.t(known), s.u(1)));
    const double h = sigma * 0.5 * s.l(1) / c;
    const double sign = c < 0 ? -1 : 1;
    for (int k = 0; k < 3; ++k)
      s.t(other)[k] = sigma * sign * (s.p(other)[k] - (s.p(known)[k] + h * s.t(known)[k]));
  } else {
    for (int32_t j = 1; j <= 2; ++j)
      for (int k = 0; k < 3; ++k) s.t(j)[k] = s.u(1)[k];
  }
  for (int32_t j = 1; j <= 2; ++j)
    if (s.F[j - 1] == kGridNormalGiven) RemoveAlong(s.t(j), s.v(j));
  MathVecNormalizeDbl(s.t(1));
  MathVecNormalizeDbl(s.t(2));
}

// One interior point of a sweep; true when its tangent moved.
bool Interior(const Line& s, int32_t j, int32_t it) {
  const int32_t Fj = s.F[j - 1];
  V3 e0, e1, D;
  {
    const double c0 = ClampCosine(sgmDot(s.u(j - 1), s.t(j - 1)));
    const double q0 = std::max(std::fabs(2 * c0 + 1), 1e-20);
    const double h0 = it == 1 && s.F[j - 2] != kGridDirectionGiven ? 0 : s.l(j - 1) / q0;
    V3 E;
    for (int k = 0; k < 3; ++k) E[k] = s.p(j - 1)[k] + h0 * s.t(j - 1)[k] - s.p(j)[k];
    const double f = s.l(j) / std::max(Length(E), 1e-20);
    for (int k = 0; k < 3; ++k) e0[k] = f * E[k];
  }
  {
    const double c1 = ClampCosine(sgmDot(s.u(j), s.t(j + 1)));
    const double q1 = std::max(std::fabs(2 * c1 + 1), 1e-20);
    const double h1 = it == 1 && s.F[j] != kGridDirectionGiven ? 0 : -s.l(j) / q1;
    V3 E;
    for (int k = 0; k < 3; ++k) E[k] = s.p(j + 1)[k] + h1 * s.t(j + 1)[k] - s.p(j)[k];
    const double f = s.l(j - 1) / std::max(Length(E), 1e-20);
    for (int k = 0; k < 3; ++k) e1[k] = f * E[k];
  }
  for (int k = 0; k < 3; ++k) D[k] = e1[k] - e0[k];
  if (Fj == kGridNormalGiven) {
    V3 K, W;
    sgmCross(s.u(j), s.u(j - 1), K);
    LiftTiny(K);
    sgmCross(K, s.v(j), W);
    RemoveAlong(D, s.v(j));
    if (Length(W) >= 1e-4) {
      const double sign = sgmDot(W, D) >= 0 ? 1 : -1;
      for (int k = 0; k < 3; ++k) D[k] = sign * W[k];
    }
  }
  DropTiny(D);
  const double d = std::max(Length(D), 1e-20);
  for (int k = 0; k < 3; ++k) D[k] /= d;
  double* T = s.t(j);
  if (Fj == kGridDirectionGiven) {
    if (sgmDot(T, D) < 0)
      for (int k = 0; k < 3; ++k) T[k] = -T[k];
    return false;
  }
  const bool moved = sgmDot(D, T) < 0.999999999;
  for (int k = 0; k < 3; ++k) T[k] = D[k];
  return moved;
}

void End(const Line& s, int32_t j, int32_t nb, int32_t seg, double o) {
  if (s.F[j - 1] == kGridDirectionGiven) return;
  double c;
  V3 E;
  ArcEnd(s, j, nb, seg, o, c, E);
  if (s.F[j - 1] == kGridNormalGiven) {
    V3 K, W;
    sgmCross(s.t(nb), E, K);
    LiftTiny(K);
    sgmCross(K, s.v(j), W);
    RemoveAlong(E, s.v(j));
    if (sgmDot(W, W) >= 0.01) {
      const double sign = sgmDot(W, E) >= 0 ? 1 : -1;
      for (int k = 0; k < 3; ++k) E[k] = sign * W[k];
    }
  }
  DropTiny(E);
  double d = std::max(Length(E), 1e-20);
  if (c < 0) d = -d;
  for (int k = 0; k < 3; ++k) s.t(j)[k] = E[k] / d;
}

} // namespace

extern "C" void SlopeSet(int32_t n, const int32_t* flags, const double* points, double* vectors, double* tangents) {
  if (n < 2) return;
  GridScratchFrame frame;
  double* L = frame.take(n - 1);
  double* U = frame.take(3 * static_cast<int64_t>(n - 1));
  const Line s{n, flags, points, vectors, tangents, L, U};
  for (int32_t j = 1; j <= n; ++j) {
    double* T = s.t(j);
    if (flags[j - 1] != kGridFree) {
      MathVecNormalizeDbl(s.v(j));
      for (int k = 0; k < 3; ++k) T[k] = s.v(j)[k];
    } else {
      T[0] = T[1] = T[2] = 0;
    }
  }
  for (int32_t k = 1; k < n; ++k) {
    double* u = U + 3 * (k - 1);
    for (int i = 0; i < 3; ++i) u[i] = s.p(k + 1)[i] - s.p(k)[i];
    L[k - 1] = std::max(Length(u), 1e-20);
    for (int i = 0; i < 3; ++i) u[i] /= L[k - 1];
  }
  if (n == 2) {
    TwoPoints(s);
    return;
  }
  for (int32_t it = 1; it <= 30; ++it) {
    bool changed = false;
    for (int sweep = 0; sweep < (n >= 4 ? 2 : 1); ++sweep)
      for (int32_t j = 2 + sweep; j <= n - 1; ++j) {
        if (it > 1 && flags[j - 1] == kGridDirectionGiven) continue;
        changed = Interior(s, j, it) || changed;
      }
    End(s, 1, 2, 1, -1);
    End(s, n, n - 1, n - 1, 1);
    if ((n == 3 && flags[0] == kGridFree && flags[2] == kGridFree) || !changed) break;
  }
}
