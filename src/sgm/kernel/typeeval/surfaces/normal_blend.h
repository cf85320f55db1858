#pragma once
// Vector steps the surface kernels share when they repair a vanishing normal.

namespace typeeval {

inline void Cross(const double* a, const double* b, double* c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The change of Pu x Pv over a small step (hu, hv) towards the patch
// middle, with M the mixed derivative.
inline void BlendedNormal(double hu, double hv, const double* Pu, const double* Pv, const double* Puu,
                          const double* Pvv, const double* M, double* N) {
  double a[3], b[3], c3[3], d[3];
  Cross(Pu, M, a);
  Cross(Puu, Pv, b);
  Cross(Pu, Pvv, c3);
  Cross(M, Pv, d);
  for (int c = 0; c < 3; ++c) N[c] = hu * (a[c] + b[c]) + hv * (c3[c] + d[c]);
}

} // namespace typeeval
