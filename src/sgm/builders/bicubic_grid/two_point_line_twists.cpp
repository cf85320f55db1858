// Twists of grids with two points per line: where the along derivatives run
// with the straight edge, the twist is the change of the cross derivative.
#include <algorithm>
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

extern "C" void BiCubicSfRlc() {
  BiCubicGridState& g = BiCubicGridStateRef();
  const bool rows = g.w == 2;
  const int32_t lines = rows ? g.h : g.w;
  for (int32_t line = 1; line <= lines; ++line) {
    const int32_t kp = rows ? (line - 1) * g.w + 1 : line;
    const int32_t kq = rows ? kp + 1 : g.w + line;
    double Tp[3], Tq[3], Cp[3], Cq[3], D[3];
    BiCubicSfPcx(kp);
    // Kept before the next BiCubicSfPcx call overwrites the word positions in the shared state.
    const int32_t twistP = g.twistWord;
    GridGetVec(g, rows ? g.uWord : g.vWord, Tp);
    GridGetVec(g, rows ? g.vWord : g.uWord, Cp);
    BiCubicSfPcx(kq);
    const int32_t twistQ = g.twistWord;
    GridGetVec(g, rows ? g.uWord : g.vWord, Tq);
    GridGetVec(g, rows ? g.vWord : g.uWord, Cq);
    const double* p = g.points + 3 * (kp - 1);
    const double* q = g.points + 3 * (kq - 1);
    for (int k = 0; k < 3; ++k) D[k] = q[k] - p[k];
    const double L = std::sqrt(sgmDot(D, D));
    // The floor turns a zero tangent or coincident points into cosine 0 instead of a division by
    // zero.
    const double cosP = sgmDot(D, Tp) / std::max(std::sqrt(sgmDot(Tp, Tp)) * L, 1e-10);
    const double cosQ = sgmDot(D, Tq) / std::max(std::sqrt(sgmDot(Tq, Tq)) * L, 1e-10);
    // One end within about 1.4e-4 radians of the chord is enough; otherwise the line's stored
    // twists stay.
    if (cosP < 0.99999999 && cosQ < 0.99999999) continue;
    double twist[3];
    // A cross derivative changing linearly has one slope, so both ends share it.
    for (int k = 0; k < 3; ++k) twist[k] = Cq[k] - Cp[k];
    GridSetVec(g, twistP, twist);
    GridSetVec(g, twistQ, twist);
  }
}
