// Single-precision evaluation of one bicubic patch in Hermite, power or
// Bernstein form, with a repaired normal where Pu x Pv vanishes.
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

enum class Form { Hermite, Power, Bernstein };

// Value, first and second derivative rows of the four basis functions.
void Basis(Form form, double t, double* rows) {
  const int32_t three = 3;
  switch (form) {
  case Form::Hermite: HERMITE_BASIS_DBL(&t, &three, rows); break;
  case Form::Power: POWER_BASIS_DBL(&t, &three, rows); break;
  case Form::Bernstein: BERNSTEIN_BASIS_DBL(&t, &three, rows); break;
  }
}

double Sum(const float* c, const double* bu, const double* bv) {
  double s = 0;
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) s += bv[j] * c[4 * j + k] * bu[k];
  return s;
}

struct Vec {
  float x = 0, y = 0, z = 0;
};
Vec operator-(Vec a) { return {-a.x, -a.y, -a.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(float s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Norm2(Vec a) { return a.x * a.x + a.y * a.y + a.z * a.z; }

// Pu (with the u rows given) or Pv at one parameter pair, for the three
// coordinates of the patch.
Vec Derivative(const float* patch, const double* bu, const double* bv) {
  return {float(Sum(patch, bu, bv)), float(Sum(patch + 16, bu, bv)), float(Sum(patch + 32, bu, bv))};
}

// The first-order change of Pu x Pv over a step of 0.01 into the patch from
// the corner it lies on; false off the corners.
bool CornerNormal(double u, double v, Vec pu, Vec pv, Vec puu, Vec pvv, Vec puv, Vec& n) {
  if ((u != 0 && u != 1) || (v != 0 && v != 1)) return false;
  const float du = u == 0 ? 0.01f : -0.01f, dv = v == 0 ? 0.01f : -0.01f;
  n = du * (Cross(puu, pv) + Cross(pu, puv)) + dv * (Cross(puv, pv) + Cross(pu, pvv));
  return true;
}

// The normal where Pu x Pv vanishes; status 1 when none can be made.
int32_t RepairNormal(Form form, const float* patch, double u, double v, const double* bu, const double* bv,
                     Vec pu, Vec pv, Vec puu, Vec pvv, Vec puv, Vec& n) {
  const float twist = Norm2(puv), lu = Norm2(pu), lv = Norm2(pv);
  const bool uDead = lu <= 1e-12f, vDead = lv <= 1e-12f;
  if (twist > 1e-16f) {
    if (uDead) {
      if (v <= 1e-6f)
        n = Cross(puv, pv);
      else if (1 - v <= 1e-6f)
        n = Cross(pv, puv);
      else if (!CornerNormal(u, v, pu, pv, puu, pvv, puv, n))
        return 1;
    } else if (vDead) {
      if (u <= 1e-6f)
        n = Cross(pu, puv);
      else if (1 - u <= 1e-6f)
        n = Cross(puv, pu);
      else if (!CornerNormal(u, v, pu, pv, puu, pvv, puv, n))
        return 1;
    } else if (!CornerNormal(u, v, pu, pv, puu, pvv, puv, n)) {
      return 1;
    }
  } else if (uDead) {
    // The tangent across the collapsed side, taken at the opposite side.
    const bool low = u <= 0.5;
    const Vec r = low ? pv : -pv;
    double other[12];
    Basis(form, low ? 1.0 : 0.0, other);
    n = Cross(r, Derivative(patch, other, bv + 4));
  } else if (vDead) {
    const bool low = v <= 0.5;
    const Vec r = low ? pu : -pu;
    double other[12];
    Basis(form, low ? 1.0 : 0.0, other);
    n = Cross(r, Derivative(patch, bu + 4, other));
  } else {
    n = {};
    return 1;
  }
  const float length = std::sqrt(Norm2(n));
  if (length < 1e-20f) {
    n = {};
    return 1;
  }
  n = (1e-4f / length) * n;
  return 0;
}

void Evaluate(Form form, int32_t coordinates, bool withNormal, const float* patch, float uf, float vf,
              int32_t level, float* result, int32_t* status) {
  *status = 0;
  const double u = uf, v = vf;
  double bu[12], bv[12];
  Basis(form, u, bu);
  Basis(form, v, bv);
  const int32_t n = coordinates;
  float held[6][3] = {};
  for (int32_t c = 0; c < n; ++c) {
    const float* block = patch + 16 * c;
    // P, Pu, Pv, Puu, Pvv, Puv
    const double values[6] = {Sum(block, bu, bv),     Sum(block, bu + 4, bv), Sum(block, bu, bv + 4),
                              Sum(block, bu + 8, bv), Sum(block, bu, bv + 8), Sum(block, bu + 4, bv + 4)};
    // Result blocks: P 0, Pu 2, Pv 3, Puu 4, Pvv 5, Puv 6; each from a level.
    static constexpr int kBlock[6] = {0, 2, 3, 4, 5, 6}, kLevel[6] = {0, 1, 1, 2, 2, 3};
    for (int q = 0; q < 6; ++q) {
      if (level >= kLevel[q]) result[kBlock[q] * n + c] = static_cast<float>(values[q]);
      if (c < 3) held[q][c] = static_cast<float>(values[q]);
    }
  }
  if (level < 1 || !withNormal) return;
  auto vec = [&](int q) { return Vec{held[q][0], held[q][1], held[q][2]}; };
  const Vec pu = vec(1), pv = vec(2);
  Vec normal = Cross(pu, pv);
  if (Norm2(normal) <= 1e-16f)
    *status = RepairNormal(form, patch, u, v, bu, bv, pu, pv, vec(3), vec(4), vec(5), normal);
  result[3] = normal.x;
  result[4] = normal.y;
  result[5] = normal.z;
}

} // namespace

extern "C" {

void CUBIC_PATCH_SRF_EVAL_R(const float* patch, const float* u, const float* v, const int32_t* level,
                            float* result, int32_t* status) {
  Evaluate(Form::Hermite, 3, true, patch, *u, *v, *level, result, status);
}

void CUBIC_PATCH_SRF_EVAL_R_2(const float* patch, const float* u, const float* v, const int32_t* level,
                              float* result, int32_t* status) {
  Evaluate(Form::Power, 3, true, patch, *u, *v, *level, result, status);
}

void CUBIC_PATCH_SRF_EVAL_R_3(const int32_t* n, const float* patch, const float* u, const float* v,
                              const int32_t* level, float* result, int32_t* status) {
  Evaluate(Form::Hermite, *n, false, patch, *u, *v, *level, result, status);
}

void CUBIC_PATCH_SRF_EVAL_R_4(const float* patch, const float* u, const float* v, const int32_t* level,
                              float* result, int32_t* status) {
  Evaluate(Form::Bernstein, 3, true, patch, *u, *v, *level, result, status);
}

} // extern "C"
