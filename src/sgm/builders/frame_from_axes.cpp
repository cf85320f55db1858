// Placement matrices from an origin and three axes, for the analytic
// builders.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "sgm/builders/builders.h"

namespace {

// Normalises an axis whose length is off 1 by more than 1e-4; false for a
// zero axis, which stays as given so that the matrix keeps finite values.
bool Normalise(float* a) {
  const float length = static_cast<float>(std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]));
  if (length == 0) return false;
  if (std::fabs(length - 1.0f) > 1e-4f)
    for (int c = 0; c < 3; ++c) a[c] /= length;
  return true;
}

float Dot(const float* a, const float* b) {
  return static_cast<float>(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2]);
}

} // namespace

extern "C" void GEO_FRAME_FROM_AXES(const float* origin, float* x, float* y, float* z, float* matrix,
                                    int32_t* status) {
  bool sound = true;
  for (float* axis : {x, y, z}) sound = Normalise(axis) && sound;
  // Axes far from right angles fail whichever side of 90 degrees they lie.
  for (auto [a, b] : {std::pair{x, y}, std::pair{x, z}, std::pair{y, z}})
    if (std::fabs(Dot(a, b)) > 1e-4f) sound = false;
  *status = sound ? 0 : 1;
  for (int row = 0; row < 3; ++row) {
    matrix[4 * row] = x[row];
    matrix[4 * row + 1] = y[row];
    matrix[4 * row + 2] = z[row];
    matrix[4 * row + 3] = origin[row];
  }
}
