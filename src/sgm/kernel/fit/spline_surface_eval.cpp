// Evaluation of the double-precision NurbSurface record: a tensor-product
// B-spline kernel over the one span that holds (u, v), placement, and a
// normal retried once just inside a collapsed edge.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sgm/eval/vector_routines.h"
#include "sgm/kernel/fit/dbl_nurb_record.h"
#include "sgm/kernel/fit/fit_kernel.h"
#include "utilities/memory/tracked_alloc.h"

namespace {

// Sizes the local arrays of Basis, so both evaluators must turn away higher orders before calling
// it.
constexpr int32_t kMaxOrder = 32;
constexpr double kTiny = 1e-6;
constexpr double kShortNormal = 5e-5;
constexpr double kInside = 1e-4;

// Offsets in doubles into the result, three per vector. The normal sits between the point and the
// first derivatives, so the order differs from that of the sums.
enum Slot { kP = 0, kN = 3, kPu = 6, kPv = 9, kPuu = 12, kPvv = 15, kPuv = 18 };

// Span index i (0-based knot index, k - 1 <= i <= n - 1). In u the span holds
// t[i] <= x < t[i + 1] (the right one at a knot); in v t[i] < x <= t[i + 1]
// (the left one).
int32_t FindSpan(const double* t, int32_t n, int32_t k, double x, bool left)
{
  int32_t i = k - 1;
  // Stopping at n - 1 gives an x at or past the end the last span. For t = 0 0 0.5 1 1, n = 3, k =
  // 2 and x = 0.5 the result is 2 from the right and 1 from the left.
  while (i < n - 1 && (left ? !(x <= t[i + 1]) : !(x < t[i + 1])))
    ++i;
  return i;
}

// ders[r * k + j]: derivative r of basis function span - k + 1 + j at x, for
// r up to m (rows beyond the degree are zero). ndu is k * k scratch.
void Basis(const double* t, int32_t k, int32_t span, double x, int32_t m, double* ndu, double* ders)
{
  double left[kMaxOrder], right[kMaxOrder], a[2][kMaxOrder];
  const int32_t p = k - 1;
  // The upper triangle with its diagonal holds basis values, column by degree, and the part below
  // it holds knot differences. The derivative loop needs both.
  auto N = [&](int32_t r, int32_t c) -> double& { return ndu[r * k + c]; };
  auto clip = [](double v) { return std::abs(v) < kTiny ? 0.0 : v; };
  std::fill(ders, ders + int64_t{m + 1} * k, 0.0);
  N(0, 0) = 1;
  for (int32_t j = 1; j <= p; ++j) {
    left[j] = x - t[span + 1 - j];
    right[j] = t[span + j] - x;
    double saved = 0;
    for (int32_t r = 0; r < j; ++r) {
      N(j, r) = right[r + 1] + left[j - r]; // knot interval
      // Repeated knots give a zero difference; the term is then 0 instead of a division by zero.
      const double temp = N(j, r) != 0 ? N(r, j - 1) / N(j, r) : 0.0;
      N(r, j) = clip(saved + right[r + 1] * temp);
      saved = left[j - r] * temp;
    }
    N(j, j) = clip(saved);
  }
  for (int32_t j = 0; j <= p; ++j)
    ders[j] = N(j, p);
  const int32_t top = std::min(m, p);
  // Rows s1 and s2 of a hold the coefficients of the previous and the current derivative and swap
  // after each q. For k = 2 on the unit span, functions 0 and 1 get first derivatives -1 and 1.
  for (int32_t r = 0; r <= p; ++r) {
    int32_t s1 = 0, s2 = 1;
    a[0][0] = 1;
    for (int32_t q = 1; q <= top; ++q) {
      double d = 0;
      const int32_t rk = r - q, pk = p - q;
      if (r >= q) {
        a[s2][0] = N(pk + 1, rk) != 0 ? a[s1][0] / N(pk + 1, rk) : 0.0;
        d = a[s2][0] * N(rk, pk);
      }
      // These bounds keep rk + j inside the functions that exist at the lower degree.
      const int32_t j1 = rk >= -1 ? 1 : -rk;
      const int32_t j2 = r - 1 <= pk ? q - 1 : p - r;
      for (int32_t j = j1; j <= j2; ++j) {
        a[s2][j] = N(pk + 1, rk + j) != 0 ? (a[s1][j] - a[s1][j - 1]) / N(pk + 1, rk + j) : 0.0;
        d += a[s2][j] * N(rk + j, pk);
      }
      if (r <= pk) {
        a[s2][q] = N(pk + 1, r) != 0 ? -a[s1][q - 1] / N(pk + 1, r) : 0.0;
        d += a[s2][q] * N(r, pk);
      }
      ders[q * k + r] = d;
      std::swap(s1, s2);
    }
  }
  // The loop above leaves out the factor p(p - 1)...; for a cubic it is 3 for first and 6 for
  // second derivatives.
  double f = p;
  for (int32_t q = 1; q <= top; ++q) {
    for (int32_t j = 0; j <= p; ++j)
      ders[q * k + j] = clip(ders[q * k + j] * f);
    f *= p - q;
  }
}

// Applies the 3 x 4 row-wise float matrix stored from word 6. The translation is added to the
// point alone, since derivatives are directions, and the normal is skipped because it is computed
// from placed derivatives.
void Place(const int32_t* blob, double* r, int32_t vectors)
{
  float m[12];
  std::memcpy(m, blob + 6, sizeof m);
  for (int32_t s = 0; s < vectors; ++s) {
    static constexpr int32_t kOrder[6] = {kP, kPu, kPv, kPuu, kPvv, kPuv};
    double* x = r + kOrder[s];
    const double a = x[0], b = x[1], c = x[2];
    for (int32_t row = 0; row < 3; ++row)
      x[row] = m[4 * row] * a + m[4 * row + 1] * b + m[4 * row + 2] * c + (s == 0 ? m[4 * row + 3] : 0.0f);
  }
}

} // namespace

extern "C" double VecMag(const double* vector, int32_t n)
{
  return std::sqrt(DotPrd(vector, vector, n));
}

extern "C" void NurbSfBldGbs(int32_t nu, int32_t nv, int32_t ku, int32_t kv, const double* uknots,
                             const double* vknots, double u, double v, double* ubasis, double* vbasis,
                             const double* points, const double* weights, double* work1, double* /*work2*/,
                             int32_t rational, int32_t request, double* result)
{
  if (ku < 1 || kv < 1 || ku > kMaxOrder || kv > kMaxOrder || nu < ku || nv < kv) return;
  // A request of 3 needs no higher rows than 2, as the mixed derivative uses first derivatives in
  // both directions.
  const int32_t m = request >= 1 ? std::min(request, 2) : 0;
  const int32_t su = FindSpan(uknots, nu, ku, u, false);
  const int32_t sv = FindSpan(vknots, nv, kv, v, true);
  // Basis rows beyond the degree are zero, so (m + 1) * k fits in k * k
  // once m is held to k - 1.
  const int32_t mu = std::min(m, ku - 1), mv = std::min(m, kv - 1);
  std::fill(ubasis, ubasis + ku * ku, 0.0);
  std::fill(vbasis, vbasis + kv * kv, 0.0);
  // Both directions use work1 in turn, so it must hold the larger of ku * ku and kv * kv.
  Basis(uknots, ku, su, u, mu, work1, ubasis);
  Basis(vknots, kv, sv, v, mv, work1, vbasis);
  auto Nu = [&](int32_t r, int32_t i) { return r <= mu ? ubasis[r * ku + i] : 0.0; };
  auto Nv = [&](int32_t r, int32_t j) { return r <= mv ? vbasis[r * kv + j] : 0.0; };
  // Sums in the order P, Pu, Pv, Puu, Pvv, Puv: 4 values (x, y, z, w) each.
  static constexpr int32_t kRu[6] = {0, 1, 0, 2, 0, 1}, kRv[6] = {0, 0, 1, 0, 2, 1};
  double S[6][4] = {};
  const int32_t terms = m == 0 ? 1 : (m == 1 ? 3 : 6);
  for (int32_t j = 0; j < kv; ++j) {
    const int32_t pj = sv - kv + 1 + j;
    for (int32_t i = 0; i < ku; ++i) {
      const int32_t pi = su - ku + 1 + i;
      // Control points run fastest in u, and the weights share the index.
      const int64_t at = int64_t{pj} * nu + pi;
      const double w = rational ? weights[at] : 1.0;
      const double* x = points + 3 * at;
      for (int32_t s = 0; s < terms; ++s) {
        const double b = Nu(kRu[s], i) * Nv(kRv[s], j);
        if (b == 0) continue;
        for (int32_t c = 0; c < 3; ++c)
          S[s][c] += b * w * x[c];
        S[s][3] += b * w;
      }
    }
  }
  double D[6][3];
  for (int32_t c = 0; c < 3; ++c) {
    // Without weights, or with a weight sum of 0, the plain sums stand undivided.
    if (!rational || S[0][3] == 0) {
      for (int32_t s = 0; s < 6; ++s)
        D[s][c] = S[s][c];
      continue;
    }
    const double w = S[0][3], wu = S[1][3], wv = S[2][3], wuu = S[3][3], wvv = S[4][3], wuv = S[5][3];
    // Quotient rule; each line uses the results above it, so the order matters. With w = 2, wu = 1
    // and sums 6 and 5, P is 3 and Pu is (5 - 3) / 2 = 1.
    D[0][c] = S[0][c] / w;
    D[1][c] = (S[1][c] - wu * D[0][c]) / w;
    D[2][c] = (S[2][c] - wv * D[0][c]) / w;
    D[3][c] = (S[3][c] - 2 * wu * D[1][c] - wuu * D[0][c]) / w;
    D[4][c] = (S[4][c] - 2 * wv * D[2][c] - wvv * D[0][c]) / w;
    D[5][c] = (S[5][c] - wu * D[2][c] - wv * D[1][c] - wuv * D[0][c]) / w;
  }
  auto put = [&](int32_t slot, int32_t s) { std::copy(D[s], D[s] + 3, result + slot); };
  put(kP, 0);
  if (request >= 1) {
    put(kPu, 1);
    put(kPv, 2);
  }
  if (request >= 2) {
    put(kPuu, 3);
    put(kPvv, 4);
  }
  // Computed for a request of 2 as well, but written from 3 on, so smaller result buffers stay
  // within bounds.
  if (request >= 3) put(kPuv, 5);
}

extern "C" void NurbSfBldEvl(const int32_t* blob, double u, double v, int32_t request, double* result,
                             int32_t* status)
{
  *status = 2;
  u = std::clamp(u, 0.0, 1.0);
  v = std::clamp(v, 0.0, 1.0);
  const DblNurbLayout L = DblNurbLayout::Read(blob);
  if (L.ku < 1 || L.kv < 1 || L.ku > kMaxOrder || L.kv > kMaxOrder || L.nu < L.ku || L.nv < L.kv) return;
  const double* data = reinterpret_cast<const double*>(blob + L.data);
  const double* uk = data + L.uknots();
  const double* vk = data + L.vknots();
  const double* w = L.rational ? data + L.weights() : nullptr;
  const double* pts = data + L.points();
  const int32_t big = L.ku * L.ku * L.kv * L.kv;
  // Both bases plus one work array, or two when rational. Orders 4 by 4 with weights need 16 + 16
  // + 2 * 256 = 544 reals, or 4352 bytes.
  const int64_t reals = int64_t{L.ku} * L.ku + int64_t{L.kv} * L.kv + int64_t{1 + L.rational} * big;
  void* area = nullptr;
  if (MemGet(1, static_cast<int32_t>(reals * 8), &area) != 0) return;
  double* ub = static_cast<double*>(area);
  double* vb = ub + L.ku * L.ku;
  double* w1 = vb + L.kv * L.kv;
  double* w2 = L.rational ? w1 + big : nullptr;
  // The count includes the normal, hence the one less at placement.
  const int32_t vectors = request <= 0 ? 1 : (request == 1 ? 4 : (request == 2 ? 6 : 7));
  double kept[3] = {};
  for (int32_t pass = 0; pass < 2; ++pass) {
    NurbSfBldGbs(L.nu, L.nv, L.ku, L.kv, uk, vk, u, v, ub, vb, pts, w, w1, w2, L.rational, request, result);
    // Every filled vector but N is placed.
    if (blob[3] != 0) Place(blob, result, request <= 0 ? 1 : vectors - 1);
    // The second pass supplies derivatives and normal from the shifted parameters, but the point
    // stays the one first asked for.
    if (pass == 1) std::copy(kept, kept + 3, result);
    if (request <= 0) {
      *status = 0;
      break;
    }
    MathVecCrossNDbl(result + kPu, result + kPv, result + kN, 1);
    if (VecMag(result + kN, 3) >= kShortNormal) {
      if (blob[4] != 0)
        for (int32_t c = 0; c < 3; ++c)
          result[kN + c] = -result[kN + c];
      *status = 0;
      break;
    }
    std::copy(result, result + 3, kept);
    // Steps towards the middle, so 0 becomes 0.0001 and 1 becomes 0.9999 and the parameters stay
    // in range. If the normal is still short after the second pass, the status remains 2.
    u += u < 0.5 ? kInside : -kInside;
    v += v < 0.5 ? kInside : -kInside;
  }
  MemGet(2, 0, &area);
}
