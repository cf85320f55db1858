// Conversion of cubic segments, bicubic patches and tricubic hyperpatches
// between the Hermite, Bezier, power and four-point forms: the basis table,
// the table-driven converters and the fixed single-precision converters.
#include "sgm/kernel/cubic/cubic_kernel.h"

namespace {

constexpr double k1_3 = 0.333333333333333, k2_3 = 0.666666666666667;
constexpr double k1_9 = 0.111111111111111, k2_9 = 0.222222222222222, k4_9 = 0.444444444444444;
constexpr double k1_27 = 0.0370370370370370, k2_27 = 0.0740740740740741, k4_27 = 0.148148148148148;
constexpr double k7_27 = 0.259259259259259, k8_27 = 0.296296296296296, k20_27 = 0.740740740740741;
constexpr double k5_6 = 0.833333333333333;

// One matrix per conversion kind, each written column by column: the four
// output weights of input coefficient 1, then of input 2, and so on.
constexpr double kCubicBasisTable[12][16] = {
    // 1 Hermite to power
    {2, -3, 0, 1, -2, 3, 0, 0, 1, -2, 1, 0, 1, -1, 0, 0},
    // 2 power to Hermite
    {0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 1, 1, 1, 1, 0, 0},
    // 3 Bezier to power
    {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0},
    // 4 power to Bezier
    {0, 0, 0, 1, 0, 0, k1_3, 1, 0, k1_3, k2_3, 1, 1, 1, 1, 1},
    // 5 four-point to power
    {-4.5, 9, -5.5, 1, 13.5, -22.5, 9, 0, -13.5, 18, -4.5, 0, 4.5, -4.5, 1, 0},
    // 6 power to four-point
    {0, k1_27, k8_27, 1, 0, k1_9, k4_9, 1, 0, k1_3, k2_3, 1, 1, 1, 1, 1},
    // 7 four-point to Hermite
    {1, 0, -5.5, -1, 0, 0, 9, 4.5, 0, 0, -4.5, -9, 0, 1, 1, 5.5},
    // 8 Hermite to four-point
    {1, k20_27, k7_27, 0, 0, k7_27, k20_27, 1, 0, k4_27, k2_27, 0, 0, -k2_27, -k4_27, 0},
    // 9 four-point to Bezier
    {1, -k5_6, k1_3, 0, 0, 3, -1.5, 0, 0, -1.5, 3, 0, 0, k1_3, -k5_6, 1},
    // 10 Bezier to four-point
    {1, k8_27, k1_27, 0, 0, k4_9, k2_9, 0, 0, k2_9, k4_9, 0, 0, k1_27, k8_27, 1},
    // 11 Hermite to Bezier
    {1, 1, 0, 0, 0, 0, 1, 1, 0, k1_3, 0, 0, 0, 0, -k1_3, 0},
    // 12 Bezier to Hermite
    {1, 0, -3, 0, 0, 0, 3, 0, 0, 0, 0, -3, 0, 1, 0, 3},
};

// Entry (i, j) of a matrix, from 0: output coefficient i, input j.
struct Basis {
  const double* m;
  double operator()(int i, int j) const { return m[i + 4 * j]; }
};

bool KnownKind(int32_t kind) { return kind >= 1 && kind <= 12; }

// OUT = M IN M^T for each 16-value patch block.
void ConvertPatchBlock(Basis M, const float* in, float* out) {
  for (int b = 0; b < 4; ++b)
    for (int a = 0; a < 4; ++a) {
      double sum = 0;
      for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 4; ++j) sum += M(a, c) * M(b, j) * in[c + 4 * j];
      out[a + 4 * b] = static_cast<float>(sum);
    }
}

void ConvertHyperpatchBlock(Basis M, const float* in, float* out) {
  for (int c = 0; c < 4; ++c)
    for (int b = 0; b < 4; ++b)
      for (int a = 0; a < 4; ++a) {
        double sum = 0;
        for (int d = 0; d < 4; ++d)
          for (int e = 0; e < 4; ++e)
            for (int l = 0; l < 4; ++l) sum += M(a, d) * M(b, e) * M(c, l) * in[d + 4 * e + 16 * l];
        out[a + 4 * b + 16 * c] = static_cast<float>(sum);
      }
}

// Applies one fixed per-block formula to n 4-value blocks.
template <class Formula>
void EachBlock(const float* in, float* out, int32_t n, Formula formula) {
  for (int32_t b = 0; b < n; ++b, in += 4, out += 4) {
    const double q[4] = {in[0], in[1], in[2], in[3]};
    double r[4];
    formula(q, r);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(r[i]);
  }
}

} // namespace

const double* CubicBasisMatrix(int32_t kind) { return KnownKind(kind) ? kCubicBasisTable[kind - 1] : nullptr; }

extern "C" {

void GEO_BASIS_CONVERT_CURVE(const float* in, const int32_t* kind, const int32_t* n, float* out, int32_t* status) {
  if (!KnownKind(*kind)) {
    *status = -1;
    return;
  }
  *status = 0;
  const Basis M{CubicBasisMatrix(*kind)};
  for (int32_t b = 0; b < *n; ++b, in += 4, out += 4)
    for (int i = 0; i < 4; ++i) {
      double sum = 0;
      for (int j = 0; j < 4; ++j) sum += in[j] * M(i, j);
      out[i] = static_cast<float>(sum);
    }
}

void GEO_BASIS_CONVERT_PATCH(const float* in, const int32_t* kind, const int32_t* n, float* out, int32_t* status) {
  if (!KnownKind(*kind)) {
    *status = -1;
    return;
  }
  *status = 0;
  const Basis M{CubicBasisMatrix(*kind)};
  for (int32_t b = 0; b < *n; ++b) ConvertPatchBlock(M, in + 16 * b, out + 16 * b);
}

void GEO_BASIS_CONVERT_HYPERPATCH(const float* in, const int32_t* kind, const int32_t* n, float* out,
                                  int32_t* status) {
  if (!KnownKind(*kind)) {
    *status = -1;
    return;
  }
  *status = 0;
  const Basis M{CubicBasisMatrix(*kind)};
  for (int32_t b = 0; b < *n; ++b) ConvertHyperpatchBlock(M, in + 64 * b, out + 64 * b);
}

void CRV_HERMITE_TO_BEZIER(const float* in, float* out, const int32_t* n) {
  const double third = 0.33333334f;
  EachBlock(in, out, *n, [third](const double* h, double* r) {
    r[0] = h[0];
    r[1] = h[0] + h[2] * third;
    r[2] = h[1] - h[3] * third;
    r[3] = h[1];
  });
}

void CRV_BEZIER_TO_HERMITE(const float* in, float* out, const int32_t* n) {
  EachBlock(in, out, *n, [](const double* b, double* r) {
    r[0] = b[0];
    r[1] = b[3];
    r[2] = 3 * (b[1] - b[0]);
    r[3] = 3 * (b[3] - b[2]);
  });
}

void CRV_PTS4_TO_HERMITE(const float* in, float* out, const int32_t* n) {
  EachBlock(in, out, *n, [](const double* v, double* r) {
    r[0] = v[0];
    r[1] = v[3];
    r[2] = -5.5 * v[0] + 9 * v[1] - 4.5 * v[2] + v[3];
    r[3] = -v[0] + 4.5 * v[1] - 9 * v[2] + 5.5 * v[3];
  });
}

void CRV_PTS4_TO_POWER(const float* in, float* out, const int32_t* n) {
  EachBlock(in, out, *n, [](const double* v, double* r) {
    r[0] = -4.5 * v[0] + 13.5 * v[1] - 13.5 * v[2] + 4.5 * v[3];
    r[1] = 9 * v[0] - 22.5 * v[1] + 18 * v[2] - 4.5 * v[3];
    r[2] = -5.5 * v[0] + 9 * v[1] - 4.5 * v[2] + v[3];
    r[3] = v[0];
  });
}

void CRV_HERMITE_TO_POWER(const float* in, float* out, const int32_t* n) {
  EachBlock(in, out, *n, [](const double* h, double* r) {
    r[0] = 2 * (h[0] - h[1]) + h[2] + h[3];
    r[1] = 3 * (h[1] - h[0]) - 2 * h[2] - h[3];
    r[2] = h[2];
    r[3] = h[0];
  });
}

void POWER_TO_HERMITE(const float* in, float* out, const int32_t* n) {
  EachBlock(in, out, *n, [](const double* p, double* r) {
    r[0] = p[3];
    r[1] = p[0] + p[1] + p[2] + p[3];
    r[2] = p[2];
    r[3] = 3 * p[0] + 2 * p[1] + p[2];
  });
}

void HERMITE_TO_4POINTS(const float* in, float* out, const int32_t* n) {
  const double w1 = 0.7407407f, w2 = 0.25925925f, w3 = 0.14814815f, w4 = 0.074074075f;
  EachBlock(in, out, *n, [=](const double* h, double* r) {
    r[0] = h[0];
    r[1] = w1 * h[0] + w2 * h[1] + w3 * h[2] - w4 * h[3];
    r[2] = w2 * h[0] + w1 * h[1] + w4 * h[2] - w3 * h[3];
    r[3] = h[1];
  });
}

} // extern "C"
