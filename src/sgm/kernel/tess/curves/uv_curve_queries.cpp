// Queries on Hermite cubics in a surface's parameter plane: the crossing of
// one with a straight segment, and the nearest point of a CurveOnSurface's
// (u, v) curve to a parameter point.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/tess/tess_kernel.h"

namespace {

// Power-form coefficients (t^3, t^2, t, 1) of one Hermite coordinate.
void PowerForm(const float* h, float* c) {
  const float p0 = h[0], p1 = h[1], t0 = h[2], t1 = h[3];
  // Adding the four Hermite basis cubics, each weighted by its datum, gives these sums. With p0 =
  // 0, p1 = 1 and both tangents 1 they come to 0, 0, 1, 0, the straight line x = t.
  c[0] = 2 * p0 - 2 * p1 + t0 + t1;
  c[1] = -3 * p0 + 3 * p1 - 2 * t0 - t1;
  c[2] = t0;
  c[3] = p0;
}

float Horner(const float* c, float t) { return ((c[0] * t + c[1]) * t + c[2]) * t + c[3]; }

// (a, b) from (u, v) by the orientation code, and back.
void ToOriented(int32_t code, float u, float v, float& a, float& b) {
  // Codes 1, 3, 5 and 6 swap the coordinates, the others only flip them or leave them. Code 3
  // takes (0.2, 0.7) to a = 0.7, b = 0.8.
  switch (code) {
  case 1: a = v, b = u; break;
  case 2: a = u, b = 1 - v; break;
  case 3: a = v, b = 1 - u; break;
  case 4: a = 1 - u, b = 1 - v; break;
  case 5: a = 1 - v, b = 1 - u; break;
  case 6: a = 1 - v, b = u; break;
  case 7: a = 1 - u, b = v; break;
  default: a = u, b = v; break;
  }
}

void FromOriented(int32_t code, float a, float b, float& u, float& v) {
  // Each case must undo the same case of ToOriented: for code 3, a = 0.7 and b = 0.8 give back u =
  // 1 - 0.8 = 0.2, v = 0.7. A code changed in one switch has to change in the other.
  switch (code) {
  case 1: u = b, v = a; break;
  case 2: u = a, v = 1 - b; break;
  case 3: u = 1 - b, v = a; break;
  case 4: u = 1 - a, v = 1 - b; break;
  case 5: u = 1 - b, v = 1 - a; break;
  case 6: u = b, v = 1 - a; break;
  case 7: u = 1 - a, v = b; break;
  default: u = a, v = b; break;
  }
}

struct Nearest {
  double q[2] = {};
  double t = 0;
  double distance = 0;
};

// Newton steps on Q' . (Q - X) = 0 over one segment, at most 10 evaluations.
Nearest Refine(const float* seg, double start, double x, double y) {
  Nearest r;
  // Clamping here and after each step pins a minimum beyond the segment to exactly 0 or 1, which
  // the caller compares with to decide whether to try the neighbour.
  double t = std::clamp(start, 0.0, 1.0);
  for (int i = 0; i < 10; ++i) {
    // Three rows of four weights: the point, its first and its second derivative, each applied to
    // the p0, p1, t0, t1 of a coordinate.
    double basis[12];
    const int32_t rows = 3;
    HERMITE_BASIS_DBL(&t, &rows, basis);
    double q[3][2];
    for (int d = 0; d < 3; ++d)
      for (int c = 0; c < 2; ++c) {
        const float* h = seg + 4 * c;
        q[d][c] = basis[4 * d] * h[0] + basis[4 * d + 1] * h[1] + basis[4 * d + 2] * h[2] + basis[4 * d + 3] * h[3];
      }
    r.q[0] = q[0][0];
    r.q[1] = q[0][1];
    const double ex = q[0][0] - x, ey = q[0][1] - y;
    const double f = q[1][0] * ex + q[1][1] * ey;
    if (std::fabs(f) <= 1e-5) break;
    // The derivative of f by the product rule, Q' . Q' + Q'' . (Q - X). Where it all but vanishes
    // the step f / fp has no usable size, so the current t stands.
    const double fp = q[1][0] * q[1][0] + q[1][1] * q[1][1] + q[2][0] * ex + q[2][1] * ey;
    if (std::fabs(fp) <= 1e-10) break;
    t = std::clamp(t - f / fp, 0.0, 1.0);
  }
  r.t = t;
  r.distance = std::hypot(r.q[0] - x, r.q[1] - y);
  return r;
}

} // namespace

extern "C" {

void HERMITE_LINE_CROSSING(const float* segment, const float* line, int32_t* found, float* s, float* t) {
  *found = 0;
  float X[4], Y[4];
  PowerForm(segment, X);
  PowerForm(segment + 4, Y);
  const float x0 = line[0], y0 = line[1];
  const float dx = line[2] - x0, dy = line[3] - y0;
  // A straight segment of no length crosses nothing.
  if (dx == 0 && dy == 0) return;
  float g[4];
  // The line's implicit equation dy (x - x0) - dx (y - y0) with the cubics put in for x and y. Its
  // roots are where the curve meets the infinite line; the segment's extent is tested later
  // through s.
  for (int i = 0; i < 3; ++i) g[i] = dy * X[i] - dx * Y[i];
  g[3] = dy * (X[3] - x0) - dx * (Y[3] - y0);
  const float lo = 0, hi = 1, tol = 1e-5f;
  int32_t n = 0, status = 0;
  float roots[3] = {};
  SOLVE_CUBIC(g, &lo, &hi, &tol, &n, roots, &status);
  if (status != 0 || n <= 0) return;
  float best = 10000, bestT = 0;
  for (int32_t k = 0; k < n && k < 3; ++k) {
    // Dividing by the larger component keeps the divisor away from zero. For a line from (0, 0) to
    // (2, 1), x is used, and a crossing at x = 1 gives s = 0.5.
    const float sk = std::fabs(dy) >= std::fabs(dx) ? (Horner(Y, roots[k]) - y0) / dy : (Horner(X, roots[k]) - x0) / dx;
    if (sk < best) {
      best = sk;
      bestT = roots[k];
    }
  }
  if (best >= 0 && best <= 1) {
    *found = 1;
    *s = best;
    *t = bestT;
  }
}

void CRV_ON_SURFACE_PROJECT(const int32_t* curve, const int32_t* orientation, const float* box, const float* u,
                            const float* v, float* uOut, float* vOut, float* t, int32_t* segment, int32_t* status) {
  *status = 1;
  if (curve[0] != 110) return;
  const int32_t t0 = curve[5];
  if (curve[t0 - 1] != 2) return;
  const int32_t n = curve[t0 + 1];
  // After the count n come n + 1 further words, then eight reals a segment: p0, p1, t0, t1 of the
  // first coordinate, then of the second.
  const float* segs = reinterpret_cast<const float*>(curve + t0 + n + 3);
  auto seg = [segs](int32_t k) { return segs + 8 * (k - 1); };
  float a = 0, b = 0;
  ToOriented(*orientation, *u, *v, a, b);
  // The oriented fractions a and b are spread over the box, as the segments' coordinates are box
  // units and not the unit square.
  const float X = box[0] + a * (box[1] - box[0]), Y = box[2] + b * (box[3] - box[2]);
  int32_t chosen = 0;
  // The starting value is also the reach: a segment whose estimate is 10 or more is never chosen,
  // and the status stays 1.
  float best = 10, start = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const float* h = seg(k);
    const float sx = h[0], sy = h[4], ex = h[1] - sx, ey = h[5] - sy;
    const float L = ex * ex + ey * ey;
    float distance = 0, param = 0.5f;
    // A chord of 0.001 or less has no direction to project on, so its start point gives the
    // distance and Refine begins at mid-segment.
    if (L <= 1e-6f) {
      distance = std::hypot(X - sx, Y - sy);
    } else {
      const float sigma = std::clamp(((X - sx) * ex + (Y - sy) * ey) / L, 0.0f, 1.0f);
      const float chord = std::hypot(sx + sigma * ex - X, sy + sigma * ey - Y);
      // The curve's own point at t = 0.5. With p0 = 0, p1 = 1, t0 = 1, t1 = -1 it is 0.5 + 2 / 8 =
      // 0.75. It stands in for the chord where the curve bulges towards the point.
      const float mx = (h[0] + h[1]) / 2 + (h[2] - h[3]) / 8, my = (h[4] + h[5]) / 2 + (h[6] - h[7]) / 8;
      const float middle = std::hypot(mx - X, my - Y);
      if (middle < chord)
        distance = middle;
      else
        distance = chord, param = sigma;
    }
    if (distance < best) {
      best = distance;
      chosen = k;
      start = param;
    }
  }
  // Nothing within reach of any segment: no answer rather than a guess.
  if (chosen == 0) return;
  *status = 0;
  Nearest r = Refine(seg(chosen), start, X, Y);
  // A result held at a segment's end may have its true minimum just past the joint, so the segment
  // there is refined too. Numbering does not wrap from n to 1.
  const int32_t neighbour = r.t == 0 && chosen > 1 ? chosen - 1 : r.t == 1 && chosen < n ? chosen + 1 : 0;
  if (neighbour != 0) {
    const Nearest other = Refine(seg(neighbour), start, X, Y);
    if (other.distance <= r.distance) {
      r = other;
      chosen = neighbour;
    }
  }
  // Undoes the box mapping first and the orientation second, the reverse of the order on entry.
  const float an = float((float(r.q[0]) - box[0]) / (box[1] - box[0]));
  const float bn = float((float(r.q[1]) - box[2]) / (box[3] - box[2]));
  FromOriented(*orientation, an, bn, *uOut, *vOut);
  *t = float(r.t);
  *segment = chosen;
}

} // extern "C"
