// Arc length of one Hermite segment by the 9-point Gauss-Legendre rule.
#include <cmath>

#include "sgm/builders/bicubic_grid/bicubic_grid.h"

namespace {
// Nodes 0.5 -+ offset on [0, 1] and their weights, outermost first.
constexpr double kOffset[4] = {0.484080119753813, 0.418015553663318, 0.306685716350295, 0.162126711701905};
constexpr double kWeight[4] = {0.040637194180787, 0.090324080347429, 0.130305348201468, 0.156173538520001};
// With both halves of each pair counted, the weights add up to 1, so the sum needs no scaling for
// the interval.
constexpr double kMidWeight = 0.165119677500630;
} // namespace

extern "C" void BiCubicSfCvLth(const HermiteSegmentRecord* segment, double* length) {
  double a[3], b[3], t0[3], size = 0;
  for (int k = 0; k < 3; ++k) {
    const double* s = segment->c + 4 * k;
    // Power form a t^3 + b t^2 + t0 t + p0 of the segment. Points 0 and 1 with both derivatives 1
    // give a = 0 and b = 0.
    a[k] = 2 * (s[0] - s[1]) + s[2] + s[3];
    b[k] = 3 * (s[1] - s[0]) - 2 * s[2] - s[3];
    t0[k] = s[2];
    size += std::fabs(a[k]) + std::fabs(b[k]);
  }
  auto speed = [&](double t) {
    double q = 0;
    for (int k = 0; k < 3; ++k) {
      const double d = (3 * a[k] * t + 2 * b[k]) * t + t0[k];
      q += d * d;
    }
    return std::sqrt(q);
  };
  // With a and b near zero the speed hardly changes, so its value at the start is the length; a
  // segment of no extent gives 0.
  if (size < 1e-6) {
    *length = speed(0);
    return;
  }
  double sum = kMidWeight * speed(0.5);
  for (int i = 0; i < 4; ++i) sum += kWeight[i] * (speed(0.5 - kOffset[i]) + speed(0.5 + kOffset[i]));
  *length = sum;
}
