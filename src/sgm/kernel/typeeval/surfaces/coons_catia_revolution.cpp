// The bilinear Coons surface (1011), the CATIA polynomial patch array (1020)
// with its cached power-basis kernel, and the rotation step of the surface of
// revolution (1004).
#include <algorithm>
#include <cmath>

#include "sgm/eval/geometry_eval.h"
#include "sgm/kernel/typeeval/surfaces/normal_blend.h"
#include "sgm/kernel/typeeval/type_eval.h"
#include "sgm/utilities/blob_words.h"

namespace {

// The basis routine is asked for three rows of count values, so a count of 25 fills 75 of the 100
// doubles, while CATIA_SRF_KERNEL turns away larger counts.
constexpr int32_t kTableDoubles = 100, kMaxCount = kTableDoubles / 4;

using typeeval::Cross;
using typeeval::Dot;

using BasisTable = CatiaBasisCache;

// The CATIA kernel's two caches, one module state.
struct CatiaKernelState {
  BasisTable u, v;
};

CatiaKernelState& Catia() {
  static CatiaKernelState state;
  return state;
}

// Recomputes when the count differs or the parameter has moved by more than 1e-7. On a hit the
// stored parameter stays as it was, so a run of tiny steps cannot drift away from the table. The
// returned rows are overwritten by the next miss on the same table, which is why u and v each have
// their own.
const double* Table(BasisTable& table, int32_t count, double at) {
  if (count != table.count || std::fabs(at - table.at) > 1e-7) {
    const int32_t rows = 3;
    POWER_BASIS_N_DBL(&count, &at, &rows, table.values);
    table.count = count;
    table.at = at;
  }
  return table.values;
}

// Sum over the patch coefficients of coordinate c with the u row ru and the
// v row rv of the tables.
double PatchSum(int32_t cu, int32_t cv, const double* k, int32_t c, const double* bu, int32_t ru, const double* bv,
                int32_t rv) {
  double sum = 0;
  // Coefficients lie in one block per coordinate with the u index running fastest: for cu = 4, cv
  // = 3, c = 1, i = 2, j = 1 the term is k[12 + 2 + 4] = k[18].
  const double* kc = k + cu * cv * c;
  for (int32_t j = 0; j < cv; ++j) {
    for (int32_t i = 0; i < cu; ++i) sum += kc[i + cu * j] * bv[rv * cv + j] * bu[ru * cu + i];
  }
  return sum;
}

// The vector of derivative (ru, rv) into out.
void PatchVector(int32_t cu, int32_t cv, const double* k, const double* bu, int32_t ru, const double* bv, int32_t rv,
                 double* out) {
  for (int32_t c = 0; c < 3; ++c) out[c] = PatchSum(cu, cv, k, c, bu, ru, bv, rv);
}

} // namespace

const CatiaBasisCache& CatiaSrfKernelCache(int32_t direction) { return direction == 0 ? Catia().u : Catia().v; }
void CatiaSrfKernelReset() { Catia() = CatiaKernelState(); }

extern "C" {

void SRF_EVAL_BILINEAR_COONS(const int32_t* data, const double* u, const double* v, const int32_t* level,
                             double* result, int32_t* status) {
  const int32_t request = 2;
  double C[4][kCurveEvalDoubles] = {};
  // Curves 0 and 2 bound the surface at u = 0 and u = 1 and run in v; curves 1 and 3 bound it at v
  // = 1 and v = 0 and run in u.
  const double at[4] = {*v, *u, *v, *u};
  for (int32_t k = 0; k < 4; ++k) {
    // The leading words are 1-based offsets of the curves within data. A curve that fails ends the
    // call with its status before result is touched.
    SgmEvalCurveD(data + data[k] - 1, at[k], request, C[k], status);
    if (*status != 0) return;
  }
  double corner[4][3];
  for (int32_t q = 0; q < 4; ++q)
    for (int32_t c = 0; c < 3; ++c) corner[q][c] = BlobReal(data, data[4] - 1 + 3 * q + c);
  const double* K00 = corner[0];
  const double* K01 = corner[1];
  const double* K11 = corner[2];
  const double* K10 = corner[3];
  const double U = *u, V = *v;
  const double *C1 = C[0], *C2 = C[1], *C3 = C[2], *C4 = C[3];
  for (int32_t c = 0; c < 3; ++c) {
    // Adding the two ruled surfaces counts the corners twice, so their bilinear blend is taken
    // off. At U = V = 0 this leaves C1 + C4 - K00, which is the corner itself when both curves
    // meet there.
    result[kSrfP + c] = (1 - U) * C1[c] + U * C3[c] + (1 - V) * C4[c] + V * C2[c] - (1 - U) * (1 - V) * K00[c] -
                        (1 - U) * V * K01[c] - U * V * K11[c] - U * (1 - V) * K10[c];
    if (*level >= 1) {
      result[kSrfPu + c] = C3[c] - C1[c] + (1 - V) * C4[3 + c] + V * C2[3 + c] + (1 - V) * K00[c] + V * K01[c] -
                           V * K11[c] - (1 - V) * K10[c];
      result[kSrfPv + c] = (1 - U) * C1[3 + c] + U * C3[3 + c] - C4[c] + C2[c] + (1 - U) * K00[c] -
                           (1 - U) * K01[c] - U * K11[c] + U * K10[c];
    }
    if (*level >= 2) {
      // The blend is linear across each pair of curves, so a second derivative in u comes from the
      // two curves that run in u, and likewise for v.
      result[kSrfPuu + c] = (1 - V) * C4[6 + c] + V * C2[6 + c];
      result[kSrfPvv + c] = (1 - U) * C1[6 + c] + U * C3[6 + c];
    }
    if (*level >= 3)
      result[kSrfPuv + c] = C3[3 + c] - C1[3 + c] + C2[3 + c] - C4[3 + c] - K00[c] + K01[c] - K11[c] + K10[c];
  }
  if (*level >= 1) Cross(result + kSrfPu, result + kSrfPv, result + kSrfN);
}

void CATIA_SRF_KERNEL(const int32_t* cu, const int32_t* cv, const double* k, const double* s, const double* t,
                      const int32_t* level, const float* tol, double* result, int32_t* status) {
  // This test must precede Table, whose storage holds a limited number of coefficients per row.
  if (*cu < 1 || *cv < 1 || *cu > kMaxCount || *cv > kMaxCount) {
    *status = 1; // beyond the basis tables
    return;
  }
  *status = 0;
  CatiaKernelState& state = Catia();
  const double* bu = Table(state.u, *cu, *s);
  const double* bv = Table(state.v, *cv, *t);
  const int32_t nu = *cu, nv = *cv, lv = *level;
  PatchVector(nu, nv, k, bu, 0, bv, 0, result + kSrfP);
  if (lv >= 1) {
    PatchVector(nu, nv, k, bu, 1, bv, 0, result + kSrfPu);
    PatchVector(nu, nv, k, bu, 0, bv, 1, result + kSrfPv);
  }
  if (lv >= 2) {
    PatchVector(nu, nv, k, bu, 2, bv, 0, result + kSrfPuu);
    PatchVector(nu, nv, k, bu, 0, bv, 2, result + kSrfPvv);
  }
  if (lv >= 3) PatchVector(nu, nv, k, bu, 1, bv, 1, result + kSrfPuv);
  if (lv == 0) return;
  double* N = result + kSrfN;
  const double* Pu = result + kSrfPu;
  const double* Pv = result + kSrfPv;
  Cross(Pu, Pv, N);
  // Squared length is compared: a tol of 1e-8 sends normals of length 1e-4 or less to the repair.
  if (Dot(N, N) > *tol) return;

  // A vanishing normal: repaired from the second derivatives.
  double Puu[3], Pvv[3], Puv[3];
  // Computed into locals because the repair already runs at level 1, where result receives no
  // second derivatives.
  PatchVector(nu, nv, k, bu, 2, bv, 0, Puu);
  PatchVector(nu, nv, k, bu, 0, bv, 2, Pvv);
  PatchVector(nu, nv, k, bu, 1, bv, 1, Puv);
  const double tol2 = static_cast<float>(0.01f * *tol);
  const double su = Dot(Pu, Pu), sv = Dot(Pv, Pv), st = Dot(Puv, Puv);
  const double S = *s, T = *t;
  bool blended = false;
  if (st > tol2) {
    if (su > tol2 && sv <= tol2) {
      // Close to S = 0 the vanishing Pv grows like S * Puv, so Pu x Puv gives the direction of the
      // normal just inside. At S = 1 the step inward is negative, which swaps the factors. The
      // branch for a vanishing Pu does the same in T.
      if (S <= 1e-6) Cross(Pu, Puv, N);
      else if (1 - S <= 1e-6) Cross(Puv, Pu, N);
      else blended = true;
    } else if (su <= tol2) {
      if (T <= 1e-6) Cross(Puv, Pv, N);
      else if (1 - T <= 1e-6) Cross(Pv, Puv, N);
      else blended = true;
    } else {
      blended = true;
    }
  } else if (su > tol2 && sv > tol2) {
    blended = true;
  } else {
    // No twist beside a degenerate tangent: the degenerate edge's sound
    // tangent crossed with that tangent at the opposite patch edge.
    double E[3], Tn[3], own[kTableDoubles];
    const int32_t rows = 3;
    if (su > tol2) {
      const double other = T <= 0.5 ? 1.0 : 0.0, sign = T <= 0.5 ? 1.0 : -1.0;
      for (int32_t c = 0; c < 3; ++c) E[c] = sign * Pu[c];
      // The opposite edge gets a local table, so the cached rows stay matched to their stored
      // parameters.
      POWER_BASIS_N_DBL(&nv, &other, &rows, own);
      PatchVector(nu, nv, k, bu, 1, own, 0, Tn);
    } else {
      const double other = S <= 0.5 ? 1.0 : 0.0, sign = S <= 0.5 ? 1.0 : -1.0;
      for (int32_t c = 0; c < 3; ++c) E[c] = sign * Pv[c];
      POWER_BASIS_N_DBL(&nu, &other, &rows, own);
      PatchVector(nu, nv, k, own, 0, bv, 1, Tn);
    }
    Cross(E, Tn, N);
  }
  if (blended) {
    // The steps turn negative from 0.99 on, so that they point back into the patch: 0.995 would
    // otherwise reach 1.005.
    typeeval::BlendedNormal(S < 0.99 ? 0.01 : -0.01, T < 0.99 ? 0.01 : -0.01, Pu, Pv, Puu, Pvv, Puv, N);
  }
  const double len = std::sqrt(Dot(N, N));
  if (len == 0) {
    N[0] = N[1] = N[2] = 0;
    *status = 2;
    return;
  }
  // A repaired normal carries direction only; its length is set to 1e-4 whatever the tangents
  // were.
  for (int32_t x = 0; x < 3; ++x) N[x] *= 1e-4 / len;
}

void SRF_EVAL_CATIA(const int32_t* data, const double* u, const double* v, const int32_t* level,
                    const int32_t* noClamp, const float* tol, double* result, int32_t* status) {
  const int32_t a = data[0], b = data[1];
  if (a < 1 || b < 1) {
    *status = 1; // no patches
    return;
  }
  const double U = *u * a, V = *v * b;
  // Patch indices are 1-based and held to the array. With a = 4, u = 0.6 gives U = 2.4, i = 3 and
  // s = 0.4; u = 1 gives i = 4 and s = 1 instead of a fifth patch.
  const int32_t i = std::min(std::max(static_cast<int32_t>(std::trunc(U)), 0) + 1, a);
  const int32_t j = std::min(std::max(static_cast<int32_t>(std::trunc(V)), 0) + 1, b);
  double s = U + 1 - i, t = V + 1 - j;
  if (*noClamp == 0) {
    for (double* x : {&s, &t}) {
      // Up to one patch length outside is accepted and pulled to the border; anything further is
      // refused. With noClamp set, the patch is extrapolated instead.
      if (*x < -1 || *x > 2) {
        *status = 1;
        return;
      }
      if (*x < 0) *x = 0;
      else if (*x > 1) *x = 1;
    }
  }
  *status = 0;
  // Patches are numbered from 1 with the v index fastest, and each has a four-word entry. For b =
  // 3, i = 2, j = 1, e is 4, the slot is data[14] and the counts are data[16] and data[17].
  const int32_t e = b * (i - 1) + j;
  const int32_t slot = data[2 * (2 * e - 1)];
  const int32_t cu = data[2 * (2 * e)], cv = data[2 * (2 * e) + 1];
  // Copied out of the words: the blob's 8-byte reals need not be aligned.
  double k[3 * kMaxCount * kMaxCount];
  // Counts out of range copy nothing, which keeps k within bounds; the kernel then rejects the
  // same counts before reading k.
  const int32_t count = cu >= 1 && cv >= 1 && cu <= kMaxCount && cv <= kMaxCount ? 3 * cu * cv : 0;
  for (int32_t q = 0; q < count; ++q) k[q] = BlobDouble(data, 2 * (slot - 1) + 2 * q);
  CATIA_SRF_KERNEL(&cu, &cv, k, &s, &t, level, tol, result, status);
  const double fa = a, fb = b;
  const int32_t lv = *level;
  auto scale = [&](int32_t at, double f) {
    for (int32_t x = 0; x < 3; ++x) result[at + x] *= f;
  };
  // The kernel differentiates in patch parameters, which run a and b times as fast as u and v. For
  // a = 4, b = 2, Pu grows by 4, Puu by 16, and Puv and the normal by 8.
  if (lv >= 1) {
    scale(kSrfN, fa * fb);
    scale(kSrfPu, fa);
    scale(kSrfPv, fb);
  }
  if (lv >= 2) {
    scale(kSrfPuu, fa * fa);
    scale(kSrfPvv, fb * fb);
  }
  if (lv >= 3) scale(kSrfPuv, fa * fb);
}

void SRF_REVOLUTION_ROTATE(const int32_t* data, const double* u, const double* v, const int32_t* level,
                           const double* curve, const float* tol, double* result, int32_t* status) {
  const double A[3] = {BlobReal(data, 0), BlobReal(data, 1), BlobReal(data, 2)};
  const double d[3] = {BlobReal(data, 3), BlobReal(data, 4), BlobReal(data, 5)};
  const float a0 = BlobReal(data, 6), a1 = BlobReal(data, 7);
  const double* Q = curve;
  const double* Q1 = curve + 3;
  const double* Q2 = curve + 6;
  double QA[3];
  for (int32_t c = 0; c < 3; ++c) QA[c] = Q[c] - A[c];
  // The projection onto the axis needs d of unit length, since nothing here divides by its length.
  // F is the foot of the curve point on the axis, and R and W span the circle it moves on.
  const double h = Dot(d, QA);
  double F[3], R[3], W[3];
  for (int32_t c = 0; c < 3; ++c) {
    F[c] = A[c] + h * d[c];
    R[c] = Q[c] - F[c];
  }
  Cross(d, R, W);
  const double dA = static_cast<float>(a1 - a0);
  constexpr float kTwoPi = 6.2831855f;
  double phi = *v * dA;
  // A sweep beyond one turn is held at a full turn: v = 3 with dA = 3.14 gives 9.42, cut to 6.28.
  if (std::fabs(phi) > kTwoPi) phi = std::copysign(static_cast<double>(kTwoPi), *v);
  const double theta = a0 + phi, ct = std::cos(theta), sn = std::sin(theta);
  for (int32_t c = 0; c < 3; ++c) result[kSrfP + c] = F[c] + ct * R[c] + sn * W[c];
  const int32_t lv = *level;
  double M[3] = {};
  // A curve derivative's axial length f, radial part Rk and turned part Wk.
  auto radial = [&](const double* Qk, double* Rk, double* Wk) {
    const double f = Dot(d, Qk);
    for (int32_t c = 0; c < 3; ++c) Rk[c] = Qk[c] - f * d[c];
    Cross(d, Rk, Wk);
    return f;
  };
  if (lv >= 1) {
    double R1[3], W1[3];
    const double f1 = radial(Q1, R1, W1);
    for (int32_t c = 0; c < 3; ++c) {
      result[kSrfPu + c] = f1 * d[c] + ct * R1[c] + sn * W1[c];
      result[kSrfPv + c] = dA * (ct * W[c] - sn * R[c]);
      // M is the mixed derivative, kept from level 1 on because the normal repair below needs it.
      M[c] = dA * (ct * W1[c] - sn * R1[c]);
    }
  }
  if (lv >= 2) {
    double R2[3], W2[3];
    const double f2 = radial(Q2, R2, W2);
    for (int32_t c = 0; c < 3; ++c) {
      result[kSrfPuu + c] = f2 * d[c] + ct * R2[c] + sn * W2[c];
      result[kSrfPvv + c] = -dA * dA * (ct * R[c] + sn * W[c]);
    }
  }
  if (lv >= 3)
    for (int32_t c = 0; c < 3; ++c) result[kSrfPuv + c] = M[c];
  *status = 0;
  if (lv == 0) return;
  double* N = result + kSrfN;
  const double* Pu = result + kSrfPu;
  Cross(Pu, result + kSrfPv, N);
  const float n2 = static_cast<float>(Dot(N, N)), r2 = static_cast<float>(Dot(R, R));
  if (n2 > *tol && r2 > *tol) return;
  // A vanishing normal or a curve point on the axis: from the tangent and
  // the rate at which it turns, at the curve's ends only.
  const float tol2 = 0.01f * *tol;
  // Zero normal and status 2 stand for each early return below; status goes back to 0 once a
  // usable normal is found.
  N[0] = N[1] = N[2] = 0;
  *status = 2;
  if (static_cast<float>(Dot(M, M)) <= tol2) return;
  // On the axis Pv vanishes and grows like u * M away from the start, so M replaces it; at the far
  // end the order is reversed.
  if (*u <= 1e-6) Cross(Pu, M, N);
  else if (1 - *u <= 1e-6) Cross(M, Pu, N);
  else return;
  if (Dot(N, N) > *tol) {
    for (int32_t c = 0; c < 3; ++c) N[c] *= 1e-6f;
    *status = 0;
  } else {
    N[0] = N[1] = N[2] = 0;
  }
}

} // extern "C"
