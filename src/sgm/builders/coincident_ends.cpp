// The start curve of a chain: a free end, else a corner.
#include "sgm/builders/coincident_ends.h"

#include <algorithm>
#include <cmath>

namespace {

float Dist(const float* a, const float* b) {
  const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

float Norm(const float* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

} // namespace

extern "C" {

void PTS_FIND_COINCIDENT(const int32_t* np, const float* tol, const float* S, const float* E, const float* T,
                         int32_t* index) {
  const int32_t n = *np;
  const float h = *tol;
  // Whether point x meets a start or an end of a curve other than i.
  auto meets = [&](int32_t i, const float* x) {
    // A curve's own ends are left out, so a closed curve counts as free unless another curve
    // touches it.
    for (int32_t k = 0; k < n; ++k)
      if (k != i && (Dist(x, S + 3 * k) <= h || Dist(x, E + 3 * k) <= h)) return true;
    return false;
  };
  for (int32_t i = 0; i < n; ++i) {
    // One unmet end is enough, and the first such curve in input order wins.
    if (!meets(i, S + 3 * i) || !meets(i, E + 3 * i)) {
      *index = i + 1;
      return;
    }
  }
  for (int32_t j = 0; j < n; ++j) {
    const float* tj = T + 6 * j;
    const float lj = Norm(tj);
    // Written as a negation so that a NaN length is skipped too.
    if (!(lj > 1e-6f)) continue;
    for (int32_t k = 0; k < n; ++k) {
      if (k == j) continue;
      const float* tk = nullptr;
      if (Dist(S + 3 * j, S + 3 * k) <= h) tk = T + 6 * k;
      else if (Dist(S + 3 * j, E + 3 * k) <= h) tk = T + 6 * k + 3;
      else continue;
      const float lk = Norm(tk);
      if (lk > 1e-6f) {
        const float c[3] = {tj[1] * tk[2] - tj[2] * tk[1], tj[2] * tk[0] - tj[0] * tk[2],
                            tj[0] * tk[1] - tj[1] * tk[0]};
        // Rounding can push the ratio just over 1, hence the cap. The arcsine folds obtuse angles:
        // tangents 150 degrees apart read as 30, and opposed ones as 0, so a straight join of two
        // starts is no corner.
        const float angle = std::asin(std::min(1.0f, Norm(c) / (lj * lk)));
        if (angle > 0.0174533f) {
          *index = j + 1;
          return;
        }
      }
      // Only the first curve found at this start is judged, even when its tangent is too short.
      break;
    }
  }
  *index = 1;
}

} // extern "C"
