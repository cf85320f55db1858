// BiCubicPatchNetwork (1003) evaluation in forms 1 to 4: power patches over
// breakpoint offsets, Hermite and power patches in local parameters, and
// Hermite data per grid node. Forms 1 and 4 keep their own basis tables
// between calls; forms 2 and 3 use the patch evaluator's.
#include <cmath>
#include <cstdint>

#include "sgm/eval/type_evaluators.h"
#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/cubic/cubic_kernel.h"
#include "sgm/kernel/typeeval/type_eval.h"

namespace {

BicubicNetCache gForm1, gForm4;

using Vec = double[3];
constexpr auto Cross = sgmCross;
constexpr auto Dot = sgmDot;

// The patch of a network that holds (u, v), with the spans around it.
struct Located {
  int32_t nu = 0, nv = 0, i = 0, j = 0;
  const float* bu = nullptr;
  const float* bv = nullptr;
  const float* body = nullptr;
  double U = 0, V = 0, du = 0, dv = 0, ru = 0, rv = 0;
};

// mapped: (u, v) in [0, 1] are first carried onto the breakpoint range.
// False for too few breaks or a span of no length.
bool Locate(const int32_t* net, double u, double v, bool mapped, Located& L) {
  L.nu = net[0];
  L.nv = net[1];
  if (L.nu < 2 || L.nv < 2) return false;
  L.bu = reinterpret_cast<const float*>(net + 2);
  L.bv = L.bu + L.nu;
  L.body = L.bv + L.nv;
  L.ru = static_cast<double>(L.bu[L.nu - 1]) - L.bu[0];
  L.rv = static_cast<double>(L.bv[L.nv - 1]) - L.bv[0];
  L.U = mapped ? L.bu[0] + u * L.ru : u;
  L.V = mapped ? L.bv[0] + v * L.rv : v;
  const float uf = static_cast<float>(L.U), vf = static_cast<float>(L.V);
  L.i = PARAM_INTERVAL_FIND(&L.nu, L.bu, &uf);
  L.j = PARAM_INTERVAL_FIND(&L.nv, L.bv, &vf);
  if (L.i < 1 || L.j < 1) return false;
  L.du = static_cast<double>(L.bu[L.i]) - L.bu[L.i - 1];
  L.dv = static_cast<double>(L.bv[L.j]) - L.bv[L.j - 1];
  return L.du > 0 && L.dv > 0;
}

// One patch as 16 coefficients per coordinate read against basis rows:
// value = sum over k, m of m[c][4 k + m] bu(m) bv(k). A derivative of
// orders (ru, rv) is scaled by scaleU^ru scaleV^rv; a table for the edge
// coordinate x is computed at x * edgeU (or edgeV).
struct NetPatch {
  bool power = false;
  double m[3][16] = {};
  double scaleU = 1, scaleV = 1, edgeU = 1, edgeV = 1;
};

void Table(bool power, double x, double* table) {
  const int32_t rows = 3;
  if (power)
    POWER_BASIS_DBL(&x, &rows, table);
  else
    HERMITE_BASIS_DBL(&x, &rows, table);
}

void Deriv(const NetPatch& p, const double* tu, int ru, const double* tv, int rv, double* out) {
  const double f = std::pow(p.scaleU, ru) * std::pow(p.scaleV, rv);
  for (int c = 0; c < 3; ++c) {
    double s = 0;
    for (int k = 0; k < 4; ++k) {
      const double* row = p.m[c] + 4 * k;
      s += tv[4 * rv + k] * (row[0] * tu[4 * ru] + row[1] * tu[4 * ru + 1] + row[2] * tu[4 * ru + 2] +
                             row[3] * tu[4 * ru + 3]);
    }
    out[c] = f * s;
  }
}

// The short normal where Pu x Pv vanishes; (a, b) are the edge coordinates
// in [0, 1]. Returns the status.
int32_t Repair(const NetPatch& p, const BicubicNetCache& cache, double a, double b, float tol, const double* pu,
               const double* pv, const double* puu, const double* pvv, const double* puv, double* n) {
  const float tol2 = 0.01f * tol;
  const double su = Dot(pu, pu), sv = Dot(pv, pv), sw = Dot(puv, puv);
  bool corner = false, done = false;
  if (sw > tol2) {
    if (su > tol2 && sv <= tol2) {
      if (a <= 1e-6) Cross(pu, puv, n), done = true;
      else if (1 - a <= 1e-6) Cross(puv, pu, n), done = true;
      else corner = true;
    } else if (su <= tol2) {
      if (b <= 1e-6) Cross(puv, pv, n), done = true;
      else if (1 - b <= 1e-6) Cross(pv, puv, n), done = true;
      else corner = true;
    } else {
      corner = p.power;
    }
  }
  if (!done && corner) {
    const double du = a == 0 ? 0.01 : (a == 1 ? -0.01 : 0);
    const double dv = b == 0 ? 0.01 : (b == 1 ? -0.01 : 0);
    if (du == 0 || dv == 0) return 2;
    Vec w1, w2, w3, w4;
    Cross(pu, puv, w1);
    Cross(puu, pv, w2);
    Cross(pu, pvv, w3);
    Cross(puv, pv, w4);
    for (int c = 0; c < 3; ++c) n[c] = du * (w1[c] + w2[c]) + dv * (w3[c] + w4[c]);
  } else if (!done) {
    // The opposite edge: the tangent there crossed with this one.
    if (su > tol2 && sv > tol2) {
      n[0] = n[1] = n[2] = 0;
      return 2;
    }
    Vec e, t;
    double other[12];
    if (su > tol2) {
      const double sign = b <= 0.5 ? 1 : -1, edge = b <= 0.5 ? 1 : 0;
      Table(p.power, edge * p.edgeV, other);
      Deriv(p, cache.u, 1, other, 0, t);
      for (int c = 0; c < 3; ++c) e[c] = sign * pu[c];
    } else {
      const double sign = a <= 0.5 ? 1 : -1, edge = a <= 0.5 ? 1 : 0;
      Table(p.power, edge * p.edgeU, other);
      Deriv(p, other, 0, cache.v, 1, t);
      for (int c = 0; c < 3; ++c) e[c] = sign * pv[c];
    }
    Cross(e, t, n);
  }
  const double len = std::sqrt(Dot(n, n));
  if (len < 1e-20) {
    n[0] = n[1] = n[2] = 0;
    return 2;
  }
  for (int c = 0; c < 3; ++c) n[c] *= 1e-4 / len;
  return 0;
}

// Forms 1 and 4: tables at (xu, xv), edge coordinates (a, b).
void EvalNet(const NetPatch& p, BicubicNetCache& cache, double xu, double xv, double a, double b, int32_t level,
             float tol, double* result, int32_t* status) {
  *status = 0;
  if (std::fabs(xu - cache.keyU) > 1e-7) {
    Table(p.power, xu, cache.u);
    cache.keyU = xu;
    ++cache.uComputed;
  }
  if (std::fabs(xv - cache.keyV) > 1e-7) {
    Table(p.power, xv, cache.v);
    cache.keyV = xv;
    ++cache.vComputed;
  }
  Deriv(p, cache.u, 0, cache.v, 0, result);
  if (level < 1) return;
  Vec pu, pv, puu, pvv, puv;
  Deriv(p, cache.u, 1, cache.v, 0, pu);
  Deriv(p, cache.u, 0, cache.v, 1, pv);
  Deriv(p, cache.u, 2, cache.v, 0, puu);
  Deriv(p, cache.u, 0, cache.v, 2, pvv);
  Deriv(p, cache.u, 1, cache.v, 1, puv);
  for (int c = 0; c < 3; ++c) {
    result[6 + c] = pu[c];
    result[9 + c] = pv[c];
    if (level >= 2) result[12 + c] = puu[c], result[15 + c] = pvv[c];
    if (level >= 3) result[18 + c] = puv[c];
  }
  double* n = result + 3;
  Cross(pu, pv, n);
  if (Dot(n, n) > tol) return;
  *status = Repair(p, cache, a, b, tol, pu, pv, puu, pvv, puv, n);
}

void PatchForms(bool power, const int32_t* net, const double* u, const double* v, const int32_t* level,
                const float* tol, double* result, int32_t* status) {
  Located L;
  if (!Locate(net, *u, *v, true, L)) {
    *status = 1;
    return;
  }
  *status = 0;
  const double s = (L.U - L.bu[L.i - 1]) / L.du, t = (L.V - L.bv[L.j - 1]) / L.dv;
  const float* patch = L.body + 48 * ((L.i - 1) + (L.nu - 1) * (L.j - 1));
  if (power)
    PATCH_EVAL_POWER(patch, &s, &t, level, tol, result, status);
  else
    PATCH_EVAL_HERMITE(patch, &s, &t, level, tol, result, status);
  // Local derivatives into derivatives of the incoming parameters.
  const double fu = L.ru / L.du, fv = L.rv / L.dv;
  for (int c = 0; c < 3; ++c) {
    if (*level >= 1) result[3 + c] *= fu * fv, result[6 + c] *= fu, result[9 + c] *= fv;
    if (*level >= 2) result[12 + c] *= fu * fu, result[15 + c] *= fv * fv;
    if (*level >= 3) result[18 + c] *= fu * fv;
  }
}

} // namespace

const BicubicNetCache& BicubicNetForm1Cache() { return gForm1; }
const BicubicNetCache& BicubicNetForm4Cache() { return gForm4; }
void BicubicNetEvalReset() {
  gForm1 = BicubicNetCache{};
  gForm4 = BicubicNetCache{};
}

extern "C" {

void BICUBIC_NET_FORM_1(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status) {
  Located L;
  if (!Locate(network, *u, *v, true, L)) {
    *status = 1;
    return;
  }
  NetPatch p;
  p.power = true;
  // Stored ascending, read against the descending power rows.
  const float* g = L.body + 48 * ((L.i - 1) + (L.nu - 1) * (L.j - 1));
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k)
      for (int m = 0; m < 4; ++m) p.m[c][4 * k + m] = g[16 * c + 4 * (3 - k) + (3 - m)];
  p.scaleU = L.ru;
  p.scaleV = L.rv;
  p.edgeU = L.du;
  p.edgeV = L.dv;
  const double a = L.U - L.bu[L.i - 1], b = L.V - L.bv[L.j - 1];
  EvalNet(p, gForm1, a, b, a / L.du, b / L.dv, *level, *tol, result, status);
}

void BICUBIC_NET_FORM_2(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status) {
  PatchForms(false, network, u, v, level, tol, result, status);
}

void BICUBIC_NET_FORM_3(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status) {
  PatchForms(true, network, u, v, level, tol, result, status);
}

void BICUBIC_NET_FORM_4(const int32_t* network, const double* u, const double* v, const int32_t* level,
                        const float* tol, double* result, int32_t* status) {
  Located L;
  if (!Locate(network, *u, *v, false, L)) {
    *status = 1;
    return;
  }
  auto node = [&](int32_t i, int32_t j) { return L.body + 12 * ((i - 1) + L.nu * (j - 1)); };
  const float* q[2][2] = {{node(L.i, L.j), node(L.i + 1, L.j)}, {node(L.i, L.j + 1), node(L.i + 1, L.j + 1)}};
  NetPatch p;
  const double du = L.du, dv = L.dv;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 2; ++k)
      for (int m = 0; m < 2; ++m) {
        const float* w = q[k][m] + 4 * c;
        p.m[c][4 * k + m] = w[0];
        p.m[c][4 * k + 2 + m] = du * w[1];
        p.m[c][4 * (2 + k) + m] = dv * w[2];
        p.m[c][4 * (2 + k) + 2 + m] = du * dv * w[3];
      }
  p.scaleU = 1 / du;
  p.scaleV = 1 / dv;
  const double s = (*u - L.bu[L.i - 1]) / du, t = (*v - L.bv[L.j - 1]) / dv;
  EvalNet(p, gForm4, s, t, s, t, *level, *tol, result, status);
}

void BICUBIC_NET_EVAL(const int32_t* data, const double* u, const double* v, const int32_t* level,
                      const float* tol, double* result, int32_t* status) {
  *status = 0;
  // The form code opens the type data; the network follows it.
  const int32_t* network = data + 1;
  switch (data[0]) {
  case 1: BICUBIC_NET_FORM_1(network, u, v, level, tol, result, status); break;
  case 2: BICUBIC_NET_FORM_2(network, u, v, level, tol, result, status); break;
  case 3: BICUBIC_NET_FORM_3(network, u, v, level, tol, result, status); break;
  case 4: BICUBIC_NET_FORM_4(network, u, v, level, tol, result, status); break;
  default: *status = 1; break;
  }
}

} // extern "C"
