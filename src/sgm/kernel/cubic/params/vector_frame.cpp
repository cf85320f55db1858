// Cross products of vector arrays, cleaned normalisation, affine maps of
// points and Hermite blocks, direction frames, projections onto planes and
// lines, and the centre of a circular arc through two points.
#include <algorithm>
#include <cmath>

#include "sgm/builders/geo_tolerance.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "utilities/util/matrix_math.h"
#include "utilities/util/vector_math.h"

namespace {

// Rows of a level-k Hermite block that hold corner positions (w = 1), from 1.
constexpr int32_t kPositionRows[8] = {1, 2, 5, 6, 17, 18, 21, 22};

// Vector arrays (n, 3) are stored by columns; Wide is the precision each
// component is formed in.
template <class T, class Wide>
void CrossN(int32_t n, const T* a, const T* b, T* w) {
  for (int32_t i = 0; i < n; ++i) {
    const Wide ax = a[i], ay = a[n + i], az = a[2 * n + i];
    const Wide bx = b[i], by = b[n + i], bz = b[2 * n + i];
    w[i] = static_cast<T>(ay * bz - az * by);
    w[n + i] = static_cast<T>(az * bx - ax * bz);
    w[2 * n + i] = static_cast<T>(ax * by - ay * bx);
  }
}

// The shared body of both block maps: each block's rows, extended by w, times
// the transpose of m; multiply(x, t, z, rows) forms z = x t for an a x 4 x.
template <class T, class Multiply>
void BlockXform(T* blocks, int32_t count, int32_t k, const T* m, Multiply multiply) {
  if (count <= 0 || k < 1 || k > 4) return;
  const int32_t a = 1 << (2 * (k - 1));
  T t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[i + 4 * j] = m[j + 4 * i];
  T work[64 * 4], product[64 * 4];
  for (int32_t b = 0; b < count; ++b, blocks += 3 * a) {
    std::copy(blocks, blocks + 3 * a, work);
    std::fill(work + 3 * a, work + 4 * a, T(0));
    for (int32_t p = 0; p < (1 << (k - 1)); ++p) work[3 * a + kPositionRows[p] - 1] = 1;
    multiply(work, t, product, a);
    std::copy(product, product + 3 * a, blocks);
  }
}

// The arc of radius r from p to q in the xy plane: centre x and y, half angle
// and half chord. 1 without a centre for a chord or radius below the
// geometric tolerance, and for a radius below half the chord, which no arc
// spans.
int32_t ArcInPlane(const float* p, const float* q, float r, float* centre, float* alpha, float* h) {
  const float tol = GeoToleranceOrDefault(1);
  const float ex = q[0] - p[0], ey = q[1] - p[1];
  const float c = std::sqrt(ex * ex + ey * ey);
  *h = c / 2;
  if (c < tol || std::fabs(r) <= 1e-20f || r < tol || r < *h) return 1;
  const float ux = ex / c, uy = ey / c;
  *alpha = std::asin(*h / r);
  const float rc = r * std::cos(*alpha);
  centre[0] = p[0] + ux * *h - uy * rc;
  centre[1] = p[1] + uy * *h + ux * rc;
  return 0;
}

} // namespace

extern "C" {

void VEC_CROSS_N(const int32_t* n, const float* a, const float* b, float* w) { CrossN<float, double>(*n, a, b, w); }

void VEC_CROSS_N_D(const int32_t* n, const double* a, const double* b, double* w) {
  CrossN<double, long double>(*n, a, b, w);
}

int32_t VEC_CLEAN_NORMALIZE(const float* tol, float* v) { return mathcleannormalize(*tol, v); }

int32_t VEC_CLEAN_NORMALIZE_D(const double* tol, double* v) { return mathcleannormalize(*tol, v); }

void MAT_MULT_N4(const float* x, const float* y, float* z, const int32_t* n, const int32_t* ld) {
  const int32_t rows = *n, m = *ld;
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t j = 0; j < rows; ++j) {
      float& out = z[j + rows * i];
      out = 0;
      for (int32_t l = 0; l < 4; ++l) out = static_cast<float>(out + double(x[j + rows * l]) * y[l + m * i]);
    }
}

void PTS_BLOCK_XFORM(float* blocks, const int32_t* count, const int32_t* k, const float* m) {
  BlockXform(blocks, *count, *k, m, [](const float* x, const float* t, float* z, int32_t a) {
    const int32_t ld = 4;
    MAT_MULT_N4(x, t, z, &a, &ld);
  });
}

void PTS_BLOCK_XFORM_D(double* blocks, const int32_t* count, const int32_t* k, const double* m) {
  BlockXform(blocks, *count, *k, m,
             [](const double* x, const double* t, double* z, int32_t a) { MathMatMultiplyDbl(x, t, z, a, 4, 4); });
}

void DIR_FRAME(const float* p, const float* q, float* f, int32_t* status) {
  *status = 0;
  MathMatIdentity(f, 4);
  const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
  const float s = std::sqrt(dy * dy + dz * dz);
  float c = 1, e = 0;
  if (s >= 1e-6f) {
    c = dz / s;
    e = dy / s;
  }
  const float l = std::sqrt(s * s + dx * dx);
  if (l < 1e-6f) {
    *status = 1;
    return;
  }
  const float g = s / l, h = dx / l;
  const float rows[3][3] = {{g, -e * h, -c * h}, {0, c, -e}, {h, e * g, c * g}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f[i + 4 * j] = rows[i][j];
}

void PT_PROJECT_TO_PLANE(const float* p, const float* plane, float* q) {
  const float s = static_cast<float>(double(plane[0]) * p[0] + double(plane[1]) * p[1] + double(plane[2]) * p[2] -
                                     plane[3]);
  for (int i = 0; i < 3; ++i) q[i] = p[i] - s * plane[i];
}

void PT_PROJECT_TO_LINE(const float* p, const float* q0, const float* d, float* f, float* dist) {
  const float m = std::max(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-12f);
  const float u[3] = {d[0] / m, d[1] / m, d[2] / m};
  const float t = static_cast<float>(double(p[0] - q0[0]) * u[0] + double(p[1] - q0[1]) * u[1] +
                                     double(p[2] - q0[2]) * u[2]);
  double s = 0;
  for (int i = 0; i < 3; ++i) {
    f[i] = q0[i] + t * u[i];
    s += double(p[i] - f[i]) * (p[i] - f[i]);
  }
  *dist = static_cast<float>(std::sqrt(s));
}

void ARC_FROM_POINTS(const float* p, const float* q, const float* r, float* centre, float* alpha, float* h,
                     int32_t* status) {
  *status = ArcInPlane(p, q, *r, centre, alpha, h);
}

void GEO_ARC_CENTRE(const float* p, const float* q, const float* r, const float* d, float* centre, float* alpha,
                    float* h, int32_t* status) {
  const float ahead[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
  float f[16];
  DIR_FRAME(p, ahead, f, status);
  if (*status != 0) return;
  float pf[3] = {p[0], p[1], p[2]}, qf[3] = {q[0], q[1], q[2]};
  const int32_t one = 1;
  PTS_BLOCK_XFORM(pf, &one, &one, f);
  PTS_BLOCK_XFORM(qf, &one, &one, f);
  float c[3];
  *status = ArcInPlane(pf, qf, *r, c, alpha, h);
  if (*status != 0) return;
  c[2] = (pf[2] + qf[2]) / 2;
  MathMatTransposeSquare(f, 4);
  PTS_BLOCK_XFORM(c, &one, &one, f);
  std::copy(c, c + 3, centre);
}

} // extern "C"
