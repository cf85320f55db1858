// Derivative magnitudes of one Hermite segment from the angles its end
// tangents make with the chord: 2c / (1 + cos) follows a circular arc.
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"
#include "sgm/eval/vector_routines.h"

namespace {
double Magnitude(double cosine, double chord) {
  return cosine > 0 ? 2 * chord / (1 + cosine) : (1 - cosine) * 2 * chord;
}
} // namespace

extern "C" void BiCubicSfVcMag(const double* p0, const double* t0, const double* p1, const double* t1,
                               double* first, double* second) {
  double d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const double chord = std::sqrt(sgmDot(d, d));
  double u0[3] = {t0[0], t0[1], t0[2]}, u1[3] = {t1[0], t1[1], t1[2]};
  MathVecNormalizeDbl(d);
  MathVecNormalizeDbl(u0);
  MathVecNormalizeDbl(u1);
  // The start's magnitude comes from the angle at the end, and the other way.
  *first = Magnitude(sgmDot(u1, d), chord);
  *second = Magnitude(sgmDot(u0, d), chord);
}
