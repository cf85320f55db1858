// Bicubic patch evaluation in four forms with a substitute normal where
// Pu x Pv vanishes, and the Bezier hyperpatch evaluation. The patch basis
// tables stay cached between calls (see PatchEvalTables).
#include <algorithm>
#include <cmath>

#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/cubic/forms/cubic_basis_rows.h"

namespace {

PatchEvalTables gTables;

using Vec = double[3];

void Cross(const double* a, const double* b, double* w) {
  w[0] = a[1] * b[2] - a[2] * b[1];
  w[1] = a[2] * b[0] - a[0] * b[2];
  w[2] = a[0] * b[1] - a[1] * b[0];
}
double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Three rows of the form's basis at t, as its basis entry gives them.
void Basis(int code, double t, double* table) {
  cubic_basis::Rows rows;
  if (code == 2)
    cubic_basis::Power(t, rows);
  else if (code == 4)
    cubic_basis::Bernstein(t, rows);
  else
    cubic_basis::Hermite(t, rows);
  cubic_basis::Fill(rows, 3, table);
}

// sum over j, k of g(j, k) bu(j) bv(k) for one coordinate block.
double Sum(const float* g, const double* bu, const double* bv) {
  double s = 0;
  for (int k = 0; k < 4; ++k) {
    double inner = 0;
    for (int j = 0; j < 4; ++j) inner += g[j + 4 * k] * bu[j];
    s += inner * bv[k];
  }
  return s;
}

// Derivative vector (3 coordinates) with u row ru and v row rv.
void Deriv(const float* patch, const double* ut, int ru, const double* vt, int rv, double* out) {
  for (int c = 0; c < 3; ++c) out[c] = Sum(patch + 16 * c, ut + 4 * ru, vt + 4 * rv);
}

// g(j, k) of coordinate c, 1-based as in the corner table.
double G(const float* patch, int c, int j, int k) { return patch[16 * c + (j - 1) + 4 * (k - 1)]; }

// The substitute normal where |Pu x Pv|^2 is at most tol; returns the status.
int32_t DegenerateNormal(int code, const float* patch, double u, double v, float tol, const double* pu,
                         const double* pv, double* n) {
  const float t = static_cast<float>(0.01 * tol);
  Vec puu, pvv, puv;
  Deriv(patch, gTables.u, 2, gTables.v, 0, puu);
  Deriv(patch, gTables.u, 0, gTables.v, 2, pvv);
  Deriv(patch, gTables.u, 1, gTables.v, 1, puv);
  const double su = Dot(pu, pu), sv = Dot(pv, pv), sw = Dot(puv, puv);
  Vec d, e;
  if (sw <= t) {
    if (su > t && sv > t) {
      static const int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      // (j, k) pairs of a = g1 - g2, b = g3 - g4 and fallback b = g5 - g6.
      static const int kPairs[4][6][2] = {
          {{2, 1}, {1, 1}, {2, 2}, {1, 1}, {3, 3}, {1, 1}},
          {{2, 4}, {1, 4}, {1, 4}, {2, 3}, {1, 4}, {3, 2}},
          {{4, 4}, {3, 4}, {4, 4}, {3, 3}, {4, 4}, {2, 2}},
          {{4, 1}, {3, 1}, {3, 2}, {4, 1}, {2, 3}, {4, 1}}};
      int corner = -1;
      for (int c = 0; c < 4 && corner < 0; ++c)
        if (u == kCorner[c][0] && v == kCorner[c][1]) corner = c;
      if (corner < 0) {
        n[0] = n[1] = n[2] = 0;
        return 2;
      }
      const auto& p = kPairs[corner];
      Vec a, b;
      for (int c = 0; c < 3; ++c) {
        a[c] = G(patch, c, p[0][0], p[0][1]) - G(patch, c, p[1][0], p[1][1]);
        b[c] = G(patch, c, p[2][0], p[2][1]) - G(patch, c, p[3][0], p[3][1]);
      }
      if (std::sqrt(Dot(b, b)) <= t)
        for (int c = 0; c < 3; ++c) b[c] = G(patch, c, p[4][0], p[4][1]) - G(patch, c, p[5][0], p[5][1]);
      Cross(a, b, n);
    } else if (su > t) {
      const double sign = v > 0.5 ? -1 : 1, vs = v > 0.5 ? 0 : 1;
      double vt[20];
      Basis(code, vs, vt);
      for (int c = 0; c < 3; ++c) d[c] = sign * pu[c];
      Deriv(patch, gTables.u, 1, vt, 0, e);
      Cross(d, e, n);
    } else {
      const double sign = u > 0.5 ? -1 : 1, us = u > 0.5 ? 0 : 1;
      double ut[20];
      Basis(code, us, ut);
      for (int c = 0; c < 3; ++c) d[c] = sign * pv[c];
      Deriv(patch, ut, 0, gTables.v, 1, e);
      Cross(d, e, n);
    }
  } else {
    bool done = false;
    if (su > t && sv <= t) {
      if (u <= 1e-6) Cross(pu, puv, n), done = true;
      else if (1 - u <= 1e-6) Cross(puv, pu, n), done = true;
    } else if (su <= t) {
      if (v <= 1e-6) Cross(puv, pv, n), done = true;
      else if (1 - v <= 1e-6) Cross(pv, puv, n), done = true;
    }
    if (!done) {
      const double du = u >= 0.99 ? -0.01 : 0.01, dv = v >= 0.99 ? -0.01 : 0.01;
      Vec a, b, c2, d2;
      Cross(puu, pv, a);
      Cross(pu, puv, b);
      Cross(puv, pv, c2);
      Cross(pu, pvv, d2);
      for (int c = 0; c < 3; ++c) n[c] = du * (a[c] + b[c]) + dv * (c2[c] + d2[c]);
    }
  }
  const double len = std::sqrt(Dot(n, n));
  if (len < 1e-20) {
    n[0] = n[1] = n[2] = 0;
    return 2;
  }
  for (int c = 0; c < 3; ++c) n[c] *= 0.0001 / len;
  return 0;
}

// The value and derivative blocks of a request level for count coordinates
// (N when it is known at compile time, else 0) from the cached tables.
// Blocks: 0 P, 1 N, 2 Pu, 3 Pv, 4 Puu, 5 Pvv, 6 Puv; (u row, v row) each.
// The sums over j of one u row serve every block of that row, so each is
// formed once per coordinate, in the order Sum forms it.
template <int Level, int N>
void Blocks(const float* __restrict patch, int32_t count, double* __restrict out) {
  static constexpr int kRows[7][2] = {{0, 0}, {0, 0}, {1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}};
  static constexpr int kOrder[6] = {0, 2, 3, 4, 5, 6};
  constexpr int uRows = Level == 0 ? 1 : Level == 1 ? 2 : 3;
  constexpr int blocks = Level == 0 ? 1 : Level == 1 ? 3 : Level == 2 ? 5 : 6;
  const int32_t n = N != 0 ? N : count;
  const double* tu = gTables.u;
  const double* tv = gTables.v;
  for (int32_t c = 0; c < n; ++c) {
    const float* g = patch + 16 * c;
    double inner[uRows][4];
#pragma GCC unroll 3
    for (int ru = 0; ru < uRows; ++ru) {
      const double* bu = tu + 4 * ru;
      // The four k sums side by side, each still added in j order.
      double x[4] = {0, 0, 0, 0};
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j)
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) x[k] += g[j + 4 * k] * bu[j];
      std::copy(x, x + 4, inner[ru]);
    }
#pragma GCC unroll 6
    for (int q = 0; q < blocks; ++q) {
      const int b = kOrder[q];
      const double* in = inner[kRows[b][0]];
      const double* bv = tv + 4 * kRows[b][1];
      double s = 0;
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) s += in[k] * bv[k];
      out[b * n + c] = s;
    }
  }
}

// The shared body; code 1 Hermite, 2 power, 3 Hermite with n coordinates,
// 4 Bezier.
void PatchEval(int code, int32_t count, const float* __restrict patch, double u, double v, int32_t r, float tol,
               double* __restrict out, int32_t* status) {
  *status = 0;
  const bool sameKind = gTables.kind == code;
  if (!(sameKind && std::fabs(u - gTables.lastU) <= 1e-7)) {
    Basis(code, u, gTables.u);
    gTables.lastU = u;
    ++gTables.uComputed;
  }
  if (!(sameKind && std::fabs(v - gTables.lastV) <= 1e-7)) {
    Basis(code, v, gTables.v);
    gTables.lastV = v;
    ++gTables.vComputed;
  }
  gTables.kind = code;
  const int level = std::clamp(r, 0, 3);
  if (count == 3) {
    switch (level) {
    case 0: Blocks<0, 3>(patch, 3, out); break;
    case 1: Blocks<1, 3>(patch, 3, out); break;
    case 2: Blocks<2, 3>(patch, 3, out); break;
    default: Blocks<3, 3>(patch, 3, out); break;
    }
  } else {
    switch (level) {
    case 0: Blocks<0, 0>(patch, count, out); break;
    case 1: Blocks<1, 0>(patch, count, out); break;
    case 2: Blocks<2, 0>(patch, count, out); break;
    default: Blocks<3, 0>(patch, count, out); break;
    }
  }
  if (r <= 0 || code == 3) return;
  double* nn = out + 3;
  Cross(out + 6, out + 9, nn);
  if (Dot(nn, nn) > tol) return;
  *status = DegenerateNormal(code, patch, u, v, tol, out + 6, out + 9, nn);
}

} // namespace

PatchEvalTables& PatchEvalTablesState() { return gTables; }
void PatchEvalTablesReset() { gTables = PatchEvalTables{}; }

extern "C" {

void PATCH_EVAL_HERMITE(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                        double* out, int32_t* status) {
  PatchEval(1, 3, patch, *u, *v, *r, *tol, out, status);
}
void PATCH_EVAL_POWER(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                      double* out, int32_t* status) {
  PatchEval(2, 3, patch, *u, *v, *r, *tol, out, status);
}
void PATCH_EVAL_HERMITE_N(const int32_t* n, const float* patch, const double* u, const double* v, const int32_t* r,
                          const float* tol, double* out, int32_t* status) {
  PatchEval(3, *n, patch, *u, *v, *r, *tol, out, status);
}
void PATCH_EVAL_BEZIER(const float* patch, const double* u, const double* v, const int32_t* r, const float* tol,
                       double* out, int32_t* status) {
  PatchEval(4, 3, patch, *u, *v, *r, *tol, out, status);
}

void HYPERPATCH_EVAL_BEZIER(const float* h, const float* u, const float* v, const float* w, const int32_t* level,
                            float* result, int32_t* status) {
  *status = 0;
  const int32_t lv = std::clamp(*level, 0, 3);
  const int32_t rows = lv + 1;
  double bu[20], bv[20], bw[20];
  const double pu = std::clamp(*u, 0.0f, 1.0f), pv = std::clamp(*v, 0.0f, 1.0f), pw = std::clamp(*w, 0.0f, 1.0f);
  BERNSTEIN_BASIS_DBL(&pu, &rows, bu);
  BERNSTEIN_BASIS_DBL(&pv, &rows, bv);
  BERNSTEIN_BASIS_DBL(&pw, &rows, bw);
  // Groups: (u row, v row, w row) of P, Pu, Pv, Pw, Puv, Puw, Pvw, Puu, Pvv, Pww.
  static const int kRows[10][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                   {1, 0, 1}, {0, 1, 1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const int groups = 1 + 3 * lv;
  for (int c = 0; c < 3; ++c) {
    double sums[10] = {};
    const float* g = h + 64 * c;
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          for (int q = 0; q < groups; ++q)
            sums[q] += bu[4 * kRows[q][0] + i] * bv[4 * kRows[q][1] + j] * bw[4 * kRows[q][2] + k] *
                       g[i + 4 * j + 16 * k];
    for (int q = 0; q < groups; ++q) result[3 * q + c] = static_cast<float>(sums[q]);
  }
}

} // extern "C"

// The surface dispatcher's entry for a ParametricBiCubic (1009): its type
// data is one patch in Bezier form.
extern "C" void HERMITE_PATCH_INVERT_4(const float* data, const double* u, const double* v, const int32_t* level,
                                       const float* tol, double* result, int32_t* status) {
  PATCH_EVAL_BEZIER(data, u, v, level, tol, result, status);
}
